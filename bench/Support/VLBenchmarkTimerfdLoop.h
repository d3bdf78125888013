#pragma once

#include <functional>

// The floor of the benchmarks that wait on time: a GLib loop on a thread of its own that waits on a
// timerfd (CLOCK_MONOTONIC), armed by `arm` at first and after each expiry; `onExpiry` says whether to
// go on. Returns once the loop has ended and its thread is joined.
void VLBenchmarkRunTimerfdLoop(const std::function<void(int timerfd)>& arm,
                               const std::function<bool()>& onExpiry);
