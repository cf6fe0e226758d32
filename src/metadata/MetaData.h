// The base of every metadata reader: a dictionary of text values keyed by
// case-insensitive names, child readers for blocks found inside a file
// (consulted in priority order when a reader lacks a key), the hand-over of
// a block to a child, and the program-wide catalogue of every key stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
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

// A value found in a dictionary, or none: tests like a pointer (against
// nullptr, or as a condition), and *found is the text. The text lives in the
// dictionary and is valid until the next change to it.
class TFoundValue {
 public:
  TFoundValue() = default;
  explicit TFoundValue(std::string_view text) : text_(text), found_(true) {}
  explicit operator bool() const { return found_; }
  const std::string_view& operator*() const { return text_; }
  const std::string_view* operator->() const { return &text_; }
  friend bool operator==(const TFoundValue& value, std::nullptr_t) { return !value.found_; }

 private:
  std::string_view text_;
  bool found_ = false;
};

// Keys are stored lower-cased (ASCII letters only); the first value stored
// under a key wins. A run keeps the values of every item, so they are held
// compactly: each key as the number of its text in a program-wide table of
// key texts, the entries and the value texts together in one block, which a
// reader's load leaves no larger than it needs (Compact).
class TMetaDataDictionary {
 public:
  TMetaKinds Kinds = 0;

  TMetaDataDictionary() = default;
  TMetaDataDictionary(const TMetaDataDictionary& other);
  TMetaDataDictionary(TMetaDataDictionary&& other) noexcept;
  TMetaDataDictionary& operator=(const TMetaDataDictionary& other);
  TMetaDataDictionary& operator=(TMetaDataDictionary&& other) noexcept;
  ~TMetaDataDictionary();

  // Adds (lower-cased key, value) unless the key is present; a new key is
  // recorded in the catalogue under the spelling given.
  void AddValue(std::string_view key, std::string_view value);
  // The value under an already lower-cased key.
  TFoundValue Find(std::string_view lowerKey) const;
  // For the few places that replace or extend a value in place (GPS
  // references, repeated IPTC datasets); lowerKey must be lower-cased.
  void Replace(std::string_view lowerKey, std::string_view value);
  std::size_t Count() const;

  // The (lower-cased key, value) pairs, in the order they were added.
  class TIterator {
   public:
    using value_type = std::pair<const std::string&, std::string_view>;
    using reference = value_type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::input_iterator_tag;
    TIterator(const TMetaDataDictionary& owner, std::size_t index) : owner_(&owner), index_(index) {}
    value_type operator*() const { return owner_->At(index_); }
    TIterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const TIterator& other) const { return index_ == other.index_; }

   private:
    const TMetaDataDictionary* owner_;
    std::size_t index_;
  };
  class TItems {
   public:
    explicit TItems(const TMetaDataDictionary& owner) : owner_(owner) {}
    TIterator begin() const { return TIterator(owner_, 0); }
    TIterator end() const { return TIterator(owner_, owner_.Count()); }
    std::size_t size() const { return owner_.Count(); }

   private:
    const TMetaDataDictionary& owner_;
  };
  TItems Items() const { return TItems(*this); }

  // Frees the room kept for further values; a value added later grows the
  // block by no more than it needs.
  void Compact();
  // Until the next Compact, the block grows with room to spare again (for a
  // writer of several values).
  void GrowFreely() { compact_ = false; }
  // Makes room for entries more values of textBytes bytes in all, so that
  // adding them allocates nothing.
  void Reserve(std::size_t entries, std::uint64_t textBytes);

  // The number of a lower-cased key text in the program-wide table, when a
  // value was ever stored under it (GetValue's look-up by number).
  static std::optional<std::uint32_t> KeyNumber(std::string_view lowerKey);
  // The value under a key number.
  TFoundValue FindNumber(std::uint32_t key) const;
  // Adds a value under the number of a key stored before, unless the key is
  // present (the key catalogue knows it already).
  void AddNumbered(std::uint32_t key, std::string_view value) {
    if (IndexOf(key) == kNone) Append(key, value);
  }
  // The key number of an entry (index below Count()).
  std::uint32_t KeyNumberAt(std::size_t index) const;
  // The value of an entry (index below Count()).
  std::string_view ValueAt(std::size_t index) const { return TextAt(index); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::pair<const std::string&, std::string_view> At(std::size_t index) const;
  // The index of the entry of a key number, or kNone.
  std::size_t IndexOf(std::uint32_t key) const;
  char* Texts() const;
  // Where the text of an entry starts (for the index past the last, where
  // the texts end).
  std::uint32_t OffsetAt(std::size_t index) const;
  std::string_view TextAt(std::size_t index) const;
  void Append(std::uint32_t key, std::string_view value);
  // A block with room for entries entries and textBytes bytes of text,
  // holding the present ones; gives the block it replaces.
  std::unique_ptr<std::uint32_t[]> Regrow(std::uint32_t entries, std::uint32_t textBytes);

  // Compact was called: growth is by what is needed, no longer by doubling.
  // (Next to Kinds, so the two share a word.)
  bool compact_ = false;
  // The header, the entries, then the texts; none while empty.
  std::unique_ptr<std::uint32_t[]> block_;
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

  std::size_t Count() const { return count_; }
  TMetaData& operator[](std::size_t i) const { return *readers_[i]; }

 private:
  void Insert(std::unique_ptr<TMetaData> reader);
  // An array of room_ readers, count_ of them used: most readers have a
  // child or two, added once. (Next to Kinds, so the three share a word.)
  std::uint16_t room_ = 0;
  std::uint32_t count_ = 0;
  std::unique_ptr<std::unique_ptr<TMetaData>[]> readers_;
};

