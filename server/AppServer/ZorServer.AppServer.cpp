/*
 * Serves the remote calls of the core service library by turning a request's text into a response
 * or fault text, and serves already decoded in-process calls through Handle. Dispatch decodes the
 * envelope, FindMethod picks a built-in entry or a handler registered at run time, CheckSession
 * validates the token, and only then are the parameters decoded and Run invoked. Login throttles
 * by user name and by peer address through rows of ZorLoginFailures. Configuration access is
 * checked against the user row read at each call. The two data services read TLegacySQL records
 * straight from the JSON text and run them on connections limited by the session's access level.
 */
#include "server/AppServer/ZorServer.AppServer.h"

#include "server/AppServer/Database/ZorServer.AccessRules.h"
#include "server/AppServer/Database/ZorServer.Schema.h"
#include "server/AppServer/ZorServer.Passwords.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <optional>

namespace ZorServer::AppServer {

using Database::TExecResult;
using VEXA::ServiceValue::TNamedValue;
using VEXA::ServiceValue::TValue;
using VEXA::ServiceValue::TValueKind;

namespace {

// Longer passwords are refused rather than hashed.
constexpr std::size_t kMaxPasswordBytes = 1024;

// Returns a reference into Call, so it stays valid only as long as Call; an absent parameter
// raises an error naming interface, method and parameter.
const TValue& Arg(const TServiceCall& Call, std::string_view Name) {
  const TValue* V = Call.FindParam(Name);
  if (!V)
    throw EServiceParameterError(
        fmt::format("{}.{}: parameter \"{}\" is missing", Call.Interface, Call.Method, Name));
  return *V;
}

// Arrays, records and byte values are refused; any other kind is accepted and read with AsString.
std::string TextArg(const TServiceCall& Call, std::string_view Name) {
  const TValue& V = Arg(Call, Name);
  if (V.Kind() == TValueKind::vkArray || V.Kind() == TValueKind::vkRecord || V.Kind() == TValueKind::vkBytes)
    throw EServiceParameterError(fmt::format("{}.{}: parameter \"{}\" must be text", Call.Interface, Call.Method, Name));
  return V.AsString();
}

// A conversion failure from AsInteger is turned into a parameter error naming the call.
std::int64_t IntArg(const TServiceCall& Call, std::string_view Name) {
  try {
    return Arg(Call, Name).AsInteger();
  } catch (const SysUtils::EVariantError&) {
    throw EServiceParameterError(
        fmt::format("{}.{}: parameter \"{}\" must be an integer", Call.Interface, Call.Method, Name));
  }
}

// A name from a client as it may go into the log: control characters cannot forge log lines.
std::string Printable(std::string_view S) {
  // Bytes from 0x80 up are kept, so UTF-8 names survive; e.g. "bob\nX" becomes "bob?X".
  std::string Out(S);
  for (char& C : Out)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f) C = '?';
  return Out;
}

// ASCII only: bytes outside a to z are left as they are. Login, CountFailure and UnlockUser all
// build the "U:" key with it, so they agree on one spelling of a name.
std::string Upper(std::string_view S) {
  std::string U(S);
  for (char& C : U)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return U;
}

// Takes a pooled connection for the single query; a missing setting row yields an empty string,
// and only the first row is read.
std::string ReadSetting(Database::TDatabase& Db, const std::string& Name) {
  auto L = Db.Acquire();
  TExecResult R = Db.ExecuteLegacy(*L, "SELECT SettingValue FROM ZorSettings WHERE SettingName = :Name",
                                   {{"Name", Name}});
  return R.Table.Rows.empty() ? std::string() : R.Table.Rows[0][0].AsString();
}

// A statement of the wire record TLegacySQL ({SQL, RequestInfo: {Parameters: [{Name, Value}, ...]}}),
// read straight from the message. A batch reads each statement into the same object and runs it
// at once: its text stays where it is in the message (unless it holds escapes), and the parameter
// list keeps its capacity, so thousands of statements cost no more than their parameters' values.
struct TStatement {
  // Must not be used after the message text or Unescaped changes, since it may point into either.
  std::string_view SQL;  // into the message, or into Unescaped
  // Cleared for each statement but never shrunk, so its capacity carries over through a batch.
  std::vector<TNamedValue> Params;
  std::string Unescaped;
};

// The JSON text of a parameter: as the decoder kept it, or written from a value built by a caller
// inside this process (Buffer then holds it).
std::string_view JsonOf(const TValue& V, std::string& Buffer) {
  // For vkJson values the decoder's text is returned without a copy; otherwise the returned view
  // points into Buffer, which must outlive it.
  if (V.Kind() == TValueKind::vkJson) return V.RawText();
  Buffer.clear();
  VEXA::ServiceJson::WriteValue(Buffer, V);
  return Buffer;
}

// Appends one element to S.Params and fills it from a {Name, Value} object. Only the first Name
// and the first Value key count; later duplicates and unknown keys are skipped. Name must be a
// JSON string, while Value may be any JSON value.
void ReadParameter(VEXA::ServiceJson::TReader& R, TStatement& S, std::string_view Where) {
  auto Missing = [&] { return EServiceParameterError(fmt::format("{}: a parameter needs a Name and a Value", Where)); };
  if (R.Peek() != '{') throw Missing();
  // Created before the object is read so that Name and Value are written in place.
  TNamedValue& P = S.Params.emplace_back();
  bool HasName = false, HasValue = false;
  std::string Scratch;
  R.ReadObject([&](std::string_view Key) {
    if (Key == "Name" && !HasName) {
      if (R.Peek() != '"') throw Missing();
      P.Name = R.ReadString(Scratch);
      HasName = true;
    } else if (Key == "Value" && !HasValue) {
      P.Value = R.ReadValue();
      HasValue = true;
    } else {
      R.SkipValue();
    }
  });
  if (!HasName || !HasValue) throw Missing();
}

// Reads the next statement into S (which keeps its capacity from the previous one).
void ReadStatement(VEXA::ServiceJson::TReader& R, TStatement& S, std::string_view Where) {
  // Fills S from one TLegacySQL object; SQL is required, while RequestInfo and its Parameters are
  // optional.
  if (R.Peek() != '{') throw EServiceParameterError(fmt::format("{}: a statement must be a TLegacySQL record", Where));
  S.Params.clear();
  bool HasSQL = false, HasInfo = false;
  R.ReadObject([&](std::string_view Key) {
    if (Key == "SQL" && !HasSQL) {
      if (R.Peek() != '"') throw EServiceParameterError(fmt::format("{}: the statement has no SQL text", Where));
      // The returned view points into the message, or into S.Unescaped when the string held
      // escapes.
      S.SQL = R.ReadString(S.Unescaped);
      HasSQL = true;
    } else if (Key == "RequestInfo" && !HasInfo && R.Peek() == '{') {
      HasInfo = true;
      bool HasParams = false;
      R.ReadObject([&](std::string_view InfoKey) {
        if (InfoKey != "Parameters" || HasParams) {
          R.SkipValue();
          return;
        }
        HasParams = true;
        char First = R.Peek();
        // A leading 'n' is taken as null and counts as an empty parameter list.
        if (First == 'n') {
          R.SkipValue();  // null: no parameters
          return;
        }
        if (First != '[')
          throw EServiceParameterError(fmt::format("{}: RequestInfo.Parameters must be an array", Where));
        R.ReadArray([&] { ReadParameter(R, S, Where); });
      });
    } else {
      R.SkipValue();
    }
  });
  if (!HasSQL) throw EServiceParameterError(fmt::format("{}: the statement has no SQL text", Where));
}

}  // namespace

