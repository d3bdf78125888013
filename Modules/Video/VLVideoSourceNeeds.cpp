/*
 * An example: a video that has never been read, is out of a window, and became ready one second
 * ago keeps both its item and its frames.
 */
#include "Modules/Video/VLVideoSourceNeeds.h"

VLVideoSourceNeeds VLVideoSourceNeedsMake(bool inWindow, bool wasInWindow, double lastFrameRead,
                                          double readySince, double now) {
    const bool readRecently = lastFrameRead > 0 && now - lastFrameRead < VLVideoSourceIdleTime;
    if (lastFrameRead != 0)
        return {inWindow || readRecently, readRecently};
    const bool fresh = readySince == 0 || now - readySince < VLVideoSourceIdleTime;
    return {inWindow || !wasInWindow || fresh, !inWindow && fresh};
}
