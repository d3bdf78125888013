// fetch, Headers, Request and Response over the native request road: the URL goes to the native side
// as written (it parses and checks it), the answer comes back to a listener as response, data and
// complete. Beside them, what XMLHttpRequest shares with fetch: header names and values, the body
// forms a request may send, and reading a body whole within its limit.
{
    // The classes and their helpers, made at the first touch of one of the globals or helpers.
    internal.fetch = internal.deferred('network');
    internal.defineLazyGlobals(['fetch', 'Headers', 'Request', 'Response'], internal.fetch);
}
