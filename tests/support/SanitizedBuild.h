// Whether the tests run under AddressSanitizer, which makes every step, and
// every process started, several times slower: tests that repeat random
// rounds of a whole run do fewer of them there.
#pragma once

namespace brix::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace brix::testing
