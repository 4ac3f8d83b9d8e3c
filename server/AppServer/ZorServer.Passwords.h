#pragma once
// Password hashes (argon2id, libsodium's string form that carries its own salt and limits) and
// session tokens. Nothing here logs or keeps a password.

#include <string>
#include <string_view>

namespace ZorServer::Passwords {

// The cost of new hashes. Interactive is the production cost (~64 MiB, ~0.1 s); Minimum is for tests
// and throwaway databases only, chosen by the "PasswordHashCost" setting.
enum class THashCost { hcInteractive, hcMinimum };

THashCost HashCostFromText(std::string_view Text);  // "minimum" -> hcMinimum, anything else interactive
const char* HashCostText(THashCost Cost);

// Raises SysUtils::EOSError when the hash cannot be computed (out of memory).
std::string HashPassword(std::string_view Password, THashCost Cost);
// False for a wrong password and for anything that is not a hash.
bool VerifyPassword(std::string_view Hash, std::string_view Password);
// Spends the time of one verification at the cost the database's hashes are made at, so that an
// unknown user name answers as slowly as a wrong password.
void VerifyAgainstDummy(std::string_view Password, THashCost Cost);
// The hash VerifyAgainstDummy checks against.
const std::string& DummyHash(THashCost Cost);

// 32 random bytes as 64 lower-case hexadecimal digits.
std::string NewSessionToken();

}  // namespace ZorServer::Passwords
