#pragma once
// The one way a zor subcommand that needs practice data starts the application and logs in:
// the product's globals over the connection chosen by --db or --server (default: the embedded
// demo database), the modules of the application directory, and a runtime login as --user with
// the password from ZOR_PASSWORD or typed on the terminal without echo.

#include "Client/Packages/uQuillonAppGlobals.h"
#include "Client/Packages/uQuillonLogin.h"

#include <iosfwd>
#include <memory>
#include <string>

// The command-line parser is heavy to compile: the files that only open a session do without it.
namespace CLI {
class App;
}

namespace HostSession {

struct TSessionOptions {
  std::string User = "admin";
  std::string Db;      // sqlite:PATH, postgresql://..., or a plain file path
  std::string Server;  // http://HOST:PORT or https://HOST:PORT
  std::string CA;      // https: the CA certificate (PEM) the server's certificate is checked against
};

// The database "zor db init --demo" and "zor demo" create by default.
std::string DefaultDatabase();
// Adds --user, --db, --server and --ca to a subcommand.
void AddSessionOptions(CLI::App& Cmd, TSessionOptions& Options);
// The connection string the options choose.
std::string ConnectionStringOf(const TSessionOptions& Options);
// ZOR_PASSWORD, else one line typed on the terminal (not echoed) or read from standard input.
std::string ReadPassword(const std::string& User);

// Answers the login's questions for a command line: no dialogs, logging out needs no confirmation.
class THostDialogs : public uVEXALogin::IVEXALoginDialogs {
 public:
  bool ConfirmLogout(const std::string&, bool) override { return true; }
  bool ShowLoginForm(uVEXALogin::TVEXALogin&, uVEXALogin::TVEXALoginInformation&) override { return false; }
  void ApplyUserSettings(const uVEXALogin::TVEXAUserInterfaceSettings&) override {}
};

// A running application with a logged-in user. Owns the globals.
class THostSession {
 public:
  // Starts the globals and logs in; raises SysUtils::Exception with one sentence when the
  // connection cannot be opened or the login is refused. Messages for the user go to Errors.
  THostSession(const std::string& ConnectionString, const std::string& User, const std::string& Password,
               std::ostream* Errors);
  // Logs out (writing the configuration) and shuts the globals down; failures only traced.
  ~THostSession();
  THostSession(const THostSession&) = delete;
  THostSession& operator=(const THostSession&) = delete;

  // Logs out and shuts down now; raises when the configuration cannot be written.
  void Close();

  uQuillonAppGlobals::TQuillonAppGlobals& Globals() { return *FGlobals; }
  uQuillonLogin::TQuillonLogin& Login() { return FGlobals->QuillonLogin(); }

 private:
  THostDialogs FDialogs;
  std::unique_ptr<uQuillonAppGlobals::TQuillonAppGlobals> FGlobals;
};

// From the options, with the password read as ReadPassword does.
std::unique_ptr<THostSession> OpenSession(const TSessionOptions& Options, std::ostream* Errors);

}  // namespace HostSession
