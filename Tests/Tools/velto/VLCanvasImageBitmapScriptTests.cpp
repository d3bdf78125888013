#include "Tests/Tools/velto/VLVeltoProcess.h"

#include <gtest/gtest.h>

#include <string>

// createImageBitmap run as a widget runs it: bitmaps of every source, read back through a canvas, and
// the refusals of the prelude, the factory and the decoder.
TEST(VLCanvasImageBitmapScriptTests, BitmapsLandUprightAndBadInputIsRefused) {
    const std::string package = std::string(VELTO_FIXTURES) + "/canvas/imagebitmap";
    const VLVeltoProcess::Outcome outcome = VLVeltoProcess::run("run '" + package + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, VLVeltoProcess::contentsOf(package + "/expected.txt"));
    EXPECT_EQ(outcome.err, "");
}
