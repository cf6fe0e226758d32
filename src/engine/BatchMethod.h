// Base of every rename method of a method list. Each method names itself by
// the identifier that method-list files use.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace brix {

class TBatchMethod {
 public:
  virtual ~TBatchMethod() = default;
  virtual std::string GetMethodName() const = 0;
};

using TBatchMethodList = std::vector<std::unique_ptr<TBatchMethod>>;

}  // namespace brix
