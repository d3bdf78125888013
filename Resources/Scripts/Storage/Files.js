// Velto.files: promises over the native Files object for the user's files that the main application
// holds: trash(dropToken), restore(identifier) and list(). Made on first read; null in a runtime that
// has no user-files provider.
(function (global) {
    'use strict';
    if (typeof Velto !== 'object' || typeof VeltoRuntime !== 'object')
        return;

    // The code behind the object is a deferred script: a launch neither parses nor runs it.
    const make = () => {
        const native = new VeltoRuntime.Files();
        return native.deferredScript('files')(global, { native });
    };

    let files;
    Object.defineProperty(Velto, 'files', {
        enumerable: true,
        configurable: true,
        get() {
            if (files === undefined) {
                try {
                    files = make();
                } catch (error) {
                    files = null;
                }
            }
            return files;
        },
    });
})(this);
