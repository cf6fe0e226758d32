// What the file system says about a batch item: its size, its three dates
// (kept as read, each made a local date when first asked for) and what
// stands at its path; and the new dates a run gives it. The item reads the
// facts (TRenInfo::EnsureFacts) before anything here is asked.
#pragma once

#include <cstdint>

#include "common/CopiedPtr.h"
#include "common/DateTime.h"

namespace brix {

struct TFileInfo;

// What stood at an item's path when it read its file facts, links followed:
// a dangling link counts as itself, a FIFO, socket or device as Other.
enum class TItemEntry : std::uint8_t { Unknown, Missing, File, Folder, DanglingLink, Other };

class TItemFacts {
 public:
  enum TSlot : std::uint8_t { kCreated, kModified, kAccessed, kSlots };

  // Keeps the facts as read (found false: nothing there; a folder keeps no
  // size); they are no longer pending.
  void Take(bool found, bool isFile, const TFileInfo& info);
  // The facts are still to be read from the path.
  bool Pending() const { return pending_; }
  void SetPending(bool pending) { pending_ = pending; }

  // Bytes; -1 until read and for a folder, 0 when the item was not found.
  std::int64_t Size() const { return size_; }
  void SetSize(std::int64_t size) { size_ = size; }
  TItemEntry Entry() const { return entry_; }
  void SetEntry(TItemEntry entry) { entry_ = entry; }

  // The old date, local time.
  TDateTime Date(TSlot slot) const;
  void SetDate(TSlot slot, TDateTime date);
  // The new date: the old one until set.
  TDateTime NewDate(TSlot slot) const;
  void SetNewDate(TSlot slot, TDateTime date);
  // A new date is set and differs from the old one.
  bool NewDateChanged(TSlot slot) const;
  // Every new date is the old one again.
  void ResetNewDates() { newDatesSet_ = 0; }

 private:
  // The dates as local times: the old ones once converted (or set), the
  // new ones once set. Made on the first of these, so an item whose dates
  // nothing asks for holds none.
  struct TDates {
    TDateTime Local[kSlots] = {};
    TDateTime New[kSlots] = {};
  };

  // The small members first (every byte counts a million times).
  TItemEntry entry_ = TItemEntry::Unknown;
  // Bit per slot: the old date is made (dates_->Local, 0 without dates_).
  mutable std::uint8_t datesMade_ = 0xFF;
  std::uint8_t newDatesSet_ = 0;  // bit per slot: dates_->New holds the new date
  bool pending_ = false;
  // The file times as read (Unix seconds and nanoseconds); each is made a
  // local date in dates_ when first asked for.
  std::uint32_t timeNsec_[kSlots] = {};
  std::int64_t size_ = -1;
  std::int64_t timeSec_[kSlots] = {};
  mutable TCopiedPtr<TDates> dates_;
};

}  // namespace brix
