// The delay between a frame's tick and its handling: a rendering loop on the process's display-link
// thread ticks a first-phase port (where animation-frame callbacks read the engine's time) on its
// JavaScript thread, which notes how long after the frame's deadline it runs. The floor is a bare
// timerfd wake-up on the same machine: a thread that waits on a timerfd armed for the same deadlines
// and notes how late it wakes. Both run in turns, a few seconds at a time, and the program prints the
// median and spread of each in wall time (microseconds), and the ratio of the medians.
// Run pinned: taskset -c 2 VLAnimationFrameDelayBenchmark.

#include "Core/Engine/RunLoop/VLRunLoop.h"
#include "Core/Engine/RunLoop/VLRunLoopThread.h"
#include "Core/Runtime/Rendering/VLFrameSourceRunLoop.h"
#include "Core/Runtime/Rendering/VLRenderingLoop.h"
#include "Core/Runtime/Rendering/VLRenderingPort.h"
#include "bench/Support/VLBenchmarkTimerfdLoop.h"

#include <glib.h>

#include <sys/timerfd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <semaphore>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr size_t kFramesPerRound = 120;

// The latest frame deadline at or before `now`, on the grid the display-link thread keeps: microseconds
// of GLib's monotonic clock, rounded up as the thread rounds them.
int64_t lastDeadline(int64_t now, uint32_t rate) {
    const int64_t frame = now * rate / 1'000'000;
    return (frame * 1'000'000 + rate - 1) / rate;
}

// A first-phase port that notes how late each tick runs after its frame's deadline, and frees its
// waiter once it has a round's worth; then it needs no more frames, so the loop goes idle.
// The delays are the JavaScript thread's until the waiter is freed.
class DelayPort final : public VLRenderingPort {
public:
    DelayPort(const VLRenderingLoop& loop, std::binary_semaphore& done) : _loop(loop), _done(done) {}
    void handleRenderingTick() override {
        if (_delays.size() == kFramesPerRound)
            return;
        const int64_t now = g_get_monotonic_time();
        _delays.push_back(double(now - lastDeadline(now, _loop.targetFPS())));
        if (_delays.size() == kFramesPerRound)
            _done.release();
    }
    bool needsRenderingTick() override { return _delays.size() < kFramesPerRound; }
    int64_t renderingPhase() override { return 0; }
    const std::vector<double>& delays() const { return _delays; }

private:
    const VLRenderingLoop& _loop;
    std::binary_semaphore& _done;
    std::vector<double> _delays;
};

void measureTicks(VLRenderingLoop& loop, std::vector<double>& delays) {
    std::binary_semaphore done(0);
    auto port = std::make_shared<DelayPort>(loop, done);
    loop.addPort(port);
    done.acquire();
    loop.removePort(port);
    delays.insert(delays.end(), port->delays().begin(), port->delays().end());
}

// The floor: how late a thread waiting on a timerfd wakes after the same deadlines.
void measureTimerfd(uint32_t rate, std::vector<double>& delays) {
    int64_t deadline = 0;
    size_t count = 0;
    VLBenchmarkRunTimerfdLoop(
        [&](int timer) {
            deadline = VLFrameSourceRunLoop::nextDeadline(g_get_monotonic_time(), rate);
            itimerspec due{};
            due.it_value.tv_sec = time_t(deadline / 1'000'000);
            due.it_value.tv_nsec = long(deadline % 1'000'000) * 1000;
            timerfd_settime(timer, TFD_TIMER_ABSTIME, &due, nullptr);
        },
        [&] {
            delays.push_back(double(g_get_monotonic_time() - deadline));
            return ++count < kFramesPerRound;
        });
}

struct Spread {
    double median, deviation, ninetieth;
};

Spread spreadOf(std::vector<double> delays) {
    std::sort(delays.begin(), delays.end());
    double mean = 0, variance = 0;
    for (double delay : delays)
        mean += delay / double(delays.size());
    for (double delay : delays)
        variance += (delay - mean) * (delay - mean) / double(delays.size());
    return {delays[delays.size() / 2], std::sqrt(variance), delays[delays.size() * 9 / 10]};
}

void printSpread(const char* label, const std::vector<double>& delays) {
    const Spread spread = spreadOf(delays);
    std::printf("%s: median %.0f us, standard deviation %.0f us, 90th percentile %.0f us (%zu frames)\n",
                label, spread.median, spread.deviation, spread.ninetieth, delays.size());
}

} // namespace

int main() {
    const std::shared_ptr<VLRunLoop> runLoop =
        VLRunLoop::create(VLRunLoopThread::create("app.velto.jsengine"));
    const std::shared_ptr<VLRenderingLoop> loop = VLRenderingLoop::create(runLoop);
    std::vector<double> ticks, floor;
    // In turns, so that the load of the machine weighs on both alike.
    for (int round = 0; round < kRounds; ++round) {
        measureTicks(*loop, ticks);
        measureTimerfd(loop->targetFPS(), floor);
    }
    loop->stop();
    std::printf("at %u frames a second:\n", loop->targetFPS());
    printSpread("tick-to-handling delay", ticks);
    printSpread("floor, a bare timerfd wake-up", floor);
    std::printf("ratio of the medians: %.2fx\n", spreadOf(ticks).median / spreadOf(floor).median);
    return 0;
}
