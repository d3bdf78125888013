// Measuring a megabyte of text (2^20 UTF-16 units) in one call, in mixes of runs that change font at
// every character: the font and a fallback face taking turns, replacement characters and lone
// surrogates among Latin letters, and all of them at random; against the same length of plain Latin
// text in the font alone, the floor. Each measurement is a fresh font's, so no layout comes from a cache.
// Goal: every mix under a second of the process's CPU time. Prints the medians against the floor.
// Run pinned: taskset -c 2 VLTextRunsBenchmark.

#include "Modules/Canvas/Text/VLFont.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr size_t kUnits = size_t(1) << 20;

// Made and freed by main.
std::shared_ptr<VLOffscreenCanvas2DContext>* gContext = nullptr;

// The text made of the pieces in turn, or at random with `shuffled`, cut to kUnits.
std::u16string textOf(std::initializer_list<std::u16string_view> pieces, bool shuffled = false) {
    const std::vector<std::u16string_view> all(pieces);
    std::mt19937 random(7);
    std::u16string text;
    text.reserve(kUnits + 2);
    for (size_t index = 0; text.size() < kUnits; ++index)
        text += all[shuffled ? random() % all.size() : index % all.size()];
    text.resize(kUnits);
    return text;
}

void measure(benchmark::State& state, const std::u16string& text) {
    for (auto _ : state) {
        VLFont font(VLFontDescriptor::descriptorWithName("Helvetica", 16), true, 0, 1);
        benchmark::DoNotOptimize(font.measureString(text, **gContext));
    }
}

void BM_PlainText(benchmark::State& state) {
    static const std::u16string text = textOf({u"abcdefgh ", u"ijklmnop "});
    measure(state, text);
}

void BM_FontAndFallbackInTurn(benchmark::State& state) {
    static const std::u16string text = textOf({u"a", u"\u2603"});
    measure(state, text);
}

void BM_ReplacementCharactersInTurn(benchmark::State& state) {
    static const std::u16string text = textOf({u"a", u"\uFFFD"});
    measure(state, text);
}

void BM_LoneSurrogatesInTurn(benchmark::State& state) {
    static const std::u16string text = textOf({u"a", u"\xD800", u"b", u"\xDC00"});
    measure(state, text);
}

void BM_EveryMixAtRandom(benchmark::State& state) {
    static const std::u16string text =
        textOf({u"a", u"\u2603", u"\uFFFD", u"\xD800", u"e\u0301", u"\U0001F600", u" ", u"\u05D0"}, true);
    measure(state, text);
}

} // namespace

int main(int argc, char** argv) {
    std::shared_ptr<VLOffscreenCanvas2DContext> context =
        VLOffscreenCanvas2DContext::make(nullptr, 64, 64, {});
    if (!context->isValid()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    gContext = &context;
    VLBenchmarkInitializeInterleaved(argc, argv);
    const char* mixes[] = {"BM_FontAndFallbackInTurn", "BM_ReplacementCharactersInTurn",
                           "BM_LoneSurrogatesInTurn", "BM_EveryMixAtRandom"};
    VLBenchmarkRegisterProcessCPU("BM_PlainText", BM_PlainText, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU(mixes[0], BM_FontAndFallbackInTurn, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU(mixes[1], BM_ReplacementCharactersInTurn, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU(mixes[2], BM_LoneSurrogatesInTurn, 1, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU(mixes[3], BM_EveryMixAtRandom, 1, benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::optional<double> floor = reporter.median("BM_PlainText");
    for (const char* mix : mixes) {
        const std::optional<double> ours = reporter.median(mix);
        if (ours && floor)
            std::printf("%s, 1 MB: %.3f s, floor (plain text) %.3f s: %.2fx (goal < 1 s: %s)\n", mix + 3,
                        *ours / 1e9, *floor / 1e9, *ours / *floor, *ours < 1e9 ? "met" : "missed");
    }
    benchmark::Shutdown();
    return 0;
}
