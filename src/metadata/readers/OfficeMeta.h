// The document readers that take their properties from XML parts inside a
// zip package: TOOXmlMeta reads the core, extended ("app") and custom
// properties of Office Open XML documents, TOdfMeta the meta.xml part of
// OpenDocument files with its statistics. The file is opened by the base
// class (a regular file only) and the archive is read from that stream, so
// tests and fuzzers can hand one over in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/Exceptions.h"
#include "metadata/MetaData.h"
#include "metadata/Stream.h"
#include "metadata/XmlDom.h"

namespace brix {

// Data that is no zip archive, a damaged archive, or an entry that inflates
// past kMaxZipEntrySize.
BRIX_DECLARE_EXCEPTION(EZipError, Exception);

// An archive entry is inflated up to this many bytes, whatever its header
// claims; a longer one raises EZipError.
inline constexpr std::int64_t kMaxZipEntrySize = std::int64_t{64} << 20;

// Visits the entries of the zip archive in the stream, by index in archive
// order, whose names equal one of names byte for byte; each is inflated in
// chunks into a memory stream and handed to extracted with its name. Other
// entries are never inflated. Throws EZipError.
void ExtractZipEntries(TStream& stream, std::initializer_list<std::string_view> names,
                       const std::function<void(TMemoryStream& part, const std::string& name)>& extracted);

class TOOXmlMeta final : public TMetaData {
 public:
  void LoadFromStream(TStream& stream) override;
  // One XML part of the package; archiveName picks the custom-property walk.
  void ParsePart(TStream& stream, std::string_view archiveName);

 private:
  void ReadProperties(const TXmlNode& element);
  void ReadCustomProperties(const TXmlNode& element);
};

class TOdfMeta final : public TMetaData {
 public:
  void LoadFromStream(TStream& stream) override;
  void ParseMetaXml(TStream& stream);

 private:
  void ReadMetaElement(const TXmlNode& element);
  void ReadStatisticAttributes(const TXmlNode& element);
};

}  // namespace brix