// Settings that are missing, non-numeric or not positive keep their defaults, since strtol yields
// 0 for text such as "abc". For example MaxRequestMB "8" gives 8 << 20 = 8388608 bytes, and "0" or
// "-3" gives the 64 MB default.
TAppServerOptions LoadOptions(Database::TDatabase& Db) {
  TAppServerOptions O;
  std::string Minutes = ReadSetting(Db, "SessionIdleMinutes");
  if (!Minutes.empty()) {
    long M = std::strtol(Minutes.c_str(), nullptr, 10);
    // Without a valid value the idle timeout keeps whatever TAppServerOptions starts with.
    if (M > 0) O.SessionIdleTimeout = std::chrono::minutes(M);
  }
  auto Positive = [&](const char* Name, long Default) {
    std::string Text = ReadSetting(Db, Name);
    long V = Text.empty() ? 0 : std::strtol(Text.c_str(), nullptr, 10);
    return V > 0 ? V : Default;
  };
  // The raw text goes to HashCostFromText, which decides how empty text is handled.
  O.HashCost = Passwords::HashCostFromText(ReadSetting(Db, "PasswordHashCost"));
  // Megabytes are turned into bytes by a shift of 20: the default 64 becomes 67108864.
  O.MaxRequestBytes = static_cast<std::size_t>(Positive("MaxRequestMB", 64)) << 20;
  O.StatementLimits.Time = std::chrono::seconds(Positive("StatementTimeoutSeconds", 30));
  O.StatementLimits.ResultBytes = static_cast<std::size_t>(Positive("MaxResultMB", 256)) << 20;
  O.LockoutFailures = static_cast<int>(Positive("LoginLockoutFailures", 10));
  // One "Id=File" pair per line, with either LF or CR LF endings; "A=a.bpl\r\nB=b.bpl" gives two
  // pairs. Neither part is trimmed.
  std::string PlugIns = ReadSetting(Db, "ServerPlugIns");
  std::size_t P = 0;
  while (P < PlugIns.size()) {
    auto E = PlugIns.find('\n', P);
    std::string Line = PlugIns.substr(P, E == std::string::npos ? std::string::npos : E - P);
    P = E == std::string::npos ? PlugIns.size() : E + 1;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    auto Eq = Line.find('=');
    // Lines without '=' or with an empty Id, such as "=x.bpl", are dropped.
    if (Eq != std::string::npos && Eq > 0) O.PlugIns.emplace_back(Line.substr(0, Eq), Line.substr(Eq + 1));
  }
  return O;
}

// FSessions is built from FOptions and not from Options, which has been moved; this relies on
// FOptions being declared before FSessions.
TAppServer::TAppServer(std::shared_ptr<Database::TDatabase> Db, TAppServerOptions Options)
    : FDb(std::move(Db)), FOptions(std::move(Options)), FSessions(FOptions.SessionIdleTimeout) {
  // A PostgreSQL practice may be served by several servers: their sessions live in the database.
  if (FDb->Kind() == Database::TBackendKind::bkPostgreSQL) FSessions.SetStore(FDb.get());
}

namespace {

// Handlers added at run time, keyed by (Interface, Method); every access holds Lock.
struct TAddedServices {
  std::mutex Lock;
  std::map<std::pair<std::string, std::string>, TServiceHandler> Handlers;
};

TAddedServices& AddedServices() {
  static auto* Services = new TAddedServices();  // lives as long as the process; servers may outlive main
  return *Services;
}

// Returns a copy taken under the lock, so the handler runs without the lock held; an empty handler
// means none is registered.
TServiceHandler FindServiceHandler(const std::string& Interface, const std::string& Method) {
  auto& A = AddedServices();
  std::lock_guard<std::mutex> Guard(A.Lock);
  auto It = A.Handlers.find({Interface, Method});
  return It == A.Handlers.end() ? TServiceHandler() : It->second;
}

}  // namespace

// Replaces any handler already registered for the pair. It cannot replace a built-in method,
// because FindMethod searches its table first.
void RegisterServiceHandler(const std::string& Interface, const std::string& Method, TServiceHandler Handler) {
  auto& A = AddedServices();
  std::lock_guard<std::mutex> Guard(A.Lock);
  A.Handlers[{Interface, Method}] = std::move(Handler);
}

