// The reader framework; see MetaData.h.
#include "metadata/MetaData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>

#include "common/HashIndex.h"
#include "common/IntegerText.h"
#include "common/StrUtils.h"
#include "common/SystemCalls.h"

namespace brix {

namespace {

std::unordered_map<std::string, TMetaKey>& Catalog() {
  static std::unordered_map<std::string, TMetaKey> catalog;
  return catalog;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// A key text's hash: eight bytes at a time, the last word padded with
// zeros and the length mixed in.
constexpr std::uint64_t kHashFactor = 0x9E3779B97F4A7C15ULL;
std::uint64_t HashWord(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * kHashFactor;
  return hash ^ (hash >> 29);
}
// Eight bytes as a word, in little-endian order.
std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}
void StoreWord(char* bytes, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, 8);
}
// The last n (1 to 7) bytes of a text of size bytes as a word, zeros
// after them; no byte outside the text is read.
std::uint64_t LoadTail(const char* text, std::size_t size, std::size_t n) {
  if (size >= 8) return LoadWord(text + size - 8) >> (8 * (8 - n));
  const char* from = text + size - n;
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
  return word;
}
std::uint64_t HashKey(std::string_view text) {
  std::uint64_t hash = text.size();
  std::size_t i = 0;
  for (; text.size() - i >= 8; i += 8) hash = HashWord(hash, LoadWord(text.data() + i));
  if (i < text.size()) hash = HashWord(hash, LoadTail(text.data(), text.size(), text.size() - i));
  return hash;
}
// The ASCII capitals of eight bytes made small letters; every other byte
// stays.
std::uint64_t LowerWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  const std::uint64_t low7 = word & ~kHigh;
  const std::uint64_t fromA = low7 + kOnes * (0x80 - 'A');         // high bit: byte >= 'A'
  const std::uint64_t pastZ = low7 + kOnes * (0x80 - 'Z' - 1);     // high bit: byte > 'Z'
  const std::uint64_t capital = (fromA & ~pastZ) & ~word & kHigh;  // and below 0x80
  return word | (capital >> 2);
}

// A lower-cased key text and its hash.
struct THashedKey {
  std::string_view Text;
  std::uint64_t Hash;
};

// Every lower-cased key text stored in any dictionary, numbered in the order
// first stored. A number means the same text for as long as the program
// runs; the table is emptied only with the catalogue (tests), and then only
// when no dictionary holds a value. Every value stored or asked for looks
// its key up here.
struct TKeyTable {
  // The texts by number; a deque keeps them where they are as it grows.
  std::deque<std::string> Texts;
  // Per key number, the hash of its text.
  std::vector<std::uint64_t> Hashes;
  THashIndex Index;
  // Per key number, the kinds the catalogue records for it, with
  // kRegistered once it is in the catalogue: a key stored again with no
  // new kind needs no look-up there.
  std::vector<std::uint16_t> Cataloged;
  // Dictionaries holding a block of values.
  std::size_t Blocks = 0;

