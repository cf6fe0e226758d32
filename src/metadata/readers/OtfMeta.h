// The OpenType and TrueType font reader: finds the "name" table through the
// table directory and stores its name records under field names chosen by
// name id. Unicode and Windows Unicode records are UTF-16 big-endian, every
// other platform's records ANSI text. Font collections yield nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "metadata/MetaData.h"

namespace brix {

class TOtfMeta final : public TMetaData {
 public:
  void LoadFromStream(TStream& stream) override;

  // The field a name id is stored under; "" for ids that are not stored.
  static std::string_view GetNameIdField(std::uint16_t nameId);

 private:
  // True for the three outline versions; reads the table count.
  static bool ReadOffsetTable(TStream& stream, std::uint16_t& tableCount);
  // One table record; reads the "name" table and answers false when it is
  // the one. The stream is left at the next table record.
  bool ReadTableRecord(TStream& stream);
  // A "name" table of length bytes at the stream's position; throws
  // EStreamReadError when it runs past the end of the data.
  void ReadNameTable(TStream& stream, std::int64_t length);
};

}  // namespace brix
