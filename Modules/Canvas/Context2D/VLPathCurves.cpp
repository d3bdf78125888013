// Bézier curves of VLPath, flattened by subdivision where they are added.
#include "Modules/Canvas/Context2D/VLPath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#if defined(__x86_64__) && !defined(__AVX__)
#define VL_PATH_HAS_AVX_SUBDIVISION 1
#else
#define VL_PATH_HAS_AVX_SUBDIVISION 0
#endif

// Two points side by side, x and y of the first in lanes 0 and 1. Every lane is rounded as the scalar
// operation would be, so the points come out exactly as one curve at a time computes them.
using VLPathFloat4 = float __attribute__((vector_size(16)));
using VLPathInt4 = int32_t __attribute__((vector_size(16)));
using VLPathFloat2 = float __attribute__((vector_size(8)));

// Two sibling pieces of a cubic curve, the first in the low lanes, subdivided together.
struct VLPathCubicPair {
    VLPathFloat4 p1, p2, p3, p4;
};

namespace {

// Single-precision epsilon: a control point nearer the chord than this counts as on it.
constexpr float kVLPathCollinearEpsilon = 1.1920929e-07f;

VLVector2 VLPathFirstNonZero(VLVector2 a, VLVector2 b, VLVector2 c) {
    if (!a.isZero())
        return a;
    return b.isZero() ? c : b;
}

float VLPathSquaredLength(float dx, float dy) {
    return dx * dx + dy * dy;
}

VLPathFloat4 VLPathSplat(VLVector2 point) {
    return VLPathFloat4{point.x, point.y, point.x, point.y};
}

VLPathFloat4 VLPathMidpoints(VLPathFloat4 a, VLPathFloat4 b) {
    return (a + b) * 0.5f;
}

// (y, x) for each point: crossing a direction with it.
VLPathFloat4 VLPathSwapXY(VLPathFloat4 v) {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}

VLPathFloat4 VLPathAbsolute(VLPathFloat4 v) {
    return VLPathFloat4(VLPathInt4(v) & 0x7fffffff);
}

VLPathInt4 VLPathSelect(VLPathInt4 mask, VLPathInt4 whenSet, VLPathInt4 otherwise) {
    return (mask & whenSet) | (~mask & otherwise);
}

// Levels of halving done together, at most 64 pieces at the last.
constexpr int kVLPathCubicLevelsAtOnce = 6;

// A pair's halving points: p1234 is the point on each curve at t = ½, p1, p12, p123, p1234 its first half
// and p1234, p234, p34, p4 its second.
struct VLPathCubicSplit {
    VLPathFloat4 p12, p123, p1234, p234, p34;
};

VLPathCubicSplit VLPathSplitCubics(const VLPathCubicPair& pair) {
    const VLPathFloat4 p12 = VLPathMidpoints(pair.p1, pair.p2);
    const VLPathFloat4 p23 = VLPathMidpoints(pair.p2, pair.p3);
    const VLPathFloat4 p34 = VLPathMidpoints(pair.p3, pair.p4);
    const VLPathFloat4 p123 = VLPathMidpoints(p12, p23);
    const VLPathFloat4 p234 = VLPathMidpoints(p23, p34);
    return {p12, p123, VLPathMidpoints(p123, p234), p234, p34};
}

// The two halves of the first curve of a pair (lanes 0 and 1), or of its second (lanes 2 and 3), as the
// next pair.
template <int lane>
VLPathCubicPair VLPathHalves(const VLPathCubicPair& pair, const VLPathCubicSplit& split) {
    const auto join = [](VLPathFloat4 first, VLPathFloat4 second) {
        return __builtin_shufflevector(first, second, lane, lane + 1, lane + 4, lane + 5);
    };
    return {join(pair.p1, split.p1234), join(split.p12, split.p234), join(split.p123, split.p34),
            join(split.p1234, pair.p4)};
}

// Bit i set when lane i is set, for lanes 0 to 3.
unsigned VLPathLaneMask(VLPathInt4 lanes) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_ps(__m128(lanes)));
#else
    return (lanes[0] & 1u) | (lanes[1] & 2u) | (lanes[2] & 4u) | (lanes[3] & 8u);
