// What the rename methods share: the apply-to part taken out of a new name
// and put back, and the tag check of a method's texts.
#include <gtest/gtest.h>

#include <string>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "methods/MethodMechanics.h"
#include "tags/TagParser.h"

namespace brix {
namespace {

TRenInfo Item(const std::string& newName, bool isFile = true) {
  TRenInfo item;
  item.IsFile = isFile;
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
  TRunContext run;
  std::string a = "<NAME>_x", b = "<Ext", c = "<DATE>";
  EXPECT_EQ(NormalizeAndCheckTags(run, {&a, &b, &c}), TStatus::TagError);
  EXPECT_EQ(a, "<name>_x");
  EXPECT_EQ(c, "<DATE>");  // not reached

  std::string d = "plain", e = "<INC NR:001>";
  EXPECT_EQ(NormalizeAndCheckTags(run, {&d, &e}), TStatus::Ok);
  EXPECT_EQ(e, "<inc nr:001>");
  EXPECT_EQ(NormalizeAndCheckTags(run, {}), TStatus::Ok);
}

}  // namespace
}  // namespace brix
