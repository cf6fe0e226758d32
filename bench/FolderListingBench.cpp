// Speed of turning a large folder into item names: listing 100,000 files
// (masks and the per-folder natural sort) and filtering 100,000 paths with a
// regular expression. The folder is generated once and removed at exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FolderListing.h"

namespace brix {
namespace {

// Times ListFiles over real empty files and FilterByRegex over path strings that need no files.
// The listing benchmarks share one folder, built by the first call to BigFolder, ahead of the
// timed loop, and removed by static destruction. File names depend only on the index, so the
// expected counts can be worked out.
constexpr int kFileCount = 100000;

std::string FileName(int i) {
  // Numbered names with a mix of extensions, so the natural sort compares
  // digit runs and some masks reject files.
  static const char* const kExtensions[] = {".jpg", ".JPG", ".png", ".txt"};
  return "IMG_" + std::to_string(i) + kExtensions[i % 4];
}

class TBigFolder {
 public:
  TBigFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/brixc-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and templ holds the real
    // path only afterwards.
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    for (int i = 0; i < kFileCount; ++i) {
      std::string path = root_ + "/" + FileName(i);
      int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot create " + path);
      close(fd);
    }
  }
  ~TBigFolder() {
    // With an error_code a failed removal is not thrown; an exception leaving a destructor would
    // end the process.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

const TBigFolder& BigFolder() {
  static TBigFolder folder;
  return folder;
}

void BM_ListFiles_AllMasks(benchmark::State& state) {
  const std::string& root = BigFolder().Root();
  const std::vector<std::string> masks{"*.*"};
  for (auto _ : state) {
    std::vector<std::string> out;
    ListFiles(root, false, out, masks, "", false);
    benchmark::DoNotOptimize(out.data());
    if (out.size() != kFileCount) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_ListFiles_AllMasks)->Unit(benchmark::kMillisecond);

void BM_ListFiles_TwoMasksAndExpression(benchmark::State& state) {
  const std::string& root = BigFolder().Root();
  const std::vector<std::string> masks{"*.jpg", "*.png"};
  for (auto _ : state) {
    std::vector<std::string> out;
    // The expression keeps numbers ending in 5. These are odd, so their extension is .JPG or .txt
    // (15 % 4 = 3 gives IMG_15.txt), and whether one passes the masks too depends on how they
    // treat case.
    ListFiles(root, false, out, masks, "_[0-9]*5\\.", false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_ListFiles_TwoMasksAndExpression)->Unit(benchmark::kMillisecond);

void BM_FilterByRegex(benchmark::State& state) {
  std::vector<std::string> paths;
  paths.reserve(kFileCount);
  for (int i = 0; i < kFileCount; ++i) paths.push_back("/home/user/Pictures/2024/" + FileName(i));
  for (auto _ : state) {
    state.PauseTiming();
    // Filtering shrinks the list itself, so each pass needs a full copy, made with the clock
    // stopped.
    std::vector<std::string> list = paths;
    state.ResumeTiming();
    FilterByRegex(list, "jpg$");
    benchmark::DoNotOptimize(list.data());
    // Indexes 0, 4, 8 and so on end in .jpg, 25,000 in all; a match ignoring case would keep
    // 50,000 and be reported.
    if (list.size() != kFileCount / 4) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_FilterByRegex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brix