#endif
}

// a < b ? a : b, and a > b ? a : b, in each lane: b where either is NaN.
VLPathFloat4 VLPathMinimum(VLPathFloat4 a, VLPathFloat4 b) {
#if defined(__SSE2__)
    return _mm_min_ps(a, b);
#else
    return VLPathFloat4(VLPathSelect(a < b, VLPathInt4(a), VLPathInt4(b)));
#endif
}

VLPathFloat4 VLPathMaximum(VLPathFloat4 a, VLPathFloat4 b) {
#if defined(__SSE2__)
    return _mm_max_ps(a, b);
#else
    return VLPathFloat4(VLPathSelect(a > b, VLPathInt4(a), VLPathInt4(b)));
#endif
}

// x + y of each point, the first point's in lanes 0 and 2, the second's in 1 and 3.
VLPathFloat4 VLPathSumsOfXY(VLPathFloat4 v) {
    return __builtin_shufflevector(v, v, 0, 2, 0, 2) + __builtin_shufflevector(v, v, 1, 3, 1, 3);
}

// Lanes 2 and 3 in lanes 0 and 1, and the other way round.
VLPathFloat4 VLPathSwapHalves(VLPathFloat4 v) {
    return __builtin_shufflevector(v, v, 2, 3, 0, 1);
}

// How far each curve's control points are off its chord (scaled by the chord's length), d2 and d3 of the
// first curve in lanes 0 and 2, of the second in 1 and 3; and the bound on their squares for a flat curve,
// in lanes 0 and 1.
struct VLPathCubicDistances {
    VLPathFloat4 d, bound;
};

VLPathCubicDistances VLPathCubicsDistances(const VLPathCubicPair& pair, float tolerance) {
    const VLPathFloat4 chord = pair.p4 - pair.p1;
    const VLPathFloat4 crossing = VLPathSwapXY(chord);
    const VLPathFloat4 cross2 = (pair.p2 - pair.p4) * crossing;
    const VLPathFloat4 cross3 = (pair.p3 - pair.p4) * crossing;
    const VLPathFloat4 d = __builtin_shufflevector(cross2, cross3, 0, 2, 4, 6) -
                           __builtin_shufflevector(cross2, cross3, 1, 3, 5, 7);
    return {VLPathAbsolute(d), tolerance * VLPathSumsOfXY(chord * chord)};
}

// The flatness of a pair where a control point lies on its chord: the other one alone is measured, or
// with both on it the distance of the middle point from the chord's.
__attribute__((noinline)) unsigned VLPathCubicsFlatnessNearChord(const VLPathCubicPair& pair,
                                                                 VLPathFloat4 middle, float tolerance) {
    const auto [d, bound] = VLPathCubicsDistances(pair, tolerance);
    const VLPathFloat4 d3 = VLPathSwapHalves(d);
    const VLPathInt4 offBy2 = d > kVLPathCollinearEpsilon;
    const VLPathInt4 offBy3 = d3 > kVLPathCollinearEpsilon;
    const VLPathFloat4 sum = d + d3;
    const VLPathInt4 flatByBoth = sum * sum <= bound;
    const VLPathFloat4 one = VLPathFloat4(VLPathSelect(offBy2, VLPathInt4(d), VLPathInt4(d3)));
    const VLPathInt4 flatByOne = one * one <= bound;
    const VLPathFloat4 offset = middle - VLPathMidpoints(pair.p1, pair.p4);
    const VLPathInt4 flatByMiddle = VLPathSumsOfXY(offset * offset) <= tolerance;
    const VLPathInt4 flat =
        VLPathSelect(offBy2 & offBy3, flatByBoth, VLPathSelect(offBy2 | offBy3, flatByOne, flatByMiddle));
    return VLPathLaneMask(flat) & 3u;
}

