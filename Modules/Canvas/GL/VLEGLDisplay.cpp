#include "Modules/Canvas/GL/VLEGLDisplay.h"

#include "Core/Engine/Log/VLLog.h"
#include "Platform/Graphics/VLGLLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr const char* kLogTag = "VLEGLContext";

// One display, the contexts that live on it and the threads that have one of them bound.
struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    uint64_t liveContexts = 0;
    uint64_t bindingThreads = 0;
};

// Everything the display functions share, under the lock; the failed flag is read without it.
struct DisplayState {
    std::mutex lock;
    std::array<Display, 2> displays; // by VLEGLDisplayLane
    bool driverPinned = false;
    std::atomic<bool> failed{false};

    Display& of(VLEGLDisplayLane lane) { return displays[size_t(lane)]; }
};

DisplayState& displayState() {
    static DisplayState* state = new DisplayState; // never destroyed: contexts may end during exit
    return *state;
}

// The path of the first loaded object whose name holds the fragment, or empty.
std::string loadedObjectPath(const char* fragment) {
    struct Search {
        const char* fragment;
        std::string path;
    } search{fragment, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, search->fragment))
                return 0;
            search->path = info->dlpi_name;
            return 1;
        },
        &search);
    return search.path;
}

// Mesa unloads its driver module when the last display ends; then LeakSanitizer would blame what the
// driver keeps for the process on a module it can no longer name. Once the driver is in, it stays.
void pinDriverModule(DisplayState& state) {
    if (state.driverPinned)
        return;
    const std::string path = loadedObjectPath("_dri.so");
    if (!path.empty() && dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        state.driverPinned = true;
}

// Under the lock. Mesa tells surfaceless displays apart by their attribute lists alone: the engine's has
// none, the WebGL one an empty list.
EGLDisplay makeDisplay(DisplayState& state, VLEGLDisplayLane lane) {
    static const EGLAttrib noAttributes[] = {EGL_NONE};
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                               lane == VLEGLDisplayLane::WebGL ? noAttributes : nullptr);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
        pinDriverModule(state);
        return display;
    }
    VLLogError(kLogTag, "Canvas is unavailable: ANGLE couldn't initialize Metal (EGL error 0x%x)",
               eglGetError());
    state.failed.store(true);
    return EGL_NO_DISPLAY;
}

// Under the lock.
void terminateDisplay(Display& display) {
    if (display.display == EGL_NO_DISPLAY)
        return;
    eglTerminate(display.display);
    display.display = EGL_NO_DISPLAY;
}

// One more or one fewer of what the count counts; the display ends once nothing of it is left.
void countDisplayUse(VLEGLDisplayLane lane, uint64_t Display::*count, bool added) {
    DisplayState& state = displayState();
    std::lock_guard guard(state.lock);
    Display& display = state.of(lane);
    if (added)
        ++(display.*count);
    else if (display.*count > 0 && --(display.*count) == 0 && display.liveContexts == 0 &&
             display.bindingThreads == 0)
        terminateDisplay(display);
}

} // namespace

bool loadEGL() {
    static const bool loaded = [] {
        if (VLGLLoader::load())
            return true;
        VLLogError(kLogTag, "Canvas is unavailable: %@", VLGLLoader::failureReason());
        return false;
    }();
    return loaded;
}

bool VLEGLIsSupported() {
    return loadEGL() && !displayState().failed.load();
}

EGLDisplay eglGetDefaultDisplay() {
    return VLEGLGetDisplay(VLEGLDisplayLane::Engine);
}

EGLDisplay VLEGLGetDisplay(VLEGLDisplayLane lane) {
    DisplayState& state = displayState();
    std::lock_guard guard(state.lock);
    Display& display = state.of(lane);
    if (display.display == EGL_NO_DISPLAY && VLEGLIsSupported())
        display.display = makeDisplay(state, lane);
    return display.display;
}

void eglTerminateDefaultDisplay() {
    DisplayState& state = displayState();
    std::lock_guard guard(state.lock);
    terminateDisplay(state.of(VLEGLDisplayLane::Engine));
}

void VLEGLDisplayAddContext(VLEGLDisplayLane lane) {
    countDisplayUse(lane, &Display::liveContexts, true);
}

void VLEGLDisplayRemoveContext(VLEGLDisplayLane lane) {
    countDisplayUse(lane, &Display::liveContexts, false);
}

void VLEGLDisplayThreadDidBind(VLEGLDisplayLane lane) {
    countDisplayUse(lane, &Display::bindingThreads, true);
}

void VLEGLDisplayThreadDidLetGo(VLEGLDisplayLane lane) {
    countDisplayUse(lane, &Display::bindingThreads, false);
}
