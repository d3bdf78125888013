#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

// Registers a benchmark of a fixed number of iterations per repetition, reported by the aggregates of
// VLBenchmarkReporter's repetitions and measured in the process's CPU time, which counts the threads
// that a GL driver or a queue works on beside the caller's.
void VLBenchmarkRegisterProcessCPU(const char* name, void (*function)(benchmark::State&), int64_t iterations,
                                   benchmark::TimeUnit unit);
// The same for a function object, which may carry what it measures.
void VLBenchmarkRegisterProcessCPU(const std::string& name, std::function<void(benchmark::State&)> function,
                                   int64_t iterations, benchmark::TimeUnit unit);
