// XMP packets: the simple values of their RDF descriptions stored under
// normalised keys (TXmp), and extended XMP spread over several JPEG segments
// and put together again before it is read (TXmpExtended).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "metadata/FieldText.h"
#include "metadata/MetaData.h"
#include "metadata/XmlDom.h"

namespace brix {

// JPEG APP1 identifiers (each followed by a zero byte in the segment).
inline constexpr std::string_view kXmpIdentifier = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kXmpExtendedIdentifier = "http://ns.adobe.com/xmp/extension/";

// The packet header in 8-bit text and in UTF-16 (a zero byte after every
// character but the final "="; big-endian text matches one byte later).
inline constexpr std::string_view kXmpHeader8 = "<?xpacket begin=";
inline constexpr std::string_view kXmpHeader16{"<\0?\0x\0p\0a\0c\0k\0e\0t\0 \0b\0e\0g\0i\0n\0=", 31};

// Child priorities that container readers give these blocks.
inline constexpr std::int32_t kXmpChildPriority = 2;
inline constexpr std::int32_t kXmpExtendedChildPriority = 3;

class TXmp : public TMetaData {
 public:
  // The stream is positioned at the packet text: a wrapped packet
  // ("<?xpacket begin=" ... "<?xpacket end=") in UTF-8 or UTF-16, or a bare
  // "<x:xmpmeta" text. Anything else, and data over kMaxBlockSize, stores
  // nothing. Text that is not well-formed XML throws EXmlParseError.
  void LoadFromStream(TStream& stream) override;

  // Whether the data at the stream's position may be read, and in which
  // encoding (a UTF-32 byte-order mark in the header refuses it). Leaves the
  // stream where it was.
  static bool DetectEncoding(TStream& stream, TTextEncoding& encoding);

  // Packet text without its wrapper; throws EXmlParseError when it is not
  // well-formed.
  void ParseXml(std::string_view text);
  // Reads the descriptions of an already parsed rdf:RDF element.
  void ReadRdf(const TXmlNode& rdf);

 private:
  void ReadXmpMeta(const TXmlNode& xmpMeta);
  void ReadDescription(const TXmlNode& description);
  static std::string ReadPropertyValue(const TXmlNode& node);
};

// Extended XMP: chunks of one text, each with the MD5 digest of the whole
// text as its GUID. Once every byte of the text has arrived and its digest
// matches, the text is read and its values land in this reader's own
// dictionary.
class TXmpExtended : public TMetaData {
 public:
  // Extended texts announced longer than this are ignored.
  static constexpr std::uint32_t kMaxFullLength = 64u << 20;
  // The bytes hashed in all, over every chunk fed to one reader: complete
  // texts whose digest does not match are hashed again only until then.
  static constexpr std::uint64_t kMaxHashedBytes = std::uint64_t{4} * kMaxFullLength;

  // One chunk: the stream is positioned at its 32-character GUID (after the
  // segment identifier and its zero byte), followed by the full length and
  // the chunk's offset (u32 big-endian each), then the chunk's data up to
  // the end of the stream. The same reader is fed every chunk of a file.
  void LoadFromStream(TStream& stream) override;

  // Bytes held for a text not yet read, and bytes hashed so far (tests).
  std::uint64_t HeldBytes() const { return held_; }
  std::uint64_t HashedBytes() const { return hashed_; }

 private:
  bool Complete() const { return fullLength_ > 0 && held_ == fullLength_; }
  void Store(std::uint64_t offset, std::string data);
  void Truncate(std::uint64_t length);
  std::string Assemble() const;
  void Clear();

  // Received data by offset within the text; the pieces never overlap (a
  // later chunk's bytes replace what it overlaps).
  std::map<std::uint64_t, std::string> pieces_;
  std::uint64_t fullLength_ = 0;
  std::uint64_t held_ = 0;
  std::uint64_t hashed_ = 0;
};

}  // namespace brix