  std::optional<std::uint32_t> Find(THashedKey key) const {
    const std::size_t number =
        Index.Find(key.Hash, [&](std::size_t n) { return Hashes[n] == key.Hash && Texts[n] == key.Text; });
    if (number == THashIndex::npos) return std::nullopt;
    return static_cast<std::uint32_t>(number);
  }
  std::uint32_t Add(THashedKey key) {
    if (Texts.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
      throw std::length_error("Too many keys");
    const auto number = static_cast<std::uint32_t>(Texts.size());
    Texts.emplace_back(key.Text);
    Hashes.push_back(key.Hash);
    Cataloged.push_back(0);
    Index.Insert(key.Hash, number, [this](std::size_t n) { return Hashes[n]; });
    return number;
  }
  void Clear() {
    Texts.clear();
    Hashes.clear();
    Index.Clear();
    Cataloged.clear();
  }
};
constexpr std::uint16_t kRegistered = 0x100;

TKeyTable& Keys() {
  static TKeyTable table;
  return table;
}

std::uint32_t KeyNumberOf(THashedKey key) {
  TKeyTable& keys = Keys();
  if (const std::optional<std::uint32_t> number = keys.Find(key)) return *number;
  return keys.Add(key);
}

// Records a key in the catalogue: the spelling given when it is new there,
// and the kinds added.
void RegisterKey(std::uint32_t number, std::string_view key, TMetaKinds kinds) {
  TKeyTable& keys = Keys();
  std::uint16_t& cataloged = keys.Cataloged[number];
  if ((cataloged & kRegistered) != 0 && (cataloged | kinds) == cataloged) return;
  auto [it, added] = Catalog().try_emplace(keys.Texts[number]);
  if (added) it->second.Name = std::string(key);
  it->second.Kinds = static_cast<TMetaKinds>(it->second.Kinds | kinds);
  cataloged = static_cast<std::uint16_t>(kRegistered | it->second.Kinds);
}

// A key lower-cased (ASCII letters only) into buffer when it fits, else
// into spill, with its hash.
template <std::size_t N>
THashedKey LowerKey(std::string_view key, char (&buffer)[N], std::string& spill) {
  static_assert(N % 8 == 0);
  if (key.size() > N) {
    spill = LowerCaseASCII(key);
    return {spill, HashKey(spill)};
  }
  // Whole words, zeros after the key in the last: the hash of the words
  // is HashKey's of the lower-cased key.
  std::uint64_t hash = key.size();
  std::size_t i = 0;
  for (; key.size() - i >= 8; i += 8) {
    const std::uint64_t word = LowerWord(LoadWord(key.data() + i));
    StoreWord(buffer + i, word);
    hash = HashWord(hash, word);
  }
  if (i < key.size()) {
    // The buffer has room for the whole last word (N is a multiple of 8).
    const std::uint64_t word = LowerWord(LoadTail(key.data(), key.size(), key.size() - i));
    StoreWord(buffer + i, word);
    hash = HashWord(hash, word);
  }
  return {{buffer, key.size()}, hash};
}

// The block of a dictionary, in 32-bit words: a header, then per entry its
// key number and the offset of its text, then the texts, each where the one
// before ends, in the order of the entries (so a text ends where the next
// begins, the last at the text size).
enum : std::size_t { kCount, kEntryCapacity, kTextSize, kTextCapacity, kHeaderWords };
constexpr std::size_t kEntryWords = 2;
enum : std::size_t { kEntryKey, kEntryOffset };
// The room a block starts with, doubled as it fills while a reader loads.
constexpr std::uint32_t kFirstEntries = 16;
constexpr std::uint32_t kFirstTextBytes = 256;
constexpr std::uint32_t kMaxRoom = std::numeric_limits<std::uint32_t>::max();

std::size_t BlockWords(std::uint32_t entries, std::uint32_t textBytes) {
  return kHeaderWords + kEntryWords * std::size_t{entries} + (std::size_t{textBytes} + 3) / 4;
}

// The room to grow to: twice the present room (at least first), and never
// less than need.
std::uint32_t Doubled(std::uint32_t room, std::uint32_t first, std::uint64_t need) {
  const std::uint64_t doubled = std::max<std::uint64_t>(std::uint64_t{room} * 2, first);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max(doubled, need), kMaxRoom));
}

}  // namespace

const std::unordered_map<std::string, TMetaKey>& MetaKeyCatalog() { return Catalog(); }
void ResetMetaKeyCatalogForTesting() {
  Catalog().clear();
  TKeyTable& keys = Keys();
  if (keys.Blocks == 0) {
    keys.Clear();
  } else {
    std::fill(keys.Cataloged.begin(), keys.Cataloged.end(), 0);
  }
}

// ---- TMetaDataDictionary ----

TMetaDataDictionary::TMetaDataDictionary(const TMetaDataDictionary& other)
    : Kinds(other.Kinds), compact_(other.compact_) {
  if (!other.block_) return;
  const std::uint32_t* from = other.block_.get();
  const std::size_t words = BlockWords(from[kEntryCapacity], from[kTextCapacity]);
  block_ = std::make_unique_for_overwrite<std::uint32_t[]>(words);
  std::memcpy(block_.get(), from, words * sizeof(std::uint32_t));
  ++Keys().Blocks;
}

