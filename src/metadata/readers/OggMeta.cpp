// The Ogg page walk; see OggMeta.h. Only comment header packets are kept in
// memory: any other packet is recognised by its first bytes and the rest of
// its pages is passed over by seeking, so a long file costs a read of each
// page header and little more.
#include "metadata/readers/OggMeta.h"

#include <algorithm>
#include <cstring>

#include "metadata/FieldText.h"

namespace brix {

namespace {

constexpr char kCapturePattern[4] = {'O', 'g', 'g', 'S'};
// Version before the header type; granule position, serial number,
// sequence number and CRC after it.
constexpr std::int64_t kVersionSize = 1;
constexpr std::int64_t kAfterHeaderType = 8 + 4 + 4 + 4;
constexpr std::size_t kMaxSegments = 255;

// The first bytes of the two comment headers read.
constexpr std::string_view kVorbisComment = "\x03vorbis";
constexpr std::string_view kOpusTags = "OpusTags";
// The bytes of a packet looked at before it is read or passed over.
constexpr std::size_t kPacketLead = 8;

bool IsCommentHeader(std::string_view lead) {
  return lead.substr(0, kVorbisComment.size()) == kVorbisComment ||
         lead.substr(0, kOpusTags.size()) == kOpusTags;
}

bool StartsWithCoverArt(std::string_view name) {
  constexpr std::string_view kCoverArt = "coverart";
  if (name.size() < kCoverArt.size()) return false;
  for (std::size_t i = 0; i < kCoverArt.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kCoverArt[i]) return false;
  }
  return true;
}

}  // namespace

bool TOggPage::Read(TStream& stream) {
  flags_ = 0;
  payloadSize_ = 0;
  char pattern[sizeof kCapturePattern];
  if (stream.Read(pattern, sizeof pattern) != sizeof pattern ||
      std::memcmp(pattern, kCapturePattern, sizeof pattern) != 0)
    return false;
  StreamSkip(stream, kVersionSize);
  SetFlags(stream.ReadU8());
  StreamSkip(stream, kAfterHeaderType);
  const std::uint8_t segments = stream.ReadU8();
  if (segments == 0) return true;
  std::uint8_t lacing[kMaxSegments];
  if (stream.Read(lacing, segments) != segments) return false;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < segments; ++i) sum += lacing[i];
  if (sum <= stream.Remaining()) payloadSize_ = sum;
  return true;
}

void TOggMeta::LoadFromStream(TStream& stream) {
  TPacket packet;
  TOggPage page;
  std::int64_t withoutPage = 0;
  // Every page, and every failed attempt at one, consumes at least one byte.
  while (!StreamAtEnd(stream)) {
    const std::int64_t before = stream.Position();
    if (page.Read(stream)) {
      withoutPage = 0;
    } else {
      withoutPage += stream.Position() - before;
      if (withoutPage > kMaxBytesWithoutPage) break;
    }
    if ((page.Flags() & TOggPage::kContinuedPacket) == 0) {
      if (packet.Open) ReadPacket(packet);
      packet.Bytes.clear();
      packet.Open = true;
      packet.Passing = false;
    }
    if (packet.Open) {
      AppendPayload(stream, page.PayloadSize(), packet);
    } else {
      StreamSkip(stream, page.PayloadSize());
    }
    if (packet.Open && packet.Bytes.size() > kMaxPacketSize) {
      // The rest of the packet is dropped unread, up to the next page that
      // starts one.
      packet.Bytes.clear();
      packet.Open = false;
    }
  }
  if (packet.Open) ReadPacket(packet);
}

void TOggMeta::AppendPayload(TStream& stream, std::uint32_t size, TPacket& packet) {
  std::string& bytes = packet.Bytes;
  std::size_t left = size;
  if (!packet.Passing && bytes.size() < kPacketLead) {
    const std::size_t lead = std::min(left, kPacketLead - bytes.size());
    const std::size_t at = bytes.size();
    bytes.resize(at + lead);
    stream.ReadBuffer(bytes.data() + at, lead);
    left -= lead;
    if (bytes.size() >= kPacketLead && !IsCommentHeader(bytes)) packet.Passing = true;
  }
  if (packet.Passing) {
    StreamSkip(stream, static_cast<std::int64_t>(left));
    return;
  }
  const std::size_t at = bytes.size();
  bytes.resize(at + left);
  stream.ReadBuffer(bytes.data() + at, left);
}

void TOggMeta::ReadPacket(TPacket& packet) {
  if (packet.Bytes.size() < kPacketLead || !IsCommentHeader(packet.Bytes)) return;
  TMemoryStream bytes(std::move(packet.Bytes));
  packet.Bytes.clear();
  const bool vorbis = bytes.Bytes().compare(0, kVorbisComment.size(), kVorbisComment) == 0;
  StreamSkip(bytes, static_cast<std::int64_t>(vorbis ? kVorbisComment.size() : kOpusTags.size()));
  ReadComments(bytes);
}

void TOggMeta::ReadComments(TStream& packet) {
  const std::uint32_t vendorLength = packet.ReadU32LE();
  StreamSkip(packet, vendorLength);
  const std::uint32_t count = packet.ReadU32LE();
  // Each comment reads its 4-byte length, so the loop ends within the packet.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = packet.ReadU32LE();
    const std::string text = ReadUTF8String(packet, length);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = FormatCommentName(std::string_view(text).substr(0, equals));
    if (StartsWithCoverArt(name)) continue;
    SetValue(name, std::string_view(text).substr(equals + 1));
  }
}

std::string TOggMeta::FormatCommentName(std::string_view name) {
  std::string result(name);
  for (std::size_t i = 0; i < result.size(); ++i) {
    char& c = result[i];
    if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace brix
