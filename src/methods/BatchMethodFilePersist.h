// Loading of method-list files in their two forms (INI with key/value texts,
// and JSON): the methods in file order, the name-collision rule, and the
// batch mode, output folder and pair-renaming switch a file may set. Also the
// factory that turns a stored method name into a method object.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "items/BatchMode.h"
#include "methods/BatchMethod.h"
#include "methods/NameCollisionRule.h"

namespace brix {

// What a method list sets besides its methods; a value it does not set is
// absent.
struct TMethodListSettings {
  std::unique_ptr<TNameCollisionRule> Rule;
  std::optional<TBatchMode> BatchMode;
  std::optional<std::string> OutputFolder;
  std::optional<bool> PairRename;
};

class TBatchMethodPersist {
 public:
  TBatchMethodPersist() = delete;

  // Reads the file whole, decodes it to UTF-8 (byte-order marks, a
  // "{%encoding NAME}" header, else UTF-8 or ISO-8859-1 when the bytes are not
  // valid UTF-8), and loads it as INI when it begins with "[" and a byte from
  // "A" to "z", else as JSON. Methods are appended to the list; the rule is
  // made unless the file has no content (fewer than 2 bytes, or only a
  // byte-order mark); batch mode, output folder and pair renaming are there
  // when the file sets them. Errors throw; methods created before an error
  // stay in the list.
  static TMethodListSettings LoadFromFile(const std::string& fileName, TBatchMethodList& methods);
  // The INI form, from its decoded text.
  static TMethodListSettings LoadFromIni(const std::string& text, TBatchMethodList& methods);
  // The JSON form, from its decoded text. Parse errors throw EJSONError with
  // the source ("Method list file <path>"), where and what is wrong (see
  // JSONSyntaxErrorText); a root, "methods" or method element of the wrong
  // kind throws EInvalidCast.
  static TMethodListSettings LoadFromJson(const std::string& text, TBatchMethodList& methods,
                                          const std::string& source = "Method list file");

  // A new method for a stored name: the ids, then the legacy class names,
  // then the display names, compared exactly. Throws "Unknown method (%s)".
  static std::unique_ptr<TBatchMethod> CreateMethod(const std::string& name);
  // The ids CreateMethod can make a method for, in the factory's order.
  static std::vector<std::string> AvailableMethodIds();

  using TMethodConstructor = std::function<std::unique_ptr<TBatchMethod>()>;
  // Tests only: the constructor CreateMethod uses for a method id ("newname"
  // ... "swap"); an empty function removes it again.
  static void SetMethodFactoryForTesting(const std::string& id, TMethodConstructor constructor);
  static void ResetMethodFactoriesForTesting();
};

}  // namespace brix
