// SPDX-License-Identifier: MIT
#include "foundation/PutVaDouble.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <sstream>
#include <string>

namespace {

TEST(PutVa, PadsButNeverCuts) {
    std::ostringstream out;
    PutVa<const char*>("PB->", out, 3, 0, 'l');
    EXPECT_EQ(out.str(), "PB->");

    std::ostringstream padded;
    PutVa<int>(7, padded, 3, 0, 'l');
    PutVa<char>('*', padded, 8, 0, 'L');
    PutVa<int>(-12, padded, 4, 0, 'l');
    EXPECT_EQ(padded.str(), "7  *       -12 ");
}

TEST(PutVa, RightAdjustmentSticksToTheStream) {
    std::ostringstream out;
    PutVa<int>(7, out, 3, 0, 'r');
    PutVa<std::string>("ALA", out, 5, 0, 'l');  // asks for left, comes out right
    EXPECT_EQ(out.str(), "  7  ALA");

    std::ostringstream model;
    PutVa<int>(5, model, 3, 0, '5');  // any character but l/L asks for right adjustment
    PutVa<char>('*', model, 2, 0, 'l');
    EXPECT_EQ(model.str(), "  5 *");
}

TEST(PutVa, DoubleTakesSignificantDigitsThatStayOnTheStream) {
    const struct {
        double value;
        int precision;
        const char* expected;
    } cases[] = {
        {3.14159, 4, "3.142"},
        {1234567.0, 3, "1.23e+06"},
        {2.5, 6, "2.5"},  // trailing zeros dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::ostringstream out;
        PutVa<double>(c.value, out, 0, c.precision, 'l');
        EXPECT_EQ(out.str(), c.expected);
    }

    std::ostringstream out;
    PutVa<double>(1.0, out, 0, 2, 'l');
    out << 3.14159;
    EXPECT_EQ(out.str(), "13.1");
}

TEST(PutVaDouble, CutsDecimalsAndFieldToExactWidth) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int width;
        int precision;
        char alignment;
        const char* expected;
    } cases[] = {
        {0.999, 6, 2, 'l', "0.99  "},            // cut, not rounded
        {0.9999999999999, 6, 2, 'l', "1.00  "},  // rounded at the 12th decimal first
        {12.3456, 8, 3, 'r', "  12.345"},
        {12.3456, 8, 3, 'R', "  12.345"},
        {2.5, 4, 0, 'l', "2.  "},                              // precision 0 keeps the point
        {3.141592653589793, 16, 15, 'L', "3.141592653590  "},  // twelve decimals at most
        {-0.004, 6, 2, 'l', "-0.00 "},                         // the sign survives the cut
        {1234.567, 6, 2, 'l', "1234.5"},                       // too long: the tail is lost
        {123456.789, 6, 2, 'r', "123456"},
        {1.5, 5, 1, 'c', "1.5  "},  // neither l nor r: left-justified
        {inf, 5, 2, 'r', "  inf"},  // no decimal point: kept whole
        {-inf, 2, 2, 'l', "-i"},    // then cut to the width
        {std::numeric_limits<double>::quiet_NaN(), 4, 2, 'l', "nan "},
        {2.5, 0, 2, 'l', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::ostringstream out;
        PutVaDouble(c.value, out, c.width, c.precision, c.alignment);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(PutVaDouble, LargestValueIsFormattedWhole) {
    std::ostringstream out;
    PutVaDouble(-DBL_MAX, out, 400, 1, 'l');
    const std::string field = out.str();
    ASSERT_EQ(field.size(), 400u);
    // A sign, 309 integer digits, the point and one decimal, then blanks.
    EXPECT_EQ(field.substr(0, 18), "-17976931348623157");
    EXPECT_EQ(field.substr(310, 3), ".0 ");
    EXPECT_EQ(field.find_first_not_of(' ', 312), std::string::npos);
}

TEST(PutVaDouble, IgnoresTheStreamFormatState) {
    std::ostringstream out;
    PutVa<int>(1, out, 2, 3, 'r');  // right adjustment and precision 3 now on the stream
    PutVaDouble(0.5, out, 8, 4, 'l');
    out << 2.71828;
    EXPECT_EQ(out.str(), " 10.5000  2.72");
}

}  // namespace
