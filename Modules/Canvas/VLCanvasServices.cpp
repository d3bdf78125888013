/*
 * Finds a binding context's runtime and keeps the canvas module's shared services as attachments
 * of that runtime under fixed keys: the EGL share group, the texture loader, the font cache and
 * the font face registry. Each getter passes attachment a factory that makes its service when the
 * key holds none. The reset functions remove the attachment, so the next request makes a new one.
 * A binding context that is not a runtime binding context yields nullptr from every getter.
 */
#include "Modules/Canvas/VLCanvasServices.h"

#include "Core/Runtime/Rendering/VLRenderingLoop.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLRemoteResource.h"
#include "Core/Runtime/VLRuntime.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"
#include "Modules/Canvas/GL/VLEGLSharegroup.h"
#include "Modules/Canvas/GL/VLGLLoggerImpl.h"
#include "Modules/Canvas/GL/VLGLMemoryTracker.h"
#include "Modules/Canvas/GL/VLGLTextureLoader.h"
#include "Modules/Canvas/Text/VLFontCache.h"
#include "Modules/Canvas/Text/VLFontFaceRegistry.h"
#include "Platform/Foundation/VLURL.h"

namespace {

// Attachment keys; the reset functions remove by the same keys, so each must stay distinct among
// the runtime's attachments.
constexpr const char* kVLCanvasSharegroupKey = "glSharegroup";
constexpr const char* kVLCanvasTextureLoaderKey = "textureLoader";
constexpr const char* kVLCanvasFontCacheKey = "fontCache";
constexpr const char* kVLCanvasFontFaceRegistryKey = "fontFaceRegistry";

std::shared_ptr<VLEGLSharegroup>
makeRuntimeSharegroup(const std::shared_ptr<VLJSBindingContext>& bindingContext, VLRuntime& runtime) {
    auto sharegroup = std::make_shared<VLEGLSharegroup>();
    auto logger = std::make_shared<VLGLLoggerImpl>(bindingContext);
    // One logger is made with the share group, and every request for a logger answers that same
    // instance.
    sharegroup->vl_setLoggerProviderBlock([logger] { return logger; });
    // Registering the tracker with the rendering loop is why rendering contexts leave this share
    // group out of their own memory reports.
    runtime.renderingLoop()->addMemoryReporter(sharegroup->memoryTracker());
    return sharegroup;
}

// Locations resolve and files read through the runtime's file system manager, so package files are
// read only once their digests check out.
std::shared_ptr<VLGLTextureLoader> makeRuntimeTextureLoader(std::shared_ptr<VLEGLSharegroup> sharegroup,
                                                            const std::shared_ptr<VLRuntime>& runtime) {
    // Textures the loader makes go into the runtime's share group passed here.
    std::shared_ptr<VLGLTextureLoader> loader =
        VLGLTextureLoader::create(nullptr, std::move(sharegroup), runtime);
    // The manager is held weakly, so the loader's closures don't keep it alive; once it is gone
    // both closures answer nullopt.
    std::weak_ptr<VLFileSystemManager> weakManager = runtime->fileSystemManager();
    loader->setLocalPathResolver([weakManager](const std::string& location) -> std::optional<std::string> {
        std::shared_ptr<VLFileSystemManager> manager = weakManager.lock();
        if (!manager)
            return std::nullopt;
        VLErrorRef error;
        VLFile file = manager->fileAtURL(VLURL(location), &error);
        // Any error from fileAtURL, such as a location the manager cannot resolve, yields nullopt
        // instead of a path.
        return error ? std::nullopt : file.path;
    });
    loader->setLocalFileReader([weakManager](const std::string& path) -> std::optional<VLData> {
        std::shared_ptr<VLFileSystemManager> manager = weakManager.lock();
        return manager ? manager->contentsOfFileAtPath(path) : std::nullopt;
    });
    loader->setRemoteCheck(VLRemoteResource::checkForRuntime(runtime));
    return loader;
}

// Does nothing when the binding context has no runtime.
void removeRuntimeAttachment(const std::shared_ptr<VLJSBindingContext>& bindingContext, const char* key) {
    if (std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext))
        runtime->attachments().removeAttachment(key);
}

} // namespace

std::shared_ptr<VLRuntime>
VLCanvasServices::runtime(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    // dynamic_pointer_cast answers nullptr for a null or non-runtime binding context, and every
    // getter below follows from that.
    auto runtimeContext = std::dynamic_pointer_cast<VLRuntimeJSBindingContext>(bindingContext);
    return runtimeContext ? runtimeContext->runtime() : nullptr;
}

std::shared_ptr<VLRenderingLoop>
VLCanvasServices::renderingLoop(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext);
    return runtime ? runtime->renderingLoop() : nullptr;
}

std::shared_ptr<VLEGLSharegroup>
VLCanvasServices::glSharegroup(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext);
    if (!runtime)
        return nullptr;
    return std::static_pointer_cast<VLEGLSharegroup>(runtime->attachments().attachment(
        kVLCanvasSharegroupKey, [&] { return makeRuntimeSharegroup(bindingContext, *runtime); }));
}

std::shared_ptr<VLEGLSharegroup>
VLCanvasServices::madeGLSharegroup(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext);
    // Calls attachment with no factory, so the share group is only looked up and never made here.
    return runtime ? std::static_pointer_cast<VLEGLSharegroup>(
                         runtime->attachments().attachment(kVLCanvasSharegroupKey))
                   : nullptr;
}

std::shared_ptr<VLGLTextureLoader>
VLCanvasServices::textureLoader(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext);
    if (!runtime)
        return nullptr;
    return std::static_pointer_cast<VLGLTextureLoader>(
        runtime->attachments().attachment(kVLCanvasTextureLoaderKey, [&] {
            // Making the loader may make the share group first, through glSharegroup.
            return makeRuntimeTextureLoader(glSharegroup(bindingContext), runtime);
        }));
}

std::shared_ptr<VLFontCache>
VLCanvasServices::fontCache(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext);
    // The font cache and registry need nothing from the binding context to be made.
    return runtime ? std::static_pointer_cast<VLFontCache>(runtime->attachments().attachment(
                         kVLCanvasFontCacheKey, [] { return std::make_shared<VLFontCache>(); }))
                   : nullptr;
}

std::shared_ptr<VLFontFaceRegistry>
VLCanvasServices::fontFaceRegistry(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext);
    return runtime ? std::static_pointer_cast<VLFontFaceRegistry>(runtime->attachments().attachment(
                         kVLCanvasFontFaceRegistryKey, [] { return std::make_shared<VLFontFaceRegistry>(); }))
                   : nullptr;
}

void VLCanvasServices::resetGLSharegroup(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    // The next glSharegroup call makes a new share group, with a new logger and another
    // memory-tracker registration.
    removeRuntimeAttachment(bindingContext, kVLCanvasSharegroupKey);
}

void VLCanvasServices::resetTextureLoader(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    // The next textureLoader call builds a new loader over whatever share group glSharegroup
    // answers then.
    removeRuntimeAttachment(bindingContext, kVLCanvasTextureLoaderKey);
}

void VLCanvasServices::resetFontCache(const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    // The next fontCache call makes an empty VLFontCache.
    removeRuntimeAttachment(bindingContext, kVLCanvasFontCacheKey);
}