// Whether each curve of the pair is flat enough to stand for its chord through its middle point: bit 0
// for the first, bit 1 for the second.
unsigned VLPathCubicsFlatness(const VLPathCubicPair& pair, VLPathFloat4 middle, float tolerance) {
    const auto [d, bound] = VLPathCubicsDistances(pair, tolerance);
    if (VLPathLaneMask(d > kVLPathCollinearEpsilon) != 15u)
        return VLPathCubicsFlatnessNearChord(pair, middle, tolerance);
    const VLPathFloat4 sum = d + VLPathSwapHalves(d);
    return VLPathLaneMask(sum * sum <= bound) & 3u;
}

} // namespace

// Where subdivision puts its points: appended to the subpath unless equal to the one before, and the
// bounds widened, as push does for each, but many at a time in locals and written back once.
class VLPath::CurvePoints {
public:
    explicit CurvePoints(VLPath& path)
        : _path(path), _countBefore(path._currentPath.points.size()), _state{VLPathSplat(path._lastPushed),
                                                                             VLPathSplat(path._minPos),
                                                                             VLPathSplat(path._maxPos)} {}
    ~CurvePoints() {
        if (_path._currentPath.points.size() == _countBefore)
            return;
        _path._lastPushed = {_state.last[0], _state.last[1]};
        _path._minPos = {_state.min[0], _state.min[1]};
        _path._maxPos = {_state.max[0], _state.max[1]};
        _path._currentPath.hasEndTangent = false;
    }
    CurvePoints(const CurvePoints&) = delete;
    CurvePoints& operator=(const CurvePoints&) = delete;

    // The points of the pieces set in `pieces`, in order; slot i holds x and y at 2·i and 2·i + 1.
    void add(const float* slots, uint64_t pieces) {
        std::vector<VLVector2>& points = _path._currentPath.points;
        // A copy that stays in registers while the subpath is written.
        State state = _state;
        for (; pieces; pieces &= pieces - 1) {
            VLPathFloat2 xy;
            std::memcpy(&xy, slots + 2 * std::countr_zero(pieces), sizeof xy);
            state = append(points, state, __builtin_shufflevector(xy, xy, 0, 1, 0, 1));
        }
        _state = state;
    }

    void add(VLVector2 point) { _state = append(_path._currentPath.points, _state, VLPathSplat(point)); }

private:
    // The last point and the bounds, x and y in lanes 0 and 1 (and again in 2 and 3).
    struct State {
        VLPathFloat4 last, min, max;
    };
    VLPath& _path;
    const size_t _countBefore;
    State _state;

    static State append(std::vector<VLVector2>& points, State state, VLPathFloat4 point) {
        if ((VLPathLaneMask(point == state.last) & 3u) == 3u && !points.empty())
            return state;
        points.push_back({point[0], point[1]});
        // As widenBounds: a NaN coordinate leaves the bounds alone.
        return {point, VLPathMinimum(point, state.min), VLPathMaximum(point, state.max)};
    }
};

size_t VLPath::beginCurve(float scale) {
    const size_t count = _currentPath.points.size();
    const float tolerance = (_precise ? 0.01f : 1.0f) / scale;
    _distanceTolerance = tolerance * tolerance;
    continueClosedSubpath();
    return count == 0 ? 0 : count - 1;
}

void VLPath::endCurve(size_t index, VLVector2 end, VLVector2 startTangent, VLVector2 endTangent) {
    _currentPos = end;
    curveAddedAfter(index, startTangent, endTangent);
}

