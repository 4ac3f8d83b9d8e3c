/*
 * Base64 encoding and decoding through libsodium's original, padded variant. Every entry point
 * first makes sure the library is initialised. The strict and lenient decoders share one routine
 * and differ only in the characters it is told to skip.
 */
#include "VEXAShared/VEXA.Base64.h"

#include <sodium.h>

namespace VEXA::Base64 {

namespace {

void SodiumReady() {
  // Runs once, on first use. sodium_init reports an earlier initialisation as success, and a
  // failure is kept in the static, so every later call raises again.
  static const bool Ready = sodium_init() >= 0;
  if (!Ready) throw SysUtils::Exception("The encryption library could not be initialised");
}

bool Decode(std::string_view Text, std::string& Bytes, const char* Ignore) {
  SodiumReady();
  // Every four characters give at most three bytes, with three more to spare: 8 characters allow 9
  // bytes. Len then trims the buffer to the real size.
  Bytes.assign(Text.size() / 4 * 3 + 3, '\0');
  std::size_t Len = 0;
  const char* End = nullptr;
  // End short of the text's end means libsodium stopped at a character it could not use; that text
  // is refused rather than decoded as a prefix.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(Bytes.data()), Bytes.size(), Text.data(), Text.size(),
                        Ignore, &Len, &End, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      End != Text.data() + Text.size()) {
    Bytes.clear();
    return false;
  }
  Bytes.resize(Len);
  return true;
}

}  // namespace

std::string Base64Encode(std::string_view Bytes) {
  SodiumReady();
  std::string Out(sodium_base64_ENCODED_LEN(Bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(Out.data(), Out.size(), reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a terminating zero: 3 bytes give 4 characters plus 1.
  Out.resize(Out.size() - 1);  // the terminating zero
  return Out;
}

bool TryBase64Decode(std::string_view Text, std::string& Bytes) {
  return Decode(Text, Bytes, nullptr);
}

bool TryBase64DecodeLenient(std::string_view Text, std::string& Bytes) {
  return Decode(Text, Bytes, " \t\r\n");
}

std::string Base64Decode(std::string_view Text) {
  std::string Bytes;
  if (!TryBase64Decode(Text, Bytes)) throw SysUtils::EConvertError("Invalid base64 text");
  return Bytes;
}

}  // namespace VEXA::Base64
