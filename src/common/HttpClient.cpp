// Blocking HTTP GET over libcurl; see HttpClient.h.
#include "common/HttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>

#include "common/Process.h"

namespace brix {

namespace {

// libcurl and the thirty libraries it pulls in take about half of a run's
// start-up, and only the place-name lookup needs them: the library is
// loaded when first asked for, and stays loaded.
struct TCurl {
  bool Loaded = false;
  decltype(&curl_global_init) GlobalInit = nullptr;
  decltype(&curl_easy_init) EasyInit = nullptr;
  decltype(&curl_easy_setopt) SetOpt = nullptr;
  decltype(&curl_easy_perform) Perform = nullptr;
  decltype(&curl_easy_getinfo) GetInfo = nullptr;
  decltype(&curl_easy_cleanup) Cleanup = nullptr;
  decltype(&curl_url) Url = nullptr;
  decltype(&curl_url_set) UrlSet = nullptr;
  decltype(&curl_url_get) UrlGet = nullptr;
  decltype(&curl_url_cleanup) UrlCleanup = nullptr;
  decltype(&curl_free) Free = nullptr;
};

template <class Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

TCurl LoadCurl() {
  TCurl curl;
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return curl;
  curl.Loaded =
      Resolve(library, "curl_global_init", curl.GlobalInit) &&
      Resolve(library, "curl_easy_init", curl.EasyInit) &&
      Resolve(library, "curl_easy_setopt", curl.SetOpt) &&
      Resolve(library, "curl_easy_perform", curl.Perform) &&
      Resolve(library, "curl_easy_getinfo", curl.GetInfo) &&
      Resolve(library, "curl_easy_cleanup", curl.Cleanup) && Resolve(library, "curl_url", curl.Url) &&
      Resolve(library, "curl_url_set", curl.UrlSet) && Resolve(library, "curl_url_get", curl.UrlGet) &&
      Resolve(library, "curl_url_cleanup", curl.UrlCleanup) && Resolve(library, "curl_free", curl.Free);
  // libcurl's process-wide set-up, done once before the first handle.
  if (curl.Loaded) curl.GlobalInit(CURL_GLOBAL_DEFAULT);
  return curl;
}

// The library, loaded on the first call; Loaded is false where it cannot
// be, and then every address is refused and every request fails.
const TCurl& Curl() {
  static const TCurl curl = LoadCurl();
  return curl;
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
  if (Curl().UrlGet(url, what, &text, 0) != CURLUE_OK) return false;
  out = text;
  Curl().Free(text);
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
  if (Curl().UrlSet(url, CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) return false;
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
  CURLU* Url = Curl().Loaded ? Curl().Url() : nullptr;
  TCurlUrl() = default;
  ~TCurlUrl() {
    if (Url != nullptr) Curl().UrlCleanup(Url);
  }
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

// libcurl calls it while a transfer waits, too (a signal cuts its wait
// short); non-zero ends the transfer.
int AbortWhenInterrupted(void* /*user*/, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  return InterruptRequested() ? 1 : 0;
}

}  // namespace

bool IsAcceptedServiceAddress(std::string_view address) {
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
  const TCurl& curl = Curl();
  CURL* h = curl.Loaded ? curl.EasyInit() : nullptr;
  state_->Handle = h;
  if (h == nullptr) return;
  // libcurl reads a time-out of 0 as none at all.
  timeout = std::max(timeout, std::chrono::milliseconds(1));
  const auto connect = std::min<std::chrono::milliseconds>(timeout, kMaxConnectTime);
  curl.SetOpt(h, CURLOPT_NOSIGNAL, 1L);
  curl.SetOpt(h, CURLOPT_HTTPGET, 1L);
  curl.SetOpt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl.SetOpt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.SetOpt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.SetOpt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl.SetOpt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
  // An answer that announces more than the cap is refused before its body.
  curl.SetOpt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl.SetOpt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl.SetOpt(h, CURLOPT_WRITEDATA, &state_->Sink);
  // Ctrl-C does not wait for the time-out.
  curl.SetOpt(h, CURLOPT_NOPROGRESS, 0L);
  curl.SetOpt(h, CURLOPT_XFERINFOFUNCTION, &AbortWhenInterrupted);
}

THttpClient::~THttpClient() {
  if (state_->Handle != nullptr) Curl().Cleanup(state_->Handle);
}

THttpResponse THttpClient::Get(const std::string& address) {
  THttpResponse response;
  CURL* h = state_->Handle;
  TAddressParts parts;
  if (h == nullptr || !ParseAddress(address, state_->Url.Url, parts)) return response;
  const TAccess access = AccessOf(parts);
  if (access == TAccess::Refused) return response;
  const TCurl& curl = Curl();

  curl.SetOpt(h, CURLOPT_CURLU, state_->Url.Url);
  curl.SetOpt(h, CURLOPT_PROTOCOLS_STR, access == TAccess::Https ? "https" : "http");
  // Proxies from the environment serve the outside service; a service on
  // this machine is asked directly.
  const char* noProxy = IsLoopbackHost(parts.Host) ? "*" : nullptr;
  curl.SetOpt(h, CURLOPT_NOPROXY, noProxy);
  state_->Sink = TBodySink();

  const CURLcode result = curl.Perform(h);
  long status = 0;
  if (curl.GetInfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) response.Status = status;
  response.Interrupted = result == CURLE_ABORTED_BY_CALLBACK;
  response.Ok = result == CURLE_OK && !state_->Sink.Overflow && status >= 200 && status <= 299;
  if (response.Ok) response.Body = std::move(state_->Sink.Body);
  state_->Sink = TBodySink();
  return response;
}

}  // namespace brix
