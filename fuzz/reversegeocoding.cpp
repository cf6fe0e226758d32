// Fuzzes what the place-name lookup does with the service's answer: the JSON
// array, one object a position, and the cleaning of the names it gives. The
// first byte sets the number of positions (1 to 160, so up to three
// requests of 70); the rest is the body every request gets back. The names
// taken must be valid UTF-8 without control characters (C0, DEL, C1), at
// most 255 bytes, never "." or "..", with no blank at either end.
#include "items/ReverseGeocoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Config.h"
#include "common/Unicode.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"

namespace {

using namespace brix;

constexpr std::size_t kMaxPositions = 160;
constexpr std::size_t kMaxNameBytes = 255;

void CheckName(std::string_view name) {
  if (name.size() > kMaxNameBytes) std::abort();
  if (name.empty()) return;
  if (name.front() == ' ' || name.back() == ' ') std::abort();
  if (name.find_first_not_of('.') == std::string_view::npos) std::abort();
  for (std::size_t pos = 0; pos < name.size();) {
    const std::uint32_t c = UTF8NextChar(name, pos);
    if ((c & kUTF8InvalidByte) != 0 || c < 32 || (c >= 127 && c <= 0x9F)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t positions = data[0] % kMaxPositions + 1;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);

  TRunContext run;
  run.Settings.GpsServiceUrl = "https://geo.test";
  run.Geocoding.Getter = [&body](const std::string&) { return THttpResponse{true, 200, body}; };

  std::vector<std::unique_ptr<TRenInfo>> items;
  std::vector<TRenInfo*>& batch = run.Items;
  for (std::size_t i = 0; i < positions; ++i) {
    auto item = std::make_unique<TRenInfo>();
    TGpsValues& gps = item->MutableMeta().MutableGps();
    gps.GpsExists = true;
    gps.GpsLatitudeDegrees = static_cast<double>(i % 90);
    gps.GpsLatitudeDirection = "N";
    gps.GpsLongitudeDegrees = 4.5;
    gps.GpsLongitudeDirection = "E";
    batch.push_back(item.get());
    items.push_back(std::move(item));
  }
  EnsureGpsLocation(run, *items.front());
  for (const auto& item : items) {
    const TGpsValues& gps = item->MetaSoFar().Gps();
    if (!gps.GpsLocationFetched) std::abort();
    for (const std::string* name :
         {&gps.GpsCity, &gps.GpsState, &gps.GpsStateShort, &gps.GpsCountry, &gps.GpsCountryShort})
      CheckName(*name);
  }
  return 0;
}
