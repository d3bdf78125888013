// Blob and File: immutable bytes with a type, made of strings (as UTF-8), buffers, views and other
// Blobs; and URL.createObjectURL and revokeObjectURL, which store a Blob's bytes in the runtime's blob
// store through the native side.
{
    // The classes and their helpers, made at the first touch of one of the globals or helpers.
    internal.blob = internal.deferred('blob');
    internal.addObjectURLMethods = URL => internal.blob().addObjectURLMethods(URL);
    internal.defineLazyGlobals(['Blob', 'File'], internal.blob);
}
