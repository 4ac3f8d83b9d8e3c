/*
 * Supplies the middleware globals with the product's login object and plug-in manager, and sends
 * plug-in load failures to a host message callback or, when none is set, to the log as a warning.
 */
#include "Client/Packages/uQuillonAppGlobals.h"

#include <spdlog/spdlog.h>

namespace uQuillonAppGlobals {

std::string LoadPlugInFileErrorText(const std::string& PlugInFileName, const std::string& ErrorMsg) {
  return "Could not load plug-in file: " + PlugInFileName + "\r\n" + "\r\r" + "Error:" + ErrorMsg;
}

// The callback is checked at each failure, so a manager with no ShowMessage still reports through
// spdlog rather than failing.
void TQuillonPlugInManager::OnLoadPlugInFileError(uVEXAPlugInManager::TVEXAPlugIn& PlugIn,
                                                  const std::string& ErrorMsg, bool& RemovePlugIn) {
  const std::string Text = LoadPlugInFileErrorText(PlugIn.PlugInFileName, ErrorMsg);
  if (ShowMessage)
    ShowMessage(Text);
  else
    spdlog::warn("{}", Text);
  // Set on every failure, whether the text was shown or only logged, so no plug-in that failed to
  // load stays in the list.
  RemovePlugIn = true;
}

TQuillonAppGlobals::TQuillonAppGlobals(uVEXAControls::TComponent* AOwner, uVEXAControls::TComponent* AAppVar)
    : TVEXAGlobalsMW(AOwner, AAppVar) {}

TQuillonAppGlobals::~TQuillonAppGlobals() {
  // The login reaches the services of this object while it logs out.
  try {
    Finalize();
  } catch (const std::exception& E) {
    // A destructor must not throw; the session's end could not be written (server gone).
    spdlog::warn("Shutdown: {}", E.what());
  }
}

std::unique_ptr<uVEXALogin::TVEXALogin> TQuillonAppGlobals::OnNeedLoginObject() {
  return uVEXALogin::TVEXALogin::New<uQuillonLogin::TQuillonLogin>(*this);
}

std::unique_ptr<uVEXAPlugInManager::TVEXAPlugInManager> TQuillonAppGlobals::OnNeedPlugInManager() {
  auto Manager = std::make_unique<TQuillonPlugInManager>(DLLManager.get());
  // The lambda reads the globals' ShowMessage at each call, so a handler assigned after the
  // manager is built still takes effect. It captures this, so the globals must outlive the
  // manager.
  Manager->ShowMessage = [this](const std::string& Text) {
    if (ShowMessage)
      ShowMessage(Text);
    else
      spdlog::warn("{}", Text);
  };
  return Manager;
}

uQuillonLogin::TQuillonLogin& TQuillonAppGlobals::QuillonLogin() const {
  // The downcast is unchecked and holds only while Login is the object made by OnNeedLoginObject;
  // a missing login fails the assertion instead of yielding a null reference.
  SysUtils::Assert(Login != nullptr, "Login object not defined!", "uQuillonAppGlobals");
  return static_cast<uQuillonLogin::TQuillonLogin&>(*Login);
}

}  // namespace uQuillonAppGlobals
