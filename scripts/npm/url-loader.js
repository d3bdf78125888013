// URL and URLSearchParams: whatwg-url @VERSION@ with tr46 (MIT licences, shipped with the build),
// bundled by esbuild into the deferred script beside this one, made and run at the first touch of
// either global, so that a launch neither parses nor runs it nor its IDNA tables.
// internal.urlClasses() gives them to the prelude's own scripts whatever a widget puts in the globals.
internal.urlClasses = internal.once(() => {
    const module = { exports: {} };
    internal.native.deferredScript('url')(global, internal, module.exports, module);
    internal.addObjectURLMethods(module.exports.URL);
    return module.exports;
});
internal.defineLazyGlobals(['URL', 'URLSearchParams'], internal.urlClasses);
