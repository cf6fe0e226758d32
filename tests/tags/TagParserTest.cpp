// The tag parser: preparing and checking patterns, splitting parameters,
// expanding tags (registered names, the rest after a blank, unknown names),
// numeric padding, sanitising, and what a failing tag leaves behind.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/IntegerText.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

// Tests the parser from preparing a pattern to the expanded text. Some tests call single steps
// directly, such as splitting, padding, sanitising and date formatting; others run the
// program-wide parser, or a local one to which small test handlers are added so that the shared
// one stays unchanged. The fixture supplies an item that needs no file on disk, with its folder's
// counts already remembered in the run.
class TagParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item = TRenInfo("/photos/trip/photo.JPG", true);
    // Stores 0 folders and 7 files under the item's path, so "<num files>" gives 7 without reading
    // a disk. The item must be set first, since its path is the key.
    run.FolderCounts.Remember(item.Path(), {0, 7});
  }
  std::string Expand(const std::string& pattern) {
    return ReplaceTags(run, NormalizeTags(run, pattern), 0, item);
  }

  TRunContext run;
  TRenInfo item;
};

TEST_F(TagParserTest, PrepareLowersTagNamesOnlyAndDropsControlCharacters) {
  // Lowering starts at "<" and stops at the first ":" or ">", so parameters such as "YYYY-MM" keep
  // their case. It needs no closing bracket: in "A>B<C" the last letter is lowered. Control
  // characters disappear even inside a tag name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Plain Text", "Plain Text"},
      {"<Inc Nr:1>", "<inc nr:1>"},
      {"<Date:YYYY-MM>", "<date:YYYY-MM>"},
      {"<A:B:C>", "<a:B:C>"},
      {"A>B<C", "A>B<c"},
      {"<X>Y<Z>", "<x>Y<z>"},
      {"a\tb<N\nUM\r Files>\x01", "ab<num files>"},
      {"<\xC3\x84XT>", "<\xC3\x84xt>"},  // bytes of multi-byte characters unchanged
  };
  TTagParser parser;
  for (const auto& [pattern, prepared] : cases) EXPECT_EQ(parser.Prepare(run, pattern), prepared) << pattern;
}

TEST_F(TagParserTest, PrepareReseedsForNonEmptyPatternsAndAlwaysForgetsRandomValues) {
  TTagParser parser;
  run.Counters.UsedRandomValues = {1, 2};
  // A copy of the generator's state. Comparing it afterwards shows that preparing an empty pattern
  // did not reseed, although the used values were forgotten.
  const std::mt19937_64 before = TagRandom(run);
  parser.Prepare(run, "");
  EXPECT_TRUE(run.Counters.UsedRandomValues.empty());
  EXPECT_TRUE(TagRandom(run) == before);

  // Two Prepares within one millisecond still seed differently.
  parser.Prepare(run, "<rand>");
  const auto first = TagRandom(run)();
  run.Counters.UsedRandomValues = {3};
  parser.Prepare(run, "<rand>");
  EXPECT_NE(TagRandom(run)(), first);
  EXPECT_TRUE(run.Counters.UsedRandomValues.empty());
}

TEST_F(TagParserTest, ValidateComparesTheCountsOfAngleBrackets) {
  // Only the numbers of "<" and ">" are compared, not their order: "x>y<z" passes with one of
  // each, while "<<a>" has two against one and fails.
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"", 100}, {"abc", 100}, {"<name>", 100}, {"a<b", 116}, {"x>y<z", 100}, {"<<a>", 116}, {"<a>>", 116},
  };
  TTagParser parser;
  for (const auto& [pattern, code] : cases)
    EXPECT_EQ(StatusNumber(parser.Validate(pattern)), code) << pattern;
  EXPECT_EQ(CheckTags("a<b"), TStatus::TagError);
}

TEST_F(TagParserTest, SplitTagParameters) {
  using P = TTagParams;
  // Empty text gives no parameters, but a colon always separates two, so "a:" has an empty second
  // one. Quotes protect colons and are removed, a doubled quote inside them stands for one, and an
  // unclosed quote runs to the end of the text. Blanks are kept.
  const std::vector<std::pair<std::string, P>> cases = {
      {"", P{}},
      {"a", P{"a"}},
      {"a:b", P{"a", "b"}},
      {"a:", P{"a", ""}},
      {":a", P{"", "a"}},
      {"::", P{"", "", ""}},
      {" a : b ", P{" a ", " b "}},
      {"\"hh:nn\"", P{"hh:nn"}},
      {"\"hh:nn\":x", P{"hh:nn", "x"}},
      {"x:\"a\"\"b\"", P{"x", "a\"b"}},
      {"\"\"", P{""}},
      {"\"open:end", P{"open:end"}},
  };
  for (const auto& [text, params] : cases) EXPECT_EQ(SplitTagParameters(text), params) << text;
}

