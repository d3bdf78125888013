// The replacement of Velto.launchOptions when the host sends new parameters: the native side calls this
// function with the launch-options function (which freezes and installs options), the global object and
// the JSON text of the parameters. Null when no parameter changed; otherwise the new parameters and the
// names of the changed ones, the old names first.
(function (publish, global, text) {
    var defineProperty = Object.defineProperty;
    var keys = Object.keys;
    var is = Object.is;
    var hasOwn = Object.prototype.hasOwnProperty;
    var call = Function.prototype.call;
    var own = function (object, name) {
        return call.call(hasOwn, object, name) ? object[name] : undefined;
    };

    var parameters = JSON.parse(text);
    var options = global.Velto.launchOptions || {};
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
    var copy = {};
    var optionNames = keys(options);
    for (var j = 0; j < optionNames.length; j++)
        defineProperty(copy, optionNames[j], {
            value: own(options, optionNames[j]), writable: true, enumerable: true, configurable: true
        });
    copy.parameters = parameters;
    publish(global, copy);
    return { parameters: parameters, changed: changed };
})
