// The date and time tags: dates of the batch, of the file and of the media,
// with formats, offsets, part styles and durations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "tags/TagParser.h"

namespace brix {

// Tag handlers (see TagParser.h for the signature).
std::string TagDate(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagTime(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagHour(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMin(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagSec(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagYear(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMonth(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagDay(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagUnixtimestamp(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagId3Year(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgHour(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgMin(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgSec(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgYear(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgMonth(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgDay(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgDateoriginal(TRunContext& run, const TTagParams& params, std::int64_t index,
                               TRenInfo& item);
std::string TagImgDatecreate(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagImgTimeoriginal(TRunContext& run, const TTagParams& params, std::int64_t index,
                               TRenInfo& item);
std::string TagImgTimecreate(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagDateCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagTimeCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagHourCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMinCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagSecCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagYearCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMonthCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagDayCreated(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagUnixtimestampCreated(TRunContext& run, const TTagParams& params, std::int64_t index,
                                    TRenInfo& item);
std::string TagDateModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagTimeModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagHourModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMinModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagSecModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagYearModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagMonthModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagDayModified(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagUnixtimestampModified(TRunContext& run, const TTagParams& params, std::int64_t index,
                                     TRenInfo& item);
std::string TagVideoDuration(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagVideoDate(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagVideoTime(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagVideoHour(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagVideoMin(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);
std::string TagVideoSec(TRunContext& run, const TTagParams& params, std::int64_t index, TRenInfo& item);

// A date formatted for a tag: the first parameter is the format (default
// when absent or empty), the second an offset. Used by metadata date tags too.
std::string FormatTagDate(const TTagParams& params, TDateTime date, const std::string& defaultFormat);

// Moves a date by an offset text such as "+1d+2h" or "-1y+6m": each group is a
// sign, a number and a unit letter (d, h, n, s, m, y; the default unit when the
// letter is missing, none when defaultUnit is 0). A group moves only when it
// has a sign and a number above 0; unknown characters are skipped. Months and
// years step on the calendar (clamped to the month's last day), the others
// add time. Throws EDateRangeError when the result leaves the years 1 to 9999.
TDateTime ApplyDateOffset(TDateTime date, std::string_view text, char defaultUnit);
// Every parameter that begins with "+" or "-", applied in order.
TDateTime ApplyDateOffsetParams(TDateTime date, const TTagParams& params, char defaultUnit);

// An hour, minute or second: without padding when the first parameter is one
// character long, else at least two digits.
std::string FormatTagTimePart(std::int64_t value, const TTagParams& params);
// A year; a two-character first parameter that is no offset drops the first
// two characters ("2024" gives "24").
std::string FormatTagYear(std::int64_t year, const TTagParams& params);
// A month or a day by the style of the first parameter: "0" plain, "00" (also
// no style or an offset) two digits, "x"... the English name (short up to
// three characters, long beyond; "xx" lower, "XX" upper, "Xx" capitalised
// case), anything else empty. The day form names the weekday of the date.
std::string FormatTagMonth(std::int64_t month, const TTagParams& params);
std::string FormatTagDay(TDateTime date, const TTagParams& params);

// The program's English names; isoDay 1 is Monday, 7 Sunday; month 1 is
// January. An index out of range gives "".
std::string GetLongDayName(std::int32_t isoDay);
std::string GetShortDayName(std::int32_t isoDay);
std::string GetLongMonthName(std::int32_t month);
std::string GetShortMonthName(std::int32_t month);

// A metadata date text ("yyyy-mm-dd hh:nn:ss") as a date tag gives it; an
// empty text or one that is no date gives "".
std::string FormatTagMetadataDate(const TTagParams& params, const std::string& text,
                                  const std::string& defaultFormat);
// A duration in whole seconds as the duration text ("1hr, 2min, 5sec"), and
// its hours (unit 'h', not limited to 24), minutes ('n') or seconds ('s') as
// FormatTagTimePart writes them.
std::string FormatTagDuration(std::int64_t seconds);
std::string FormatTagDurationPart(std::int64_t seconds, char unit, const TTagParams& params);

}  // namespace brix