TEST_F(TagParserTest, PadTagNumber) {
  struct Case {
    std::string value, spec, padded;
  };
  // The width is either a single digit or the number of zeros, up to ten: "7" means seven places,
  // "00" two, and "10" is neither. Zeros go in front of the whole text, even before a minus sign,
  // so "-5" becomes "00-5". A value that is already longer is not cut.
  const Case cases[] = {
      {"5", "7", "0000005"},
      {"5", "1", "5"},
      {"5", "0", "5"},
      {"5", "00", "05"},
      {"5", "0000000000", "0000000005"},
      {"5", "00000000000", "5"},  // eleven zeros give no width
      {"5", "10", "5"},
      {"5", "x", "5"},
      {"5", "", "5"},
      {"12345", "3", "12345"},
      {"-5", "4", "00-5"},
      {"1.5", "5", "001.5"},
      {"\xC3\xA9", "3", "0\xC3\xA9"},  // widths count bytes
  };
  for (const Case& c : cases) EXPECT_EQ(PadTagNumber(c.value, c.spec), c.padded) << c.value << " " << c.spec;
}

TEST_F(TagParserTest, SanitizeReplacesEveryInvalidCharacter) {
  const std::string all = "a<b>c:d\"e/f\\g|h*i?j";
  EXPECT_EQ(SanitizeValue(all, run.Settings.ReplaceChar), "a-b-c-d-e-f-g-h-i-j");
  // An empty replacement deletes the invalid characters; a longer one, as below, is inserted whole
  // for each of them.
  run.Settings.ReplaceChar = "";
  EXPECT_EQ(SanitizeValue(all, run.Settings.ReplaceChar), "abcdefghij");
  run.Settings.ReplaceChar = "~~";
  EXPECT_EQ(SanitizeValue("a/b", run.Settings.ReplaceChar), "a~~b");
  EXPECT_EQ(SanitizeValue("clean", run.Settings.ReplaceChar), "clean");
}

TEST_F(TagParserTest, PatternsWithoutCompleteTagsPassUnchanged) {
  // "x>y<z" has matching counts, but no "<" is followed by a ">", so there is no tag to expand.
  // What is left of an unclosed tag is lower case here, as normalising would change capitals.
  for (const std::string pattern : {"", "plain", "a<b", "x>y<z", "a>b"}) {
    EXPECT_EQ(Expand(pattern), pattern);
    EXPECT_EQ(item.ErrorCode, TStatus::Ok) << pattern;
  }
}

TEST_F(TagParserTest, NamesAreFoundExactlyThenByTheRestAfterTheFirstBlank) {
  run.ItemCount = 12;
  // "my num items" is not registered, so the search is repeated with the text after the first
  // blank, "num items".
  EXPECT_EQ(Expand("<numitems>|<num items>|<my num items>|<NUM ITEMS>"), "12|12|12|12");
  EXPECT_EQ(Expand("[<name>.<ext>]"), "[photo.JPG]");
  // Neither registered nor metadata of the item: the tag disappears.
  EXPECT_EQ(Expand("a<nosuchtag>b<two words>c"), "abc");
  EXPECT_EQ(item.ErrorCode, TStatus::Ok);
}

TEST_F(TagParserTest, NumericPaddingAppliesToNumericTagsOnly) {
  EXPECT_EQ(Expand("<num files:000>"), "007");
  EXPECT_EQ(Expand("<num files:5>"), "00007");  // the handler's width is 1
  EXPECT_EQ(Expand("<the num files:4>"), "0007");
  EXPECT_EQ(Expand("<num files:0000000000>"), "0000000007");
  EXPECT_EQ(Expand("<num files:00000000000>"), "00000000007");  // the handler's own width
  // "name" is not a numeric tag, so the 9 is ignored and the text gets no leading zeros.
  EXPECT_EQ(Expand("<name:9>"), "photo");
}

// Returns the number of parameters and then each one after a "=", which makes the split visible:
// "hh:nn" unquoted gives "2=hh=nn", and an empty parameter would still leave its "=".
std::string EchoParams(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo&) {
  std::string text = std::to_string(params.size());
  for (const std::string& p : params) text += "=" + p;
  return text;
}

