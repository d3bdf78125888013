#include "Modules/Canvas/Text/VLFontStringMasks.h"

#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/Text/VLFontAtlasPool.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A pixel box, inclusive.
struct Box {
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MIN;
    bool empty() const { return left > right || top > bottom; }
    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
    void add(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
};

// How a glyph's bitmap lands on the line's pixels. Its quad's left edge lies at `column` + `fraction`
// (in 256ths) from the snapped origin: the pixel at `column` + j samples between texels j and j + 1 of
// the bitmap's rows, `fraction` of the way back to texel j. Its row k (k ≥ 1; row 0 is the margin under
// the quad) is the pixel row `baseline` − k. Only the pixels whose centres the quad covers are drawn:
// columns from `first` to before `end`, rows up to before `top`.
struct Placement {
    const VLFontGlyphInfo* info = nullptr;
    int32_t column = 0;
    int32_t fraction = 0;
    int32_t baseline = 0;
    int32_t first = 0;
    int32_t end = 0;
    int32_t top = 0;
};

bool drawable(const VLFontGlyphRecord& record, size_t atlasCount) {
    return record.atlas != 0 && record.atlas <= atlasCount && record.info && record.info->uvWidth > 0 &&
           record.info->bitmapWidth > 0 && record.info->bitmapHeight > 1;
}

Placement placementOf(const VLFontGlyphRecord& record) {
    const VLFontGlyphInfo& info = *record.info;
    const double left = double(record.x) + double(info.quadX);
    const double column = std::floor(left);
    const double offset = left - column;
    Placement placement{&info, int32_t(column), int32_t(std::lround(offset * 256)), -int32_t(info.quadY)};
    placement.first = offset > 0.5 ? 1 : 0;
    placement.end = std::min(info.bitmapWidth, int32_t(std::ceil(offset + double(info.quadWidth) - 0.5)));
    placement.top = std::min(info.bitmapHeight, int32_t(std::floor(double(info.quadHeight) + 0.5)) + 1);
    if (placement.fraction == 256) {
        // The quad's pixels sample whole texels one further on.
        placement.column += 1;
        placement.fraction = 0;
        placement.first -= 1;
        placement.end -= 1;
    }
    return placement;
}

// Calls `visit` with each pixel of the line's canvas that the glyph's quad inks and the coverage it
// samples there; stops at the first call that returns true, and tells whether one did.
template <typename Visit>
bool eachInkedPixel(const Placement& glyph, const Box& box, std::vector<uint8_t>& canvas,
                    const Visit& visit) {
    const VLFontGlyphInfo& info = *glyph.info;
    const int32_t width = info.bitmapWidth;
    const int32_t back = glyph.fraction;
    for (int32_t k = 1; k < glyph.top; ++k) {
        const uint8_t* texels = info.bitmap.data() + size_t(k) * size_t(width);
        uint8_t* pixels = canvas.data() + size_t(glyph.baseline - k - box.top) * size_t(box.width()) +
                          size_t(glyph.column - box.left);
        for (int32_t j = std::max(glyph.first, 0); j < glyph.end; ++j) {
            const int32_t next = j + 1 < width ? texels[j + 1] : 0;
            const int32_t value = (texels[j] * back + next * (256 - back) + 128) >> 8;
            if (value != 0 && visit(pixels[j], value))
                return true;
        }
    }
    return false;
}

// Whether the glyph inks a pixel that the canvas holds ink at.
bool inksOver(const Placement& glyph, const Box& box, std::vector<uint8_t>& canvas) {
    return eachInkedPixel(glyph, box, canvas, [](uint8_t under, int32_t) { return under != 0; });
}

// Blends the glyph's coverage over the canvas, the way source-over of its quad would.
void blendGlyph(const Placement& glyph, const Box& box, std::vector<uint8_t>& canvas) {
    eachInkedPixel(glyph, box, canvas, [](uint8_t& under, int32_t value) {
        under = uint8_t(value + (under * (255 - value) + 127) / 255);
        return false;
    });
}

// The pixels of the canvas that hold ink, in its coordinates.
Box inkOf(const Box& box, const std::vector<uint8_t>& canvas) {
    Box ink;
    for (int32_t row = 0; row < box.height(); ++row)
        for (int32_t column = 0; column < box.width(); ++column)
            if (canvas[size_t(row) * size_t(box.width()) + size_t(column)] != 0)
                ink.add(column, row, column, row);
    return ink;
}

// Composes the line in groups of glyphs whose quads do not overlap, in order, handing each group's inked
// box to `write`; false as soon as a write fails.
template <typename Write>
bool composeLine(const std::vector<Placement>& glyphs, const Box& box, std::vector<uint8_t>& canvas,
                 const Write& write) {
    canvas.assign(size_t(box.width()) * size_t(box.height()), 0);
    for (const Placement& glyph : glyphs) {
        // Where quads overlap they blend one over the other, which one mask of both cannot repeat in
        // every colour: the glyph starts the next mask.
        if (inksOver(glyph, box, canvas)) {
            if (!write(inkOf(box, canvas)))
                return false;
            std::fill(canvas.begin(), canvas.end(), 0);
        }
        blendGlyph(glyph, box, canvas);
    }
    return write(inkOf(box, canvas));
}

} // namespace

