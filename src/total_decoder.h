#pragma once

#include <atomic>

// Set by Connect_Total_Decoder; every family's connect refuses to work while it is 0. Atomic, since
// any thread may initialise the library while another connects.
extern std::atomic<int> DC;
