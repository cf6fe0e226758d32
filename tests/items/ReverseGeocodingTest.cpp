// The place-name lookup with the network replaced by a getter: the request
// addresses, how each kind of answer and failure reaches the items, chunks
// of 70 positions, the failure breaker and the cleaning of the names.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/Process.h"
#include "items/RenInfo.h"
#include "items/ReverseGeocoding.h"
#include "items/RunContext.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

struct Position {
  double lat, lng;
};

// An answer element for each position of the address's "xy=" list.
std::string AnswerFor(const std::string& address, const std::string& element) {
  std::size_t pairs = 1;
  for (char c : address.substr(address.find("xy="))) pairs += c == ';' ? 1 : 0;
  std::string body = "[";
  for (std::size_t i = 0; i < pairs; ++i) body += (i > 0 ? "," : "") + element;
  return body + "]";
}

class ReverseGeocodingTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }

  // A fresh run: settings, counter, getter and the recorded requests as at
  // the start.
  void Fresh() {
    run = std::make_unique<TRunContext>();
    addresses.clear();
    replies.clear();
    run->Settings.GpsServiceUrl = "https://geo.test";
    run->Geocoding.Getter = [this](const std::string& address) {
      addresses.push_back(address);
      if (replies.empty()) return THttpResponse{true, 200, AnswerFor(address, R"({"city": "Somewhere"})")};
      THttpResponse reply = replies.front();
      replies.erase(replies.begin());
      return reply;
    };
  }

  // Items at the positions, the items of the run.
  void MakeBatch(const std::vector<Position>& positions) {
    items.clear();
    std::vector<TRenInfo*>& batch = run->Items;
    batch.clear();
    for (const Position& p : positions) {
      auto item = std::make_unique<TRenInfo>();
      TGpsValues& gps = item->MutableMeta().MutableGps();
      gps.GpsExists = true;
      gps.GpsLatitudeDegrees = std::fabs(p.lat);
      gps.GpsLatitudeDirection = p.lat < 0 ? "S" : "N";
      gps.GpsLongitudeDegrees = std::fabs(p.lng);
      gps.GpsLongitudeDirection = p.lng < 0 ? "W" : "E";
      batch.push_back(item.get());
      items.push_back(std::move(item));
    }
  }
  void MakeBatch(std::size_t count) { MakeBatch(std::vector<Position>(count, Position{52.3702, 4.8952})); }
  // What the first place-name read of an item does.
  void ReadFirstPlaceName() { EnsureGpsLocation(*run, *items.front()); }
  // The number of positions in each request sent.
  std::vector<std::size_t> PairsPerRequest() const {
    std::vector<std::size_t> counts;
    for (const std::string& a : addresses) {
      std::size_t pairs = 1;
      for (char c : a) pairs += c == ';' ? 1 : 0;
      counts.push_back(pairs);
    }
    return counts;
  }

  std::unique_ptr<TRunContext> run;
  std::vector<std::unique_ptr<TRenInfo>> items;
  std::vector<std::string> addresses;
  std::vector<THttpResponse> replies;
};

TEST_F(ReverseGeocodingTest, RequestAddresses) {
  struct Case {
    const char* base;
    std::int32_t populationMin;
    std::vector<Position> positions;
    const char* address;
  };
  const Case cases[] = {
      {"https://geo.test", 1000, {{52.3702, 4.8952}}, "https://geo.test/geo?xy=52.3702,4.8952"},
      {"https://geo.test",
       5000,
       {{52.3702, 4.8952}},
       "https://geo.test/geo?population=4999&xy=52.3702,4.8952"},
      {"https://geo.test",
       1001,
       {{52.3702, 4.8952}},
       "https://geo.test/geo?population=1000&xy=52.3702,4.8952"},
      {"https://geo.test", 1000000, {{1, 2}}, "https://geo.test/geo?population=999999&xy=1.0000,2.0000"},
      {"https://geo.test",
       1000,
       {{52.3702, 4.8952}, {-33.8688, 151.2093}},
       "https://geo.test/geo?xy=52.3702,4.8952;-33.8688,151.2093"},
      // The same position twice is asked twice.
      {"https://geo.test", 1000, {{1, -2}, {1, -2}}, "https://geo.test/geo?xy=1.0000,-2.0000;1.0000,-2.0000"},
      // One trailing "/" of the base goes.
      {"https://geo.test/", 1000, {{1, 2}}, "https://geo.test/geo?xy=1.0000,2.0000"},
      {"http://127.0.0.1:8080/api/", 1000, {{1, 2}}, "http://127.0.0.1:8080/api/geo?xy=1.0000,2.0000"},
  };
  for (const Case& c : cases) {
    Fresh();
    run->Settings.GpsServiceUrl = c.base;
    run->Settings.GpsPopulationMin = c.populationMin;
    MakeBatch(c.positions);
    ReadFirstPlaceName();
    ASSERT_EQ(addresses.size(), 1u) << c.address;
    EXPECT_EQ(addresses[0], c.address);
    for (const auto& item : items) {
      EXPECT_EQ(item->MetaSoFar().Gps().GpsCity, "Somewhere") << c.address;
      EXPECT_TRUE(item->MetaSoFar().Gps().GpsLocationFetched) << c.address;
    }
  }
}

