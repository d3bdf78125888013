// Text: measuring 10,000 distinct short strings in a font whose glyphs are already in its atlas, against
// hb_shape of the same strings in the same face alone (goal: within 2x); and filling a paragraph of 2,000
// characters with a fresh font, every glyph rasterised and uploaded, against the same steps done directly:
// hb_shape of the paragraph, FreeType rendering its distinct glyphs, one upload of the atlas rows they
// fill and one draw of the quads (goal: within 1.5x). Prints the medians of the process's CPU time
// against those floors, their repetitions taking turns. Diagnostic lines put beside the same floor the
// fill with a fresh font as a runtime's cache makes it, and the steps of the fresh font's fill: making
// the font, shaping the paragraph with hb_shape alone, opening one atlas in memory the driver has just
// freed, and drawing the quads of a paragraph already laid out.
// Run pinned: taskset -c 2 VLTextBenchmark.

#include "Modules/Canvas/Context2D/VLGLProgram2D.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Modules/Canvas/Text/VLFont.h"
#include "Modules/Canvas/Text/VLFontCache.h"
#include "Platform/Text/VLFontCatalog.h"
#include "Platform/Text/VLTextFont.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"
#include "bench/Support/VLBenchmarkInterleaving.h"
#include "bench/Support/VLBenchmarkRegistration.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkVertexArrays.h"

#include <benchmark/benchmark.h>
#include <hb-ft.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kStrings = 10000;
constexpr size_t kParagraph = 2000;
constexpr float kSize = 16;

// Made and freed by main.
std::shared_ptr<VLOffscreenCanvas2DContext>* gContext = nullptr;

// Words of three to ten letters and digits, the same every run.
const std::vector<std::u16string>& shortStrings() {
    static const std::vector<std::u16string> made = [] {
        std::vector<std::u16string> strings;
        std::set<std::u16string> seen;
        uint32_t seed = 12345;
        while (strings.size() < size_t(kStrings)) {
            seed = seed * 1664525 + 1013904223;
            std::u16string word;
            for (uint32_t length = 3 + (seed >> 24) % 8, i = 0; i < length; ++i) {
                seed = seed * 1664525 + 1013904223;
                word += char16_t(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789 "[(seed >> 16) % 47]);
            }
            if (seen.insert(word).second)
                strings.push_back(word);
        }
        return strings;
    }();
    return made;
}

const std::u16string& paragraph() {
    static const std::u16string made = [] {
        const std::u16string sentence =
            u"The quick brown fox jumps over the lazy dog, 0123456789 times! ÆØÅ æøå ";
        std::u16string text;
        while (text.size() < kParagraph)
            text += sentence;
        text.resize(kParagraph);
        return text;
    }();
    return made;
}

VLFontDescriptorRef arial() {
    return VLFontDescriptor::descriptorWithName("Arial", kSize);
}

std::unique_ptr<VLTextFont> platformFont() {
    return VLTextFont::create(VLFontCatalog::shared().faceForFamily("Arial", false, 400), kSize);
}

// hb_shape of the text in the face, reusing the buffer.
void shapeAlone(const VLTextFont& font, hb_buffer_t* buffer, const std::u16string& text) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font.harfBuzzFont(), buffer, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, nullptr));
}

void BM_HarfBuzzShape(benchmark::State& state) {
    const std::unique_ptr<VLTextFont> font = platformFont();
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        for (const std::u16string& text : shortStrings())
            shapeAlone(*font, buffer, text);
    }
    hb_buffer_destroy(buffer);
}

void BM_MeasureText(benchmark::State& state) {
    VLFont font(arial(), true, 0, 1);
    // Every glyph in the atlas first; 10,000 strings overflow the layout cache, so each is laid out anew.
    for (const std::u16string& text : shortStrings())
        font.layoutForString(text);
    for (auto _ : state) {
        for (const std::u16string& text : shortStrings())
            benchmark::DoNotOptimize(font.measureString(text, **gContext));
    }
}

