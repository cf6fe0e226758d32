// The JPEG 2000 and JPEG XL container reader (JP2, JPX, JPM, MJ2, JXL):
// after the signature box it walks the boxes for the major brand, the image
// size of the "ihdr" box inside "jp2h", the element texts of every "xml "
// box (keyed by element paths) and a Motion JPEG 2000 "moov" box, which goes
// to a TQtffMeta child. A bare JPEG XL codestream gives nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "metadata/MetaData.h"
#include "metadata/XmlDom.h"

namespace brix {

class TJpeg2000Meta final : public TMetaData {
 public:
  static constexpr std::int32_t kMoviePriority = 4;
  // "jp2h" boxes nested deeper than this are passed over.
  static constexpr std::int32_t kMaxHeaderDepth = 8;
  // XML elements deeper than this below the top-level element, or whose
  // path would grow longer than kMaxXmlPath bytes, are skipped with their
  // subtree.
  static constexpr std::int32_t kMaxXmlDepth = 64;
  static constexpr std::size_t kMaxXmlPath = 4096;

  // Reads from the stream's position; a file without the signature box stores
  // nothing. Malformed XML throws EXmlParseError, a box running past the
  // end of the data EStreamReadError (values stored before stay).
  void LoadFromStream(TStream& stream) override;
  bool StatesPictureSize() const override { return true; }
  // The base normalisation, then lower-cased with its first letter upper-
  // cased ("gml:FeatureCollection" gives "Featurecollection").
  std::string NormalizeKey(std::string_view key) const override;

  // The "MajorBrand" text of a brand (blanks already trimmed).
  static std::string BrandText(std::string_view brand);

 private:
  // Texts of one top-level XML element by path, in the order first met.
  struct TXmlTexts {
    std::vector<std::pair<std::string, std::string>> Pairs;
    std::unordered_map<std::string, std::size_t> Index;
  };

  bool CheckSignature(TStream& stream);
  // One box at depth (0 at the top level); the stream then stands at the
  // box's end, or right after its header when its length is 8 or less.
  // False, and the walk of that level ends, when the type has a zero byte:
  // no box's does (the zero bytes of a file cut short and filled up).
  bool ReadBox(TStream& stream, std::int32_t depth);
  void ReadFileType(TStream& stream);
  void ReadImageHeader(TStream& stream);
  void ReadXmlBox(TStream& stream, std::int64_t n);
  void ReadMovieBox(TStream& stream, std::int64_t boxStart, std::int64_t length);
  void ReadHeaderBox(TStream& stream, std::int64_t n, std::int32_t depth);

  void ReadXmlDocument(const TXmlDocument& doc);
  void ReadXmlElement(const TXmlNode& node);
  void CollectXmlNodes(const TXmlNode& node, std::string& path, std::int32_t depth, TXmlTexts& texts);
  void EnterXmlElement(const TXmlNode& element, std::string& path, std::int32_t depth, TXmlTexts& texts);
  static void AddXmlText(const TXmlNode& text, const std::string& path, TXmlTexts& texts);
};

}  // namespace brix
