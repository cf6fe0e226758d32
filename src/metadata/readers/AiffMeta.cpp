// The AIFF chunk walk; see AiffMeta.h.
#include "metadata/readers/AiffMeta.h"

#include <string>

#include "metadata/FieldText.h"
#include "metadata/Id3.h"

namespace brix {

namespace {

constexpr std::uint32_t kIdSize = 4;

// Text chunks and the keys they are stored under.
struct TAiffTextChunk {
  std::string_view Id;
  std::string_view Key;
};
constexpr TAiffTextChunk kTextChunks[] = {
    {"NAME", "Name"},
    {"AUTH", "Author"},
    {"(c) ", "Copyright"},
};

}  // namespace

void TAiffMeta::LoadFromStream(TStream& stream) {
  TMetaData::LoadFromStream(stream);
  // Every form reads at least its 12-byte header, so the walk moves on.
  while (!StreamAtEnd(stream) && ReadForm(stream)) {
  }
}

bool TAiffMeta::ReadForm(TStream& stream) {
  const std::string id = stream.ReadBytes(kIdSize);
  const std::int64_t formSize = stream.ReadU32BE();
  const std::int64_t formStart = stream.Position();
  const std::string type = stream.ReadBytes(kIdSize);
  if (id != "FORM" || (type != "AIFF" && type != "AIFC")) return false;
  const std::int64_t formEnd = formStart + formSize;
  while (!StreamAtEnd(stream) && stream.Position() < formEnd) {
    if (!ReadChunk(stream)) break;
  }
  return true;
}

bool TAiffMeta::ReadChunk(TStream& stream) {
  const std::string id = stream.ReadBytes(kIdSize);
  const auto size = static_cast<std::int32_t>(stream.ReadU32BE());
  // A negative size would move the walk backwards; an id that is not four
  // printable characters is no chunk (a file filled with zeros after its
  // header, say).
  if (size < 0 || !IsPrintableFourCC(id)) return false;
  const std::int64_t dataStart = stream.Position();
  if (size > 0) {
    if (id == "COMM") {
      ReadCommon(stream);
    } else if (id == "ID3 ") {
      // The tag is read from the file itself: its size is bounded by the
      // file, not by the chunk.
      Children.GetOrAdd<TID3>(kId3Priority).LoadFromStream(stream);
    } else {
      for (const TAiffTextChunk& chunk : kTextChunks) {
        if (id == chunk.Id) {
          SetValue(chunk.Key, ReadMacRomanString(stream, static_cast<std::uint32_t>(size)));
          break;
        }
      }
    }
  }
  // Odd sizes are followed by a pad byte.
  stream.Seek(dataStart + size + (size % 2));
  return true;
}

void TAiffMeta::ReadCommon(TStream& stream) {
  // The sample frames, sample size and rate that follow are not kept.
  const auto channels = static_cast<std::int16_t>(stream.ReadU16BE());
  SetIntValue("NumChannels", channels);
}

}  // namespace brix
