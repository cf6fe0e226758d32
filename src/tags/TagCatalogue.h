// The vocabulary of the tag language: one table of the tag names in
// registration order, each with its handler, its numeric flag (the first
// parameter is also a zero-padding width) and whether it is also registered
// without its blanks.
#pragma once

#include <span>

#include "tags/TagParser.h"

namespace brix {

struct TTagCatalogueEntry {
  const char* Name;
  bool AlsoWithoutBlanks;
  bool IsNumeric;
  TTagHandler Handler;
};

// The rows in registration order.
std::span<const TTagCatalogueEntry> TagCatalogue();
// Adds every row of the table to the parser.
void RegisterTagCatalogue(TTagParser& parser);

}  // namespace brix
