// The place of WebSocket and BroadcastChannel in the Network prelude.

// BroadcastChannel over the channels of the native side. A message travels as a tree, the text of its
// structured clone, and the ArrayBuffers that the tree refers to by index. Every channel of the runtime
// has an id; a post carries its channel's id and the newest id at the time, so that a channel skips its
// own posts and those made before it. Messages from other runtimes carry -1 for both.
{
    // The structured clone as text: serialize(value) gives {tree, buffers}; deserialize(tree, buffers)
    // gives the copy, or throws when the tree can't be read. The tree is JSON of one encoding per value:
    // strings, booleans, null and finite numbers as themselves; everything else as an array whose first
    // entry names its kind. An object met again is ["r", n], the n-th object met, counted alike both
    // ways, so shared references and cycles survive. An ArrayBuffer is ["ab", index], never shorter
    // than 8 units, so that a tree always refers to at most a eighth of its length in buffers.
    internal.structuredClone = internal.deferred('structured-clone');

    internal.broadcastChannels = internal.deferred('broadcast-channel');
    internal.defineLazyGlobals(['BroadcastChannel'], internal.broadcastChannels);
}
