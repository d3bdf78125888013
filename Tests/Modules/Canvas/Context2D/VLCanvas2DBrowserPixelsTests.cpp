/*
 * Replays canvas 2D scenes in script and compares the pixels they read with the values a browser
 * gives. The widget launches with kPrelude as its index.js. For each scene, kNewCanvas makes a
 * fresh canvas and empties `reads`. Each part of the scene runs in turn, and the canvas's screen
 * context is presented before every part but the first. The collected reads are then parsed from
 * text and compared in order, within two levels per channel.
 */
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Modules/Canvas/Context2D/VLCanvas2DScreenRenderingContext.h"
#include "Modules/Canvas/Element/VLCanvasJSBinding.h"
#include "Tests/Support/VLCanvasWidgetTest.h"
#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace BrowserPixels {

using Pixel = std::array<int, 4>;

constexpr Pixel kNone = {0, 0, 0, 0};
constexpr Pixel kBlack = {0, 0, 0, 255};
constexpr Pixel kRed = {255, 0, 0, 255};
// CSS 'green' is rgb(0, 128, 0), hence 128 and not 255.
constexpr Pixel kGreen = {0, 128, 0, 255};
constexpr Pixel kBlue = {0, 0, 255, 255};

// A scene drawn with `ctx` on a fresh 200 × 200 canvas `c`, in parts with the canvas presented between
// them; read(x, y) notes a pixel as getImageData gives it. `reads` are the pixels a browser gives.
struct Scene {
    std::string name;
    // Each part runs in a function of its own, so `const` names declared in one part do not reach
    // the next.
    std::vector<std::string> parts;
    // One entry per read call, in the order the calls run.
    std::vector<Pixel> reads;
};

// The scripts' helpers: a canvas of 32 × 32 pixels filled by a drawing function, and the reads.
constexpr char kPrelude[] = R"(
globalThis.w = new Velto.Window({ style: { left: 0, top: 0, width: 220, height: 220 } });
w.show();
globalThis.image32 = draw => {
    const image = new Velto.Canvas();
    image.width = 32;
    image.height = 32;
    draw(image.getContext('2d'));
    return image;
};
globalThis.read = (x, y) => reads.push(Array.from(ctx.getImageData(x, y, 1, 1).data).join(','));
)";

// Removes the previous scene's canvas, if there is one, before adding a new one and emptying
// reads, so each scene starts blank and reads only its own pixels.
constexpr char kNewCanvas[] = R"(
if (globalThis.c) c.remove();
globalThis.c = new Velto.Canvas({ style: { position: 'absolute', left: 0, top: 0, width: 200, height: 200 } });
c.width = 200;
c.height = 200;
w.appendChild(c);
globalThis.ctx = c.getContext('2d');
globalThis.reads = [];
)";

// Every operation that draws through a layer.
constexpr const char* kLayeredOperations[] = {
    "copy",       "source-in",  "destination-in", "source-out", "destination-atop", "lighten",
    "darker",     "darken",     "multiply",       "screen",     "overlay",          "color-dodge",
    "color-burn", "hard-light", "soft-light",     "difference", "exclusion",        "hue",
    "saturation", "color",      "luminosity",
};

// Sixteen strokes, every other one drawn under the operation, each on a cleared canvas: every source-over
// one shows.
Scene strokesAfter(const std::string& operation) {
    // Even i draw source-over and read the line's centre; odd i draw under the operation and are
    // cleared by the next pass. 16 passes give 8 reads, each 0.8 × 255 = 204 alpha.
    return {"translucent strokes after " + operation,
            {"for (let i = 0; i < 16; i++) {\n"
             "    ctx.clearRect(0, 0, 200, 200);\n"
             "    ctx.globalCompositeOperation = i % 2 ? '" +
             operation +
             "' : 'source-over';\n"
             "    ctx.strokeStyle = 'rgba(200,100,0,0.8)';\n"
             "    ctx.lineWidth = 6;\n"
             "    ctx.beginPath(); ctx.moveTo(30, 100); ctx.lineTo(170, 100); ctx.stroke();\n"
             "    if (i % 2 == 0) read(100, 100);\n"
             "}"},
            std::vector<Pixel>(8, Pixel{200, 100, 0, 204})};
}

// A gradient of one colour, drawn, presented or read, and drawn again.
Scene oneColourGradient(const std::string& name, const std::string& alpha, bool presents, Pixel red) {
    // Both stops are red, so the gradient fills flat red; globalAlpha 0.5 gives 0.5 × 255 = 127.5,
    // expected as 128.
    const std::string draw = "ctx.globalAlpha = " + alpha +
                             ";\nconst g = ctx.createLinearGradient(0, 0, 100, 0);\n"
                             "g.addColorStop(0, 'red'); g.addColorStop(1, 'red');\n"
                             "ctx.fillStyle = g; ctx.fillRect(0, 0, 100, 100);\n";
    // No fillStyle is set here: the redraw reuses the gradient and globalAlpha that `draw` left in
    // the context's state.
    const std::string again = "ctx.clearRect(0, 0, 200, 200);\nctx.fillRect(0, 0, 100, 100);\nread(50, 50);";
    // When presenting, draw and redraw are separate parts and only the redraw is read. Otherwise a
    // single part reads after the first draw as well, so two reads are expected.
    if (presents)
        return {name, {draw, again}, {red}};
    return {name, {draw + "read(50, 50);\n" + again}, {red, red}};
}

