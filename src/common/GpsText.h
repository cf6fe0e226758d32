// GPS coordinate texts as metadata blocks write them: the degree form
// (48 deg 51' 29.52" N) of EXIF, the comma form (48,51.492N) of XMP, a bare
// number with a unit (an altitude), and their conversion to signed decimal
// degrees.
#pragma once

#include <string>
#include <string_view>

namespace brix {

struct TGpsCoordinate {
  double Degrees = 0;
  double Minutes = 0;
  double Seconds = 0;
  std::string Direction;  // "N", "S", "E", "W" as written; "" when not read
};

// The degree form when the text holds "deg" (any case), else the comma form
// when it holds both "," and ".", else all zero with no direction.
TGpsCoordinate ParseGpsText(std::string_view text);
// degrees deg minutes' seconds" letter, searched anywhere in the text (case
// ignored, "," read as "."); all zero with no direction without a match.
TGpsCoordinate ParseGpsDegText(std::string_view text);
// Whole degrees, ",", decimal minutes, one direction character.
TGpsCoordinate ParseGpsCommaText(std::string_view text);
// The text up to its first blank read as a decimal number; 0 when it is not
// one.
double ParseGpsNumber(std::string_view text);
// A whole text read as a decimal number with "." (one leading "+" allowed);
// false for anything else, infinities and not-a-number included.
bool TryParseGpsDecimal(std::string_view text, double& value);

// d + m / 60 + s / 3600, negated when the direction is exactly "S" or "W".
double DmsToDecimal(double degrees, double minutes, double seconds, std::string_view direction);

}  // namespace brix
