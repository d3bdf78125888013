#pragma once

#include "Platform/Graphics/VLPixelSource.h"

// Scales the source over the whole destination (both RGBA, premultiplied) with pixman's copy operator
// and padded edges: nearest pixels when pixelated, else a separable convolution that averages when
// shrinking and interpolates when enlarging. Any thread.
void VLBitmapResample(const VLPixels& source, const VLMutablePixels& destination, bool pixelated);
