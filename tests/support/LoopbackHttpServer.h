// A small HTTP/1.1 server on 127.0.0.1 for tests of the program's HTTP
// client: it listens on a port of the system's choosing, answers each
// request with the next scripted reply (404 once the script runs out) and
// records the request targets. One connection per request; it runs on a
// thread of its own and stops when the object goes.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brix::testing {

struct HttpReply {
  HttpReply(int status = 200, std::string body = {}) : Status(status), Body(std::move(body)) {}
  HttpReply& WithHeader(std::string line) {
    Headers.push_back(std::move(line));
    return *this;
  }
  HttpReply& After(std::chrono::milliseconds delay) {
    Delay = delay;
    return *this;
  }
  HttpReply& WithoutLength() {
    OmitLength = true;
    return *this;
  }
  // A reply that is no reply: the connection closes unanswered.
  static HttpReply Closing() {
    HttpReply reply;
    reply.CloseWithoutReply = true;
    return reply;
  }

  int Status;
  std::string Body;
  // Extra header lines, without their line ends ("Location: ...").
  std::vector<std::string> Headers;
  // Waited before the reply is sent; the server's stop cuts it short.
  std::chrono::milliseconds Delay{0};
  // Closes the connection without a reply (after the delay).
  bool CloseWithoutReply = false;
  // Sends no Content-Length: the body ends where the connection closes.
  bool OmitLength = false;
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::vector<HttpReply> script = {});
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string BaseAddress() const;
  // Adds replies to the end of the script.
  void Script(std::vector<HttpReply> replies);
  // The target (path and query) of every request received, in order.
  std::vector<std::string> Targets() const;

 private:
  void Serve();
  void Answer(int connection);
  // Waits up to the delay; false when the server is stopping.
  bool Wait(std::chrono::milliseconds delay) const;

  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<HttpReply> script_;
  std::size_t next_ = 0;
  std::vector<std::string> targets_;
  std::thread thread_;
};

}  // namespace brix::testing