std::vector<Scene> scenes() {
    std::vector<Scene> all;
    for (const char* operation : kLayeredOperations)
        all.push_back(strokesAfter(operation));
    // For the putImageData dirty rectangles, (10, 10, 20, 20) at (50, 50) covers canvas 60–80, so
    // 70 is blue and 55 and 90 stay green. (30, 30, -20, -20) normalises to (10, 10, 20, 20),
    // which covers 10–30 at the origin. (-10, 90, 30, 30) is cut to the data, x 0–20 and y 90–100,
    // which puts it at canvas x 100–120 and y 190–200.
    const std::vector<Scene> others = {
        {"a shadow carries the fill colour's alpha; a transparent fill casts none",
         {"ctx.shadowColor = 'rgb(255,0,0)'; ctx.shadowOffsetY = 80;\n"
          "ctx.fillStyle = 'rgba(0,0,255,0.1)'; ctx.fillRect(50, 10, 100, 60);\n"
          "read(100, 120); read(100, 40);\n"
          "ctx.clearRect(0, 0, 200, 200);\n"
          "ctx.fillStyle = 'transparent'; ctx.fillRect(50, 10, 100, 60); read(100, 120);"},
         {{255, 0, 0, 26}, {0, 0, 255, 26}, kNone}},
        {"a shadow carries the stroke colour's alpha",
         {"ctx.shadowColor = 'rgb(255,0,0)'; ctx.shadowOffsetY = 80;\n"
          "ctx.strokeStyle = 'rgba(0,0,255,0.2)'; ctx.lineWidth = 20;\n"
          "ctx.beginPath(); ctx.moveTo(20, 40); ctx.lineTo(180, 40); ctx.stroke(); read(100, 120);"},
         {{255, 0, 0, 51}}},
        {"a shadow carries a gradient's alpha at each pixel",
         {"ctx.shadowColor = 'rgb(255,0,0)'; ctx.shadowOffsetY = 80;\n"
          "const g = ctx.createLinearGradient(0, 0, 200, 0);\n"
          "g.addColorStop(0, 'rgba(0,0,255,0)'); g.addColorStop(1, 'rgba(0,0,255,1)');\n"
          "ctx.fillStyle = g; ctx.fillRect(0, 10, 200, 60); read(50, 120); read(150, 120);"},
         {{255, 0, 0, 64}, {255, 0, 0, 192}}},
        {"a shadow carries a pattern's alpha; an image's ignores the fill colour",
         {"const image = image32(i => { i.fillStyle = 'rgba(0,128,0,0.4)'; i.fillRect(0, 0, 32, 32); });\n"
          "ctx.shadowColor = 'rgb(255,0,0)'; ctx.shadowOffsetY = 80;\n"
          "ctx.fillStyle = ctx.createPattern(image, 'repeat'); ctx.fillRect(20, 10, 60, 60); read(50, 120);\n"
          "ctx.fillStyle = 'rgba(0,0,0,0.1)';\n"
          "ctx.drawImage(image32(i => { i.fillStyle = 'blue'; i.fillRect(0, 0, 32, 32); }), 120, 10);\n"
          "read(130, 100);"},
         {{255, 0, 0, 102}, kRed}},
        {"putImageData ignores the clip",
         {"ctx.beginPath(); ctx.rect(0, 0, 100, 200); ctx.clip();\n"
          "const d = ctx.createImageData(200, 200);\n"
          "for (let i = 0; i < d.data.length; i += 4) { d.data[i + 2] = 255; d.data[i + 3] = 255; }\n"
          "ctx.putImageData(d, 0, 0); read(50, 100); read(150, 100);"},
         {kBlue, kBlue}},
        {"putImageData puts only the dirty rectangle, normalised and cut to the data",
         {"ctx.fillStyle = 'green'; ctx.fillRect(0, 0, 200, 200);\n"
          "const d = ctx.createImageData(100, 100);\n"
          "for (let i = 0; i < d.data.length; i += 4) { d.data[i + 2] = 255; d.data[i + 3] = 255; }\n"
          "ctx.putImageData(d, 50, 50, 10, 10, 20, 20); read(70, 70); read(55, 55); read(90, 90);\n"
          "ctx.putImageData(d, 0, 0, 30, 30, -20, -20); read(15, 15); read(5, 5); read(35, 35);\n"
          "ctx.putImageData(d, 100, 100, -10, 90, 30, 30); read(110, 195); read(125, 195); read(110, 185);"},
         {kBlue, kGreen, kGreen, kBlue, kGreen, kGreen, kBlue, kGreen, kGreen}},
        {"drawImage cuts a source rectangle past the image and the destination with it",
         {"const image = image32(i => { i.fillStyle = 'blue'; i.fillRect(0, 0, 32, 32); });\n"
          "ctx.drawImage(image, 16, 0, 32, 32, 0, 0, 100, 100); read(25, 25); read(75, 25);"},
         {kBlue, kNone}},
        {"drawImage with negative sizes draws the image unmirrored at the normalised place",
         {"const image = image32(i => {\n"
          "    i.fillStyle = 'red'; i.fillRect(0, 0, 16, 32); i.fillStyle = 'blue'; i.fillRect(16, 0, 16, "
          "32);\n"
          "});\n"
          "ctx.drawImage(image, 100, 0, -50, 50); read(60, 25); read(90, 25); read(110, 25);\n"
          "ctx.drawImage(image, 32, 0, -32, 32, 0, 100, 64, 64); read(10, 120); read(50, 120);"},
         {kRed, kBlue, kNone, kRed, kBlue}},
        {"lineDashOffset shifts by any offset, negative or past 50, modulo the pattern",
         {"ctx.setLineDash([10, 10]); ctx.lineWidth = 6;\n"
          "for (const offset of [-5, 55, 50]) {\n"
          "    ctx.clearRect(0, 0, 200, 200);\n"
          "    ctx.lineDashOffset = offset;\n"
          "    ctx.beginPath(); ctx.moveTo(0, 100); ctx.lineTo(200, 100); ctx.stroke();\n"
          "    read(2, 100); read(10, 100); read(20, 100);\n"
          "}"},
         {kNone, kBlack, kNone, kNone, kBlack, kNone, kNone, kBlack, kNone}},
        oneColourGradient("a gradient of one colour after a read", "1", false, kRed),
        oneColourGradient("a gradient of one colour after a present", "1", true, kRed),
        oneColourGradient("a translucent gradient of one colour after a read", "0.5", false,
                          {255, 0, 0, 128}),
        oneColourGradient("a translucent gradient of one colour after a present", "0.5", true,
                          {255, 0, 0, 128}),
    };
    all.insert(all.end(), others.begin(), others.end());
    return all;
}

