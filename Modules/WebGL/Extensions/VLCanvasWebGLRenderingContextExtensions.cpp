/*
 * Answers a WebGL context's extension queries. GL's extension and version strings, or test strings
 * set in their place, go through the extension table to decide which extensions the context's
 * version offers. getSupportedExtensions lists the names of those extensions. getExtension makes
 * the script object of an offered extension once per name and keeps it in the context.
 */
#include "Modules/WebGL/Context/VLCanvasWebGLRenderingContext.h"

#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensionMakers.h"
#include "Modules/WebGL/Extensions/VLWebGLExtensions.h"

#include <vector>

namespace {

// glGetString gives null when GL cannot answer, and that becomes nullopt rather than an empty
// string.
std::optional<std::string> glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? std::optional<std::string>(reinterpret_cast<const char*>(text)) : std::nullopt;
}

} // namespace

void VLCanvasWebGLRenderingContext::setGLStringsForTesting(std::optional<std::string> extensions,
                                                           std::string version) {
    _glStringsForTesting = GLStrings{std::move(extensions), std::move(version)};
}

std::optional<std::string> VLCanvasWebGLRenderingContext::glExtensionString() {
    makeCurrent();
    // Once test strings are set, they replace both GL strings entirely, even a nullopt extension
    // string.
    return _glStringsForTesting ? _glStringsForTesting->extensions : glString(GL_EXTENSIONS);
}

bool VLCanvasWebGLRenderingContext::offersExtension(const VLWebGLExtension& extension) {
    const std::optional<std::string> extensions = glExtensionString();
    // A missing version string reads as empty, which holds no "OpenGL ES " and so counts as major
    // version 0.
    const std::string version =
        _glStringsForTesting ? _glStringsForTesting->version : glString(GL_VERSION).value_or(std::string());
    return VLWebGLExtensionIsOffered(extension, _version,
                                     extensions ? std::optional<std::string_view>(*extensions) : std::nullopt,
                                     version);
}

JSValueRef VLCanvasWebGLRenderingContext::getSupportedExtensions(JSContextRef ctx) {
    std::vector<JSValueRef> names;
    for (const VLWebGLExtension& extension : VLWebGLExtensions) {
        if (offersExtension(extension))
            names.push_back(VLJSValueFromUTF8String(ctx, extension.webGLName));
    }
    // The names come out in the table's order, each offered extension once.
    return JSObjectMakeArray(ctx, names.size(), names.data(), nullptr);
}

JSValueRef VLCanvasWebGLRenderingContext::getExtension(JSContextRef ctx, JSValueRef nameRef) {
    makeCurrent();
    // A name that does not convert to a string yields null, and nothing is cached.
    std::optional<std::string> name = VLJSValueToNSString(ctx, nameRef);
    if (!name)
        return JSValueMakeNull(ctx);
    // Version 1 offers float textures' linear filtering with the float textures themselves.
    if (_version == 1 && *name == "OES_texture_float_linear")
        name = "OES_texture_float";
    // Repeated calls return the same object. On version 1 both float names share one cache entry,
    // because of the renaming above.
    if (const auto cached = _extensions.find(*name); cached != _extensions.end())
        return cached->second.value();
    const VLWebGLExtension* extension = VLWebGLExtensionNamed(*name);
    // A name missing from the table, one the version or GL does not offer, or one whose binding
    // class has no maker all lead to null.
    const VLWebGLExtensionMaker make = extension && offersExtension(*extension)
                                           ? VLWebGLExtensionMakerNamed(extension->bindingClassName)
                                           : nullptr;
    std::shared_ptr<VLJSBindingContext> bindingContext = this->bindingContext();
    // Without a binding context nothing is made, so null is returned and nothing is cached.
    JSObjectRef object = make && bindingContext ? make(ctx, bindingContext, sharedWebGLFromThis()) : nullptr;
    if (!object)
        return JSValueMakeNull(ctx);
    // Kept for the context's life; its end lets it go.
    _extensions[*name].hold(ctx, object);
    return object;
}
