// XMP packets found inside files. For now the reader keeps nothing: the
// blocks are handed to it so that its place among a reader's children (and
// the copy of its block) already hold; its parser comes later.
#pragma once

#include "metadata/MetaData.h"

namespace brix {

class TXmp : public TMetaData {};

}  // namespace brix
