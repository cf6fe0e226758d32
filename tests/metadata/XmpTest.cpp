// XMP packets built in the test: wrapper and encoding detection, element and
// attribute forms, lists and structures, text that is not XML, deep nesting;
// extended XMP chunks in and out of order, with a wrong GUID, and with
// lengths that would ask for more memory than the chunks hold.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <map>
#include <string>

#include "metadata/Xmp.h"
#include "support/AllocProbe.h"
#include "support/ByteWriter.h"
#include "support/ReadCountStream.h"

namespace brix {
namespace {

using testing::ByteWriter;
using namespace std::string_literals;

// The text opened here is closed by kRdfClose in reverse order. Only the x and rdf prefixes are
// declared, so each description must declare the prefixes of its own properties.
constexpr const char* kRdfOpen =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
constexpr const char* kRdfClose = "</rdf:RDF></x:xmpmeta>";
// The begin value holds the three bytes of the UTF-8 byte order mark, which is how a packet states
// its encoding. The hex escape ends at the quote, since a quote is no hex digit.
constexpr const char* kHeaderUtf8Bom = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>";
constexpr const char* kTrailer = "<?xpacket end='w'?>";

// One description with the attributes and child elements given.
std::string Body(const std::string& attributes, const std::string& elements) {
  // The explicit std::string makes the chain of + legal, as two C strings cannot be added. The
  // blank before the attributes separates them from the namespace declarations; with no attributes
  // it is harmless white space in the tag.
  return std::string(kRdfOpen) +
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
         "xmlns:xmp='http://ns.adobe.com/xap/1.0/' " +
         attributes + ">" + elements + "</rdf:Description>" + kRdfClose;
}

// The blank lines between body and trailer imitate the padding that writers leave for editing in
// place, so it must not disturb the parse.
std::string Wrapped(const std::string& body) { return kHeaderUtf8Bom + body + "\n   \n" + kTrailer; }

// Writes code unit by code unit and adds no byte order mark of its own; the only mark in the
// result is a U+FEFF in the text, which comes out as FE FF or FF FE.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  ByteWriter w;
  for (const char16_t unit : text) w.u16(static_cast<std::uint16_t>(unit), bigEndian);
  return w.str();
}

// One row of the table in Packets. The expected map names only the keys to look at: a value stored
// under another key goes unnoticed.
struct XmpCase {
  const char* name;
  std::string packet;
  // Expected GetValue per key; "" means no value.
  std::map<std::string, std::string> expect;
};

// Uses EXPECT and not ASSERT, so one wrong key does not hide the others; the key is printed
// because the comparison alone shows just the values.
void Check(const TMetaData& reader, const std::map<std::string, std::string>& expect) {
  for (const auto& [key, value] : expect) EXPECT_EQ(reader.GetValue(key), value) << key;
}

// Each row goes through a new reader and is queried by property name without its prefix. Rows that
// yield nothing must still load without an exception: unusable data is passed over quietly, while
// broken XML throws, as TextThatIsNotXmlThrows checks.
TEST(XmpTest, Packets) {
  const std::string creatorSeq =
      "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>";
  const std::string ratingAttr = "xmp:Rating='5'";
  // Mixes both notations in one description: the rating as an attribute, the creator as an element
  // holding a list. Both must be found in the same pass.
  const std::string spec = Body(ratingAttr, creatorSeq);
  // One text serves both byte orders, since Utf16 turns its U+FEFF into the matching mark. The
  // non-ASCII letters show that the values themselves are converted, not just the ASCII markup.
  const std::u16string utf16Packet =
      u"<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
      u"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      u"<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='image/jpeg'>"
      u"<dc:source>Zo\u00EB \u6771\u4EAC</dc:source></rdf:Description></rdf:RDF></x:xmpmeta>"
      u"<?xpacket end='w'?>";
  // Source comes from an element and format from an attribute, so conversion is checked on both
  // paths.
  const std::map<std::string, std::string> utf16Values = {{"source", "Zo\u00EB \u6771\u4EAC"},
                                                          {"format", "image/jpeg"}};

  // Rows with zero bytes need the s suffix, because a plain C string would end at the first zero.
  // In the row with empty items the list is "", x, "", y: the first adds nothing, x starts the
  // value, and each later item brings its separator even when empty, giving "x, , y". The row with
  // "<not xml" after the trailer would throw if the text were not cut there.
  const XmpCase cases[] = {
      {"sequence element and rating attribute", Wrapped(spec), {{"creator", "A, B"}, {"rating", "5"}}},
      {"element value wins over an attribute of the same name",
       Wrapped(Body(ratingAttr, "<xmp:Rating>3</xmp:Rating>")),
       {{"rating", "3"}}},
      {"language alternatives joined, default first as written",
       Wrapped(Body("",
                    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>One</rdf:li>"
                    "<rdf:li xml:lang='de'>Two</rdf:li></rdf:Alt></dc:title>")),
       {{"title", "One, Two"}}},
      {"UTF-16 big-endian packet", Utf16(utf16Packet, true), utf16Values},
      {"UTF-16 little-endian packet", Utf16(utf16Packet, false), utf16Values},
      {"empty begin value reads as UTF-8",
       "<?xpacket begin=\"\" id='x'?>" + Body("", "<dc:format>raw</dc:format>") + kTrailer,
       {{"format", "raw"}}},
      {"UTF-8 mark before the header is no part of the text",
       "\xEF\xBB\xBF" + Wrapped(spec),
       {{"creator", "A, B"}}},
      {"8-bit packet after a zero byte yields nothing",
       "\0"s + Wrapped(spec),
       {{"creator", ""}, {"rating", ""}}},
      {"UTF-32 mark refuses the packet",
       "<?xpacket begin='\0\0\xFE\xFF'?>"s + spec + kTrailer,
       {{"creator", ""}}},
      {"header without trailer yields nothing", kHeaderUtf8Bom + spec, {{"creator", ""}}},
      {"bare xmpmeta without trailer is read whole", spec, {{"creator", "A, B"}, {"rating", "5"}}},
      {"bare xmpmeta cut at a trailer", spec + kTrailer + "<not xml", {{"creator", "A, B"}}},
      {"blank before the header yields nothing", " " + Wrapped(spec), {{"creator", ""}}},
      {"other text yields nothing", "<rdf:RDF/>", {{"about", ""}}},
      {"older xapmeta wrapper and rdf:Work",
       Wrapped("<x:xapmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='r'><rdf:Work><dc:rights "
               "xmlns:dc='d'>Mine</dc:rights></rdf:Work></rdf:RDF></x:xapmeta>"),
       {{"rights", "Mine"}}},
      {"namespace declarations and an empty about store nothing; a plain xmlns does",
       Wrapped(Body("xmlns='urn:default' xmp-a_b:cre-ate_date='2021'", "")),
       {{"about", ""}, {"dc", ""}, {"xmlnsdc", ""}, {"xmlns", "urn:default"}, {"CreAteDate", "2021"}}},
      {"structure fields: the last one only",
       Wrapped(Body("",
                    "<xmp:Flash rdf:parseType='Resource'><xmp:Fired>False</xmp:Fired>"
                    "<xmp:Mode>2</xmp:Mode></xmp:Flash>")),
       {{"flash", "2"}, {"fired", ""}}},
      {"structured items run their fields together",
       Wrapped(Body("",
                    "<xmp:History><rdf:Seq><rdf:li><xmp:Action>saved</xmp:Action><xmp:When>2021</xmp:When>"
                    "</rdf:li><rdf:li><xmp:Action>edited</xmp:Action></rdf:li></rdf:Seq></xmp:History>")),
       {{"history", "saved2021, edited"}}},
      {"empty leading items add no separator, later ones do",
       Wrapped(Body("",
                    "<dc:subject><rdf:Bag><rdf:li/><rdf:li>x</rdf:li><rdf:li/><rdf:li>y</rdf:li>"
                    "</rdf:Bag></dc:subject>")),
       {{"subject", "x, , y"}}},
      {"a comment as the last child gives an empty value",
       Wrapped(Body("", "<dc:rights>text<!-- note --></dc:rights><dc:source><!-- c --></dc:source>")),
       {{"rights", ""}, {"source", ""}}},
      {"CDATA and escaped text",
       Wrapped(Body("dc:b='&amp;'", "<dc:a><![CDATA[<b>]]></dc:a>")),
       {{"a", "<b>"}, {"b", "&"}}},
      {"trailing blanks trimmed, empty values store nothing",
       Wrapped(Body("dc:t='kept  '", "<dc:e></dc:e><dc:f/>")),
       {{"t", "kept"}, {"e", ""}, {"f", ""}}},
      {"first description wins",
       Wrapped(std::string(kRdfOpen) +
               "<rdf:Description dc:k='first' xmlns:dc='d'/>"
               "<rdf:Description xmlns:dc='d'><dc:k>second</dc:k><dc:l>only</dc:l>"
               "</rdf:Description>" +
               kRdfClose),
       {{"k", "first"}, {"l", "only"}}},
      {"undeclared prefixes pass",
       "<x:xmpmeta><rdf:RDF><rdf:Description q:z='1'/></rdf:RDF></x:xmpmeta>",
       {{"z", "1"}}},
  };
  for (const XmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The catalog lives outside the reader, so a new TXmp alone would not keep one row's keys from
    // reaching the next.
    ResetMetaKeyCatalogForTesting();
    TXmp xmp;
    TMemoryStream stream(c.packet);
    ASSERT_NO_THROW(xmp.LoadFromStream(stream));
    Check(xmp, c.expect);
  }
}

// Detection only peeks: the caller reads the packet from the same position afterwards, so the
// position is checked for accepted and refused text alike.
TEST(XmpTest, EncodingDetectionLeavesTheStreamWhereItWas) {
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
    TTextEncoding encoding;
  };
  // The two headers differ in quote character as well as byte order, so both kinds of quote are
  // covered. Seventeen code units, 34 bytes, precede the mark; the row cut to 33 bytes therefore
  // ends halfway through the opening quote and falls back to UTF-8.
  const std::string le = Utf16(u"<?xpacket begin='\uFEFF'", false);
  const std::string be = Utf16(u"<?xpacket begin=\"\uFEFF\"", true);
  const Case cases[] = {
      {"UTF-8 mark", "<?xpacket begin='\xEF\xBB\xBF'", true, TTextEncoding::Utf8},
      {"little-endian", le, true, TTextEncoding::Utf16LE},
      {"big-endian", be, true, TTextEncoding::Utf16BE},
      {"UTF-32 mark", "<?xpacket begin='\0\0\xFE\xFF'"s, false, TTextEncoding::Utf8},
      {"header cut short", "<?xpacket begin=", true, TTextEncoding::Utf8},
      {"little-endian cut before its mark", le.substr(0, 33), true, TTextEncoding::Utf8},
      {"empty", "", true, TTextEncoding::Utf8},
      {"one zero byte", "\0"s, true, TTextEncoding::Utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 3 tells a restored position from a rewind to 0, and shows that the header is
    // looked for at the current position.
    TMemoryStream stream("pad" + c.bytes);
    stream.Seek(3);
    // No row expects Ansi, so a detection that accepts without setting the encoding fails.
    TTextEncoding encoding = TTextEncoding::Ansi;
    EXPECT_EQ(TXmp::DetectEncoding(stream, encoding), c.accepted);
    // For refused text the encoding is not compared; only the return value and the position count.
    if (c.accepted) {
      EXPECT_EQ(encoding, c.encoding);
    }
    EXPECT_EQ(stream.Position(), 3);
  }
}

TEST(XmpTest, TextThatIsNotXmlThrows) {
  // The first two have no packet header or trailer and are parsed whole. In the second, dc:a is
  // still open when the end tag of the description arrives.
  const std::string cases[] = {
      Body("", "<dc:a>x</dc:b>"),          // mismatched
      Body("", "<dc:a>x"),                 // unclosed
      Wrapped(Body("", "<dc:a>x</dc:a")),  // cut tag
  };
  for (const std::string& packet : cases) {
    SCOPED_TRACE(packet);
    TXmp xmp;
    TMemoryStream stream(packet);
    EXPECT_THROW(xmp.LoadFromStream(stream), EXmlParseError);
    // A failed parse must leave no partial values behind.
    EXPECT_EQ(xmp.Values.Count(), 0u);
  }
}

// A packet is read whole, so data larger than any packet (a box or chunk
// whose size runs far into a large file) is not read at all; data of the
// limit is.
TEST(XmpTest, DataOverTheBlockLimitIsNotRead) {
  const std::string packet = Wrapped(Body("dc:format='x'", ""));
  // Packet plus zeros comes to exactly the limit for room, and to one byte more for room + 1, so
  // the loop tests both sides of the boundary.
  const std::int64_t room = TMetaData::kMaxBlockSize - static_cast<std::int64_t>(packet.size());
  for (const std::int64_t zeros : {room, room + 1}) {
    SCOPED_TRACE(zeros);
    TXmp xmp;
    testing::TReadCountStream stream(packet, zeros);
    // Created before the load so that it sees the load's allocations; only the oversized case
    // looks at it.
    testing::AllocationProbe probe;
    if (zeros == room) {
      // The zeros after the trailer are cut off with it.
      ASSERT_NO_THROW(xmp.LoadFromStream(stream));
      EXPECT_EQ(xmp.GetValue("format"), "x");
    } else {
      xmp.LoadFromStream(stream);
      // Zero bytes read means that the size alone decides: not even the header is looked at,
      // although a valid packet stands at the start.
      EXPECT_EQ(stream.BytesRead(), 0);
      EXPECT_LT(probe.Largest(), testing::kOneMiB);
      EXPECT_EQ(xmp.Values.Count(), 0u);
    }
  }
}

// A walk that recursed once per level could exhaust the stack at this depth. The second property
// shows that the rest of the description is still read.
TEST(XmpTest, DeeplyNestedPropertyEnds) {
  constexpr int kDepth = 100000;
  std::string nested;
  for (int i = 0; i < kDepth; ++i) nested += "<n>";
  nested += "deep";
  for (int i = 0; i < kDepth; ++i) nested += "</n>";
  TXmp xmp;
  TMemoryStream stream(Wrapped(Body("dc:after='kept'", "<dc:d>" + nested + "</dc:d>")));
  ASSERT_NO_THROW(xmp.LoadFromStream(stream));
  EXPECT_EQ(xmp.GetValue("d"), "deep");
  EXPECT_EQ(xmp.GetValue("after"), "kept");
}

// ---- extended XMP ----

std::string Md5Hex(const std::string& text) {
  // The buffer fits any digest OpenSSL offers; EVP_Digest sets length to the bytes used, 16 for
  // MD5, which gives the 32 digits of a GUID.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "A7".
    hex += "0123456789ABCDEF"[digest[i] >> 4];
    hex += "0123456789ABCDEF"[digest[i] & 15];
  }
  return hex;
}

