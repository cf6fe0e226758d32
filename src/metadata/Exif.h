// Blocks laid out as TIFF files: an 8-byte header and directories of 12-byte
// entries. Each named entry becomes a value; pointer entries lead to the EXIF
// and GPS directories and to embedded XMP, IPTC and (Nikon) maker-note
// blocks. The maker note is itself a small TIFF structure read by TMakerNote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "metadata/MetaData.h"

namespace brix {

// The identifier of the JPEG segment that holds an EXIF block.
inline constexpr std::string_view kExifIdentifier = "Exif";

// A quotient as stored: up to 15 significant digits, no trailing zeros, "."
// as separator, exponent form below 1E-4 and from 1E15 ("1E20", "1.5E-7"),
// "-0" written "0". Nothing for an infinite or undefined quotient.
std::optional<std::string> FormatQuotient(double value);

class TExif : public TMetaData {
 public:
  // A header magic accepted besides 42 (raw formats set their own).
  std::uint16_t AcceptedMagic = 0;
  // The tag-name table of the block's directories (kTagTable*).
  std::uint8_t TableKind = 0;
  bool BigEndian = false;
  // Stream position of the TIFF header; every offset counts from it.
  std::int64_t HeaderBase = 0;

  // The stream is positioned at the TIFF header. Reads IFD0 and IFD1.
  void LoadFromStream(TStream& stream) override;

  // Directories nested deeper than this are skipped.
  static constexpr int kMaxIfdDepth = 8;

 protected:
  // Reads byte order, magic and the IFD0 offset and moves there; false
  // (nothing read) for a header that is not one. HeaderBase is set to the
  // start of the header only when setBase is true.
  bool ReadHeader(TStream& stream, bool setBase);
  // One directory at the position; depth counts the pointers followed to
  // reach it. A directory already read in this load is skipped.
  void ReadIFD(TStream& stream, std::uint8_t tableKind, int depth);
  void ReadEntry(TStream& stream, std::uint8_t tableKind, int depth);
  // At the maker note's data: Nikon maker notes go to a TMakerNote child.
  void ReadMakerNote(TStream& stream);

  // Real files hold a handful of directories; far more means a crafted
  // block whose pointers fan out over its own bytes.
  static constexpr std::size_t kMaxIfdsPerLoad = 64;
  // The positions of the directories read in one load.
  struct TVisited {
    std::array<std::int64_t, kMaxIfdsPerLoad> Positions;
    std::size_t Count = 0;
  };
  // One load: the directories it has read, which the reader keeps no
  // longer than the load.
  class TLoad {
   public:
    explicit TLoad(TExif& reader) : reader_(reader), outer_(std::exchange(reader.visited_, &visited_)) {}
    ~TLoad() { reader_.visited_ = outer_; }
    TLoad(const TLoad&) = delete;
    TLoad& operator=(const TLoad&) = delete;

   private:
    TVisited visited_;
    TExif& reader_;
    TVisited* outer_;
  };

  std::uint16_t ReadWord(TStream& stream) const { return stream.ReadU16(BigEndian); }
  std::uint32_t ReadDWord(TStream& stream) const { return stream.ReadU32(BigEndian); }

 private:
  // Where count bytes of a block at HeaderBase + offset would begin, when
  // that lies inside the stream.
  std::optional<std::int64_t> Target(const TStream& stream, std::uint32_t offset) const;
  // The rational quotient at HeaderBase + offset (read errors propagate).
  double ReadQuotient(TStream& stream, std::uint32_t offset, bool isSigned, int index) const;
  // A main-directory pointer entry: the block or directory at HeaderBase +
  // offset, when that lies inside the stream; the position is restored.
  void FollowPointer(TStream& stream, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                     std::uint32_t offset, int depth);

  // The directories read in the load under way; none outside a load.
  TVisited* visited_ = nullptr;
};

// The maker note of Nikon cameras: its own TIFF header (byte order and
// offsets of its own, magic 42 only), one directory named by the Nikon
// table, no pointers followed.
class TMakerNote final : public TExif {
 public:
  // HeaderBase is set by the reader that found the maker note.
  void LoadFromStream(TStream& stream) override;
};

}  // namespace brix
