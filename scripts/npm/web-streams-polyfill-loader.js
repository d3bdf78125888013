// web-streams-polyfill @VERSION@ (MIT licence, shipped with the build): its published dist/ponyfill.js
// is the deferred script beside this one, made and run when a stream class is first touched, so that a
// launch neither parses nor runs it.
(function () {
    let classes = null;
    const load = () => {
        if (!classes) {
            const target = {};
            internal.native.deferredScript('web-streams-polyfill')(global, internal, target, { exports: target });
            classes = target;
        }
        return classes;
    };
    for (const name of @NAMES@)
        Object.defineProperty(exports, name, { get: () => load()[name], enumerable: true, configurable: true });
})();
