// Switching the effective user of a test; see Unprivileged.h.
#include "support/Unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace brix::testing {

namespace {

// The user and group "nobody" of Debian.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

}  // namespace

bool UnprivilegedUser::RunningAsRoot() { return geteuid() == 0; }

// The answer stays the same while a switched object lives: geteuid then returns kNobody itself.
uid_t UnprivilegedUser::Uid() { return RunningAsRoot() ? kNobody : geteuid(); }

UnprivilegedUser::UnprivilegedUser() {
  if (!RunningAsRoot()) return;
  gid_ = getegid();
  // A size of 0 only asks for the number of groups; a failure gives -1, which the next line clamps
  // to an empty list.
  const int count = getgroups(0, nullptr);
  groups_.resize(static_cast<std::size_t>(std::max(count, 0)));
  if (count > 0) getgroups(count, groups_.data());
  // The saved user id stays root, so the way back stays open.
  if (setgroups(0, nullptr) != 0 || setegid(kNoGroup) != 0 || seteuid(kNobody) != 0) {
    ADD_FAILURE() << "cannot become nobody";
    return;
  }
  switched_ = true;
}

UnprivilegedUser::~UnprivilegedUser() {
  if (!switched_) return;
  // The user id comes back first, because restoring the group and the group list needs root's
  // privileges. The constructor gives them up in the opposite order for the same reason.
  if (seteuid(0) != 0 || setegid(gid_) != 0 || setgroups(groups_.size(), groups_.data()) != 0)
    ADD_FAILURE() << "cannot become root again";
}

bool UnprivilegedUser::PrepareTree(const TempTree& tree, const std::vector<std::string>& others) {
  if (chmod(tree.Root().c_str(), 0755) != 0) return false;
  if (RunningAsRoot()) {
    std::vector<std::string> entries = tree.List();
    // The empty name stands for the tree's root, so listing "" in others leaves the root folder's
    // owner unchanged.
    entries.push_back("");
    for (const std::string& entry : entries) {
      if (std::find(others.begin(), others.end(), entry) != others.end()) continue;
      const std::string path = entry.empty() ? tree.Root() : tree.Path(entry);
      // lchown changes a symbolic link itself, not the file it points to.
      if (lchown(path.c_str(), kNobody, kNoGroup) != 0) return false;
    }
  }
  UnprivilegedUser user;
  return access(tree.Root().c_str(), X_OK) == 0;
}

}  // namespace brix::testing
