// VLFontsJSBinding: loading a face's data on the fonts queue, and finishing on the JavaScript thread.
#include "Modules/Canvas/Fonts/VLFontsJSBinding.h"

#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Core/Runtime/VLBlobURLStore.h"
#include "Core/Runtime/VLFileSystemManager.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Canvas/Fonts/VLFontSourceDescription.h"
#include "Modules/Canvas/Fonts/VLFontsQueue.h"
#include "Modules/Canvas/Text/VLFontDescriptorFromData.h"
#include "Modules/Canvas/Text/VLFontFaceRegistry.h"
#include "Modules/Canvas/VLCanvasServices.h"
#include "Platform/Foundation/VLDataURI.h"
#include "Platform/Foundation/VLStringWithFormat.h"
#include "Platform/Foundation/VLURL.h"
#include "Platform/Foundation/VLUnicode.h"
#include "Platform/Text/VLFontCatalog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace {

// A data URL this long or longer (in UTF-16 units, as scripts count) decodes to more than a font may be.
constexpr size_t kDataURLLengthLimit = 89479509;
// A file may hold a little more than the data limit before it is read; the data is checked again.
constexpr uint64_t kFileLengthLimit = 67109888;
// Turns the byte limit into whole megabytes for the data URL message.
constexpr size_t kMebibyte = 1048576;

// The text before the first ":", lower-cased, when it is made of scheme characters; empty otherwise.
std::string schemeOf(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    const std::string_view scheme = url.substr(0, colon);
    for (char character : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '+' && character != '.' &&
            character != '-')
            return {};
    }
    return VLASCIILowercaseString(scheme);
}

bool isHexDigit(char character) {
    return std::isxdigit(static_cast<unsigned char>(character));
}

// Whether the text is a URL as it stands: printable ASCII without the characters a URL never holds
// as they are, each "%" opening an escape.
bool isURLText(std::string_view text) {
    // Examples: "fonts/a.ttf" stands as it is, while "My Font.ttf" (space) and "a%2" (escape cut
    // short) do not. A "%" within the last two characters counts as an unfinished escape.
    for (size_t index = 0; index < text.size(); ++index) {
        const unsigned char character = text[index];
        if (character <= ' ' || character >= 0x7F ||
            std::string_view("\"<>\\^`{|}").find(char(character)) != std::string_view::npos)
            return false;
        if (character == '%' &&
            (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2])))
            return false;
    }
    return true;
}

