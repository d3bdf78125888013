/*
 * Times only the loop that renders a stereo audio context, with rendering switched on before the
 * loop and the switch-off and garbage collection left untimed.
 */
#include "bench/Support/VLBenchmarkAudioRendering.h"

#include "Modules/Audio/Graph/VLAudioContext.h"

void VLBenchmarkRenderQuanta(benchmark::State& state, VLAudio::Context& context, uint64_t quanta) {
    VLAudio::Bus out(2);
    context.setRendering(true);
    state.ResumeTiming();
    for (uint64_t quantum = 0; quantum < quanta; ++quantum) {
        context.renderQuantum(out);
        // Keeps the rendered channel observable, so the loop isn't optimised away.
        benchmark::DoNotOptimize(out.channel(0));
    }
    state.PauseTiming();
    context.setRendering(false);
    context.collectGarbage();
    state.ResumeTiming();
}
