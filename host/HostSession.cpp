/*
 * Builds and tears down a logged-in client session for the host's command-line tools. The command
 * options pick either an embedded server over a database or a remote application server, but not
 * both. ConnectionStringOf turns those options into one connection string, and ReadPassword takes
 * the password from ZOR_PASSWORD or from standard input. THostSession initialises the application
 * globals before logging in and throws if the login fails. Close logs out, finalises and releases
 * the globals, and the destructor calls Close with any error only traced.
 */
#include "HostSession.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace HostSession {

std::string DefaultDatabase() {
  return "sqlite:zor-demo-data/practice.db";
}

void AddSessionOptions(CLI::App& Cmd, TSessionOptions& Options) {
  Cmd.add_option("--user", Options.User, "User name to log in as")->capture_default_str();
  auto* Db = Cmd.add_option("--db", Options.Db,
                            "Embedded server over this database: sqlite:PATH or postgresql://... (default: " +
                                DefaultDatabase() + ")");
  auto* Server =
      Cmd.add_option("--server", Options.Server, "Application server to use: http://HOST:PORT or https://HOST:PORT");
  Cmd.add_option("--ca", Options.CA,
                 "CA certificate (PEM) that signed the https server's certificate (default: the system's trusted CAs)")
      ->check(CLI::ExistingFile);
  // Each option excludes the other, so the parser rejects a command line that gives both.
  Db->excludes(Server);
  Server->excludes(Db);
}

std::string ConnectionStringOf(const TSessionOptions& Options) {
  if (!Options.Server.empty()) return Options.CA.empty() ? Options.Server : Options.Server + "?ca=" + Options.CA;
  if (Options.Db.empty()) return DefaultDatabase();
  // A value with no colon is taken as a plain SQLite path, so data/p.db becomes sqlite:data/p.db.
  if (Options.Db.find(':') == std::string::npos) return "sqlite:" + Options.Db;
  return Options.Db;
}

std::string ReadPassword(const std::string& User) {
  // An empty variable counts as unset, and the password is read from input instead.
  if (const char* Env = std::getenv("ZOR_PASSWORD"); Env && *Env) return Env;
  const bool Tty = isatty(STDIN_FILENO) != 0;
  termios Old{};
  // The prompt and echo suppression happen only when stdin is a terminal. Piped input is read
  // silently as is.
  if (Tty) {
    std::cerr << "Password for " << User << ": " << std::flush;
    tcgetattr(STDIN_FILENO, &Old);
    termios NoEcho = Old;
    NoEcho.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &NoEcho);
  }
  std::string Password;
  std::getline(std::cin, Password);
  if (Tty) {
    // The saved terminal settings are restored after reading. A newline is written because the
    // typed one was not echoed.
    tcsetattr(STDIN_FILENO, TCSANOW, &Old);
    std::cerr << '\n';
  }
  // Drops a trailing carriage return left by CRLF input.
  if (!Password.empty() && Password.back() == '\r') Password.pop_back();
  return Password;
}

THostSession::THostSession(const std::string& ConnectionString, const std::string& User,
                           const std::string& Password, std::ostream* Errors) {
  FGlobals = std::make_unique<uQuillonAppGlobals::TQuillonAppGlobals>(nullptr, nullptr);
  FGlobals->ConnectionString = ConnectionString;
  // The globals keep a pointer to the member FDialogs, which stays valid while the session lives.
  FGlobals->LoginDialogs = &FDialogs;
  FGlobals->ShowMessage = [Errors](const std::string& Text) {
    if (Errors) *Errors << Text << '\n';
  };
  FGlobals->Initialize();

  uQuillonLogin::TQuillonLoginInformation Info;
  Info.UserName = User;
  Info.UserPassword = Password;
  Info.DatabaseName = "DBMain";
  // When the login fails, the throw means the destructor, and so Close, never runs. In that case
  // FGlobals is freed by its own destructor without Finalize.
  if (!FGlobals->Login->RuntimeLogin(Info))
    throw SysUtils::Exception(FGlobals->QuillonLogin().LastLoginError());
}

void THostSession::Close() {
  // FGlobals is reset at the end, so a later Close, such as the destructor's after an explicit
  // one, returns here.
  if (!FGlobals) return;
  if (FGlobals->Login && FGlobals->Login->LoggedIn()) FGlobals->Login->LogOut(false);
  FGlobals->Finalize();
  FGlobals.reset();
}

THostSession::~THostSession() {
  try {
    Close();
  } catch (const std::exception& E) {
    // The exception is caught here so it never leaves the destructor.
    spdlog::trace("Session shutdown: {}", E.what());
  }
}

std::unique_ptr<THostSession> OpenSession(const TSessionOptions& Options, std::ostream* Errors) {
  const std::string Conn = ConnectionStringOf(Options);
  // The password is read only after the connection string is built and before the session is
  // constructed.
  const std::string Password = ReadPassword(Options.User);
  return std::make_unique<THostSession>(Conn, Options.User, Password, Errors);
}

}  // namespace HostSession
