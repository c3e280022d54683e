// The show's float functions against MPFR's correctly rounded results: for
// every float input (every x of pow at each exponent the scenes use; every y
// of atan2 at x = 1 and -1, and random pairs), and the double functions at every argument the
// scenes give them that can be listed, plus random ones where they cannot.
// MPFR is slow, so the C library's double function goes first: within its
// error of under an ulp of a double it settles the float nearest the exact
// result unless a float midpoint lies that close, and there MPFR decides.

#include "Show_Maths.h"
#include "Wire_Figure.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Mpfr_Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Mpfr_Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// MPFR rounding to a float or a double, subnormals included: the exponent
// range is the format's, set for the calling thread.
class Mpfr_Rounding {
public:
    Mpfr_Rounding(int precision, mpfr_exp_t least, mpfr_exp_t most) {
        mpfr_set_emin(least);
        mpfr_set_emax(most);
        mpfr_init2(m_a, precision);
        mpfr_init2(m_b, precision);
        mpfr_init2(m_result, precision);
    }
    Mpfr_Rounding(const Mpfr_Rounding&) = delete;
    Mpfr_Rounding& operator=(const Mpfr_Rounding&) = delete;
    ~Mpfr_Rounding() { mpfr_clears(m_a, m_b, m_result, static_cast<mpfr_ptr>(nullptr)); }

    float of(Mpfr_Unary f, float x) {
        mpfr_set_flt(m_a, x, MPFR_RNDN);
        return round_float(f(m_result, m_a, MPFR_RNDN));
    }
    float of(Mpfr_Binary f, float a, float b) {
        mpfr_set_flt(m_a, a, MPFR_RNDN);
        mpfr_set_flt(m_b, b, MPFR_RNDN);
        return round_float(f(m_result, m_a, m_b, MPFR_RNDN));
    }
    // The argument is exact: the double precision set is MPFR's too.
    double of(Mpfr_Unary f, double x) {
        mpfr_set_d(m_a, x, MPFR_RNDN);
        const int ternary = f(m_result, m_a, MPFR_RNDN);
        mpfr_subnormalize(m_result, ternary, MPFR_RNDN);
        return mpfr_get_d(m_result, MPFR_RNDN);
    }
    double of(Mpfr_Binary f, double a, double b) {
        mpfr_set_d(m_a, a, MPFR_RNDN);
        mpfr_set_d(m_b, b, MPFR_RNDN);
        const int ternary = f(m_result, m_a, m_b, MPFR_RNDN);
        mpfr_subnormalize(m_result, ternary, MPFR_RNDN);
        return mpfr_get_d(m_result, MPFR_RNDN);
    }

private:
    float round_float(int ternary) {
        mpfr_subnormalize(m_result, ternary, MPFR_RNDN);
        return mpfr_get_flt(m_result, MPFR_RNDN);
    }

    mpfr_t m_a, m_b, m_result;
};

std::shared_ptr<Mpfr_Rounding> Float_Rounding() { return std::make_shared<Mpfr_Rounding>(24, -148, 128); }
std::shared_ptr<Mpfr_Rounding> Double_Rounding() { return std::make_shared<Mpfr_Rounding>(53, -1073, 1024); }

// The float nearest the exact result, when every value within 2^-50 of the C
// library's double result (at most an ulp of a double off; four to spare)
// rounds to the same float, or the result is NaN, which no rounding touches
// (sin of infinity, pow of a negative x at a fraction), or infinite, which a
// double reaches only far beyond the largest float; else none, and MPFR is
// asked.
bool Settled_By(double cheap, float& nearest) {
    if (std::isinf(cheap)) {
        nearest = float(cheap);
        return true;
    }
    const double error = std::fabs(cheap) * 0x1p-50;
    nearest = float(cheap - error);
    return nearest == float(cheap + error) || std::isnan(cheap);
}

template <class T> bool Same(T a, T b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(a) ==
                                                   std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(b);
}

std::string Describe(float x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%08x)", double(x), std::bit_cast<uint32_t>(x));
    return text;
}

