// Reading files by name; see FileReading.h.
#include "common/FileReading.h"

#include <cerrno>
#include <cstring>

#include "common/Exceptions.h"
#include "common/FileQueries.h"
#include "common/Process.h"
#include "common/SystemCalls.h"

namespace brix {

namespace {

// Drops the UTF-8 sequence that a cut at the end of text left without all
// its bytes.
void DropCutCharacter(std::string& text) {
  std::size_t lead = text.size();
  while (lead > 0 && lead > text.size() - 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
    --lead;
  if (lead > 0) {
    const auto b = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (text.size() - (lead - 1) < need) text.resize(lead - 1);
  }
}

}  // namespace

TUniqueFd OpenForReadingOrThrow(const std::string& path) {
  std::int64_t size;
  return OpenForReadingOrThrow(path, size);
}

TUniqueFd OpenListedFileOrThrow(const std::string& path) {
  TUniqueFd fd;
  if (const int err = SystemCalls().Open(path, kOpenReadOnly | kOpenNonBlock, 0, fd); err != 0)
    throw EFileError("Unable to open file \"" + path + "\": " + SystemErrorText(err));
  return fd;
}

TUniqueFd OpenForReadingOrThrow(const std::string& path, std::int64_t& size) {
  TUniqueFd fd = OpenListedFileOrThrow(path);
  TStatInfo st;
  if (const int err = SystemCalls().Fstat(fd.Get(), st); err != 0)
    throw EFileError("Unable to open file \"" + path + "\": " + SystemErrorText(err));
  if (st.Type != TFileType::Regular) {
    throw EFileError(
        "Unable to open file \"" + path + "\": " +
        (st.Type == TFileType::Directory ? SystemErrorText(EISDIR) : std::string("Not a regular file")));
  }
  size = st.Size;
  return fd;
}

std::string ReadFile(const std::string& path) {
  const TUniqueFd fd(OpenForReadingOrThrow(path));
  std::string data;
  char buffer[65536];
  for (;;) {
    std::size_t n = 0;
    const int err = SystemCalls().Read(fd.Get(), buffer, sizeof buffer, n);
    if (err == EINTR) continue;
    if (err != 0) throw EFileError("Unable to read file \"" + path + "\": " + SystemErrorText(err));
    if (n == 0) break;
    data.append(buffer, n);
  }
  return data;
}

std::string ReadFileChunk(const std::string& fileName, std::int64_t offset, std::int64_t count) {
  std::int64_t size;
  const TUniqueFd file = OpenForReadingOrThrow(fileName, size);
  const int fd = file.Get();
  std::string result;
  // The count comes from a tag parameter: whether the file holds that many
  // bytes is told by its size, and no more is read than a name could use.
  if (offset >= 0 && count > 0 && size >= 0 && offset <= size && size - offset >= count) {
    const bool cut = static_cast<std::uint64_t>(count) > kMaxChunkBytes;
    result.resize(cut ? kMaxChunkBytes : static_cast<std::size_t>(count));
    std::size_t done = 0;
    while (done < result.size()) {
      const long n = ReadBytesAt(fd, result.data() + done, result.size() - done,
                                 offset + static_cast<std::int64_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done < result.size())
      result.clear();
    else if (cut)
      DropCutCharacter(result);
  }
  return result;
}

std::string ReadLineN(const std::string& fileName, std::int64_t n) {
  const TUniqueFd file = OpenForReadingOrThrow(fileName);
  const int fd = file.Get();
  std::string line;
  bool found = false;
  bool cut = false;
  if (n >= 0) {
    std::int64_t current = 0;
    bool afterCR = false;
    char buffer[65536];
    for (;;) {
      // A line far into a large file takes a scan of all before it.
      StopWhenInterrupted();
      const long got = ReadBytes(fd, buffer, sizeof buffer);
      if (got < 0) {
        line.clear();
        break;
      }
      if (got == 0) {
        // The last line needs no line end.
        found = current == n;
        break;
      }
      for (long i = 0; i < got && !found; ++i) {
        const char c = buffer[i];
        if (afterCR && c == '\n') {
          afterCR = false;
          continue;
        }
        afterCR = c == '\r';
        if (c == '\r' || c == '\n') {
          if (current == n) found = true;
          ++current;
        } else if (current == n && line.size() < kMaxLineBytes) {
          line += c;
        } else {
          // A line before the wanted one, or the wanted one past what is
          // kept: on to the next line end at once.
          if (current == n) cut = true;
          const char* from = buffer + i;
          const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(got - i));
          const char* next = lf != nullptr ? static_cast<const char*>(lf) : buffer + got;
          // A CR ends the line too, when it comes before the LF.
          if (const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(next - from)))
            next = static_cast<const char*>(cr);
          i = (next - buffer) - 1;
        }
      }
      if (found) break;
    }
  }
  if (!found) return std::string();
  if (cut) DropCutCharacter(line);
  return line;
}

}  // namespace brix
