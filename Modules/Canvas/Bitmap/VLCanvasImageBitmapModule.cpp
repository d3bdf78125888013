#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapModule.h"

std::optional<std::string> VLCanvasImageBitmapModule::polyfillScript() {
    // The checks run inside the promise, so that each one rejects it rather than throwing. A Blob is
    // told by the global Blob of the moment of the call, when there is one, and decoded off the
    // JavaScript thread; any other source is read at once. A script's own globals are kept. The native
    // factory and the code that reads the arguments are made at first use, not at launch.
    return R"(!function (global) {
    let madeFactory = null;
    const factory = () => madeFactory || (madeFactory = new VeltoRuntime.ImageBitmapFactory());
    let madeReaders = null;
    const readers = () => madeReaders || (madeReaders = factory().deferredScript('image-bitmap')(global, { factory }));
    const define = (name, value) => {
        if (global[name] === undefined)
            Object.defineProperty(global, name, { value, writable: true, configurable: true });
    };
    const ImageBitmap = function ImageBitmap() {
        throw new TypeError('Illegal constructor');
    };
    Object.defineProperty(ImageBitmap, Symbol.hasInstance, { value: value => factory().isImageBitmap(value) });
    define('ImageBitmap', ImageBitmap);

    const createImageBitmap = function createImageBitmap(image) {
        const args = arguments;
        return new Promise(resolve => {
            const values = readers().request(args);
            const Blob = global.Blob;
            if (typeof Blob === 'function' && image instanceof Blob)
                resolve(readers().decode(image, values));
            else
                resolve(factory().create(image, ...values));
        });
    };
    define('createImageBitmap', createImageBitmap);
}(this);)";
}
