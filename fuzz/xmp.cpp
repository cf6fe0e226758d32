// Fuzzes the XMP packet reader and the extended-XMP reassembly. The first
// byte picks the mode: 0 reads the rest as one packet, as an image's file;
// 1 reads it as extended-XMP chunks, each a u16 big-endian length and that
// many bytes, all fed to one reader; 2 takes the rest as an extended text,
// puts its MD5 in front of three chunks and feeds them in an order the
// byte's high bits pick, so the text behind a matching digest is parsed too.
#include "metadata/Xmp.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "ReaderHarness.h"
#include "metadata/MetaData.h"

namespace {

std::string Md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += "0123456789abcdef"[digest[i] >> 4];
    hex += "0123456789abcdef"[digest[i] & 15];
  }
  return hex;
}

std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The item ignores every exception a reader raises; in a JPEG file an
// exception also ends the walk, so no further chunk arrives.
bool Feed(brix::TMetaData& reader, std::string bytes) {
  brix::TMemoryStream stream(std::move(bytes));
  try {
    reader.LoadFromStream(stream);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void Query(const brix::TMetaData& reader) {
  for (const char* key : {"title", "creator", "rating", "description", "createdate"}) reader.GetValue(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brix;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  ResetMetaKeyCatalogForTesting();
  switch (mode % 3) {
    case 0:
      return fuzz::FuzzBlockReader<TXmp>(
          rest, {.Values = {"title", "creator", "rating", "description", "createdate"}});
    case 1: {
      TXmpExtended extended;
      std::size_t pos = 0;
      while (rest.size() - pos >= 2) {
        const std::size_t length =
            static_cast<std::uint8_t>(rest[pos]) << 8 | static_cast<std::uint8_t>(rest[pos + 1]);
        pos += 2;
        const std::string_view chunk = rest.substr(pos, length);
        pos += chunk.size();
        if (!Feed(extended, std::string(chunk))) break;
      }
      Query(extended);
      break;
    }
    default: {
      TXmpExtended extended;
      const std::string guid = Md5Hex(rest);
      const std::uint32_t full = static_cast<std::uint32_t>(rest.size());
      const std::size_t third = rest.size() / 3;
      const std::size_t from[3] = {0, third, 2 * third};
      const std::size_t to[3] = {third, 2 * third, rest.size()};
      static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}};
      for (const int i : kOrders[(mode / 3) % 6]) {
        const std::string chunk = guid + Be32(full) + Be32(static_cast<std::uint32_t>(from[i])) +
                                  std::string(rest.substr(from[i], to[i] - from[i]));
        if (!Feed(extended, chunk)) break;
      }
      Query(extended);
      break;
    }
  }
  ResetMetaKeyCatalogForTesting();
  return 0;
}