// Builds a 40-byte header, made of the GUID, the full length and the offset, both big-endian, and
// then the data. The GUID is written as given, so callers must pass 32 characters for the numbers
// to land in their places.
std::string Chunk(const std::string& guid, std::uint32_t fullLength, std::uint32_t offset,
                  std::string_view data) {
  return ByteWriter().bytes(guid).be32(fullLength).be32(offset).bytes(data).str();
}

// Each chunk gets a stream of its own; what links the chunks is the state the reader keeps between
// calls.
void Feed(TXmpExtended& reader, const std::string& chunk) {
  TMemoryStream stream(chunk);
  reader.LoadFromStream(stream);
}

// The extended text and its three chunks.
struct ExtendedText {
  // The order of these three members matters: guid and size are computed from text, and members
  // are initialised in the order of declaration.
  std::string text = Body("", "<dc:description>" + std::string(300, 'd') + "</dc:description>");
  std::string guid = Md5Hex(text);
  std::uint32_t size = static_cast<std::uint32_t>(text.size());

  // The GUID is a parameter so that correct data can be sent under a wrong or differently written
  // one.
  std::string Part(int i, const std::string& withGuid) const {
    const std::uint32_t third = size / 3;
    const std::uint32_t from = third * static_cast<std::uint32_t>(i);
    // The last part runs to the end and takes the remainder of the division: a size of 1000 would
    // give 0 to 333, 333 to 666 and 666 to 1000.
    const std::uint32_t to = i == 2 ? size : from + third;
    return Chunk(withGuid, size, from, std::string_view(text).substr(from, to - from));
  }
  std::string Part(int i) const { return Part(i, guid); }
};

