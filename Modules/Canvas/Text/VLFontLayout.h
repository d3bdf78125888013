#pragma once

#include "Modules/Canvas/Text/VLFontGlyphInfo.h"
#include "Modules/Canvas/Text/VLTextMetrics.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A string laid out in one font: its glyph records and its metrics. Immutable; its records point into
// the font that made it, so it is used while that font lives, on the font's thread.
class VLFontLayout {
public:
    VLFontLayout(std::vector<VLFontGlyphRecord> glyphLayout, const VLTextMetrics& metrics)
        : _layoutData(std::move(glyphLayout)), _metrics(metrics) {}

    std::span<const VLFontGlyphRecord> glyphLayout() const { return _layoutData; }
    int64_t glyphCount() const { return int64_t(_layoutData.size()); }
    const VLTextMetrics& metrics() const { return _metrics; }

private:
    const std::vector<VLFontGlyphRecord> _layoutData;
    const VLTextMetrics _metrics;
};

using VLFontLayoutRef = std::shared_ptr<const VLFontLayout>;
