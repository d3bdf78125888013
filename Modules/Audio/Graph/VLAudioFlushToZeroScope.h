#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace VLAudio {

// Flushes denormal results and inputs to zero for its lifetime (the quantum being rendered), so that
// decaying filters and ramps do not fall onto the processor's slow path; restores the calling thread's
// floating-point mode when it ends. Does nothing on processors without SSE's control register.
class FlushToZeroScope final {
public:
#if defined(__SSE__)
    FlushToZeroScope() : _saved(_mm_getcsr()) {
        _mm_setcsr(_saved | kFlushToZeroAndDenormalsAreZero);
    }
    ~FlushToZeroScope() {
        _mm_setcsr(_saved);
    }
#else
    FlushToZeroScope() = default;
#endif
    FlushToZeroScope(const FlushToZeroScope&) = delete;
    FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

private:
#if defined(__SSE__)
    static constexpr unsigned kFlushToZeroAndDenormalsAreZero = 0x8040;
    unsigned _saved;
#endif
};

} // namespace VLAudio
