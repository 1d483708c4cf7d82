// The one way numbers from outside are read, and how error lines quote values.
#include "engine/core/OutsideInput.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace engine;

namespace {

struct NumberCase {
    const char* text;
    bool whole, decimal;  // read as a whole number / a decimal number in [-100, 100]
    double value;
};

// Each text is read twice, once into an int and once into a double, because the type of the target
// decides whether a fraction is allowed: "2.5" is refused as a whole number and taken as a decimal
// one.
TEST(OutsideInput, NumbersAreDecimalDigitsWithinTheirRange) {
    // Some rows are refused for their notation alone: "1e2" would be 100, which is in range. "007"
    // is 7, so leading zeros do not switch to octal. The value of a row refused both ways is not
    // used.
    const NumberCase cases[] = {
        {"0", true, true, 0},
        {"42", true, true, 42},
        {"-7", true, true, -7},
        {"007", true, true, 7},
        {"2.5", false, true, 2.5},
        {"-0.25", false, true, -0.25},
        {"100", true, true, 100},
        {"101", false, false, 0},
        {"-101", false, false, 0},
        {"100.5", false, false, 0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {" 5", false, false, 0},
        {"5 ", false, false, 0},
        {"+5", false, false, 0},
        {"0x10", false, false, 0},
        {"1e2", false, false, 0},
        {"inf", false, false, 0},
        {"nan", false, false, 0},
        {".5", false, false, 0},
        {"5.", false, false, 0},
        {"1.2.3", false, false, 0},
        {"--5", false, false, 0},
        {"5\n", false, false, 0},
        {"99999999999999999999", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // 12345 lies outside the range, so it cannot come from an accepted text and shows whether
        // a refused read wrote to its target.
        int i = 12345;
        EXPECT_EQ(ReadNumber(c.text, -100, 100, i), c.whole);
        EXPECT_EQ(i, c.whole ? static_cast<int>(c.value) : 12345) << "untouched when refused";
        double d = 12345;
        EXPECT_EQ(ReadNumber(c.text, -100.0, 100.0, d), c.decimal);
        // Exact comparison works here because 2.5 and -0.25 have exact binary forms.
        EXPECT_EQ(d, c.decimal ? c.value : 12345);
    }
    // The lowest long long has a magnitude one above the highest, so it cannot be read as a
    // positive long long and then negated. One past the highest must be refused, not wrapped or
    // clamped.
    long long big = 0;
    EXPECT_TRUE(ReadNumber("-9223372036854775808", LLONG_MIN, LLONG_MAX, big));
    EXPECT_EQ(big, LLONG_MIN);
    EXPECT_FALSE(ReadNumber("9223372036854775808", LLONG_MIN, LLONG_MAX, big));
}

TEST(OutsideInput, QuotedValuesAreCutAtOneLengthWithControlsEscaped) {
    EXPECT_EQ(Quote("abc"), "\"abc\"");
    // A newline gets its short escape, while the escape character, which has none here, is written
    // as \x and two upper-case hex digits.
    EXPECT_EQ(Quote("a\nb\x1b"), "\"a\\nb\\x1B\"");
    // Of 65000 characters 200 are kept. The dots stand inside the closing quote, so the result has
    // 205 characters.
    const std::string q = Quote(std::string(65000, 'x'));
    EXPECT_EQ(q, "\"" + std::string(200, 'x') + "...\"");
}

}  // namespace
