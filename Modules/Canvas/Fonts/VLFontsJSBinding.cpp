/*
 * Serves the script's face calls other than loading. createFace numbers a new VLFontFace and keeps
 * it in _faces, and the other methods find faces there by that number through faceOf. They
 * describe faces, add them to the runtime's registry and remove them from it. When a change could
 * alter fonts already cached, the font cache is cleared before the registry hears of it. The
 * binding also observes the JavaScript engine and drops the callbacks of pending loads when the
 * engine terminates or willCollectGarbage runs.
 */
#include "Modules/Canvas/Fonts/VLFontsJSBinding.h"

#include "Core/Engine/Binding/VLJSArgument.h"
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Text/VLFontCache.h"
#include "Modules/Canvas/Text/VLFontDescriptor.h"
#include "Modules/Canvas/Text/VLFontFaceRegistry.h"
#include "Modules/Canvas/VLCanvasServices.h"

#include <algorithm>
#include <cmath>

namespace {

// Weights run from 1 to 1000; kLightestWeight is also what a NaN minimum becomes.
constexpr double kLightestWeight = 1;
constexpr double kHeaviestWeight = 1000;

// A weight argument: the number, at least `lightest` and at most 1000 (NaN counts as `lightest`),
// truncated.
int32_t weightOf(JSContextRef ctx, JSValueRef value, double lightest) {
    // NaN is caught before std::clamp, which would pass it through, and before the cast to
    // int32_t, which is undefined for NaN. Examples: 950.7 gives 950, 1200 gives 1000, and -5 with
    // lightest 1 gives 1.
    const double number = VLJSValueToNumberFast(ctx, value);
    if (std::isnan(number))
        return int32_t(lightest);
    return int32_t(std::trunc(std::clamp(number, lightest, kHeaviestWeight)));
}

// The number is truncated first, so a fraction just above the Italic or Oblique value still
// selects it. Any other number, NaN included (it equals nothing), falls back to Normal.
int64_t styleOf(JSContextRef ctx, JSValueRef value) {
    const double number = std::trunc(VLJSValueToNumberFast(ctx, value));
    if (number == double(VLFontFace::Italic))
        return VLFontFace::Italic;
    if (number == double(VLFontFace::Oblique))
        return VLFontFace::Oblique;
    return VLFontFace::Normal;
}

} // namespace

// Each entry exposes one member function to script under the quoted name; a method absent here
// cannot be called from script.
void VLFontsJSBinding::describe(VLJSClassBuilder<VLFontsJSBinding>& b) {
    b.function<"createFace", &VLFontsJSBinding::createFace>();
    b.function<"releaseFace", &VLFontsJSBinding::releaseFace>();
    b.function<"setFace", &VLFontsJSBinding::setFace>();
    b.function<"loadFace", &VLFontsJSBinding::loadFace>();
    b.function<"loadFaceData", &VLFontsJSBinding::loadFaceData>();
    b.function<"addFace", &VLFontsJSBinding::addFace>();
    b.function<"deleteFace", &VLFontsJSBinding::deleteFace>();
    b.function<"clearFaces", &VLFontsJSBinding::clearFaces>();
    b.function<"matchFaces", &VLFontsJSBinding::matchFaces>();
    b.function<"deferredScript", &VLFontsJSBinding::deferredScript>();
}

// Delegates to the shared binding-context helper, keyed by this class's script name.
JSValueRef VLFontsJSBinding::deferredScript(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef* exception) {
    return VLJSBindingContext::deferredScriptMethod(bindingContext(), ctx, "Fonts", argc, argv, exception);
}

VLFontFaceRef VLFontsJSBinding::faceOf(JSContextRef ctx, JSValueRef identifier) const {
    // Only real numbers name faces, so a numeric string like "3" finds nothing.
    if (!identifier || !JSValueIsNumber(ctx, identifier))
        return nullptr;
    auto found = _faces.find(VLJSArgument<uint64_t>::read(ctx, identifier));
    return found == _faces.end() ? nullptr : found->second;
}

std::shared_ptr<VLFontFaceRegistry> VLFontsJSBinding::registry() const {
    return VLCanvasServices::fontFaceRegistry(bindingContext());
}

void VLFontsJSBinding::clearFontCache() const {
    if (std::shared_ptr<VLFontCache> cache = VLCanvasServices::fontCache(bindingContext()))
        cache->clear();
}

JSValueRef VLFontsJSBinding::createFace(JSContextRef ctx, size_t, const JSValueRef[], JSValueRef*) {
    // Pre-incrementing from 0 makes the first identifier 1. The counter only grows, so an
    // identifier is never handed out twice during the binding's life.
    const uint64_t identifier = ++_lastIdentifier;
    _faces.emplace(identifier, std::make_shared<VLFontFace>(identifier));
    return JSValueMakeNumber(ctx, double(identifier));
}

JSValueRef VLFontsJSBinding::releaseFace(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                         JSValueRef*) {
    // A missing or unknown identifier makes the call do nothing.
    const VLFontFaceRef face = argc >= 1 ? faceOf(ctx, argv[0]) : nullptr;
    const std::shared_ptr<VLFontFaceRegistry> faces = registry();
    // A face in use stays known, so that deleting it later still finds it.
    if (face && !(faces && faces->containsFace(face)))
        _faces.erase(face->identifier());
    return nullptr;
}