std::string Describe(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// Runs check(i) for every i in [0, count) on all the machine's cores and
// fails with the first few inputs it reports wrong (check returns a
// description, or an empty string when the result is right).
class Mismatches {
public:
    template <class Make_Check> void run(uint64_t count, Make_Check make_check) {
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        // Small blocks handed out in turn, so that slow stretches of the
        // inputs (huge arguments, MPFR's cases) are shared.
        constexpr uint64_t Block = 1 << 16;
        std::atomic<uint64_t> next{0};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                auto check = make_check();
                for (uint64_t start; (start = next.fetch_add(Block)) < count;)
                    for (uint64_t i = start; i < std::min(count, start + Block); ++i) {
                        std::string wrong = check(i);
                        if (!wrong.empty())
                            note(std::move(wrong));
                    }
            });
        for (std::thread& worker : workers)
            worker.join();
    }

    ~Mismatches() {
        for (const std::string& wrong : m_first)
            ADD_FAILURE() << wrong;
        if (m_count > m_first.size())
            ADD_FAILURE() << m_count << " wrong in all";
    }

private:
    void note(std::string wrong) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_first.size() < 8)
            m_first.push_back(std::move(wrong));
        ++m_count;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_first;
    size_t m_count = 0;
};

std::string Wrong(const std::string& call, float got, float expected) {
    return call + " gave " + Describe(got) + ", correctly rounded " + Describe(expected) + "\n";
}

std::string Wrong(const std::string& call, double got, double expected) {
    return call + " gave " + Describe(got) + ", correctly rounded " + Describe(expected) + "\n";
}

std::string Check_Float(const char* name, float (*f)(float), float x, float expected) {
    const float got = f(x);
    return Same(got, expected) ? std::string() : Wrong(std::string(name) + "(" + Describe(x) + ")", got, expected);
}

float Correctly_Rounded(Mpfr_Rounding& mpfr, Mpfr_Unary exact, float x, double cheap) {
    float nearest;
    return Settled_By(cheap, nearest) ? nearest : mpfr.of(exact, x);
}

// Binary functions: the show's, the C library's in doubles and MPFR's.
float Show_Atan2(float y, float x) { return Show_Maths::atan2(y, x); }
float Show_Pow(float x, float y) { return Show_Maths::pow(x, y); }
double C_Atan2(double y, double x) { return std::atan2(y, x); }
double C_Pow(double x, double y) { return std::pow(x, y); }

struct Binary {
    const char* name;
    float (*f)(float, float);
    double (*cheap)(double, double);
    Mpfr_Binary exact;
};
constexpr Binary Atan2 = {"atan2", Show_Atan2, C_Atan2, mpfr_atan2};
constexpr Binary Pow = {"pow", Show_Pow, C_Pow, mpfr_pow};

float Correctly_Rounded(Mpfr_Rounding& mpfr, const Binary& function, float a, float b) {
    float nearest;
    return Settled_By(function.cheap(a, b), nearest) ? nearest : mpfr.of(function.exact, a, b);
}

std::string Check_Pair(const Binary& function, float a, float b, float expected) {
    const float got = function.f(a, b);
    if (Same(got, expected))
        return {};
    return Wrong(std::string(function.name) + "(" + Describe(a) + ", " + Describe(b) + ")", got, expected);
}

// pair(i) gives the arguments for i below count.
template <class Pair> void Check_Pairs(const Binary& function, uint64_t count, Pair pair) {
    Mismatches mismatches;
    mismatches.run(count, [&] {
        return [&, mpfr = Float_Rounding()](uint64_t i) {
            const auto [a, b] = pair(i);
            return Check_Pair(function, a, b, Correctly_Rounded(*mpfr, function, a, b));
        };
    });
}

float Float_Bits(uint64_t i) { return std::bit_cast<float>(uint32_t(i)); }

