// The method base class: the key/value text decoder, the shared keys of both
// stored forms, activation, apply-to texts, line-break escapes, list texts
// and the JSON string-list helpers, through a small method that records what
// it is given; and each kind of setting of the settings table, through a
// method with one setting of every kind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/Exceptions.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/BatchMethod.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

using json = nlohmann::json;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps a record of what the base class hands over, so checks can tell what was forwarded and how
// often. Saving writes nothing, which leaves just the shared keys in the JSON that SaveToJSON
// returns for it.
class TRecordingMethod : public TBatchMethod {
 public:
  std::string GetDisplayName() const override { return "Recording"; }
  // Stores the address of the context, not a copy, so a later comparison shows whether the
  // caller's own object came through. The contexts must therefore outlive the comparison.
  void Apply(TRunContext& run, TRenInfoList& items) override { applied.push_back({items.size(), &run}); }
  void LoadFromStrings(const TKeyValueList& list) override {
    ++loadCount;
    loaded = list.Pairs();
  }
  void SaveToStrings(TKeyValueList&) const override {}
  std::string GetMethodName() const override { return "recording"; }
  std::string GetSummary() const override { return ""; }

  std::vector<std::pair<std::size_t, const TRunContext*>> applied;
  int loadCount = 0;
  Pairs loaded;
};

// One setting of every kind, with an integer default that is not 0.
class TAllKindsMethod : public TBatchMethod {
 public:
  std::string Text;
  bool Flag = false;
  // The 9 is repeated in the IntegerSetting entry below, and the two must agree: this one serves a
  // new object, the other a load whose number is absent or unusable. Being neither 0 nor 1, it
  // can't be mistaken for a zeroed field.
  std::int32_t Number = 9;
  TApplyTo ApplyTo = kApplyToName;
  std::vector<std::string> Lines;

  std::string GetDisplayName() const override { return "All kinds"; }
  void Apply(TRunContext&, TRenInfoList&) override {}
  std::string GetMethodName() const override { return "allkinds"; }
  std::string GetSummary() const override { return ""; }
  // This class overrides neither LoadFromStrings nor SaveToStrings, so both stored forms depend on
  // the base class walking this table. A setting left out here would be neither loaded nor saved.
  TMethodSettings Settings() const override {
    using M = TAllKindsMethod;
    // The order of the entries is the order in which SaveToStrings appends its pairs, and the
    // key/value test compares that order exactly. Static storage keeps the array alive after the
    // function returns.
    static constexpr TMethodSetting kSettings[] = {
        TextSetting("text", &M::Text),           BoolSetting("flag", &M::Flag),
        IntegerSetting("number", &M::Number, 9), ApplyToSetting("applyto", &M::ApplyTo),
        LinesSetting("lines", &M::Lines),
    };
    return kSettings;
  }
};

// The stale entry is planted so that each expected result also proves that decoding discards the
// list's former content. Without it, a decoder that merely appended would pass.
Pairs Decode(const std::string& text) {
  TKeyValueList list;
  list.Set("stale", "entry");
  DecodeKeyValueText(list, text);
  return list.Pairs();
}