// The bytes of a package or sandbox file, read through the manager so that package digests apply.
std::shared_ptr<const VLData> dataOfFile(const std::string& location, VLFileSystemManager* files,
                                         std::string& reason) {
    // The reason is set first, so each early return before the size check reports a missing file.
    // Directories and unreadable files get the same message.
    reason = VLStringWithFormat("the file doesn't exist");
    if (!files || location.empty())
        return nullptr;
    // Text that already is a URL is used verbatim, so its escapes are not encoded twice; anything
    // else is percent-encoded as a path.
    const VLURL url(isURLText(location) ? location : VLURLComponents::percentEncodePath(location));
    VLErrorRef error;
    const VLFile file = files->fileAtURL(url, &error);
    if (error || !file.path || !file.allows(VLFilePermissionRead))
        return nullptr;
    struct stat status {};
    // stat rejects anything but a regular file and gives the size before any byte is read, so an
    // oversized file is refused without reading it.
    if (::stat(file.path->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    if (uint64_t(status.st_size) > kFileLengthLimit) {
        reason = VLFontDataSizeFailure(uint64_t(status.st_size));
        return nullptr;
    }
    // The read itself is bounded by the same limit.
    std::optional<VLData> contents = files->contentsOfFileAtPath(*file.path, &error, kFileLengthLimit);
    if (!contents) {
        // The manager's error text is preferred; without one a generic message is used.
        reason = error ? error->localizedDescription() : VLStringWithFormat("the file can't be read");
        return nullptr;
    }
    return std::make_shared<const VLData>(std::move(*contents));
}

// The bytes behind the URL, or nullptr with the reason.
std::shared_ptr<const VLData> dataOfURL(const std::string& url,
                                        const std::weak_ptr<VLFileSystemManager>& files,
                                        const std::weak_ptr<VLBlobURLStore>& blobs, std::string& reason) {
    // Schemes are matched lower-cased, in this order: network refused, data decoded, blob looked
    // up. Everything else, including no scheme, is read as a file.
    const std::string scheme = schemeOf(url);
    if (scheme == "http" || scheme == "https") {
        reason = VLStringWithFormat("fonts aren't loaded from the network, fetch() the file and give the "
                                    "FontFace its bytes");
        return nullptr;
    }
    // The byte count is tested first because UTF-8 never has fewer bytes than UTF-16 units. A
    // short string therefore skips the costlier UTF-16 count, which is only made for long ones, as
    // scripts would count them.
    if (scheme == "data") {
        // Refused before decoding: what it decodes to could not be used.
        if (url.size() >= kDataURLLengthLimit && VLUTF16Length(url) >= kDataURLLengthLimit) {
            reason = VLStringWithFormat("a font can be at most %lu MB", VLFontMaximumDataSize / kMebibyte);
            return nullptr;
        }
        // Decoding is lenient, and a result with no bytes is reported as not being a data URL.
        std::optional<VLData> bytes = VLDataURI::dataWithContentsOfURI(url, VLDataURI::Decoding::Lenient);
        if (!bytes || bytes->empty()) {
            reason = VLStringWithFormat("it isn't a data: URL");
            return nullptr;
        }
        return std::make_shared<const VLData>(std::move(*bytes));
    }
    if (scheme == "blob") {
        // The store is held weakly; once it is gone, every blob URL fails as unknown.
        const std::shared_ptr<VLBlobURLStore> store = blobs.lock();
        std::shared_ptr<const VLData> bytes = store ? store->dataForURL(url) : nullptr;
        if (!bytes)
            reason = VLStringWithFormat("there's no such blob URL");
        return bytes;
    }
    // A manager that is gone arrives as nullptr, which dataOfFile reports as a missing file.
    return dataOfFile(url, files.lock().get(), reason);
}

bool isIndexName(JSStringRef name) {
    // Only all-digit names count, so "length" and other named properties are skipped; "01" passes
    // too.
    const JSChar* characters = JSStringGetCharactersPtr(name);
    const size_t length = JSStringGetLength(name);
    return length > 0 && std::all_of(characters, characters + length,
                                     [](JSChar character) { return character >= '0' && character <= '9'; });
}

// The sources of a list: each element that is an object with a string "url", else a string "local".
// The list's own elements are read, in order, so that a sparse list of a huge length costs only what it
// holds.
std::vector<VLFontSource> sourcesOf(JSContextRef ctx, JSValueRef value) {
    std::vector<VLFontSource> sources;
    // A value that is not an array yields no sources.
    JSObjectRef list = JSValueIsArray(ctx, value) ? JSValueToObject(ctx, value, nullptr) : nullptr;
    JSPropertyNameArrayRef names = list ? VLJSObjectCopyPropertyNames(ctx, list) : nullptr;
    const size_t count = names ? JSPropertyNameArrayGetCount(names) : 0;
    for (size_t index = 0; index < count; ++index) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, index);
        if (!isIndexName(name))
            continue;
        JSValueRef element = JSObjectGetProperty(ctx, list, name, nullptr);
        JSObjectRef source =
            element && JSValueIsObject(ctx, element) ? JSValueToObject(ctx, element, nullptr) : nullptr;
        if (!source)
            continue;
        // An element with a string url is a URL source even if it also has local. One with
        // neither, or an element that is not an object, is skipped.
        if (std::optional<std::string> url =
                VLJSValueToNSString(ctx, VLGetJSObjectProperty(ctx, source, "url")))
            sources.push_back({VLFontSource::Kind::url, std::move(*url)});
        else if (std::optional<std::string> local =
                     VLJSValueToNSString(ctx, VLGetJSObjectProperty(ctx, source, "local")))
            sources.push_back({VLFontSource::Kind::local, std::move(*local)});
    }
    // The name array is copied above and released here after the loop.
    if (names)
        JSPropertyNameArrayRelease(names);
    return sources;
}

} // namespace

// Made on the JavaScript thread, carried to the fonts queue and back to the JavaScript thread; it holds
// nothing that belongs to one thread (weak references and a pending-work token, which any thread may drop).
struct VLFontsJSBinding::Load {
    // The key of this load's callback in the binding's _callbacks.
    uint64_t number;
    // Weak, so a face released meanwhile simply misses the data.
    std::weak_ptr<VLFontFace> face;
    // Weak, so a pending load keeps neither the binding nor its context alive.
    std::weak_ptr<VLFontsJSBinding> binding;
    std::weak_ptr<VLJSBindingContext> context;
    // Keeps a tool that runs the script waiting until the load has finished.
    VLJSEngine::PendingWork work;
};

