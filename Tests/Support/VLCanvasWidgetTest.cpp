/*
 * Installs a fresh window server and a manual frame source factory as the shared instances for
 * each test, and clears both again before the base class tears down.
 */
#include "Tests/Support/VLCanvasWidgetTest.h"

#include "Core/Runtime/Rendering/VLFrameSourceFactory.h"
#include "Platform/WindowServer/VLWindowServer.h"
#include "Tests/Support/VLManualFrameSourceFactory.h"

void VLCanvasWidgetTest::SetUp() {
    sharedContext(2);
    VLWindowServer::setShared(std::make_shared<VLWindowServer>());
    _frames = std::make_shared<VLManualFrameSourceFactory>();
    VLFrameSourceFactory::setShared(_frames);
}

void VLCanvasWidgetTest::TearDown() {
    VLFrameSourceFactory::setShared(nullptr);
    VLWindowServer::setShared(nullptr);
    VLGLTest::TearDown();
}
