// The place names of the batch's GPS positions, asked of a reverse-geocoding
// service the first time a place name of an item with a position is read
// during a run. One lookup serves every item of the batch that still needs
// names, in requests of up to 70 positions:
//
//   GET <base>/geo?[population=<min - 1>&]xy=<lat>,<lng>;<lat>,<lng>...
//
// answered by a JSON array with one object per position, in order, whose
// string members "city", "state", "state_short", "country" and
// "country_short" are the names. A request that fails gives its items 119,
// an answer of the wrong length 120; both keep the items' files untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "common/HttpClient.h"
#include "items/ItemStatus.h"

namespace brix {

class TRenInfo;
class TRunContext;
struct TRenameSettings;

// Fetches an address; the lookup's one way out to the network.
using TGpsGetter = std::function<THttpResponse(const std::string& address)>;

// From this many requests whose answer could not be used on, no request is
// sent any more.
inline constexpr std::int32_t kMaxGpsLookupFailures = 10;

// What a run keeps for the lookups.
struct TGeocodingState {
  // Replaces the HTTPS client when set (tests).
  TGpsGetter Getter;
  // Requests whose answer could not be used.
  std::int32_t Failures = 0;
};

// The message of the items that find no service address in the settings.
inline constexpr const char* kNoGeocodingServiceMessage = "No reverse-geocoding service set";

// Looks up every item of the run that has a position and no place names yet.
// Errors other than the answer's own (which become item statuses) pass on to
// the reader of the place name; so does EInterrupted when a signal ended a
// request.
void FetchGpsLocations(TRunContext& run);
// Before a place name of the item is read: the lookup, when the item has a
// position whose place names were not looked up yet.
void EnsureGpsLocation(TRunContext& run, TRenInfo& item);

// One lookup over a list of items.
class TGPSCacher {
 public:
  // Items per request.
  static constexpr std::size_t kChunkSize = 70;
  // The longest place name kept, in bytes.
  static constexpr std::size_t kMaxNameBytes = 255;

  TGPSCacher(const std::vector<TRenInfo*>& items, const TRenameSettings& settings, TGeocodingState& state)
      : Items(items), settings_(settings), state_(state) {}
  void Lookup();

  // "<base>/geo?..." for the positions of the chunk's items, asking for
  // places of the population of the settings.
  static std::string RequestAddress(const std::string& base, std::int32_t populationMin,
                                    const std::vector<TRenInfo*>& chunk);
  // A place name from the answer made safe for names and folder patterns:
  // no control characters (C0, DEL and C1), no blanks around it, "" for a
  // name of dots alone, and at most kMaxNameBytes bytes, cut between two
  // characters.
  static std::string CleanPlaceName(std::string name);

 private:
  const std::vector<TRenInfo*>& Items;

  std::vector<TRenInfo*> CollectCoordinates();
  void RequestChunk(const std::vector<TRenInfo*>& chunk);
  // Uses the answer's body; false when it is no array of objects.
  static bool ApplyAnswer(const std::string& body, const std::vector<TRenInfo*>& chunk);
  // Stores the names of one answer element.
  static void ApplyLocation(TRenInfo& item, const nlohmann::json& place);
  // Marks the item looked up and gives it the code, whatever it had.
  static void FailItem(TRenInfo& item, TStatus code);
  THttpResponse Fetch(const std::string& address);
  bool BreakerOpen() const { return state_.Failures >= kMaxGpsLookupFailures; }

  const TRenameSettings& settings_;
  TGeocodingState& state_;
  std::unique_ptr<THttpClient> client_;
};

}  // namespace brix
