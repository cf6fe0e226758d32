// The HTTP client against a scripted server on 127.0.0.1: bodies of 2xx
// answers, every kind of failure (status, closed port, stall, oversized
// body, redirect), which addresses it asks at all, that a signal ends a
// request at once, and that it leaves no file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "common/HttpClient.h"
#include "common/Process.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempTree.h"
#include "support/TestEnv.h"

namespace brix {
namespace {

using namespace std::chrono_literals;
using testing::HttpReply;
using testing::LoopbackHttpServer;

constexpr auto kTimeout = 1s;

TEST(HttpClientTest, AcceptedServiceAddresses) {
  struct Case {
    const char* address;
    bool accepted;
  };
  const Case cases[] = {
      {"https://geo.example.com", true},
      {"https://geo.example.com:8443/api/", true},
      {"HTTPS://geo.example.com", true},
      {"http://127.0.0.1:8080", true},
      {"http://[::1]:8080/base", true},
      {"http://localhost", true},
      {"http://LocalHost:1234/", true},
      // Plain HTTP leaves the machine only in the clear: refused.
      {"http://192.0.2.1/", false},
      {"http://geo.example.com", false},
      {"http://127.0.0.2/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1@192.0.2.1/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      // A base gets "/geo?..." appended: no query or fragment of its own.
      {"https://geo.example.com/?key=1", false},
      {"https://geo.example.com/#top", false},
      {"", false},
      {"geo.example.com", false},
      {"https://geo.example.com/a b", false},
      {"https://geo.example.com/\n", false},
      {"https://", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptedServiceAddress(c.address), c.accepted) << c.address;
}

TEST(HttpClientTest, TwoHundredGivesTheBody) {
  LoopbackHttpServer server({{200, R"([{"city": "Paris"}])"}, {204, "x"}});
  THttpClient client(kTimeout);
  THttpResponse r = client.Get(server.BaseAddress() + "/geo?xy=48.8582,2.2945");
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, R"([{"city": "Paris"}])");
  // The same client serves the next request.
  r = client.Get(server.BaseAddress() + "/geo?xy=1.0000,2.0000;3.0000,4.0000");
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Status, 204);
  const std::vector<std::string> targets = {"/geo?xy=48.8582,2.2945", "/geo?xy=1.0000,2.0000;3.0000,4.0000"};
  EXPECT_EQ(server.Targets(), targets);
}

TEST(HttpClientTest, FailedRequests) {
  const std::string cap(THttpClient::kMaxBodyBytes, 'x');
  struct Case {
    const char* what;
    HttpReply reply;
    long status;  // the status the client saw
  };
  const Case cases[] = {
      {"not found", {404, "[]"}, 404},
      {"server error", {500, "[]"}, 500},
      {"closed without a reply", HttpReply::Closing(), 0},
      {"body one byte over the cap", {200, cap + "x"}, 200},
      {"body over the cap, no length given", HttpReply(200, cap + "x").WithoutLength(), 200},
      {"redirect", HttpReply(302).WithHeader("Location: http://192.0.2.1/geo"), 302},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server({c.reply});
    THttpClient client(kTimeout);
    const THttpResponse r = client.Get(server.BaseAddress() + "/geo?xy=0.0000,1.0000");
    EXPECT_FALSE(r.Ok) << c.what;
    EXPECT_EQ(r.Status, c.status) << c.what;
    EXPECT_EQ(r.Body, "") << c.what;
    // A redirect is never followed: one request only.
    EXPECT_EQ(server.Targets().size(), 1u) << c.what;
  }
  // A body of exactly the cap is still taken.
  LoopbackHttpServer server({{200, cap}, HttpReply(200, cap).WithoutLength()});
  THttpClient client(kTimeout);
  for (int i = 0; i < 2; ++i) {
    const THttpResponse r = client.Get(server.BaseAddress() + "/geo");
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Body.size(), cap.size());
  }
}

TEST(HttpClientTest, ClosedPortFails) {
  int port = 0;
  {
    LoopbackHttpServer gone;
    port = gone.Port();
  }
  THttpClient client(kTimeout);
  const THttpResponse r = client.Get("http://127.0.0.1:" + std::to_string(port) + "/geo");
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Status, 0);
}

