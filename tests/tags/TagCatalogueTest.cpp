// The tag registry: the table's size, names and flags, and the keys the
// parser builds from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/Exceptions.h"
#include "tags/CounterTags.h"
#include "tags/ItemTags.h"
#include "tags/TagCatalogue.h"

namespace brix {
namespace {

// Pins the tag table and the parser keys built from it. The table is first checked on its own,
// then a new parser is compared with it row by row, and finally single flags and shared handlers
// are looked up by name. The counts hang together: 121 rows, 14 of which also get a key without
// blanks, make 135 keys, so adding a row means changing these numbers and the parser tests' 135 as
// well.
TEST(TagCatalogue, TableInvariants) {
  const auto table = TagCatalogue();
  ASSERT_EQ(table.size(), 121u);
  EXPECT_STREQ(table.front().Name, "ext");
  EXPECT_STREQ(table.back().Name, "filetype");
  std::set<std::string> names;
  std::size_t withoutBlanks = 0;
  for (const TTagCatalogueEntry& entry : table) {
    const std::string name = entry.Name;
    EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
    EXPECT_NE(entry.Handler, nullptr) << name;
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name.front(), ' ') << name;
    EXPECT_NE(name.back(), ' ') << name;
    // Patterns are lowered before the lookup, ":" starts the parameters and angle brackets delimit
    // the tag, so a name containing one of these could not be reached from a pattern.
    for (char c : name) {
      EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
      EXPECT_EQ(name.find_first_of(":<>"), std::string::npos) << name;
    }
    // A joined twin makes sense only for a name with a blank; for other names it would equal the
    // name itself and collide with it.
    if (entry.AlsoWithoutBlanks) {
      EXPECT_NE(name.find(' '), std::string::npos) << name;
      ++withoutBlanks;
    }
  }
  EXPECT_EQ(withoutBlanks, 14u);
}

TEST(TagCatalogue, ParserRegistersEveryRowAndItsJoinedTwin) {
  TTagParser parser;
  EXPECT_EQ(parser.Count(), 135u);
  for (const TTagCatalogueEntry& entry : TagCatalogue()) {
    const TTagMethod* method = parser.Find(entry.Name);
    // ASSERT and not EXPECT, because the next lines dereference the pointer.
    ASSERT_NE(method, nullptr) << entry.Name;
    EXPECT_EQ(method->Handler, entry.Handler) << entry.Name;
    EXPECT_EQ(method->IsNumeric, entry.IsNumeric) << entry.Name;
    std::string joined;
    // Builds the twin's key by dropping the blanks, "num files" to "numfiles". Rows without the
    // flag must have no such key.
    for (const char* c = entry.Name; *c != '\0'; ++c)
      if (*c != ' ') joined += *c;
    const TTagMethod* twin = parser.Find(joined);
    if (entry.AlsoWithoutBlanks) {
      ASSERT_NE(twin, nullptr) << joined;
      EXPECT_EQ(twin->Handler, entry.Handler);
      EXPECT_EQ(twin->IsNumeric, entry.IsNumeric);
    } else if (joined != entry.Name) {
      EXPECT_EQ(twin, nullptr) << joined;
    }
  }
  EXPECT_EQ(parser.Find("Name"), nullptr);  // keys are exact
  // A name that is already taken is refused, so a later registration cannot silently replace a
  // handler.
  EXPECT_THROW(parser.AddTag("name", TagName, false, false), Exception);
  // The joined twin of a new name may collide too.
  EXPECT_THROW(parser.AddTag("n umitems", TagName, true, false), Exception);
}

TEST(TagCatalogue, FlagsStandAsRegistered) {
  TTagParser parser;
  struct Case {
    const char* name;
    bool numeric;
  };
  // The flag decides whether the parser pads the result, and it differs between close relatives
  // such as "gps lat" and "gps lng". It cannot be derived from the name.
  const Case cases[] = {
      {"gps lat", true},       {"gps lng", false},
      {"gps alt", false},      {"gps lat sec", true},
      {"hour created", false}, {"hour modified", true},
      {"unixtimestamp", true}, {"unixtimestamp created", false},
      {"filesize text", true}, {"inc alpha", false},
      {"inc nr", true},        {"rand", true},
      {"rand str", false},     {"img dateoriginal", false},
      {"num files", true},     {"ext", false},
  };
  // Find returns null for an unknown name and the result is used unchecked, so list only
  // registered names here.
  for (const Case& c : cases) EXPECT_EQ(parser.Find(c.name)->IsNumeric, c.numeric) << c.name;
  // Names that share a handler give the same values.
  EXPECT_EQ(parser.Find("folder name")->Handler, parser.Find("dirname")->Handler);
  EXPECT_EQ(parser.Find("audio track")->Handler, parser.Find("id3 track")->Handler);
  EXPECT_EQ(parser.Find("video date year")->Handler, parser.Find("img year")->Handler);
  EXPECT_EQ(parser.Find("filesize b")->Handler, parser.Find("filesize")->Handler);
  EXPECT_EQ(parser.Find("incnrdir")->Handler, TagIncNrdir);
  // Twins are registered only where the table says so.
  EXPECT_EQ(parser.Find("imgsubsec"), nullptr);
  EXPECT_EQ(parser.Find("gpslat"), nullptr);
}

}  // namespace
}  // namespace brix