TEST_F(ReverseGeocodingTest, AnswersAndFailures) {
  const std::string deepOpen(THttpClient::kMaxBodyBytes, '[');
  const std::string deepArray = "[" + std::string(100000, '[') + std::string(100000, ']') + ", {}]";
  struct Case {
    const char* what;
    THttpResponse reply;
    TStatus status;         // of both items
    std::int32_t failures;  // counted by the lookup
    const char* firstCity;
    const char* secondCity;
  };
  const Case cases[] = {
      {"two places",
       {true, 200,
        R"([{"city": "Amsterdam", "state": "North Holland", "state_short": "NH", "country": "Netherlands",
             "country_short": "NL"}, {"city": "Sydney"}])"},
       TStatus::Ok,
       0,
       "Amsterdam",
       "Sydney"},
      {"null, number and missing members are empty",
       {true, 200, R"([{"city": null}, {"city": 7}])"},
       TStatus::Ok,
       0,
       "",
       ""},
      {"an element short", {true, 200, R"([{"city": "Amsterdam"}])"}, TStatus::GeocodingMismatch, 0, "", ""},
      {"an element over", {true, 200, R"([{}, {}, {}])"}, TStatus::GeocodingMismatch, 0, "", ""},
      {"an object", {true, 200, R"({"city": "Amsterdam"})"}, TStatus::GeocodingFailed, 1, "", ""},
      {"no JSON", {true, 200, "<html>busy</html>"}, TStatus::GeocodingFailed, 1, "", ""},
      {"invalid UTF-8", {true, 200, "[{\"city\": \"A\xff\"}, {}]"}, TStatus::GeocodingFailed, 1, "", ""},
      {"second element no object",
       {true, 200, R"([{"city": "Amsterdam"}, "Sydney"])"},
       TStatus::GeocodingFailed,
       1,
       "Amsterdam",
       ""},
      {"empty body", {true, 200, ""}, TStatus::GeocodingFailed, 1, "", ""},
      {"transport failed", {false, 0, ""}, TStatus::GeocodingFailed, 1, "", ""},
      {"not found", {false, 404, R"([{}, {}])"}, TStatus::GeocodingFailed, 1, "", ""},
      {"server error passed as ok", {true, 500, R"([{}, {}])"}, TStatus::GeocodingFailed, 1, "", ""},
      {"a megabyte of open brackets", {true, 200, deepOpen}, TStatus::GeocodingFailed, 1, "", ""},
      {"deep arrays", {true, 200, deepArray}, TStatus::GeocodingFailed, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    replies = {c.reply};
    MakeBatch({{52.3702, 4.8952}, {-33.8688, 151.2093}});
    // An earlier status gives way to the lookup's.
    items[1]->SetErrorCode(TStatus::NoGpsData);
    ReadFirstPlaceName();
    EXPECT_EQ(addresses.size(), 1u);
    EXPECT_EQ(items[0]->ErrorCode, c.status);
    EXPECT_EQ(items[1]->ErrorCode, c.status == TStatus::Ok ? TStatus::NoGpsData : c.status);
    EXPECT_EQ(items[0]->MetaSoFar().Gps().GpsCity, c.firstCity);
    EXPECT_EQ(items[1]->MetaSoFar().Gps().GpsCity, c.secondCity);
    EXPECT_EQ(run->Geocoding.Failures, c.failures);
    // Every item was served: no later read asks again.
    EXPECT_TRUE(items[0]->MetaSoFar().Gps().GpsLocationFetched &&
                items[1]->MetaSoFar().Gps().GpsLocationFetched);
    EnsureGpsLocation(*run, *items[1]);
    EXPECT_EQ(addresses.size(), 1u);
  }
  // Every name of a full answer; members not read are passed over.
  Fresh();
  replies = {
      {true, 200,
       R"([{"city": "Amsterdam", "state": "North Holland", "state_short": "NH", "country": "Netherlands",
                   "country_short": "NL", "postcode": "1012"}])"}};
  MakeBatch(1);
  ReadFirstPlaceName();
  const TGpsValues& all = items[0]->MetaSoFar().Gps();
  EXPECT_EQ(all.GpsCity, "Amsterdam");
  EXPECT_EQ(all.GpsState, "North Holland");
  EXPECT_EQ(all.GpsStateShort, "NH");
  EXPECT_EQ(all.GpsCountry, "Netherlands");
  EXPECT_EQ(all.GpsCountryShort, "NL");
}

