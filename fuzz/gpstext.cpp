// Fuzzes the GPS coordinate texts that metadata blocks hand over: the degree
// form, the comma form, bare numbers with a unit and whole decimals, and
// their conversion to signed degrees. The input is the text.
#include "common/GpsText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const TGpsCoordinate& c : {ParseGpsText(text), ParseGpsDegText(text), ParseGpsCommaText(text)})
    DmsToDecimal(c.Degrees, c.Minutes, c.Seconds, c.Direction);
  ParseGpsNumber(text);
  double value = 0;
  TryParseGpsDecimal(text, value);
  return 0;
}
