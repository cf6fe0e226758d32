// The reverse-geocoding lookup; see ReverseGeocoding.h.
#include "items/ReverseGeocoding.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/Process.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"

namespace brix {

namespace {

using nlohmann::json;

constexpr std::int32_t kDefaultPopulationMin = 1000;

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void FetchGpsLocations(TRunContext& run) {
  // One lookup asks for every position of the run, so each item reads its
  // metadata first.
  for (TRenInfo* item : run.Items) item->LoadMetadata(run);
  TGPSCacher cacher(run.Items, run.Settings, run.Geocoding);
  cacher.Lookup();
}

void EnsureGpsLocation(TRunContext& run, TRenInfo& item) {
  const TGpsValues& gps = item.Meta(run).Gps();
  if (gps.GpsExists && !gps.GpsLocationFetched) FetchGpsLocations(run);
}

std::string TGPSCacher::CleanPlaceName(std::string name) {
  std::string clean;
  clean.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 32 || byte == 127) continue;
    // U+0080 to U+009F, written C2 80 to C2 9F: NEL (U+0085) is a line break
    // to some tools.
    if (byte == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    clean += name[i];
  }
  const auto trim = [](std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
      text.clear();
      return;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  };
  // Trimmed before the cut, so that blanks in front do not take the name's
  // place, and after it, since the cut may end on a blank.
  trim(clean);
  if (clean.size() > kMaxNameBytes) {
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && IsUtf8Continuation(clean[cut])) --cut;
    clean.resize(cut);
    trim(clean);
  }
  // "." or ".." in a folder pattern would be a step, not a folder name.
  if (clean.find_first_not_of('.') == std::string::npos) return std::string();
  return clean;
}

std::string TGPSCacher::RequestAddress(const std::string& base, std::int32_t population,
                                       const std::vector<TRenInfo*>& chunk) {
  std::string address = base;
  if (!address.empty() && address.back() == '/') address.pop_back();
  address += "/geo?";
  if (population > kDefaultPopulationMin) address += "population=" + std::to_string(population - 1) + "&";
  address += "xy=";
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (i > 0) address += ';';
    address += chunk[i]->MetaSoFar().LatitudeStr();
    address += ',';
    address += chunk[i]->MetaSoFar().LongitudeStr();
  }
  return address;
}

void TGPSCacher::Lookup() {
  const std::vector<TRenInfo*> pairs = CollectCoordinates();
  if (pairs.empty()) return;
  const std::string& base = settings_.GpsServiceUrl;
  if (base.empty()) {
    for (TRenInfo* item : pairs) {
      FailItem(*item, TStatus::GeocodingFailed);
      item->ErrorMessage = kNoGeocodingServiceMessage;
    }
    return;
  }
  std::vector<TRenInfo*> chunk;
  for (std::size_t start = 0; start < pairs.size(); start += kChunkSize) {
    const std::size_t end = std::min(pairs.size(), start + kChunkSize);
    chunk.assign(pairs.begin() + static_cast<std::ptrdiff_t>(start),
                 pairs.begin() + static_cast<std::ptrdiff_t>(end));
    // A service that failed this often is not asked again: its items fail
    // at once instead of each chunk waiting for another time-out.
    if (BreakerOpen()) {
      for (TRenInfo* item : chunk) FailItem(*item, TStatus::GeocodingFailed);
      continue;
    }
    RequestChunk(chunk);
  }
}

std::vector<TRenInfo*> TGPSCacher::CollectCoordinates() {
  std::vector<TRenInfo*> pairs;
  for (TRenInfo* item : Items) {
    const TGpsValues& gps = item->MetaSoFar().Gps();
    if (!gps.GpsExists || gps.GpsLocationFetched) continue;
    if (BreakerOpen())
      FailItem(*item, TStatus::GeocodingFailed);
    else
      pairs.push_back(item);
  }
  return pairs;
}

THttpResponse TGPSCacher::Fetch(const std::string& address) {
  if (const TGpsGetter& getter = state_.Getter) return getter(address);
  // One client, and so one connection, for all chunks of the lookup.
  if (!client_) client_ = std::make_unique<THttpClient>(std::chrono::seconds(settings_.GpsServiceTimeout));
  return client_->Get(address);
}

void TGPSCacher::RequestChunk(const std::vector<TRenInfo*>& chunk) {
  const THttpResponse response =
      Fetch(RequestAddress(settings_.GpsServiceUrl, settings_.GpsPopulationMin, chunk));
  // A request that a signal ended is no failure of the service: the run
  // ends, the items as they were.
  StopWhenInterrupted();
  // A request that came back with nothing usable fails its items, so that
  // they are neither renamed without their names nor asked again.
  const bool answered =
      response.Ok && response.Status >= 200 && response.Status <= 299 && !response.Body.empty();
  if (answered && ApplyAnswer(response.Body, chunk)) return;
  ++state_.Failures;
  for (TRenInfo* item : chunk) FailItem(*item, TStatus::GeocodingFailed);
}

bool TGPSCacher::ApplyAnswer(const std::string& body, const std::vector<TRenInfo*>& chunk) {
  // Invalid UTF-8 fails the parse, so every name taken is valid UTF-8.
  const json answer = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded() || !answer.is_array()) return false;
  if (answer.size() != chunk.size()) {
    for (TRenInfo* item : chunk) FailItem(*item, TStatus::GeocodingMismatch);
    return true;
  }
  // Names already given stay when a later element turns out no object.
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (!answer[i].is_object()) return false;
    ApplyLocation(*chunk[i], answer[i]);
  }
  return true;
}

void TGPSCacher::ApplyLocation(TRenInfo& item, const json& place) {
  const auto name = [&place](const char* key) {
    const auto member = place.find(key);
    return member != place.end() && member->is_string() ? CleanPlaceName(member->get<std::string>())
                                                        : std::string();
  };
  TGpsValues& gps = item.MutableMeta().MutableGps();
  gps.GpsLocationFetched = true;
  gps.GpsCity = name("city");
  gps.GpsState = name("state");
  gps.GpsStateShort = name("state_short");
  gps.GpsCountry = name("country");
  gps.GpsCountryShort = name("country_short");
}

void TGPSCacher::FailItem(TRenInfo& item, TStatus code) {
  item.MutableMeta().MutableGps().GpsLocationFetched = true;
  item.SetErrorCode(code);
}

}  // namespace brix
