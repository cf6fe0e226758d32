// The date and time tags: which date each tag family reads (the batch start,
// the item's new created and modified dates, its media date, metadata dates
// and durations), the offsets written in a tag, the part styles with their
// English names, and Unix timestamps.
#include "tags/DateTags.h"

#include <cstdio>

#include "common/Conversions.h"
#include "common/IntegerText.h"
#include "common/StrUtils.h"
#include "items/RenInfo.h"
#include "items/RunContext.h"
#include "tags/DateFormat.h"

namespace brix {
namespace {

// Turns dates and durations into tag text. Each handler only picks its source (run start time, an
// item date, metadata text or a duration) and hands it to a shared routine. Whole dates go through
// FormatTagDate, which applies one offset and calls FormatUserDateTime; single parts go through
// FormatDatePart, which applies the offsets, decodes the result and styles one field. The same
// parameter list carries both style and offsets, told apart by a leading sign. Nothing is kept
// between calls, and dates are passed by value, so an offset never changes the item or the run.
constexpr const char* kLongDayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
constexpr const char* kShortDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kLongMonthNames[12] = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
constexpr const char* kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The dashes are copied as they stand, whereas "/" and ":" in a format are replaced by the
// locale's separators, and "/" cannot stand in a file name.
const char* const kDateFormat = "yyyy-mm-dd";
const char* const kTimeFormat = "hh-nn-ss";

// This test alone separates an offset parameter such as "+1d" from a style or format, so no style
// may begin with a sign.
bool StartsWithSign(const std::string& text) { return !text.empty() && (text[0] == '+' || text[0] == '-'); }

// Minutes are 'n' because 'm' is taken by months. Months and years have no fixed length, so they
// use calendar routines instead of a millisecond step.
TDateTime MoveDate(TDateTime date, std::int64_t count, char unit) {
  switch (unit) {
    case 'd': return AddTime(date, count, kMsPerDay);
    case 'h': return AddTime(date, count, kMsPerHour);
    case 'n': return AddTime(date, count, kMsPerMinute);
    case 's': return AddTime(date, count, kMsPerSecond);
    case 'm': return AddMonths(date, count);
    case 'y': return AddYears(date, count);
    default: return date;  // no unit: the group moves nothing
  }
}

// The precision counts digits and not the sign, so 5 with two digits gives "05" and -5 gives
// "-05". It is a minimum: 125 stays "125".
std::string Decimal(std::int64_t value, int minDigits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*lld", minDigits, static_cast<long long>(value));
  return buffer;
}

// The shared style rule of the month and day forms.
std::string FormatStyled(std::int64_t number, const std::string& shortName, const std::string& longName,
                         const TTagParams& params) {
  // With no parameter, or with an offset in first place, the style falls back to two digits, so a
  // lone "+1d" still prints a number. A first parameter that is present but empty does not fall
  // back and gives empty text below.
  const std::string style = params.empty() || StartsWithSign(params[0]) ? std::string("00") : params[0];
  if (style == "0") return Decimal(number, 1);
  if (style == "00") return Decimal(number, 2);
  if (style.empty() || (style[0] != 'x' && style[0] != 'X')) return "";
  // The length of the style picks the name and its first two characters pick the casing: for
  // March, "xxx" gives "mar", "XXX" gives "MAR" and "Xxxx" gives "March". A single "x", or "xX",
  // matches no casing and leaves the name as the table spells it.
  std::string name = style.size() <= 3 ? shortName : longName;
  const std::string casing = style.substr(0, 2);
  if (casing == "xx") {
    name = LowerCaseASCII(name);
  } else if (casing == "XX") {
    name = UpperCaseASCII(name);
  } else if (casing == "Xx") {
    name = LowerCaseASCII(name);
    // The name is empty when the month was out of range, so the length is checked before the first
    // letter is touched.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  return name;
}

// ISO weekday (1 Monday ... 7 Sunday) of decoded fields (1 Sunday ... 7 Saturday).
std::int32_t IsoWeekday(const TDateTimeFields& f) { return f.DayOfWeek == 1 ? 7 : f.DayOfWeek - 1; }

// The part+offsets shape: the date moved by every offset parameter in the
// unit's steps, then the part that unit names.
std::string FormatDatePart(TDateTime date, const TTagParams& params, char unit) {
  // The unit is also the default for offsets without a letter: "+1" moves a month in a month tag
  // and an hour in an hour tag. Decoding has to follow the move, so that carries show: 23:00 with
  // "+2h" gives hour 01.
  const TDateTime moved = ApplyDateOffsetParams(date, params, unit);
  const TDateTimeFields f = DecodeDateTime(moved);
  switch (unit) {
    case 'h': return FormatTagTimePart(f.Hour, params);
    case 'n': return FormatTagTimePart(f.Minute, params);
    case 's': return FormatTagTimePart(f.Second, params);
    case 'y': return FormatTagYear(f.Year, params);
    case 'm': return FormatTagMonth(f.Month, params);
    // The day routine takes the whole moved date instead of a field because it may need the
    // weekday as well.
    default: return FormatTagDay(moved, params);
  }
}

// An offset without a unit letter counts in seconds here, so "+90" adds a minute and a half.
std::string FormatUnixSeconds(TDateTime date, const TTagParams& params) {
  return std::to_string(LocalDateTimeToUnix(ApplyDateOffsetParams(date, params, 's')));
}

// Parts of the media date; empty when the item has none.
std::string FormatMediaPart(TRunContext& run, TRenInfo& item, const TTagParams& params, char unit) {
  const TDateTime date = item.Meta(run).Media().MediaDate;
  // Values below 1 count as no date here, while the whole-date tags draw the line at zero in
  // FormatTagDate.
  if (date < 1) return "";
  return FormatDatePart(date, params, unit);
}

// Parts of the modified date; a folder's is not shown.
std::string FormatModifiedPart(const TRenInfo& item, const TTagParams& params, char unit) {
  // Only the single-part tags come through this check; the handlers for the whole modified date,
  // its time and its timestamp read the date directly.
  if (!item.IsFile) return "";
  return FormatDatePart(item.NewModifiedDate(), params, unit);
}

std::int64_t DurationSeconds(TRunContext& run, TRenInfo& item) { return item.Meta(run).IntValue("duration"); }

}  // namespace

// Days count from 1 and the tables from 0. A number outside the range gives empty text instead of
// reading past the table; the month versions follow the same rule.
std::string GetLongDayName(std::int32_t isoDay) {
  return isoDay >= 1 && isoDay <= 7 ? kLongDayNames[isoDay - 1] : "";
}
std::string GetShortDayName(std::int32_t isoDay) {
  return isoDay >= 1 && isoDay <= 7 ? kShortDayNames[isoDay - 1] : "";
}
std::string GetLongMonthName(std::int32_t month) {
  return month >= 1 && month <= 12 ? kLongMonthNames[month - 1] : "";
}
std::string GetShortMonthName(std::int32_t month) {
  return month >= 1 && month <= 12 ? kShortMonthNames[month - 1] : "";
}

// Reads groups of sign, digits and unit letter in one pass, and applies them from left to right.
// The order matters: from 28 February in a common year, "+1d+1m" ends on 1 April but "+1m+1d" on
// 29 March. A group closes at its unit letter or at the end of the text, not at a sign.
TDateTime ApplyDateOffset(TDateTime date, std::string_view text, char defaultUnit) {
  // Beyond this every group leaves the calendar anyway; the number stops
  // growing so that it cannot wrap.
  constexpr std::int64_t kNumberLimit = 100000000000000000;
  int sign = 0;
  std::int64_t number = 0;
  char unit = defaultUnit;
  auto applyGroup = [&]() {
    // Without a number nothing is reset, so a letter may come first: "+h3" keeps the sign and the
    // unit until the 3 arrives, then moves three hours.
    if (number <= 0) return;
    if (sign != 0) date = MoveDate(date, sign * number, unit);
    // The sign is cleared with the number, so every group needs its own: in "+1d2h" the two hours
    // are read but move nothing.
    sign = 0;
    number = 0;
    unit = defaultUnit;
  };
  for (const char c : text) {
    if (c == '+') {
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c >= '0' && c <= '9') {
      // The last step that can still happen starts below the limit and ends below ten times it,
      // 10^18, which fits 64 bits even after multiplying by the sign.
      if (number < kNumberLimit) number = number * 10 + (c - '0');
    } else if (c == 'd' || c == 'h' || c == 'm' || c == 'n' || c == 's' || c == 'y') {
      unit = c;
      applyGroup();
    }
  }
  // Closes a final group that has no letter, such as "+3", with the default unit. If that unit is
  // 0, MoveDate returns the date unchanged.
  applyGroup();
  return date;
}

TDateTime ApplyDateOffsetParams(TDateTime date, const TTagParams& params, char defaultUnit) {
  // Offsets add up over all parameters wherever they stand, so "00", "+1d", "-2h" moves the date
  // by 22 hours; the style is passed over for want of a sign.
  for (const std::string& param : params) {
    if (StartsWithSign(param)) date = ApplyDateOffset(date, param, defaultUnit);
  }
  return date;
}

std::string FormatTagTimePart(std::int64_t value, const TTagParams& params) {
  // Only the length of the first parameter counts, not its characters: one character gives "7",
  // anything else or no parameter gives "07".
  return Decimal(value, !params.empty() && params[0].size() == 1 ? 1 : 2);
}

std::string FormatTagYear(std::int64_t year, const TTagParams& params) {
  std::string text = Decimal(year, 1);
  // A two-character style such as "yy" shortens the year. An offset like "+1" is two characters
  // long too, so the sign check keeps it from being taken for a style.
  if (!params.empty() && params[0].size() == 2 && !StartsWithSign(params[0])) text = SubStr(text, 2);
  return text;
}

std::string FormatTagMonth(std::int64_t month, const TTagParams& params) {
  // Index 0 makes both names empty for an impossible month, while the number styles still print
  // the value as given.
  const std::int32_t index = month >= 1 && month <= 12 ? static_cast<std::int32_t>(month) : 0;
  return FormatStyled(month, GetShortMonthName(index), GetLongMonthName(index), params);
}

// Number styles print the day of the month, but letter styles print the weekday. Sunday 3 March
// 2024 gives "03" for "00" and "Sun" for "Xxx", its decoded weekday 1 becoming ISO day 7.
std::string FormatTagDay(TDateTime date, const TTagParams& params) {
  const TDateTimeFields f = DecodeDateTime(date);
  const std::int32_t weekday = IsoWeekday(f);
  return FormatStyled(f.Day, GetShortDayName(weekday), GetLongDayName(weekday), params);
}

std::string FormatTagDate(const TTagParams& params, TDateTime date, const std::string& defaultFormat) {
  // A blank first parameter keeps the default format, which lets a tag give only an offset in
  // second place.
  const std::string format = !params.empty() && !TrimText(params[0]).empty() ? params[0] : defaultFormat;
  if (date <= 0) return "";
  // The default unit is 0, so an offset needs its letter here: "+1d" moves a day and "+1" moves
  // nothing. Only the second parameter is read as an offset.
  if (params.size() > 1 && StartsWithSign(params[1])) date = ApplyDateOffset(date, params[1], 0);
  // Format letters work in either case, so lowering changes only text copied from the format:
  // quoted words and "AM/PM" come out in small letters. Month and day names come from the locale
  // settings here, not from the English tables above. A stray "a" throws EDateFormatError to the
  // caller.
  return FormatUserDateTime(LowerCaseASCII(format), date);
}

std::string FormatTagMetadataDate(const TTagParams& params, const std::string& text,
                                  const std::string& defaultFormat) {
  if (text.empty()) return "";
  return FormatTagDate(params, ParseDateTimeText(text), defaultFormat);
}

std::string FormatTagDuration(std::int64_t seconds) {
  // Whole seconds split directly: the same parts as the millisecond split,
  // without a millisecond count that could leave its range.
  const std::int64_t hours = seconds / 3600;
  // For 3725 seconds this gives 1 hour, 62 - 60 = 2 minutes and 3725 - 120 - 3600 = 5 seconds.
  // Hours are not wrapped into days.
  const std::int64_t minutes = seconds / 60 - hours * 60;
  return FormatDuration(hours, minutes, seconds - minutes * 60 - hours * 3600);
}

std::string FormatTagDurationPart(std::int64_t seconds, char unit, const TTagParams& params) {
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 - hours * 60;
  switch (unit) {
    // Hours are the whole total, so 90000 seconds give 25, while minutes and seconds are what
    // remains after the larger units.
    case 'h': return FormatTagTimePart(hours, params);
    case 'n': return FormatTagTimePart(minutes, params);
    default: return FormatTagTimePart(seconds - minutes * 60 - hours * 3600, params);
  }
}

// The batch start time.
std::string TagDate(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  // The date comes from the run and not from the clock, so items handled at different moments
  // share one value.
  return FormatTagDate(params, run.StartTime, kDateFormat);
}
// Differs from TagDate only in its default format; a format in the parameters can ask for any date
// or time field in either tag.
std::string TagTime(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatTagDate(params, run.StartTime, kTimeFormat);
}
std::string TagHour(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatDatePart(run.StartTime, params, 'h');
}
std::string TagMin(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatDatePart(run.StartTime, params, 'n');
}
std::string TagSec(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatDatePart(run.StartTime, params, 's');
}
std::string TagYear(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatDatePart(run.StartTime, params, 'y');
}
std::string TagMonth(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatDatePart(run.StartTime, params, 'm');
}
std::string TagDay(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatDatePart(run.StartTime, params, 'd');
}
std::string TagUnixtimestamp(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo&) {
  return FormatUnixSeconds(run.StartTime, params);
}

std::string TagId3Year(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // This is a bare year and not a date, so offset parameters do not move it.
  return FormatTagYear(item.Meta(run).Media().Id3Year, params);
}

// The media date.
std::string TagImgHour(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatMediaPart(run, item, params, 'h');
}
std::string TagImgMin(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatMediaPart(run, item, params, 'n');
}
std::string TagImgSec(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatMediaPart(run, item, params, 's');
}
std::string TagImgYear(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatMediaPart(run, item, params, 'y');
}
std::string TagImgMonth(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatMediaPart(run, item, params, 'm');
}
std::string TagImgDay(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatMediaPart(run, item, params, 'd');
}
std::string TagVideoDate(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDate(params, item.Meta(run).Media().MediaDate, kDateFormat);
}
std::string TagVideoTime(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDate(params, item.Meta(run).Media().MediaDate, kTimeFormat);
}

// Metadata dates.
std::string TagImgDateoriginal(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // Metadata holds text, which is parsed before the usual formatting; an empty value ends as empty
  // text without being parsed.
  return FormatTagMetadataDate(params, item.Meta(run).Value("datetimeoriginal"), kDateFormat);
}
std::string TagImgDatecreate(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagMetadataDate(params, item.Meta(run).Value("datetimedigitized"), kDateFormat);
}
std::string TagImgTimeoriginal(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagMetadataDate(params, item.Meta(run).Value("datetimeoriginal"), kTimeFormat);
}
std::string TagImgTimecreate(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagMetadataDate(params, item.Meta(run).Value("datetimedigitized"), kTimeFormat);
}

// The item's new created date.
std::string TagDateCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDate(params, item.NewCreatedDate(), kDateFormat);
}
std::string TagTimeCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDate(params, item.NewCreatedDate(), kTimeFormat);
}
std::string TagHourCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  // FormatDatePart has no lower limit, so a part is written even for a date of zero or below,
  // where TagDateCreated gives empty text.
  return FormatDatePart(item.NewCreatedDate(), params, 'h');
}
std::string TagMinCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatDatePart(item.NewCreatedDate(), params, 'n');
}
std::string TagSecCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatDatePart(item.NewCreatedDate(), params, 's');
}
std::string TagYearCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatDatePart(item.NewCreatedDate(), params, 'y');
}
std::string TagMonthCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatDatePart(item.NewCreatedDate(), params, 'm');
}
std::string TagDayCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatDatePart(item.NewCreatedDate(), params, 'd');
}
std::string TagUnixtimestampCreated(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatUnixSeconds(item.NewCreatedDate(), params);
}

