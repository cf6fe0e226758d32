// Reads the user's number and date conventions once from the texts of the
// environment's locale (newlocale and nl_langinfo_l, through SystemCalls()),
// so the process locale (and with it every number the program writes for its
// own files) stays "C"; formats the batch header's date text.
#include "common/FormatSettings.h"

#include <cstdio>
#include <optional>

#include "common/StrUtils.h"
#include "common/SystemCalls.h"

namespace brix {
namespace {

// Holds the one cached copy that FormatSettings, ResetFormatSettings and
// SetFormatSettingsForTesting share. An empty optional means nothing has been read yet. As a
// static inside the function, it is built on the first call, whatever the order of static
// initialisation.
std::optional<TFormatSettings>& CachedSettings() {
  static std::optional<TFormatSettings> settings;
  return settings;
}

bool IsAsciiPunct(char c) {
  // Where char is signed, a byte of a multi-byte character is negative; as unsigned it is 128 or
  // more and fails the upper bound.
  const unsigned char u = static_cast<unsigned char>(c);
  return u > 32 && u < 127 && !(u >= '0' && u <= '9') && !(u >= 'a' && u <= 'z') && !(u >= 'A' && u <= 'Z');
}

// One piece of a strftime pattern: a conversion (Conversion != 0) or a
// literal byte.
struct TPatternPiece {
  char Conversion = 0;
  char Flag = 0;  // '-' no padding, '_' blank padding, '0' zero padding
  char Literal = 0;
};

// Reads the piece at pos and moves pos past it.
TPatternPiece NextPiece(std::string_view pattern, size_t& pos) {
  TPatternPiece piece;
  // The caller must pass a pos inside the pattern, since this byte is read unchecked; both loops
  // that call this test that first.
  if (pattern[pos] != '%') {
    piece.Literal = pattern[pos++];
    return piece;
  }
  size_t i = pos + 1;
  char flag = 0;
  while (i < pattern.size() && (pattern[i] == '-' || pattern[i] == '_' || pattern[i] == '0' ||
                                pattern[i] == '^' || pattern[i] == '#')) {
    // With several flags the last one stays. A '^' or '#' is recorded too, but AppendNumber has no
    // case for it and keeps the default padding. A width after the flags is skipped and not kept.
    flag = pattern[i++];
  }
  while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') ++i;
  // Alternative era and digit forms are shown in their plain form.
  if (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O')) ++i;
  // The pattern ended before a conversion letter. Only the '%' is consumed, so the rest comes back
  // as literals on later calls: "%-" yields '%' and then '-'.
  if (i >= pattern.size()) {
    piece.Literal = pattern[pos++];
    return piece;
  }
  piece.Conversion = pattern[i];
  piece.Flag = flag;
  pos = i + 1;
  return piece;
}

// Patterns that stand for a sequence of fields.
std::string_view CompositeOf(char conversion) {
  // The expansions hold only simple conversions, so expanding once is enough. Any other value,
  // including the 0 of a literal piece, gives an empty view, which callers take as "not a
  // composite".
  switch (conversion) {
    case 'D': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'T': return "%H:%M:%S";
    case 'R': return "%H:%M";
    case 'r': return "%I:%M:%S %p";
    default: return {};
  }
}

// "%%", "%n" and "%t" produce fixed text rather than a part of the date, so they don't count as
// fields when a separator is sought.
bool IsField(char conversion) { return conversion != '%' && conversion != 'n' && conversion != 't'; }

void AppendNumber(std::string& out, long long value, int width, char flag, char defaultPad) {
  // A pad of 0 means no padding at all. The pattern's flag overrides the conversion's default: 5
  // at width 2 becomes "05" with '0', " 5" with '_' and "5" with '-'.
  char pad = defaultPad;
  if (flag == '-') pad = 0;
  if (flag == '_') pad = ' ';
  if (flag == '0') pad = '0';
  char buffer[32];
  if (pad == 0) {
    std::snprintf(buffer, sizeof buffer, "%lld", value);
  } else if (pad == ' ') {
    std::snprintf(buffer, sizeof buffer, "%*lld", width, value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
  }
  out += buffer;
}

int DayOfYear(const TDateTimeFields& f) {
  // Days before each month in a common year, so Month must be 1 to 12. The leap day is added from
  // March on: 1 March is 59 + 1 + 1 = 61 in 2024, but 60 in 2023.
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (f.Year % 4 == 0 && f.Year % 100 != 0) || f.Year % 400 == 0;
  return kBefore[f.Month - 1] + f.Day + (leap && f.Month > 2 ? 1 : 0);
}

void AppendPattern(std::string& out, std::string_view pattern, const TDateTimeFields& f,
                   const TFormatSettings& s, int depth) {
  size_t pos = 0;
  while (pos < pattern.size()) {
    const TPatternPiece piece = NextPiece(pattern, pos);
    if (piece.Conversion == 0) {
      out += piece.Literal;
      continue;
    }
    // The 12-hour clock has no zero: hours 0 and 12 both give 12, and 13 gives 1.
    const int hour12 = f.Hour % 12 == 0 ? 12 : f.Hour % 12;
    switch (piece.Conversion) {
      case '%': out += '%'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      // DayOfWeek counts from 1 for Sunday, while the name arrays start at 0 with Sunday.
      case 'a': out += s.ShortDayNames[static_cast<std::size_t>(f.DayOfWeek - 1)]; break;
      case 'A': out += s.LongDayNames[static_cast<std::size_t>(f.DayOfWeek - 1)]; break;
      case 'b':
      case 'h': out += s.ShortMonthNames[static_cast<std::size_t>(f.Month - 1)]; break;
      case 'B': out += s.LongMonthNames[static_cast<std::size_t>(f.Month - 1)]; break;
      case 'C': AppendNumber(out, f.Year / 100, 2, piece.Flag, '0'); break;
      case 'd': AppendNumber(out, f.Day, 2, piece.Flag, '0'); break;
      case 'e': AppendNumber(out, f.Day, 2, piece.Flag, ' '); break;
      case 'H': AppendNumber(out, f.Hour, 2, piece.Flag, '0'); break;
      case 'I': AppendNumber(out, hour12, 2, piece.Flag, '0'); break;
      case 'k': AppendNumber(out, f.Hour, 2, piece.Flag, ' '); break;
      case 'l': AppendNumber(out, hour12, 2, piece.Flag, ' '); break;
      case 'j': AppendNumber(out, DayOfYear(f), 3, piece.Flag, '0'); break;
      case 'm': AppendNumber(out, f.Month, 2, piece.Flag, '0'); break;
      case 'M': AppendNumber(out, f.Minute, 2, piece.Flag, '0'); break;
      case 'S': AppendNumber(out, f.Second, 2, piece.Flag, '0'); break;
      case 'y': AppendNumber(out, f.Year % 100, 2, piece.Flag, '0'); break;
      case 'Y': AppendNumber(out, f.Year, 1, piece.Flag, 0); break;
      // Here the week starts on Monday and Sunday is 7: a DayOfWeek of 1 gives 7, and 2 (Monday)
      // gives 1. The next case counts Sunday as 0 instead.
      case 'u': AppendNumber(out, f.DayOfWeek == 1 ? 7 : f.DayOfWeek - 1, 1, piece.Flag, 0); break;
      case 'w': AppendNumber(out, f.DayOfWeek - 1, 1, piece.Flag, 0); break;
      case 'p': out += f.Hour < 12 ? s.TimeAMString : s.TimePMString; break;
      case 'P': {
        out += LowerCaseASCII(f.Hour < 12 ? s.TimeAMString : s.TimePMString);
        break;
      }
      default: {
        const std::string_view composite = CompositeOf(piece.Conversion);
        // FormatWithPattern starts at depth 0, so a composite is expanded from the caller's
        // pattern only and the recursion ends after one level.
        if (!composite.empty() && depth == 0) {
          AppendPattern(out, composite, f, s, depth + 1);
        } else {
          // A conversion this program does not know is shown as written.
          out += '%';
          out += piece.Conversion;
        }
      }
    }
  }
}

// The first byte of a langinfo text when it is plain ASCII; a byte of a
// multi-byte character alone would be a broken character.
char AsciiCharOf(const char* text, char fallback) {
  if (text == nullptr || text[0] == '\0') return fallback;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  // A blank or control character is refused as well, so the fallback stands in for it.
  return c > 32 && c < 127 ? text[0] : fallback;
}

std::string TextOf(const char* text, const std::string& fallback) {
  // An empty text counts as missing, so a locale without AM and PM texts keeps the defaults.
  return text != nullptr && text[0] != '\0' ? std::string(text) : fallback;
}

}  // namespace

TFormatSettings ReadFormatSettings(const char* localeName) {
  TFormatSettings s;
  TLangInfo info;
  // s still holds the C locale's defaults here. Below, each field passes its own default as the
  // fallback, so one unusable text leaves only that field unchanged.
  if (!SystemCalls().ReadLangInfo(localeName, info)) return s;
  s.DecimalSeparator = AsciiCharOf(info.Radix.c_str(), s.DecimalSeparator);
  s.ShortDateFormat = TextOf(info.DateFormat.c_str(), s.ShortDateFormat);
  s.LongTimeFormat = TextOf(info.TimeFormat.c_str(), s.LongTimeFormat);
  // The separators are derived from the patterns, so both patterns must be set first. "%d.%m.%Y"
  // gives '.'.
  s.DateSeparator = FormatSeparatorOf(s.ShortDateFormat, s.DateSeparator);
  s.TimeSeparator = FormatSeparatorOf(s.LongTimeFormat, s.TimeSeparator);
  s.TimeAMString = TextOf(info.AmText.c_str(), s.TimeAMString);
  s.TimePMString = TextOf(info.PmText.c_str(), s.TimePMString);
  for (std::size_t i = 0; i < 12; ++i) {
    s.LongMonthNames[i] = TextOf(info.MonthNames[i].c_str(), s.LongMonthNames[i]);
    s.ShortMonthNames[i] = TextOf(info.AbbrMonthNames[i].c_str(), s.ShortMonthNames[i]);
  }
  for (std::size_t i = 0; i < 7; ++i) {
    s.LongDayNames[i] = TextOf(info.DayNames[i].c_str(), s.LongDayNames[i]);
    s.ShortDayNames[i] = TextOf(info.AbbrDayNames[i].c_str(), s.ShortDayNames[i]);
  }
  return s;
}

const TFormatSettings& FormatSettings() {
  std::optional<TFormatSettings>& cached = CachedSettings();
  // The empty name selects the environment's locale. The returned reference points into the cache,
  // so don't keep it across ResetFormatSettings.
  if (!cached) cached = ReadFormatSettings("");
  return *cached;
}

void ResetFormatSettings() { CachedSettings().reset(); }

// Filling the cache also works before the first read: FormatSettings then finds it set and doesn't
// consult the environment.
void SetFormatSettingsForTesting(const TFormatSettings& settings) { CachedSettings() = settings; }

char FormatSeparatorOf(std::string_view pattern, char fallback) {
  // Composite conversions are expanded one level so that "%T" yields ":".
  std::string expanded;
  size_t pos = 0;
  while (pos < pattern.size()) {
    const size_t start = pos;
    const TPatternPiece piece = NextPiece(pattern, pos);
    const std::string_view composite = CompositeOf(piece.Conversion);
    if (!composite.empty()) {
      expanded += composite;
    } else {
      // Copied unchanged, with flags and width, so that the second pass parses the same piece
      // again.
      expanded += pattern.substr(start, pos - start);
    }
  }
  bool seenField = false;
  char candidate = 0;
  pos = 0;
  while (pos < expanded.size()) {
    const TPatternPiece piece = NextPiece(expanded, pos);
    if (piece.Conversion != 0 && IsField(piece.Conversion)) {
      // A candidate counts only once another field follows it. "%H:%M" returns ':' on reaching %M,
      // while "%H:" runs out and returns the fallback.
      if (candidate != 0) return candidate;
      seenField = true;
    } else if (piece.Conversion == 0 && seenField && candidate == 0 && IsAsciiPunct(piece.Literal) &&
               piece.Literal != '%') {
      // The first punctuation after a field is kept and later ones are ignored; punctuation before
      // the first field is passed over.
      candidate = piece.Literal;
    }
  }
  return fallback;
}

std::string FormatWithPattern(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
  std::string out;
  AppendPattern(out, pattern, DecodeDateTime(value), settings, 0);
  return out;
}

std::string DateTimeToDisplayText(TDateTime value) {
  const TFormatSettings& s = FormatSettings();
  const TDateTimeFields f = DecodeDateTime(value);
  std::string text = FormatWithPattern(s.ShortDateFormat, value, s);
  // Milliseconds count too: a value half a second past midnight shows its time, although the
  // default pattern prints it as 00:00:00.
  if (f.Hour != 0 || f.Minute != 0 || f.Second != 0 || f.Millisecond != 0) {
    text += ' ';
    text += FormatWithPattern(s.LongTimeFormat, value, s);
  }
  return text;
}

}  // namespace brix
