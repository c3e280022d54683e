// Prints the constants the show's float functions are built on, to be pasted
// into Code/Maths: the bits of 2/pi that the sine and cosine reduction
// multiplies by, and pi/2 and log(2) as an unevaluated sum of two doubles
// (the nearest double, then the nearest double to what is left), and pi/2
// again as three doubles for the quick reduction of smaller arguments, and
// the arc tangents the quick float atan2 starts from.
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

    mpfr_clears(value, word, static_cast<mpfr_ptr>(nullptr));
    return 0;
}
