// The reader registry; see MetaFileFactory.h. No reader is registered yet,
// so every extension counts as unregistered.
#include "metadata/MetaFileFactory.h"

#include "common/FileNames.h"
#include "common/StrUtils.h"

namespace brix {

TMetaKinds TMetaFileFactory::KindsOf(const std::string& /*lowerCaseExt*/) { return kMetaKindUnregistered; }

std::string TMetaFileFactory::GetDescription(const std::string& fileName) {
  const std::string ext = LowerCaseASCII(ExtractFileExt(fileName));
  if (ext.empty()) return "";
  if (ext == ".jps") return "JPEG Stereo image";
  return UpperCaseASCII(ext);
}

}  // namespace brix
