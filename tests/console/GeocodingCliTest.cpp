// Black-box runs that read place names: photos with a GPS position renamed
// by the answer of a scripted service on 127.0.0.1, failures that leave the
// files alone, a batch without positions that asks nothing, and a place
// name of dots that must not lead a copy out of its destination, the
// network library loaded only for a lookup, and Ctrl-C while the service
// keeps silent.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/CliHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/MetadataFixtures.h"

namespace brix::testing {
namespace {

using namespace std::chrono_literals;

const char* const kConfigFile = "home/.config/Tambolo/Brixley 4/Data/config.json";
const char* const kCityList = R"({"methods": [{"methodname": "newname", "mask": "<gps city>_<name>"}]})";

class GeocodingCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both photos stand at 48.8582 N, 2.2945 E.
    tree.WriteFile("p/d.jpg", ReadMetadataFixture("jpeg_exif_mm.jpg"));
    tree.WriteFile("p/e.jpg", ReadMetadataFixture("jpeg_iptc_baddate_gps.jpg"));
    tree.WriteFile("m.brix", kCityList);
  }
  void UseService(const std::string& address) {
    tree.WriteFile(kConfigFile,
                   R"({"image.gps.service.url": ")" + address + R"(", "image.gps.service.timeout": 1})");
  }
  TempTree tree;
};

TEST_F(GeocodingCli, RenamesByTheAnswer) {
  LoopbackHttpServer server({{200, R"([{"city": "Paris", "country": "France"}, {"city": "Lyon"}])"}});
  UseService(server.BaseAddress() + "/");
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p", "-l", "run.log"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> files = {"p/Lyon_e.jpg", "p/Paris_d.jpg"};
  EXPECT_EQ(FilesIn(r, "p/"), files) << r.Output;
  // One request for the batch, and the address appears nowhere.
  const std::vector<std::string> targets = {"/geo?xy=48.8582,2.2945;48.8582,2.2945"};
  EXPECT_EQ(server.Targets(), targets);
  EXPECT_EQ(r.Output.find("48.8582"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Errors.find("48.8582"), std::string::npos) << r.Errors;
  const std::string log = tree.ReadFile("run.log");
  EXPECT_NE(log.find("Paris_d.jpg"), std::string::npos) << log;
  EXPECT_EQ(log.find("48.8582"), std::string::npos) << log;
}

TEST_F(GeocodingCli, FailedLookupsTouchNoFile) {
  struct Case {
    const char* what;
    std::vector<HttpReply> replies;
    bool service;
    const char* message;
  };
  const Case cases[] = {
      {"server error", {{500, "[]"}}, true, "Reverse geocoding failed"},
      {"stalled server", {HttpReply(200, "[{}, {}]").After(10s)}, true, "Reverse geocoding failed"},
      {"answer too short", {{200, "[{}]"}}, true, "Reverse geocoding answer does not match"},
      {"no service set", {}, false, "No reverse-geocoding service set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttpServer server(c.replies);
    if (c.service)
      UseService(server.BaseAddress());
    else
      tree.WriteFile(kConfigFile, "{}");
    const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "p"});
    EXPECT_EQ(r.ExitCode, 3) << r.Output;
    const std::vector<std::string> files = {"p/d.jpg", "p/e.jpg"};
    EXPECT_EQ(FilesIn(r, "p/"), files) << r.Output;
    for (const std::string& line : ResultLines(r))
      EXPECT_EQ(line.find(std::string("Result: : ") + c.message + ", "), 0u) << line;
    EXPECT_EQ(ResultLines(r).size(), 2u) << r.Output;
    EXPECT_EQ(server.Targets().size(), c.service ? 1u : 0u);
  }
}