// The item's new modified date.
std::string TagDateModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDate(params, item.NewModifiedDate(), kDateFormat);
}
std::string TagTimeModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDate(params, item.NewModifiedDate(), kTimeFormat);
}
std::string TagHourModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatModifiedPart(item, params, 'h');
}
std::string TagMinModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatModifiedPart(item, params, 'n');
}
std::string TagSecModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatModifiedPart(item, params, 's');
}
std::string TagYearModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatModifiedPart(item, params, 'y');
}
std::string TagMonthModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatModifiedPart(item, params, 'm');
}
std::string TagDayModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatModifiedPart(item, params, 'd');
}
std::string TagUnixtimestampModified(TRunContext&, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatUnixSeconds(item.NewModifiedDate(), params);
}

// The metadata duration.
std::string TagVideoDuration(TRunContext& run, const TTagParams&, std::int64_t, TRenInfo& item) {
  // The parameters are ignored, so neither a style nor an offset affects the full duration.
  return FormatTagDuration(DurationSeconds(run, item));
}
std::string TagVideoHour(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDurationPart(DurationSeconds(run, item), 'h', params);
}
std::string TagVideoMin(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDurationPart(DurationSeconds(run, item), 'n', params);
}
std::string TagVideoSec(TRunContext& run, const TTagParams& params, std::int64_t, TRenInfo& item) {
  return FormatTagDurationPart(DurationSeconds(run, item), 's', params);
}

}  // namespace brix