TEST(XmpExtendedTest, ChunksAreReadOnceAllHaveArrived) {
  const ExtendedText x;
  std::string lowerGuid;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (const char c : x.guid) lowerGuid += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string description(300, 'd');
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string expected;  // after the last chunk
  };
  // A repeated chunk must not count twice: by summed lengths, the last part twice plus the first
  // would already look complete. The chunk past the end carries 12 bytes from size - 2, so it
  // would end 10 beyond the text and the last third stays missing. In the splitting and mending
  // rows the text is fully covered before it is right, so a failed digest must leave room for
  // another try.
  const Case cases[] = {
      {"in order", {x.Part(0), x.Part(1), x.Part(2)}, description},
      {"reordered 2-1-3", {x.Part(1), x.Part(0), x.Part(2)}, description},
      {"GUID in lower case", {x.Part(0, lowerGuid), x.Part(1, lowerGuid), x.Part(2, lowerGuid)}, description},
      {"a chunk sent twice", {x.Part(2), x.Part(2), x.Part(0), x.Part(1)}, description},
      {"wrong GUID",
       {x.Part(0, std::string(32, 'A')), x.Part(1, std::string(32, 'A')), x.Part(2, std::string(32, 'A'))},
       ""},
      {"chunk missing", {x.Part(0), x.Part(2)}, ""},
      {"chunk past the full length ignored",
       {x.Part(0), x.Part(1), Chunk(x.guid, x.size, x.size - 2, "</x:xmpmeta>")},
       ""},
      {"full length above 64 MiB ignored", {Chunk(x.guid, TXmpExtended::kMaxFullLength + 1, 0, x.text)}, ""},
      {"a chunk inside an older one splits it",
       {Chunk(x.guid, x.size, 0, std::string(x.size, 'x')), Chunk(x.guid, x.size, 10, x.text.substr(10, 20)),
        x.Part(0), x.Part(1), x.Part(2)},
       description},
      {"a corrupt chunk mended by a later one",
       {x.Part(0), Chunk(x.guid, x.size, 0, "xxxx"), x.Part(1), x.Part(2), x.Part(0)},
       description},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMetaKeyCatalogForTesting();
    TXmpExtended reader;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      Feed(reader, c.chunks[i]);
      // Covers texts with gaps as well as complete ones whose digest is still wrong; neither may
      // yield values.
      if (i + 1 < c.chunks.size()) {
        EXPECT_EQ(reader.Values.Count(), 0u) << "read early, after chunk " << i;
      }
    }
    EXPECT_EQ(reader.GetValue("description"), c.expected);
    // After a successful read the collected bytes must be released. Rows that fail may still hold
    // chunks, so nothing is asked of them.
    if (!c.expected.empty()) {
      EXPECT_EQ(reader.Children.Count(), 0u) << "the values sit in the reader itself";
      EXPECT_EQ(reader.HeldBytes(), 0u);
    }
  }
}

