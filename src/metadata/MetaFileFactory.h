// The reader registry: maps a file's extension (lower-cased, dot included) to
// the reader class that reads such files and to their media kinds, and gives
// a file's type description. Readers are chosen by the extension alone, never
// by the file's contents. The table is built on first use and read-only after
// that; tests may reset it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "metadata/MetaData.h"
#include "metadata/MetaKinds.h"

namespace brix {

// A reader class as the registry knows it: its name, how to make one, and
// its type (what FindByClass compares).
struct TMetaReaderClass {
  std::string_view Name;
  std::unique_ptr<TMetaData> (*Create)();
  // The same with its owner count in one allocation with the reader.
  std::shared_ptr<TMetaData> (*CreateShared)();
  const std::type_info* Type;
};

template <class T>
constexpr TMetaReaderClass MetaReaderClassOf(std::string_view name) {
  return {name, []() -> std::unique_ptr<TMetaData> { return std::make_unique<T>(); },
          []() -> std::shared_ptr<TMetaData> { return std::make_shared<T>(); }, &typeid(T)};
}

// One registration: the class (none for extensions that only carry kinds),
// the kinds, and the extensions separated by blanks.
struct TMetaRegistration {
  const TMetaReaderClass* ReaderClass;
  TMetaKinds Kinds;
  std::string_view Extensions;
};

// What an extension is registered with; shared by the extensions of one
// registration.
struct TMetaFileFactoryEntry {
  const TMetaReaderClass* ReaderClass = nullptr;
  TMetaKinds Kinds = 0;
};

class TMetaFileFactory {
 public:
  TMetaFileFactory() = delete;

  // The registrations the program makes at start-up, in order.
  static std::span<const TMetaRegistration> Registrations();

  // Adds one entry under each extension (stored lower-cased). An extension
  // registered already throws Exception("Duplicates not allowed"); the
  // extensions before it stay registered.
  static void Register(const TMetaReaderClass* readerClass, const std::vector<std::string>& extensions,
                       TMetaKinds kinds);
  // Makes the extension table anew from Registrations().
  static void RegisterReaders();
  // Makes the description table anew.
  static void RegisterDescriptions();
  // Forgets both tables; the next use builds them again (tests).
  static void ResetForTesting();

  // The entry of an extension (any letter case), or nullptr.
  static const TMetaFileFactoryEntry* Find(std::string_view extension);
  // The entry of a file name's extension: from its last "." after the last
  // "/", dot included; nullptr when it has none or it is not registered.
  static const TMetaFileFactoryEntry* FindForFile(std::string_view fileName);
  // The number of registered extensions (tests).
  static std::size_t ExtensionCount();

  // A new reader of the extension's class with the entry's kinds, nothing
  // read yet; nullptr when the extension has no reader.
  static std::unique_ptr<TMetaData> CreateForExt(std::string_view extension);
  // CreateForExt of the file name's extension (see FindForFile).
  static std::unique_ptr<TMetaData> CreateForFile(std::string_view fileName);
  // The same, shared (one allocation for the reader and its owner count).
  static std::shared_ptr<TMetaData> CreateSharedForFile(std::string_view fileName);
  // The kinds of an extension (any letter case); 1 when it is not
  // registered.
  static TMetaKinds KindsOf(std::string_view extension);
  // A human-readable type name. The shell has none on Linux, so: the
  // description table's text for the extension, else the extension
  // upper-cased with its dot, else "" for a name without one.
  static std::string GetDescription(std::string_view fileName);
};

}  // namespace brix