TMetaDataDictionary::TMetaDataDictionary(TMetaDataDictionary&& other) noexcept
    : Kinds(other.Kinds), compact_(other.compact_), block_(std::move(other.block_)) {}

TMetaDataDictionary& TMetaDataDictionary::operator=(const TMetaDataDictionary& other) {
  if (this != &other) *this = TMetaDataDictionary(other);
  return *this;
}

TMetaDataDictionary& TMetaDataDictionary::operator=(TMetaDataDictionary&& other) noexcept {
  if (this != &other) {
    if (block_) --Keys().Blocks;
    Kinds = other.Kinds;
    compact_ = other.compact_;
    block_ = std::move(other.block_);
  }
  return *this;
}

TMetaDataDictionary::~TMetaDataDictionary() {
  if (block_) --Keys().Blocks;
}

std::size_t TMetaDataDictionary::Count() const { return block_ ? block_[kCount] : 0; }

std::optional<std::uint32_t> TMetaDataDictionary::KeyNumber(std::string_view lowerKey) {
  return Keys().Find({lowerKey, HashKey(lowerKey)});
}

std::size_t TMetaDataDictionary::IndexOf(std::uint32_t key) const {
  const std::size_t count = Count();
  for (std::size_t i = 0; i < count; ++i)
    if (block_[kHeaderWords + kEntryWords * i + kEntryKey] == key) return i;
  return kNone;
}

char* TMetaDataDictionary::Texts() const {
  return reinterpret_cast<char*>(block_.get() + kHeaderWords + kEntryWords * block_[kEntryCapacity]);
}

std::uint32_t TMetaDataDictionary::OffsetAt(std::size_t index) const {
  return index < block_[kCount] ? block_[kHeaderWords + kEntryWords * index + kEntryOffset]
                                : block_[kTextSize];
}

std::string_view TMetaDataDictionary::TextAt(std::size_t index) const {
  const std::uint32_t from = OffsetAt(index);
  return {Texts() + from, OffsetAt(index + 1) - from};
}

std::uint32_t TMetaDataDictionary::KeyNumberAt(std::size_t index) const {
  return block_[kHeaderWords + kEntryWords * index + kEntryKey];
}

TFoundValue TMetaDataDictionary::FindNumber(std::uint32_t key) const {
  const std::size_t index = IndexOf(key);
  return index == kNone ? TFoundValue() : TFoundValue(TextAt(index));
}

TFoundValue TMetaDataDictionary::Find(std::string_view lowerKey) const {
  if (!block_) return TFoundValue();
  const std::optional<std::uint32_t> key = KeyNumber(lowerKey);
  return key ? FindNumber(*key) : TFoundValue();
}

std::pair<const std::string&, std::string_view> TMetaDataDictionary::At(std::size_t index) const {
  return {Keys().Texts[block_[kHeaderWords + kEntryWords * index + kEntryKey]], TextAt(index)};
}

void TMetaDataDictionary::AddValue(std::string_view key, std::string_view value) {
  char buffer[64];
  std::string spill;
  const std::uint32_t number = KeyNumberOf(LowerKey(key, buffer, spill));
  if (IndexOf(number) != kNone) return;
  Append(number, value);
  RegisterKey(number, key, Kinds);
}

void TMetaDataDictionary::Replace(std::string_view lowerKey, std::string_view value) {
  const std::uint32_t number = KeyNumberOf({lowerKey, HashKey(lowerKey)});
  const std::size_t index = IndexOf(number);
  if (index == kNone) {
    Append(number, value);
    return;
  }
  // The value may be a text of this block, which moves.
  const std::string text(value);
  const std::uint32_t from = OffsetAt(index), to = OffsetAt(index + 1);
  const std::uint32_t size = block_[kTextSize];
  const std::uint64_t newSize = std::uint64_t{size} - (to - from) + text.size();
  if (newSize > kMaxRoom) throw std::length_error("Values too large");
  if (newSize > block_[kTextCapacity])
    Regrow(block_[kEntryCapacity], compact_ ? static_cast<std::uint32_t>(newSize)
                                            : Doubled(block_[kTextCapacity], kFirstTextBytes, newSize));
  char* texts = Texts();
  std::memmove(texts + from + text.size(), texts + to, size - to);
  if (!text.empty()) std::memcpy(texts + from, text.data(), text.size());
  const auto moved = static_cast<std::uint32_t>(text.size()) - (to - from);  // modulo 2^32
  for (std::size_t i = index + 1; i < block_[kCount]; ++i)
    block_[kHeaderWords + kEntryWords * i + kEntryOffset] += moved;
  block_[kTextSize] = static_cast<std::uint32_t>(newSize);
}

