/*
 * Provides the shared message identifiers and a receiver list that ignores null or repeated
 * pointers and broadcasts in registration order.
 */
#include "VEXAClient/uVEXAMessages.h"

#include <algorithm>

namespace uVEXAMessages {

const TVEXAMessages& VEXAMessages() {
  static const TVEXAMessages Messages;
  return Messages;
}

void TVEXAMessageReceiverList::Add(IVEXAMessageReceiver* Receiver) {
  if (Receiver && std::find(FReceivers.begin(), FReceivers.end(), Receiver) == FReceivers.end())
    FReceivers.push_back(Receiver);
}

void TVEXAMessageReceiverList::Remove(IVEXAMessageReceiver* Receiver) {
  FReceivers.erase(std::remove(FReceivers.begin(), FReceivers.end(), Receiver), FReceivers.end());
}

void TVEXAMessageReceiverList::Broadcast(const std::string& MessageID) {
  // Iterates a copy so receivers may add or remove others mid-broadcast; removed ones are skipped,
  // added ones wait for the next broadcast.
  std::vector<IVEXAMessageReceiver*> Snapshot = FReceivers;
  for (IVEXAMessageReceiver* Receiver : Snapshot)
    if (std::find(FReceivers.begin(), FReceivers.end(), Receiver) != FReceivers.end())
      Receiver->ReceiveMessage(MessageID);
}

}  // namespace uVEXAMessages
