// Texts between the program and the script engine. Names are bytes and need
// not be UTF-8, while the engine takes and gives UTF-8 only: each byte that is
// not part of valid UTF-8 travels as the lone surrogate U+DC00 + byte and
// becomes the byte again on the way back, so a script that keeps a name keeps
// its exact bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brix {

// Valid UTF-8 as it stands; every other byte b as U+DC00 + b (encoded
// ED B2 xx or ED B3 xx).
std::string BytesToScriptText(std::string_view bytes);

// The reverse: U+DC80 to U+DCFF become their byte again, any other lone
// surrogate U+FFFD; everything else is copied.
std::string ScriptTextToBytes(std::string_view text);

}  // namespace brix
