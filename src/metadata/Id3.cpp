// The ID3v2 frame walk; see Id3.h.
#include "metadata/Id3.h"

#include <algorithm>

#include "common/IntegerText.h"
#include "metadata/FieldText.h"

namespace brix {

// Reads an ID3v2 tag and stores the frames it has a name for as text values. LoadFromStream has
// ReadHeader set majorVersion_ and give the tag size, then lays a window over the tag and calls
// ReadFrame until padding or the end of the tag. ReadFrame looks the frame id up in this table and
// either steps over the frame or has ReadTextFrame decode it. The version decides the id length,
// the coding of sizes and the meaning of the flag bits, so it must be known before a frame is
// read. An id without a row here is not stored.
constexpr std::array<TId3FrameName, kId3FourCharFrameCount + kId3ThreeCharFrameCount> kId3FrameNames = {{
    // Versions 2.3 and 2.4.
    {"COMM", "Comments"},
    {"GEOB", "General encapsulated object"},
    {"MCDI", "Music CD identifier"},
    {"OWNE", "Ownership frame"},
    {"PRIV", "Private frame"},
    {"PCNT", "Play counter"},
    {"POPM", "Popularimeter"},
    {"SYLT", "Synchronised lyric"},
    {"TALB", "Album"},
    {"TBPM", "BPM"},
    {"TCOM", "Composer"},
    {"TCON", "Genre"},
    {"TCOP", "Copyright message"},
    {"TDEN", "Encoding time"},
    {"TDLY", "Playlist delay"},
    {"TDOR", "Original release time"},
    {"TDRC", "Recording time"},
    {"TDRL", "Release time"},
    {"TDTG", "Tagging time"},
    {"TENC", "Encoded by"},
    {"TEXT", "Lyricist"},
    {"TFLT", "File type"},
    {"TIPL", "Involved people list"},
    {"TIT1", "Content group description"},
    {"TIT2", "Title"},
    {"TIT3", "Subtitle"},
    {"TKEY", "Initial key"},
    {"TLAN", "Language(s)"},
    {"TLEN", "Length"},
    {"TMCL", "Musician credits list"},
    {"TMED", "Media type"},
    {"TMOO", "Mood"},
    {"TOAL", "Original album"},
    {"TOFN", "Original filename"},
    {"TOLY", "Original lyricist"},
    {"TOPE", "Original artist"},
    {"TOWN", "File owner"},
    {"TPE1", "Lead performer"},
    {"TPE2", "Band"},
    {"TPE3", "Conductor"},
    {"TPE4", "Interpreted by"},
    {"TPOS", "Part of a set"},
    {"TPRO", "Produced notice"},
    {"TPUB", "Publisher"},
    {"TRCK", "Track number"},
    {"TRSN", "Internet radio station name"},
    {"TRSO", "Internet radio station owner"},
    {"TSOA", "Album sort order"},
    {"TSOP", "Performer sort order"},
    {"TSOT", "Title sort order"},
    {"TSRC", "ISRC (international standard recording code)"},
    {"TSSE", "Software"},
    {"TSST", "Set subtitle"},
    {"USER", "Terms of use"},
    {"USLT", "Unsynchronised lyric"},
    {"WCOM", "Commercial information"},
    {"WCOP", "Copyright"},
    {"WOAF", "Official audio file webpage"},
    {"WOAR", "Official artist"},
    {"WOAS", "Official audio source webpage"},
    {"WORS", "Official Internet radio station homepage"},
    {"WPAY", "Payment"},
    {"WPUB", "Publishers official webpage"},
    // Version 2.2.
    {"CNT", "PlayCounter"},
    {"COM", "Comment"},
    {"IPL", "InvolvedPeople"},
    {"POP", "Popularimeter"},
    {"SLT", "SynLyrics"},
    {"TAL", "Album"},
    {"TBP", "BeatsPerMinute"},
    {"TCM", "Composer"},
    {"TCO", "Genre"},
    {"TCP", "Compilation"},
    {"TCR", "Copyright"},
    {"TDA", "Date"},
    {"TDY", "PlaylistDelay"},
    {"TEN", "EncodedBy"},
    {"TFT", "FileType"},
    {"TIM", "Time"},
    {"TKE", "InitialKey"},
    {"TLA", "Language"},
    {"TLE", "Length"},
    {"TMT", "Media"},
    {"TOA", "OriginalArtist"},
    {"TOF", "OriginalFileName"},
    {"TOL", "OriginalLyricist"},
    {"TOR", "OriginalReleaseYear"},
    {"TOT", "OriginalAlbum"},
    {"TP1", "Artist"},
    {"TP2", "Band"},
    {"TP3", "Conductor"},
    {"TP4", "InterpretedBy"},
    {"TPA", "PartOfSet"},
    {"TPB", "Publisher"},
    {"TRC", "ISRC"},
    {"TRD", "RecordingDates"},
    {"TRK", "Track"},
    {"TSI", "Size"},
    {"TSS", "EncoderSettings"},
    {"TT1", "Grouping"},
    {"TT2", "Title"},
    {"TT3", "Subtitle"},
    {"TXT", "Lyricist"},
    {"TYE", "Year"},
    {"ULT", "Lyrics"},
    {"WAF", "FileURL"},
    {"WAR", "ArtistURL"},
    {"WAS", "SourceURL"},
    {"WCM", "CommercialURL"},
    {"WCP", "CopyrightURL"},
    {"WPB", "PublisherURL"},
}};

// The position in the list is the genre number, so entries can't be sorted, removed or inserted in
// the middle. The fixed array size rejects an entry too many, but an entry too few compiles and
// leaves an empty name at the end.
constexpr std::array<std::string_view, kId3GenreCount> kId3Genres = {
    "Blues",                   // 0
    "Classic Rock",            // 1
    "Country",                 // 2
    "Dance",                   // 3
    "Disco",                   // 4
    "Funk",                    // 5
    "Grunge",                  // 6
    "Hip-Hop",                 // 7
    "Jazz",                    // 8
    "Metal",                   // 9
    "New Age",                 // 10
    "Oldies",                  // 11
    "Other",                   // 12
    "Pop",                     // 13
    "R&B",                     // 14
    "Rap",                     // 15
    "Reggae",                  // 16
    "Rock",                    // 17
    "Techno",                  // 18
    "Industrial",              // 19
    "Alternative",             // 20
    "Ska",                     // 21
    "Death Metal",             // 22
    "Pranks",                  // 23
    "Soundtrack",              // 24
    "Euro-Techno",             // 25
    "Ambient",                 // 26
    "Trip-Hop",                // 27
    "Vocal",                   // 28
    "Jazz+Funk",               // 29
    "Fusion",                  // 30
    "Trance",                  // 31
    "Classical",               // 32
    "Instrumental",            // 33
    "Acid",                    // 34
    "House",                   // 35
    "Game",                    // 36
    "Sound Clip",              // 37
    "Gospel",                  // 38
    "Noise",                   // 39
    "AlternRock",              // 40
    "Bass",                    // 41
    "Soul",                    // 42
    "Punk",                    // 43
    "Space",                   // 44
    "Meditative",              // 45
    "Instrumental Pop",        // 46
    "Instrumental Rock",       // 47
    "Ethnic",                  // 48
    "Gothic",                  // 49
    "Darkwave",                // 50
    "Techno-Industrial",       // 51
    "Electronic",              // 52
    "Pop-Folk",                // 53
    "Eurodance",               // 54
    "Dream",                   // 55
    "Southern Rock",           // 56
    "Comedy",                  // 57
    "Cult",                    // 58
    "Gangsta",                 // 59
    "Top 40",                  // 60
    "Christian Rap",           // 61
    "Pop/Funk",                // 62
    "Jungle",                  // 63
    "Native American",         // 64
    "Cabaret",                 // 65
    "New Wave",                // 66
    "Psychadelic",             // 67
    "Rave",                    // 68
    "Showtunes",               // 69
    "Trailer",                 // 70
    "Lo-Fi",                   // 71
    "Tribal",                  // 72
    "Acid Punk",               // 73
    "Acid Jazz",               // 74
    "Polka",                   // 75
    "Retro",                   // 76
    "Musical",                 // 77
    "Rock & Roll",             // 78
    "Hard Rock",               // 79
    "Folk",                    // 80
    "Folk-Rock",               // 81
    "National Folk",           // 82
    "Swing",                   // 83
    "Fast Fusion",             // 84
    "Bebob",                   // 85
    "Latin",                   // 86
    "Revival",                 // 87
    "Celtic",                  // 88
    "Bluegrass",               // 89
    "Avantgarde",              // 90
    "Gothic Rock",             // 91
    "Progressive Rock",        // 92
    "Psychedelic Rock",        // 93
    "Symphonic Rock",          // 94
    "Slow Rock",               // 95
    "Big Band",                // 96
    "Chorus",                  // 97
    "Easy Listening",          // 98
    "Acoustic",                // 99
    "Humour",                  // 100
    "Speech",                  // 101
    "Chanson",                 // 102
    "Opera",                   // 103
    "Chamber Music",           // 104
    "Sonata",                  // 105
    "Symphony",                // 106
    "Booty Bass",              // 107
    "Primus",                  // 108
    "Porn Groove",             // 109
    "Satire",                  // 110
    "Slow Jam",                // 111
    "Club",                    // 112
    "Tango",                   // 113
    "Samba",                   // 114
    "Folklore",                // 115
    "Ballad",                  // 116
    "Power Ballad",            // 117
    "Rhythmic Soul",           // 118
    "Freestyle",               // 119
    "Duet",                    // 120
    "Punk Rock",               // 121
    "Drum Solo",               // 122
    "Acapella",                // 123
    "Euro-House",              // 124
    "Dance Hall",              // 125
    "Goa",                     // 126
    "Drum & Bass",             // 127
    "Club-House",              // 128
    "Hardcore",                // 129
    "Terror",                  // 130
    "Indie",                   // 131
    "BritPop",                 // 132
    "Afro-Punk",               // 133
    "Polsk Punk",              // 134
    "Beat",                    // 135
    "Christian Gangsta Rap",   // 136
    "Heavy Metal",             // 137
    "Black Metal",             // 138
    "Crossover",               // 139
    "Contemporary Christian",  // 140
    "Christian Rock",          // 141
    "Merengue",                // 142
    "Salsa",                   // 143
    "Thrash Metal",            // 144
    "Anime",                   // 145
    "JPop",                    // 146
    "Synthpop",                // 147
    "Abstract",                // 148
    "Art Rock",                // 149
    "Baroque",                 // 150
    "Bhangra",                 // 151
    "Big Beat",                // 152
    "Breakbeat",               // 153
    "Chillout",                // 154
    "Downtempo",               // 155
    "Dub",                     // 156
    "EBM",                     // 157
    "Eclectic",                // 158
    "Electro",                 // 159
    "Electroclash",            // 160
    "Emo",                     // 161
    "Experimental",            // 162
    "Garage",                  // 163
    "Global",                  // 164
    "IDM",                     // 165
    "Illbient",                // 166
    "Industro-Goth",           // 167
    "Jam Band",                // 168
    "Krautrock",               // 169
    "Leftfield",               // 170
    "Lounge",                  // 171
    "Math Rock",               // 172
    "New Romantic",            // 173
    "Nu-Breakz",               // 174
    "Post-Punk",               // 175
    "Post-Rock",               // 176
    "Psytrance",               // 177
    "Shoegaze",                // 178
    "Space Rock",              // 179
    "Trop Rock",               // 180
    "World Music",             // 181
    "Neoclassical",            // 182
    "Audiobook",               // 183
    "Audio Theatre",           // 184
    "Neue Deutsche Welle",     // 185
    "Podcast",                 // 186
    "Indie Rock",              // 187
    "G-Funk",                  // 188
    "Dubstep",                 // 189
    "Garage Rock",             // 190
    "Psybient",                // 191
};

namespace {

// ReadHeader refuses a higher version, since the size coding and flag bits below are known only up
// to 4.
constexpr std::uint8_t kMaxMajorVersion = 4;
// Its length is also the number of bytes ReadHeader reads to compare.
constexpr std::string_view kMagic = "ID3";
// Versions 2.3 and 2.4 give each frame two flag bytes after its size.
constexpr std::uint8_t kV3Compressed = 0x80;
// The same bit means grouping in version 2.4 (kV4Grouping), so a format byte can be tested only
// once the version is known.
constexpr std::uint8_t kV3Encrypted = 0x40;
constexpr std::uint8_t kV3Grouping = 0x20;
constexpr std::uint8_t kV4Grouping = 0x40;
constexpr std::uint8_t kV4Compressed = 0x08;
constexpr std::uint8_t kV4Encrypted = 0x04;
// Set when four bytes with the length of the data stand before the content; ReadFrame steps over
// them and does not use their value.
constexpr std::uint8_t kV4DataLength = 0x01;
// Bytes that stand between the frame header and the content but are counted in the frame size.
// ReadFrame takes them off the size as it passes them.
constexpr std::int64_t kGroupingSize = 1;
constexpr std::int64_t kDataLengthSize = 4;
// The version 2.4 extended-header size counts its own four bytes.
constexpr std::int64_t kExtendedSizeField = 4;

// The values of the first content byte of a text frame, which ReadTextFrame switches on.
enum TId3TextEncoding : std::uint8_t { kIso88591 = 0, kUtf16Bom = 1, kUtf16BE = 2, kUtf8 = 3 };

// Joins the low seven bits of each of the four bytes into a 28-bit number and drops each byte's
// top bit. The bytes 00 00 02 01 give 2 * 128 + 1 = 257, where a plain big-endian reading would
// give 513. The result is at most 0x0FFFFFFF.
std::uint32_t SyncsafeValue(std::uint32_t raw) {
  return ((raw >> 3) & 0x0FE00000u) | ((raw >> 2) & 0x001FC000u) | ((raw >> 1) & 0x00003F80u) | (raw & 0x7Fu);
}

}  // namespace

// Compares the whole id, case included, so a three-character id can't match the start of a
// four-character one: "TAL" and "TALB" each find their own row, though both are named "Album". The
// returned view points at a string literal and stays valid.
std::string_view Id3FrameName(std::string_view id) {
  const auto it = std::find_if(kId3FrameNames.begin(), kId3FrameNames.end(),
                               [id](const TId3FrameName& row) { return row.Id == id; });
  // ReadFrame takes the empty name as the sign to step over the frame, so a row with an empty name
  // would act like no row at all.
  return it == kId3FrameNames.end() ? std::string_view() : it->Name;
}

// Only the text up to the first ")" decides. "(17)" gives "Rock", and "(4)Eurodisco" gives "Disco"
// with the rest dropped. "17" without brackets, "()" and "(RX)" come back as they are.
std::string TID3::ResolveGenre(std::string_view text) {
  const std::size_t close = text.find(')');
  // "(" first and at least one character before the first ")".
  if (close == std::string_view::npos || close < 2 || text.front() != '(') return std::string(text);
  // The characters between the brackets: for "(17)" close is 3, so two characters are taken from
  // position 1. Text that is no number becomes 0 and is turned down by the next test.
  const std::int32_t number = StrToIntDef(text.substr(1, close - 1), 0);
  // Because 0 also stands for a failed conversion, "(0)" is kept as text and does not become
  // "Blues". The test for zero and below must come before the cast, which would turn a negative
  // number into a huge index.
  if (number <= 0 || static_cast<std::size_t>(number) >= kId3GenreCount) return std::string(text);
  // The index is now 1 to 191, inside the list.
  return std::string(kId3Genres[static_cast<std::size_t>(number)]);
}

// Uses majorVersion_, so ReadHeader must have stored the version first. The same four bytes 00 00
// 02 01 are 257 in version 2.4 and 513 in version 2.3.
std::uint32_t TID3::ReadSize(TStream& stream) {
  const std::uint32_t raw = stream.ReadU32BE();
  return majorVersion_ == 4 ? SyncsafeValue(raw) : raw;
}

// The size from the frame header, which does not count the header itself. It is returned as a
// signed 64-bit value so that ReadFrame can subtract from it without wrapping round.
std::int64_t TID3::ReadFrameSize(TStream& stream) {
  if (majorVersion_ >= 3) return ReadSize(stream);
  // Version 2.2 sizes have three bytes: four are read, the last given back.
  const std::uint32_t raw = ReadSize(stream);
  // The fourth byte already belongs to the frame's content; without the step back the content
  // would start one byte late.
  StreamSkip(stream, -1);
  // Drops that fourth byte, which was read as the lowest one: 00 01 05 followed by any byte gives
  // 0x000105, or 261.
  return raw >> 8;
}

// Checks and reads the ten fixed bytes, then passes over an extended header. On false the stream
// is not set back, so it may stand a few bytes further on, and tagSize is not set.
bool TID3::ReadHeader(TStream& stream, std::uint32_t& tagSize) {
  // Cleared first, so that an object used again on data without a tag does not keep the version of
  // the tag before.
  majorVersion_ = 0;
  revision_ = 0;
  // Tested before the first read, so the fixed header can't be cut short by the end of the data.
  if (stream.Remaining() < kHeaderSize) return false;
  if (stream.ReadBytes(kMagic.size()) != kMagic) return false;
  majorVersion_ = stream.ReadU8();
  // The version is already stored at this point, so MajorVersion() also reports one that is
  // refused here.
  if (majorVersion_ == 0 || majorVersion_ > kMaxMajorVersion) return false;
  revision_ = stream.ReadU8();
  const std::uint8_t flags = stream.ReadU8();
  // The tag size is syncsafe in every version.
  tagSize = SyncsafeValue(stream.ReadU32BE());
  // The version test is needed because in version 2.2 this flag bit means compression, not an
  // extended header.
  if (majorVersion_ >= 3 && (flags & kExtendedHeaderFlag) != 0) {
    // Goes through ReadSize because this size, unlike the tag size, is syncsafe only in version
    // 2.4.
    const std::int64_t extendedSize = ReadSize(stream);
    // The four size bytes have just been read. Version 2.4 counts them, so a size of 6 leaves 2
    // bytes to pass; version 2.3 does not, so a size of 6 leaves 6.
    StreamSkip(stream, majorVersion_ == 4 ? extendedSize - kExtendedSizeField : extendedSize);
  }
  return true;
}

// Without a valid header it returns with no value stored. Otherwise the stream ends up just after
// the window, wherever in it the frame walk stopped.
void TID3::LoadFromStream(TStream& stream) {
  std::uint32_t tagSize = 0;
  if (!ReadHeader(stream, tagSize)) return;
  // The frames are read through a window onto the stream, not a copy: a tag
  // that holds a large picture costs one seek over it.
  const std::int64_t start = stream.Position();
  // The tag size comes from the file and may claim more than is there; the smaller of the two
  // bounds the window.
  const std::int64_t length = std::min<std::int64_t>(tagSize, stream.Remaining());
  // The window also keeps a frame with a wrong size from reading on into the data behind the tag.
  TStreamWindow tag(stream, start, length);
  // The end test comes first, since a tag without padding ends right after its last frame and
  // there is no further id to read. All the work is in the condition, so the body is empty.
  while (!StreamAtEnd(tag) && ReadFrame(tag)) {
  }
  // Counted from the start of the window, so padding left unread is passed over too.
  stream.Seek(start + length);
}

// Reads the header, adjusts the size for the extra bytes and then either skips or stores the
// frame. Both ways leave the position at the end of the size the header gave, so the next call
// starts at the next frame. A skipped frame returns true as well, because false would end the
// whole walk.
bool TID3::ReadFrame(TStream& tag) {
  const std::string id = tag.ReadBytes(majorVersion_ <= 2 ? 3 : 4);
  // Frame ids don't start with a zero byte; one here means the padding has begun and no more
  // frames follow.
  if (!id.empty() && id.front() == '\0') return false;
  // Signed: the bytes taken off for grouping and data length may make it
  // negative, and the frame then reads nothing.
  std::int64_t size = ReadFrameSize(tag);
  bool skip = false;
  // Version 2.2 frames have no flag bytes; their content follows the size directly.
  if (majorVersion_ >= 3) {
    tag.ReadU8();  // status flags, not used
    const std::uint8_t format = tag.ReadU8();
    const bool v4 = majorVersion_ == 4;
    // Picks the bit by version. Testing 0x40 on a version 2.3 frame would take an encrypted frame
    // for a grouped one.
    if ((format & (v4 ? kV4Grouping : kV3Grouping)) != 0) {
      StreamSkip(tag, kGroupingSize);
      // Position and size move by the same amount in opposite directions, so their sum stays the
      // end of the frame. A frame of size 0 with this flag gets size -1, and the later skip goes
      // back over the one byte passed.
      size -= kGroupingSize;
    }
    if (v4 && (format & kV4DataLength) != 0) {
      StreamSkip(tag, kDataLengthSize);
      size -= kDataLengthSize;
    }
    // The content of such a frame is not plain text, so it is stepped over even when its id has a
    // name.
    skip = (format & (v4 ? kV4Compressed | kV4Encrypted : kV3Compressed | kV3Encrypted)) != 0;
  }
  const std::string_view name = Id3FrameName(id);
  if (name.empty() || skip) {
    // Seeks without reading, so the length of the frame does not matter. A negative size moves
    // back to the end of the frame header.
    StreamSkip(tag, size);
    return true;
  }
  std::string text = ReadTextFrame(tag, size);
  // Only the version 2.3 and 2.4 genre is resolved, not the version 2.2 "TCO".
  if (id == "TCON") text = ResolveGenre(text);
  // Stored under the readable name, not the id, so "TIT2" and the version 2.2 "TT2" both fill
  // "Title".
  SetValue(name, text);
  return true;
}

// The first byte gives the encoding and the rest is the text, returned as UTF-8. The size includes
// the encoding byte and may be zero or negative; the text is then empty.
std::string TID3::ReadTextFrame(TStream& tag, std::int64_t size) {
  const std::int64_t start = tag.Position();
  const std::uint8_t encoding = tag.ReadU8();
  // The bytes after the encoding byte, at most what the tag still holds (the
  // window's reads are bounded by it as well).
  const std::int64_t left = tag.Remaining();
  // For a size of 11 this is 10 bytes, or fewer if the tag ends before. A size of 0 would give -1
  // and is raised to 0, which keeps the cast to unsigned from making a huge length. The upper
  // bound fits 32 bits, as a tag size has at most 28.
  const auto n = static_cast<std::uint32_t>(std::clamp<std::int64_t>(size - 1, 0, left));
  std::string text;
  switch (encoding) {
    case kIso88591: text = ReadAnsiString(tag, n); break;
    case kUtf16Bom: text = ReadUTF16BOMString(tag, n); break;
    case kUtf16BE: text = ReadUTF16BEString(tag, n); break;
    case kUtf8: text = ReadUTF8String(tag, n); break;
    // An unknown encoding byte leaves the text empty; the seek below still passes the content.
    default: break;
  }
  // Sets the position from the frame size, not from what was read. This matters for an unknown
  // encoding, and for a size of 0, where the encoding byte read above was already part of what
  // follows.
  tag.Seek(OffsetAdd(start, size));
  return text;
}

}  // namespace brix
