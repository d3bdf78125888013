// Velto.launchOptions: the options the host launched the widget with, frozen with their parameters.
// The native side evaluates this expression and calls publish with the global object and the JSON text
// of the object, which is parsed here as data, so that every key stays an own key of the object
// ("__proto__" too). The replacement of the whole when the host sends new parameters builds on `own`
// and `install` (launch-options-update.js), so that a launch parses none of it.
(function () {
    var defineProperty = Object.defineProperty;
    var freeze = Object.freeze;
    var parse = JSON.parse;
    var hasOwn = Object.prototype.hasOwnProperty;
    var call = Function.prototype.call;

    function own(object, name) {
        return call.call(hasOwn, object, name) ? object[name] : undefined;
    }

    function install(velto, options) {
        try {
            defineProperty(velto, 'launchOptions', { value: options, enumerable: true, configurable: true });
        } catch (error) {
            velto.launchOptions = options;
        }
    }

    return {
        own: own,
        install: install,

        publish: function (global, text) {
            var options = parse(text);
            if (own(options, 'parameters'))
                freeze(options.parameters);
            freeze(options);
            if (global.Velto)
                install(global.Velto, options);
        }
    };
})()