VLFontStringMasks::VLFontStringMasks(std::shared_ptr<VLFontAtlasPool> pool) : _pool(std::move(pool)) {}

VLFontStringMasks::~VLFontStringMasks() {
    if (_texture)
        _pool->close(std::move(_texture), _writtenRows);
}

void VLFontStringMasks::dropAll(VLCanvas2DRenderingContext& context) {
    // Batched quads sample the masks as they are now.
    context.flushBuffers();
    _entries.clear();
    ++_generation;
    _lineX = _lineY = _lineH = 0;
}

bool VLFontStringMasks::place(int32_t width, int32_t height, VLCanvas2DRenderingContext& context, int32_t& x,
                              int32_t& y) {
    if (width > kSide || height > kSide)
        return false;
    if (_lineX + width > kSide) {
        _lineX = 0;
        _lineY += _lineH;
        _lineH = 0;
    }
    if (_lineY + height > kSide)
        dropAll(context);
    if (!_texture)
        _texture = _pool->open(kSide, kSide);
    x = _lineX;
    y = _lineY;
    _lineX += width;
    _lineH = std::max(_lineH, height);
    _writtenRows = std::max(_writtenRows, y + height);
    return true;
}

const std::vector<VLFontStringMasks::Mask>* VLFontStringMasks::masksFor(const VLFontLayoutRef& layout,
                                                                        size_t atlasCount,
                                                                        VLCanvas2DRenderingContext& context) {
    if (const auto found = _entries.find(layout.get()); found != _entries.end())
        return &found->second.masks;
    if (_entries.size() >= kEntryLimit)
        dropAll(context);

    std::vector<Placement> glyphs;
    glyphs.reserve(layout->glyphLayout().size());
    Box box;
    for (const VLFontGlyphRecord& record : layout->glyphLayout()) {
        if (!drawable(record, atlasCount))
            continue;
        const Placement glyph = placementOf(record);
        glyphs.push_back(glyph);
        box.add(glyph.column, glyph.baseline - (glyph.info->bitmapHeight - 1),
                glyph.column + glyph.info->bitmapWidth - 1, glyph.baseline - 1);
    }
    if (!box.empty() && (box.width() > 4 * kSide || box.height() > kSide))
        return nullptr;
    // Dropping the masks while writing the line's frees the room of those written already: once more.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        const uint64_t generation = _generation;
        std::vector<Mask> masks;
        const auto write = [&](const Box& ink) {
            if (ink.empty())
                return true;
            const uint8_t* pixels = _canvas.data() + size_t(ink.top) * size_t(box.width()) + size_t(ink.left);
            return writeMask(pixels, size_t(box.width()), box.left + ink.left, box.top + ink.top, ink.width(),
                             ink.height(), context, masks);
        };
        if (!box.empty() && !composeLine(glyphs, box, _canvas, write))
            return nullptr;
        if (generation == _generation)
            return &_entries.emplace(layout.get(), Entry{layout, std::move(masks)}).first->second.masks;
    }
    return nullptr;
}

bool VLFontStringMasks::writeMask(const uint8_t* pixels, size_t rowBytes, int32_t left, int32_t top,
                                  int32_t width, int32_t height, VLCanvas2DRenderingContext& context,
                                  std::vector<Mask>& masks) {
    // Rows of whole 8 texels, as the glyphs' bitmaps have.
    const int32_t stride = (width + 7) / 8 * 8;
    int32_t x = 0;
    int32_t y = 0;
    if (!place(stride, height, context, x, y))
        return false;
    _upload.assign(size_t(stride) * size_t(height), 0);
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(pixels + size_t(height - 1 - row) * rowBytes, width,
                    _upload.data() + size_t(row) * size_t(stride));
    _texture->updateWithPixels(_upload, x, y, stride, height);
    Mask mask;
    mask.left = left;
    mask.top = top;
    mask.width = width;
    mask.height = height;
    mask.u = float(x) / kSide;
    mask.v = float(y) / kSide;
    mask.uvWidth = float(width) / kSide;
    mask.uvHeight = float(height) / kSide;
    masks.push_back(mask);
    return true;
}
