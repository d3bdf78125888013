// XMLHttpRequest over the native request road, asynchronous only (a synchronous request would wait on
// the thread that delivers its answer), with fetch's header rules, request bodies and body limit.
{
    // The classes, made at the first touch of one of the globals.
    internal.xhr = internal.deferred('xhr');
    internal.defineLazyGlobals(['XMLHttpRequest', 'XMLHttpRequestUpload', 'XMLHttpRequestEventTarget'], internal.xhr);
}
