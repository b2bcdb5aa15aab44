/*
 * Measures time on the steady clock and turns an exceeded engine time limit into the Timeout break
 * reason.
 */
#include "PDF417/break_reason.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowTicks() {
    return Clock::now().time_since_epoch().count();
}

// Ticks per millisecond come from the clock period: a nanosecond period gives 1,000,000. A period
// coarser than a millisecond would give 0, so 1 is used instead.
constexpr int64_t ClockTicksPerMilliSecond = Clock::period::den / (Clock::period::num * 1000) > 0
                                                 ? Clock::period::den / (Clock::period::num * 1000)
                                                 : 1;

} // namespace

void TOrvenTrackingTimer::Restart() {
    Running = true;
    StartTick = NowTicks();
    TicksPerMilliSecond = ClockTicksPerMilliSecond;
}

int64_t TOrvenTrackingTimer::ElapsedMilliSeconds() const {
    if (!Running) return 0;
    return (NowTicks() - StartTick) / TicksPerMilliSecond;
}

// A timer that was never started reports 0 ms, so a positive limit cannot pass before StartTimer.
bool TBreakReasonClass::CheckTerminated() {
    if (BreakReasonRef != None) return true;
    if (TimeOutRef == 0) return false;
    if (Timer.ElapsedMilliSeconds() > TimeOutRef) {
        BreakReasonRef = Timeout;
        return true;
    }
    return false;
}