TEST(KeyValueText, DecoderTable) {
  struct Case {
    const char* text;
    Pairs expected;
  };
  // A name runs up to colon-quote and a value up to quote-semicolon, so a lone quote inside a
  // value is plain text. In v:"a:"b"; the value is therefore a:"b, while the same text without the
  // final semicolon has no closer and yields no pair. The escapes carry a decimal character code:
  // 34 gives a double quote and 59 a semicolon, which lets a value hold the closing sequence
  // itself.
  const Case cases[] = {
      {"", {}},
      {"a:\"b", {}},    // four characters or fewer
      {"ab:\"\"", {}},  // five, but its only value is empty
      {"methodname:\"newname\";methoddescription:\"my d\";active:\"1\";",
       {{"methodname", "newname"}, {"methoddescription", "my d"}, {"active", "1"}}},
      // a one-character first name stores its pair and ends decoding; a
      // blank before it moves its opener past the second byte
      {"a:\"1\";bb:\"2\";", {{"a", "1"}}},
      {" a:\"1\";bb:\"2\";", {{"a", "1"}, {"bb", "2"}}},
      {"ab:\"1\";c:\"2\";", {{"ab", "1"}, {"c", "2"}}},
      // escapes inside values
      {"methodname:\"x\";v:\"$?$34$:$x$?$59$:$\";", {{"methodname", "x"}, {"v", "\"x;"}}},
      {"methodname:\"x\";v:\"a:\"b\";", {{"methodname", "x"}, {"v", "a:\"b"}}},
      // a pair without its closer is dropped
      {"methodname:\"x\";v:\"abc", {{"methodname", "x"}}},
      {"methodname:\"x\";v:\"a:\"b", {{"methodname", "x"}}},
      // blanks between pairs are skipped; other text joins the next name
      {"methodname:\"x\";   a:\"1\";", {{"methodname", "x"}, {"a", "1"}}},
      {"methodname:\"x\"; junk v:\"1\";", {{"methodname", "x"}, {"junk v", "1"}}},
      // an empty value is not stored; an empty name ends decoding
      {"methodname:\"x\";a:\"\";b:\"2\";", {{"methodname", "x"}, {"b", "2"}}},
      {"methodname:\"x\";:\"y\";b:\"2\";", {{"methodname", "x"}}},
      {"no pairs at all", {}},
      // a later pair of the same name replaces the earlier one in its place
      {"methodname:\"x\";Key:\"1\";other:\"o\";KEY:\"2\";",
       {{"methodname", "x"}, {"KEY", "2"}, {"other", "o"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.expected) << c.text;
}

TEST(KeyValueText, LookupIgnoresAsciiCase) {
  TKeyValueList list;
  DecodeKeyValueText(list, "methodname:\"x\";Pattern:\"p\";");
  EXPECT_TRUE(list.Has("PATTERN"));
  EXPECT_EQ(list.Value("pattern"), "p");
  EXPECT_FALSE(list.Has("missing"));
  // Value gives an empty string for an absent name instead of failing, so Has is what tells the
  // two apart. The count of 2 below, methodname and Pattern, shows that asking for missing names
  // adds no entry.
  EXPECT_EQ(list.Value("missing"), "");
  EXPECT_EQ(list.Count(), 2u);
}

TEST(KeyValueText, LongTextsDecodeWhole) {
  std::string big(1000000, 'x');
  // Puts an escape at the very end of a long value. The decoded value must have 1000001
  // characters, the million x and one quote, and the pair after it must still be found.
  big += "$?$34$:$";
  TKeyValueList list;
  DecodeKeyValueText(list, "methodname:\"x\";value:\"" + big + "\";after:\"1\";");
  EXPECT_EQ(list.Value("value"), std::string(1000000, 'x') + "\"");
  EXPECT_EQ(list.Value("after"), "1");

  // Many pairs, and many openers that never find a closer: both must decode
  // in linear time (a quadratic decoder would not finish this test).
  std::string many = "methodname:\"x\";";
  // Names k0 to k99999 plus methodname make 100001 pairs. The same list object is reused, so the
  // value and after pairs from the first decode must be gone for the count to fit. Replacing pairs
  // by name must not search the whole list for each new pair, or this becomes quadratic.
  for (int i = 0; i < 100000; ++i) many += "k" + std::to_string(i) + ":\"v\";";
  DecodeKeyValueText(list, many);
  EXPECT_EQ(list.Count(), 100001u);
  EXPECT_EQ(list.Value("K99999"), "v");

  std::string unclosed = "methodname:\"x\";";
  // Each repeat opens a value that nothing closes. The first one already has no closer in the rest
  // of the text, so decoding keeps methodname and drops the remainder; searching to the end again
  // for each opener would take quadratic time.
  for (int i = 0; i < 300000; ++i) unclosed += "ab:\"";
  DecodeKeyValueText(list, unclosed);
  EXPECT_EQ(list.Pairs(), (Pairs{{"methodname", "x"}}));
}

TEST(KeyValueText, LineBreakEscapes) {
  // CR and LF are escaped one by one, as codes 13 and 10, so CR LF becomes two escapes and the
  // kind of break survives a round trip.
  EXPECT_EQ(TBatchMethod::EscapeLineBreaks("a\r\nb\nc\r"), "a$?$13$:$$?$10$:$b$?$10$:$c$?$13$:$");
  EXPECT_EQ(TBatchMethod::UnescapeLineBreaks("a$?$13$:$$?$10$:$b$?$10$:$c$?$13$:$"), "a\r\nb\nc\r");
  // The inner escape turns into a CR, and the pieces on both sides, $?$1 and 0$:$, stay as text.
  // They must not be joined into the escape for code 10.
  EXPECT_EQ(TBatchMethod::UnescapeLineBreaks("$?$1$?$13$:$0$:$"), "$?$1\r0$:$");  // one pass per escape
  EXPECT_EQ(TBatchMethod::EscapeLineBreaks(""), "");

  std::string text;
  for (int i = 0; i < 100000; ++i) text += "line\r\n";
  const std::string escaped = TBatchMethod::EscapeLineBreaks(text);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(TBatchMethod::UnescapeLineBreaks(escaped), text);
}

TEST(KeyValueText, ListTexts) {
  // A break ends a line and does not start another, so a trailing one adds no empty line and a
  // lone CR LF gives one empty line. CR LF counts as a single break, but LF CR is two, hence two
  // empty lines.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(TBatchMethod::TextToList(text), lines) << text;
  // ListText ends each line with CR LF, the last and the empty one included. That is why
  // TextToList can read the same three lines back.
  EXPECT_EQ(TBatchMethod::ListText({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(BatchMethod, ApplyToTexts) {
  const std::pair<TApplyTo, const char*> table[] = {{kApplyToName, "name"},
                                                    {kApplyToExtension, "extension"},
                                                    {kApplyToNameAndExtension, "nameandextension"}};
  for (const auto& [value, text] : table) {
    EXPECT_EQ(TBatchMethod::ApplyToToStr(value), text);
    EXPECT_EQ(TBatchMethod::StrToApplyTo(text), value);
  }
  EXPECT_EQ(TBatchMethod::StrToApplyTo("Extension"), kApplyToExtension);
  EXPECT_EQ(TBatchMethod::StrToApplyTo("EXTENSION"), kApplyToExtension);
  EXPECT_EQ(TBatchMethod::StrToApplyTo("NameAndExtension"), kApplyToNameAndExtension);
  EXPECT_EQ(TBatchMethod::StrToApplyTo(""), kApplyToName);

  // The message shows the text after lowercasing, so Both is reported as both. Blanks are not
  // trimmed: a leading one makes even a known word unrecognized. Empty text is no error and means
  // the name.
  EXPECT_THROW_MSG(TBatchMethod::StrToApplyTo("Both"), Exception, "ApplyTo not recognized (both)");
  EXPECT_THROW_MSG(TBatchMethod::StrToApplyTo(" name"), Exception, "ApplyTo not recognized ( name)");
  EXPECT_THROW_MSG(TBatchMethod::ApplyToToStr(3), Exception, "Unknown ApplyTo (3)");
  EXPECT_THROW_MSG(TBatchMethod::ApplyToToStr(-1), Exception, "Unknown ApplyTo (-1)");
}

TEST(BatchMethod, LoadFromTextReadsSharedKeysThenTheMethodsOwn) {
  struct Case {
    const char* activePart;
    bool expected;
  };
  // An absent or empty flag means active, since the decoder drops empty values and the two look
  // alike. Otherwise just the exact text 1 is true; 11, true and yes all turn the method off.
  const Case cases[] = {
      {"active:\"1\";", true},   {"active:\"\";", true},      {"", true},
      {"active:\"0\";", false},  {"active:\"true\";", false}, {"active:\"yes\";", false},
      {"active:\"11\";", false},
  };
  for (const Case& c : cases) {
    TRecordingMethod method;
    // Starts from the opposite flag and an old description, so a load that left either field
    // untouched would fail. The text has no description, which must reset it to empty.
    method.Active = !c.expected;
    method.Description = "old";
    method.LoadFromText(std::string("methodname:\"recording\";") + c.activePart + "pattern:\"p\";");
    EXPECT_EQ(method.Active, c.expected) << c.activePart;
    EXPECT_EQ(method.Description, "");
    EXPECT_EQ(method.loadCount, 1);
    // Must stop the test on an empty list, because back() on an empty vector is undefined.
    ASSERT_FALSE(method.loaded.empty());
    EXPECT_EQ(method.loaded.back(), (std::pair<std::string, std::string>{"pattern", "p"}));
  }

  TRecordingMethod method;
  method.LoadFromText("methodname:\"recording\";methoddescription:\"say $?$34$:$hi$?$34$:$\";");
  EXPECT_EQ(method.Description, "say \"hi\"");
}

TEST(BatchMethod, LoadFromJSONIgnoresMembersOfTheWrongType) {
  TRecordingMethod method;
  method.LoadFromJSON(
      json{{"description", "d"}, {"active", false}, {"condition", {{"active", true}, {"pattern", "x"}}}});
  EXPECT_EQ(method.Description, "d");
  EXPECT_FALSE(method.Active);
  EXPECT_TRUE(method.Condition->Active());
  EXPECT_EQ(method.Condition->Pattern(), "x");

  // Wrong types count as absent: defaults for the description and the flag,
  // the condition left as it was.
  method.LoadFromJSON(json{{"description", 5}, {"active", "false"}, {"condition", "none"}});
  EXPECT_EQ(method.Description, "");
  EXPECT_TRUE(method.Active);
  EXPECT_TRUE(method.Condition->Active());
  EXPECT_EQ(method.Condition->Pattern(), "x");

  // Set to false so that the default of true can be told from a field left alone. The key Active
  // differs in case, counts as absent, and so its false is not read.
  method.Active = false;
  method.LoadFromJSON(json{{"Active", false}, {"condition", json::array()}});  // names are case-sensitive
  EXPECT_TRUE(method.Active);
  EXPECT_TRUE(method.Condition->Active());

  method.LoadFromJSON(json::object());
  EXPECT_TRUE(method.Active);
  // None of the JSON loads above went through LoadFromStrings; that hook belongs to the key/value
  // form. A method with settings of its own needs another way to read them from JSON.
  EXPECT_EQ(method.loadCount, 0);
}

TEST(BatchMethod, SaveToJSONWritesOnlyWhatIsSet) {
  TRecordingMethod method;
  // An empty description is left out, but the active flag is written even when it has its default
  // value.
  EXPECT_EQ(method.SaveToJSON(), (json{{"methodname", "recording"}, {"active", true}}));

  method.Description = "d";
  method.Active = false;
  method.Condition->SetPattern("x");  // an inactive condition is not written
  EXPECT_EQ(method.SaveToJSON(),
            (json{{"methodname", "recording"}, {"description", "d"}, {"active", false}}));

  method.Condition->SetActive(true);
  const json saved = method.SaveToJSON();
  // The four members are methodname, description, active and condition; the condition appears now
  // because it was switched on, with the pattern set earlier still in place.
  EXPECT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved.at("condition"), method.Condition->SaveToJSON());

  // What is saved loads back.
  TRecordingMethod loaded;
  loaded.LoadFromJSON(saved);
  EXPECT_EQ(loaded.SaveToJSON(), saved);
}

TEST(BatchMethod, ApplyIfActiveNeedsItemsAndTheActiveFlag) {
  TRunContext run;
  TRenInfo item;
  TRenInfoList empty, one{&item};
  TRecordingMethod method;
  // A new method is active, so the empty list alone must be what stops the call. The next step
  // turns this round, with one item and the flag off.
  method.ApplyIfActive(run, empty);
  EXPECT_TRUE(method.applied.empty());

  method.Active = false;
  method.ApplyIfActive(run, one);
  EXPECT_TRUE(method.applied.empty());

  method.Active = true;
  TRunContext other;
  method.ApplyIfActive(run, one);
  // A second context shows that the one passed to each call is forwarded, and not one kept from
  // the call before.
  method.ApplyIfActive(other, one);
  EXPECT_EQ(method.applied,
            (std::vector<std::pair<std::size_t, const TRunContext*>>{{1, &run}, {1, &other}}));
}

TEST(BatchMethod, NewMethodDefaults) {
  TRecordingMethod method;
  EXPECT_TRUE(method.Active);
  EXPECT_EQ(method.Description, "");
  // Asserted because the lines below dereference the pointer; a plain expectation would carry on
  // and crash on null.
  ASSERT_NE(method.Condition, nullptr);
  EXPECT_FALSE(method.Condition->Active());
  EXPECT_EQ(method.Condition->Pattern(), "");
}

TEST(BatchMethod, JSONStringLists) {
  std::vector<std::string> list{"stale"};
  // A null pointer stands for no array and empties the output list. Any other value that is not an
  // array raises EInvalidCast, as the string does below.
  TBatchMethod::JSONArrayToStrings(nullptr, list);
  EXPECT_TRUE(list.empty());

  const json array = json::array({"a", "", 5, "\xC3\xA9"});
  TBatchMethod::JSONArrayToStrings(&array, list);
  // The stale entry is gone because the output is replaced, not appended to. The number 5 arrives
  // as its text, and the two UTF-8 bytes pass unchanged.
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "5", "\xC3\xA9"}));

  const json notArray = "a";
  EXPECT_THROW(TBatchMethod::JSONArrayToStrings(&notArray, list), EInvalidCast);

  EXPECT_EQ(TBatchMethod::StringsToJSONArray({"x", "", "y"}), json::array({"x", "", "y"}));
  EXPECT_EQ(TBatchMethod::StringsToJSONArray({}), json::array());
}

TEST(SettingsTable, KeyValueFormOfEachKind) {
  struct Case {
    const char* pairs;  // after methodname
    std::string text;
    bool flag;
    std::int32_t number;
    TApplyTo applyTo;
    std::vector<std::string> lines;
  };
  // In the second row, TEXT finds the text setting since keys ignore case. A dollar sign marks
  // hexadecimal, so $1F gives 1 * 16 + 15 = 31, and a leading blank is accepted. 4x is not a
  // number as a whole, and 2147483648 is one above the largest 32-bit value, so both give 9
  // instead of a partial or wrapped result.
  const Case cases[] = {
      {"", "", false, 9, kApplyToName, {}},
      {"TEXT:\"a$?$59$:$b\";flag:\"1\";number:\"42\";applyto:\"Extension\";lines:\"x$?$13$:$$?$10$:$y\";",
       "a;b",
       true,
       42,
       kApplyToExtension,
       {"x", "y"}},
      // Only "1" is true; integers read leniently, else the default.
      {"flag:\"true\";number:\"$1F\";", "", false, 31, kApplyToName, {}},
      {"flag:\"0\";number:\" 12\";", "", false, 12, kApplyToName, {}},
      {"flag:\"11\";number:\"-5\";", "", false, -5, kApplyToName, {}},
      {"number:\"4x\";", "", false, 9, kApplyToName, {}},
      {"number:\"2147483648\";", "", false, 9, kApplyToName, {}},
      // Lines split at CR LF, CR or LF.
      {"lines:\"a$?$10$:$$?$10$:$b$?$13$:$\";", "", false, 9, kApplyToName, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    TAllKindsMethod method;
    // Values that differ from the defaults are set first, so a key missing from the text must
    // actively reset its field for the row to pass.
    method.Text = "old";
    method.Flag = true;
    method.Number = 1;
    method.Lines = {"old"};
    method.LoadFromText(std::string("methodname:\"allkinds\";") + c.pairs);
    EXPECT_EQ(method.Text, c.text) << c.pairs;
    EXPECT_EQ(method.Flag, c.flag) << c.pairs;
    EXPECT_EQ(method.Number, c.number) << c.pairs;
    EXPECT_EQ(method.ApplyTo, c.applyTo) << c.pairs;
    EXPECT_EQ(method.Lines, c.lines) << c.pairs;
  }

  TAllKindsMethod method;
  method.Text = "a;\"b";
  method.Flag = true;
  method.Number = -7;
  method.ApplyTo = kApplyToNameAndExtension;
  method.Lines = {"x", "", "y"};
  TKeyValueList list;
  // Saving adds to the list and keeps what is there, the reverse of decoding, which empties it
  // first. The caller decides what stands ahead of the settings.
  list.Set("stale", "kept");
  method.SaveToStrings(list);
  // The quote and semicolon in the text value stay unescaped at this stage. The lines value does
  // get its breaks escaped, and its empty middle line shows as two CR LF escapes in a row.
  EXPECT_EQ(list.Pairs(), (Pairs{{"stale", "kept"},
                                 {"text", "a;\"b"},
                                 {"flag", "1"},
                                 {"number", "-7"},
                                 {"applyto", "nameandextension"},
                                 {"lines", "x$?$13$:$$?$10$:$$?$13$:$$?$10$:$y$?$13$:$$?$10$:$"}}));

  EXPECT_THROW_MSG(method.LoadFromText("methodname:\"allkinds\";applyto:\"Both\";"), Exception,
                   "ApplyTo not recognized (both)");
  // A value outside the enumeration can be stored in the field unnoticed; it is the conversion to
  // text that raises, in both stored forms.
  method.ApplyTo = 3;
  EXPECT_THROW_MSG(method.SaveToStrings(list), Exception, "Unknown ApplyTo (3)");
  EXPECT_THROW_MSG(method.SaveToJSON(), Exception, "Unknown ApplyTo (3)");
}

TEST(SettingsTable, JSONFormOfEachKind) {
  TAllKindsMethod method;
  method.LoadFromJSON(json::parse(R"({"text": "a", "flag": true, "number": -3, "applyto": "EXTENSION",
                                      "lines": ["x", 5, ""], "active": false})"));
  EXPECT_EQ(method.Text, "a");
  EXPECT_TRUE(method.Flag);
  EXPECT_EQ(method.Number, -3);
  EXPECT_EQ(method.ApplyTo, kApplyToExtension);
  EXPECT_EQ(method.Lines, (std::vector<std::string>{"x", "5", ""}));
  EXPECT_FALSE(method.Active);
  // JSON objects compare without regard to member order, so this checks content alone. The
  // apply-to text comes back in lowercase and the 5 as a string, because both were normalized on
  // loading.
  EXPECT_EQ(method.SaveToJSON(), json::parse(R"({"methodname": "allkinds", "active": false, "text": "a",
      "flag": true, "number": -3, "applyto": "extension", "lines": ["x", "5", ""]})"));

  // Members of another type, or numbers that are no whole 32-bit value, read
  // as the defaults; keys are case-sensitive.
  const char* defaults[] = {
      R"({})",
      R"({"text": 5, "flag": "true", "number": "7", "applyto": 1})",
      R"({"text": null, "flag": 1, "number": 2.5, "applyto": null})",
      R"({"Text": "a", "FLAG": true, "number": 2147483648})",
      R"({"number": -2147483649})",
      R"({"number": true})",
  };
  for (const char* text : defaults) {
    // The same object is loaded again each time. The first row, an empty object, follows a load
    // that filled all five settings, so it proves that absent keys reset them.
    method.LoadFromJSON(json::parse(text));
    EXPECT_EQ(method.Text, "") << text;
    EXPECT_FALSE(method.Flag) << text;
    EXPECT_EQ(method.Number, 9) << text;
    EXPECT_EQ(method.ApplyTo, kApplyToName) << text;
    EXPECT_EQ(method.Lines, std::vector<std::string>{}) << text;
  }

  // Where a list is required, another type fails the load.
  for (const char* text : {R"({"lines": "a"})", R"({"lines": {}})", R"({"lines": null})"})
    EXPECT_THROW_MSG(method.LoadFromJSON(json::parse(text)), EInvalidCast, "Invalid type cast") << text;
  // An apply-to of another type, such as 1 or null above, falls back to the name, but a string
  // that is no known word fails the load.
  EXPECT_THROW_MSG(method.LoadFromJSON(json::parse(R"({"applyto": "both"})")), Exception,
                   "ApplyTo not recognized (both)");
}

}  // namespace
}  // namespace brix
