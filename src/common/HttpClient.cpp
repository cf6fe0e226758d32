// Blocking HTTP GET over libcurl; see HttpClient.h.
#include "common/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>

namespace brix {

namespace {

// libcurl's process-wide set-up, done once before the first handle.
void EnsureCurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)ready;
}

// The parts of an address that decide whether it may be asked.
struct TAddressParts {
  std::string Scheme;
  std::string Host;
  bool HasQuery = false;
  bool HasFragment = false;
};

bool GetPart(CURLU* url, CURLUPart what, std::string& out) {
  char* text = nullptr;
  if (curl_url_get(url, what, &text, 0) != CURLUE_OK) return false;
  out = text;
  curl_free(text);
  return true;
}

// Parses the address into url with libcurl's own parser, so that what is
// checked here is what the transfer connects to. Blanks and control bytes
// are refused first: they would be cut or read differently on the way.
bool ParseAddress(std::string_view address, CURLU* url, TAddressParts& parts) {
  if (url == nullptr || address.empty()) return false;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte == 127) return false;
  }
  if (curl_url_set(url, CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) return false;
  if (!GetPart(url, CURLUPART_SCHEME, parts.Scheme) || !GetPart(url, CURLUPART_HOST, parts.Host))
    return false;
  std::transform(parts.Scheme.begin(), parts.Scheme.end(), parts.Scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  std::string ignored;
  parts.HasQuery = GetPart(url, CURLUPART_QUERY, ignored);
  parts.HasFragment = GetPart(url, CURLUPART_FRAGMENT, ignored);
  return true;
}

bool IsLoopbackHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

// How an address may be asked: not at all, over HTTPS, or over plain HTTP
// to the loopback host.
enum class TAccess { Refused, Https, LoopbackHttp };

TAccess AccessOf(const TAddressParts& parts) {
  if (parts.HasFragment) return TAccess::Refused;
  if (parts.Scheme == "https") return TAccess::Https;
  if (parts.Scheme == "http" && IsLoopbackHost(parts.Host)) return TAccess::LoopbackHttp;
  return TAccess::Refused;
}

struct TCurlUrl {
  CURLU* Url = curl_url();
  TCurlUrl() = default;
  ~TCurlUrl() { curl_url_cleanup(Url); }
  TCurlUrl(const TCurlUrl&) = delete;
  TCurlUrl& operator=(const TCurlUrl&) = delete;
};

// The body as it arrives; past the cap the transfer is stopped.
struct TBodySink {
  std::string Body;
  bool Overflow = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* sink = static_cast<TBodySink*>(user);
  const std::size_t bytes = size * count;
  if (bytes > THttpClient::kMaxBodyBytes - sink->Body.size()) {
    sink->Overflow = true;
    return 0;  // less than handed over: libcurl ends the transfer with an error
  }
  try {
    sink->Body.append(data, bytes);
  } catch (...) {
    sink->Overflow = true;
    return 0;
  }
  return bytes;
}

}  // namespace

bool IsAcceptedServiceAddress(std::string_view address) {
  EnsureCurlReady();
  const TCurlUrl url;
  TAddressParts parts;
  return ParseAddress(address, url.Url, parts) && !parts.HasQuery && AccessOf(parts) != TAccess::Refused;
}

struct THttpClient::TState {
  CURL* Handle = nullptr;
  TCurlUrl Url;
  TBodySink Sink;
};

THttpClient::THttpClient(std::chrono::milliseconds timeout) : state_(std::make_unique<TState>()) {
  EnsureCurlReady();
  CURL* h = curl_easy_init();
  state_->Handle = h;
  if (h == nullptr) return;
  // libcurl reads a time-out of 0 as none at all.
  timeout = std::max(timeout, std::chrono::milliseconds(1));
  const auto connect = std::min<std::chrono::milliseconds>(timeout, kMaxConnectTime);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
  // An answer that announces more than the cap is refused before its body.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state_->Sink);
}

THttpClient::~THttpClient() {
  if (state_->Handle != nullptr) curl_easy_cleanup(state_->Handle);
}

THttpResponse THttpClient::Get(const std::string& address) {
  THttpResponse response;
  CURL* h = state_->Handle;
  TAddressParts parts;
  if (h == nullptr || !ParseAddress(address, state_->Url.Url, parts)) return response;
  const TAccess access = AccessOf(parts);
  if (access == TAccess::Refused) return response;

  curl_easy_setopt(h, CURLOPT_CURLU, state_->Url.Url);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, access == TAccess::Https ? "https" : "http");
  // Proxies from the environment serve the outside service; a service on
  // this machine is asked directly.
  const char* noProxy = IsLoopbackHost(parts.Host) ? "*" : nullptr;
  curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy);
  state_->Sink = TBodySink();

  const CURLcode result = curl_easy_perform(h);
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) response.Status = status;
  response.Ok = result == CURLE_OK && !state_->Sink.Overflow && status >= 200 && status <= 299;
  if (response.Ok) response.Body = std::move(state_->Sink.Body);
  state_->Sink = TBodySink();
  return response;
}

}  // namespace brix
