// The globals that the "url" bundle reads, as esbuild injects them in its place: the prelude's own
// TextEncoder and TextDecoder, whatever a widget later puts in the globals, and, where the engine has no
// shared memory, a SharedArrayBuffer that no value is an instance of (the bundle only tells buffers
// apart by its getters). `internal` is the deferred script's own argument.
const coders = internal.encoding();
const notShared = () => {
    throw new TypeError('not a SharedArrayBuffer');
};
const sharedBuffer = typeof globalThis.SharedArrayBuffer === 'function' ? globalThis.SharedArrayBuffer
    : class SharedArrayBuffer {
        get byteLength() {
            return notShared();
        }
        get growable() {
            return notShared();
        }
    };
export { sharedBuffer as SharedArrayBuffer };
export const TextEncoder = coders.TextEncoder;
export const TextDecoder = coders.TextDecoder;
