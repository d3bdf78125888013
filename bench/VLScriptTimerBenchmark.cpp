// Script timers in wall time: 10,000 chained setTimeout(fn, 0) hops, and the periods of a 16 ms
// setInterval over 2 seconds, each beside its floor: a bare GLib loop on a thread of its own that waits on
// a timerfd armed the same way. Prints the figures against their goals at the end: at most 0.1 ms a hop;
// a mean period of 16.00 ms with a standard deviation of at most 0.1 ms.
// Run pinned: taskset -c 2 VLScriptTimerBenchmark.

#include "Core/Engine/CoreScope/VLCoreJSBindingContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkTimerfdLoop.h"

#include <benchmark/benchmark.h>

#include <sys/timerfd.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr int kHops = 10000;
constexpr double kIntervalMilliseconds = 16;
constexpr int kPeriods = 125; // 2 seconds
constexpr int kTimerRepetitions = 5;

double rawMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Mean and standard deviation of the gaps between the times, as counters in milliseconds.
void countPeriods(benchmark::State& state, const std::vector<double>& times) {
    std::vector<double> periods;
    for (size_t index = 1; index < times.size(); ++index)
        periods.push_back(times[index] - times[index - 1]);
    double mean = 0, variance = 0;
    for (double period : periods)
        mean += period / double(periods.size());
    for (double period : periods)
        variance += (period - mean) * (period - mean) / double(periods.size());
    state.counters["mean_ms"] = mean;
    state.counters["stddev_ms"] = std::sqrt(variance);
}

// Hands the first message it gets to whoever waits on it.
class MessagePromise final : public VLJSEngineScriptMessageHandler {
public:
    void jsEngine(VLJSEngine&, const VLValue& message) override {
        if (!_delivered) {
            _delivered = true;
            _promise.set_value(message);
        }
    }
    VLValue wait() { return _promise.get_future().get(); }

private:
    bool _delivered = false;
    std::promise<VLValue> _promise;
};

// Runs the script in a new engine and returns what it posts to "done".
VLValue runUntilDone(const char* script) {
    auto engine = VLJSEngine::create(std::make_shared<VLCoreJSBindingContext>());
    auto done = std::make_shared<MessagePromise>();
    engine->addScriptMessageHandler(done, "done");
    engine->evaluateScript(script, "timers.js");
    return done->wait();
}

void armIn(int timer, long nanoseconds) {
    itimerspec due{};
    due.it_value.tv_nsec = nanoseconds;
    timerfd_settime(timer, 0, &due, nullptr);
}

void BM_ChainedZeroDelayTimerfd(benchmark::State& state) {
    for (auto _ : state) {
        int hops = 0;
        VLBenchmarkRunTimerfdLoop([](int timer) { armIn(timer, 1); }, [&] { return ++hops < kHops; });
    }
}

void BM_ChainedZeroDelayTimers(benchmark::State& state) {
    for (auto _ : state) {
        const VLValue hops = runUntilDone(R"(
            let hops = 0;
            const hop = () => ++hops < 10000 ? setTimeout(hop, 0) : postMessage('done', hops);
            setTimeout(hop, 0);
        )");
        if (hops.doubleValue() != kHops)
            std::abort();
    }
}

void BM_IntervalPeriodsTimerfd(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        VLBenchmarkRunTimerfdLoop(
            [armed = false](int timer) mutable {
                if (armed)
                    return;
                armed = true;
                itimerspec every{};
                every.it_interval.tv_nsec = every.it_value.tv_nsec = long(kIntervalMilliseconds * 1e6);
                timerfd_settime(timer, 0, &every, nullptr);
            },
            [&] {
                times.push_back(rawMilliseconds());
                return times.size() <= kPeriods;
            });
    }
    countPeriods(state, times);
}

void BM_IntervalPeriods(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        const VLValue posted = runUntilDone(R"(
            const times = [];
            const id = setInterval(() => {
                times.push(performance.now());
                if (times.length > 125) {
                    clearInterval(id);
                    postMessage('done', times);
                }
            }, 16);
        )");
        times.clear();
        for (const VLValue& time : posted.arrayValue())
            times.push_back(time.doubleValue());
    }
    countPeriods(state, times);
}

BENCHMARK(BM_ChainedZeroDelayTimerfd)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kTimerRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ChainedZeroDelayTimers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kTimerRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IntervalPeriodsTimerfd)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kTimerRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IntervalPeriods)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kTimerRepetitions)
    ->ReportAggregatesOnly(true);

// Context switches of every thread of the process but the calling one: each is a wake-up.
uint64_t wakeUpsOfOtherThreads() {
    uint64_t total = 0;
    const std::string self = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") ||
                line.starts_with("nonvoluntary_ctxt_switches:"))
                total += std::stoull(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// The wake-ups per second of the process while its only timer is 8 s ahead, over 2 seconds, once the
// start-up's own work (the compiler's threads) has settled. Before any other benchmark, whose engines
// leave work behind.
double wakeUpsWhileATimerWaits() {
    auto engine = VLJSEngine::create(std::make_shared<VLCoreJSBindingContext>());
    engine->evaluateScript("setTimeout(() => {}, 8000)", "timers.js");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const uint64_t before = wakeUpsOfOtherThreads();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return double(wakeUpsOfOtherThreads() - before) / 2;
}

void printPeriods(const VLBenchmarkReporter& reporter) {
    const auto mean = reporter.counter("BM_IntervalPeriods", "mean_ms");
    const auto deviation = reporter.counter("BM_IntervalPeriods", "stddev_ms");
    const auto floorMean = reporter.counter("BM_IntervalPeriodsTimerfd", "mean_ms");
    const auto floorDeviation = reporter.counter("BM_IntervalPeriodsTimerfd", "stddev_ms");
    if (!mean || !deviation || !floorMean || !floorDeviation)
        return;
    std::printf(
        "16 ms interval over 2 s, wall time: mean period %.3f ms, standard deviation %.3f ms; floor %.3f "
        "ms, %.3f ms (goal 16.00 ms, <= 0.1 ms)\n",
        *mean, *deviation, *floorMean, *floorDeviation);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const double wakeUps = wakeUpsWhileATimerWaits();
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto hops = reporter.median("BM_ChainedZeroDelayTimers", true);
    const auto floorHops = reporter.median("BM_ChainedZeroDelayTimerfd", true);
    if (hops && floorHops)
        std::printf(
            "chained setTimeout(fn, 0), wall time: %.4f ms a hop, floor %.4f ms (goal <= 0.1 ms a hop)\n",
            *hops / 1e6 / kHops, *floorHops / 1e6 / kHops);
    printPeriods(reporter);
    std::printf("wake-ups per second while the only timer is 8 s ahead (every other thread): %.1f (goal 0)\n",
                wakeUps);
    benchmark::Shutdown();
    return 0;
}
