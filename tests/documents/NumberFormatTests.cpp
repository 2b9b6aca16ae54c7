#include "documents/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nearkit::NumberFormat {
namespace {

TEST(NumberFormat, LaysOutNumbersAsTheirCodesSay)
{
    struct Case {
        const char* code;
        double value;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        // General and plain digits: Excel's 15 significant digits, no binary noise.
        { "General", 0.62293333333333334, "0.622933333333333" }, { "General", 0.1 + 0.2, "0.3" }, { "General", 2500, "2500" },
        { "General", -12.5, "-12.5" }, { "General", 1e20, "1E+20" }, { "General", 1.5e-12, "1.5E-12" }, { "@", 7, "7" },
        { "0", 2.5, "3" }, { "0", -2.5, "-3" }, { "0.00", 2.675, "2.68" }, { "0.00", 1.005, "1.01" }, { "0.00", -0.001, "0.00" },
        { "#", 0, "" }, { "#.##", 5, "5." }, { "0.0#", 1.5, "1.5" }, { "0.0#", 1.25, "1.25" }, { "000", 7, "007" }, { ".00", 1.5, "1.50" },
        { "0", 12345678901234567890.0, "12345678901234600000" },
        // Thousands and scaling.
        { "#,##0", 1234567, "1,234,567" }, { "#,##0.00", 2500, "2,500.00" }, { "#,##0", -999.5, "-1,000" }, { "#,##0", 0, "0" },
        { "0,", 2500000, "2500" }, { "#,##0.0,,\"M\"", 12345678, "12.3M" }, { "0, \"K\"", 1500, "2 K" },
        // Percent and scientific.
        { "0%", 0.62293333333333334, "62%" }, { "0.00%", 0.0125, "1.25%" }, { "0.00E+00", 12345, "1.23E+04" },
        { "0.00E+00", 0.00012, "1.20E-04" }, { "0.00E+00", 9.999, "1.00E+01" }, { "##0.0E+0", 12345, "12.3E+3" }, { "0.0E+00", 0, "0.0E+00" },
        // Currency, literal text, padding and sections.
        { "\"$\"#,##0.00", 2500, "$2,500.00" }, { "[$€-407] #,##0.00", 2500, "€ 2,500.00" }, { "#,##0.00 [$€-407]", 3.5, "3.50 €" },
        { "[$-409]0.0", 3.25, "3.3" }, { "[$USD] 0", 4, "USD 4" }, { "$#,##0_);($#,##0)", -2500, "($2,500)" },
        { "$#,##0_);($#,##0)", 2500, "$2,500" }, { "0.00;[Red]-0.00;\"zero\"", 0, "zero" }, { "0.00;[Red]-0.00", -1.5, "-1.50" },
        { "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", -1234, "(1,234)" }, { "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", 0, "-" },
        { "0\" pcs\"", 12, "12 pcs" }, { "\\$0", 3, "$3" }, { "0 \"a\"\"b\"", 1, "1 ab" }, { "000-00-0000", 123456789, "123-45-6789" },
        { "0;", -5, "" }, { "0 kr", 5, "5 kr" },
        // Fractions.
        { "# ?/?", 1.5, "1 1/2" }, { "# ?/?", 0.25, "1/4" }, { "# ?/?", 2, "2" }, { "# ?/?", 0, "0" }, { "# ?\?/??", 3.14159, "3 14/99" }, { "# ?\?/??", 1.5, "1  1/2" },
        { "?/?", 1.5, "3/2" }, { "# ?/8", 1.3, "1 2/8" }, { "# ?/4", 1.9, "2" }, { "# ?/?", -0.75, "-3/4" }, { "# ?\?\?/???", 0.333, "332/997" },
        // Durations.
        { "[h]:mm:ss", 1.5, "36:00:00" }, { "[h]:mm:ss", 1.00224 / 86400, "0:00:01" }, { "[hh]:mm:ss.00", 1.00224 / 86400, "00:00:01.00" },
        { "[mm]:ss", 0.5 / 24, "30:00" }, { "[s]", 1.0 / 1440, "60" }, { "[h]:mm", 59.6 / 86400, "0:01" },
        // What is not read: the caller shows the stored value.
        { "yyyy-mm-dd", 45322, std::nullopt }, { "h:mm AM/PM", 0.5, std::nullopt }, { "[>100]0;0.0", 5, std::nullopt },
        { "[DBNum1]0", 5, std::nullopt }, { "0.0000000000000000000000000000000", 1, std::nullopt }, { "0;0;0;@;0", 1, std::nullopt },
        { "", 1, std::nullopt }, { "0", std::nan(""), std::nullopt }, { "0", INFINITY, std::nullopt }, { "[h", 1, std::nullopt },
        { "0%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%", 1e300, std::nullopt },   // found by the fuzzer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " on " + std::to_string(c.value));
        EXPECT_EQ(formatted(c.value, c.code), c.shown);
    }
}

TEST(NumberFormat, KnowsTheFixedBuiltInCodesAndElapsedTimes)
{
    EXPECT_EQ(builtinCode(0), "General");
    EXPECT_EQ(builtinCode(10), "0.00%");
    EXPECT_EQ(builtinCode(46), "[h]:mm:ss");
    EXPECT_EQ(builtinCode(7), std::nullopt);   // a currency of the reader's locale
    EXPECT_EQ(builtinCode(164), std::nullopt);
    EXPECT_TRUE(isElapsedTime("[h]:mm:ss"));
    EXPECT_TRUE(isElapsedTime("[Red][mm]:ss"));
    EXPECT_FALSE(isElapsedTime("h:mm:ss"));
    EXPECT_FALSE(isElapsedTime("0;[h]"));
    EXPECT_FALSE(isElapsedTime("\"[h]\"0"));
}

TEST(NumberFormat, QuotesTextWhateverItHolds)
{
    for (std::string text : { "$", "Kč", "say \"hi\"", "0.0#%;@" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatted(1, quotedText(text) + "0"), text + "1");
    }
    EXPECT_EQ(quotedText(""), "");
}

}
}
