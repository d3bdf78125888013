// The replacement of Velto.launchOptions when the host sends new parameters: the native side calls this
// function with the launch-options expression (for its `own` and `install`), the global object and the
// JSON text of the parameters. Null when no parameter changed; otherwise the new parameters and the
// names of the changed ones, the old names first.
(function (base, global, text) {
    var defineProperty = Object.defineProperty;
    var freeze = Object.freeze;
    var keys = Object.keys;
    var is = Object.is;
    var own = base.own;

    var parameters = JSON.parse(text);
    var velto = global.Velto;
    var options = velto.launchOptions || {};
    var old = own(options, 'parameters') || {};
    var names = keys(old).concat(keys(parameters));
    var seen = {};
    var changed = [];
    for (var i = 0; i < names.length; i++) {
        var name = names[i];
        if (seen['$' + name])
            continue;
        seen['$' + name] = true;
        if (!is(own(old, name), own(parameters, name)))
            changed[changed.length] = name;
    }
    if (changed.length === 0)
        return null;
    freeze(parameters);
    var copy = {};
    var optionNames = keys(options);
    for (var j = 0; j < optionNames.length; j++)
        defineProperty(copy, optionNames[j], {
            value: own(options, optionNames[j]), writable: true, enumerable: true, configurable: true
        });
    copy.parameters = parameters;
    base.install(velto, freeze(copy));
    return { parameters: parameters, changed: changed };
})