TEST_F(TagParserTest, QuotedParametersKeepTheirColonsUntilSanitising) {
  TTagParser parser;
  parser.AddTag("echo", EchoParams, false, false);
  EXPECT_EQ(parser.ReplaceTags(run, "<echo:\"hh:nn\">", 0, item), "1=hh-nn");
  EXPECT_EQ(parser.ReplaceTags(run, "<echo:hh:nn>", 0, item), "2=hh=nn");
  EXPECT_EQ(parser.ReplaceTags(run, "<echo:>", 0, item), "0");
  run.Settings.ReplaceChar = "";
  EXPECT_EQ(parser.ReplaceTags(run, "<echo:\"hh:nn\">", 0, item), "1=hhnn");
  // A ">" ends the tag even inside quotes.
  EXPECT_EQ(parser.ReplaceTags(run, "<echo:\"a>b\">", 0, item), "1=ab\">");
}

std::string ThrowConvertError(TRunContext&, const TTagParams&, std::int64_t, TRenInfo&) {
  return std::to_string(StrToIntStrict("x"));
}
std::string ThrowBadAlloc(TRunContext&, const TTagParams&, std::int64_t, TRenInfo&) {
  throw std::bad_alloc();
}
// Throws something not derived from std::exception, so a handler that catches only exception
// classes would let it through.
std::string ThrowInt(TRunContext&, const TTagParams&, std::int64_t, TRenInfo&) { throw 42; }

TEST_F(TagParserTest, AFailingTagStaysAsWrittenAndTheRestIsExpanded) {
  TTagParser parser;
  // The last argument also registers "badint", which the second case uses. The flag before it
  // makes the tag numeric, and the kept tag text must still not be padded.
  parser.AddTag("bad int", ThrowConvertError, true, true);
  parser.AddTag("no memory", ThrowBadAlloc, false, false);
  parser.AddTag("odd", ThrowInt, false, false);
  parser.AddTag("echo", EchoParams, false, false);
  struct Case {
    std::string pattern, result;
  };
  const Case cases[] = {
      {"<bad int:1>-<echo>", "<bad int:1>-0"},
      {"<badint>/<echo:a>", "<badint>/1=a"},
      {"<echo><no memory><odd>", "0<no memory><odd>"},
      // The second "<" belongs to the first tag's text; the search resumes
      // after that tag's ">".
      {"<odd:<echo>>x<echo>", "<odd:<echo>>x0"},
  };
  for (const Case& c : cases) {
    // Status and message are set anew for each case: Ok, so that TagError must come from this
    // pattern, and a known message, to show that a tag error leaves it untouched.
    item.SetErrorCode(TStatus::Ok);
    item.ErrorMessage = "earlier";
    EXPECT_EQ(parser.ReplaceTags(run, c.pattern, 0, item), c.result) << c.pattern;
    EXPECT_EQ(item.ErrorCode, TStatus::TagError) << c.pattern;
    EXPECT_EQ(item.ErrorMessage, "earlier");
  }
}

TEST_F(TagParserTest, TheProgramWideParserCanBeReset) {
  ResetTagParser();
  // After the reset the next use has the full set of keys again, without needing a separate call
  // to register them.
  EXPECT_EQ(TagParser().Count(), 135u);
  EXPECT_EQ(NormalizeTags(run, "<NAME>"), "<name>");
}

TEST_F(TagParserTest, MetadataDatesAreFormattedOnlyWithParametersAndDateText) {
  // Formatting needs three things together: a parameter, a value that reads as a date, and a
  // lower-case "date" or "time" in the name. If one is missing, the value comes back unchanged.
  EXPECT_EQ(FormatMetadataDate("datetimeoriginal", "2021-05-04 10:11:12", {}), "2021-05-04 10:11:12");
  EXPECT_EQ(FormatMetadataDate("datetimeoriginal", "no date", {"yyyy"}), "no date");
  EXPECT_EQ(FormatMetadataDate("make", "2021-05-04 10:11:12", {"yyyy"}), "2021-05-04 10:11:12");
  EXPECT_EQ(FormatMetadataDate("Date", "2021-05-04 10:11:12", {"yyyy"}),
            "2021-05-04 10:11:12");  // case-sensitive
  EXPECT_EQ(FormatMetadataDate("datetimeoriginal", "2021-05-04 10:11:12", {"yyyy"}), "2021");
  // An empty format takes the default of the name: "date" before "time".
  EXPECT_EQ(FormatMetadataDate("datetimeoriginal", "2021-05-04 10:11:12", {""}), "2021-05-04");
  // This name contains "time" but not "date", so the empty format selects the time default, with
  // dashes in place of the colons.
  EXPECT_EQ(FormatMetadataDate("gpstime", "2021-05-04 10:11:12", {""}), "10-11-12");
}

}  // namespace
}  // namespace brix
