// Tests of what the permissions of files and folders refuse need a user
// that the permissions bind. A test run as root becomes "nobody" (its
// effective user and group) while an UnprivilegedUser object lives, and root
// again after; a test run by any other user already is one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempTree.h"

namespace brix::testing {

class UnprivilegedUser {
 public:
  UnprivilegedUser();
  ~UnprivilegedUser();
  UnprivilegedUser(const UnprivilegedUser&) = delete;
  UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;

  // The process runs as root, so it can become the unprivileged user and
  // give entries to others.
  static bool RunningAsRoot();
  // The user the permissions are checked for.
  static uid_t Uid();
  // Gives every entry of the tree (its root included) to that user, except
  // the entries named in others (relative, folders with a trailing "/"),
  // which stay root's; and lets that user reach the tree. False when the
  // user cannot reach the tree's folder (its parents refuse it).
  static bool PrepareTree(const TempTree& tree, const std::vector<std::string>& others = {});

 private:
  bool switched_ = false;
  gid_t gid_ = 0;
  std::vector<gid_t> groups_;
};

}  // namespace brix::testing
