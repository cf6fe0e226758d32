// Method conditions: which item text each field tests, the five kinds of
// match with their case rules, negation, the JSON form and its errors, and a
// bad regular expression that fails at its first use rather than at load.
#include <gtest/gtest.h>

#include <string>

#include "common/Exceptions.h"
#include "common/Regex.h"
#include "items/RenInfo.h"
#include "methods/BatchMethodCondition.h"
#include "support/ExpectThrow.h"

namespace brix {
namespace {

using json = nlohmann::json;

// The parts are joined as they stand, so the extension must bring its own dot and the path its
// closing slash. An empty newName means the name is unchanged: "photo" with ".jpg" gets the new
// name "photo.jpg". An item whose new name is really empty therefore can't be made here.
TRenInfo MakeItem(const std::string& name, const std::string& extension, const std::string& newName = "",
                  const std::string& path = "/photos/") {
  TRenInfo item(path + name + extension, true);
  item.NewName = newName.empty() ? name + extension : newName;
  return item;
}

// One row: a condition in its JSON form, the item it is tried on and the result. The item is held
// by value, so rows built from the same item don't share it.
struct MatchCase {
  json condition;
  TRenInfo item;
  bool expected;
};

// Builds a new condition for each row, so that no pattern or compiled expression carries over from
// the row before.
void CheckCases(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    TBatchMethodCondition condition;
    condition.LoadFromJSON(c.condition);
    // The text is built only when the check fails. Patterns may hold bytes that are not UTF-8, on
    // which a plain dump() would throw; the replace handler prints a substitute character instead.
    EXPECT_EQ(condition.Matches(c.item), c.expected)
        << c.condition.dump(-1, ' ', false, json::error_handler_t::replace) << " on " << c.item.Name()
        << c.item.Extension() << " -> " << c.item.NewName;
  }
}

// Works on its own copy. Without "active" a condition matches whatever it is given, so a row that
// left it out would prove nothing about its field or match.
json Active(json condition) {
  condition["active"] = true;
  return condition;
}

// Negation is on in all rows to show that it does not turn these results round. An empty text is
// found in any name, so negating that match would give false; true means the empty pattern is
// settled before matching and negation.
TEST(BatchMethodCondition, InactiveOrEmptyPatternMatchesEverything) {
  const TRenInfo photo = MakeItem("photo", ".jpg");
  CheckCases({
      {{{"pattern", "x"}, {"notmatching", true}}, photo, true},
      {{{"pattern", "x"}, {"notmatching", true}, {"active", false}}, photo, true},
      {Active({{"pattern", ""}, {"notmatching", true}}), photo, true},
      {Active({{"notmatching", true}, {"match", "regex"}}), photo, true},
  });
}

TEST(BatchMethodCondition, FieldsPickTheirText) {
  // The old and new names differ in both parts, so a field that read the wrong one would show. The
  // path is given because the default "/photos/" contains "photo", and the last row needs a path
  // without it to show that the file name is not part of the path.
  const TRenInfo photo = MakeItem("photo", ".jpg", "holiday.TXT", "/home/me/Pictures/");
  const TRenInfo readme = MakeItem("README", "");
  // Extensions are compared without their dot, so "JPG" equals the extension of photo.jpg and
  // ".jpg" does not. The new extension starts after the last dot of the new name: "a.tar.GZ" gives
  // "GZ", not "tar.GZ".
  CheckCases({
      {Active({{"field", "ext"}, {"match", "equals"}, {"pattern", "JPG"}}), photo, true},
      {Active({{"field", "ext"}, {"match", "equals"}, {"pattern", "JPG"}}), readme, false},
      {Active({{"field", "ext"}, {"match", "equals"}, {"pattern", ".jpg"}}), photo, false},
      {Active({{"field", "newname"}, {"match", "endswith"}, {"pattern", ".txt"}}), photo, true},
      {Active({{"field", "newname"}, {"match", "endswith"}, {"pattern", ".jpg"}}), photo, false},
      {Active({{"field", "name"}, {"match", "equals"}, {"pattern", "photo"}}), photo, true},
      {Active({{"field", "name"}, {"match", "contains"}, {"pattern", "jpg"}}), photo, false},
      {Active({{"field", "newext"}, {"match", "equals"}, {"pattern", "txt"}}), photo, true},
      {Active({{"field", "newext"}, {"match", "equals"}, {"pattern", "gz"}}),
       MakeItem("a", ".tar", "a.tar.GZ"), true},
      {Active({{"field", "path"}, {"match", "startswith"}, {"pattern", "/HOME/me/"}}), photo, true},
      {Active({{"field", "path"}, {"match", "endswith"}, {"pattern", "pictures/"}}), photo, true},
      {Active({{"field", "path"}, {"match", "contains"}, {"pattern", "photo"}}), photo, false},
  });
}

TEST(BatchMethodCondition, ExtensionsAreCutAt255Characters) {
  // The limit counts characters, not bytes. 255 times "a" is 255 bytes, but 255 times the accented
  // letter is 510, so a cut at 255 bytes would leave 127 whole letters and half of another, and
  // the last row would fail.
  std::string longAscii(300, 'a');
  std::string longAccented;
  for (int i = 0; i < 300; ++i) longAccented += "\xC3\xA9";
  std::string first255Accented;
  for (int i = 0; i < 255; ++i) first255Accented += "\xC3\xA9";
  const json equals = Active({{"field", "ext"}, {"match", "equals"}});
  // Copies the base condition for each pattern, leaving the shared one without a pattern.
  auto with = [&](const std::string& pattern) {
    json c = equals;
    c["pattern"] = pattern;
    return c;
  };
  // The second row looks for all 300 letters and fails, because only the first 255 of the
  // extension are compared.
  CheckCases({
      {with(std::string(255, 'a')), MakeItem("f", "." + longAscii), true},
      {with(longAscii), MakeItem("f", "." + longAscii), false},
      {with(first255Accented), MakeItem("f", "." + longAccented), true},
  });
}

TEST(BatchMethodCondition, MatchKindsAndTheirCaseRules) {
  // No row names a field, so all of them test the default, the old name without its extension.
  // That is why "ends with" can look for the end of the name itself.
  const TRenInfo cafe = MakeItem("caf\xC3\xA9", ".txt");
  const TRenInfo ete = MakeItem("\xC3\xA9t\xC3\xA9", ".txt");
  const TRenInfo img = MakeItem("IMG_0012", ".jpg");
  // Upper-casing keeps accents, so "cafe" is not found in the accented name. The pattern ending in
  // "!" is longer than the name it is tried on and must simply not match. For equals, "CAF" may
  // differ in case from "caf", but the accented letter has to be the same in both.
  CheckCases({
      // contains, starts with and ends with upper-case both sides in full Unicode
      {Active({{"match", "contains"}, {"pattern", "\xC3\x89"}}), cafe, true},  // É in café
      {Active({{"match", "contains"}, {"pattern", "AF\xC3\xA9"}}), cafe, true},
      {Active({{"match", "contains"}, {"pattern", "cafe"}}), cafe, false},
      {Active({{"match", "startswith"}, {"pattern", "\xC3\x89T"}}), ete, true},
      {Active({{"match", "startswith"}, {"pattern", "T"}}), ete, false},
      {Active({{"match", "endswith"}, {"pattern", "T\xC3\x89"}}), ete, true},
      {Active({{"match", "endswith"}, {"pattern", "\xC3\xA9t\xC3\xA9!"}}), ete, false},
      // equals ignores ASCII case only
      {Active({{"match", "equals"}, {"pattern", "img_0012"}}), img, true},
      {Active({{"match", "equals"}, {"pattern", "CAF\xC3\xA9"}}), cafe, true},
      {Active({{"match", "equals"}, {"pattern", "CAF\xC3\x89"}}), cafe, false},
      {Active({{"match", "equals"}, {"pattern", "IMG"}}), img, false},
      // regex searches anywhere, ignoring case
      {Active({{"match", "regex"}, {"pattern", "^img_\\d+"}}), img, true},
      {Active({{"match", "regex"}, {"pattern", "_00"}}), img, true},
      {Active({{"match", "regex"}, {"pattern", "^\\d"}}), img, false},
      // negation
      {Active({{"match", "regex"}, {"pattern", "^img_\\d+"}, {"notmatching", true}}), img, false},
      {Active({{"match", "contains"}, {"pattern", "xyz"}, {"notmatching", true}}), img, true},
  });
}

TEST(BatchMethodCondition, NamesThatAreNotUtf8NeverThrow) {
  // Different kinds of broken text: bytes that never occur in UTF-8, a lead byte with nothing
  // after it, an overlong form in the extension and a surrogate in the new name.
  const TRenInfo bad = MakeItem("\xFF\xFEzyx\xC3", ".\xC0\x80", "\xED\xA0\x80.x");
  // Tries all 25 pairs of match and field, since each match has its own way of reading the text
  // and each field its own way of getting it.
  for (const char* match : {"contains", "startswith", "endswith", "equals", "regex"})
    for (const char* field : {"name", "newname", "ext", "newext", "path"}) {
      TBatchMethodCondition condition;
      // A pattern that is not UTF-8 is a bad expression, but a fine text to look for.
      const std::string pattern = std::string(match) == "regex" ? "a.c" : "\xFF";
      condition.LoadFromJSON(Active({{"match", match}, {"field", field}, {"pattern", pattern}}));
      // Only the absence of an exception counts here; the rows below check results.
      EXPECT_NO_THROW(condition.Matches(bad)) << match << " " << field;
    }
  // Broken bytes must not hide the readable text beside them: "ZYX" is still found ignoring case,
  // and "X" is still matched to "x" right before a broken byte. Broken bytes in a pattern match
  // the same bytes in the name.
  CheckCases({
      {Active({{"match", "contains"}, {"pattern", "ZYX"}}), bad, true},
      {Active({{"match", "startswith"}, {"pattern", "\xFF\xFE"}}), bad, true},
      {Active({{"match", "endswith"}, {"pattern", "X\xC3"}}), bad, true},
      {Active({{"match", "regex"}, {"pattern", "zyx"}}), bad, true},
  });
}

TEST(BatchMethodCondition, InvalidRegexFailsAtFirstMatch) {
  TBatchMethodCondition condition;
  const json bad = Active({{"match", "regex"}, {"pattern", "img_("}});
  // Loading must accept the bad expression, so the error can only come from Matches.
  ASSERT_NO_THROW(condition.LoadFromJSON(bad));
  EXPECT_THROW_MSG(condition.Matches(MakeItem("img_1", ".jpg")), ERegexError,
                   ::testing::StartsWith(kRegexCompilePrefix));

  // The setters rebuild the expression.
  condition.SetPattern("img_\\d");
  // If the failed expression were kept, this would throw again. The name is in upper case, so the
  // rebuilt expression must ignore case too.
  EXPECT_TRUE(condition.Matches(MakeItem("IMG_1", ".jpg")));
  condition.SetPattern("(");
  // From here on the pattern stays "(", and each step depends on the one before.
  EXPECT_THROW(condition.Matches(MakeItem("IMG_1", ".jpg")), ERegexError);
  condition.SetMatchType(TConditionMatchType::Contains);
  // As plain text "(" is valid and just not part of the name, so the result is false without an
  // exception.
  EXPECT_FALSE(condition.Matches(MakeItem("IMG_1", ".jpg")));
  condition.SetMatchType(TConditionMatchType::Regex);
  condition.SetActive(false);
  // An inactive condition answers before its expression is needed, so the bad pattern does no
  // harm.
  EXPECT_TRUE(condition.Matches(MakeItem("IMG_1", ".jpg")));
  condition.SetActive(true);
  // Switching it on again brings the error back: the earlier failure has not turned the expression
  // into one that matches.
  EXPECT_THROW(condition.Matches(MakeItem("IMG_1", ".jpg")), ERegexError);
}

TEST(BatchMethodCondition, EnumerationTexts) {
  const char* fields[] = {"name", "newname", "ext", "newext", "path"};
  const char* matches[] = {"contains", "startswith", "endswith", "equals", "regex"};
  // The index serves as the enumerator's value, so this also fixes the order of both enumerations.
  // A value inserted in the middle shifts the later ones and fails here.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(StrToConditionField(fields[i]), static_cast<TConditionField>(i));
    EXPECT_EQ(ConditionFieldToStr(static_cast<TConditionField>(i)), fields[i]);
    EXPECT_EQ(StrToConditionMatchType(matches[i]), static_cast<TConditionMatchType>(i));
    EXPECT_EQ(ConditionMatchTypeToStr(static_cast<TConditionMatchType>(i)), matches[i]);
  }
  EXPECT_EQ(StrToConditionField("NAME"), TConditionField::Name);
  EXPECT_EQ(StrToConditionField("NewExt"), TConditionField::NewExt);
  // An empty text gives the first value of each enumeration instead of an error.
  EXPECT_EQ(StrToConditionField(""), TConditionField::Name);
  EXPECT_EQ(StrToConditionMatchType("RegEx"), TConditionMatchType::Regex);
  EXPECT_EQ(StrToConditionMatchType(""), TConditionMatchType::Contains);

