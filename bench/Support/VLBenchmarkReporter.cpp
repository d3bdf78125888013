/*
 * Passes each batch of runs on to the console reporter, then keeps the mean, standard deviation
 * and median aggregates of every benchmark in one record per function name, with all times in
 * nanoseconds. registerRepeated gives a benchmark the repetitions that make these aggregates
 * exist, and ReportRuns fills the records as each benchmark finishes. median, counter, spread and
 * printRatio only read the records, so they find nothing for a benchmark until
 * RunSpecifiedBenchmarks has run it with this reporter.
 */
#include "bench/Support/VLBenchmarkReporter.h"

#include <cstdio>

namespace {

// Factor from a run's time unit to nanoseconds: a median of 3.5 in kMicrosecond becomes 3500 ns.
double nanosecondsPerUnit(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kSecond:
        return 1e9;
    case benchmark::kMillisecond:
        return 1e6;
    case benchmark::kMicrosecond:
        return 1e3;
    case benchmark::kNanosecond:
        return 1;
    }
    return 1;
}

} // namespace

void VLBenchmarkReporter::registerRepeated(const char* name, void (*function)(benchmark::State&)) {
    // With aggregates only, this reporter is handed the mean, median and stddev rows rather than
    // nine single repetitions.
    benchmark::RegisterBenchmark(name, function)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly()
        ->Unit(benchmark::kMicrosecond);
}

void VLBenchmarkReporter::ReportRuns(const std::vector<Run>& runs) {
    // The console output comes first and is left as the base reporter writes it.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Aggregate)
            continue;
        const double scale = nanosecondsPerUnit(run.time_unit);
        // operator[] makes the record on the first aggregate of a name; function_name carries no
        // aggregate suffix, so all three rows of one benchmark land in the same record.
        Median& median = _medians[run.run_name.function_name];
        if (run.aggregate_name == "mean") {
            median.cpuMean = run.GetAdjustedCPUTime() * scale;
            median.realMean = run.GetAdjustedRealTime() * scale;
        } else if (run.aggregate_name == "stddev") {
            median.cpuDeviation = run.GetAdjustedCPUTime() * scale;
            median.realDeviation = run.GetAdjustedRealTime() * scale;
        } else if (run.aggregate_name == "median") {
            median.cpu = run.GetAdjustedCPUTime() * scale;
            median.real = run.GetAdjustedRealTime() * scale;
            // Only the median row marks the record as run, so median() gives nothing for a record
            // that has just a mean or stddev.
            median.ran = true;
            // Counters are taken from the median row alone, so counter() gives their medians; a
            // later report of the same name overwrites them.
            for (const auto& [counterName, counter] : run.counters)
                median.counters[counterName] = counter.value;
        }
    }
}

// Example: a mean of 200 ns and a standard deviation of 5 ns give 2.5 (percent).
double VLBenchmarkReporter::spread(const std::string& name, bool realTime) const {
    auto found = _medians.find(name);
    if (found == _medians.end())
        return 0;
    const Median& median = found->second;
    const double mean = realTime ? median.realMean : median.cpuMean;
    // A mean of 0, as in a record without a mean row, gives 0 instead of dividing by zero.
    return mean > 0 ? 100 * (realTime ? median.realDeviation : median.cpuDeviation) / mean : 0;
}

std::optional<double> VLBenchmarkReporter::median(const std::string& name, bool realTime) const {
    auto found = _medians.find(name);
    if (found == _medians.end() || !found->second.ran)
        return std::nullopt;
    return realTime ? found->second.real : found->second.cpu;
}

// Looks only for the name and the counter, not at whether the median row arrived.
std::optional<double> VLBenchmarkReporter::counter(const std::string& name,
                                                   const std::string& counterName) const {
    auto found = _medians.find(name);
    if (found == _medians.end())
        return std::nullopt;
    auto counter = found->second.counters.find(counterName);
    if (counter == found->second.counters.end())
        return std::nullopt;
    return counter->second;
}

void VLBenchmarkReporter::printRatio(const char* label, const std::string& name, const std::string& floor,
                                     double goal, double perIteration, bool realTime) const {
    // Example: 3000 ns against a floor of 2000 ns with perIteration 1000 prints 3.00 ns and 2.00
    // ns and a ratio of 1.50x; perIteration scales both times but not the ratio.
    std::optional<double> ours = median(name, realTime), peer = median(floor, realTime);
    if (!ours || !peer)
        return;
    std::printf("%s: %.2f ns ±%.1f%%, floor %.2f ns ±%.1f%%: %.2fx (goal <= %gx)\n", label,
                *ours / perIteration, spread(name, realTime), *peer / perIteration, spread(floor, realTime),
                *ours / *peer, goal);
}
