#pragma once

// What laying out a line yields and what a 2D context's measureText reports, in CSS pixels: the
// typographic width, the ink's extents about the origin, the font's extents and the baselines' offsets.
struct VLTextMetrics {
    float width = 0;
    float ascent = 0;
    float descent = 0;
    float left = 0;
    float right = 0;
    float fontAscent = 0;
    float fontDescent = 0;
    float hanging = 0;
    float alphabetic = 0;
    float ideographic = 0;
};