TEST_F(ReverseGeocodingTest, ChunksOfSeventy) {
  struct Case {
    std::size_t items;
    std::vector<std::size_t> pairs;
  };
  const Case cases[] = {{1, {1}}, {70, {70}}, {71, {70, 1}}, {140, {70, 70}}, {150, {70, 70, 10}}};
  for (const Case& c : cases) {
    Fresh();
    MakeBatch(c.items);
    ReadFirstPlaceName();
    EXPECT_EQ(PairsPerRequest(), c.pairs) << c.items;
    for (const auto& item : items) EXPECT_EQ(item->MetaSoFar().Gps().GpsCity, "Somewhere");
  }
}

TEST_F(ReverseGeocodingTest, AsksOnlyItemsWithPositionAndNoNames) {
  MakeBatch({{1, 2}, {3, 4}, {5, 6}});
  items[1]->MutableMeta().MutableGps().GpsExists = false;
  items[2]->MutableMeta().MutableGps().GpsLocationFetched = true;
  items[2]->MutableMeta().MutableGps().GpsCity = "Kept";
  ReadFirstPlaceName();
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0], "https://geo.test/geo?xy=1.0000,2.0000");
  EXPECT_EQ(items[1]->MetaSoFar().Gps().GpsCity, "");
  EXPECT_FALSE(items[1]->MetaSoFar().Gps().GpsLocationFetched);
  EXPECT_EQ(items[2]->MetaSoFar().Gps().GpsCity, "Kept");
  // Nothing is left to ask.
  for (const auto& item : items) EnsureGpsLocation(*run, *item);
  EXPECT_EQ(addresses.size(), 1u);
}

TEST_F(ReverseGeocodingTest, TenFailedRequestsStopTheAsking) {
  // Within one lookup: twelve chunks against a dead service send ten
  // requests; the last two chunks fail without one.
  for (int i = 0; i < 12; ++i) replies.push_back({false, 0, ""});
  MakeBatch(12 * TGPSCacher::kChunkSize);
  ReadFirstPlaceName();
  EXPECT_EQ(addresses.size(), 10u);
  EXPECT_EQ(run->Geocoding.Failures, 10);
  for (const auto& item : items) {
    EXPECT_EQ(item->ErrorCode, TStatus::GeocodingFailed);
    EXPECT_TRUE(item->MetaSoFar().Gps().GpsLocationFetched);
  }

  // Across lookups: a mismatch, which does not count, ten failed answers,
  // then a lookup that sends nothing.
  Fresh();
  replies = {{true, 200, "[{}, {}]"}};
  for (int i = 0; i < 10; ++i) replies.push_back({true, 200, "nonsense"});
  for (int lookup = 0; lookup < 11; ++lookup) {
    MakeBatch(1);
    ReadFirstPlaceName();
    EXPECT_EQ(items[0]->ErrorCode, lookup == 0 ? TStatus::GeocodingMismatch : TStatus::GeocodingFailed);
  }
  EXPECT_EQ(run->Geocoding.Failures, 10);
  MakeBatch(1);
  ReadFirstPlaceName();
  EXPECT_EQ(items[0]->ErrorCode, TStatus::GeocodingFailed);
  EXPECT_EQ(addresses.size(), 11u);
}

TEST_F(ReverseGeocodingTest, NoServiceSetFailsWithoutAsking) {
  run->Settings.GpsServiceUrl.clear();
  MakeBatch(3);
  ReadFirstPlaceName();
  EXPECT_TRUE(addresses.empty());
  for (const auto& item : items) {
    EXPECT_EQ(item->ErrorCode, TStatus::GeocodingFailed);
    EXPECT_EQ(item->GetErrorText(), ": No reverse-geocoding service set");
  }
  EXPECT_EQ(run->Geocoding.Failures, 0);
}

