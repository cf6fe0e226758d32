// The user's conventions for showing numbers and dates (decimal separator,
// date and time separators and patterns, month and day names), read once from
// the environment's locale without changing the process locale, and the
// platform's default date-time display text built from them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace brix {

// Defaults are the C locale's values.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  // strftime patterns of the locale (D_FMT and T_FMT).
  std::string ShortDateFormat = "%m/%d/%y";
  std::string LongTimeFormat = "%H:%M:%S";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // January first; Sunday first.
  std::array<std::string, 12> LongMonthNames = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
  std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
  std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

  bool operator==(const TFormatSettings&) const = default;
};

// The program-wide settings, read from the environment on first use.
const TFormatSettings& FormatSettings();
// Forgets the settings; the next FormatSettings() reads the environment again.
void ResetFormatSettings();
// Replaces the program-wide settings until the next reset.
void SetFormatSettingsForTesting(const TFormatSettings& settings);

// The settings of a named locale ("" = the one the environment selects); the
// C locale's values when it cannot be opened.
TFormatSettings ReadFormatSettings(const char* localeName);

// The separator of a strftime pattern: the first ASCII punctuation character
// standing between two fields; the fallback when there is none.
char FormatSeparatorOf(std::string_view pattern, char fallback);

// Formats a value with a strftime pattern, taking names from the settings.
std::string FormatWithPattern(std::string_view pattern, TDateTime value, const TFormatSettings& settings);

// The default date-time text: the short date, then a blank and the long
// time; the time is left out when the value is exactly midnight.
std::string DateTimeToDisplayText(TDateTime value);

}  // namespace brix