void TMetaDataDictionary::Append(std::uint32_t key, std::string_view value) {
  const std::uint32_t count = block_ ? block_[kCount] : 0;
  const std::uint32_t entryRoom = block_ ? block_[kEntryCapacity] : 0;
  const std::uint32_t textSize = block_ ? block_[kTextSize] : 0;
  const std::uint32_t textRoom = block_ ? block_[kTextCapacity] : 0;
  if (count == kMaxRoom || value.size() > kMaxRoom - textSize) throw std::length_error("Values too large");
  // The old block stays until the value is copied: it may be one of its
  // texts.
  std::unique_ptr<std::uint32_t[]> old;
  if (count == entryRoom || value.size() > textRoom - textSize) {
    const std::uint64_t needEntries = std::uint64_t{count} + 1, needText = textSize + value.size();
    old = compact_
              ? Regrow(std::max(entryRoom, static_cast<std::uint32_t>(needEntries)),
                       std::max(textRoom, static_cast<std::uint32_t>(needText)))
              : Regrow(count < entryRoom ? entryRoom : Doubled(entryRoom, kFirstEntries, needEntries),
                       value.size() <= textRoom - textSize ? textRoom
                                                           : Doubled(textRoom, kFirstTextBytes, needText));
  }
  std::uint32_t* entry = block_.get() + kHeaderWords + kEntryWords * count;
  entry[kEntryKey] = key;
  entry[kEntryOffset] = textSize;
  if (!value.empty()) std::memcpy(Texts() + textSize, value.data(), value.size());
  block_[kTextSize] = textSize + static_cast<std::uint32_t>(value.size());
  block_[kCount] = count + 1;
}

std::unique_ptr<std::uint32_t[]> TMetaDataDictionary::Regrow(std::uint32_t entries, std::uint32_t textBytes) {
  auto grown = std::make_unique_for_overwrite<std::uint32_t[]>(BlockWords(entries, textBytes));
  std::uint32_t* to = grown.get();
  to[kEntryCapacity] = entries;
  to[kTextCapacity] = textBytes;
  if (block_) {
    const std::uint32_t count = block_[kCount];
    to[kCount] = count;
    to[kTextSize] = block_[kTextSize];
    std::memcpy(to + kHeaderWords, block_.get() + kHeaderWords, kEntryWords * count * sizeof(std::uint32_t));
    std::memcpy(to + kHeaderWords + kEntryWords * std::size_t{entries}, Texts(), block_[kTextSize]);
  } else {
    to[kCount] = 0;
    to[kTextSize] = 0;
    ++Keys().Blocks;
  }
  return std::exchange(block_, std::move(grown));
}

void TMetaDataDictionary::Reserve(std::size_t entries, std::uint64_t textBytes) {
  const std::uint64_t count = Count(), size = block_ ? block_[kTextSize] : 0;
  if (entries > kMaxRoom - count || textBytes > kMaxRoom - size) throw std::length_error("Values too large");
  const auto needEntries = static_cast<std::uint32_t>(count + entries);
  const auto needText = static_cast<std::uint32_t>(size + textBytes);
  const std::uint32_t entryRoom = block_ ? block_[kEntryCapacity] : 0;
  const std::uint32_t textRoom = block_ ? block_[kTextCapacity] : 0;
  // Grown to no more than that: a Compact after the values are added then
  // has nothing to do.
  if (needEntries > entryRoom || needText > textRoom) Regrow(needEntries, needText);
}

