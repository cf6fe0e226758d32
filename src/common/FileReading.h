// Reading a file by name where a failure is reported: method lists, items
// files, settings, the metadata readers' files, and the pieces and lines the
// file-content tags take. Every call goes through SystemCalls()
// (common/SystemCalls.h), which tests replace. A file that cannot be opened,
// or is no regular file, throws EFileError "Unable to open file \"<path>\": "
// with the system's reason ("Not a regular file" for a FIFO, socket or
// device); so does a read that fails in ReadFile. What the tag readers cannot
// find in a file that opened (too few bytes or lines) is "", not an error;
// they keep at most a few KB, what a name could use, and one that scans a
// file stops with EInterrupted between two blocks once a signal came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/SystemCalls.h"

namespace brix {

// Opens a regular file for reading without ever blocking on a FIFO or a
// device.
TUniqueFd OpenForReadingOrThrow(const std::string& path);
// The same, giving the file's size from the check of its type.
TUniqueFd OpenForReadingOrThrow(const std::string& path, std::int64_t& size);
// Opens for reading, never blocking, a file the caller has found to be a
// regular file (listing its folder) and checks nothing more: what stands at
// the path now may differ, and only reads that succeed are to be trusted
// (pread fails on a folder, a FIFO or a socket).
TUniqueFd OpenListedFileOrThrow(const std::string& path);

// Reads a whole regular file.
std::string ReadFile(const std::string& path);

// The most of a chunk that ReadFileChunk reads and of a line that ReadLineN
// keeps: no path, and so no name, is longer.
inline constexpr std::size_t kMaxChunkBytes = 4096;
inline constexpr std::size_t kMaxLineBytes = kMaxChunkBytes;

// count bytes from offset of a regular file; "" when fewer bytes are there
// (or offset or count is negative). A count above kMaxChunkBytes reads and
// gives the first kMaxChunkBytes of them, less a character they cut.
std::string ReadFileChunk(const std::string& fileName, std::int64_t offset, std::int64_t count);

// Line n (0-based; ends CR, LF or CR LF) of a regular file; "" when the file
// has fewer lines, n is negative or a read fails part-way. A longer line than
// kMaxLineBytes gives its first kMaxLineBytes, less a character they cut; the
// rest of it is scanned for its end, not kept. Throws EInterrupted between
// two blocks of the scan once a signal came (StopWhenInterrupted).
std::string ReadLineN(const std::string& fileName, std::int64_t n);

}  // namespace brix
