// Digests of a file's content; see FileDigest.h.
#include "items/FileDigest.h"

#include <openssl/evp.h>

#include <memory>

#include "common/FileQueries.h"
#include "common/Process.h"

namespace brix {

namespace {

std::string HexDigest(const unsigned char* digest, unsigned int length, bool upper) {
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  const char* digits = upper ? kUpper : kLower;
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of the byte comes first, so 0xA7 gives "a7", or "A7" with upper set.
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

}  // namespace

std::string FileDigest(const std::string& path, TDigest kind) {
  const EVP_MD* algorithm = kind == TDigest::Md5 ? EVP_md5() : EVP_sha1();
  const bool upper = kind == TDigest::Sha1;
  const TUniqueFd file = OpenForReading(path);
  if (!file.IsOpen()) return "";
  const int fd = file.Get();
  std::string result;
  // Owned, so that the context is also freed when StopWhenInterrupted throws out of the loop.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> owned(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_MD_CTX* context = owned.get();
  if (context != nullptr && EVP_DigestInit_ex(context, algorithm, nullptr) == 1) {
    unsigned char buffer[65536];
    long n = 0;
    bool ok = true;
    // A digest of gigabytes takes seconds: a signal ends it at the next block.
    for (;;) {
      StopWhenInterrupted();
      // n outlives the loop: 0 means the end of the file was reached, a negative value that a read
      // failed.
      if ((n = ReadBytes(fd, buffer, sizeof buffer)) <= 0) break;
      // After a failed update ok stays false and the remaining blocks are read but no longer
      // hashed.
      ok = ok && EVP_DigestUpdate(context, buffer, static_cast<std::size_t>(n)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty file gets here with nothing hashed and yields the digest of zero bytes, not "". The
    // call sets length to 16 for MD5 or 20 for SHA-1, hence 32 or 40 digits.
    if (ok && n == 0 && EVP_DigestFinal_ex(context, digest, &length) == 1)
      result = HexDigest(digest, length, upper);
  }
  return result;
}

}  // namespace brix
