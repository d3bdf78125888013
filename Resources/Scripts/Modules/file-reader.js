// FileReader: reads a Blob as an ArrayBuffer, text, a data: URL or a binary string in a later turn,
// with the progress events of the web. abort() ends a read under way; its result never arrives.
{
    // The class, made at the first touch of the global.
    internal.fileReader = internal.deferred('file-reader');
    internal.defineLazyGlobals(['FileReader'], internal.fileReader);
}