// The i-th of a stream of random words (SplitMix64: a fresh, independent
// draw per input, cheap enough to make for every one).
uint64_t Random_Word(uint64_t i, uint64_t stream) {
    uint64_t z = (i * 2 + stream + 1) * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Random pairs: both from every bit pattern, or both from the range the
// scenes' offsets and rays keep to.
float Random_Bits(uint64_t i, uint64_t stream) { return std::bit_cast<float>(uint32_t(Random_Word(i, stream))); }

float Random_Between(float low, float high, uint64_t i, uint64_t stream) {
    return low + (high - low) * float(Random_Word(i, stream) >> 40) * 0x1p-24f;
}

// The values every special case is made of, and some ordinary ones between.
const std::vector<float>& Special_Values() {
    constexpr float Inf = std::numeric_limits<float>::infinity();
    constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
    static const std::vector<float> values = [] {
        std::vector<float> v = {0.0f,    Inf,      Nan,        1.0f,        0.5f,       2.0f,        3.0f,
                                0.75f,   0.3f,     1.5f,       0x1p-149f,   0x1p-126f,  0x1.fffffep127f,
                                0x1p24f, 0x1p25f,  16777215.f, 0.99999994f, 1.0000001f, 7.0f};
        const size_t positive = v.size();
        for (size_t i = 0; i < positive; ++i)
            v.push_back(-v[i]);
        return v;
    }();
    return values;
}

double Sin(double x) { return Show_Maths::sin(x); }
double Cos(double x) { return Show_Maths::cos(x); }

std::string Check_Double(Mpfr_Rounding& mpfr, const char* name, double (*f)(double), Mpfr_Unary exact, double x) {
    const double got = f(x);
    const double expected = mpfr.of(exact, x);
    return Same(got, expected) ? std::string() : Wrong(std::string(name) + "(" + Describe(x) + ")", got, expected);
}

std::string Check_Double_Atan2(Mpfr_Rounding& mpfr, double y, double x) {
    const double got = Show_Maths::atan2(y, x);
    const double expected = mpfr.of(mpfr_atan2, y, x);
    return Same(got, expected) ? std::string()
                               : Wrong("atan2(" + Describe(y) + ", " + Describe(x) + ")", got, expected);
}

// The figure's phase is a float that the scenes' clock and beats push on by
// uneven steps: every phase is not worth listing, but it never leaves
// [0, 2048] (at most a step of 0.01 * 1011 / 60 a frame, over 12114 frames).
double Random_Phase(uint64_t i) {
    if (i % 2 == 0)
        return Random_Between(0.0f, 2048.0f, i, 0);
    // Small phases as often as large ones: any bits below 2^11.
    return std::bit_cast<float>(uint32_t(Random_Word(i, 1) % std::bit_cast<uint32_t>(2048.0f)));
}

} // namespace

// sin is odd and cos even, and rounding to nearest is symmetric, so each
// |x| (every float with the sign bit clear, infinity and NaNs too) is worked
// out once and checked with both signs.
TEST(Show_Maths_Float, SinAndCosOfEveryFloat) {
    Mismatches mismatches;
    mismatches.run(uint64_t(1) << 31, [] {
        return [mpfr = Float_Rounding()](uint64_t i) {
            const float x = Float_Bits(i);
            double sin_x, cos_x;
            sincos(double(x), &sin_x, &cos_x);
            const float sine = Correctly_Rounded(*mpfr, mpfr_sin, x, sin_x);
            const float cosine = Correctly_Rounded(*mpfr, mpfr_cos, x, cos_x);
            return Check_Float("sin", Show_Maths::sin, x, sine) + Check_Float("sin", Show_Maths::sin, -x, -sine) +
                   Check_Float("cos", Show_Maths::cos, x, cosine) + Check_Float("cos", Show_Maths::cos, -x, cosine);
        };
    });
}

// The exponents of the warped picture's weights and the tunnel's two shapes.
TEST(Show_Maths_Float, PowOfEveryFloatAtTheShowsExponents) {
    for (const float y : {0.75f, 0.3f, 0.6f})
        Check_Pairs(Pow, uint64_t(1) << 32, [y](uint64_t i) { return std::pair(Float_Bits(i), y); });
}

TEST(Show_Maths_Float, PowAtRandomAndSpecialPairs) {
    Check_Pairs(Pow, 20'000'000,
                [](uint64_t i) { return std::pair(Random_Bits(i, 0), Random_Between(-8.0f, 8.0f, i, 1)); });
    const std::vector<float>& values = Special_Values();
    Check_Pairs(Pow, values.size() * values.size(),
                [&](uint64_t i) { return std::pair(values[i / values.size()], values[i % values.size()]); });
}

// The scenes' angles come from two varying offsets, so no argument stays
// fixed: x = 1 gives every ratio exactly, the arc tangent itself over every
// float, and x = -1 every angle past a right angle; random pairs take the
// rest, ratios rounded and from the far ends of the floats. atan2 is odd in
// y, so each |y| is worked out once and checked with both signs.
TEST(Show_Maths_Float, Atan2OfEveryFloatYAtOneAndMinusOne) {
    for (const float x : {1.0f, -1.0f}) {
        Mismatches mismatches;
        mismatches.run(uint64_t(1) << 31, [x] {
            return [x, mpfr = Float_Rounding()](uint64_t i) {
                const float y = Float_Bits(i);
                const float angle = Correctly_Rounded(*mpfr, Atan2, y, x);
                return Check_Pair(Atan2, y, x, angle) + Check_Pair(Atan2, -y, x, -angle);
            };
        });
    }
}

