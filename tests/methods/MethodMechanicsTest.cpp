// What the rename methods share: the apply-to part taken out of a new name
// and put back, the tag check of a method's texts, and the readers of the
// two stored forms of a method's settings.
#include <gtest/gtest.h>

#include <string>

#include "common/JsonValues.h"
#include "engine/RenInfo.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

TRenInfo Item(const std::string& newName, bool isFile = true) {
  TRenInfo item;
  item.isFile = isFile;
  item.NewName = newName;
  return item;
}

TEST(MethodMechanics, TakeAndPutBackTheApplyToPart) {
  struct Case {
    std::string newName;
    bool isFile;
    TApplyTo applyTo;
    std::string part;     // what TakePart gives
    std::string putBack;  // the part given to PutPart
    std::string result;   // NewName afterwards
  };
  const Case cases[] = {
      {"photo.jpeg", true, kApplyToName, "photo", "x", "x.jpeg"},
      {"photo.jpeg", true, kApplyToExtension, "jpeg", "png", "photo.png"},
      {"photo.jpeg", true, kApplyToNameAndExtension, "photo.jpeg", "a.b", "a.b"},
      {"a.tar.gz", true, kApplyToName, "a.tar", "b", "b.gz"},
      {"a.tar.gz", true, kApplyToExtension, "gz", "zip", "a.tar.zip"},
      // A name without extension: the extension part is empty and put back with a dot.
      {"README", true, kApplyToName, "README", "x", "x"},
      {"README", true, kApplyToExtension, "", "txt", "README.txt"},
      {"README", true, kApplyToExtension, "", "", "README."},
      // An extension that comes back empty leaves a trailing dot for the run to clean.
      {"photo.jpg", true, kApplyToExtension, "jpg", "", "photo."},
      // A part that already begins with a dot gets no second one.
      {"photo.jpg", true, kApplyToExtension, "jpg", ".png", "photo.png"},
      {"photo.", true, kApplyToName, "photo", "x", "x."},
      // Folders are always worked on as a whole.
      {"Holiday.2020", false, kApplyToName, "Holiday.2020", "x", "x"},
      {"Holiday.2020", false, kApplyToExtension, "Holiday.2020", "x", "x"},
      // Multi-byte characters and bytes that are not UTF-8 pass through.
      {"\xC3\xA9t\xC3\xA9.jp\xFF", true, kApplyToName, "\xC3\xA9t\xC3\xA9", "\xC3\xA0", "\xC3\xA0.jp\xFF"},
      {"\xC3\xA9t\xC3\xA9.jp\xFF", true, kApplyToExtension, "jp\xFF", "png", "\xC3\xA9t\xC3\xA9.png"},
  };
  for (const Case& c : cases) {
    TRenInfo item = Item(c.newName, c.isFile);
    EXPECT_EQ(TakePart(item, c.applyTo), c.part) << c.newName << " " << int(c.applyTo);
    PutPart(item, c.applyTo, c.putBack);
    EXPECT_EQ(item.NewName, c.result) << c.newName << " " << int(c.applyTo);
  }
}

TEST(MethodMechanics, TakenPartPutBackUnchangedKeepsTheName) {
  for (const char* name : {"photo.jpeg", "a.tar.gz", "x.", ".profile.", "\xC3\xA9.\xFF"})
    for (TApplyTo applyTo : {kApplyToName, kApplyToExtension, kApplyToNameAndExtension}) {
      TRenInfo item = Item(name);
      PutPart(item, applyTo, TakePart(item, applyTo));
      EXPECT_EQ(item.NewName, name) << int(applyTo);
    }
}

TEST(MethodMechanics, TagCheckNormalisesInOrderAndStopsAtTheFirstFailure) {
  ResetTagParser();
  std::string a = "<NAME>_x", b = "<Ext", c = "<DATE>";
  EXPECT_EQ(NormalizeAndCheckTags({&a, &b, &c}), TStatus::TagError);
  EXPECT_EQ(a, "<name>_x");
  EXPECT_EQ(c, "<DATE>");  // not reached

  std::string d = "plain", e = "<INC NR:001>";
  EXPECT_EQ(NormalizeAndCheckTags({&d, &e}), TStatus::Ok);
  EXPECT_EQ(e, "<inc nr:001>");
  EXPECT_EQ(NormalizeAndCheckTags({}), TStatus::Ok);
}

TEST(MethodMechanics, JSONReadersFallBackOnMissingOrMistypedKeys) {
  const nlohmann::json o = nlohmann::json::parse(R"({
    "text": "abc", "number": 7, "negative": -3, "flag": true,
    "numtext": "7", "flagtext": "true", "textnum": 5, "fraction": 2.5,
    "huge": 4294967296, "big": 2147483647, "small": -2147483648, "toosmall": -2147483649,
    "null": null, "array": [1], "object": {}
  })");
  EXPECT_EQ(JSONText(o, "text"), "abc");
  EXPECT_EQ(JSONText(o, "missing"), "");
  EXPECT_EQ(JSONText(o, "textnum", "d"), "d");
  EXPECT_EQ(JSONText(o, "null", "d"), "d");
  EXPECT_EQ(JSONText(o, "array", "d"), "d");

  EXPECT_TRUE(JSONBool(o, "flag"));
  EXPECT_FALSE(JSONBool(o, "flagtext"));
  EXPECT_TRUE(JSONBool(o, "number", true));
  EXPECT_TRUE(JSONBool(o, "missing", true));

  EXPECT_EQ(JSONInt(o, "number", 1), 7);
  EXPECT_EQ(JSONInt(o, "negative", 1), -3);
  EXPECT_EQ(JSONInt(o, "numtext", 1), 1);
  EXPECT_EQ(JSONInt(o, "flag", 1), 1);
  EXPECT_EQ(JSONInt(o, "fraction", 1), 1);
  EXPECT_EQ(JSONInt(o, "object", 1), 1);
  EXPECT_EQ(JSONInt(o, "missing", 1), 1);
  EXPECT_EQ(JSONInt(o, "big", 1), 2147483647);
  EXPECT_EQ(JSONInt(o, "small", 1), -2147483647 - 1);
  EXPECT_EQ(JSONInt(o, "huge", 1), 1);  // never wraps around
  EXPECT_EQ(JSONInt(o, "toosmall", 1), 1);
}

}  // namespace
}  // namespace brix
