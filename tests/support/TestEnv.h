// Helpers for tests that touch process-wide state: environment variables,
// the time zone, and the program's own singletons and caches.
#pragma once

#include <optional>
#include <string>

namespace brix::testing {

// Sets (or, with nullptr, unsets) an environment variable for the life of
// the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Switches the process to a time zone (a POSIX TZ text) for the life of the
// object.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone);
  ~ZoneGuard();
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

 private:
  std::optional<std::string> old_;
};

// Back to a fresh start: everything the program keeps process-wide (the
// system calls in use, the cached program and data folders, the format
// settings, the ANSI converter, the metadata key catalogue, the tag parser,
// the method factories and the script limits of tests). Everything of a run
// is the run's own (TRunContext). The test main runs it before every test.
void ResetProgramState();

}  // namespace brix::testing
