#include "Tests/Tools/velto/VLVeltoProcess.h"
#include "Tests/Tools/velto/VLVeltoScreenshot.h"

#include "Tests/Support/VLTemporaryDirectory.h"
#include "Tests/Support/VLTestDigest.h"
#include "Tests/Support/VLTestFonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string canvasPackage(const std::string& name) {
    return std::string(VELTO_FIXTURES) + "/canvas/" + name;
}

// The fonts package in a folder of its own with the fonts it loads, every file with its digest but
// tampered.ttf, whose digest is wrong. huge.ttf is 100 MB, sparse, and never read.
class FontsPackage {
public:
    FontsPackage() {
        namespace fs = std::filesystem;
        fs::copy(canvasPackage("fonts"), _folder.path(), fs::copy_options::recursive);
        const fs::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
        fs::copy_file(mono, _folder / "mono.ttf");
        fs::copy_file(mono, _folder / "tampered.ttf");
        fs::copy_file(VLTestFontPath("inter-latin-wght-normal.woff2"), _folder / "inter.woff2");
        std::ofstream(_folder / "huge.ttf").put(0);
        fs::resize_file(_folder / "huge.ttf", 100 * 1048576);
        std::string digests;
        for (const fs::directory_entry& entry : fs::directory_iterator(_folder.path())) {
            const std::string name = entry.path().filename();
            const bool wrong = name == "tampered.ttf" || name == "huge.ttf";
            digests +=
                (digests.empty() ? "{\"" : ",\"") + name + "\":\"" +
                (wrong ? std::string(64, '0') : VLTestSHA256Hex(VLVeltoProcess::contentsOf(entry.path()))) +
                "\"";
        }
        _digests = digests + "}";
    }
    std::string arguments() const {
        return "--payload 'packageDigests=" + _digests + "' '" + _folder.path().string() + "'";
    }

private:
    VLTemporaryDirectory _folder;
    std::string _digests;
};

} // namespace

// Canvas classes that need no GPU, run as a widget runs them; each package prints what it saw.
TEST(VLCanvasScriptTests, Path2DChecksItsArgumentsAsTheContextWill) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + canvasPackage("path2d") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, VLVeltoProcess::contentsOf(canvasPackage("path2d") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

// The canvas element's sizes, contexts, stand-ins, handlers and frame events, on llvmpipe.
TEST(VLCanvasScriptTests, TheCanvasElementAnswersAsItsScriptExpects) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + canvasPackage("element") + "'");
    EXPECT_EQ(outcome.status, 0);
    const std::string out = VLVeltoProcess::withoutLogTimes(outcome.out);
    EXPECT_EQ(out, VLVeltoProcess::contentsOf(canvasPackage("element") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

// The 2D context's members read their arguments, check their counts and forward, on llvmpipe: pixels
// read back, answers, warnings and error texts.
TEST(VLCanvasScriptTests, The2DContextReadsItsArgumentsAndForwardsThem) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + canvasPackage("context2d") + "'");
    EXPECT_EQ(outcome.status, 0);
    const std::string out = VLVeltoProcess::withoutLogTimes(outcome.out);
    EXPECT_EQ(out, VLVeltoProcess::contentsOf(canvasPackage("context2d") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

// The 2D context's text members: the font and spacing settings read back, the metrics of the empty
// string on each baseline, alignment's shift of the ink box, and 1em of tracking at 20 px.
TEST(VLCanvasScriptTests, TextSettingsAndMetricsReadBackAsTheScriptExpects) {
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + canvasPackage("text") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
              VLVeltoProcess::contentsOf(canvasPackage("text") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}

// Six blue windows 120 × 40 at x 100, from y 100 every 50 points, each with a red 40 × 20 canvas at
// 10,10: opaque canvases show black there (the third laid out 80 wide after its first frame), the
// transparent one and the one without a context show the red. The run ends once the widget has settled,
// its windows open.
TEST(VLCanvasScriptTests, CanvasesAppearInTheScreenshotOverTheirComponents) {
    const VLVeltoScreenshot shot("--timeout 600 --payload 'allowedWindowTypes=[\"widget\"]' '" +
                                 canvasPackage("screenshot") + "'");
    EXPECT_EQ(shot.outcome().status, 0);
    EXPECT_EQ(shot.outcome().err, "");
    using Pixel = VLVeltoScreenshot::Pixel;
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    std::vector<VLVeltoScreenshot::Point> points;
    const Pixel inside[] = {black, black, black, red, red, black};
    for (uint32_t window = 0; window < 6; ++window) {
        const uint32_t top = 100 + window * 50;
        for (auto [x, y] : {std::pair{110u, 10u}, {149u, 29u}, {130u, 20u}})
            points.push_back({x, top + y, inside[window]});
        points.push_back({105, top + 20, blue});
        points.push_back({130, top + 35, blue});
        points.push_back({180, top + 20, window == 2 ? black : blue});
        points.push_back({191, top + 20, blue});
    }
    shot.expectColours(points);
}

// Font faces load from bytes, package files, data and blob URLs and installed fonts, or reject their
// `loaded` with a DOMException saying why; loaded faces added to `fonts` serve the context's fonts by
// family, weight and style, and stop serving them once deleted.
TEST(VLCanvasScriptTests, FontFacesLoadOrSayWhyAndServeTheContextsFonts) {
    const FontsPackage package;
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run " + package.arguments());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
              VLVeltoProcess::contentsOf(canvasPackage("fonts") + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}
