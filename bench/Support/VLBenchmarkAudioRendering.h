#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace VLAudio {
class Context;
}

// Renders `quanta` quanta of a stereo context through renderQuantum, as an offline renderer does. Called
// with the timing paused (after the graph was built); only the rendering is timed, not switching rendering
// on and off or collecting the garbage afterwards. Returns with the timing running.
void VLBenchmarkRenderQuanta(benchmark::State& state, VLAudio::Context& context, uint64_t quanta);
