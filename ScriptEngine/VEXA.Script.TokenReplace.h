#pragma once
// The token-replacement step before compiling: %NAME% in a script is replaced by the value of the
// NAME=VALUE line of a token list (names compared without regard to case). Unknown tokens stay as
// written; the replacement is one pass, so a value that contains a token is not expanded again.
// A token inside a string literal has each quote of its value doubled, so a value cannot end the
// literal early (a password pa'ss in '%PWD%' stays one literal); outside literals values go in as
// they are.

#include "VEXAShared/RTL/Classes.h"

#include <string>
#include <string_view>

namespace VEXA::Script::TokenReplace {

class TTokenReplace {
 public:
  std::string ReplaceTokens(std::string_view Script, const Classes::TStringList& TokenValues) const;
};

}  // namespace VEXA::Script::TokenReplace