// Erasing a pair that is not registered does nothing, and a call that already holds a copy still
// runs it.
void UnregisterServiceHandler(const std::string& Interface, const std::string& Method) {
  auto& A = AddedServices();
  std::lock_guard<std::mutex> Guard(A.Lock);
  A.Handlers.erase({Interface, Method});
}

// The services: who may call them, and what they run.
struct TAppServer::TMethod {
  const char* Interface;
  const char* Method;
  // False only for Login; Run then receives a null session, so every entry whose lambda
  // dereferences the session must keep this true.
  bool NeedsSession;
  TServiceResponse (*Run)(TAppServer& App, const TServiceCall& Call, const Sessions::TSession* S,
                          std::string_view PeerAddress);
};

// Matching is exact and case-sensitive: first the library, then the built-in table, then the
// registry. Anything else raises EServiceNotFound.
const TAppServer::TMethod* TAppServer::FindMethod(const TServiceCall& Call) {
  using S = const Sessions::TSession*;
  static const TMethod Methods[] = {
      {"LoginSvc", "Login", false, [](TAppServer& A, const TServiceCall& C, S, std::string_view P) { return A.Login(C, P); }},
      {"LoginSvc", "Logout", true,
       [](TAppServer& A, const TServiceCall& C, S, std::string_view) {
         // Closes the caller's own token and answers with an empty response.
         A.FSessions.Close(C.SessionID);
         return TServiceResponse();
       }},
      {"LoginSvc", "GetServerPlugIns", true,
       [](TAppServer& A, const TServiceCall&, S, std::string_view) {
         std::string Text;
         // Each pair is written as "Id=File\r\n", the same text CheckPlugIns builds for its
         // comparison.
         for (const auto& [Id, File] : A.FOptions.PlugIns) Text += Id + "=" + File + "\r\n";
         return TServiceResponse().Add("Result", Text);
       }},
      {"LoginSvc", "CheckPlugIns", true, [](TAppServer& A, const TServiceCall& C, S, std::string_view) { return A.CheckPlugIns(C); }},
      {"LoginSvc", "ChangePassword", true,
       [](TAppServer& A, const TServiceCall& C, S X, std::string_view) { return A.ChangePassword(C, *X); }},
      {"LoginSvc", "UnlockUser", true, [](TAppServer& A, const TServiceCall& C, S X, std::string_view) { return A.UnlockUser(C, *X); }},
      {"LegacySvc", "NextAutonumberID", true,
       [](TAppServer& A, const TServiceCall& C, S, std::string_view) { return A.NextAutonumberID(C); }},
      {"LegacySvc", "ReadConfig", true, [](TAppServer& A, const TServiceCall& C, S X, std::string_view) { return A.ReadConfig(C, *X); }},
      {"LegacySvc", "WriteConfig", true,
       [](TAppServer& A, const TServiceCall& C, S X, std::string_view) { return A.WriteConfig(C, *X); }},
      {"LegacyDataSvc", "GetLegacyData", true,
       [](TAppServer& A, const TServiceCall& C, S X, std::string_view) { return A.GetLegacyData(C, *X); }},
      {"LegacyDataSvc", "LegacyExecSQL", true,
       [](TAppServer& A, const TServiceCall& C, S X, std::string_view) { return A.LegacyExecSQL(C, *X); }},
      {"SuperbillSvc", "InsertSuperbillTrack", true,
       [](TAppServer& A, const TServiceCall& C, S X, std::string_view) { return A.InsertSuperbillTrack(C, *X); }},
  };
  // Services the application's units added: found by name at each call, run with a live session.
  static const TMethod Added = {"", "", true, [](TAppServer& A, const TServiceCall& C, S X, std::string_view) {
                                  // Looked up again at run time: the handler may have been
                                  // unregistered since FindMethod found it.
                                  TServiceHandler Handler = FindServiceHandler(C.Interface, C.Method);
                                  if (!Handler)
                                    throw EServiceNotFound(fmt::format("Unknown service method {}.{}.{}", C.Library,
                                                                       C.Interface, C.Method));
                                  return Handler(A, C, *X);
                                }};
  if (Call.Library != VEXA::RemoteService::kZorSvrCore)
    throw EServiceNotFound(fmt::format("Unknown service library \"{}\"", Call.Library));
  for (const TMethod& M : Methods)
    if (Call.Interface == M.Interface && Call.Method == M.Method) return &M;
  // Only the presence of a handler is checked here; the handler itself is fetched when the call
  // runs.
  if (FindServiceHandler(Call.Interface, Call.Method)) return &Added;
  throw EServiceNotFound(fmt::format("Unknown service method {}.{}.{}", Call.Library, Call.Interface, Call.Method));
}

// Returns a copy of the session. The user's rights are refreshed once they are older than
// RightsRefresh, and an inactive user's session is closed before the error is raised.
Sessions::TSession TAppServer::CheckSession(const TServiceCall& Call) {
  auto S = FSessions.Touch(Call.SessionID);
  if (!S) throw EInvalidSession("The session is unknown or has expired: please log in again");
  if (Sessions::TClock::now() - S->RightsRead > FOptions.RightsRefresh) {
    // The user's kind and active flag are read again now and then, so that a change takes effect
    // in the sessions already open.
    TExecResult R = [&] {
      auto L = FDb->Acquire();
      return FDb->ExecuteLegacy(*L, "SELECT UserType, UserInactive FROM Users WHERE UserID = :UserID",
                                {{"UserID", S->UserID}});
    }();
    // Trimmed, upper-cased text of column I, or empty when there is not exactly one row or the
    // value is null; " t " therefore counts as "T".
    auto Column = [&](std::size_t I) {
      return R.Table.Rows.size() == 1 && !R.Table.Rows[0][I].IsNull()
                 ? Upper(SysUtils::Trim(R.Table.Rows[0][I].AsString()))
                 : std::string();
    };
    // A deleted user (no row) or a duplicate row makes the session inactive.
    S->Active = R.Table.Rows.size() == 1 && Column(1) != "T";
    S->Admin = S->Active && Column(0) == "A";
    S->RightsRead = Sessions::TClock::now();
    // Written back so that the stored session, which other servers may share on PostgreSQL, holds
    // the refreshed rights.
    FSessions.SetRights(Call.SessionID, S->Admin, S->Active);
  }
  // A user made inactive keeps nothing of a session opened before.
  if (!S->Active) {
    FSessions.Close(Call.SessionID);
    throw EInvalidSession("The user of this session is no longer active");
  }
  return *S;
}

