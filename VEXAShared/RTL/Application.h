#pragma once
// The host's single-threaded message loop: posted work and timers run only inside
// ProcessMessages(), on the thread that calls it. Tests drive the loop by calling it.
//
// PostWork may be called from any thread. Timers belong to the loop's thread: create, change and
// destroy them there. Inside a tick a timer may be disabled, changed or destroyed (also by itself).
// An exception escaping a work item or tick is handed to OnException (default: logged) and the
// loop carries on.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>

namespace Application {

class TTimer;

class TApplication {
 public:
  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Queues Work to run on the next ProcessMessages().
  void PostWork(std::function<void()> Work);
  // Runs the work queued before the call (work posted meanwhile waits for the next call), then
  // fires every enabled timer whose interval has elapsed. Returns the number of items and ticks run.
  int ProcessMessages();
  // Calls ProcessMessages repeatedly, sleeping briefly in between, for about Milliseconds.
  void ProcessMessagesFor(unsigned Milliseconds);
  size_t PendingWork() const;

  std::function<void(const std::exception&)> OnException;

 private:
  friend class TTimer;
  uint64_t RegisterTimer(TTimer* Timer);
  void UnregisterTimer(uint64_t Id);
  void HandleException(const std::exception& E);
  int FireTimers();

  mutable std::mutex FLock;
  std::deque<std::function<void()>> FQueue;
  std::map<uint64_t, TTimer*> FTimers;
  uint64_t FNextTimerId = 1;
};

// The process's loop.
TApplication& Instance();
void PostWork(std::function<void()> Work);
int ProcessMessages();
void ProcessMessagesFor(unsigned Milliseconds);

// Calls OnTimer from ProcessMessages() each time Interval milliseconds have passed since it was
// enabled (or since its last tick). Enabled by default with an interval of 1000 ms, like the
// runtime's; an interval of 0 never fires. The timer must not outlive its TApplication.
class TTimer {
 public:
  explicit TTimer(TApplication& App = Instance());
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  unsigned Interval() const { return FInterval; }
  // Restarts the countdown.
  void SetInterval(unsigned Milliseconds);
  bool Enabled() const { return FEnabled; }
  // Enabling starts the countdown anew.
  void SetEnabled(bool Value);

  std::function<void()> OnTimer;

 private:
  friend class TApplication;
  void Restart();

  TApplication& FApp;
  uint64_t FId;
  unsigned FInterval = 1000;
  bool FEnabled = true;
  uint64_t FDueAt = 0;  // monotonic milliseconds
};

}  // namespace Application