void TMetaDataDictionary::Compact() {
  compact_ = true;
  if (!block_) return;
  const std::uint32_t count = block_[kCount], size = block_[kTextSize];
  if (count == 0) {
    block_.reset();
    --Keys().Blocks;
  } else if (count != block_[kEntryCapacity] || size != block_[kTextCapacity]) {
    Regrow(count, size);
  }
}

// ---- TMetaDataList ----

void TMetaDataList::Insert(std::unique_ptr<TMetaData> reader) {
  // Appending and then sorting stably is inserting after the last reader of
  // a smaller or equal priority.
  const std::unique_ptr<TMetaData>* begin = readers_.get();
  const auto at = static_cast<std::size_t>(
      std::upper_bound(begin, begin + count_, reader->Priority,
                       [](std::int32_t p, const std::unique_ptr<TMetaData>& r) { return p < r->Priority; }) -
      begin);
  if (count_ == room_) {
    // Room for two at first, then twice as many.
    if (room_ == std::numeric_limits<std::uint16_t>::max()) throw std::length_error("Too many readers");
    const auto room = static_cast<std::uint16_t>(
        std::clamp<std::uint32_t>(std::uint32_t{room_} * 2, 2, std::numeric_limits<std::uint16_t>::max()));
    auto grown = std::make_unique<std::unique_ptr<TMetaData>[]>(room);
    for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move(readers_[i]);
    readers_ = std::move(grown);
    room_ = room;
  }
  for (std::size_t i = count_; i > at; --i) readers_[i] = std::move(readers_[i - 1]);
  readers_[at] = std::move(reader);
  ++count_;
}

// ---- TMetaData ----

std::string TMetaData::NormalizeKey(std::string_view key) const {
  if (const std::size_t colon = key.find(':'); colon != std::string_view::npos) key.remove_prefix(colon + 1);
  if (key == "#comment") return "";
  std::string result;
  result.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c == '-' || c == '_') continue;
    if (i == 0 || key[i - 1] == '-' || key[i - 1] == '_') {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    result += c;
  }
  return result;
}

void TMetaData::SetValue(std::string_view key, std::string_view value) {
  while (!value.empty() && IsBlankOrControl(value.back())) value.remove_suffix(1);
  if (key.empty() || value.empty()) return;
  Values.AddValue(key, value);
}

void TMetaData::SetIntValue(std::string_view key, std::int32_t value) {
  if (value == 0 || key.empty()) return;
  Values.AddValue(key, std::to_string(value));
}

void TMetaData::LoadFromStream(TStream& /*stream*/) {}

void TMetaData::LoadFromFile(const TFileToRead& file) {
  TFileStream stream(file.Path(), file.ListedSize());
  try {
    LoadFromStream(stream);
  } catch (...) {
    Compact();
    throw;
  }
  Compact();
}

void TMetaData::Compact() {
  Values.Compact();
  for (std::size_t i = 0; i < Children.Count(); ++i) Children[i].Compact();
}

void TMetaData::Flatten(TFlattening& f) {
  f.taken_.clear();
  f.textBytes_ = 0;
  if (++f.pass_ == 0) {
    // The pass count wrapped: forget every meeting.
    std::fill(f.met_.begin(), f.met_.end(), 0);
    f.pass_ = 1;
  }
  // True the first time a key number is met in this pass.
  const auto firstMeeting = [&f](std::uint32_t key) {
    if (key >= f.met_.size())
      f.met_.resize(std::max<std::size_t>(std::size_t{key} + 1, Keys().Texts.size()), 0);
    if (f.met_[key] == f.pass_) return false;
    f.met_[key] = f.pass_;
    return true;
  };
  // A key of the reader's own is answered from there first, as before.
  for (std::size_t i = 0; i < Values.Count(); ++i) firstMeeting(Values.KeyNumberAt(i));
  // The children depth first, each before its own children, in priority
  // order: the order in which LookUp asks them. Every other key is taken
  // with the value LookUp finds for it. No reader met before this one has
  // the key, so a value of its own that is not empty is that value.
  auto walk = [&](auto& self, const TMetaData& reader) -> void {
    for (std::size_t i = 0; i < reader.Values.Count(); ++i) {
      const std::uint32_t key = reader.Values.KeyNumberAt(i);
      if (!firstMeeting(key)) continue;
      const std::string_view own = reader.Values.ValueAt(i);
      if (const std::string_view found = own.empty() ? LookUp(key) : own; !found.empty()) {
        f.taken_.emplace_back(key, found);
        f.textBytes_ += found.size();
      }
    }
    for (std::size_t i = 0; i < reader.Children.Count(); ++i) self(self, reader.Children[i]);
  };
  for (std::size_t i = 0; i < Children.Count(); ++i) walk(walk, Children[i]);
  // Room for exactly what is taken, made at once: the block ends compact.
  Values.GrowFreely();
  Values.Reserve(f.taken_.size(), f.textBytes_);
  for (const auto& [key, value] : f.taken_) Values.AddNumbered(key, value);
  Values.Compact();
  TMetaDataList none;
  none.Kinds = Children.Kinds;
  Children = std::move(none);
}

