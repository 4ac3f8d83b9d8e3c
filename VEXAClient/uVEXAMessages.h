#pragma once
// Broadcast messages of the application: identifiers and the list of receivers.

#include "VEXAShared/RTL/Interfaces.h"

#include <string>
#include <vector>

namespace uVEXAMessages {

struct TVEXAMessages {
  const char* LoginChanged = "2CC2ECAC535D426B86A0C73AAF9F7F8C";
  const char* AppLocked = "4EE2BC7710DE4F14BB04740F8126DBED";
  const char* AppUnlocked = "D84444B64C26454EA896347DD1F07C3C";
};

const TVEXAMessages& VEXAMessages();

// Something that wants to hear broadcasts; it compares the identifier it is sent.
class IVEXAMessageReceiver {
 public:
  virtual void ReceiveMessage(const std::string& MessageID) = 0;

 protected:
  ~IVEXAMessageReceiver() = default;
};

// Receivers in registration order; not owned.
class TVEXAMessageReceiverList {
 public:
  void Add(IVEXAMessageReceiver* Receiver);
  void Remove(IVEXAMessageReceiver* Receiver);
  int Count() const { return static_cast<int>(FReceivers.size()); }
  // Every receiver registered when the broadcast starts hears it, in order; one that is removed
  // meanwhile is skipped.
  void Broadcast(const std::string& MessageID);

 private:
  std::vector<IVEXAMessageReceiver*> FReceivers;
};

}  // namespace uVEXAMessages
