/*
 * Implements the message loop as a mutex-guarded queue of posted work plus a map of timers by id,
 * both drained only by ProcessMessages. Work is taken one item at a time and timers are looked up
 * by id each pass, with the lock released around every call, so handlers may post work, run a
 * nested loop or destroy timers. Each TTimer registers itself when built and unregisters when
 * destroyed.
 */
#include "VEXAShared/RTL/Application.h"

#include <spdlog/spdlog.h>

#include <vector>

#include "VEXAShared/RTL/Platform.h"
#include "VEXAShared/RTL/SysUtils.h"

namespace Application {

TApplication& Instance() {
  static TApplication App;
  return App;
}

void PostWork(std::function<void()> Work) {
  Instance().PostWork(std::move(Work));
}
int ProcessMessages() {
  return Instance().ProcessMessages();
}
void ProcessMessagesFor(unsigned Milliseconds) {
  Instance().ProcessMessagesFor(Milliseconds);
}

// ---- TApplication -------------------------------------------------------------------------------

void TApplication::PostWork(std::function<void()> Work) {
  if (!Work) return;
  std::lock_guard<std::mutex> Guard(FLock);
  FQueue.push_back(std::move(Work));
}

size_t TApplication::PendingWork() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FQueue.size();
}

void TApplication::HandleException(const std::exception& E) {
  if (OnException) {
    OnException(E);
    return;
  }
  const auto* Ex = dynamic_cast<const SysUtils::Exception*>(&E);
  spdlog::error("Unhandled {} in the message loop: {}", Ex ? Ex->ClassName() : "exception", E.what());
}

int TApplication::ProcessMessages() {
  int Ran = 0;
  size_t Count;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    // Counting first limits the run to work already queued; items posted by running work wait for
    // the next call.
    Count = FQueue.size();
  }
  for (size_t I = 0; I < Count; ++I) {
    std::function<void()> Work;
    {
      std::lock_guard<std::mutex> Guard(FLock);
      if (FQueue.empty()) break;  // a nested ProcessMessages ran it
      Work = std::move(FQueue.front());
      FQueue.pop_front();
    }
    // The lock is not held here, so work may call PostWork without deadlocking.
    try {
      Work();
    } catch (const std::exception& E) {
      HandleException(E);
    }
    ++Ran;
  }
  return Ran + FireTimers();
}

int TApplication::FireTimers() {
  // Read once, so every timer in this pass is judged against the same moment.
  uint64_t Now = Platform::GetTickCount64();
  std::vector<uint64_t> Ids;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    // Ids are copied so the map may change while ticks run; each id is looked up again below.
    for (const auto& [Id, Timer] : FTimers) Ids.push_back(Id);
  }
  int Fired = 0;
  for (uint64_t Id : Ids) {
    std::function<void()> Tick;
    {
      std::lock_guard<std::mutex> Guard(FLock);
      auto It = FTimers.find(Id);
      if (It == FTimers.end()) continue;  // destroyed by an earlier tick
      TTimer* Timer = It->second;
      if (!Timer->FEnabled || Timer->FInterval == 0 || !Timer->OnTimer || Now < Timer->FDueAt) continue;
      // The next due time counts from this pass, not from the old due time: interval 1000, due at
      // 5000, pass at 5300 gives 6300.
      Timer->FDueAt = Now + Timer->FInterval;
      // A copy, so the timer may destroy itself (and its handler) inside the tick.
      Tick = Timer->OnTimer;
    }
    try {
      Tick();
    } catch (const std::exception& E) {
      HandleException(E);
    }
    ++Fired;
  }
  return Fired;
}

void TApplication::ProcessMessagesFor(unsigned Milliseconds) {
  uint64_t End = Platform::GetTickCount64() + Milliseconds;
  while (true) {
    ProcessMessages();
    uint64_t Now = Platform::GetTickCount64();
    if (Now >= End) break;
    // Sleeps at most 5 ms and never past End; with 3 ms left it sleeps 3.
    Platform::Sleep(static_cast<unsigned>(std::min<uint64_t>(5, End - Now)));
  }
}

uint64_t TApplication::RegisterTimer(TTimer* Timer) {
  std::lock_guard<std::mutex> Guard(FLock);
  // Ids start at 1 and are not reused, so a stale id cannot reach a later timer.
  uint64_t Id = FNextTimerId++;
  FTimers[Id] = Timer;
  return Id;
}

void TApplication::UnregisterTimer(uint64_t Id) {
  std::lock_guard<std::mutex> Guard(FLock);
  FTimers.erase(Id);
}

// ---- TTimer -------------------------------------------------------------------------------------

TTimer::TTimer(TApplication& App) : FApp(App), FId(App.RegisterTimer(this)) {
  // FInterval and FEnabled hold their defaults here, so the first tick is due one interval after
  // construction.
  Restart();
}

TTimer::~TTimer() {
  FApp.UnregisterTimer(FId);
}

void TTimer::Restart() {
  FDueAt = Platform::GetTickCount64() + FInterval;
}

void TTimer::SetInterval(unsigned Milliseconds) {
  FInterval = Milliseconds;
  Restart();
}

void TTimer::SetEnabled(bool Value) {
  // Only a change from disabled to enabled restarts; enabling an enabled timer keeps its
  // countdown.
  if (Value && !FEnabled) Restart();
  FEnabled = Value;
}

}  // namespace Application
