// zor login: a runtime login to the application server, and zor config get|set: the logged-in
// user's configuration sections.

#include "Commands.h"
#include "HostSession.h"

#include "VEXAShared/RTL/SysUtils.h"

#include <iostream>
#include <string>

namespace Commands {

namespace {

// Returns the item by reference, so a caller's SetAsString changes the item held by the login
// itself rather than a copy. An unknown item raises an exception that names both the section and
// the item.
uVEXALogin::TVEXADataListItem& FindItem(uQuillonLogin::TQuillonLogin& Login, const std::string& Section,
                                        const std::string& Item) {
  uVEXALogin::TVEXADataList* Config = Login.LookUpConfig(Section);
  uVEXALogin::TVEXADataListItem* Found = Config->LookUp(Item);
  if (!Found) throw SysUtils::Exception("The section \"" + Section + "\" has no item \"" + Item + "\"");
  return *Found;
}

}  // namespace

void RegisterLoginCommand(CLI::App& App) {
  // The options are static because the callback lambda captures nothing and runs only after
  // parsing, when CLI11 has filled these variables from the command line.
  static HostSession::TSessionOptions LoginOptions;
  auto* Login = App.add_subcommand("login", "Log in to the application server and show the session");
  HostSession::AddSessionOptions(*Login, LoginOptions);
  Login->callback([] {
    // Session diagnostics go to standard error, so standard output carries only the report below.
    auto Session = HostSession::OpenSession(LoginOptions, &std::cerr);
    auto& L = Session->Login();
    auto& G = Session->Globals();
    std::cout << "Logged in as " << L.UserName << " (" << L.FriendlyName << "), user ID " << L.UserID
              << ", group " << L.GroupID << "\n";
    std::cout << "Server: " << G.CurrentConnection().Description()
              << (G.CurrentConnection().Embedded() ? " (embedded)" : "") << "\n";
    std::cout << "Permissions: " << L.Permissions().Items().Count() << "; configuration sections:";
    // Every configuration section name goes on the same line, each preceded by one space.
    for (const auto* Section : L.ConfigList) std::cout << ' ' << Section->ConfigName();
    std::cout << "\n";
    if (L.PasswordExpired) std::cout << "The password has expired: please change it.\n";
    // The session is closed before "Logged out." is printed, so that message appears only after
    // Close has returned.
    Session->Close();
    std::cout << "Logged out.\n";
  });

  // The get and set subcommands share these options and strings. This is safe to share because
  // require_subcommand(1) lets only one of them run per invocation.
  static HostSession::TSessionOptions ConfigOptions;
  static std::string Section, Item, Value;
  auto* Config = App.add_subcommand("config", "Read or change a configuration item of the logged-in user");
  Config->require_subcommand(1);
  auto* Get = Config->add_subcommand("get", "Print the value of SECTION ITEM");
  Get->add_option("SECTION", Section, "Application, Groups, Users or a section a module declares")
      ->required();
  Get->add_option("ITEM", Item, "Item name (letter case matters)")->required();
  HostSession::AddSessionOptions(*Get, ConfigOptions);
  Get->callback([] {
    auto Session = HostSession::OpenSession(ConfigOptions, &std::cerr);
    // The value is printed in its stored text form, for example 1 or 0 for a Boolean item.
    std::cout << FindItem(Session->Login(), Section, Item).GetAsString() << "\n";
    Session->Close();
  });
  auto* Set = Config->add_subcommand("set", "Change SECTION ITEM to VALUE (stored when the session ends)");
  Set->add_option("SECTION", Section, "Application, Groups, Users or a section a module declares")
      ->required();
  Set->add_option("ITEM", Item, "Item name (letter case matters)")->required();
  Set->add_option("VALUE", Value, "New value as stored (Boolean items: 1 or 0)")->required();
  HostSession::AddSessionOptions(*Set, ConfigOptions);
  Set->callback([] {
    auto Session = HostSession::OpenSession(ConfigOptions, &std::cerr);
    auto& I = FindItem(Session->Login(), Section, Item);
    // The old text is captured before SetAsString so that the report can show both values.
    const std::string Old = I.GetAsString();
    I.SetAsString(Value);
    // The confirmation comes only after Close returns, so an exception raised while closing stops
    // the command before anything is reported as changed.
    Session->Close();
    std::cout << Section << "." << Item << " = " << Value << " (was " << Old << ")\n";
  });
}

}  // namespace Commands
