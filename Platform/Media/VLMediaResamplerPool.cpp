/*
 * Keeps a bounded, process-wide list of released libswresample contexts, each with a copy of the
 * format it was set up for, so a decoder can reuse one instead of building a new one. give appends
 * a context and drops the oldest beyond kKept. take removes the most recently given match and runs
 * swr_init on it again. The list is guarded by _lock, and contexts are freed outside it.
 */
#include "Platform/Media/VLMediaResamplerPool.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

bool sameFormat(const VLMediaResamplerPool::Format& a, const VLMediaResamplerPool::Format& b) {
    return a.sampleFormat == b.sampleFormat && a.sampleRate == b.sampleRate && a.outputRate == b.outputRate &&
           av_channel_layout_compare(&a.layout, &b.layout) == 0;
}

void freeKept(SwrContext* resampler, VLMediaResamplerPool::Format& format) {
    swr_free(&resampler);
    av_channel_layout_uninit(&format.layout);
}

} // namespace

VLMediaResamplerPool& VLMediaResamplerPool::shared() {
    // Never destroyed: decoders may give theirs back while the process exits.
    static auto* pool = new VLMediaResamplerPool();
    return *pool;
}

VLMediaResamplerPool::~VLMediaResamplerPool() {
    for (Kept& kept : _kept)
        freeKept(kept.resampler, kept.format);
}

SwrContext* VLMediaResamplerPool::take(const Format& format) {
    Kept found{};
    {
        std::lock_guard lock(_lock);
        // Searched from the back, so the newest matching context is reused first.
        const auto match = std::find_if(_kept.rbegin(), _kept.rend(),
                                        [&](const Kept& kept) { return sameFormat(kept.format, format); });
        if (match == _kept.rend())
            return nullptr;
        found = *match;
        // std::next(match).base() is the forward iterator to the same element as match.
        _kept.erase(std::next(match).base());
    }
    // Only the pool's copy of the layout is freed here; the caller now owns the context.
    av_channel_layout_uninit(&found.format.layout);
    // Setting it up again keeps the filter bank and drops what the last medium left in it.
    if (swr_init(found.resampler) < 0) {
        swr_free(&found.resampler);
        return nullptr;
    }
    return found.resampler;
}

void VLMediaResamplerPool::give(SwrContext* resampler, const Format& format) {
    if (!resampler)
        return;
    // The layout is deep-copied so the caller may free its format afterwards. If the copy fails,
    // the context is freed instead of kept.
    Kept kept{resampler, {}};
    kept.format.sampleFormat = format.sampleFormat;
    kept.format.sampleRate = format.sampleRate;
    kept.format.outputRate = format.outputRate;
    if (av_channel_layout_copy(&kept.format.layout, &format.layout) < 0) {
        swr_free(&kept.resampler);
        return;
    }
    Kept dropped{};
    {
        std::lock_guard lock(_lock);
        _kept.push_back(kept);
        // Once over the limit, the oldest entry is removed, and it is freed after the lock is
        // released.
        if (_kept.size() > kKept) {
            dropped = _kept.front();
            _kept.erase(_kept.begin());
        }
    }
    if (dropped.resampler)
        freeKept(dropped.resampler, dropped.format);
}
