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

// Fetches an address; the lookup's one way out to the network.
using TGpsGetter = std::function<THttpResponse(const std::string& address)>;

// Replaces the HTTPS client with getter for every later lookup; an empty
// function brings the client back (tests).
void SetGpsGetter(TGpsGetter getter);

// Requests whose answer could not be used, counted over the whole process.
// From kMaxGpsLookupFailures on, no request is sent any more.
inline constexpr std::int32_t kMaxGpsLookupFailures = 10;
std::int32_t GpsLookupFailures();
// The counter back to 0 and the client back in place of a test getter.
void ResetReverseGeocoding();

// The message of the items that find no service address in the settings.
inline constexpr const char* kNoGeocodingServiceMessage = "No reverse-geocoding service set";

// The handler a run gives its items (OnFetchLocation): looks up every item
// of the published batch that has a position and no place names yet. Errors
// other than the answer's own (which become item statuses) pass on to the
// reader of the place name.
void FetchGpsLocations(TRenInfo& asking);

// One lookup over a list of items.
class TGPSCacher {
 public:
  // Items per request.
  static constexpr std::size_t kChunkSize = 70;
  // The longest place name kept, in bytes.
  static constexpr std::size_t kMaxNameBytes = 255;

  explicit TGPSCacher(const std::vector<TRenInfo*>& items) : Items(items) {}
  void Lookup();

  // "<base>/geo?..." for the positions of the chunk's items.
  static std::string RequestAddress(const std::string& base, const std::vector<TRenInfo*>& chunk);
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

  std::unique_ptr<THttpClient> client_;
};

}  // namespace brix
