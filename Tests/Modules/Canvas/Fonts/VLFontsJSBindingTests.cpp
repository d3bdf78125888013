/*
 * Tests the JavaScript font binding from two sides. Scripts in a test widget drive the native
 * fonts object through evaluate, and the fixture then reads the runtime's font face registry
 * inside perform to check faces and the change counter. Font loads finish on the fonts queue, so
 * tests sync that queue and settle the widget before reading posted messages. Other tests call the
 * static helpers _descriptorOfURL, _descriptorOfLocal and VLFontSourceDescription directly to
 * check data URL decoding and failure wording.
 */
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Canvas/Fonts/VLFontSourceDescription.h"
#include "Modules/Canvas/Fonts/VLFontsJSBinding.h"
#include "Modules/Canvas/Fonts/VLFontsQueue.h"
#include "Modules/Canvas/Text/VLFontFaceRegistry.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/Foundation/VLBase64.h"
#include "Tests/Support/VLTestFonts.h"
#include "Tests/Support/VLTestSignal.h"
#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// A widget with the native class as `native`, whose faces the test reads from the runtime's registry.
class VLFontsJSBindingTest : public testing::Test {
protected:
    // The third list names "done", the message that load callbacks below send through postMessage.
    VLTestWidget widget{{{"index.js", "var native = new VeltoRuntime.Fonts();"}}, {}, {"done"}};

    // The result is filled by reference inside perform, so this relies on perform finishing the
    // block before it returns.
    std::vector<VLFontFaceRef> activeFaces() {
        std::vector<VLFontFaceRef> faces;
        widget.perform([&] {
            auto context = widget.runtime()->engine()->bindingContextForScope("VeltoRuntime");
            faces = VLCanvasServices::fontFaceRegistry(context)->faces();
        });
        return faces;
    }
    // Tests compare this counter against a value read earlier, so each expected change shows as an
    // exact step such as before + 1.
    uint64_t generation() {
        uint64_t generation = 0;
        widget.perform([&] {
            auto context = widget.runtime()->engine()->bindingContextForScope("VeltoRuntime");
            generation = VLCanvasServices::fontFaceRegistry(context)->generation();
        });
        return generation;
    }
};

// Only the first 80 characters go into the failure output, because some URLs given here are about
// 89 million characters long.
std::string failureOfURL(const std::string& url) {
    std::string failure;
    EXPECT_EQ(nullptr, VLFontsJSBinding::_descriptorOfURL(url, {}, {}, failure)) << url.substr(0, 80);
    return failure;
}

} // namespace

// Weights are truncated and clamped to 1..1000, for example 300.9 becomes 300 and 5000 becomes
// 1000. A maximum below the minimum is raised to it, so 500, 300 gives 500, 500. Style 2.9 becomes
// 2, and -1 becomes 0. Non-numbers such as NaN, true or '700' give weight 1 and style 0, and a
// numeric family 5 becomes "5".
TEST_F(VLFontsJSBindingTest, SetFaceClampsWeightsAndReadsStyleNumbers) {
    // family, minimum, maximum, style as the script gives them → what the face holds.
    const std::vector<std::tuple<std::string, std::string, int32_t, int32_t, int64_t>> cases = {
        {"'Brand', 300.9, 700.2, 1", "Brand", 300, 700, 1},
        {"'Brand', 0, 5000, 2.9", "Brand", 1, 1000, 2},
        {"5, NaN, NaN, 3", "5", 1, 1, 0},
        {"'Brand', 500, 300, -1", "Brand", 500, 500, 0},
        {"'Brand', true, '700', '1'", "Brand", 1, 1, 0},
    };
    // Clearing first leaves exactly one face each round, and the trailing '' gives evaluate a
    // plain result.
    for (const auto& [arguments, family, minimum, maximum, style] : cases) {
        widget.evaluate("native.clearFaces(); var id = native.createFace(); native.setFace(id, " + arguments +
                        "); native.addFace(id); ''");
        const std::vector<VLFontFaceRef> faces = activeFaces();
        ASSERT_EQ(1u, faces.size()) << arguments;
        EXPECT_EQ(family, faces[0]->family()) << arguments;
        EXPECT_EQ(minimum, faces[0]->minimumWeight()) << arguments;
        EXPECT_EQ(maximum, faces[0]->maximumWeight()) << arguments;
        EXPECT_EQ(style, faces[0]->style()) << arguments;
    }
    // Four arguments, an unknown face or an identifier that is no number change nothing.
    widget.evaluate("native.setFace(id, 'Other', 100, 200); native.setFace(99, 'Other', 100, 200, 0);"
                    "native.setFace(String(id), 'Other', 100, 200, 0); ''");
    // The family set by the last case survives, so none of the three calls above took effect.
    EXPECT_EQ("Brand", activeFaces()[0]->family());
}

