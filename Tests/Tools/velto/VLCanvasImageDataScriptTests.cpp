#include "Tests/Tools/velto/VLVeltoProcess.h"

#include <gtest/gtest.h>

#include <string>

// ImageData's constructor checks and its data array, run as a widget runs them, with no canvas.
TEST(VLCanvasImageDataScriptTests, ImageDataChecksItsArgumentsAndKeepsOneDataArray) {
    const std::string package = std::string(VELTO_FIXTURES) + "/canvas/imagedata";
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + package + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, VLVeltoProcess::contentsOf(package + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}
