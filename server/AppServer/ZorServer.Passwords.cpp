/*
 * Wraps libsodium for argon2id password hashes, their verification, equal-time refusals and random
 * session tokens. Each function that calls into libsodium first runs EnsureSodium. HashPassword
 * takes its operations and memory limits from THashCost. DummyHash computes one hash per cost on
 * first use and keeps it; VerifyAgainstDummy runs a full verification against that hash and drops
 * the result.
 */
#include "server/AppServer/ZorServer.Passwords.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <sodium.h>

namespace ZorServer::Passwords {

static void EnsureSodium() {
  // The static is initialised only once, on the first call from any thread; a negative code stays
  // stored, so that call and every later one raise EOSError.
  static const int Rc = sodium_init();
  if (Rc < 0) throw SysUtils::EOSError("libsodium could not be initialised");
}

THashCost HashCostFromText(std::string_view Text) {
  return Text == "minimum" ? THashCost::hcMinimum : THashCost::hcInteractive;
}

const char* HashCostText(THashCost Cost) { return Cost == THashCost::hcMinimum ? "minimum" : "interactive"; }

std::string HashPassword(std::string_view Password, THashCost Cost) {
  EnsureSodium();
  char Out[crypto_pwhash_STRBYTES];
  unsigned long long Ops =
      Cost == THashCost::hcMinimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t Mem = Cost == THashCost::hcMinimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  // The output is libsodium's terminated string form, which carries the salt and both limits, so
  // verification needs no cost setting.
  if (crypto_pwhash_str_alg(Out, Password.data(), Password.size(), Ops, Mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw SysUtils::EOSError("Could not hash the password: out of memory");
  return std::string(Out);
}

bool VerifyPassword(std::string_view Hash, std::string_view Password) {
  EnsureSodium();
  // A text of crypto_pwhash_STRBYTES characters or more could not fit with its terminator in
  // libsodium's string form, so it is refused before copying; an empty text is refused too.
  if (Hash.empty() || Hash.size() >= crypto_pwhash_STRBYTES) return false;
  std::string H(Hash);  // needs a terminated string
  return crypto_pwhash_str_verify(H.c_str(), Password.data(), Password.size()) == 0;
}

const std::string& DummyHash(THashCost Cost) {
  if (Cost == THashCost::hcMinimum) {
    // Computed once per cost, on the first call for that cost, and reused after that.
    static const std::string Minimum = HashPassword("not a password of anyone", THashCost::hcMinimum);
    return Minimum;
  }
  static const std::string Interactive = HashPassword("not a password of anyone", THashCost::hcInteractive);
  return Interactive;
}

void VerifyAgainstDummy(std::string_view Password, THashCost Cost) { (void)VerifyPassword(DummyHash(Cost), Password); }

std::string NewSessionToken() {
  EnsureSodium();
  unsigned char Bytes[32];
  randombytes_buf(Bytes, sizeof Bytes);
  char Hex[65];
  // The buffer holds 64 hex digits plus the terminator that sodium_bin2hex writes; the returned
  // string leaves the terminator out.
  sodium_bin2hex(Hex, sizeof Hex, Bytes, sizeof Bytes);
  return std::string(Hex, 64);
}

}  // namespace ZorServer::Passwords