TEST_F(VLFontsJSBindingTest, LoadsThrowForBadArgumentsAndReleasingKeepsActiveFaces) {
    // The four calls each break one rule: a missing callback, an id never created, an object
    // instead of a function, and an id given as a string. Mapping each throw to its name and
    // message lets one string check them all.
    EXPECT_EQ("Error: loadFace(id, sources, callback) takes a face, a list of sources and a function|"
              "Error: loadFace(id, sources, callback) takes a face, a list of sources and a function|"
              "Error: loadFaceData(id, bytes, callback) takes a face, bytes and a function|"
              "Error: loadFaceData(id, bytes, callback) takes a face, bytes and a function",
              widget.evaluate(R"(var id = native.createFace();
                  [() => native.loadFace(id, []), () => native.loadFace(id + 1, [], () => {}),
                   () => native.loadFaceData(id, new Uint8Array(1), {}), () => native.loadFaceData('1', new Uint8Array(1), () => {})]
                  .map(call => { try { call(); return 'returned'; } catch (e) { return e.name + ': ' + e.message; } }).join('|'))"));
    // An active face stays known when released; a face outside the registry is forgotten.
    EXPECT_EQ("[1] null null", widget.evaluate(R"(native.addFace(id); native.releaseFace(id);
        native.setFace(id, 'A', 400, 400, 0);
        var other = native.createFace(); native.setFace(other, 'B', 400, 400, 0);
        native.releaseFace(other); native.addFace(other);
        [native.matchFaces('12px A, B, A'), native.matchFaces('A'), native.matchFaces(12)].map(JSON.stringify).join(' '))"));
}

// Only real changes count: a finished load, a weight change on the loaded face, and one deletion.
// The second deleteFace and clearFaces on an empty registry add nothing.
TEST_F(VLFontsJSBindingTest, TheGenerationRisesOnceALoadedFaceChanges) {
    widget.evaluate(R"(var id = native.createFace(); native.setFace(id, 'Brand', 400, 400, 0);
        native.addFace(id); '')");
    // Read before the load starts: it may finish before this thread looks again.
    const uint64_t before = generation();
    widget.evaluate(R"(
        // A sparse list of the largest length is read by what it holds.
        var sources = [{}, 'DejaVu Sans Mono'];
        sources.length = 4294967295;
        sources[7] = {local: 'DejaVu Sans Mono'};
        sources.other = {url: 'missing.ttf'};
        native.loadFace(id, sources, error => postMessage('done', String(error))); '')");
    // Waiting on the fonts queue lets the queued load work finish; settle then delivers its
    // callback to the script.
    VLFontsQueue()->sync([] {});
    widget.settle();
    ASSERT_EQ(1u, widget.messages().size());
    // The callback posts String(error), so a load without an error arrives as the text "null".
    EXPECT_EQ(VLValue("null"), widget.messages()[0].second);
    EXPECT_EQ(before + 1, generation());
    ASSERT_EQ(1u, activeFaces().size());
    // The loaded face now carries a platform font descriptor.
    EXPECT_TRUE(activeFaces()[0]->fontDescriptor());
    widget.evaluate("native.setFace(id, 'Brand', 300, 300, 0); ''");
    EXPECT_EQ(before + 2, generation());
    widget.evaluate("native.deleteFace(id); native.deleteFace(id); native.clearFaces(); ''");
    EXPECT_EQ(before + 3, generation());
}

TEST(VLFontsJSBindingTerminationTest, ARuntimeTerminatedWhileAFontLoadsGetsNoCallback) {
    const std::shared_ptr<const VLData> mono =
        VLTestFontData("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    VLTestWidget widget({{"index.js", "var native = new VeltoRuntime.Fonts();"},
                         {"mono.ttf", std::string(mono->begin(), mono->end())}},
                        {}, {"done"});
    // The fonts queue waits while a 20 MB font is handed over and the runtime terminates.
    VLTestSignal holding, release;
    // Holding the fonts queue makes the load wait behind this block, so the runtime is terminated
    // while the load is still pending.
    VLFontsQueue()->async([&] {
        holding.raise();
        (void)release.wait();
    });
    ASSERT_TRUE(holding.wait());
    // The 20 MB buffer holds the font at its start and zeros after it.
    widget.evaluate(R"(var id = native.createFace();
        var bytes = new Uint8Array(20 * 1048576);
        bytes.set(require('fs').readFileSync('mono.ttf'));
        native.loadFaceData(id, bytes, error => postMessage('done', String(error))); '')");
    widget.runtime()->terminate();
    release.raise();
    // Draining the queue and settling before the check means an absent message really is a dropped
    // callback, not a late one.
    VLFontsQueue()->sync([] {});
    widget.settle();
    EXPECT_TRUE(widget.messages().empty());
}

TEST(VLFontSourceLoadingTests, DataURLsDecodeInBothFormsAndOverlongOnesAreRefusedUndecoded) {
    const std::shared_ptr<const VLData> font = VLTestFontData("inter-latin-400-normal.woff2");
    std::string base64 = VLBase64Encode(*font);
    // Line breaks and stray characters are skipped, and "+" may come percent-encoded.
    base64.insert(40, "\n  ");
    // Only the first '+', if there is one, is replaced.
    const size_t plus = base64.find('+');
    if (plus != std::string::npos)
        base64.replace(plus, 1, "%2B");
    std::string percent;
    // Each byte is written with an uppercase high digit and a lowercase low one, for example 0xAB
    // as "%Ab", so the decoder must accept both cases.
    for (uint8_t byte : *font) {
        percent += '%';
        percent += "0123456789ABCDEF"[byte >> 4];
        percent += "0123456789abcdef"[byte & 15];
    }
    // The scheme, media type and base64 marker are matched without regard to case.
    for (const std::string& url : {"data:font/woff2;base64," + base64, "DATA:Font/WOFF2;BASE64," + base64,
                                   "data:font/woff2," + percent}) {
        std::string failure;
        const VLPlatformFontDescriptorRef descriptor =
            VLFontsJSBinding::_descriptorOfURL(url, {}, {}, failure);
        ASSERT_NE(nullptr, descriptor) << failure;
        EXPECT_EQ("Inter", descriptor->familyName());
    }
    std::string overlong = "data:font/woff2;base64," + base64;
    // Padding with 'A' to 89479509 characters makes the payload decode to a little over 64 MiB (64
    // × 1048576 bytes).
    overlong.resize(89479509, 'A');
    // The failure names the URL cut to its first 64 characters, followed by an ellipsis.
    const std::string shown = "Can't load the font " + overlong.substr(0, 64) + "…: ";
    EXPECT_EQ(shown + "a font can be at most 64 MB", failureOfURL(overlong));
}

TEST(VLFontSourceLoadingTests, MessagesNameTheSourceShortened) {
    // Up to 64 UTF-16 units are shown, and a longer source gets "…". A surrogate pair that would
    // straddle unit 64 is dropped whole: 63 'a' plus the pair is 65 units and is cut to 63. With
    // 62 'a', the pair ends exactly at 64 and is kept.
    const std::string pair = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(64, 'a') + "…"},
        {std::string(63, 'a') + pair + "b", std::string(63, 'a') + "…"},
        {std::string(62, 'a') + pair + "b", std::string(62, 'a') + pair + "…"},
        {std::string(63, 'a') + pair + std::string(300, 'b'), std::string(63, 'a') + "…"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(shown, VLFontSourceDescription(text)) << text;
    // The scheme is matched without regard to case, so "HTTPS" still gets the network message.
    EXPECT_EQ("Can't load the font ftp://h/a.ttf: the file doesn't exist", failureOfURL("ftp://h/a.ttf"));
    EXPECT_EQ(
        "Can't load the font HTTPS://h/a.ttf: fonts aren't loaded from the network, fetch() the file and "
        "give the FontFace its bytes",
        failureOfURL("HTTPS://h/a.ttf"));
    std::string failure;
    EXPECT_EQ(nullptr, VLFontsJSBinding::_descriptorOfLocal("", failure));
    EXPECT_EQ("Can't load the font local(): no installed font has that name", failure);
    // Installed font names are matched without regard to case.
    EXPECT_NE(nullptr, VLFontsJSBinding::_descriptorOfLocal("DEJAVUSANSMONO-BOLD", failure));
}
