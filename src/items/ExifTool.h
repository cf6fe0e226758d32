// The ExifTool integration: runs the external "exiftool" program (next to
// brixc) once for a group of items and files the tag values it prints into
// each item's ExifTool values and, for items whose reader is of the ExifTool
// kind, into that reader too. Only files whose extension is on the accepted
// list go to the program; that list is empty in this program, so a call only
// checks that the program exists and marks the items as done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "metadata/MetaData.h"

namespace brix {

class TRenInfo;
class TRunContext;

// The ExifTool program cannot deliver values: "ExifTool not found (<path>)".
BRIX_DECLARE_EXCEPTION(EExifToolError, Exception);

// What a run keeps for ExifTool.
struct TExifToolState {
  // The accepted extensions (lower case, with their dot), sorted. Nothing in
  // the program adds to the list; tests do (AcceptExtension).
  std::vector<std::string> Extensions;
  // Fetches an item's values when a tag or a script first asks for them;
  // unset, LoadExifToolForRun does (tests set their own).
  std::function<void(TRunContext& run, TRenInfo& item)> Loader;

  void AcceptExtension(const std::string& extension);
};

class TExifToolUtil {
 public:
  // ExePath is "exiftool" in the folder of the running executable; the
  // accepted extensions are those of the state.
  explicit TExifToolUtil(const TExifToolState& state);

  // The time limit of the next run in milliseconds: 7000 + 750 per item.
  std::int64_t Timeout = 0;
  std::string ExePath;

  // Names of the temporary files, inside a private folder of their own.
  static constexpr const char* kArgFileName = "brixexiftool.tmp";
  static constexpr const char* kOutFileName = "brixexiftoolout.tmp";
  // The text ExifTool replaces by nothing in the output file's name, so the
  // output of every file goes to the one file.
  static constexpr const char* kOutFilePlaceholder = "%0f";
  // A command line longer than this goes into an argument file.
  static constexpr std::size_t kMaxCommandLine = 32000;

  // The argument file in a folder, and the output file's pattern there.
  static std::string GetArgFileName(const std::string& folder);
  static std::string GetOutFileName(const std::string& folder);

  // The item may go to ExifTool: a file of 1 byte or more whose extension is
  // accepted and whose name neither starts with "-" or "." nor holds a
  // control character (every line of an argument file is one argument, so
  // a line end in a name would smuggle in options).
  bool Accepts(const TRenInfo& item) const;

  // Fetches the values of the items not yet done. Throws EExifToolError
  // when the program is missing (the items stay as they are), and
  // EFileLauncherException when it fails to run, runs too long or ends with
  // a status other than 0.
  void Execute(const std::vector<TRenInfo*>& items);

  // Runs the program with the arguments and files what it printed (into
  // the output file when one is named, else to standard output); accepted
  // items without output get status 125.
  void Run(const std::vector<std::string>& args, const std::vector<TRenInfo*>& accepted,
           const std::string& outFileName);

  // Files "-args" output: a block per file, in the order given, each
  // starting with the "-ExifToolVersion=" line. Blocks beyond the items
  // given are dropped.
  static void ParseOutput(const std::vector<std::string>& lines, const std::vector<TRenInfo*>& accepted);

  // The program's output made lines: split at LF or CR LF, and taken as
  // UTF-8, or else in the locale's encoding.
  static std::vector<std::string> OutputLines(const std::string& bytes);

 private:
  const std::vector<std::string>& extensions_;
};

// The run's loader: one Execute over all items of the run, and then over the
// item alone when it is not among them.
void LoadExifToolForRun(TRunContext& run, TRenInfo& item);
// The item's ExifTool values (keys lower-case), fetched first through the
// run's loader when they have not been. Throws EExifToolError when the
// program is missing.
const TMetaDataDictionary& ExifToolValues(TRunContext& run, TRenInfo& item);
// The value of a tag name (any case); "" when absent.
std::string ExifToolValue(TRunContext& run, TRenInfo& item, const std::string& name);
// Fetches the ExifTool values of this item alone.
void RunExifTool(const TExifToolState& state, TRenInfo& item);

}  // namespace brix