// Never lets an exception escape: every failure becomes fault text carrying a class name and a
// message.
std::string TAppServer::Dispatch(std::string_view RequestText, std::string_view PeerAddress) {
  try {
    // The method and the session are checked before anything of the parameters is built: a
    // caller without a session costs no more than the scan of his message.
    std::string_view ParamsText;
    // Decodes only the header; the parameter text is left in ParamsText for the step after the
    // session check.
    TServiceCall Call = VEXA::RemoteService::DecodeRequestEnvelope(RequestText, ParamsText);
    const TMethod* M = FindMethod(Call);
    std::optional<Sessions::TSession> S;
    // An unknown method or a bad session fails here, before any parameter value is built.
    if (M->NeedsSession) S = CheckSession(Call);
    // The statements of the data service are read straight from the message by the service.
    VEXA::RemoteService::DecodeRequestParams(
        ParamsText, Call,
        [](const TServiceCall& C, std::string_view) {
          // Only these two data-service methods qualify.
          return C.Interface == "LegacyDataSvc" && (C.Method == "GetLegacyData" || C.Method == "LegacyExecSQL");
        },
        FOptions.MaxRequestValues);
    return VEXA::RemoteService::EncodeResponse(Run(*M, Call, S ? &*S : nullptr, PeerAddress));
  } catch (const SysUtils::Exception& E) {
    // The exception's class name travels to the client, e.g. EInvalidSession or ELoginThrottled.
    return VEXA::RemoteService::EncodeFault(E.ClassName(), E.Message());
  } catch (const std::bad_alloc&) {
    // Allocation failure, for example while decoding a very large request, is reported under the
    // name EOutOfMemory.
    return VEXA::RemoteService::EncodeFault("EOutOfMemory", "Out of memory");
  } catch (const std::exception& E) {
    return VEXA::RemoteService::EncodeFault("Exception", E.what());
  }
}

// Same checks as Dispatch for a call whose parameters are already decoded, but exceptions
// propagate to the caller. An empty PeerAddress means no address key at Login.
TServiceResponse TAppServer::Handle(const TServiceCall& Call, std::string_view PeerAddress) {
  const TMethod* M = FindMethod(Call);
  std::optional<Sessions::TSession> S;
  if (M->NeedsSession) S = CheckSession(Call);
  return Run(*M, Call, S ? &*S : nullptr, PeerAddress);
}

TServiceResponse TAppServer::Run(const TMethod& M, const TServiceCall& Call, const Sessions::TSession* S,
                                 std::string_view PeerAddress) {
  // Logged only for calls that carry a session, since Login has none.
  if (S) spdlog::trace("Call {}.{} by user {}", Call.Interface, Call.Method, S->UserID);
  return M.Run(*this, Call, S, PeerAddress);
}

// Checks the parameters, then the throttle, then looks the name up case-insensitively. A failure
// returns Result false without saying why and counts against both keys; a success clears both keys
// and opens a session.
TServiceResponse TAppServer::Login(const TServiceCall& Call, std::string_view PeerAddress) {
  const std::string UserName = TextArg(Call, "UserName");
  const TValue& Password = Arg(Call, "Password");
  // Stricter than TextArg: only a string value is accepted, not a number.
  if (Password.Kind() != TValueKind::vkString)
    throw EServiceParameterError("LoginSvc.Login: parameter \"Password\" must be text");
  // Nothing longer than a stored user name can match one: refused before any work.
  const Schema::TColumnDef* NameColumn = Schema::FindTable("Users")->FindColumn("UserName");
  // Sizes are counted in bytes, so a multi-byte name reaches the limit sooner than its character
  // count suggests.
  if (UserName.empty() || UserName.size() > static_cast<std::size_t>(NameColumn->Size))
    throw EServiceParameterError(
        fmt::format("LoginSvc.Login: a user name has 1 to {} characters", NameColumn->Size));
  if (Password.RawText().size() > kMaxPasswordBytes)
    throw EServiceParameterError(fmt::format("LoginSvc.Login: a password has at most {} bytes", kMaxPasswordBytes));
  int LocationID = 0;
  // Optional: absent or null gives 0; otherwise it is converted by IntArg and narrowed to int.
  if (const TValue* L = Call.FindParam("LocationID"); L && !L->IsNull()) LocationID = static_cast<int>(IntArg(Call, "LocationID"));

  // e.g. "bob" gives "U:BOB", the key UnlockUser deletes.
  const std::string UserKey = "U:" + Upper(UserName);
  // An empty key is never stored by CountFailure, so in CheckThrottle it matches no row.
  const std::string AddressKey = PeerAddress.empty() ? std::string() : "A:" + std::string(PeerAddress);
  CheckThrottle(UserKey, AddressKey);

  TExecResult R = [&] {
    auto L = FDb->Acquire();
    return FDb->ExecuteLegacy(*L,
                              "SELECT UserID, UserPassword, UserInactive FROM Users WHERE UPPER(UserName) = "
                              "UPPER(:UserName)",
                              {{"UserName", UserName}});
  }();
  bool Accepted = false;
  int UserID = 0;
  // Exactly one row is required; two names that differ only in case both fail the login.
  if (R.Table.Rows.size() == 1) {
    const auto& Row = R.Table.Rows[0];
    UserID = static_cast<int>(Row[0].AsInteger());
    bool Inactive = Row[2].AsString() == "T";
    // The hash is verified even for an inactive user, so the answer takes about the same time
    // either way.
    Accepted = Passwords::VerifyPassword(Row[1].RawText(), Password.RawText()) && !Inactive;
  } else {
    // An unknown name still costs one verification at the configured cost.
    Passwords::VerifyAgainstDummy(Password.RawText(), FOptions.HashCost);
  }
  // The answer never tells which of user name and password was wrong.
  if (!Accepted) {
    spdlog::info("Failed login for user name \"{}\" from {}", Printable(UserName),
                 PeerAddress.empty() ? "this process" : PeerAddress);
    CountFailure(UserKey, AddressKey);
    return TServiceResponse().Add("Result", false);
  }
  ClearFailures(UserKey, AddressKey);
  std::string Token = FSessions.Open(UserID, UserName, LocationID);
  spdlog::debug("Login of user {}", UserID);
  return TServiceResponse().Add("Result", true).Add("SessionID", Token).Add("UserID", UserID);
}

