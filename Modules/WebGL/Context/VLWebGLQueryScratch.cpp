/*
 * Grows the three scratch vectors together and never shrinks them; the integer vector's size
 * stands for all three.
 */
#include "Modules/WebGL/Context/VLWebGLQueryScratch.h"

void VLWebGLQueryScratch::reserve(size_t count) {
    if (count <= _integers.size())
        return;
    _integers.resize(count);
    _floats.resize(count);
    _integers64.resize(count);
}