void BM_FreeTypeRenderGlyphs(benchmark::State& state) {
    const std::unique_ptr<VLTextFont> font = platformFont();
    std::set<uint32_t> glyphs;
    for (const char16_t character : paragraph())
        glyphs.insert(FT_Get_Char_Index(font->face(), character));
    for (auto _ : state) {
        for (const uint32_t glyph : glyphs) {
            FT_Load_Glyph(font->face(), glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(font->face()->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(font->face()->glyph->bitmap.buffer);
        }
    }
}

// The steps of a fresh font's fill done directly, with nothing kept between rounds but the platform font
// and an atlas texture: hb_shape of the paragraph, FreeType rendering its distinct glyphs into shelves of
// a 1024-wide alpha image, one upload of the rows they fill, one draw of the paragraph's quads.
void BM_FreshFontSteps(benchmark::State& state) {
    VLOffscreenCanvas2DContext& context = **gContext;
    const std::unique_ptr<VLTextFont> font = platformFont();
    constexpr int32_t kAtlasSide = 1024;
    const std::shared_ptr<VLGLTexture> atlas = VLGLTexture::createWithWidth(kAtlasSide, kAtlasSide, GL_ALPHA);
    std::vector<uint8_t> image(size_t(kAtlasSide) * kAtlasSide);
    hb_buffer_t* buffer = hb_buffer_create();
    struct Placed {
        float left, top, width, height, u, v;
    };
    std::map<uint32_t, Placed> placed;
    std::vector<VLCanvas2DVertex> quads;
    const uint32_t color = context.vertexColor({0, 0, 0, 255});
    for (auto _ : state) {
        shapeAlone(*font, buffer, paragraph());
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        placed.clear();
        int32_t x = 0, y = 0, rowHeight = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (placed.count(infos[i].codepoint))
                continue;
            FT_Load_Glyph(font->face(), infos[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(font->face()->glyph, FT_RENDER_MODE_NORMAL);
            const FT_Bitmap& bitmap = font->face()->glyph->bitmap;
            const auto width = int32_t(bitmap.width) + 2;
            const auto height = int32_t(bitmap.rows) + 2;
            if (x + width > kAtlasSide) {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            for (unsigned row = 0; row < bitmap.rows; ++row)
                std::copy_n(bitmap.buffer + row * size_t(std::abs(bitmap.pitch)), bitmap.width,
                            image.data() + size_t(y + 1 + int32_t(row)) * kAtlasSide + size_t(x + 1));
            placed[infos[i].codepoint] = {float(font->face()->glyph->bitmap_left),
                                          float(font->face()->glyph->bitmap_top),
                                          float(width),
                                          float(height),
                                          float(x) / kAtlasSide,
                                          float(y) / kAtlasSide};
            x += width;
            rowHeight = std::max(rowHeight, height);
        }
        glBindTexture(GL_TEXTURE_2D, atlas->textureId());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasSide, y + rowHeight, GL_ALPHA, GL_UNSIGNED_BYTE,
                        image.data());
        quads.clear();
        float penX = 0;
        for (unsigned i = 0; i < count; ++i) {
            const Placed& glyph = placed[infos[i].codepoint];
            const float left = penX + float(positions[i].x_offset) / 64 + glyph.left - 1;
            const float top = 20 - glyph.top - 1;
            const float uw = glyph.width / kAtlasSide, vh = glyph.height / kAtlasSide;
            quads.insert(quads.end(),
                         {{left, top, glyph.u, glyph.v, color},
                          {left + glyph.width, top, glyph.u + uw, glyph.v, color},
                          {left, top + glyph.height, glyph.u, glyph.v + vh, color},
                          {left + glyph.width, top, glyph.u + uw, glyph.v, color},
                          {left, top + glyph.height, glyph.u, glyph.v + vh, color},
                          {left + glyph.width, top + glyph.height, glyph.u + uw, glyph.v + vh, color}});
            penX += float(positions[i].x_advance) / 64;
        }
        context.prepare();
        context.setProgram(context.programAlphaTexture());
        context.setTexture(atlas);
        VLBenchmarkClientVertexArraysAt(quads.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(quads.size()));
        context.bindVertexBuffer();
    }
    hb_buffer_destroy(buffer);
    context.prepare();
}

// Fills the paragraph in the font and draws it.
void drawParagraph(VLFont& font) {
    VLOffscreenCanvas2DContext& context = **gContext;
    context.setProgram(context.programAlphaTexture());
    font.drawString(paragraph(), context, 0, 20, -1);
    context.flushBuffers();
}

void BM_FillTextFreshFont(benchmark::State& state) {
    for (auto _ : state) {
        VLFont font(arial(), true, 0, 1);
        drawParagraph(font);
    }
}

// As a runtime's fillText meets a fresh font: its cache made it after dropping the one before.
void BM_FillTextFreshFontOfACache(benchmark::State& state) {
    VLFontCache cache;
    for (auto _ : state) {
        cache.clear();
        drawParagraph(*cache.fontWithDescriptor(arial(), 1));
    }
}

void BM_HarfBuzzShapeParagraph(benchmark::State& state) {
    const std::unique_ptr<VLTextFont> font = platformFont();
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state)
        shapeAlone(*font, buffer, paragraph());
    hb_buffer_destroy(buffer);
}

void BM_MakeFont(benchmark::State& state) {
    for (auto _ : state) {
        VLFont font(arial(), true, 0, 1);
        benchmark::DoNotOptimize(font.style());
    }
}

void BM_OpenAtlas(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(VLGLTexture::createWithWidth(1024, 1024, GL_ALPHA));
}

void BM_DrawLaidOutParagraph(benchmark::State& state) {
    VLFont font(arial(), true, 0, 1);
    font.layoutForString(paragraph());
    for (auto _ : state)
        drawParagraph(font);
}

// A step's median beside the floor, with no goal of its own.
void printStep(const VLBenchmarkReporter& reporter, const char* label, const std::string& name,
               const std::string& floor) {
    const std::optional<double> step = reporter.median(name);
    const std::optional<double> peer = reporter.median(floor);
    if (step && peer)
        std::printf("  %s: %.2f ns: %.2fx the floor\n", label, *step, *step / *peer);
}

} // namespace

int main(int argc, char** argv) {
    std::shared_ptr<VLOffscreenCanvas2DContext> context =
        VLOffscreenCanvas2DContext::make(nullptr, 512, 64, {});
    if (!context->isValid() || !platformFont()) {
        std::fprintf(stderr, "no GL context or no Arial\n");
        return 1;
    }
    gContext = &context;
    VLBenchmarkInitializeInterleaved(argc, argv);
    VLBenchmarkRegisterProcessCPU("BM_HarfBuzzShape", BM_HarfBuzzShape, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_MeasureText", BM_MeasureText, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_FreeTypeRenderGlyphs", BM_FreeTypeRenderGlyphs, 20,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_FillTextFreshFont", BM_FillTextFreshFont, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_FreshFontSteps", BM_FreshFontSteps, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_FillTextFreshFontOfACache", BM_FillTextFreshFontOfACache, 20,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_HarfBuzzShapeParagraph", BM_HarfBuzzShapeParagraph, 20,
                                  benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_MakeFont", BM_MakeFont, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_OpenAtlas", BM_OpenAtlas, 20, benchmark::kMillisecond);
    VLBenchmarkRegisterProcessCPU("BM_DrawLaidOutParagraph", BM_DrawLaidOutParagraph, 20,
                                  benchmark::kMillisecond);
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("measuring 10,000 distinct short strings", "BM_MeasureText", "BM_HarfBuzzShape", 2);
    reporter.printRatio("filling 2,000 characters with a fresh font", "BM_FillTextFreshFont",
                        "BM_FreshFontSteps", 1.5);
    printStep(reporter, "the same with the fresh font from a cache that let the last one go",
              "BM_FillTextFreshFontOfACache", "BM_FreshFontSteps");
    printStep(reporter, "of which making the font", "BM_MakeFont", "BM_FreshFontSteps");
    printStep(reporter, "of which hb_shape of the paragraph alone", "BM_HarfBuzzShapeParagraph",
              "BM_FreshFontSteps");
    printStep(reporter, "of which opening a 1024 x 1024 alpha atlas, its memory reused", "BM_OpenAtlas",
              "BM_FreshFontSteps");
    printStep(reporter, "of which drawing the laid-out paragraph's quads", "BM_DrawLaidOutParagraph",
              "BM_FreshFontSteps");
    printStep(reporter, "FreeType rendering the distinct glyphs alone", "BM_FreeTypeRenderGlyphs",
              "BM_FreshFontSteps");
    benchmark::Shutdown();
    gContext = nullptr;
    context.reset();
    VLEGLContext::setCurrentContext(nullptr);
    return 0;
}