JSValueRef VLFontsJSBinding::setFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    // With fewer than five arguments the whole call is ignored, so no field is half-updated.
    const VLFontFaceRef face = argc >= 5 ? faceOf(ctx, argv[0]) : nullptr;
    if (!face)
        return nullptr;
    // When the argument gives no string, the family is set empty.
    face->setFamily(VLJSValueTransformToNSString(ctx, argv[1]).value_or(""));
    const int32_t minimum = weightOf(ctx, argv[2], kLightestWeight);
    face->setMinimumWeight(minimum);
    // Passing the minimum as the floor keeps the maximum at or above it: (700, 300) stores 700 for
    // both.
    face->setMaximumWeight(weightOf(ctx, argv[3], minimum));
    face->setStyle(styleOf(ctx, argv[4]));
    const std::shared_ptr<VLFontFaceRegistry> faces = registry();
    // A face not yet in the registry only records the new description. A registered one drops the
    // cache if it already has a descriptor, then tells the registry so its matching sees the
    // change.
    if (faces && faces->containsFace(face)) {
        if (face->fontDescriptor())
            clearFontCache();
        faces->faceDidChange(face);
    }
    return nullptr;
}

JSValueRef VLFontsJSBinding::addFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const VLFontFaceRef face = argc >= 1 ? faceOf(ctx, argv[0]) : nullptr;
    const std::shared_ptr<VLFontFaceRegistry> faces = registry();
    if (face && faces)
        faces->addFace(face);
    return nullptr;
}

JSValueRef VLFontsJSBinding::deleteFace(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    // Deleting clears the cache whatever the face's state. The face stays in _faces, so its
    // identifier keeps working for releaseFace or a later addFace.
    const VLFontFaceRef face = argc >= 1 ? faceOf(ctx, argv[0]) : nullptr;
    const std::shared_ptr<VLFontFaceRegistry> faces = registry();
    if (face && faces && faces->containsFace(face)) {
        clearFontCache();
        faces->removeFace(face);
    }
    return nullptr;
}

JSValueRef VLFontsJSBinding::clearFaces(JSContextRef, size_t, const JSValueRef[], JSValueRef*) {
    const std::shared_ptr<VLFontFaceRegistry> faces = registry();
    if (!faces)
        return nullptr;
    // The list is copied before removeAllFaces empties it. The cache is cleared only if at least
    // one face already had a descriptor, the same rule setFace follows.
    const std::vector<VLFontFaceRef> active = faces->faces();
    if (std::any_of(active.begin(), active.end(),
                    [](const VLFontFaceRef& face) { return face->fontDescriptor(); }))
        clearFontCache();
    faces->removeAllFaces();
    return nullptr;
}

JSValueRef VLFontsJSBinding::matchFaces(JSContextRef ctx, size_t argc, const JSValueRef argv[], JSValueRef*) {
    const std::optional<std::string> font = argc >= 1 ? VLJSValueToNSString(ctx, argv[0]) : std::nullopt;
    bool italic = false;
    // Defaults for parseCSSFont's in-out parameters; the parsed size is not used here.
    int32_t weight = 400;
    float size = 0;
    std::vector<std::string> families;
    if (!font || !VLFontDescriptor::parseCSSFont(*font, italic, weight, size, families) || families.empty())
        return JSValueMakeNull(ctx);
    const std::shared_ptr<VLFontFaceRegistry> faces = registry();
    VLArray identifiers;
    // Families are tried in the font's order, and each yields at most one face. A face reached
    // through several families is listed once, at its first place: "12px A, B, A" with A and B
    // both on face 2 gives [2].
    for (const std::string& family : families) {
        const VLFontFaceRef face = faces ? faces->faceForFamily(family, italic, weight, false) : nullptr;
        if (!face)
            continue;
        const VLValue identifier(double(face->identifier()));
        if (std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end())
            identifiers.push_back(identifier);
    }
    return VLJSValueFromNSObject(ctx, identifiers);
}

void VLFontsJSBinding::didCreateJSObject(JSObjectRef object,
                                         const std::shared_ptr<VLJSBindingContext>& bindingContext) {
    Super::didCreateJSObject(object, bindingContext);
    // The engine is given only a weak reference, so observing it does not extend this binding's
    // life.
    if (std::shared_ptr<VLJSEngine> engine = bindingContext ? bindingContext->engine() : nullptr)
        engine->addObserver(std::weak_ptr<VLFontsJSBinding>(sharedFromThis()));
}

void VLFontsJSBinding::jsEngineWillTerminate() {
    // Releasing the protected callbacks lets the script context go. A load that finishes later
    // finds no callback and only updates its face.
    _callbacks.clear();
}

void VLFontsJSBinding::willCollectGarbage() {
    // Callbacks are dropped before the base class runs its own collection step.
    _callbacks.clear();
    Super::willCollectGarbage();
}
