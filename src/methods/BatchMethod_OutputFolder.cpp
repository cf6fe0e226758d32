// The output-folder method; see BatchMethod_OutputFolder.h.
#include "methods/BatchMethod_OutputFolder.h"

#include <filesystem>

#include "common/FileNames.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "tags/TagParser.h"

namespace brix {

namespace {

// For each "/"-separated component of a pattern, whether a tag stands in it.
// Tag values never hold "/", so the components of the expanded folder line
// up with these.
std::vector<bool> TaggedComponents(const std::string& pattern) {
  std::vector<bool> tagged{false};
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    std::size_t open = pattern.find('<', pos);
    std::size_t close = open == std::string::npos ? std::string::npos : pattern.find('>', open);
    std::size_t literalEnd = close == std::string::npos ? pattern.size() : open;
    for (std::size_t i = pos; i < literalEnd; ++i)
      if (pattern[i] == '/') tagged.push_back(false);
    if (close == std::string::npos) break;
    tagged.back() = true;
    pos = close + 1;
  }
  return tagged;
}

// A tag whose value is "." or ".." would turn a folder name into a step up
// (or a no-op): never let tag values climb out of the destination.
bool ClimbsThroughTagValue(const std::string& folder, const std::vector<bool>& tagged) {
  std::vector<std::string> parts = SplitStrict(folder, '/');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] != "." && parts[i] != "..") continue;
    if (parts.size() != tagged.size() || tagged[i]) return true;
  }
  return false;
}

}  // namespace

void TBatchMethodOutputFolder::Apply(TRunContext& run, TRenInfoList& items) {
  const std::string pattern = NormalizeTags(run, Folder);
  const TStatus code = CheckTags(pattern);
  const std::vector<bool> tagged = TaggedComponents(pattern);
  const bool absolute = !pattern.empty() && pattern[0] == kPathDelim;
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    if (code == TStatus::Ok) {
      std::string folder = ReplaceTags(run, pattern, static_cast<std::int64_t>(i), item);
      if (ClimbsThroughTagValue(folder, tagged)) {
        item.SetErrorCode(TStatus::TagError);
        continue;
      }
      // Whether the folder is absolute is read from the pattern: a tag value
      // never holds "/", so a leading "/" after tags that came out empty
      // ("<year>/<month>" for an undated photo) must not make it the root.
      if (!absolute) {
        // Relative to the item's old folder, "." and ".." steps folded.
        std::string base = ExpandFileName(std::string(item.Path()));
        folder =
            std::filesystem::path(IncludeTrailingPathDelimiter(base) + folder).lexically_normal().string();
      }
      item.SetNewPath(folder);
    } else if (item.ErrorCode <= TStatus::Ok) {
      item.SetErrorCode(code);
    }
  }
}

TMethodSettings TBatchMethodOutputFolder::Settings() const {
  static constexpr TMethodSetting kSettings[] = {
      TextSetting("outputfolder", &TBatchMethodOutputFolder::Folder),
  };
  return kSettings;
}

}  // namespace brix
