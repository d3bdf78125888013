// TextEncoder and TextDecoder on the native encode and decode, and their stream forms over
// TransformStream. The decoder reads the Encoding Standard's labels and hands the native side a
// character-set name it knows; in stream mode it keeps an incomplete UTF-8 or UTF-16 sequence at the
// end of a chunk for the next call.
{
    // The classes and their helpers, made at the first touch of one of the globals or helpers.
    internal.encoding = internal.deferred('encoding');
    internal.defineLazyGlobals(['TextEncoder', 'TextDecoder', 'TextEncoderStream', 'TextDecoderStream'], internal.encoding);
}
