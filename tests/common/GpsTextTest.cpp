// GPS coordinate texts: the degree and comma forms, bare numbers, and the
// conversion to signed decimal degrees.
#include <gtest/gtest.h>

#include <string>

#include "common/GpsText.h"

namespace brix {
namespace {

TEST(GpsText, ParseGpsTextForms) {
  struct Case {
    std::string text;
    double degrees, minutes, seconds;
    std::string direction;
  };
  const Case cases[] = {
      // Degree form, searched anywhere, case ignored, "," read as ".".
      {"48 deg 51' 29.52\" N", 48, 51, 29.52, "N"},
      {"51 deg 30' 26,46\" N", 51, 30, 26.46, "N"},
      {"at 10 DEG 5' 3\" s, roughly", 10, 5, 3, "s"},
      {"10 Deg 5' 3\" 7", 10, 5, 3, "7"},
      // The seconds' class takes dots and bars; what is then no number is 0.
      {"10 deg 5' 1|2\" N", 10, 5, 0, "N"},
      {"10 deg 5' 1.2.3\" N", 10, 5, 0, "N"},
      {"10 deg 5' ...\" E", 10, 5, 0, "E"},
      // "deg" without the whole form: no match, nothing read.
      {"10 deg 5' 3\"", 0, 0, 0, ""},
      {"10 deg 5 3\" N", 0, 0, 0, ""},
      {"10deg 5' 3\" N", 0, 0, 0, ""},
      {"10 deg 5' 3\" \xC3\x89", 0, 0, 0, ""},  // a letter outside ASCII is no direction
      {"\xFF deg \xFE", 0, 0, 0, ""},           // bytes that are no UTF-8 simply do not match
      // Comma form: whole degrees, decimal minutes, the direction last.
      {"51,30.5N", 51, 30, 30, "N"},
      {"+51,+30.5N", 51, 30, 30, "N"},
      {"51,30.N", 51, 30, 0, "N"},
      {"51.9,30.5N", 0, 30, 30, "N"},  // degrees must be a whole number
      {"$33,0.25S", 51, 0, 15, "S"},   // the integer conversion takes "$" for hexadecimal
      {"51,x.5N", 51, 0, 0, "N"},
      {"51,inf.N", 51, 0, 0, "N"},
      {"51,nan.N", 51, 0, 0, "N"},
      {"51,1e999.N", 51, 0, 0, "N"},
      {"1.2,", 0, 0, 0, ","},  // nothing after the comma: nothing taken from it
      {",.", 0, 0, 0, "."},
      // Neither form.
      {"51.5", 0, 0, 0, ""},
      {"51,5N", 0, 0, 0, ""},
      {"", 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const TGpsCoordinate got = ParseGpsText(c.text);
    EXPECT_DOUBLE_EQ(got.Degrees, c.degrees) << c.text;
    EXPECT_DOUBLE_EQ(got.Minutes, c.minutes) << c.text;
    EXPECT_NEAR(got.Seconds, c.seconds, 1e-9) << c.text;
    EXPECT_EQ(got.Direction, c.direction) << c.text;
  }
}

TEST(GpsText, DecimalNumbers) {
  struct Case {
    std::string text;
    bool readable;
    double value;
  };
  const Case cases[] = {
      {"123.4", true, 123.4}, {"+1.5", true, 1.5}, {"-2", true, -2},    {"1e3", true, 1000},
      {".5", true, 0.5},      {"", false, 0},      {"+", false, 0},     {"+-1", false, 0},
      {"++1", false, 0},      {"1.2.3", false, 0}, {" 1", false, 0},    {"1 ", false, 0},
      {"1,5", false, 0},      {"inf", false, 0},   {"-inf", false, 0},  {"nan", false, 0},
      {"1e999", false, 0},    {"0x10", false, 0},  {"12abc", false, 0},
  };
  for (const Case& c : cases) {
    double value = -7;
    EXPECT_EQ(TryParseGpsDecimal(c.text, value), c.readable) << c.text;
    EXPECT_DOUBLE_EQ(value, c.readable ? c.value : -7) << c.text;  // untouched when unreadable
  }
}

TEST(GpsText, ParseGpsNumberReadsUpToTheFirstBlank) {
  const std::pair<std::string, double> cases[] = {
      {"123.4 m", 123.4}, {"123.4", 123.4}, {"-5 m below", -5}, {"12m", 0},
      {" 5", 0},          {"", 0},          {"m", 0},           {"inf m", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(ParseGpsNumber(text), value) << text;
}

TEST(GpsText, DmsToDecimal) {
  EXPECT_DOUBLE_EQ(DmsToDecimal(51, 30, 0, "N"), 51.5);
  EXPECT_DOUBLE_EQ(DmsToDecimal(51, 30, 36, "E"), 51.51);
  EXPECT_DOUBLE_EQ(DmsToDecimal(51, 30, 36, "S"), -51.51);
  EXPECT_DOUBLE_EQ(DmsToDecimal(2, 15, 0, "W"), -2.25);
  // Only an exact upper-case "S" or "W" turns the sign.
  for (const char* direction : {"s", "w", "SW", "", " W"})
    EXPECT_DOUBLE_EQ(DmsToDecimal(2, 15, 0, direction), 2.25);
}

}  // namespace
}  // namespace brix
