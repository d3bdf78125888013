/*
 * tell sets the flag under the lock and wakes every waiter; a wait that starts after the tell
 * returns true at once.
 */
#include "Modules/Video/VLVideoPictureWait.h"

#include <chrono>

void VLVideoPictureWait::tell() {
    {
        std::lock_guard lock(_lock);
        _told = true;
    }
    _toldChanged.notify_all();
}

bool VLVideoPictureWait::waitFor(double seconds) {
    std::unique_lock lock(_lock);
    return _toldChanged.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return _told; });
}
