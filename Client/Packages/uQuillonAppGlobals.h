#pragma once
// The product's application globals: the middleware globals with the product's login, its plug-in
// manager (which reports a module that cannot be loaded and drops it) and its service clients.

#include "Client/Packages/uQuillonLogin.h"
#include "VEXAClient/uVEXAGlobalsMW.h"
#include "plugins/uVEXAPlugInManager.h"

#include <functional>
#include <memory>
#include <string>

namespace uQuillonAppGlobals {

// Shows a message to the user; the host decides how.
using TShowMessage = std::function<void(const std::string& Text)>;

// "Could not load plug-in file: " + file + CR LF + CR CR + "Error:" + message.
std::string LoadPlugInFileErrorText(const std::string& PlugInFileName, const std::string& ErrorMsg);

class TQuillonPlugInManager : public uVEXAPlugInManager::TVEXAPlugInManager {
 public:
  using TVEXAPlugInManager::TVEXAPlugInManager;
  const char* ClassName() const override { return "TQuillonPlugInManager"; }
  // Shows LoadPlugInFileErrorText and drops the plug-in from the list.
  void OnLoadPlugInFileError(uVEXAPlugInManager::TVEXAPlugIn& PlugIn, const std::string& ErrorMsg,
                             bool& RemovePlugIn) override;
  // Without one the text goes to the trace as a warning.
  TShowMessage ShowMessage;
};

class TQuillonAppGlobals : public uVEXAGlobalsMW::TVEXAGlobalsMW {
 public:
  TQuillonAppGlobals(uVEXAControls::TComponent* AOwner, uVEXAControls::TComponent* AAppVar);
  ~TQuillonAppGlobals() override;

  std::unique_ptr<uVEXALogin::TVEXALogin> OnNeedLoginObject() override;
  std::unique_ptr<uVEXAPlugInManager::TVEXAPlugInManager> OnNeedPlugInManager() override;

  // The login as the product's class; valid between Initialize and Finalize.
  uQuillonLogin::TQuillonLogin& QuillonLogin() const;
  // Messages for the user (a plug-in that cannot be loaded); handed to the plug-in manager.
  TShowMessage ShowMessage;
};

}  // namespace uQuillonAppGlobals