// Seconds since the epoch as a double, the same time base stored in LastFailure; FWallClock, when
// set, replaces the system clock.
double TAppServer::WallClock() const {
  if (FWallClock) return FWallClock();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void TAppServer::CheckThrottle(const std::string& UserKey, const std::string& AddressKey) {
  TExecResult R = [&] {
    auto L = FDb->Acquire();
    return FDb->ExecuteLegacy(*L,
                              "SELECT LoginKey, Failures, LastFailure, LockedOut FROM ZorLoginFailures WHERE LoginKey "
                              "IN (:UserKey, :AddressKey)",
                              {{"UserKey", UserKey}, {"AddressKey", AddressKey}});
  }();
  const double Now = WallClock();
  for (const auto& Row : R.Table.Rows) {
    const bool IsUser = Row[0].AsString() == UserKey;
    // Only the user-name row can be locked out; an address row only delays.
    if (IsUser && Row[3].AsString() == "T")
      throw ELoginThrottled("This user is locked out after too many failed logins: an administrator can lift it");
    const std::int64_t Excess = Row[1].AsInteger() - (IsUser ? FOptions.FreeFailures : FOptions.AddressFreeFailures);
    if (Excess <= 0) continue;
    // The exponent is capped at 30, so a huge count neither overflows the int cast nor makes ldexp
    // infinite.
    const double Wait = std::min<double>(std::ldexp(1.0, static_cast<int>(std::min<std::int64_t>(Excess - 1, 30))),
                                         static_cast<double>(FOptions.MaxLoginDelay.count()));
    const double Left = Row[2].AsFloat() + Wait - Now;
    if (Left > 0)
      throw ELoginThrottled(fmt::format("Too many failed logins: try again in {} seconds", static_cast<long>(std::ceil(Left))));
  }
}

// Both keys use one connection. The upsert starts a new key at 1 and otherwise adds 1, returning
// the new count. When the user key reaches LockoutFailures (the tenth failure, with a setting of
// 10), LockedOut is set to 'T'.
void TAppServer::CountFailure(const std::string& UserKey, const std::string& AddressKey) {
  auto L = FDb->Acquire();
  for (const std::string* K : {&UserKey, &AddressKey}) {
    const std::string& Key = *K;
    // An empty address key, for in-process calls, is neither counted nor stored.
    if (Key.empty()) continue;
    TExecResult R = FDb->ExecuteLegacy(
        *L,
        "INSERT INTO ZorLoginFailures (LoginKey, Failures, LastFailure, LockedOut) VALUES (:LoginKey, 1, :Now, 'F') "
        "ON CONFLICT (LoginKey) DO UPDATE SET Failures = ZorLoginFailures.Failures + 1, LastFailure = :Now "
        "RETURNING Failures",
        {{"LoginKey", Key}, {"Now", TValue(WallClock())}});
    if (K == &UserKey && !R.Table.Rows.empty() && R.Table.Rows[0][0].AsInteger() >= FOptions.LockoutFailures) {
      FDb->ExecuteLegacy(*L, "UPDATE ZorLoginFailures SET LockedOut = 'T' WHERE LoginKey = :LoginKey", {{"LoginKey", Key}});
      // substr(2) drops the "U:" prefix, so the upper-cased name is logged.
      spdlog::warn("User name \"{}\" locked out after {} failed logins", Printable(Key.substr(2)),
                   R.Table.Rows[0][0].AsInteger());
    }
  }
}

// Removes both rows, lockout flag included. A locked-out user never gets here, because
// CheckThrottle raises first.
void TAppServer::ClearFailures(const std::string& UserKey, const std::string& AddressKey) {
  auto L = FDb->Acquire();
  FDb->ExecuteLegacy(*L, "DELETE FROM ZorLoginFailures WHERE LoginKey IN (:UserKey, :AddressKey)",
                     {{"UserKey", UserKey}, {"AddressKey", AddressKey}});
}

// A new password of 1 to kMaxPasswordBytes bytes. For one's own account the old password is
// required, even from an administrator; for another account the caller must be an administrator.
// The hash is stored as bytes.
TServiceResponse TAppServer::ChangePassword(const TServiceCall& Call, const Sessions::TSession& S) {
  const std::int64_t UserID = IntArg(Call, "UserID");
  const std::string NewPassword = TextArg(Call, "NewPassword");
  if (NewPassword.empty() || NewPassword.size() > kMaxPasswordBytes)
    throw EServiceParameterError(fmt::format("LoginSvc.ChangePassword: a password has 1 to {} bytes", kMaxPasswordBytes));
  if (UserID == S.UserID) {
    // One's own password: the old one proves it is the user and not somebody at his desk.
    std::string Old = TextArg(Call, "OldPassword");
    TExecResult R = [&] {
      auto L = FDb->Acquire();
      return FDb->ExecuteLegacy(*L, "SELECT UserPassword FROM Users WHERE UserID = :UserID",
                                {{"UserID", TValue(static_cast<long>(UserID))}});
    }();
    // A missing user row is refused the same way as a wrong old password.
    if (R.Table.Rows.size() != 1 || !Passwords::VerifyPassword(R.Table.Rows[0][0].RawText(), Old)) {
      spdlog::warn("Password change of user {} refused: wrong old password", UserID);
      throw EAccessDenied("The old password is not right");
    }
  } else if (!S.Admin) {
    throw EAccessDenied("Only an administrator changes the password of another user");
  }
  // Hashed before a connection is taken, so none is held while hashing runs.
  const std::string Hash = Passwords::HashPassword(NewPassword, FOptions.HashCost);
  auto L = FDb->Acquire();
  TExecResult R = FDb->ExecuteLegacy(*L, "UPDATE Users SET UserPassword = :Hash WHERE UserID = :UserID",
                                     {{"Hash", TValue::Bytes(Hash)}, {"UserID", TValue(static_cast<long>(UserID))}});
  // An administrator naming an unknown UserID ends here, since no row was updated.
  if (R.RowsAffected != 1) throw EServiceParameterError(fmt::format("LoginSvc.ChangePassword: no user {}", UserID));
  spdlog::info("Password of user {} changed by user {}", UserID, S.UserID);
  return TServiceResponse();
}

// Removes only the user-name row, normalised as in Login; its address rows stay. Deleting a name
// with no row still succeeds.
TServiceResponse TAppServer::UnlockUser(const TServiceCall& Call, const Sessions::TSession& S) {
  if (!S.Admin) throw EAccessDenied("Only an administrator lifts a lockout");
  const std::string UserName = TextArg(Call, "UserName");
  auto L = FDb->Acquire();
  FDb->ExecuteLegacy(*L, "DELETE FROM ZorLoginFailures WHERE LoginKey = :LoginKey", {{"LoginKey", "U:" + Upper(UserName)}});
  spdlog::info("Lockout of user name \"{}\" lifted by user {}", Printable(UserName), S.UserID);
  return TServiceResponse();
}

// Every client Id must appear among the server Ids (exact, case-sensitive); file names are not
// compared. A line without '=' becomes an Id with an empty file. Server "A=x.bpl" and client
// "A=y.bpl\r\nB=C:\p\b.bpl" give false and a message ending in "\r\nb.bpl".
bool ComparePlugInLists(const std::string& ServerPlugIns, const std::string& ClientPlugIns, std::string& FailedMessage) {
  auto Parse = [](const std::string& Text) {
    std::vector<std::pair<std::string, std::string>> Out;
    std::size_t P = 0;
    while (P < Text.size()) {
      auto E = Text.find('\n', P);
      std::string Line = Text.substr(P, E == std::string::npos ? std::string::npos : E - P);
      P = E == std::string::npos ? Text.size() : E + 1;
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      if (Line.empty()) continue;
      auto Eq = Line.find('=');
      Out.emplace_back(Line.substr(0, Eq), Eq == std::string::npos ? std::string() : Line.substr(Eq + 1));
    }
    return Out;
  };
  auto Server = Parse(ServerPlugIns);
  bool Ok = true;
  std::string Msg =
      "This client has one or more plug-ins loading that requires an equivalent plug-in that is missing on the "
      "server.\r\n\r\nClient plug-ins missing server plugins:";
  for (const auto& [Id, File] : Parse(ClientPlugIns)) {
    bool Found = false;
    // A linear scan per client entry, so n client by m server entries cost n*m comparisons.
    for (const auto& S : Server) Found |= S.first == Id;
    if (Found) continue;
    Ok = false;
    auto Slash = File.find_last_of("/\\");
    Msg += "\r\n" + (Slash == std::string::npos ? File : File.substr(Slash + 1));
  }
  // The message is empty whenever the lists match.
  FailedMessage = Ok ? std::string() : Msg;
  return Ok;
}

TServiceResponse TAppServer::CheckPlugIns(const TServiceCall& Call) {
  std::string Server;
  // Rebuilds the same "Id=File\r\n" text that GetServerPlugIns returns.
  for (const auto& [Id, File] : FOptions.PlugIns) Server += Id + "=" + File + "\r\n";
  std::string Failed;
  bool Ok = ComparePlugInLists(Server, TextArg(Call, "ClientPlugIns"), Failed);
  return TServiceResponse().Add("Result", Ok).Add("FailedMessage", Failed);
}

// Counts in AutoNum under "TABLE.FIELD"; e.g. "patients" and "id" give "PATIENTS.ID". The first
// call finds no row and seeds from MAX of the column, but only when the schema knows it as an
// integer column. With MAX 41 the first number is 42; an empty table or an unknown column starts
// at 1.
TServiceResponse TAppServer::NextAutonumberID(const TServiceCall& Call) {
  std::string Field = TextArg(Call, "FieldName"), Table = TextArg(Call, "TableName");
  // Both names may end up in SQL text (the seed below): only plain identifiers are accepted.
  if (!SQLDialect::IsPlainIdentifier(Field) || !SQLDialect::IsPlainIdentifier(Table))
    throw EServiceParameterError("LegacySvc.NextAutonumberID: FieldName and TableName must be plain identifiers");
  const std::string Key = Upper(Table) + "." + Upper(Field);
  auto L = FDb->Acquire();
  TExecResult R = FDb->ExecuteLegacy(
      *L, "UPDATE AutoNum SET LastID = LastID + 1 WHERE AutoNumName = :Name RETURNING LastID", {{"Name", Key}});
  if (R.Table.Rows.empty()) {
    // First number of this column: continue after the highest identifier already stored.
    std::int64_t Seed = 0;
    const Schema::TTableDef* T = Schema::FindTable(Table);
    const Schema::TColumnDef* C = T ? T->FindColumn(Field) : nullptr;
    if (C && C->Type == Schema::TColumnType::ctInteger) {
      // The SQL uses the schema's own names, not the client's text.
      TExecResult Max = FDb->ExecuteLegacy(*L, fmt::format("SELECT MAX({}) FROM {}", C->Name, T->Name), {});
      if (!Max.Table.Rows.empty() && !Max.Table.Rows[0][0].IsNull()) Seed = Max.Table.Rows[0][0].AsInteger();
    }
    // If another caller inserted the row in between, the conflict branch increments that row
    // instead of failing.
    R = FDb->ExecuteLegacy(*L,
                           "INSERT INTO AutoNum (AutoNumName, LastID) VALUES (:Name, :First) ON CONFLICT (AutoNumName) "
                           "DO UPDATE SET LastID = AutoNum.LastID + 1 RETURNING LastID",
                           {{"Name", Key}, {"First", TValue(static_cast<long>(Seed + 1))}});
  }
  if (R.Table.Rows.empty()) throw Database::EDatabaseError("NextAutonumberID: no number was drawn");
  return TServiceResponse().Add("Result", R.Table.Rows[0][0].AsInteger());
}

// Reads the user row at each call. USERS sections are open only to their own user. GROUPS and
// PERMISSION are open to administrators, and otherwise only for reading the user's own group.
// Every other section is readable by all and writable by administrators. An unknown or inactive
// user gets nothing. ConfigName arrives upper-cased from its callers.
void TAppServer::CheckConfigAccess(const Sessions::TSession& S, const std::string& ConfigName,
                                   std::int64_t LookupID, bool Write) {
  // The user's group and kind are read at every call, so that a change takes effect at once.
  TExecResult R = [&] {
    auto L = FDb->Acquire();
    return FDb->ExecuteLegacy(*L, "SELECT GroupID, UserType, UserInactive FROM Users WHERE UserID = :UserID",
                              {{"UserID", S.UserID}});
  }();
  const bool Known = R.Table.Rows.size() == 1;
  auto Column = [&](std::size_t I) {
    return Known && !R.Table.Rows[0][I].IsNull() ? Upper(SysUtils::Trim(R.Table.Rows[0][I].AsString()))
                                                 : std::string();
  };
  // 0 when the group is null or the row is missing.
  const std::int64_t GroupID = Known && !R.Table.Rows[0][0].IsNull() ? R.Table.Rows[0][0].AsInteger() : 0;
  const bool Active = Known && Column(2) != "T";
  const bool Admin = Active && Column(1) == "A";

  // A user made inactive keeps no access through a session opened before.
  bool Allowed = false;
  if (Active && ConfigName == "USERS")
    Allowed = LookupID == S.UserID;  // personal settings are nobody else's, not even an administrator's
  else if (Active && (ConfigName == "GROUPS" || ConfigName == "PERMISSION"))
    Allowed = Admin || (!Write && LookupID == GroupID);
  else if (Active)
    Allowed = Admin || !Write;
  if (!Allowed) {
    spdlog::debug("Configuration {} of {} {} refused to user {}", Write ? "write" : "read", ConfigName,
                  LookupID, S.UserID);
    throw EConfigAccessDenied(
        fmt::format("Access denied to configuration section {} for lookup id {}.", ConfigName, LookupID));
  }
}

// An absent section reads as an empty string.
TServiceResponse TAppServer::ReadConfig(const TServiceCall& Call, const Sessions::TSession& S) {
  const std::string ConfigName = Upper(TextArg(Call, "ConfigName"));
  const std::int64_t LookupID = IntArg(Call, "LookupID");
  CheckConfigAccess(S, ConfigName, LookupID, false);
  auto L = FDb->Acquire();
  TExecResult R =
      FDb->ExecuteLegacy(*L,
                         "SELECT CONFIGVALUE FROM Prmssion WHERE CONFIGNAME = :ConfigName AND LOOKUPID = "
                         ":LookupID",
                         {{"ConfigName", ConfigName}, {"LookupID", TValue(static_cast<long>(LookupID))}});
  return TServiceResponse().Add("Result",
                                R.Table.Rows.empty() ? std::string() : R.Table.Rows[0][0].AsString());
}

// Every parameter, Value included, is read before the access check, so a missing one is reported
// first. The write then updates the row, or inserts it when no row was updated, inside one
// transaction.
TServiceResponse TAppServer::WriteConfig(const TServiceCall& Call, const Sessions::TSession& S) {
  const std::string ConfigName = Upper(TextArg(Call, "ConfigName"));
  const std::int64_t LookupID = IntArg(Call, "LookupID");
  std::vector<TNamedValue> P = {{"ConfigName", ConfigName},
                                {"LookupID", TValue(static_cast<long>(LookupID))},
                                {"Value", TextArg(Call, "Value")}};
  CheckConfigAccess(S, ConfigName, LookupID, true);
  FDb->InTransaction(true, [&](Database::IDbConnection& C) {
    // Two first writes of one section must not both insert: PostgreSQL writers take turns here
    // (SQLite writers of a database take turns anyway).
    if (FDb->Kind() == Database::TBackendKind::bkPostgreSQL)
      C.ExecuteDirect("LOCK TABLE Prmssion IN SHARE ROW EXCLUSIVE MODE");
    // Only an update that touched no row leads to the insert below.
    TExecResult R = FDb->ExecuteLegacy(
        C, "UPDATE Prmssion SET CONFIGVALUE = :Value WHERE CONFIGNAME = :ConfigName AND LOOKUPID = :LookupID", P);
    if (R.RowsAffected == 0)
      FDb->ExecuteLegacy(C, "INSERT INTO Prmssion (CONFIGNAME, LOOKUPID, CONFIGVALUE) VALUES (:ConfigName, :LookupID, :Value)",
                         P);
  });
  return TServiceResponse();
}

// The session's admin flag alone selects the access level of pass-through connections.
Database::TAccess TAppServer::PassThroughAccess(const Sessions::TSession& S) {
  return S.Admin ? Database::TAccess::acAdmin : Database::TAccess::acUser;
}

namespace {

// Transaction control and anything but data statements never reach the database from here.
void CheckPassThroughStatement(std::string_view Sql, std::string_view Where) {
  // An empty refusal text means the statement is allowed.
  std::string Refusal = AccessRules::RefusalOfStatement(Sql);
  if (!Refusal.empty()) throw EAccessDenied(fmt::format("{}: {}", Where, Refusal));
}

}  // namespace

// Takes the LegacySQL parameter, or else the first parameter. Exactly one statement is read with
// nothing after it, checked, translated and run under the session's access and statement limits,
// and the result table is returned as encoded bytes.
TServiceResponse TAppServer::GetLegacyData(const TServiceCall& Call, const Sessions::TSession& Session) {
  const TValue* Rec = Call.FindParam("LegacySQL");
  if (!Rec && !Call.Params.empty()) Rec = &Call.Params[0].Value;
  if (!Rec) throw EServiceParameterError("LegacyDataSvc.GetLegacyData: parameter \"LegacySQL\" is missing");
  std::string Buffer;
  VEXA::ServiceJson::TReader Reader(JsonOf(*Rec, Buffer));
  TStatement S;
  ReadStatement(Reader, S, "LegacyDataSvc.GetLegacyData");
  // Any text after the record is refused.
  Reader.ExpectEnd();
  CheckPassThroughStatement(S.SQL, "LegacyDataSvc.GetLegacyData");
  // The connection is taken only after every check has passed.
  auto L = FDb->Acquire(PassThroughAccess(Session), FOptions.StatementLimits);
  TExecResult R = FDb->ExecuteTranslated(*L, *FDb->Translate(S.SQL), S.Params);
  return TServiceResponse().Add("Result", TValue::Bytes(VEXA::DataStream::EncodeDataStream(R.Table)));
}

// Reading and running are interleaved inside one transaction. A translation is reused while
// consecutive statements have the same text, so a batch of 1000 identical inserts is checked and
// translated once. The result is the sum of the rows affected.
TServiceResponse TAppServer::LegacyExecSQL(const TServiceCall& Call, const Sessions::TSession& Session) {
  std::string Buffer;
  VEXA::ServiceJson::TReader Reader(JsonOf(Arg(Call, "SQLArray"), Buffer));
  if (Reader.Peek() != '[')
    throw EServiceParameterError("LegacyDataSvc.LegacyExecSQL: parameter \"SQLArray\" must be an array");
  // Statements run as they are read, in one transaction: a statement that cannot be read or run
  // rolls back everything before it. After a failure the rest is only counted, for the message.
  std::int64_t Rows = 0;
  auto L = FDb->Acquire(PassThroughAccess(Session), FOptions.StatementLimits);
  // The transaction starts before the first statement is read.
  L->Begin(true);
  try {
    TStatement S;
    std::shared_ptr<const SQLDialect::TTranslatedSQL> T;
    std::string TranslatedSQL;
    std::size_t Count = 0, FailedAt = 0;
    std::string Failure;
    Reader.ReadArray([&] {
      ++Count;
      // After a failure the remaining elements are skipped but still counted, so the message can
      // say "statement 3 of 10".
      if (FailedAt) {
        Reader.SkipValue();
        return;
      }
      // A read error is not caught below; it ends the batch through the outer rollback.
      ReadStatement(Reader, S, "LegacyDataSvc.LegacyExecSQL");
      try {
        // TranslatedSQL holds a copy because S.SQL may point into S.Unescaped, which the next read
        // overwrites.
        if (!T || S.SQL != TranslatedSQL) {
          CheckPassThroughStatement(S.SQL, "LegacyDataSvc.LegacyExecSQL");
          T = FDb->Translate(S.SQL);
          TranslatedSQL = S.SQL;
        }
        Rows += FDb->ExecuteTranslated(*L, *T, S.Params).RowsAffected;
      } catch (const SysUtils::Exception& E) {
        FailedAt = Count;
        Failure = E.Message();
      }
    });
    Reader.ExpectEnd();
    if (FailedAt)
      throw ELegacyExecSQLError(
          fmt::format("LegacyExecSQL: statement {} of {} failed, nothing was saved: {}", FailedAt, Count, Failure));
    L->Commit();
  } catch (...) {
    L->Rollback();
    throw;
  }
  return TServiceResponse().Add("Result", TValue(static_cast<long>(Rows)));
}

// The user comes from the session, not from the call's parameters.
TServiceResponse TAppServer::InsertSuperbillTrack(const TServiceCall& Call, const Sessions::TSession& S) {
  std::int64_t Number = IntArg(Call, "SuperbillNumber"), Patient = IntArg(Call, "PatientID");
  auto L = FDb->Acquire();
  auto Now = std::chrono::system_clock::now();
  // Seconds since the epoch divided by 86400, plus 25569: one day past the epoch gives 25570.
  double Days = std::chrono::duration<double>(Now.time_since_epoch()).count() / 86400.0 + 25569.0;
  FDb->ExecuteLegacy(*L,
                     "INSERT INTO SBTrack (SuperbillNumber, PatientID, TrackDate, UserID) VALUES (:SuperbillNumber, "
                     ":PatientID, :TrackDate, :UserID)",
                     {{"SuperbillNumber", TValue(static_cast<long>(Number))},
                      {"PatientID", TValue(static_cast<long>(Patient))},
                      {"TrackDate", TValue::DateTime(Days)},
                      {"UserID", S.UserID}});
  return TServiceResponse();
}

}  // namespace ZorServer::AppServer
