// The reader registry; see MetaFileFactory.h. No reader is registered yet,
// so every extension counts as unregistered.
#include "metadata/MetaFileFactory.h"

#include "common/PlatformUtils.h"
#include "common/StrUtils.h"

namespace brix {

TMetaKinds TMetaFileFactory::KindsOf(const std::string& /*lowerCaseExt*/) { return kMetaKindUnregistered; }

std::string TMetaFileFactory::GetDescription(const std::string& fileName) {
  std::string name = ExtractFileName(fileName);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = LowerCaseASCII(name.substr(dot));
  if (ext == ".jps") return "JPEG Stereo image";
  return UpperCaseASCII(ext);
}

}  // namespace brix
