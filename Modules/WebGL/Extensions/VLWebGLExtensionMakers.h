#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string_view>

class VLCanvasWebGLRenderingContext;
class VLJSBindingContext;

// Makes the script object of an extension for a context: a new binding of its class, tied to the context.
using VLWebGLExtensionMaker =
    JSObjectRef (*)(JSContextRef ctx, const std::shared_ptr<VLJSBindingContext>& bindingContext,
                    const std::shared_ptr<VLCanvasWebGLRenderingContext>& renderingContext);

// The maker of the extension binding class of that name ("VLWebGLExtensionJSBindingOES_texture_float"), or
// nullptr for a name that is none. Any thread.
VLWebGLExtensionMaker VLWebGLExtensionMakerNamed(std::string_view className);
