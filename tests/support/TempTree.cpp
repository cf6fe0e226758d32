// Temporary test folders.
#include "support/TempTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brix::testing {

namespace fs = std::filesystem;

TempTree::TempTree() {
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset; otherwise the folder would be made directly
  // under "/".
  std::string base = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
  std::string templ = base + "/brixc-test-XXXXXX";
  // mkdtemp creates the folder and overwrites the six X's in templ with the name it chose, so
  // root_ can be taken only afterwards. When it throws here, the destructor does not run and there
  // is nothing to remove.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = templ;
}

TempTree::~TempTree() {
  std::error_code ec;
  // Tests may leave unreadable folders behind: make them removable first.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The mode is changed before the iterator advances, because advancing is what opens this
    // folder. Links are left out since chmod follows them and would change a folder outside the
    // tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  chmod(root_.c_str(), 0755);
  // The error_code form is used because an exception leaving a destructor would end the test
  // program.
  fs::remove_all(root_, ec);
}

std::string TempTree::Path(const std::string& relative) const {
  // An empty name gives the root itself, without a trailing "/".
  return relative.empty() ? root_ : root_ + "/" + relative;
}

void TempTree::WriteFile(const std::string& relative, const std::string& content) const {
  fs::path p(Path(relative));
  // Folders that already exist are no error, so several files can be written into one folder.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void TempTree::WriteSparseFile(const std::string& relative, std::int64_t size, std::int64_t offset,
                               const std::string& content) const {
  // Creates the file, or empties an existing one, so that no old bytes remain where zeros are
  // expected.
  WriteFile(relative);
  fs::resize_file(Path(relative), static_cast<std::uintmax_t>(size));
  // Opened for reading and writing because output alone would truncate the file back to zero bytes
  // and lose the size just set. Content that runs past size makes the file longer.
  std::fstream out(Path(relative), std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out << content;
  if (!out) throw std::runtime_error("cannot write " + Path(relative));
}

void TempTree::WriteAt(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void TempTree::MakeDir(const std::string& relative) const { fs::create_directories(Path(relative)); }

std::string TempTree::ReadFile(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  // Only opening is checked. An empty file sets the fail bit of the string stream in the copy
  // below, yet rightly gives "".
  if (!in) throw std::runtime_error("cannot read " + Path(relative));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempTree::Exists(const std::string& relative) const {
  struct stat st;
  // lstat looks at the link and not its target, so a dangling link exists.
  return lstat(Path(relative).c_str(), &st) == 0;
}

std::vector<std::string> TempTree::List() const {
  std::vector<std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = fs::relative(it->path(), root_).string();
    if (it->is_directory(ec) && !it->is_symlink(ec)) rel += "/";
    entries.push_back(rel);
  }
  // Directory order is up to the file system; sorting lets a test compare the whole list. The "/"
  // of a folder takes part in the sort.
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace brix::testing
