// The batch item; see RenInfo.h.
#include "engine/RenInfo.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "common/Config.h"
#include "common/Conversions.h"
#include "common/FileNames.h"
#include "common/FolderListing.h"
#include "common/PlatformUtils.h"
#include "common/StrUtils.h"

namespace brix {

namespace {

std::string HexDigest(const unsigned char* digest, unsigned int length, bool upper) {
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  const char* digits = upper ? kUpper : kLower;
  std::string hex;
  hex.reserve(length * 2);
  // Each byte gives two digits, high half first: 0xAF splits into 10 and 15, thus "af" or "AF".
  for (unsigned int i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

// The digest of a whole regular file; "" when it cannot be opened or a read
// fails part-way, so a partial digest is never reported.
std::string FileDigest(const std::string& path, const EVP_MD* algorithm, bool upper) {
  const TUniqueFd file = TPlatformUtils::OpenForReading(path);
  if (!file.IsOpen()) return "";
  const int fd = file.Get();
  std::string result;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> owned(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_MD_CTX* context = owned.get();
  if (context != nullptr && EVP_DigestInit_ex(context, algorithm, nullptr) == 1) {
    unsigned char buffer[65536];
    long n = 0;
    bool ok = true;
    while ((n = TPlatformUtils::ReadBytes(fd, buffer, sizeof buffer)) > 0)
      ok = ok && EVP_DigestUpdate(context, buffer, static_cast<std::size_t>(n)) == 1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A count of 0 is the end of the file; a negative one is a failed read and must not lead to a
    // digest.
    if (ok && n == 0 && EVP_DigestFinal_ex(context, digest, &length) == 1)
      result = HexDigest(digest, length, upper);
  }
  return result;
}

}  // namespace

TRenInfo::TRenInfo(const std::string& fileName, bool isFileItem) {
  Checked = true;
  Filename = fileName;
  Path = ExtractFilePath(fileName);
  Extension = ExtractFileExt(fileName);
  LowerCaseExt = LowerCaseASCII(Extension);
  std::string namePart = ExtractFileName(fileName);
  // The extension is cut off by length, so it must be the tail of namePart: "photo.jpg" has 9
  // characters and ".jpg" 4, leaving "photo". A folder such as "v1.2" keeps its whole name.
  Name = isFileItem ? namePart.substr(0, namePart.size() - Extension.size()) : namePart;
  isFile = isFileItem;
  Size = -1;
  ShortFilename = fileName;
  MetaFileName = isFile ? fileName : FirstFileIn(fileName);
  // No metadata reader is registered yet: the kinds come from the extension.
  Kinds = TMetaFileFactory::KindsOf(LowerCaseExt);
  IsImage = (Kinds & kMetaKindImage) != 0;
  IsVideo = (Kinds & kMetaKindVideo) != 0;
  IsAudio = (Kinds & kMetaKindAudio) != 0;
  IsDocument = (Kinds & kMetaKindDocument) != 0;
}

void TRenInfo::ReadFileInfo() {
  TFileInfo info;
  const bool absolute = !Filename.empty() && Filename[0] == TPlatformUtils::PathDelim;
  if (TPlatformUtils::GetFileInfo(absolute ? Filename : TPlatformUtils::ExpandFileName(Filename), info)) {
    // The size of a folder that exists is left at -1, which keeps its digests empty.
    if (isFile) Size = info.Size;
    DiskEntry = info.IsDirectory ? TItemEntry::Folder : info.IsRegular ? TItemEntry::File : TItemEntry::Other;
    CreatedDate = UnixToLocalDateTime(info.CreatedSec, info.CreatedNsec);
    ModifiedDate = UnixToLocalDateTime(info.ModifiedSec, info.ModifiedNsec);
    AccessedDate = UnixToLocalDateTime(info.AccessedSec, info.AccessedNsec);
  } else {
    Size = 0;
    CreatedDate = ModifiedDate = AccessedDate = 0;
    DiskEntry = TItemEntry::Missing;
  }
  // The new dates start equal to the old ones, so reading again discards new dates set in between.
  NewCreatedDate = CreatedDate;
  NewAccessedDate = AccessedDate;
  NewModifiedDate = ModifiedDate;

  TItemCount counts = GetItemCount(isFile ? Path : Filename);
  FilesInDir = counts.Files;
  DirsInDir = counts.Folders;
}

void TRenInfo::SetErrorCode(TStatus code) {
  ErrorCode = code;
  // Only Ok clears the message; with the other success codes it stays, and GetErrorText still
  // shows it.
  if (code == TStatus::Ok) ErrorMessage.clear();
}

std::string TRenInfo::GetErrorText() const {
  // The item's own message says more than the text of its code.
  if (!ErrorMessage.empty()) return ": " + ErrorMessage;
  const std::string_view text = StatusText(ErrorCode);
  return text.empty() ? std::string() : ": " + std::string(text);
}

std::string TRenInfo::GetNewFullName() const {
  if (NewPath.empty()) return NewName;
  return IncludeTrailingPathDelimiter(NewPath) + NewName;
}

std::string TRenInfo::SizeText() const {
  return (isFile && Size >= 0) ? FormatFileSize(Size) : std::string();
}
std::string TRenInfo::CreatedDateText() const { return FormatDisplayDateTime(CreatedDate); }
std::string TRenInfo::ModifiedDateText() const { return FormatDisplayDateTime(ModifiedDate); }
std::string TRenInfo::NewCreatedDateText() const { return FormatDisplayDateTime(NewCreatedDate); }
std::string TRenInfo::NewModifiedDateText() const { return FormatDisplayDateTime(NewModifiedDate); }

// NewExt and NewBasename cut at the same dot, so the basename followed by the extension gives
// NewName again.
std::string TRenInfo::NewExt() const {
  std::size_t dot = ExtensionDotOf(NewName);
  return dot == std::string::npos ? std::string() : NewName.substr(dot);
}

std::string TRenInfo::NewBasename() const {
  std::size_t dot = ExtensionDotOf(NewName);
  return dot == std::string::npos ? NewName : NewName.substr(0, dot);
}

// The kinds are separate bits and several can be set; the first match wins, so an item that is
// both video and image is "video".
std::string TRenInfo::MediaType() const {
  if (IsVideo) return "video";
  if (IsImage) return "image";
  if (IsAudio) return "audio";
  if (IsDocument) return "document";
  return "other";
}

std::string TRenInfo::FileTypeDescription() {
  // The flag is separate from the text so that an empty description counts as cached too.
  if (!fileTypeDescriptionKnown_) {
    fileTypeDescriptionCache_ = isFile ? TMetaFileFactory::GetDescription(Filename) : std::string("Folder");
    fileTypeDescriptionKnown_ = true;
  }
  return fileTypeDescriptionCache_;
}

std::string TRenInfo::Md5() {
  // A size of -1 (not read yet, or a folder) or 0 returns early and caches nothing, so a call
  // after ReadFileInfo can still give a digest. Once computed, the result is kept, the "" of a
  // failed read included, and later changes to the file go unseen.
  if (Size <= 0) return "";
  if (!md5Cache_) md5Cache_ = FileDigest(Filename, EVP_md5(), false);
  return *md5Cache_;
}

// Works like Md5, but with upper-case digits.
std::string TRenInfo::Sha1() {
  if (Size <= 0) return "";
  if (!sha1Cache_) sha1Cache_ = FileDigest(Filename, EVP_sha1(), true);
  return *sha1Cache_;
}

namespace {
std::string FormatDegrees(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}
}  // namespace

std::string TRenInfo::LatitudeStr() const {
  return FormatDegrees(
      DmsToDecimal(GpsLatitudeDegrees, GpsLatitudeMinutes, GpsLatitudeSeconds, GpsLatitudeDirection));
}

std::string TRenInfo::LongitudeStr() const {
  return FormatDegrees(
      DmsToDecimal(GpsLongitudeDegrees, GpsLongitudeMinutes, GpsLongitudeSeconds, GpsLongitudeDirection));
}

std::string TRenInfo::GetPathPart(std::int32_t n) const {
  std::string folder = ExtractFilePath(Filename);
  if (!folder.empty()) folder.pop_back();
  std::vector<std::string> levels = SplitStrict(folder, '/');
  if (levels.empty()) return "";
  std::int64_t count = static_cast<std::int64_t>(levels.size());
  // Positive n counts from the innermost folder outwards, negative n from the first level inwards.
  // For "a/b/c/file" count is 3: 1 gives index 2, "c"; 3 gives 0, "a"; -1 gives 0, "a"; -2 gives
  // 1, "b". Widening first lets the lowest 32-bit value be negated without overflow.
  std::int64_t index = n < 0 ? -static_cast<std::int64_t>(n) - 1 : count - n;
  // Out of range falls back to the innermost folder: with three levels, 0 gives index 3, 4 gives
  // -1 and -4 gives 3, and all become 2.
  if (index < 0 || index >= count) index = count - 1;
  return levels[static_cast<std::size_t>(index)];
}

std::string TRenInfo::GetCsvValue(std::int32_t n) const {
  // n counts from 1, so 0 has to be refused before the subtraction below.
  if (!CsvValues || n < 1 || static_cast<std::size_t>(n) > CsvValues->size()) return "";
  return (*CsvValues)[static_cast<std::size_t>(n) - 1];
}

std::string TRenInfo::GetMetaValue(const std::string& /*key*/) const { return ""; }

std::int32_t TRenInfo::GetMetaIntValue(const std::string& /*key*/) const { return 0; }

const std::map<std::string, std::string>& TRenInfo::GetExifToolValues() {
  // The flag is not set here: the handler runs again on each request until something sets
  // ExifToolLoaded. Without a handler the map is returned as it stands.
  if (!ExifToolLoaded && OnLoadExifTool) OnLoadExifTool(*this);
  return ExifToolValues;
}

std::string TRenInfo::ExifToolValue(const std::string& name) {
  const auto& values = GetExifToolValues();
  // The keys are lower-case, so the name is lowered to match; find adds no entry for an unknown
  // name, as [] would.
  auto it = values.find(LowerCaseASCII(name));
  return it == values.end() ? std::string() : it->second;
}

void TRenInfo::EnsureGpsLocation() {
  // As with ExifToolLoaded, GpsLocationFetched is left for the handler to set; while it is false,
  // the next call fetches again.
  if (GpsExists && !GpsLocationFetched && OnFetchLocation) OnFetchLocation(*this);
}

// 33, 51, 54 and "S" give 33 + 0.85 + 0.015, negated to -33.865, which LatitudeStr shows as
// "-33.8650". A lower-case "s" would leave the value positive.
double DmsToDecimal(double degrees, double minutes, double seconds, const std::string& direction) {
  double value = degrees + minutes / 60 + seconds / 3600;
  return (direction == "S" || direction == "W") ? -value : value;
}

}  // namespace brix