TEST(XmpExtendedTest, ANewFullLengthDropsTheBytesBeyondIt) {
  const ExtendedText x;
  TXmpExtended reader;
  // The last chunk first, under a longer text; then the text shrinks to its
  // real length (dropping the bytes past it) and the other chunks arrive.
  Feed(reader, Chunk(x.guid, x.size + 100, x.size - 10, std::string(50, 'z')));
  // The 50 bytes run from size - 10 to size + 40, which fits the longer length announced with
  // them.
  EXPECT_EQ(reader.HeldBytes(), 50u);
  Feed(reader, x.Part(0));
  // The shorter length cuts off the 40 bytes past the end; the 10 before it stay, next to the
  // first third.
  EXPECT_EQ(reader.HeldBytes(), 10u + x.size / 3);
  Feed(reader, x.Part(1));
  // This part must overwrite the 10 remaining z bytes, or the digest would not match.
  Feed(reader, x.Part(2));
  EXPECT_EQ(reader.GetValue("description"), std::string(300, 'd'));
  // A chunk after a successful read starts a new text.
  Feed(reader, x.Part(0));
  // Just the new chunk is held, so nothing of the finished text is left to complete it.
  EXPECT_EQ(reader.HeldBytes(), x.size / 3);
}

TEST(XmpExtendedTest, MemoryFollowsTheBytesReceived) {
  struct Case {
    const char* name;
    std::uint32_t fullLength;
    std::uint32_t offset;
  };
  // In the second row offset plus length wraps in 32 bits: 0xFFFFFFF0 + 1000 becomes 984, which
  // would pass a check done in that width. The third ends exactly at the permitted length, so it
  // shows that even an acceptable offset must not cause a buffer of the full size.
  const Case cases[] = {
      {"4 GiB announced", 0xFFFFFFFFu, 0},
      {"offset plus length past 4 GiB", 0xFFFFFFFFu, 0xFFFFFFF0u},
      {"64 MiB announced, chunk near its end", TXmpExtended::kMaxFullLength,
       TXmpExtended::kMaxFullLength - 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXmpExtended reader;
    testing::AllocationProbe probe;
    Feed(reader, Chunk(std::string(32, '0'), c.fullLength, c.offset, std::string(1000, 'x')));
    EXPECT_LT(probe.Largest(), testing::kOneMiB);
  }
}

// A complete text whose digest does not match is hashed again by every chunk
// that rewrites it, but only until the reader's budget is spent: a file of
// endless chunks costs a bounded amount of hashing. Texts read before stay.
TEST(XmpExtendedTest, HashingIsBounded) {
  constexpr std::uint32_t kSize = 16u << 20;
  // The number of whole texts of this size that fit into the hashing budget.
  constexpr std::uint64_t kHashes = TXmpExtended::kMaxHashedBytes / kSize;
  const ExtendedText x;
  TXmpExtended reader;
  // A good text is read first, so that the end can show that its value outlives the failures.
  for (int i = 0; i < 3; ++i) Feed(reader, x.Part(i));
  ASSERT_EQ(reader.GetValue("description"), std::string(300, 'd'));
  const std::string whole = Chunk(std::string(32, 'A'), kSize, 0, std::string(kSize, 'x'));
  // Four more rounds than the budget could pay for, so the limit is certain to be reached.
  for (std::uint64_t i = 0; i < kHashes + 4; ++i) Feed(reader, whole);
  EXPECT_LE(reader.HashedBytes(), TXmpExtended::kMaxHashedBytes);
  // Up to one text's worth may stay unspent, as a remainder smaller than the text cannot pay for
  // another hash. The lower bound also rules out a reader that gives up early.
  EXPECT_GE(reader.HashedBytes(), TXmpExtended::kMaxHashedBytes - kSize);
  // The same range sent again replaces the held bytes instead of adding to them.
  EXPECT_EQ(reader.HeldBytes(), kSize);
  EXPECT_EQ(reader.GetValue("description"), std::string(300, 'd'));
}

TEST(XmpExtendedTest, ShortChunkHeaderThrows) {
  TXmpExtended reader;
  // One byte short of the 40-byte header.
  EXPECT_THROW(Feed(reader, std::string(39, '0')), EStreamReadError);
}

TEST(XmpExtendedTest, MainPacketAnswersBeforeTheExtendedText) {
  const ExtendedText x;
  TMetaData jpeg;
  // The extended reader is added and filled first, so an answer by order of arrival would pick the
  // wrong text; the priorities have to decide.
  TXmpExtended& extended = jpeg.Children.GetOrAdd<TXmpExtended>(kXmpExtendedChildPriority);
  for (int i = 0; i < 3; ++i) Feed(extended, x.Part(i));
  // The reference to the extended reader is used again below, so adding this child must not move
  // the other one.
  TXmp& main = jpeg.Children.GetOrAdd<TXmp>(kXmpChildPriority);
  TMemoryStream packet(Wrapped(Body("dc:description='main'", "<dc:only>main only</dc:only>")));
  main.LoadFromStream(packet);
  EXPECT_EQ(jpeg.GetValue("description"), "main");
  EXPECT_EQ(jpeg.GetValue("only"), "main only");
  // The main packet only takes precedence in the parent's answer; the extended reader's own value
  // is not overwritten.
  EXPECT_EQ(extended.GetValue("description"), std::string(300, 'd'));
}

}  // namespace
}  // namespace brix