TEST_F(ReverseGeocodingTest, OtherErrorsPassOnToTheReader) {
  run->Geocoding.Getter = [](const std::string&) -> THttpResponse {
    throw std::runtime_error("out of sockets");
  };
  MakeBatch(2);
  EXPECT_THROW(ReadFirstPlaceName(), std::runtime_error);
  EXPECT_EQ(run->Geocoding.Failures, 0);
  EXPECT_FALSE(items[0]->MetaSoFar().Gps().GpsLocationFetched);
}

// Ctrl-C while the service is asked (the client ends the request at once):
// the run ends; no item fails, no later chunk is asked, and the service is
// not counted as failing.
TEST_F(ReverseGeocodingTest, ASignalDuringARequestEndsTheRun) {
  run->Geocoding.Getter = [this](const std::string& address) {
    addresses.push_back(address);
    std::raise(SIGINT);
    return THttpResponse{false, 0, "", true};
  };
  MakeBatch(100);
  {
    const TInterruptCatcher interrupts;
    EXPECT_THROW_MSG(ReadFirstPlaceName(), EInterrupted, kInterruptedBeforeAnyChange);
  }
  EXPECT_EQ(addresses.size(), 1u);
  EXPECT_EQ(run->Geocoding.Failures, 0);
  for (const auto& item : items) {
    EXPECT_EQ(item->ErrorCode, TStatus::Ok);
    EXPECT_FALSE(item->MetaSoFar().Gps().GpsLocationFetched);
  }
}

TEST(ReverseGeocodingNames, Cleaning) {
  const std::string e = "\xC3\xA9";  // a two-byte character
  struct Case {
    std::string name;
    std::string clean;
  };
  const Case cases[] = {
      {"Amsterdam", "Amsterdam"},
      {"  Den Haag ", "Den Haag"},
      {std::string("Par\0is", 6), "Paris"},
      {"a\tb\r\nc\x7f", "abc"},
      // C1 characters (U+0080 to U+009F) go too, before the trim and the
      // dots test; a character just above them stays.
      {"..\xC2\x85", ""},
      {"\xC2\x80 Lyon \xC2\x9F", "Lyon"},
      {"a\xC2\x85\xC2\x9Fz\xC2\xA0", "az\xC2\xA0"},
      {"\xC3\x85land", "\xC3\x85land"},  // U+00C5 ends in the byte 85 too
      {"..", ""},
      {".", ""},
      {" ... ", ""},
      {"St. Gallen.", "St. Gallen."},
      {"..a", "..a"},
      {"\x01 ", ""},
      {std::string(300, 'x'), std::string(255, 'x')},
      // A character across the cut goes whole.
      {std::string(254, 'x') + e, std::string(254, 'x')},
      {std::string(253, 'x') + e + "y", std::string(253, 'x') + e},
      // Blanks around the name do not count towards the 255 bytes, and a cut
      // that ends on a blank, or leaves only dots, is cleaned again.
      {std::string(254, ' ') + "ab", "ab"},
      {std::string(300, ' ') + "Paris" + std::string(300, ' '), "Paris"},
      {std::string(254, 'x') + " y", std::string(254, 'x')},
      {std::string(255, '.') + "x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TGPSCacher::CleanPlaceName(c.name), c.clean) << c.name;
}

TEST_F(ReverseGeocodingTest, AnswerNamesAreCleaned) {
  replies = {{true, 200,
              R"([{"city": "..\u0085", "state": " Utrecht\u0000 ", "country": "a\u007fb\nc\u0085",
                   "state_short": "\u009f UT"}])"}};
  MakeBatch(1);
  ReadFirstPlaceName();
  EXPECT_EQ(items[0]->ErrorCode, TStatus::Ok);
  EXPECT_EQ(items[0]->MetaSoFar().Gps().GpsCity, "");
  EXPECT_EQ(items[0]->MetaSoFar().Gps().GpsState, "Utrecht");
  EXPECT_EQ(items[0]->MetaSoFar().Gps().GpsCountry, "abc");
  EXPECT_EQ(items[0]->MetaSoFar().Gps().GpsStateShort, "UT");
}

}  // namespace
}  // namespace brix
