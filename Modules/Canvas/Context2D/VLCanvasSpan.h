#pragma once

// A span along one axis from `start`, `length` long, made to run forward: a negative length reaches back
// from the start, as the canvas's rectangles do.
template <typename T>
void VLCanvasNormalizeSpan(T& start, T& length) {
    if (length < 0) {
        start += length;
        length = -length;
    }
}