VLPlatformFontDescriptorRef VLFontsJSBinding::_descriptorOfLocal(const std::string& name,
                                                                 std::string& failure) {
    // An empty name never reaches the catalog.
    VLPlatformFontDescriptorRef descriptor =
        name.empty() ? nullptr : VLFontCatalog::shared().faceNamed(name, true);
    const std::string lowercase = VLASCIILowercaseString(name);
    // The catalog's answer is accepted only when its PostScript or full name equals the request,
    // case ignored. "arial" matches a face named "Arial"; any other face the catalog returns is
    // refused.
    if (descriptor && (VLASCIILowercaseString(descriptor->postScriptName()) == lowercase ||
                       VLASCIILowercaseString(descriptor->fullName()) == lowercase))
        return descriptor;
    // Long names are shortened for the message by VLFontSourceDescription.
    failure = VLStringWithFormat("Can't load the font local(%@): no installed font has that name",
                                 VLFontSourceDescription(name));
    return nullptr;
}

VLPlatformFontDescriptorRef
VLFontsJSBinding::_descriptorOfURL(const std::string& url, const std::weak_ptr<VLFileSystemManager>& files,
                                   const std::weak_ptr<VLBlobURLStore>& blobs, std::string& failure) {
    std::string reason;
    VLPlatformFontDescriptorRef descriptor;
    // Both steps write into reason; the descriptor stays null when either fails.
    if (std::shared_ptr<const VLData> data = dataOfURL(url, files, blobs, reason))
        descriptor = VLFontDescriptorFromData(std::move(data), reason);
    // A failure that left no reason gets a generic one.
    if (!descriptor) {
        failure = VLStringWithFormat("Can't load the font %@: %@", VLFontSourceDescription(url),
                                     reason.empty() ? VLStringWithFormat("the font can't be read") : reason);
    }
    return descriptor;
}

JSValueRef VLFontsJSBinding::loadFace(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                      JSValueRef* exception) {
    // A known face, a runtime and a callable third argument are required. Otherwise a script
    // exception is thrown and no load starts.
    const VLFontFaceRef face = argc >= 3 ? faceOf(ctx, argv[0]) : nullptr;
    const std::shared_ptr<VLRuntime> runtime = VLCanvasServices::runtime(bindingContext());
    if (!face || !runtime || !JSValueIsObject(ctx, argv[2]) ||
        !JSObjectIsFunction(ctx, JSValueToObject(ctx, argv[2], nullptr))) {
        VLJSThrowException(ctx, exception,
                           "loadFace(id, sources, callback) takes a face, a list of sources and a function");
        return nullptr;
    }
    // Sources are read here on the JavaScript thread, since the work runs on the fonts queue; only
    // plain strings are captured.
    std::vector<VLFontSource> sources = sourcesOf(ctx, argv[1]);
    startLoad(ctx, face, argv[2],
              [sources = std::move(sources), files = std::weak_ptr(runtime->fileSystemManager()),
               blobs = std::weak_ptr(runtime->blobURLStore())]() -> LoadResult {
                  VLFontLoadError error = VLFontLoadError::errorWithName(
                      "NetworkError", VLStringWithFormat("The font face has no source this engine loads"));
                  // Sources are tried in list order and the first descriptor wins; the ones after
                  // it are never touched.
                  for (const VLFontSource& source : sources) {
                      VLPlatformFontDescriptorRef descriptor =
                          source.kind == VLFontSource::Kind::local
                              ? _descriptorOfLocal(source.text, error.message)
                              : _descriptorOfURL(source.text, files, blobs, error.message);
                      if (descriptor)
                          return {std::move(descriptor), std::nullopt};
                  }
                  return {nullptr, std::move(error)};
              });
    return nullptr;
}

JSValueRef VLFontsJSBinding::loadFaceData(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                          JSValueRef* exception) {
    const VLFontFaceRef face = argc >= 3 ? faceOf(ctx, argv[0]) : nullptr;
    if (!face || !JSValueIsObject(ctx, argv[2]) ||
        !JSObjectIsFunction(ctx, JSValueToObject(ctx, argv[2], nullptr))) {
        VLJSThrowException(ctx, exception,
                           "loadFaceData(id, bytes, callback) takes a face, bytes and a function");
        return nullptr;
    }
    size_t length = 0;
    // Anything but a typed array gives no pointer and counts as zero length.
    const auto* bytes = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx, argv[1], &length));
    if (!bytes)
        length = 0;
    // Bytes over the limit are never copied: they could not be used.
    std::shared_ptr<const VLData> data;
    // The bytes are copied here on the JavaScript thread, so the queued work holds its own copy
    // rather than the script's buffer.
    if (length > 0 && length <= VLFontMaximumDataSize)
        data = std::make_shared<const VLData>(bytes, bytes + length);
    startLoad(ctx, face, argv[2], [data = std::move(data), length]() -> LoadResult {
        std::string failure;
        VLPlatformFontDescriptorRef descriptor;
        // Without data, a zero length reports that there are no bytes, and a length above
        // VLFontMaximumDataSize reports its size.
        if (data)
            descriptor = VLFontDescriptorFromData(data, failure);
        else
            failure = length > VLFontMaximumDataSize ? VLFontDataSizeFailure(length)
                                                     : VLStringWithFormat("there are no bytes");
        if (descriptor)
            return {std::move(descriptor), std::nullopt};
        // Every failure here, size included, is named SyntaxError.
        return {nullptr, VLFontLoadError::errorWithName(
                             "SyntaxError", VLStringWithFormat("Can't load the font data: %@", failure))};
    });
    return nullptr;
}