void VLPath::bezierCurveToCpx1(float cpx1, float cpy1, float cpx2, float cpy2, float x, float y,
                               float scale) {
    const size_t index = beginCurve(scale);
    const VLVector2 p0 = _currentPos;
    const VLVector2 c1 = transformPoint(cpx1, cpy1);
    const VLVector2 c2 = transformPoint(cpx2, cpy2);
    const VLVector2 end = transformPoint(x, y);
    {
        CurvePoints points(*this);
        const VLPathCubicPair whole{VLPathSplat(p0), VLPathSplat(c1), VLPathSplat(c2), VLPathSplat(end)};
        subdivideCubicHalves(points, VLPathHalves<0>(whole, VLPathSplitCubics(whole)), 1);
        points.add(end);
    }
    endCurve(index, end, VLPathFirstNonZero(c1 - p0, c2 - p0, end - p0),
             VLPathFirstNonZero(end - c2, end - c1, end - p0));
}

// Every piece is halved until it is flat within the tolerance, and each flat piece adds its middle point,
// in order along the curve; a piece still not flat past the depth limit adds nothing. The pieces are done
// a level at a time, two siblings at once, so that no test waits on the one before: each flat piece's
// point goes into the slot of its place along the curve, and the slots are read in order at the end. One
// call goes down kVLPathCubicLevelsAtOnce levels from `halves`, at `level`; a piece deeper still is done
// by another, in its turn.
template <bool withAVX>
void VLPath::subdivideCubicHalvesIn(CurvePoints& points, const VLPathCubicPair& halves, int level) {
    constexpr int kSlots = 1 << kVLPathCubicLevelsAtOnce;
    // The pairs of a level, each with the slot of its first piece.
    struct Level {
        VLPathCubicPair pairs[kSlots / 2];
        uint8_t slots[kSlots / 2];
        int count;
    };
    const float tolerance = _distanceTolerance;
    const int limit = subdivisionLimit();
    Level levels[2];
    Level* current = &levels[0];
    Level* next = &levels[1];
    current->pairs[0] = halves;
    current->slots[0] = 0;
    current->count = 1;
    float slots[2 * kSlots];
    uint64_t flatPieces = 0;
    // Pieces left not flat at the last level, and their halves.
    uint64_t deeperPieces = 0;
    VLPathCubicPair deeperHalves[kSlots];

    for (int width = kSlots / 2; current->count > 0; width /= 2, ++level) {
        // Bit 0 for the first piece of a pair, bit 1 for the second: not flat, to be halved again.
        const unsigned halvable = level <= limit ? 3 : 0;
        // The pieces of a pair as bits in their slots, by those two bits.
        const uint64_t second = uint64_t(1) << width;
        const uint64_t pieceBits[4] = {0, 1, second, second | 1};
        const int count = current->count;
        int nextCount = 0;
        for (int i = 0; i < count; ++i) {
            const VLPathCubicPair& pair = current->pairs[i];
            const VLPathCubicSplit split = VLPathSplitCubics(pair);
            const unsigned flat = VLPathCubicsFlatness(pair, split.p1234, tolerance);
            const unsigned halve = ~flat & halvable;
            const int slot = current->slots[i];
            slots[2 * slot] = split.p1234[0];
            slots[2 * slot + 1] = split.p1234[1];
            slots[2 * (slot + width)] = split.p1234[2];
            slots[2 * (slot + width) + 1] = split.p1234[3];
            flatPieces |= pieceBits[flat] << slot;
            if (width == 1) {
                deeperPieces |= pieceBits[halve] << slot;
                if (halve & 1)
                    deeperHalves[slot] = VLPathHalves<0>(pair, split);
                if (halve & 2)
                    deeperHalves[slot + 1] = VLPathHalves<2>(pair, split);
                continue;
            }
            if (halve & 1) {
                next->pairs[nextCount] = VLPathHalves<0>(pair, split);
                next->slots[nextCount++] = uint8_t(slot);
            }
            if (halve & 2) {
                next->pairs[nextCount] = VLPathHalves<2>(pair, split);
                next->slots[nextCount++] = uint8_t(slot + width);
            }
        }
        next->count = nextCount;
        std::swap(current, next);
    }

    // The flat pieces' points in order, and a deeper piece's in its place.
    for (uint64_t deeper = deeperPieces; deeper; deeper &= deeper - 1) {
        const int slot = std::countr_zero(deeper);
        const uint64_t before = (uint64_t(1) << slot) - 1;
        points.add(slots, flatPieces & before);
        flatPieces &= ~before;
#if VL_PATH_HAS_AVX_SUBDIVISION
        if constexpr (withAVX) {
            subdivideCubicHalvesWithAVX(points, deeperHalves[slot], level);
            continue;
        }
#endif
        subdivideCubicHalvesPortably(points, deeperHalves[slot], level);
    }
    points.add(slots, flatPieces);
}

