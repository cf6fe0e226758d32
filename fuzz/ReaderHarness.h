// The body the reader harnesses share: one input read the way an item reads
// its file, then the values a rename would ask for. The input becomes a
// memory file, and the item's own load reads it by path: the file stream
// with its shared buffer and in-place block reads, the reader the registry
// gives for the file's extension, the property readers of its kinds and the
// flattening of the values. The key catalogue is reset before and after, so
// keys stored by earlier inputs do not pile up.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "metadata/MetaData.h"
#include "metadata/MetaFileFactory.h"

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

// One extension of the list, picked by the input's size: the input stays
// the file as it is, and the fuzzer tries every kind as sizes change.
inline std::string_view PickBySize(std::string_view input,
                                   std::initializer_list<std::string_view> extensions) {
  return extensions.begin()[input.size() % extensions.size()];
}

// A file in memory (no disk), made once per process and rewritten to hold
// each input exactly; its /proc/self/fd path opens it like any file.
class TMemoryFile {
 public:
  static TMemoryFile& Instance() {
    static TMemoryFile file;
    return file;
  }
  // The path of the file holding exactly the input.
  const std::string& Hold(std::string_view input) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    for (std::size_t done = 0; done < input.size();) {
      const ssize_t written = pwrite(fd_, input.data() + done, input.size() - done, static_cast<off_t>(done));
      if (written <= 0) std::abort();
      done += static_cast<std::size_t>(written);
    }
    return path_;
  }

 private:
  TMemoryFile() : fd_(memfd_create("brixc-fuzz-input", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  int fd_;
  std::string path_;
};

// Loads the input into the reader as an item of the kinds loads its file,
// then asks the queries of the loaded (flattened) reader. The item ignores
// every exception a reader raises and keeps its values.
inline void ReadAndQuery(std::shared_ptr<TMetaData> reader, TMetaKinds kinds, std::string_view input,
                         const TQueries& queries) {
  TRunContext run;
  TRenInfo item(TMemoryFile::Instance().Hold(input), true);
  item.IsImage = (kinds & kMetaKindImage) != 0;
  item.IsVideo = (kinds & kMetaKindVideo) != 0;
  item.IsAudio = (kinds & kMetaKindAudio) != 0;
  item.IsDocument = (kinds & kMetaKindDocument) != 0;
  item.SetMetadata(std::move(reader));
  item.ReadFileInfo(run);
  item.LoadMetadata(run);
  const TMetaData& loaded = *item.MetaSoFar().Reader();
  for (const char* key : queries.Values) loaded.GetValue(key);
  for (const char* key : queries.IntValues) loaded.GetIntValue(key);
  for (const char* key : queries.DateValues) {
    try {
      loaded.GetDateValue(key);
    } catch (const std::exception&) {
    }
  }
  for (const char* key : queries.StoredDates) loaded.GetDateValue(key);
}

// A fresh catalogue, the reader made by make() (with the kinds given) over
// the input, a fresh catalogue again.
template <class Make>
int FuzzMadeReader(std::string_view input, TMetaKinds kinds, const TQueries& queries, Make&& make) {
  ResetMetaKeyCatalogForTesting();
  {
    std::shared_ptr<TMetaData> reader = make();
    reader->SetKinds(kinds);
    ReadAndQuery(std::move(reader), kinds, input, queries);
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}

// A reader of blocks found inside files (IPTC, XMP), which no extension
// names: the input is read as the whole file of an image.
template <class Reader>
int FuzzBlockReader(std::string_view input, const TQueries& queries) {
  return FuzzMadeReader(input, kMetaKindImage, queries, [] { return std::make_shared<Reader>(); });
}

// The input as a file named with the extension: the registry's reader for
// it, with the kinds registered for it.
inline int FuzzFile(std::string_view input, std::string_view extension, const TQueries& queries) {
  const std::string name = "input" + std::string(extension);
  const TMetaFileFactoryEntry* entry = TMetaFileFactory::FindForFile(name);
  if (entry == nullptr || entry->ReaderClass == nullptr) std::abort();  // no reader: a harness fault
  return FuzzMadeReader(input, entry->Kinds, queries,
                        [&] { return TMetaFileFactory::CreateSharedForFile(name); });
}

}  // namespace brix::fuzz
