// AudioParam and AudioListener for the audio script: a parameter is an index into its node's
// parameters in the native graph, read and automated there; the listener is the nine parameters of node 2,
// which every context has. audioParamClasses runs once, from the audio script's makeClasses.
return audioParamClasses;

function audioParamClasses(shared) {
    const { native, token, illegal, finite, notNegative, float32Array } = shared;
    const { defineProperty } = Object;
    let paramTarget, listenerParams;

    class AudioParam {
        #context;
        #node;
        #index;
        #defaultValue;
        #minValue;
        #maxValue;
        #rate;
        #fixedRate;

        constructor(key, context, node, index, [defaultValue, minValue, maxValue, rate, fixedRate]) {
            if (key !== token)
                throw illegal();
            this.#context = context;
            this.#node = node;
            this.#index = index;
            this.#defaultValue = defaultValue;
            this.#minValue = minValue;
            this.#maxValue = maxValue;
            this.#rate = rate;
            this.#fixedRate = fixedRate === true;
        }
        get value() {
            return native.paramValue(this.#context, this.#node, this.#index);
        }
        set value(value) {
            native.setParamValue(this.#context, this.#node, this.#index, finite(value, 'The value'));
        }
        get defaultValue() {
            return this.#defaultValue;
        }
        get minValue() {
            return this.#minValue;
        }
        get maxValue() {
            return this.#maxValue;
        }
        get automationRate() {
            return this.#rate;
        }
        set automationRate(rate) {
            if (rate !== 'a-rate' && rate !== 'k-rate')
                return;
            if (this.#fixedRate && rate !== this.#rate)
                throw new DOMException('This parameter\'s rate can\'t change', 'InvalidStateError');
            this.#rate = rate;
            native.setParamRate(this.#context, this.#node, this.#index, rate === 'a-rate');
        }
        setValueAtTime(value, startTime) {
            return this.#automate('set', notNegative(startTime, 'The time'), finite(value, 'The value'));
        }
        linearRampToValueAtTime(value, endTime) {
            return this.#automate('linear', notNegative(endTime, 'The time'), finite(value, 'The value'));
        }
        exponentialRampToValueAtTime(value, endTime) {
            const target = finite(value, 'The value');
            const time = notNegative(endTime, 'The time');
            if (target === 0)
                throw new RangeError('An exponential ramp can\'t reach 0');
            return this.#automate('exponential', time, target);
        }
        setTargetAtTime(target, startTime, timeConstant) {
            const value = finite(target, 'The target');
            const time = notNegative(startTime, 'The time');
            return this.#automate('target', time, value, notNegative(timeConstant, 'The time constant'));
        }
        setValueCurveAtTime(values, startTime, duration) {
            const curve = float32Array(values, 'The curve');
            const time = notNegative(startTime, 'The time');
            const length = finite(duration, 'The duration');
            if (length <= 0)
                throw new RangeError('The duration must be above 0');
            if (curve.length < 2)
                throw new DOMException('A curve needs at least 2 values', 'InvalidStateError');
            return this.#automate('curve', time, 0, length, curve);
        }
        cancelScheduledValues(cancelTime) {
            native.cancelParam(this.#context, this.#node, this.#index, notNegative(cancelTime, 'The time'), false);
            return this;
        }
        cancelAndHoldAtTime(cancelTime) {
            native.cancelParam(this.#context, this.#node, this.#index, notNegative(cancelTime, 'The time'), true);
            return this;
        }
        #automate(kind, time, value, extra = 0, curve = undefined) {
            native.automate(this.#context, this.#node, this.#index, kind, time, value, extra, curve);
            return this;
        }
        static {
            paramTarget = param => [param.#context, param.#node, param.#index];
        }
    }

    // A parameter's [default, min, max, rate, fixed rate].
    const maxFloat = 3.4028234663852886e38;
    const anyValue = value => [value, -maxFloat, maxFloat, 'a-rate'];
    const kRate = value => [value, -maxFloat, maxFloat, 'k-rate', true];

    // The listener of a context's panners: the nine parameters of node 2.
    class AudioListener {
        #params;
        constructor(key, context) {
            if (key !== token)
                throw illegal();
            const id = shared.contextIdOf(context);
            const names = ['positionX', 'positionY', 'positionZ', 'forwardX', 'forwardY', 'forwardZ', 'upX',
                           'upY', 'upZ'];
            const defaults = [0, 0, 0, 0, 0, -1, 0, 1, 0];
            this.#params = {};
            names.forEach((name, index) => {
                this.#params[name] = new AudioParam(token, id, 2, index, anyValue(defaults[index]));
            });
        }
        setPosition(x, y, z) {
            this.#set(['positionX', 'positionY', 'positionZ'], [x, y, z]);
        }
        setOrientation(x, y, z, xUp, yUp, zUp) {
            this.#set(['forwardX', 'forwardY', 'forwardZ', 'upX', 'upY', 'upZ'], [x, y, z, xUp, yUp, zUp]);
        }
        #set(names, values) {
            const numbers = values.map(value => finite(value, 'A coordinate'));
            names.forEach((name, index) => {
                this.#params[name].value = numbers[index];
            });
        }
        static {
            listenerParams = listener => listener.#params;
        }
    }
    for (const name of ['positionX', 'positionY', 'positionZ', 'forwardX', 'forwardY', 'forwardZ', 'upX', 'upY', 'upZ'])
        defineProperty(AudioListener.prototype, name, {
            get() {
                return listenerParams(this)[name];
            },
            configurable: true,
        });

    return { AudioParam, AudioListener, paramTarget, maxFloat, anyValue, kRate };
}
