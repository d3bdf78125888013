/*
 * Opens the EGL and GLES libraries with dlopen once per process and binds every VLGLEntryPoints
 * pointer from them, keeping a message when any step fails. All shared state sits in one
 * LoaderState. load() runs loadOnce through std::call_once and then reads the outcome under the
 * lock. setLibraryNames only has an effect before the first load() begins.
 * VLGLExtensionListContains tests a space-separated extension string before an extension pointer
 * is used.
 */
#include "Platform/Graphics/VLGLLoader.h"

#include "Platform/Graphics/VLGLFunctions.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

namespace VLGLEntryPoints {

// Every pointer starts null and stays null unless a whole load succeeds, since bindEntryPoints
// assigns nothing on failure.
#define VL_GL_DEFINE_ENTRY_POINT(name, type) type name = nullptr;
VL_EGL_CORE_FUNCTIONS(VL_GL_DEFINE_ENTRY_POINT)
VL_GLES_CORE_FUNCTIONS(VL_GL_DEFINE_ENTRY_POINT)
#undef VL_GL_DEFINE_ENTRY_POINT

PFNGLGETGRAPHICSRESETSTATUSEXTPROC glGetGraphicsResetStatusEXT = nullptr;
PFNGLEGLIMAGETARGETRENDERBUFFERSTORAGEOESPROC glEGLImageTargetRenderbufferStorageOES = nullptr;

} // namespace VLGLEntryPoints

namespace {

// Guarded by its lock, except the once flag, which guards the load itself.
struct LoaderState {
    std::once_flag once;
    std::mutex lock;
    std::string eglName = "libEGL.so.1";
    std::string glesName = "libGLESv2.so.2";
    // Set at the start of the load; from then on setLibraryNames leaves the names alone.
    bool started = false;
    bool loaded = false;
    // Written only by failing steps, each overwriting the last; a later step runs only after the
    // earlier one succeeded.
    std::string failureReason;
};

LoaderState& loaderState() {
    static LoaderState* state = new LoaderState; // never destroyed: other threads may ask during exit
    return *state;
}

// The library's handle, or null with the reason.
void* openLibrary(const std::string& name, std::string& failureReason) {
    // RTLD_NOW resolves the library's own dependencies now, so an unresolvable one fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        failureReason = "can't load " + (error ? std::string(error) : name);
    }
    return library;
}

// Looks every name of one list up, into symbols; false with the reason at the first one missing.
class SymbolLookup {
public:
    SymbolLookup(void* library, const std::string& libraryName, std::string& failureReason)
        : _library(library), _libraryName(libraryName), _failureReason(failureReason) {}

    bool find(const char* name, std::vector<void*>& symbols) {
        void* symbol = dlsym(_library, name);
        if (!symbol) {
            _failureReason = _libraryName + " has no " + name;
            return false;
        }
        symbols.push_back(symbol);
        return true;
    }

private:
    void* _library;
    // Held as references, so a lookup must not outlive the strings and message it was given.
    const std::string& _libraryName;
    std::string& _failureReason;
};

// Binds every pointer, or none: the symbols are gathered first and assigned only once all were found.
bool bindEntryPoints(void* egl, void* gles, const LoaderState& names, std::string& failureReason) {
    // Filled in list order, EGL list then GLES list; the assignment below walks the same lists in
    // the same order. With n EGL entries, symbols[n] is the first GLES pointer.
    std::vector<void*> symbols;
    SymbolLookup eglLookup(egl, names.eglName, failureReason);
    SymbolLookup glesLookup(gles, names.glesName, failureReason);
#define VL_GL_FIND_EGL(name, type)                                                                           \
    if (!eglLookup.find(#name, symbols))                                                                     \
        return false;
#define VL_GL_FIND_GLES(name, type)                                                                          \
    if (!glesLookup.find(#name, symbols))                                                                    \
        return false;
    VL_EGL_CORE_FUNCTIONS(VL_GL_FIND_EGL)
    VL_GLES_CORE_FUNCTIONS(VL_GL_FIND_GLES)
#undef VL_GL_FIND_EGL
#undef VL_GL_FIND_GLES

    size_t index = 0;
#define VL_GL_ASSIGN(name, type) VLGLEntryPoints::name = reinterpret_cast<type>(symbols[index++]);
    VL_EGL_CORE_FUNCTIONS(VL_GL_ASSIGN)
    VL_GLES_CORE_FUNCTIONS(VL_GL_ASSIGN)
#undef VL_GL_ASSIGN
    VLGLEntryPoints::glGetGraphicsResetStatusEXT = reinterpret_cast<PFNGLGETGRAPHICSRESETSTATUSEXTPROC>(
        VLGLEntryPoints::eglGetProcAddress("glGetGraphicsResetStatusEXT"));
    VLGLEntryPoints::glEGLImageTargetRenderbufferStorageOES =
        reinterpret_cast<PFNGLEGLIMAGETARGETRENDERBUFFERSTORAGEOESPROC>(
            VLGLEntryPoints::eglGetProcAddress("glEGLImageTargetRenderbufferStorageOES"));
    return true;
}

void loadOnce(LoaderState& state) {
    // Held for the whole load, so failureReason() and setLibraryNames() on other threads wait
    // until it ends.
    std::lock_guard guard(state.lock);
    state.started = true;
    void* egl = openLibrary(state.eglName, state.failureReason);
    void* gles = egl ? openLibrary(state.glesName, state.failureReason) : nullptr;
    // Binding is tried only when both libraries opened.
    state.loaded = gles && bindEntryPoints(egl, gles, state, state.failureReason);
    if (!state.loaded) {
        if (gles)
            dlclose(gles);
        if (egl)
            dlclose(egl);
    }
    // Loaded libraries stay open for the process's life.
}

} // namespace

bool VLGLLoader::load() {
    LoaderState& state = loaderState();
    // Concurrent first callers block until loadOnce returns; later calls only read the stored
    // result.
    std::call_once(state.once, loadOnce, state);
    std::lock_guard guard(state.lock);
    return state.loaded;
}

std::string VLGLLoader::failureReason() {
    LoaderState& state = loaderState();
    std::lock_guard guard(state.lock);
    return state.failureReason;
}

void VLGLLoader::setLibraryNames(std::string egl, std::string gles) {
    LoaderState& state = loaderState();
    std::lock_guard guard(state.lock);
    // A rename after the load has begun is dropped without notice.
    if (state.started)
        return;
    state.eglName = std::move(egl);
    state.glesName = std::move(gles);
}

// Whole-token match: for the list "GL_EXT_a GL_EXT_ab" and the name "GL_EXT_ab", the first token
// differs and the second matches, so a prefix never counts. A null list or an empty name gives
// false.
bool VLGLExtensionListContains(const char* list, std::string_view name) {
    if (!list || name.empty())
        return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t end = rest.find(' ');
        if (rest.substr(0, end) == name)
            return true;
        // The last token has no trailing space, so find returns npos and the loop stops.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}