TEST_F(GeocodingCli, BatchWithoutPositionsAsksNothing) {
  LoopbackHttpServer server({{200, R"([{"city": "Paris"}])"}});
  UseService(server.BaseAddress());
  tree.WriteFile("q/a.jpg", ReadMetadataFixture("jpeg_plain.jpg"));
  tree.WriteFile("q/z.jpg", ReadMetadataFixture("jpeg_gps_zero.jpg"));
  const CliResult r = RunBrixc(tree, {"-e", "m.brix", "-p", "q"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  const std::vector<std::string> files = {"q/_a.jpg", "q/_z.jpg"};
  EXPECT_EQ(FilesIn(r, "q/"), files) << r.Output;
  EXPECT_TRUE(server.Targets().empty());
}

// The network library and the thirty libraries it pulls in are half of a
// run's start-up: a run loads them only when it asks for a place name or
// checks a service address in its settings (the loader lists what it loads
// under LD_DEBUG=libs).
TEST_F(GeocodingCli, OnlyALookupLoadsTheNetworkLibrary) {
  LoopbackHttpServer server({{200, R"([{"city": "Paris"}, {"city": "Lyon"}])"}});
  tree.WriteFile(kConfigFile, "{}");
  tree.WriteFile("plain.brix", NewNameList("<name>_x"));
  CliOptions options;
  options.Environment = {"LD_DEBUG=libs"};
  const CliResult plain = RunBrixc(tree, {"-v", "-e", "plain.brix", "-p", "p"}, options);
  EXPECT_EQ(plain.ExitCode, 0) << plain.Output;
  EXPECT_NE(plain.Errors.find("libc.so"), std::string::npos) << "the loader listed nothing";
  EXPECT_EQ(plain.Errors.find("libcurl"), std::string::npos);
  UseService(server.BaseAddress());
  const CliResult lookup = RunBrixc(tree, {"-v", "-e", "m.brix", "-p", "p"}, options);
  EXPECT_EQ(lookup.ExitCode, 0) << lookup.Output;
  EXPECT_NE(lookup.Errors.find("libcurl"), std::string::npos);
}

TEST_F(GeocodingCli, PlaceOfDotsKeepsTheCopyInItsDestination) {
  LoopbackHttpServer server({{200, R"([{"city": ".."}, {"city": " .. "}])"}});
  UseService(server.BaseAddress());
  tree.WriteFile("none.brix", R"({"methods": []})");
  tree.MakeDir("out/in");
  const CliResult r =
      RunBrixc(tree, {"-e", "none.brix", "-p", "p", "-m", "copy", "-d", tree.Path("out/in") + "/<gps city>"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
  EXPECT_EQ(server.Targets().size(), 1u);
  const std::vector<std::string> copies = {"out/in/d.jpg", "out/in/e.jpg"};
  EXPECT_EQ(FilesIn(r, "out/"), copies) << r.Output;
  const std::vector<std::string> originals = {"p/d.jpg", "p/e.jpg"};
  EXPECT_EQ(FilesIn(r, "p/"), originals) << r.Output;
}

// Ctrl-C while a service that took the request never answers: the run ends
// at once with its message, not at the request's time-out, and no file is
// touched.
TEST_F(GeocodingCli, CtrlCDuringALookupEndsTheRunAtOnce) {
  LoopbackHttpServer server({HttpReply(200, "[{}, {}]").After(120s)});
  tree.WriteFile(kConfigFile, R"({"image.gps.service.url": ")" + server.BaseAddress() +
                                  R"(", "image.gps.service.timeout": 60})");
  TempTree output;
  const CliProcess process = StartBrixc(tree, {"-e", "m.brix", "-p", "p"}, output.Path("out.txt"));
  const auto start = std::chrono::steady_clock::now();
  while (server.Targets().empty() && std::chrono::steady_clock::now() - start < 30s)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(server.Targets().size(), 1u);
  std::this_thread::sleep_for(50ms);  // waiting for the answer
  kill(process.Pid, SIGINT);
  const auto signalled = std::chrono::steady_clock::now();
  const CliEnd end = WaitBrixc(tree, process);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s);  // generous: sanitizers, parallel tests
  EXPECT_EQ(end.Signal, 0);
  EXPECT_EQ(end.Result.ExitCode, 1);
  const std::vector<std::string> lines = Lines(end.Result.Output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Error: Batch interrupted before any change");
  const std::vector<std::string> files = {"p/d.jpg", "p/e.jpg"};
  EXPECT_EQ(FilesIn(end.Result, "p/"), files);
}

}  // namespace
}  // namespace brix::testing
