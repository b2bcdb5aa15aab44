#pragma once

#include <cstdint>

// Milliseconds on a monotonic clock since the last restart.
class TOrvenTrackingTimer {
  public:
    void Restart();
    int64_t ElapsedMilliSeconds() const;

  private:
    bool Running = false;
    int64_t StartTick = 0;
    int64_t TicksPerMilliSecond = 1;
};

// The stop source of a PDF417 decode: every long loop polls CheckTerminated() and abandons its work
// when it says so. It watches the engine's time limit (milliseconds; 0 = none, negative = stop at the
// first check) and the engine's break reason, which it sets to Timeout when the limit passes.
class TBreakReasonClass {
  public:
    // Terminated: the engine left candidates unread when its sampling budget ran out (set by the engine
    // after the decode, never by this class).
    enum Reason : int32_t { None = 0, Timeout = 1, Terminated = 2 };

    TBreakReasonClass(int& timeOut, int& breakReason) : TimeOutRef(timeOut), BreakReasonRef(breakReason) {}

    void StartTimer() { Timer.Restart(); }
    bool CheckTerminated();
    int64_t GetAsMilliSeconds() const { return Timer.ElapsedMilliSeconds(); }

  private:
    int& TimeOutRef;
    int& BreakReasonRef;
    TOrvenTrackingTimer Timer;
};
