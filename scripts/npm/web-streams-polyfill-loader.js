// web-streams-polyfill @VERSION@ (MIT licence, shipped with the build): its published dist/ponyfill.js
// is the deferred script beside this one, made and run when a stream class is first touched, so that a
// launch neither parses nor runs it. `internal.streamNames` is the one table of the classes' names: the
// globals are made from it, and `internal.streams` loads the classes at its first read.
{
    let classes = null;
    internal.streamNames = @NAMES@;
    Object.defineProperty(internal, 'streams', {
        get() {
            if (!classes) {
                const target = {};
                internal.native.deferredScript('web-streams-polyfill')(global, internal, target, { exports: target });
                classes = target;
            }
            return classes;
        },
    });
}