// A file for a reader to load, and what its caller knows of it: the path,
// and, when listing its folder found a regular file there, the size it had.
// Such a file is opened without a further look at its type or size (see
// TFileStream); a file known by its path alone is looked at as it opens.
class TFileToRead {
 public:
  // A file known by its path alone (not explicit: a path is a file to read).
  TFileToRead(std::string path) : path_(std::move(path)) {}
  // A file that listing its folder found to be a regular file of size bytes.
  static TFileToRead Listed(std::string path, std::int64_t size) {
    TFileToRead file(std::move(path));
    file.listedSize_ = size;
    return file;
  }
  const std::string& Path() const { return path_; }
  // The size the listing gave; negative for a file known by its path alone.
  std::int64_t ListedSize() const { return listedSize_; }

 private:
  std::string path_;
  std::int64_t listedSize_ = -1;
};

// The room TMetaData::Flatten works in, kept from one reader to the next so
// that a run flattening thousands of readers makes it once. A run keeps one
// (TRunContext); each Flatten call takes it whole for its length.
class TFlattening {
 public:
  TFlattening() = default;
  TFlattening(const TFlattening&) = delete;
  TFlattening& operator=(const TFlattening&) = delete;

 private:
  friend class TMetaData;
  // What is taken from the children: each key once, with the value GetValue
  // finds for it, in the order the walk meets them.
  std::vector<std::pair<std::uint32_t, std::string_view>> taken_;
  std::uint64_t textBytes_ = 0;
  // Per key number, the pass that last met it (pass_).
  std::vector<std::uint32_t> met_;
  std::uint32_t pass_ = 0;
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
  // Opens the file as a buffered read-only stream (of its listed size, when
  // it has one) and loads it, then compacts the values (Compact).
  virtual void LoadFromFile(const TFileToRead& file);
  // Frees the room the reader's and its children's values keep for more.
  void Compact();
  // Makes the children's values the reader's own, each as GetValue finds
  // it, drops the children and compacts the values: every GetValue answers
  // as before, from one block. For a reader that is done loading; works in
  // the room given.
  void Flatten(TFlattening& room);

  // The reader's own value, else the first non-empty answer of its children
  // in priority order (depth first); "" when nobody has it.
  std::string GetValue(std::string_view key) const;
  // The same, read in place: valid until the next change to the reader.
  std::string_view ValueView(std::string_view key) const;
  // GetValue converted as StrToIntDef(value, 0).
  std::int32_t GetIntValue(std::string_view key) const;
  // ParseMetaDate of GetValue.
  TDateTime GetDateValue(std::string_view key) const;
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
  // The block of length bytes at the stream's position (see TBlockStream)
  // handed to the child of class T (made with the priority when absent); the child, or
  // nullptr for a block over kMaxBlockSize, which is passed over. The length
  // is checked against what remains before anything is allocated.
  template <class T>
  T* HandOver(TStream& stream, std::int64_t length, std::int32_t priority) {
    if (length > kMaxBlockSize && length <= stream.Remaining()) {
      stream.Seek(stream.Position() + length);
      return nullptr;
    }
    TBlockStream block(stream, length);
    T& child = Children.GetOrAdd<T>(priority);
    child.LoadFromStream(block);
    return &child;
  }

 private:
  // The own value under a key number, else the first non-empty one of the
  // children.
  std::string_view LookUp(std::uint32_t key) const;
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
  for (std::uint32_t i = 0; i < count_; ++i) {
    const std::unique_ptr<TMetaData>& reader = readers_[i];
    const TMetaData& r = *reader;
    if (typeid(r) == typeid(T)) return static_cast<T*>(reader.get());
  }
  return nullptr;
}

}  // namespace brix
