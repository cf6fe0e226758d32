// The body the reader harnesses share: one input read the way the item
// reads a file, then the values a rename would ask for. The key catalogue
// is reset before and after, so keys stored by earlier inputs do not pile up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix::fuzz {

// What a harness asks the reader once it is loaded.
struct TQueries {
  std::initializer_list<const char*> Values = {};     // GetValue
  std::initializer_list<const char*> IntValues = {};  // GetIntValue
  // GetDateValue: a 10-character date that does not convert raises to the
  // caller, which ignores it.
  std::initializer_list<const char*> DateValues = {};
  // GetDateValue where the reader stores only dates that convert: raising
  // is a fault.
  std::initializer_list<const char*> StoredDates = {};
};

// The whole input, and the input after its first byte (which picks a mode).
inline std::string_view WholeInput(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
inline std::string_view InputAfterMode(const std::uint8_t* data, std::size_t size) {
  return WholeInput(data, size).substr(1);
}

// Loads the input into the reader from memory and asks the queries. The
// item ignores every exception a reader raises and keeps its values.
inline void ReadAndQuery(TMetaData& reader, std::string_view input, const TQueries& queries) {
  TMemoryStream stream{std::string(input)};
  try {
    reader.LoadFromStream(stream);
  } catch (const std::exception&) {
  }
  for (const char* key : queries.Values) reader.GetValue(key);
  for (const char* key : queries.IntValues) reader.GetIntValue(key);
  for (const char* key : queries.DateValues) {
    try {
      reader.GetDateValue(key);
    } catch (const std::exception&) {
    }
  }
  for (const char* key : queries.StoredDates) reader.GetDateValue(key);
}

// A fresh catalogue, the reader made by make() over the input, a fresh
// catalogue again.
template <class Make>
int FuzzMadeReader(std::string_view input, const TQueries& queries, Make&& make) {
  ResetMetaKeyCatalogForTesting();
  {
    const std::unique_ptr<TMetaData> reader = make();
    ReadAndQuery(*reader, input, queries);
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}

// The same for a reader of one class.
template <class Reader>
int FuzzReader(std::string_view input, const TQueries& queries) {
  return FuzzMadeReader(input, queries, [] { return std::make_unique<Reader>(); });
}

// Two readers of one family: the first byte picks one (even: Even, odd:
// Odd) and the rest is the file.
template <class Even, class Odd>
int FuzzEitherReader(const std::uint8_t* data, std::size_t size, const TQueries& queries) {
  if (size == 0) return 0;
  return FuzzMadeReader(InputAfterMode(data, size), queries, [&]() -> std::unique_ptr<TMetaData> {
    if (data[0] % 2 == 0) return std::make_unique<Even>();
    return std::make_unique<Odd>();
  });
}

}  // namespace brix::fuzz