void VLFontsJSBinding::startLoad(JSContextRef ctx, const VLFontFaceRef& face, JSValueRef callback,
                                 LoadWork work) {
    // Load numbers start at 1 and only grow, so each callback gets its own key.
    const uint64_t number = ++_lastLoad;
    // The callback is protected and stored before dispatch, so the work can finish at any moment
    // and still find it.
    _callbacks.emplace(number, VLJSProtectedValue(ctx, callback));
    const std::shared_ptr<VLJSBindingContext> context = bindingContext();
    const std::shared_ptr<VLJSEngine> engine = context ? context->engine() : nullptr;
    // The face is stored weakly. Without an engine, no pending-work token is taken.
    auto load = std::make_shared<Load>(
        Load{number, face, sharedFromThis(), context, engine ? engine->beginPendingWork() : nullptr});
    // Both the work and _finishLoadingFace run on the fonts queue; only finishLoad comes back to
    // the JavaScript thread.
    VLFontsQueue()->async([load = std::move(load), work = std::move(work)] {
        LoadResult result = work();
        _finishLoadingFace(load, std::move(result.first), std::move(result.second));
    });
}

void VLFontsJSBinding::_finishLoadingFace(std::shared_ptr<Load> load, VLPlatformFontDescriptorRef descriptor,
                                          std::optional<VLFontLoadError> error) {
    const std::shared_ptr<VLJSBindingContext> context = load->context.lock();
    // A context that is gone or terminated ends the load here. Dropping the Load releases its
    // pending-work token, and the callback stays in _callbacks until the binding clears them.
    if (!context || context->isTerminated())
        return;
    VLJSBindingPerformBlockOnThread(context,
                                    [load, descriptor = std::move(descriptor), error = std::move(error)] {
                                        // The binding is locked on the JavaScript thread, so one
                                        // released meanwhile is skipped.
                                        if (std::shared_ptr<VLFontsJSBinding> binding = load->binding.lock())
                                            binding->finishLoad(load->number, load->face, descriptor, error);
                                    });
}

void VLFontsJSBinding::finishLoad(uint64_t number, const std::weak_ptr<VLFontFace>& weakFace,
                                  const VLPlatformFontDescriptorRef& descriptor,
                                  const std::optional<VLFontLoadError>& error) {
    const VLFontFaceRef face = weakFace.lock();
    // The face takes the data even when its callback was already dropped, and the registry is told
    // so that matching sees it.
    if (descriptor && face) {
        face->setFontDescriptor(descriptor);
        if (const std::shared_ptr<VLFontFaceRegistry> faces = registry())
            faces->faceDidChange(face);
    }
    auto found = _callbacks.find(number);
    if (found == _callbacks.end())
        return;
    // The callback is moved out and erased before it runs, so it is called at most once, even if
    // it starts more loads.
    const VLJSProtectedValue callback = std::move(found->second);
    _callbacks.erase(found);
    const std::shared_ptr<VLJSBindingContext> context = bindingContext();
    // Termination may have come while the result was on its way; the callback is then dropped
    // without being called.
    if (!context || context->isTerminated())
        return;
    // The callback runs in the context it was protected with, and with no this object.
    JSContextRef ctx = callback.context();
    // Success passes null. Failure passes {name, message}, e.g. {name: "SyntaxError", message:
    // "Can't load the font data: there are no bytes"}.
    JSValueRef argument =
        error ? VLJSValueFromNSObject(ctx, VLDictionary{{"name", error->name}, {"message", error->message}})
              : JSValueMakeNull(ctx);
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(ctx, callback.object(), nullptr, 1, &argument, &exception);
    // An exception thrown by the callback goes to the binding's handler.
    if (exception)
        VLJSBindingHandleJSException(this, exception);
}