std::string_view TMetaData::LookUp(std::uint32_t key) const {
  if (const TFoundValue own = Values.FindNumber(key)) return *own;
  for (std::size_t i = 0; i < Children.Count(); ++i) {
    const std::string_view value = Children[i].LookUp(key);
    if (!value.empty()) return value;
  }
  return {};
}

std::string_view TMetaData::ValueView(std::string_view key) const {
  // Keys are short: lower-cased on the stack.
  char buffer[64];
  std::string spill;
  const std::optional<std::uint32_t> number = Keys().Find(LowerKey(key, buffer, spill));
  return number ? LookUp(*number) : std::string_view();
}

std::string TMetaData::GetValue(std::string_view key) const { return std::string(ValueView(key)); }

std::int32_t TMetaData::GetIntValue(std::string_view key) const { return StrToIntDef(ValueView(key), 0); }

TDateTime TMetaData::GetDateValue(std::string_view key) const { return ParseMetaDate(ValueView(key)); }

std::string TMetaData::GetFirstValue(std::initializer_list<std::string_view> keys) const {
  for (std::string_view key : keys) {
    if (const std::string_view value = ValueView(key); !value.empty()) return std::string(value);
  }
  return "";
}

std::int32_t TMetaData::GetFirstIntValue(std::initializer_list<std::string_view> keys) const {
  return StrToIntDef(GetFirstValue(keys), 0);
}

void TMetaData::SetKinds(TMetaKinds kinds) {
  Kinds = kinds;
  Values.Kinds = kinds;
  Children.Kinds = kinds;
}

namespace {

std::optional<int> Part(std::string_view text, std::size_t from, std::size_t length) {
  std::int32_t value;
  try {
    value = StrToIntStrict(text.substr(from, length));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

TDateTime TMetaData::ParseMetaDate(std::string_view text) {
  if (text.size() == 10) {
    const int year = StrToIntStrict(text.substr(0, 4));
    const int month = StrToIntStrict(text.substr(5, 2));
    const int day = StrToIntStrict(text.substr(8, 2));
    TDateTime result;
    if (!TryEncodeDateTime(year, month, day, 0, 0, 0, 0, result))
      throw EConvertError("Invalid date: \"" + std::string(text) + "\"");
    return result;
  }
  if (text.size() < 19) return 0;
  bool utc = false;
  if (text.size() >= 3 && LowerCaseASCII(text.substr(0, 3)) == "utc") {
    utc = true;
    text.remove_prefix(3);
  }
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  // After the prefix and the blanks went, the text may be too short.
  if (text.size() < 19) return 0;
  const auto year = Part(text, 0, 4), month = Part(text, 5, 2), day = Part(text, 8, 2);
  const auto hour = Part(text, 11, 2), minute = Part(text, 14, 2), second = Part(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return 0;
  TDateTime result;
  if (!TryEncodeDateTime(*year, *month, *day, *hour, *minute, *second, 0, result)) return 0;
  if (utc) {
    const std::optional<std::int64_t> offset = SystemCalls().UtcOffsetAt(SystemCalls().RealTime().Sec);
    if (offset) result += static_cast<double>(*offset) / 86400.0;
  }
  return result;
}

}  // namespace brix
