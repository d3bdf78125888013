#include "Modules/Canvas/Context2D/VLCanvasImageDataModule.h"

std::optional<std::string> VLCanvasImageDataModule::polyfillScript() {
    // The global passes every argument on to the native class, whose objects' prototype it takes as its
    // own (read from the class, so that the launch makes no image), so that instanceof, ImageData.prototype
    // and constructor agree; a script's own ImageData is kept.
    return R"(!function (global) {
    if (global.ImageData !== undefined)
        return;
    const NativeImageData = VeltoRuntime.ImageData;
    const ImageData = function ImageData(dataOrWidth, widthOrHeight) {
        if (new.target === undefined)
            throw new TypeError("Constructor ImageData requires 'new'");
        return Velto.applyNew(NativeImageData, arguments);
    };
    ImageData.prototype = NativeImageData.prototype;
    Object.defineProperty(ImageData.prototype, 'constructor', { value: ImageData, writable: true, configurable: true });
    Object.defineProperty(ImageData, Symbol.hasInstance, { value: value => value instanceof NativeImageData });
    Object.defineProperty(global, 'ImageData', { value: ImageData, writable: true, configurable: true });
}(this);)";
}