// Splits at whitespace, then reads each 'r,g,b,a' word as four ints, with the commas taken by
// `comma`. If a word fails partway, the channels not yet read stay 0 from Pixel{}.
std::vector<Pixel> parsedReads(const std::string& text) {
    std::vector<Pixel> pixels;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        Pixel pixel{};
        char comma = 0;
        std::istringstream(word) >> pixel[0] >> comma >> pixel[1] >> comma >> pixel[2] >> comma >> pixel[3];
        pixels.push_back(pixel);
    }
    return pixels;
}

// Formats each pixel as "(r,g,b,a) " for the failure message.
std::string printed(const std::vector<Pixel>& pixels) {
    std::string text;
    for (const Pixel& p : pixels)
        text += "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                std::to_string(p[3]) + ") ";
    return text;
}

// Within two levels: a browser and the GPU round premultiplied colour apart.
bool near(const std::vector<Pixel>& actual, const std::vector<Pixel>& expected) {
    // A different count fails outright, so a missing or extra read is never excused by the
    // tolerance.
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i)
        for (size_t channel = 0; channel < 4; ++channel)
            if (std::abs(actual[i][channel] - expected[i][channel]) > 2)
                return false;
    return true;
}

class VLCanvas2DBrowserPixelsTest : public VLCanvasWidgetTest {};

// Scenes whose pixels a browser's canvas gave otherwise; each was a fault of its own.
TEST_F(VLCanvas2DBrowserPixelsTest, ScenesGiveTheBrowsersPixels) {
    // The prelude runs once at launch and defines w, image32 and read on globalThis for every
    // scene.
    VLTestWidget widget(std::map<std::string, std::string>{{"index.js", kPrelude}});
    ASSERT_EQ(widget.launchError(), nullptr);
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        widget.evaluate(kNewCanvas);
        for (size_t part = 0; part < scene.parts.size(); ++part) {
            // Presenting before each later part makes that part draw on a canvas that has already
            // been presented once.
            if (part > 0) {
                widget.inspect("c", [](JSContextRef ctx, JSValueRef value) {
                    // Gets the native canvas object behind the script's global `c`.
                    auto* canvas = VLJSBindingGetObjectOfClass<VLCanvasJSBinding>(ctx, value);
                    ASSERT_NE(canvas, nullptr);
                    auto context = std::dynamic_pointer_cast<VLCanvas2DScreenRenderingContext>(
                        canvas->renderingContext());
                    ASSERT_NE(context, nullptr);
                    EXPECT_TRUE(context->present());
                });
            }
            // The comma expression yields 'drawn' only when the part runs to its end.
            EXPECT_EQ(widget.evaluate("(() => {\n" + scene.parts[part] + "\n})(), 'drawn'"), "drawn");
        }
        // read joins each pixel's channels with commas and this joins the reads with spaces, the
        // form parsedReads splits.
        const std::vector<Pixel> reads = parsedReads(widget.evaluate("reads.join(' ')"));
        EXPECT_TRUE(near(reads, scene.reads))
            << "read " << printed(reads) << "\nnot " << printed(scene.reads);
    }
}

} // namespace BrowserPixels
