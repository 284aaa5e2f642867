// The game's text formatting: .NET composite formats, en-US numbers and dates, float text.
#include "engine/text/Culture.h"
#include "engine/text/Format.h"
#include "tests/support/Harness.h"

using namespace engine::text;

TEST(Format, CompositeFormatsAsTheGameWritesThem) {
    EXPECT_EQ(Format("{0}", 5), "5");
    EXPECT_EQ(Format("{0}/{1}", 3, 12), "3/12");
    EXPECT_EQ(Format("{0:N2}", 37.5), "37.50");
    // The value ends in exactly .125, which binary holds without error, so two decimals meet a
    // true tie and give .13.
    EXPECT_EQ(Format("{0:N2}", 1234567.125), "1,234,567.13");
    EXPECT_EQ(Format("{0:N0}", 2.5), "3") << "halves round away from zero";
    EXPECT_EQ(Format("{0:D2}", 7), "07");
    EXPECT_EQ(Format("{0:d2}", 7), "07");
    EXPECT_EQ(Format("{0:D2}:{1:D2}", 5, 9), "05:09");
    // The precision is a minimum number of digits, so 123 is not cut to two.
    EXPECT_EQ(Format("{1:D2}", 0, 123), "123");
    EXPECT_EQ(Format("{0:D2}", -3), "-03");
    EXPECT_EQ(Format("rewardNative_{0}", "gold"), "rewardNative_gold");
    EXPECT_EQ(Format("{{0}} {0}", 1), "{0} 1");
    EXPECT_EQ(Format("{0,4}|{0,-4}|", 7), "   7|7   |");
    EXPECT_EQ(Format("{0} {1}", 1), "1 {1}") << "a missing argument is left as written";
    EXPECT_EQ(Format("{0:X}", 255), "FF");
    // The float is written from its own shortest text; widened to double first, it would read
    // 0.10000000149011612.
    EXPECT_EQ(Format("{0}", 0.1f), "0.1");
    EXPECT_EQ(Format("{0}", true), "True");
}

// Found by fuzz_languages: a language cell "{0:D2666666666}" overflowed the precision while it was
// read, and a huge but valid precision or width would pad a label with a billion characters.
TEST(Format, RunawayNumbersInAPlaceholderAreCapped) {
    // The precision stops at 99 digits, so 7 gets 98 zeros before it; the field width below stops
    // at 999 in the same way, 998 blanks and the digit.
    EXPECT_EQ(Format("{0:D2666666666666}", 7), std::string(98, '0') + "7");
    EXPECT_EQ(Format("{0:X999999999}", 255).size(), 99u);
    EXPECT_EQ(Format("{0:N2666666666666}", 1.5), Format("{0:N99}", 1.5));
    EXPECT_EQ(Format("{0,99999999999}|", 7), std::string(998, ' ') + "7|");
    EXPECT_EQ(Format("{0,-99999999999}|", 7), "7" + std::string(998, ' ') + "|");
    EXPECT_EQ(Format("{0, 3}|{0,+3}|{0,3x}|", 7), "  7|  7|  7|") << "read as before: blanks, sign, digits";
    // This index is 2 to the power 64 plus 1, which would wrap to 1 in 64 bits and print the
    // second argument.
    EXPECT_EQ(Format("{18446744073709551617}", 1, 2), "{18446744073709551617}")
        << "an index past the arguments is left as written, not wrapped round";
}

TEST(Culture, FloatTextIsShortestRoundTrip) {
    struct Case {
        float value;
        const char* text;
    };
    // The values sit on both sides of the switch to scientific form: 1e-4 stays plain while 1e-5
    // does not, and 1234567 stays plain while 1.5e7 does not.
    const Case cases[] = {{0.1f, "0.1"}, {40.f, "40"}, {37.5f, "37.5"}, {1e-5f, "1E-05"}, {-0.f, "-0"},
                          {123456.f, "123456"}, {1234567.f, "1234567"}, {1.5e7f, "1.5E+07"}, {0.3f, "0.3"}, {1e-4f, "0.0001"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToString(c.value), c.text);
        float back = 0;
        ASSERT_TRUE(TryParseFloat(FloatToString(c.value), back)) << c.text;
        // Zero and minus zero compare equal, so the sign of -0 is checked by the text alone.
        EXPECT_EQ(back, c.value);
    }
    EXPECT_EQ(DoubleToString(0.1 + 0.2), "0.30000000000000004");
}

TEST(Culture, ShortDatesRoundTripAndBadTextIsRejected) {
    using engine::DateTime;
    for (auto d : {DateTime::FromParts(2026, 3, 5), DateTime::FromParts(2025, 12, 31), DateTime::FromParts(2024, 2, 29)}) {
        const std::string text = ToShortDateString(d);
        DateTime back;
        ASSERT_TRUE(TryParseShortDate(text, back)) << text;
        EXPECT_EQ(back.Date().Ticks(), d.Date().Ticks());
    }
    EXPECT_EQ(ToShortDateString(DateTime::FromParts(2026, 3, 5, 23, 59)), "3/5/2026");
    DateTime out;
    // In turn: nothing, month 13, 30 February, a missing year, letters, a negative month and an
    // empty day.
    for (const char* bad : {"", "13/1/2026", "2/30/2026", "3/5", "x/y/z", "-1/5/2026", "3//2026"})
        EXPECT_FALSE(TryParseShortDate(bad, out)) << bad;
}

TEST(Culture, NumberParsingAcceptsEnUsTextOnly) {
    int i = 0;
    EXPECT_TRUE(TryParseInt(" 42", i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(TryParseInt("3.5", i));
    // Too large for a 32-bit int, whose top is 2147483647, so it must fail rather than wrap.
    EXPECT_FALSE(TryParseInt("99999999999", i));
    double d = 0;
    EXPECT_TRUE(TryParseDouble("1,234.5", d));
    EXPECT_DOUBLE_EQ(d, 1234.5);
    EXPECT_FALSE(TryParseDouble("1.234,5x", d));
    EXPECT_EQ(FormatNumber(1234.5, 2), "1,234.50");
    EXPECT_EQ(FormatFixed(0.125, 2), "0.13");
}
