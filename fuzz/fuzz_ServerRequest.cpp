// The server's request decoder (and the answer decoder of the client, and the SQL translator that
// the statements of a request go through): malformed input must end in a clean fault, never a crash.
#include "server/AppServer/Database/ZorServer.SQLDialect.h"
#include "server/VEXA.RemoteService.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string_view In(reinterpret_cast<const char*>(Data), Size);
  try {
    VEXA::RemoteService::TServiceCall Call = VEXA::RemoteService::DecodeRequest(In);
    // What was accepted encodes and decodes to the same call.
    VEXA::RemoteService::TServiceCall Again =
        VEXA::RemoteService::DecodeRequest(VEXA::RemoteService::EncodeRequest(Call));
    if (Again.Method != Call.Method || Again.Params.size() != Call.Params.size()) std::abort();
  } catch (const VEXA::RemoteService::EServiceMessageError&) {
  }
  // Parameters kept as their text (how the server takes a batch of statements) hold exactly one
  // well-formed JSON value (tagged values are checked by whoever reads them).
  VEXA::RemoteService::TServiceCall Kept;
  try {
    Kept = VEXA::RemoteService::DecodeRequest(In, [](const auto&, std::string_view) { return true; });
  } catch (const VEXA::RemoteService::EServiceMessageError&) {
  }
  for (const auto& P : Kept.Params) {
    try {
      VEXA::ServiceJson::TReader R(P.Value.RawText());
      if (R.SkipValue() != P.Value.RawText()) std::abort();
      R.ExpectEnd();
    } catch (const VEXA::RemoteService::EServiceMessageError&) {
      std::abort();
    }
  }
  try {
    VEXA::RemoteService::DecodeResponse(In);
  } catch (const SysUtils::Exception&) {
  }
  auto IsDate = [](std::string_view C) { return C.size() > 4 && C.substr(C.size() - 4) == "DATE"; };
  (void)ZorServer::SQLDialect::Translate(In, ZorServer::SQLDialect::TDialect::dlSQLite, IsDate);
  (void)ZorServer::SQLDialect::Translate(In, ZorServer::SQLDialect::TDialect::dlPostgreSQL, IsDate);
  return 0;
}
