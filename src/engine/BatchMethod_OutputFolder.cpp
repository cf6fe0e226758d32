// The output-folder method; see BatchMethod_OutputFolder.h.
#include "engine/BatchMethod_OutputFolder.h"

#include <filesystem>

#include "common/PlatformUtils.h"
#include "engine/RenInfo.h"
#include "tags/TagParser.h"

namespace brix {

// Turns the folder pattern into a new path for each item, and stores or reloads that pattern in
// both settings forms. The pattern is normalized and checked once for the whole list. If the check
// fails, new paths stay untouched and the code goes only to items without an earlier error.
void TBatchMethodOutputFolder::Apply(TRenInfoList& items, bool /*testMode*/) {
  const std::string pattern = NormalizeTags(Folder);
  const std::int32_t code = CheckTags(pattern);
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRenInfo& item = *items[i];
    if (code == kStatusOk) {
      std::string folder = ReplaceTags(pattern, static_cast<std::int64_t>(i), item);
      // An empty result also lands here and yields the item's own old folder; for an item in /a/b,
      // "../c" becomes /a/c, worked out on the text alone.
      if (folder.empty() || folder[0] != TPlatformUtils::PathDelim) {
        // Relative to the item's old folder, "." and ".." steps folded.
        std::string base = TPlatformUtils::ExpandFileName(item.Path);
        folder =
            std::filesystem::path(IncludeTrailingPathDelimiter(base) + folder).lexically_normal().string();
      }
      item.NewPath = folder;
    } else if (item.ErrorCode <= kStatusOk) {
      item.SetErrorCode(code);
    }
  }
}

void TBatchMethodOutputFolder::LoadFromStrings(const TKeyValueList& list) {
  Folder = list.Value("outputfolder");
}

void TBatchMethodOutputFolder::SaveToStrings(TKeyValueList& list) const { list.Set("outputfolder", Folder); }

void TBatchMethodOutputFolder::LoadFromJSON(const nlohmann::json& object) {
  TBatchMethod::LoadFromJSON(object);
  auto it = object.find("outputfolder");
  // A missing or non-string value clears the folder instead of throwing.
  Folder = (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

nlohmann::json TBatchMethodOutputFolder::SaveToJSON() const {
  nlohmann::json object = TBatchMethod::SaveToJSON();
  object["outputfolder"] = Folder;
  return object;
}

}  // namespace brix