// Where the processor has AVX, the subdivision runs compiled for it: it is bound by how many instructions
// it runs, and the three-operand forms save the register copies that SSE needs. Each lane does the same
// operations in the same order either way, so the points are the same. Both entries inline everything
// they call, so that all of it is compiled for their processor.
#if VL_PATH_HAS_AVX_SUBDIVISION
__attribute__((target("avx"), flatten)) void
VLPath::subdivideCubicHalvesWithAVX(CurvePoints& points, const VLPathCubicPair& halves, int level) {
    subdivideCubicHalvesIn<true>(points, halves, level);
}
#endif

__attribute__((flatten)) void VLPath::subdivideCubicHalvesPortably(CurvePoints& points,
                                                                   const VLPathCubicPair& halves, int level) {
    subdivideCubicHalvesIn<false>(points, halves, level);
}

void VLPath::subdivideCubicHalves(CurvePoints& points, const VLPathCubicPair& halves, int level) {
#if VL_PATH_HAS_AVX_SUBDIVISION
    static const bool hasAVX = __builtin_cpu_supports("avx");
    if (hasAVX) {
        subdivideCubicHalvesWithAVX(points, halves, level);
        return;
    }
#endif
    subdivideCubicHalvesPortably(points, halves, level);
}

void VLPath::quadraticCurveToCpx(float cpx, float cpy, float x, float y, float scale) {
    const size_t index = beginCurve(scale);
    const VLVector2 p0 = _currentPos;
    const VLVector2 control = transformPoint(cpx, cpy);
    const VLVector2 end = transformPoint(x, y);
    {
        CurvePoints points(*this);
        recursiveQuadraticX1(points, p0.x, p0.y, control.x, control.y, end.x, end.y, 0);
        points.add(end);
    }
    const VLVector2 chord = end - p0;
    endCurve(index, end, VLPathFirstNonZero(control - p0, chord, chord),
             VLPathFirstNonZero(end - control, chord, chord));
}

void VLPath::recursiveQuadraticX1(CurvePoints& points, float x1, float y1, float x2, float y2, float x3,
                                  float y3, int level) {
    const float x12 = (x1 + x2) / 2, y12 = (y1 + y2) / 2;
    const float x23 = (x2 + x3) / 2, y23 = (y2 + y3) / 2;
    const float x123 = (x12 + x23) / 2, y123 = (y12 + y23) / 2;

    const float d = (x2 - x3) * (y3 - y1) - (y2 - y3) * (x3 - x1);
    bool flat;
    if (std::fabs(d) > kVLPathCollinearEpsilon)
        flat = d * d <= _distanceTolerance * VLPathSquaredLength(x3 - x1, y3 - y1);
    else
        flat = VLPathSquaredLength(x123 - (x1 + x3) / 2, y123 - (y1 + y3) / 2) <= _distanceTolerance;
    if (flat) {
        points.add({x123, y123});
        return;
    }
    if (level > subdivisionLimit())
        return;
    recursiveQuadraticX1(points, x1, y1, x12, y12, x123, y123, level + 1);
    recursiveQuadraticX1(points, x123, y123, x23, y23, x3, y3, level + 1);
}
