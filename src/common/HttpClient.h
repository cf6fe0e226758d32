// Blocking HTTP GET for the few services the program asks (the place names
// of GPS positions). Only verified HTTPS goes out; plain HTTP is allowed to
// this machine's loopback host alone, for a service that runs beside the
// program. The answer stays in memory and is capped, nothing is written to
// disk, redirects are never followed and no failure is ever thrown. A signal
// that the run catches (InterruptRequested) ends a request at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace brix {

struct THttpResponse {
  // The transfer completed with a 2xx status and a body within the cap.
  bool Ok = false;
  // The HTTP status of the answer; 0 when none came.
  long Status = 0;
  std::string Body;
  // A signal came and ended the request.
  bool Interrupted = false;
};

// Whether an address may be asked: "https://" with any host, or "http://"
// whose host is 127.0.0.1, [::1] or localhost. An address that does not
// parse, or that holds a query or a fragment, is refused too (a base
// address gets a path and a query appended).
bool IsAcceptedServiceAddress(std::string_view address);

class THttpClient {
 public:
  // The most body bytes kept; a longer answer fails the request.
  static constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;
  // The longest wait for a connection, within the whole time-out.
  static constexpr std::chrono::seconds kMaxConnectTime{10};

  // timeout: the longest a request may take, connection included.
  explicit THttpClient(std::chrono::milliseconds timeout);
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // One GET; the handle (and a kept-alive connection) serves the next call.
  // An address that IsAcceptedServiceAddress refuses fails without a
  // connection; so does every transport error, time-out, non-2xx status and
  // answer over kMaxBodyBytes, and a signal, which sets Interrupted.
  THttpResponse Get(const std::string& address);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace brix
