#pragma once
// Base64 (the standard alphabet, with padding) for every unit that carries bytes inside text:
// service messages, exported documents, stored blobs.

#include <string>
#include <string_view>

#include "VEXAShared/RTL/SysUtils.h"

namespace VEXA::Base64 {

// One line, no breaks.
std::string Base64Encode(std::string_view Bytes);
// False (and Bytes empty) unless the whole text is base64 with correct padding.
bool TryBase64Decode(std::string_view Text, std::string& Bytes);
// As TryBase64Decode, but line breaks, spaces and tabs between the characters are skipped, as
// text wrapped by an editor or a mail program carries them.
bool TryBase64DecodeLenient(std::string_view Text, std::string& Bytes);
// Raises EConvertError "Invalid base64 text" where TryBase64Decode is false.
std::string Base64Decode(std::string_view Text);

}  // namespace VEXA::Base64
