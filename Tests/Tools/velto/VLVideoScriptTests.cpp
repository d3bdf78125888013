#include "Tests/Tools/velto/VLVeltoProcess.h"

#include <gtest/gtest.h>

#include <string>

// Each package under Fixtures/video prints what its videos do; the output must be its expected.txt
// exactly. The events package plays a real 3 s clip to its end; the frames package draws it, paused,
// into a 2D canvas, and the webgl package uploads it into a WebGL texture and reads it back; the first-draw
// package draws a clip of pixels that aren't square once, in and out of a window.
TEST(VLVideoScriptTests, PackagesPrintTheirExpectedOutput) {
    for (const char* name : {"face", "events", "frames", "webgl", "first-draw"}) {
        SCOPED_TRACE(name);
        const std::string package = std::string(VELTO_FIXTURES) + "/video/" + name;
        const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run --timeout 60 '" + package + "'");
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, VLVeltoProcess::contentsOf(package + "/expected.txt"));
        EXPECT_EQ(outcome.err, "");
    }
}
