// The file facts of an item; see ItemFacts.h.
#include "items/ItemFacts.h"

#include "common/FileQueries.h"

namespace brix {

namespace {

// Rounds the quotient down where C++ division cuts toward zero: -1 over 1000000000 gives -1, not
// 0, so FloorMod gives 999999999 and, for a positive b, is never negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace

void TItemFacts::Take(bool found, bool isFile, const TFileInfo& info) {
  pending_ = false;
  if (found) {
    if (isFile) size_ = info.Size;
    entry_ = info.IsDirectory      ? TItemEntry::Folder
             : info.IsRegular      ? TItemEntry::File
             : info.IsDanglingLink ? TItemEntry::DanglingLink
                                   : TItemEntry::Other;
    const std::int64_t sec[kSlots] = {info.CreatedSec, info.ModifiedSec, info.AccessedSec};
    const std::int64_t nsec[kSlots] = {info.CreatedNsec, info.ModifiedNsec, info.AccessedNsec};
    for (int slot = 0; slot < kSlots; ++slot) {
      // The system gives 0 to 999,999,999 nanoseconds; anything else is
      // carried into the seconds, as the conversion would.
      timeSec_[slot] = sec[slot] + FloorDiv(nsec[slot], 1000000000);
      timeNsec_[slot] = static_cast<std::uint32_t>(FloorMod(nsec[slot], 1000000000));
    }
    // Local dates made from an earlier read are stale now, so Date converts again on demand; new
    // dates already set stay.
    datesMade_ = 0;
  } else {
    size_ = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
      timeSec_[slot] = 0;
      timeNsec_[slot] = 0;
    }
    // Only clears what exists, so a missing item allocates no dates.
    if (dates_)
      for (TDateTime& date : dates_->Local) date = 0;
    // With every bit set, Date returns 0 instead of converting zero seconds into a 1970 date.
    datesMade_ = 0xFF;
    entry_ = TItemEntry::Missing;
  }
}

TDateTime TItemFacts::Date(TSlot slot) const {
  const auto bit = static_cast<std::uint8_t>(1U << slot);
  if ((datesMade_ & bit) == 0) {
    dates_.Ensure().Local[slot] = UnixToLocalDateTime(timeSec_[slot], timeNsec_[slot]);
    datesMade_ |= bit;
  }
  // The bits start all set, so before any read this gives 0 without allocating.
  return dates_ ? dates_->Local[slot] : 0;
}

void TItemFacts::SetDate(TSlot slot, TDateTime date) {
  dates_.Ensure().Local[slot] = date;
  // Without this bit, Date would overwrite the value with the file time.
  datesMade_ |= static_cast<std::uint8_t>(1U << slot);
}

TDateTime TItemFacts::NewDate(TSlot slot) const {
  // Only SetNewDate sets the bit, after making dates_, so the dereference holds.
  return (newDatesSet_ & (1U << slot)) != 0 ? dates_->New[slot] : Date(slot);
}

void TItemFacts::SetNewDate(TSlot slot, TDateTime date) {
  dates_.Ensure().New[slot] = date;
  newDatesSet_ |= static_cast<std::uint8_t>(1U << slot);
}

bool TItemFacts::NewDateChanged(TSlot slot) const {
  // A new date equal to the old one is no change.
  return (newDatesSet_ & (1U << slot)) != 0 && dates_->New[slot] != Date(slot);
}

}  // namespace brix
