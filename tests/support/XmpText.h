// XMP text for reader tests: a packet whose only value is a title.
#pragma once

#include <string>
#include <string_view>

namespace brix::testing {

// The x:xmpmeta element alone, holding dc:title in its default language.
std::string XmpMetaWithTitle(std::string_view title);
// The same inside the xpacket processing instructions, as writers store it.
std::string XmpPacketWithTitle(std::string_view title);

}  // namespace brix::testing
