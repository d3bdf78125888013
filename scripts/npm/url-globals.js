// The globals that the "url" bundle reads, as esbuild injects them in its place: the prelude's own
// UTF-8 coders, whatever a widget later puts in the globals, and, where the engine has no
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
// URLs encode short texts one at a time: the script's own encoder spares each a call into the engine.
const encoder = new coders.TextEncoder();
class UTF8Encoder {
    encode(text = '') {
        const bytes = new Uint8Array(text.length * 3);
        return bytes.subarray(0, encoder.encodeInto(String(text), bytes).written);
    }
}
export { UTF8Encoder as TextEncoder };
export const TextDecoder = coders.TextDecoder;
