#pragma once

#include "Tests/Support/VLGLTest.h"

#include <memory>

class VLManualFrameSourceFactory;

// GPU tests of widgets with canvases (VLTestWidget) on a fresh window server, whose rendering ticks only a
// test fires: the tests present by hand. The suite shares its GL contexts, so llvmpipe starts once.
class VLCanvasWidgetTest : public VLGLTest {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::shared_ptr<VLManualFrameSourceFactory> _frames;
};