  EXPECT_THROW_MSG(StrToConditionField("size"), Exception, "Unknown ConditionField (size)");
  // The text is lower-cased before the lookup, and the message shows it in that form.
  EXPECT_THROW_MSG(StrToConditionField("SIZE"), Exception, "Unknown ConditionField (size)");
  // Five is the first number past the last field. A value without a text is reported by its
  // number.
  EXPECT_THROW_MSG(ConditionFieldToStr(static_cast<TConditionField>(5)), Exception,
                   "Unknown ConditionField (5)");
  EXPECT_THROW_MSG(StrToConditionMatchType("Like"), Exception, "Unknown ConditionMatchType (like)");
  EXPECT_THROW_MSG(ConditionMatchTypeToStr(static_cast<TConditionMatchType>(7)), Exception,
                   "Unknown ConditionMatchType (7)");

  TBatchMethodCondition condition;
  // An unknown text is an error here, unlike a member of the wrong type, which takes its default.
  EXPECT_THROW_MSG(condition.LoadFromJSON(json{{"field", "size"}}), Exception,
                   "Unknown ConditionField (size)");
}

TEST(BatchMethodCondition, JSONForm) {
  TBatchMethodCondition condition;
  condition.LoadFromJSON(
      {{"pattern", "x"}, {"field", "PATH"}, {"match", "EndsWith"}, {"notmatching", true}, {"active", true}});
  EXPECT_EQ(condition.Pattern(), "x");
  EXPECT_EQ(condition.Field, TConditionField::Path);
  EXPECT_EQ(condition.MatchType(), TConditionMatchType::EndsWith);
  EXPECT_TRUE(condition.NotMatching);
  EXPECT_TRUE(condition.Active());
  // Names are read ignoring case but written in lower case: "PATH" comes back as "path".
  EXPECT_EQ(condition.SaveToJSON(), (json{{"pattern", "x"},
                                          {"field", "path"},
                                          {"match", "endswith"},
                                          {"notmatching", true},
                                          {"active", true}}));

  // Absent members and members of the wrong type take their defaults: a
  // condition without "active" is inactive whatever else it holds.
  condition.LoadFromJSON({{"pattern", 5}, {"field", 1}, {"match", true}, {"notmatching", "true"}});
  EXPECT_FALSE(condition.Active());
  // The same object still held the values of the first load, so the defaults show that a load
  // replaces each of them and keeps nothing. The text "true" is not taken for the boolean.
  EXPECT_EQ(condition.SaveToJSON(), (json{{"pattern", ""},
                                          {"field", "name"},
                                          {"match", "contains"},
                                          {"notmatching", false},
                                          {"active", false}}));

  // The number 1 is not a boolean either, so the condition is inactive.
  condition.LoadFromJSON({{"pattern", "x"}, {"match", "regex"}, {"active", 1}});
  EXPECT_FALSE(condition.Active());
  // "x" does not occur in "y", so an active condition would give false here.
  EXPECT_TRUE(condition.Matches(MakeItem("y", "")));
}

}  // namespace
}  // namespace brix
