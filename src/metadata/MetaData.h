// The base of every metadata reader: a dictionary of text values keyed by
// case-insensitive names, child readers for blocks found inside a file
// (consulted in priority order when a reader lacks a key), the hand-over of
// a block to a child, and the program-wide catalogue of every key stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "common/DateTime.h"
#include "metadata/MetaKinds.h"
#include "metadata/Stream.h"

namespace brix {

class TMetaData;

// A key as first stored, and the union of the kinds of every reader that
// stored it.
struct TMetaKey {
  std::string Name;
  TMetaKinds Kinds = 0;
};

// The program-wide key catalogue (lower-cased key to record). Tests and
// fuzz harnesses reset it.
const std::unordered_map<std::string, TMetaKey>& MetaKeyCatalog();
void ResetMetaKeyCatalogForTesting();

// Keys are stored lower-cased (ASCII letters only); the first value stored
// under a key wins.
class TMetaDataDictionary {
 public:
  TMetaKinds Kinds = 0;

  // Adds (lower-cased key, value) unless the key is present; a new key is
  // recorded in the catalogue under the spelling given.
  void AddValue(std::string_view key, std::string value);
  // The value under an already lower-cased key, or nullptr.
  const std::string* Find(const std::string& lowerKey) const;
  // For the few places that replace or extend a value in place (GPS
  // references, repeated IPTC datasets); lowerKey must be lower-cased.
  void Replace(const std::string& lowerKey, std::string value);
  std::size_t Count() const { return values_.size(); }
  const std::unordered_map<std::string, std::string>& Items() const { return values_; }

 private:
  std::unordered_map<std::string, std::string> values_;
};

// Child readers in ascending priority; owns them.
class TMetaDataList {
 public:
  TMetaKinds Kinds = 0;

  // A new child of class T: its priority set, the list's kinds given, kept
  // sorted by priority (stable: equal priorities stay in the order added).
  template <class T>
  T& AddReader(std::int32_t priority);
  // The first child whose class is exactly T (a subclass does not match).
  template <class T>
  T* FindByClass() const;
  // FindByClass, or else AddReader; an existing child keeps its priority.
  template <class T>
  T& GetOrAdd(std::int32_t priority) {
    if (T* found = FindByClass<T>()) return *found;
    return AddReader<T>(priority);
  }

  std::size_t Count() const { return readers_.size(); }
  TMetaData& operator[](std::size_t i) const { return *readers_[i]; }

 private:
  void Insert(std::unique_ptr<TMetaData> reader);
  std::vector<std::unique_ptr<TMetaData>> readers_;
};

class TMetaData {
 public:
  TMetaData() = default;
  virtual ~TMetaData() = default;
  TMetaData(const TMetaData&) = delete;
  TMetaData& operator=(const TMetaData&) = delete;

  // An embedded block (an XMP packet, an EXIF or IPTC block, an XML text)
  // larger than this is passed over unread: no file's metadata needs more,
  // and a size read from a file never makes a copy of the file's size.
  static constexpr std::int64_t kMaxBlockSize = std::int64_t{64} << 20;

  TMetaDataList Children;
  std::int32_t Priority = 0;
  TMetaKinds Kinds = 0;
  TMetaDataDictionary Values;

  // A raw XML element or attribute name made a key: the prefix up to the
  // first ":" goes, "#comment" gives "", letters after "-" or "_" (and the
  // first) are upper-cased, then every "-" and "_" goes.
  virtual std::string NormalizeKey(std::string_view key) const;
  // Stores value (trailing bytes 0 to 32 removed) under key unless either is
  // empty or the key holds a value already.
  virtual void SetValue(std::string_view key, std::string_view value);
  // Stores the decimal text of a value other than 0.
  void SetIntValue(std::string_view key, std::int32_t value);
  // Reads the reader's data from the stream's position on. Exceptions end
  // the read; the values stored until then stay.
  virtual void LoadFromStream(TStream& stream);
  // Opens the file as a buffered read-only stream and loads it.
  virtual void LoadFromFile(const std::string& fileName);

  // The reader's own value, else the first non-empty answer of its children
  // in priority order (depth first); "" when nobody has it.
  virtual std::string GetValue(std::string_view key) const;
  // GetValue converted as StrToIntDef(value, 0).
  virtual std::int32_t GetIntValue(std::string_view key) const;
  // ParseMetaDate of GetValue.
  virtual TDateTime GetDateValue(std::string_view key) const;
  std::string GetFirstValue(std::initializer_list<std::string_view> keys) const;
  std::int32_t GetFirstIntValue(std::initializer_list<std::string_view> keys) const;

  // Sets the kinds of the reader, its dictionary and its child list.
  void SetKinds(TMetaKinds kinds);

  // True for a reader whose file states the picture's size in a header of
  // its own (a JPEG frame, a PNG IHDR chunk...) and keeps it as its own
  // ImageWidth and ImageHeight. That size is the picture's, while an EXIF
  // size may be left over from before an editor resized or cropped it. A
  // TIFF's first directory often describes a preview, so TIFF-structured
  // readers leave this false.
  virtual bool StatesPictureSize() const { return false; }

  // A date text: 10 characters "yyyy?mm?dd" (a part that is no number or a
  // date that does not exist throws EConvertError); 19 characters or more
  // "yyyy?mm?dd?hh?nn?ss", optionally after "utc" (then converted with the
  // local offset in force now), anything wrong giving 0; shorter texts 0.
  static TDateTime ParseMetaDate(std::string_view text);

 protected:
  // The block of length bytes at the stream's position, copied and handed to
  // the child of class T (made with the priority when absent); the child, or
  // nullptr for a block over kMaxBlockSize, which is passed over. The length
  // is checked against what remains before anything is allocated.
  template <class T>
  T* HandOver(TStream& stream, std::int64_t length, std::int32_t priority) {
    if (length > kMaxBlockSize && length <= stream.Remaining()) {
      stream.Seek(stream.Position() + length);
      return nullptr;
    }
    std::unique_ptr<TMemoryStream> block = CopyBlock(stream, length);
    T& child = Children.GetOrAdd<T>(priority);
    child.LoadFromStream(*block);
    return &child;
  }

 private:
  std::string LookUp(const std::string& lowerKey) const;
};

template <class T>
T& TMetaDataList::AddReader(std::int32_t priority) {
  auto reader = std::make_unique<T>();
  T& result = *reader;
  reader->Priority = priority;
  reader->SetKinds(Kinds);
  Insert(std::move(reader));
  return result;
}

template <class T>
T* TMetaDataList::FindByClass() const {
  for (const auto& reader : readers_) {
    const TMetaData& r = *reader;
    if (typeid(r) == typeid(T)) return static_cast<T*>(reader.get());
  }
  return nullptr;
}

}  // namespace brix
