// XMP text; see XmpText.h.
#include "support/XmpText.h"

namespace brix::testing {

// Builds minimal XMP around a title, as a bare element or, through XmpPacketWithTitle, wrapped as
// a packet. The title is inserted without escaping, so a caller must already have escaped
// characters such as an ampersand.
std::string XmpMetaWithTitle(std::string_view title) {
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
         "<rdf:li xml:lang='x-default'>" +
         std::string(title) + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

std::string XmpPacketWithTitle(std::string_view title) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>" + XmpMetaWithTitle(title) +
         "<?xpacket end='w'?>";
}

}  // namespace brix::testing
