// WebSocket over the native connect, send, bufferedAmount and close: the native side checks the URL
// and refuses it in its own words, which become the DOMException thrown here; what happens to the
// connection afterwards comes back to a listener as open, message, error and close.
{
    // The class, made at the first touch of the global.
    internal.webSocket = internal.deferred('websocket');
    internal.defineLazyGlobals(['WebSocket'], internal.webSocket);
}
