// Fuzzes the byte-stream routines every reader stands on: text fields of any
// length in every encoding and ANSI code page, zero-terminated text, skips,
// block copies and windows, typed reads; and what readers do with the texts
// they get (key normalisation, storing, integer and date values). The input
// is a small program: the first byte picks the ANSI code page, then each
// step reads an operation byte and its arguments from the stream itself.
#include "metadata/FieldText.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "metadata/MetaData.h"

namespace {

using namespace brix;

// Every row of the ANSI table that needs its own converter, and names that
// match no row.
constexpr const char* kCodesets[] = {
    "ISO-8859-1", "ISO-8859-2", "ISO-8859-7", "ISO-8859-16", "CP1250", "CP1252", "CP1255",
    "CP1258",     "CP437",      "CP866",      "CP874",       "CP932",  "CP936",  "CP949",
    "CP950",      "KOI8-R",     "macintosh",  "UTF-8",       ""};

// Bounds the work per input; every step also reads at least one byte.
constexpr int kMaxSteps = 256;

// Mostly short lengths, sometimes a huge one as a damaged file gives.
std::uint32_t ReadLength(TStream& s) {
  const std::uint8_t b = s.ReadU8();
  return b < 0xF0 ? b : s.ReadU32LE();
}

TTextEncoding ReadEncoding(TStream& s) {
  return static_cast<TTextEncoding>(s.ReadU8() % (static_cast<int>(TTextEncoding::Latin1) + 1));
}

// What a reader and the tags do with a text they read.
void UseText(TMetaData& meta, const std::string& text) {
  const std::string key = meta.NormalizeKey(text);
  meta.SetValue(key.empty() ? std::string("k") : key, text);
  meta.GetIntValue(key);
  meta.GetDateValue(key);
  TMetaData::ParseMetaDate(text);
}

void Step(TStream& s, TMetaData& meta) {
  switch (s.ReadU8() % 16) {
    case 0: UseText(meta, ReadAnsiString(s, ReadLength(s))); break;
    case 1: UseText(meta, ReadUTF8String(s, ReadLength(s))); break;
    case 2: UseText(meta, ReadUTF16LEString(s, ReadLength(s))); break;
    case 3: UseText(meta, ReadUTF16BEString(s, ReadLength(s))); break;
    case 4: UseText(meta, ReadUTF16BOMString(s, ReadLength(s))); break;
    case 5: UseText(meta, ReadMacRomanString(s, ReadLength(s))); break;
    case 6: UseText(meta, ReadUsAsciiString(s, ReadLength(s))); break;
    case 7: UseText(meta, ReadZeroTerminatedString(s, ReadEncoding(s))); break;
    case 8: UseText(meta, ReadZeroTerminatedUTF8(s)); break;
    case 9: UseText(meta, ReadZeroTerminatedASCII(s)); break;
    case 10: {
      const TTextEncoding encoding = ReadEncoding(s);
      UseText(meta, DecodeText(s.ReadBytes(ReadLength(s)), encoding));
      break;
    }
    case 11: StreamSkip(s, static_cast<std::int8_t>(s.ReadU8())); break;
    case 12: StreamSkip(s, static_cast<std::int64_t>(s.ReadU64LE())); break;
    case 13: {
      const std::unique_ptr<TMemoryStream> block = CopyBlock(s, static_cast<std::int32_t>(s.ReadU32LE()));
      if (!StreamAtEnd(*block)) UseText(meta, ReadUTF16BOMString(*block, ReadLength(*block)));
      break;
    }
    case 14: {
      const std::int64_t offset = static_cast<std::int16_t>(s.ReadU16LE());
      const std::int64_t length = static_cast<std::int16_t>(s.ReadU16LE());
      const std::int64_t back = s.Position();
      TStreamWindow window(s, offset, length);
      window.Seek(window.ReadU8());
      UseText(meta, ReadAnsiString(window, ReadLength(window)));
      s.Seek(back);
      break;
    }
    case 15: {
      const bool bigEndian = s.ReadU8() & 1;
      UseText(meta, std::to_string(s.ReadU32(bigEndian)) + std::to_string(s.ReadU16(bigEndian)));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Keys stored by earlier inputs would pile up in the catalogue.
  ResetMetaKeyCatalogForTesting();
  if (size == 0) return 0;
  static std::size_t chosen = std::size(kCodesets);
  if (const std::size_t pick = data[0] % std::size(kCodesets); pick != chosen) {
    SelectAnsiConverterByName(kCodesets[pick]);
    chosen = pick;
  }

  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  TMetaData meta;
  for (int step = 0; step < kMaxSteps && !StreamAtEnd(stream); ++step) {
    // The item ignores whatever a reader raises, and so does this.
    try {
      Step(stream, meta);
    } catch (...) {
    }
  }
  meta.GetValue("k");
  meta.GetFirstIntValue({"width", "k"});
  return 0;
}
