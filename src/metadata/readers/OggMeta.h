// The Ogg reader (Vorbis, Opus, and Theora files, which give nothing): reads
// every page of the file (up to a long run of bytes that are no page), joins
// the pages into packets in file order, and reads the Vorbis comments of the
// comment header packets of Vorbis and Opus streams, named in Ogg's own
// style.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

// The header of one page; its payload stays in the stream for the reader
// to take or pass over.
class TOggPage {
 public:
  static constexpr std::uint8_t kContinuedPacket = 1;
  static constexpr std::uint8_t kFirstPage = 2;
  static constexpr std::uint8_t kLastPage = 4;

  // Reads a page header and its lacing values. False when it is not a page:
  // no "OggS" (4 bytes consumed, Flags 0) or lacing values cut short. A
  // payload whose size exceeds what remains counts as empty and the stream
  // stays after the lacing values; otherwise the stream stands at the
  // payload, PayloadSize() bytes long.
  bool Read(TStream& stream);
  // Keeps the continued-packet, first-page and last-page bits.
  void SetFlags(std::uint8_t headerType) {
    flags_ = headerType & (kContinuedPacket | kFirstPage | kLastPage);
  }
  std::uint8_t Flags() const { return flags_; }
  std::uint32_t PayloadSize() const { return payloadSize_; }

 private:
  std::uint8_t flags_ = 0;
  std::uint32_t payloadSize_ = 0;
};

class TOggMeta final : public TMetaData {
 public:
  // A packet grown beyond this is dropped whole (a comment header carrying
  // cover art, say).
  static constexpr std::size_t kMaxPacketSize = 0x100000;
  // Bytes that are no page (garbage between pages) are passed over four at a
  // time, up to this many in a row: a longer run ends the walk, so a file
  // filled with zeros after its pages, or made of nothing else, costs a
  // bounded read.
  static constexpr std::int64_t kMaxBytesWithoutPage = 0x100000;

  void LoadFromStream(TStream& stream) override;

  // Lower-cased with the first letter upper-cased; "_" stays:
  // REPLAYGAIN_TRACK_GAIN gives Replaygain_track_gain.
  static std::string FormatCommentName(std::string_view name);

 private:
  // The packet being joined: one buffer for the whole file, freed when the
  // read ends however it ends.
  struct TPacket {
    std::string Bytes;
    bool Open = false;
    // The first bytes are known and are no comment header's.
    bool Passing = false;
  };

  // Adds the payload of the page just read to the packet, or passes over it
  // once the packet's first bytes show it is no comment header.
  static void AppendPayload(TStream& stream, std::uint32_t size, TPacket& packet);
  void ReadPacket(TPacket& packet);
  void ReadComments(TStream& packet);
};

}  // namespace brix