TEST(Show_Maths_Float, Atan2AtRandomAndSpecialPairs) {
    Check_Pairs(Atan2, 20'000'000, [](uint64_t i) { return std::pair(Random_Bits(i, 0), Random_Bits(i, 1)); });
    Check_Pairs(Atan2, 20'000'000, [](uint64_t i) {
        return std::pair(Random_Between(-64.0f, 64.0f, i, 0), Random_Between(-64.0f, 64.0f, i, 1));
    });
    const std::vector<float>& values = Special_Values();
    Check_Pairs(Atan2, values.size() * values.size(),
                [&](uint64_t i) { return std::pair(values[i / values.size()], values[i % values.size()]); });
}

// The two figures' points, at the counts the line and drum scenes give them,
// each call at the argument its scene works out (with these functions).
TEST(Show_Maths_Double, FigurePointsAtTheScenesCounts) {
    for (const double n : {500.0, 1500.0}) {
        Mismatches mismatches;
        mismatches.run(uint64_t(2 * n), [&] {
            return [&, mpfr = Double_Rounding()](uint64_t i) {
                const double along = 17.0 * Pi * double(i) / n;
                const double around = 20.0 * Pi * double(i) / n;
                const float a = float(7.0 * Show_Maths::sin(along));
                const double b = 7.0 * Show_Maths::cos(around);
                const double turn = 3.0 * Show_Maths::atan2(double(a), b);
                const double t = 2.0 * Pi * double(i) / n;
                const float c = float(7.0 * Show_Maths::sin(t));
                const double d = 7.0 * Show_Maths::cos(t);
                const double phi = 4.0 * Show_Maths::atan2(double(c), d);
                return Check_Double(*mpfr, "sin", Sin, mpfr_sin, along) + Check_Double(*mpfr, "cos", Cos, mpfr_cos, around) +
                       Check_Double_Atan2(*mpfr, double(a), b) + Check_Double(*mpfr, "sin", Sin, mpfr_sin, turn) +
                       Check_Double(*mpfr, "sin", Sin, mpfr_sin, t) + Check_Double(*mpfr, "cos", Cos, mpfr_cos, t) +
                       Check_Double_Atan2(*mpfr, double(c), d) + Check_Double(*mpfr, "sin", Sin, mpfr_sin, phi) +
                       Check_Double(*mpfr, "cos", Cos, mpfr_cos, phi);
            };
        });
    }
}

// The figures' turns and line ends, every frame, at a million phases.
TEST(Show_Maths_Double, FigureTurnsAtRandomPhases) {
    Mismatches mismatches;
    mismatches.run(1'000'000, [&] {
        return [&, mpfr = Double_Rounding()](uint64_t i) {
            const double theta = Random_Phase(i);
            std::string wrong;
            for (const double k : {14.0, 10.0, 13.6, 7.6})
                wrong += Check_Double(*mpfr, "sin", Sin, mpfr_sin, k * theta);
            for (const double k : {14.0, 9.5, 17.0, 13.5})
                wrong += Check_Double(*mpfr, "cos", Cos, mpfr_cos, k * theta);
            return wrong;
        };
    });
}

// Every special pair, and pairs of sizes up to 2^60 apart (the figures' are
// within 7 of 0).
TEST(Show_Maths_Double, Atan2AtSpecialAndRandomPairs) {
    const std::vector<float>& values = Special_Values();
    Mismatches mismatches;
    mismatches.run(values.size() * values.size() + 1'000'000, [&] {
        return [&, mpfr = Double_Rounding()](uint64_t i) {
            if (i < values.size() * values.size())
                return Check_Double_Atan2(*mpfr, values[i / values.size()], values[i % values.size()]);
            const auto random = [i](uint64_t stream) {
                const uint64_t word = Random_Word(i, stream);
                const double significand = double(int64_t(word) >> 11) * 0x1p-52; // in [-1, 1)
                return std::ldexp(significand, int(word % 61) - 30);
            };
            return Check_Double_Atan2(*mpfr, random(0), random(1));
        };
    });
}

TEST(Show_Maths_Double, SinAndCosAtRandomDoubles) {
    Mismatches mismatches;
    mismatches.run(1'000'000, [&] {
        return [&, mpfr = Double_Rounding()](uint64_t i) {
            const double x = std::bit_cast<double>(Random_Word(i, 0));
            return Check_Double(*mpfr, "sin", Sin, mpfr_sin, x) + Check_Double(*mpfr, "cos", Cos, mpfr_cos, x);
        };
    });
}
