// Velto.launchOptions: the options the host launched the widget with, frozen with their parameters. The
// native side calls this function with the global object and the options, parsed as data from JSON text
// so that every key stays an own key of the object ("__proto__" too). The replacement of the whole
// when the host sends new parameters (launch-options-update.js) installs its copy through it too. A
// launch runs this one function and nothing else.
(function (global, options) {
    var freeze = Object.freeze;
    if (Object.prototype.hasOwnProperty.call(options, 'parameters') && options.parameters)
        freeze(options.parameters);
    freeze(options);
    var velto = global.Velto;
    if (!velto)
        return;
    try {
        Object.defineProperty(velto, 'launchOptions', { value: options, enumerable: true, configurable: true });
    } catch (error) {
        velto.launchOptions = options;
    }
})
