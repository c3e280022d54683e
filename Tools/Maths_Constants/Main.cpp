// Prints the constants the show's float functions are built on, to be pasted
// into Code/Maths: the bits of 2/pi that the sine and cosine reduction
// multiplies by, and pi/2 and log(2) as an unevaluated sum of two doubles
// (the nearest double, then the nearest double to what is left), and pi/2
// again as three doubles for the quick reduction of smaller arguments, and
// the tables the quick float atan2 and pow start from.
// MPFR works them out to far more bits than are printed.

#include <mpfr.h>

#include <cstdio>

// Words are read with mpfr_get_ui, 64 bits wide where unsigned long is.
static_assert(sizeof(unsigned long) == 8);

namespace {

constexpr int Precision = 2000;
constexpr int Words = 22;
// atan(i / Arc_Tangent_Steps) for i from 0 to Arc_Tangent_Steps.
constexpr int Arc_Tangent_Steps = 64;
// The quick pow's logarithm: a step for each 128th of the significands in
// [sqrt(1/2), sqrt(2)), from 90/128 to 182/128; each step's reciprocal is
// kept to 9 bits, so that a float's significand times it is exact.
constexpr int Log_Steps_Per_Unit = 128;
constexpr int First_Log_Step = 90;
constexpr int Last_Log_Step = 181;
constexpr int Reciprocal_Bits = 9;
// And its power of two: 2^(k / Exp2_Steps_Per_Unit), |k| at most half a unit.
constexpr int Exp2_Steps_Per_Unit = 64;

void Print_Pair(const char* name, mpfr_t value) {
    mpfr_t rest;
    mpfr_init2(rest, Precision);
    const double high = mpfr_get_d(value, MPFR_RNDN);
    mpfr_sub_d(rest, value, high, MPFR_RNDN);
    const double low = mpfr_get_d(rest, MPFR_RNDN);
    std::printf("constexpr Double_Double %s = {%a, %a};\n", name, high, low);
    mpfr_clear(rest);
}

// value as three doubles, the first two rounded to `bits` bits, so that their
// products with any whole number below 2^(53 - bits) are exact.
void Print_Parts(const char* name, mpfr_t value, int bits) {
    mpfr_t rest, part;
    mpfr_init2(rest, Precision);
    mpfr_init2(part, bits);
    mpfr_set(rest, value, MPFR_RNDN);
    std::printf("constexpr double %s[3] = {", name);
    for (int i = 0; i < 2; ++i) {
        mpfr_set(part, rest, MPFR_RNDN);
        mpfr_sub(rest, rest, part, MPFR_RNDN);
        std::printf("%a, ", mpfr_get_d(part, MPFR_RNDN));
    }
    std::printf("%a};\n", mpfr_get_d(rest, MPFR_RNDN));
    mpfr_clears(rest, part, static_cast<mpfr_ptr>(nullptr));
}

} // namespace

int main() {
    mpfr_t value, word;
    mpfr_init2(value, Precision);
    mpfr_init2(word, Precision);

    // Word i holds bits 64i + 1 to 64i + 64 after the binary point of 2/pi,
    // the first of them in its top bit.
    mpfr_const_pi(value, MPFR_RNDN);
    mpfr_ui_div(value, 2, value, MPFR_RNDN);
    std::printf("constexpr uint64_t Two_Over_Pi_Bits[%d] = {\n", Words);
    for (int i = 0; i < Words; ++i) {
        mpfr_mul_2ui(value, value, 64, MPFR_RNDN);
        mpfr_floor(word, value);
        mpfr_sub(value, value, word, MPFR_RNDN);
        std::printf("    0x%016llxULL,\n", static_cast<unsigned long long>(mpfr_get_ui(word, MPFR_RNDN)));
    }
    std::printf("};\n");

    mpfr_const_pi(value, MPFR_RNDN);
    mpfr_div_2ui(value, value, 1, MPFR_RNDN);
    Print_Pair("Half_Pi", value);
    Print_Parts("Half_Pi_Parts", value, 33);
    mpfr_const_log2(value, MPFR_RNDN);
    Print_Pair("Log_2", value);

    std::printf("constexpr double Arc_Tangents[%d] = {\n", Arc_Tangent_Steps + 1);
    for (int i = 0; i <= Arc_Tangent_Steps; ++i) {
        mpfr_set_si(value, i, MPFR_RNDN);
        mpfr_div_si(value, value, Arc_Tangent_Steps, MPFR_RNDN);
        mpfr_atan(value, value, MPFR_RNDN);
        std::printf("    %a,\n", mpfr_get_d(value, MPFR_RNDN));
    }
    std::printf("};\n");

    // 1/r, the step's middle, to Reciprocal_Bits bits, and log2 of 1/r.
    std::printf("constexpr Log_Step Log_Steps[%d] = {\n", Last_Log_Step - First_Log_Step + 1);
    mpfr_t reciprocal;
    mpfr_init2(reciprocal, Reciprocal_Bits);
    for (int i = First_Log_Step; i <= Last_Log_Step; ++i) {
        mpfr_set_si(value, 2 * Log_Steps_Per_Unit, MPFR_RNDN);
        mpfr_div_si(value, value, 2 * i + 1, MPFR_RNDN);
        mpfr_set(reciprocal, value, MPFR_RNDN);
        mpfr_log2(value, reciprocal, MPFR_RNDN);
        mpfr_neg(value, value, MPFR_RNDN);
        std::printf("    {%a, %a},\n", mpfr_get_d(reciprocal, MPFR_RNDN), mpfr_get_d(value, MPFR_RNDN));
    }
    std::printf("};\n");
    mpfr_clear(reciprocal);

    std::printf("constexpr double Exp2_Steps[%d] = {\n", Exp2_Steps_Per_Unit + 1);
    for (int k = -Exp2_Steps_Per_Unit / 2; k <= Exp2_Steps_Per_Unit / 2; ++k) {
        mpfr_set_si(value, k, MPFR_RNDN);
        mpfr_div_si(value, value, Exp2_Steps_Per_Unit, MPFR_RNDN);
        mpfr_exp2(value, value, MPFR_RNDN);
        std::printf("    %a,\n", mpfr_get_d(value, MPFR_RNDN));
    }
    std::printf("};\n");

    mpfr_clears(value, word, static_cast<mpfr_ptr>(nullptr));
    return 0;
}
