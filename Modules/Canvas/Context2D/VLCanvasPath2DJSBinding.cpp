/*
 * Backs the script class Path2D: construction copies another Path2D or parses SVG path data, the
 * shared path methods come from the path-call table, and addPath appends another path under an
 * optional matrix.
 */
#include "Modules/Canvas/Context2D/VLCanvasPath2DJSBinding.h"

#include "Core/Engine/JS/VLJSException.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Modules/Canvas/Context2D/VLCanvas2DPathCall.h"

#include <type_traits>

bool VLCanvasPath2DJSBinding::initWithContext(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                              JSValueRef*) {
    if (argc == 0)
        return true;
    // An argument that is neither a Path2D nor a string leaves the path empty and raises no error.
    if (const VLCanvasPath2D* other = VLGetPath2DFromJSValue(ctx, argv[0])) {
        _path = *other;
    } else if (JSValueIsString(ctx, argv[0])) {
        const VLJSString data = VLJSString::adopt(JSValueToStringCopy(ctx, argv[0], nullptr));
        // A string that cannot be copied leaves the path empty.
        if (data) {
            // The string's UTF-16 code units go straight to the parser as a span, with no
            // conversion.
            static_assert(std::is_same_v<JSChar, uint16_t>, "script strings are UTF-16 code units");
            _path = VLCanvasPath2D::createWithSVGPathData(
                {JSStringGetCharactersPtr(data.get()), JSStringGetLength(data.get())});
        }
    }
    return true;
}

template <int CallIndex>
JSValueRef VLCanvasPath2DJSBinding::pathCall(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                             JSValueRef* exception) {
    // CallIndex picks which shared path operation VLCanvas2DPathCall runs on this object's path.
    return VLCanvas2DPathCall(_path, CallIndex, ctx, argc, argv, exception);
}

JSValueRef VLCanvasPath2DJSBinding::addPath(JSContextRef ctx, size_t argc, const JSValueRef argv[],
                                            JSValueRef* exception) {
    const VLCanvasPath2D* other = argc > 0 ? VLGetPath2DFromJSValue(ctx, argv[0]) : nullptr;
    if (!other) {
        VLJSThrowException(ctx, exception, "TypeError: addPath needs a Path2D");
        return nullptr;
    }
    VLAffineTransform transform;
    // A missing second argument is passed as nullptr; if reading the matrix fails, nothing is
    // added.
    if (!VLJSValueGetMatrix2D(ctx, argc > 1 ? argv[1] : nullptr, &transform, "addPath", exception))
        return nullptr;
    // A matrix with a non-finite entry is ignored, as non-finite path arguments are.
    if (transform.isFinite())
        _path.addPath(*other, transform);
    return nullptr;
}

void VLCanvasPath2DJSBinding::describe(VLJSClassBuilder<VLCanvasPath2DJSBinding>& b) {
    using T = VLCanvasPath2DJSBinding;
    VLCanvas2DDescribePathCalls(b);
    b.function<"addPath", &T::addPath>();
}

VLCanvasPath2D* VLGetPath2DFromJSValue(JSContextRef ctx, JSValueRef value) {
    VLCanvasPath2DJSBinding* binding = VLJSBindingGetObjectOfClass<VLCanvasPath2DJSBinding>(ctx, value);
    // The pointer is into the binding's own path, which the script object owns.
    return binding ? &binding->path() : nullptr;
}
