// The file system module's script layer, on the native FileSystem object: the global require, which
// loads script files of the package and of the sandbox ("vlfile://usr/...", "vlfile://temp/...") as
// CommonJS modules, and require("fs") with Node's names in their synchronous, callback and promise forms.
// Everything reaches the files through the native requireModule and perform. The code behind require is
// the deferred script "fs", made at the first require: a launch neither parses nor runs it.
(function (global) {
    'use strict';
    if (typeof VeltoRuntime !== 'object' || !VeltoRuntime.FileSystem)
        return;
    const native = new VeltoRuntime.FileSystem();
    let load = null;
    global.require = name => (load || (load = native.deferredScript('fs')(global, { native })))(name, '');
})(this);
