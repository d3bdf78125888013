#pragma once

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/Binding/VLJSClassBuilder.h"
#include "Core/Engine/JS/VLJSEngineObserver.h"
#include "Core/Engine/JS/VLJSProtectedValue.h"
#include "Modules/Canvas/Fonts/VLFontLoadError.h"
#include "Modules/Canvas/Text/VLFontFace.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLBlobURLStore;
class VLFileSystemManager;
class VLFontFaceRegistry;
class VLJSBindingContext;

// Where a face's data may come from: a URL (a file of the package or the sandbox, a blob URL, a data
// URL) or an installed font's name.
struct VLFontSource {
    enum class Kind : uint8_t { url, local };
    Kind kind;
    std::string text;
};

// "Fonts": the script layer's hold on the runtime's font faces. It makes faces, describes them, loads
// their data on the fonts queue (VLFontsQueue) and adds them to the runtime's VLFontFaceRegistry, which
// CSS fonts consult before the installed fonts. Faces are named by identifiers, the first 1.
//
// The methods, the faces and the callbacks belong to the runtime's JavaScript thread. A load reaches
// the binding, its context, the file system manager and the blob store from the fonts queue only
// through weak references; its callback stays here, protected, until the load finishes on the
// JavaScript thread.
class VLFontsJSBinding final : public VLJSBinding<VLFontsJSBinding>, public VLJSEngineObserver {
public:
    static std::string bindingClassName() { return "Fonts"; }

    // Script face.
    JSValueRef createFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef releaseFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // (id, family, minimumWeight, maximumWeight, style)
    JSValueRef setFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // (id, [{url} or {local}, …], callback): the callback gets null, or {name, message}.
    JSValueRef loadFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // (id, bytes, callback)
    JSValueRef loadFaceData(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef addFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef deleteFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    JSValueRef clearFaces(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // (font): the identifiers of the faces the CSS font would use, or null when it does not parse.
    JSValueRef matchFaces(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    // The function made from the named script of Modules/Deferred, which the prelude calls at the first
    // face: a launch neither parses nor runs it.
    JSValueRef deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef* exception);
    static void describe(VLJSClassBuilder<VLFontsJSBinding>& b);

    void didCreateJSObject(JSObjectRef object,
                           const std::shared_ptr<VLJSBindingContext>& bindingContext) override;
    void willCollectGarbage() override;
    void jsEngineSuspendedDidChange(bool) override {}
    // The callbacks of loads in flight are let go: they would keep the script context alive.
    void jsEngineWillTerminate() override;

    // Loading, on the fonts queue. An installed font whose PostScript or full name is the name, case
    // ignored; nullptr with the message in `failure` otherwise.
    static VLPlatformFontDescriptorRef _descriptorOfLocal(const std::string& name, std::string& failure);
    // The data behind a URL: refused for the network, decoded for a data URL, looked up for a blob URL,
    // read through the file system manager (so package digests apply) for anything else. nullptr with
    // the message in `failure` when it fails.
    static VLPlatformFontDescriptorRef _descriptorOfURL(const std::string& url,
                                                        const std::weak_ptr<VLFileSystemManager>& files,
                                                        const std::weak_ptr<VLBlobURLStore>& blobs,
                                                        std::string& failure);

private:
    // A load in flight: what finishing needs on the JavaScript thread.
    struct Load;

    // The face named by an identifier argument, nullptr when it is no number or names no face.
    VLFontFaceRef faceOf(JSContextRef ctx, JSValueRef identifier) const;
    std::shared_ptr<VLFontFaceRegistry> registry() const;
    // Drops the runtime's fonts, which may draw with a face that changes.
    void clearFontCache() const;
    // Keeps the callback and dispatches the work to the fonts queue; the work's answer finishes the load.
    using LoadResult = std::pair<VLPlatformFontDescriptorRef, std::optional<VLFontLoadError>>;
    using LoadWork = std::function<LoadResult()>;
    void startLoad(JSContextRef ctx, const VLFontFaceRef& face, JSValueRef callback, LoadWork work);
    // On the fonts queue: hands the result to the JavaScript thread unless the runtime has ended.
    static void _finishLoadingFace(std::shared_ptr<Load> load, VLPlatformFontDescriptorRef descriptor,
                                   std::optional<VLFontLoadError> error);
    // On the JavaScript thread: the face takes the data, then the callback is called once.
    void finishLoad(uint64_t number, const std::weak_ptr<VLFontFace>& face,
                    const VLPlatformFontDescriptorRef& descriptor,
                    const std::optional<VLFontLoadError>& error);

    std::map<uint64_t, VLFontFaceRef> _faces;
    uint64_t _lastIdentifier = 0;
    // Callbacks of the loads in flight, by load number.
    std::map<uint64_t, VLJSProtectedValue> _callbacks;
    uint64_t _lastLoad = 0;
};
