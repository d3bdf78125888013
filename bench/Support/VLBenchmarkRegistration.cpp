/*
 * Registers benchmarks with a fixed iteration count, VLBenchmarkReporter's repetition count,
 * reports of aggregates only, and the process's CPU time.
 */
#include "bench/Support/VLBenchmarkRegistration.h"

#include "bench/Support/VLBenchmarkReporter.h"

#include <utility>

void VLBenchmarkRegisterProcessCPU(const char* name, void (*function)(benchmark::State&), int64_t iterations,
                                   benchmark::TimeUnit unit) {
    // The function-pointer form wraps the pointer and forwards, so both forms register
    // identically.
    VLBenchmarkRegisterProcessCPU(std::string(name), std::function<void(benchmark::State&)>(function),
                                  iterations, unit);
}

void VLBenchmarkRegisterProcessCPU(const std::string& name, std::function<void(benchmark::State&)> function,
                                   int64_t iterations, benchmark::TimeUnit unit) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(function))
        ->Iterations(iterations)
        ->Repetitions(VLBenchmarkReporter::kRepetitions)
        ->ReportAggregatesOnly()
        ->MeasureProcessCPUTime()
        ->Unit(unit);
}
