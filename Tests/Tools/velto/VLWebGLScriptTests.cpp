#include "Tests/Tools/velto/VLVeltoProcess.h"
#include "Tests/Tools/velto/VLVeltoScreenshot.h"

#include "Tests/Support/VLTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

std::string webGLPackage(const std::string& name) {
    return std::string(VELTO_FIXTURES) + "/webgl/" + name;
}

struct ScriptCase {
    const char* package;
    const char* what;
    // Before the package: a longer deadline for a sweep, whose thousands of calls take seconds under the
    // sanitizers of the checked build.
    const char* options = "";
};

void expectPackagesPrintWhatTheyExpect(std::initializer_list<ScriptCase> cases) {
    for (const ScriptCase& script : cases) {
        SCOPED_TRACE(script.what);
        const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run(std::string("run ") + script.options +
                                                                    "'" + webGLPackage(script.package) + "'");
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
                  VLVeltoProcess::contentsOf(webGLPackage(script.package) + "/expected.txt"));
        EXPECT_EQ(outcome.err, "");
    }
}

// Runs the package with a library's built file from the cache copied beside it.
void expectPackageWithLibraryPrintsWhatItExpects(const std::string& package, const std::string& libraryFile,
                                                 const std::string& options = "") {
    namespace fs = std::filesystem;
    const VLTemporaryDirectory folder;
    fs::copy(webGLPackage(package), folder.path(), fs::copy_options::recursive);
    fs::copy_file(libraryFile, folder / fs::path(libraryFile).filename());
    const VLVeltoProcess::Outcome outcome =
        VLVeltoProcess::run("run " + options + "'" + folder.path().string() + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VLVeltoProcess::withoutLogTimes(outcome.out),
              VLVeltoProcess::contentsOf(webGLPackage(package) + "/expected.txt"));
}

} // namespace

// WebGL packages run as a widget runs them, on llvmpipe, each printing what it saw: the class (its
// object, its 136 methods and 309 constants against WebGL 1.0's, how each kind of argument is read,
// short and foreign calls), a textured triangle, frames cleared after each present, a sweep of every
// method with hostile arguments on a shown canvas presenting after each method's calls that neither
// throws nor converts any of them, and a WebGL canvas drawn upright into a 2D one, before and after its
// frame is presented; WebGL 1's extensions on llvmpipe (the list, names, classes and constants, vertex
// array objects, instanced draws, ASTC's profiles); draws refused past the data of their buffers; and
// shaders that would end the process or take gigabytes refused at compile with their reason, in both
// versions, while shaders within the bounds draw.
TEST(VLWebGLScriptTests, WebGLPackagesPrintWhatTheirScriptsExpect) {
    expectPackagesPrintWhatTheyExpect({
        {"class", "the WebGLRenderingContext class"},
        {"triangle", "a textured triangle"},
        {"frames", "frames cleared after each present"},
        {"sweep", "every method with hostile arguments", "--timeout 120 "},
        {"into2d", "a WebGL canvas drawn into a 2D canvas"},
        {"extensions", "WebGL 1's extensions"},
        {"shaders", "shaders past WebGL's bounds refused, and shaders within them drawing"},
        {"draws", "draws checked against their buffers"},
    });
}

// WebGL 2 packages: the class (its object, its 224 methods and 572 constants against the published lists,
// calls across the two classes), its own argument rules a case a line, a scene of a vertex array, a uniform
// block, an immutable texture and two instances, a sweep of every method but clientWaitSync with 0 to 12
// hostile arguments on a shown, presenting canvas, and shown canvases that present, clear and are drawn
// into a 2D canvas whatever read and draw buffers, pack state and discard their script left.
TEST(VLWebGLScriptTests, WebGL2PackagesPrintWhatTheirScriptsExpect) {
    expectPackagesPrintWhatTheyExpect({
        {"class2", "the WebGL2RenderingContext class"},
        {"edges2", "WebGL 2's argument rules"},
        {"scene2", "a WebGL 2 scene"},
        {"sweep2", "every WebGL 2 method with hostile arguments", "--timeout 120 "},
        {"present2", "presents whatever state the script left"},
    });
}

// regl 2.1.1 on a WebGL canvas: it clears blue, draws a red triangle over the lower-left half with
// createREGL({gl}) and reads it back with regl.read(). The package is the fixture with regl's built file
// from the cache beside it.
TEST(VLWebGLScriptTests, ReglDrawsAndReadsBackThroughTheContext) {
    expectPackageWithLibraryPrintsWhatItExpects("regl", std::string(VELTO_REGL_DIR) + "/regl.js");
}

// twgl.js 7.0.0 on a WebGL 2 canvas draws the scene of the scene2 package with its helpers (program, vertex
// array and uniform block infos, a texture from a typed array) and reads it back.
TEST(VLWebGLScriptTests, TwglDrawsAWebGL2SceneAndReadsItBack) {
    expectPackageWithLibraryPrintsWhatItExpects("twgl", std::string(VELTO_TWGL_DIR) + "/twgl.js");
}

// three.js 0.162 builds its materials' programs (lights with shadows, fog; each material plain, morphed,
// skinned and instanced) on WebGL 1 and 2: all 95 compile and link in WebGL 2. In WebGL 1 the shaders
// where three.js itself writes past GLSL ES 1.00 are refused with the reason: textureSize in its
// skinning, fwidth without the derivatives extension in the toon material, and a loop that GLSL ES 1.00's
// appendix A does not allow in the physical material. The longer deadline is for the checked build.
TEST(VLWebGLScriptTests, ThreeJsMaterialsCompileAndLink) {
    expectPackageWithLibraryPrintsWhatItExpects("three", std::string(VELTO_THREE_DIR) + "/three.js",
                                                "--timeout 300 ");
}

// Four blue windows 120 × 40 at x 100, from y 100 every 50 points, each with a 40 × 20 WebGL canvas at
// 10,10: cleared red it covers its component's frame; a triangle over its lower-left half shows there,
// upright; without alpha a transparent clear shows opaque black; with antialias the red shows.
TEST(VLWebGLScriptTests, WebGLCanvasesAppearInTheScreenshotUpright) {
    const VLVeltoScreenshot shot("--timeout 600 --payload 'allowedWindowTypes=[\"widget\"]' '" +
                                 webGLPackage("screenshot") + "'");
    EXPECT_EQ(shot.outcome().status, 0);
    EXPECT_EQ(shot.outcome().err, "");
    using Pixel = VLVeltoScreenshot::Pixel;
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    std::vector<VLVeltoScreenshot::Point> points;
    const Pixel canvasColours[] = {red, blue, black, red};
    for (uint32_t window = 0; window < 4; ++window) {
        const uint32_t top = 100 + window * 50;
        // The corners of the canvas and its middle, but for the triangle's canvas, which is clear there.
        if (window != 1) {
            for (auto [x, y] : {std::pair{110u, 10u}, {149u, 10u}, {110u, 29u}, {149u, 29u}, {130u, 20u}})
                points.push_back({x, top + y, canvasColours[window]});
        }
        // Around it, the window.
        points.push_back({105, top + 20, blue});
        points.push_back({130, top + 35, blue});
        points.push_back({151, top + 20, blue});
    }
    // The triangle: its lower-left half green, the upper right the window's blue.
    for (auto [x, y] : {std::pair{111u, 178u}, {112u, 170u}, {125u, 175u}, {140u, 178u}})
        points.push_back({x, y, green});
    for (auto [x, y] : {std::pair{148u, 161u}, {140u, 163u}, {125u, 161u}})
        points.push_back({x, y, blue});
    shot.expectColours(points);
}
