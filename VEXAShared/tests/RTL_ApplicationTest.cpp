/*
 * Checks the message loop shared by TApplication and TTimer. Work posted with PostWork waits in a
 * queue and runs only when ProcessMessages is called, on the calling thread, in posting order. An
 * exception from a work item goes to OnException and the loop keeps going. Timers are checked in
 * the same ProcessMessages calls, so a tick happens only when a call comes after the interval has
 * passed.
 */
#include "VEXAShared/RTL/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VEXAShared/RTL/Platform.h"

using namespace Application;

// Each test drives a loop of its own, so timers of other tests cannot interfere.

TEST(RTLApplication, PostedWorkRunsOnlyInsideProcessMessagesInOrder) {
  TApplication App;
  std::vector<int> Ran;
  App.PostWork([&] { Ran.push_back(1); });
  App.PostWork([&] {
    Ran.push_back(2);
    App.PostWork([&] { Ran.push_back(3); });  // waits for the next call
  });
  EXPECT_TRUE(Ran.empty());
  EXPECT_EQ(App.PendingWork(), 2u);
  // ProcessMessages returns the number of items it ran. It returns 2 here, not 3, because item 3
  // was posted while the batch was running and waits for the next call.
  EXPECT_EQ(App.ProcessMessages(), 2);
  EXPECT_EQ(Ran, std::vector<int>({1, 2}));
  EXPECT_EQ(App.ProcessMessages(), 1);
  EXPECT_EQ(Ran, std::vector<int>({1, 2, 3}));
  EXPECT_EQ(App.ProcessMessages(), 0);
}

TEST(RTLApplication, WorkPostedFromAnotherThreadRunsOnTheLoopThread) {
  TApplication App;
  std::thread::id RanOn;
  // The poster thread ends before the loop runs, so the work can only run inside ProcessMessages
  // on the test thread.
  std::thread Poster([&] { App.PostWork([&] { RanOn = std::this_thread::get_id(); }); });
  Poster.join();
  App.ProcessMessages();
  EXPECT_EQ(RanOn, std::this_thread::get_id());
}

TEST(RTLApplication, AnExceptionInWorkIsReportedAndTheLoopGoesOn) {
  TApplication App;
  std::vector<std::string> Errors;
  // OnException gets the thrown exception itself. Its what() text is kept so the test can check
  // that only "boom" was reported.
  App.OnException = [&](const std::exception& E) { Errors.push_back(E.what()); };
  bool SecondRan = false;
  App.PostWork([] { throw std::runtime_error("boom"); });
  App.PostWork([&] { SecondRan = true; });
  App.ProcessMessages();
  EXPECT_EQ(Errors, std::vector<std::string>({"boom"}));
  EXPECT_TRUE(SecondRan);
}

TEST(RTLTimer, FiresOnlyAfterItsInterval) {
  TApplication App;
  TTimer Timer(App);
  int Ticks = 0;
  Timer.SetInterval(150);
  Timer.OnTimer = [&] { ++Ticks; };
  App.ProcessMessages();
  EXPECT_EQ(Ticks, 0);
  // Sleeping 170 ms clears the 150 ms interval by 20 ms. The first call above came before any time
  // had passed, so nothing ticked.
  Platform::Sleep(170);
  App.ProcessMessages();
  EXPECT_EQ(Ticks, 1);
  App.ProcessMessages();  // the next interval has only begun
  EXPECT_EQ(Ticks, 1);
  Platform::Sleep(170);
  App.ProcessMessages();
  EXPECT_EQ(Ticks, 2);
}

TEST(RTLTimer, DisabledOrZeroIntervalNeverFires) {
  TApplication App;
  TTimer Disabled(App), Zero(App);
  int Ticks = 0;
  Disabled.SetInterval(10);
  Disabled.SetEnabled(false);
  Disabled.OnTimer = [&] { ++Ticks; };
  Zero.SetInterval(0);
  Zero.OnTimer = [&] { ++Ticks; };
  // 30 ms is three times the enabled timer's interval. Neither the disabled timer nor the
  // zero-interval one may tick, and both use the same counter.
  Platform::Sleep(30);
  App.ProcessMessages();
  EXPECT_EQ(Ticks, 0);
  Disabled.SetEnabled(true);  // the countdown starts now
  Platform::Sleep(30);
  App.ProcessMessages();
  // One tick after re-enabling shows the countdown restarted: 30 ms covers one 10 ms interval
  // counted from SetEnabled. The zero-interval timer still adds nothing.
  EXPECT_EQ(Ticks, 1);
}

TEST(RTLTimer, ATimerMayDestroyOrDisableItselfOrAnotherInsideATick) {
  TApplication App;
  int SelfTicks = 0, DisableTicks = 0, VictimTicks = 0;
  auto Self = std::make_unique<TTimer>(App);
  Self->SetInterval(10);
  Self->OnTimer = [&] {
    ++SelfTicks;
    Self.reset();  // destroys the timer and this handler
  };
  TTimer Disabler(App);
  Disabler.SetInterval(10);
  Disabler.OnTimer = [&] {
    ++DisableTicks;
    Disabler.SetEnabled(false);
  };
  // Of these two, whichever ticks first destroys the other.
  std::unique_ptr<TTimer> A = std::make_unique<TTimer>(App), B = std::make_unique<TTimer>(App);
  A->SetInterval(10);
  B->SetInterval(10);
  A->OnTimer = [&] {
    ++VictimTicks;
    B.reset();
  };
  B->OnTimer = [&] {
    ++VictimTicks;
    A.reset();
  };
  // All five timers share a 10 ms interval, so after 30 ms they are all due in the same
  // ProcessMessages call. A timer destroyed or disabled earlier in that pass must not tick later
  // in it.
  Platform::Sleep(30);
  App.ProcessMessages();
  EXPECT_EQ(SelfTicks, 1);
  EXPECT_FALSE(Self);
  EXPECT_EQ(DisableTicks, 1);
  EXPECT_FALSE(Disabler.Enabled());
  EXPECT_EQ(VictimTicks, 1);
  EXPECT_TRUE(!A != !B);  // exactly one is left
  Platform::Sleep(30);
  App.ProcessMessages();
  EXPECT_EQ(DisableTicks, 1);
  EXPECT_EQ(VictimTicks, 2);  // the survivor ticks again, destroying nothing
}

TEST(RTLTimer, ProcessMessagesForDrivesTimersAndTheDefaultLoop) {
  TTimer Timer;  // on the process's loop
  int Ticks = 0;
  Timer.SetInterval(20);
  Timer.OnTimer = [&] { ++Ticks; };
  // ProcessMessagesFor keeps the loop running for about 100 ms, so the 20 ms timer ticks at least
  // once. How many ticks exactly depends on scheduling, so only a lower bound is checked.
  ProcessMessagesFor(100);
  EXPECT_GE(Ticks, 1);
  bool Ran = false;
  PostWork([&] { Ran = true; });
  ProcessMessages();
  EXPECT_TRUE(Ran);
}