TEST(HttpClientTest, StalledServerEndsWithTheTimeout) {
  LoopbackHttpServer server({HttpReply(200, "[]").After(30s)});
  THttpClient client(kTimeout);
  const auto start = std::chrono::steady_clock::now();
  const THttpResponse r = client.Get(server.BaseAddress() + "/geo");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.Ok);
  EXPECT_GE(took, kTimeout - 100ms);
  EXPECT_LT(took, kTimeout + 5s);
}

// Ctrl-C while a server that took the request stays silent: the request
// ends at once, not at its time-out.
TEST(HttpClientTest, ASignalEndsARequestAtOnce) {
  LoopbackHttpServer server({HttpReply(200, "[]").After(60s), {200, "[]"}});
  THttpClient client(30s);
  const TInterruptCatcher interrupts;
  std::thread presser([&server] {
    const auto start = std::chrono::steady_clock::now();
    while (server.Targets().empty() && std::chrono::steady_clock::now() - start < 20s)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);  // the client waits for the answer
    kill(getpid(), SIGINT);
  });
  const auto start = std::chrono::steady_clock::now();
  const THttpResponse r = client.Get(server.BaseAddress() + "/geo");
  const auto took = std::chrono::steady_clock::now() - start;
  presser.join();
  EXPECT_TRUE(r.Interrupted);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(server.Targets().size(), 1u);
  EXPECT_LT(took, 10s);  // generous: sanitizers and parallel tests; the time-out is 30 s
}

TEST(HttpClientTest, RefusedAddressesSendNothing) {
  LoopbackHttpServer server({{200, "[]"}});
  THttpClient client(kTimeout);
  const std::string port = std::to_string(server.Port());
  // Only loopback addresses here, so that a refusal that failed could not
  // reach the network either.
  for (const std::string& address : {"http://127.0.0.2:" + port + "/geo", "ftp://127.0.0.1:" + port + "/geo",
                                     "http://127.0.0.1:" + port + "/geo#x", "127.0.0.1:" + port + "/geo"}) {
    const THttpResponse r = client.Get(address);
    EXPECT_FALSE(r.Ok) << address;
    EXPECT_EQ(r.Status, 0) << address;
  }
  EXPECT_TRUE(server.Targets().empty());
  // HTTPS to a server that speaks plain HTTP fails in the handshake.
  EXPECT_FALSE(client.Get("https://127.0.0.1:" + port + "/geo").Ok);
}

TEST(HttpClientTest, LoopbackIsAskedPastTheEnvironmentsProxy) {
  LoopbackHttpServer server({{200, "[]"}});
  // A proxy that records what reaches it.
  LoopbackHttpServer proxy;
  testing::ScopedEnv http("http_proxy", proxy.BaseAddress().c_str());
  testing::ScopedEnv https("https_proxy", proxy.BaseAddress().c_str());
  testing::ScopedEnv all("ALL_PROXY", proxy.BaseAddress().c_str());
  testing::ScopedEnv none("no_proxy", nullptr);
  THttpClient client(kTimeout);
  EXPECT_TRUE(client.Get(server.BaseAddress() + "/geo").Ok);
  EXPECT_EQ(server.Targets().size(), 1u);
  // HTTPS to the loopback host goes past the proxy too (and fails on a
  // server that speaks plain HTTP).
  EXPECT_FALSE(client.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/geo").Ok);
  EXPECT_TRUE(proxy.Targets().empty());
}

TEST(HttpClientTest, WritesNoTemporaryFile) {
  testing::TempTree tree;
  tree.MakeDir("tmp");
  testing::ScopedEnv tmp("TMPDIR", tree.Path("tmp").c_str());
  LoopbackHttpServer server({{200, "[{}]"}, {500, "[]"}, HttpReply::Closing()});
  THttpClient client(kTimeout);
  EXPECT_TRUE(client.Get(server.BaseAddress() + "/geo?xy=1.0000,2.0000").Ok);
  EXPECT_FALSE(client.Get(server.BaseAddress() + "/geo?xy=1.0000,2.0000").Ok);
  EXPECT_FALSE(client.Get(server.BaseAddress() + "/geo?xy=1.0000,2.0000").Ok);
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path("tmp")));
}

}  // namespace
}  // namespace brix
