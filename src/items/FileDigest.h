// Digests of a file's content, as the digest tags show them.
#pragma once

#include <string>

namespace brix {

enum class TDigest { Md5, Sha1 };

// The digest of a whole file in hexadecimal: MD5 in lower case, SHA-1 in
// upper case; "" when it cannot be opened or a read fails part-way, so a
// partial digest is never reported. Throws EInterrupted between two blocks
// once a signal came (StopWhenInterrupted).
std::string FileDigest(const std::string& path, TDigest kind);

}  // namespace brix
