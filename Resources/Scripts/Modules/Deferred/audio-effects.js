// The nodes that process sound, for the audio script: GainNode, DelayNode, BiquadFilterNode,
// IIRFilterNode, StereoPannerNode, PannerNode, AnalyserNode, DynamicsCompressorNode, ConvolverNode and
// WaveShaperNode. audioEffectClasses runs once, from the audio script's makeClasses.
return audioEffectClasses;

function audioEffectClasses(shared) {
    const { native, token, toUnsigned, finite, notNegative, inRange, float32Array, optionsOf, AudioBuffer,
            bufferIdOf, maxFloat, anyValue, AudioNode, nodeTarget, addParams, applyOptions, single,
            stereoChannels, checkContext } = shared;
    const { defineProperty } = Object;
    let pannerAccess;

    const gainParams = [['gain', anyValue(1)]];
    class GainNode extends AudioNode {
        #params;
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'Gain', undefined, single);
            this.#params = addParams(this, gainParams);
            applyOptions(this, given, this.#params, []);
        }
        get gain() {
            return this.#params.gain;
        }
    }

    const biquadTypes = ['lowpass', 'highpass', 'bandpass', 'lowshelf', 'highshelf', 'peaking', 'notch', 'allpass'];
    // The three arrays of getFrequencyResponse, checked as the standard does.
    const responseArrays = (frequencies, magnitudes, phases) => {
        for (const array of [frequencies, magnitudes, phases])
            if (!(array instanceof Float32Array))
                throw new TypeError('The arrays must be Float32Arrays');
        if (magnitudes.length !== frequencies.length || phases.length !== frequencies.length)
            throw new DOMException('The arrays must have the same length', 'InvalidAccessError');
    };
    class BiquadFilterNode extends AudioNode {
        #params;
        #type = 'lowpass';
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'BiquadFilter', undefined, single);
            const nyquist = context.sampleRate / 2;
            this.#params = addParams(this, [['frequency', [350, 0, nyquist, 'a-rate']],
                                            ['detune', [0, -153600, 153600, 'a-rate']], ['Q', anyValue(1)],
                                            ['gain', [0, -maxFloat, 1541, 'a-rate']]]);
            applyOptions(this, given, this.#params, ['type']);
        }
        get frequency() {
            return this.#params.frequency;
        }
        get detune() {
            return this.#params.detune;
        }
        get Q() {
            return this.#params.Q;
        }
        get gain() {
            return this.#params.gain;
        }
        get type() {
            return this.#type;
        }
        set type(type) {
            if (!biquadTypes.includes(type))
                return;
            this.#type = type;
            native.setProperty(...nodeTarget(this), 'type', type);
        }
        getFrequencyResponse(frequencies, magnitudes, phases) {
            responseArrays(frequencies, magnitudes, phases);
            const params = this.#params;
            native.biquadResponse(this.context.sampleRate, this.#type, params.frequency.value, params.Q.value,
                                  params.gain.value, params.detune.value, frequencies, magnitudes, phases);
        }
    }

    class IIRFilterNode extends AudioNode {
        #feedforward;
        #feedback;
        constructor(context, options) {
            const given = optionsOf(options);
            checkContext(context);
            const coefficients = (values, what) => {
                if (values === undefined)
                    throw new TypeError(`IIRFilterNode: ${what} is required`);
                const array = Array.from(float32Array(values, what));
                if (array.length < 1 || array.length > 20)
                    throw new DOMException(`${what} must have 1 to 20 coefficients`, 'NotSupportedError');
                return array;
            };
            const feedforward = coefficients(given.feedforward, 'feedforward');
            const feedback = coefficients(given.feedback, 'feedback');
            if (feedforward.every(value => value === 0))
                throw new DOMException('feedforward must not be all zeros', 'InvalidStateError');
            if (feedback[0] === 0)
                throw new DOMException('feedback[0] must not be 0', 'InvalidStateError');
            super(token, context, 'IIRFilter', { feedforward, feedback }, single);
            this.#feedforward = feedforward;
            this.#feedback = feedback;
            applyOptions(this, given, {}, []);
        }
        getFrequencyResponse(frequencies, magnitudes, phases) {
            responseArrays(frequencies, magnitudes, phases);
            native.iirResponse(this.context.sampleRate, this.#feedforward, this.#feedback, frequencies,
                               magnitudes, phases);
        }
    }

    class DelayNode extends AudioNode {
        #params;
        constructor(context, options) {
            const given = optionsOf(options);
            checkContext(context);
            const maxDelayTime = given.maxDelayTime === undefined ? 1 : Number(given.maxDelayTime);
            if (!(maxDelayTime > 0 && maxDelayTime < 180))
                throw new DOMException('maxDelayTime must be above 0 and below 180', 'NotSupportedError');
            super(token, context, 'Delay', { maxDelayTime }, single);
            this.#params = addParams(this, [['delayTime', [0, 0, maxDelayTime, 'a-rate']]]);
            applyOptions(this, given, this.#params, []);
        }
        get delayTime() {
            return this.#params.delayTime;
        }
    }

    class StereoPannerNode extends AudioNode {
        #params;
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'StereoPanner', undefined, { ...single, channels: stereoChannels });
            this.#params = addParams(this, [['pan', [0, -1, 1, 'a-rate']]]);
            applyOptions(this, given, this.#params, []);
        }
        get pan() {
            return this.#params.pan;
        }
    }

    const distanceModels = ['linear', 'inverse', 'exponential'];
    const pannerNumbers = {
        refDistance: [1, value => notNegative(value, 'refDistance')],
        maxDistance: [10000, value => {
            const number = finite(value, 'maxDistance');
            if (number <= 0)
                throw new RangeError('maxDistance must be above 0');
            return number;
        }],
        rolloffFactor: [1, value => notNegative(value, 'rolloffFactor')],
        coneInnerAngle: [360, value => finite(value, 'coneInnerAngle')],
        coneOuterAngle: [360, value => finite(value, 'coneOuterAngle')],
        coneOuterGain: [0, value => inRange(finite(value, 'coneOuterGain'), 0, 1, 'coneOuterGain',
                                            'InvalidStateError')],
    };
    const pannerParams = ['positionX', 'positionY', 'positionZ', 'orientationX', 'orientationY', 'orientationZ'];
    class PannerNode extends AudioNode {
        #params;
        #numbers = {};
        #panningModel = 'equalpower';
        #distanceModel = 'inverse';
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'Panner', undefined, { ...single, channels: stereoChannels });
            this.#params = addParams(this, pannerParams.map((name, index) => [name, anyValue(index === 3 ? 1 : 0)]));
            for (const [name, [initial]] of Object.entries(pannerNumbers))
                this.#numbers[name] = initial;
            applyOptions(this, given, this.#params, ['panningModel', 'distanceModel', ...Object.keys(pannerNumbers)]);
        }
        get panningModel() {
            return this.#panningModel;
        }
        // Only equal power pans here: 'HRTF' is kept and pans as equal power does.
        set panningModel(model) {
            if (model === 'equalpower' || model === 'HRTF')
                this.#panningModel = model;
        }
        get distanceModel() {
            return this.#distanceModel;
        }
        set distanceModel(model) {
            if (!distanceModels.includes(model))
                return;
            this.#distanceModel = model;
            native.setProperty(...nodeTarget(this), 'distanceModel', model);
        }
        setPosition(x, y, z) {
            this.#setParams(pannerParams.slice(0, 3), [x, y, z]);
        }
        setOrientation(x, y, z) {
            this.#setParams(pannerParams.slice(3), [x, y, z]);
        }
        #setParams(names, values) {
            const numbers = values.map(value => finite(value, 'A coordinate'));
            names.forEach((name, index) => {
                this.#params[name].value = numbers[index];
            });
        }
        static {
            pannerAccess = {
                param: (panner, name) => panner.#params[name],
                number: (panner, name) => panner.#numbers[name],
                setNumber: (panner, name, value) => {
                    panner.#numbers[name] = value;
                    native.setProperty(...nodeTarget(panner), name, value);
                },
            };
        }
    }
    for (const name of pannerParams)
        defineProperty(PannerNode.prototype, name, {
            get() {
                return pannerAccess.param(this, name);
            },
            configurable: true,
        });
    for (const [name, [, check]] of Object.entries(pannerNumbers))
        defineProperty(PannerNode.prototype, name, {
            get() {
                return pannerAccess.number(this, name);
            },
            set(value) {
                pannerAccess.setNumber(this, name, check(value));
            },
            configurable: true,
        });

    const dataKinds = { floatFrequency: 0, byteFrequency: 1, floatTime: 2, byteTime: 3 };
    class AnalyserNode extends AudioNode {
        #fftSize = 2048;
        #minDecibels = -100;
        #maxDecibels = -30;
        #smoothing = 0.8;
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'Analyser', undefined, single);
            applyOptions(this, given, {}, ['fftSize', 'smoothingTimeConstant']);
            const min = given.minDecibels === undefined ? this.#minDecibels : Number(given.minDecibels);
            const max = given.maxDecibels === undefined ? this.#maxDecibels : Number(given.maxDecibels);
            this.#setDecibels(min, max);
        }
        get fftSize() {
            return this.#fftSize;
        }
        set fftSize(size) {
            const value = toUnsigned(size);
            if (value < 32 || value > 32768 || (value & (value - 1)) !== 0)
                throw new DOMException('fftSize must be a power of two from 32 to 32768', 'IndexSizeError');
            this.#fftSize = value;
        }
        get frequencyBinCount() {
            return this.#fftSize / 2;
        }
        get minDecibels() {
            return this.#minDecibels;
        }
        set minDecibels(value) {
            this.#setDecibels(finite(value, 'minDecibels'), this.#maxDecibels);
        }
        get maxDecibels() {
            return this.#maxDecibels;
        }
        set maxDecibels(value) {
            this.#setDecibels(this.#minDecibels, finite(value, 'maxDecibels'));
        }
        get smoothingTimeConstant() {
            return this.#smoothing;
        }
        set smoothingTimeConstant(value) {
            this.#smoothing = inRange(finite(value, 'smoothingTimeConstant'), 0, 1, 'smoothingTimeConstant');
        }
        getFloatFrequencyData(array) {
            this.#read(dataKinds.floatFrequency, array, Float32Array);
        }
        getByteFrequencyData(array) {
            this.#read(dataKinds.byteFrequency, array, Uint8Array);
        }
        getFloatTimeDomainData(array) {
            this.#read(dataKinds.floatTime, array, Float32Array);
        }
        getByteTimeDomainData(array) {
            this.#read(dataKinds.byteTime, array, Uint8Array);
        }
        #setDecibels(min, max) {
            if (!(min < max))
                throw new DOMException('minDecibels must be below maxDecibels', 'IndexSizeError');
            this.#minDecibels = min;
            this.#maxDecibels = max;
        }
        #read(kind, array, type) {
            if (!(array instanceof type))
                throw new TypeError(`The array must be a ${type.name}`);
            native.analyserData(...nodeTarget(this), kind, array, this.#fftSize, this.#minDecibels,
                                this.#maxDecibels, this.#smoothing);
        }
    }

    class DynamicsCompressorNode extends AudioNode {
        #params;
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'DynamicsCompressor', undefined, { ...single, channels: stereoChannels });
            this.#params = addParams(this, [['threshold', [-24, -100, 0, 'k-rate', true]],
                                            ['knee', [30, 0, 40, 'k-rate', true]], ['ratio', [12, 1, 20, 'k-rate', true]],
                                            ['attack', [0.003, 0, 1, 'k-rate', true]],
                                            ['release', [0.25, 0, 1, 'k-rate', true]]]);
            applyOptions(this, given, this.#params, []);
        }
        get threshold() {
            return this.#params.threshold;
        }
        get knee() {
            return this.#params.knee;
        }
        get ratio() {
            return this.#params.ratio;
        }
        get attack() {
            return this.#params.attack;
        }
        get release() {
            return this.#params.release;
        }
        get reduction() {
            return native.compressorReduction(...nodeTarget(this));
        }
    }

    class ConvolverNode extends AudioNode {
        #buffer = null;
        #normalize = true;
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'Convolver', undefined, { ...single, channels: stereoChannels });
            this.#normalize = !given.disableNormalization;
            applyOptions(this, given, {}, ['buffer']);
        }
        get buffer() {
            return this.#buffer;
        }
        set buffer(buffer) {
            if (buffer !== null && !(buffer instanceof AudioBuffer))
                throw new TypeError('The buffer must be an AudioBuffer or null');
            if (buffer !== null) {
                if (![1, 2, 4].includes(buffer.numberOfChannels))
                    throw new DOMException('A convolver takes 1, 2 or 4 channels', 'NotSupportedError');
                if (buffer.sampleRate !== this.context.sampleRate)
                    throw new DOMException('The buffer must have the context\'s rate', 'NotSupportedError');
            }
            this.#buffer = buffer;
            native.setProperty(...nodeTarget(this), 'convolver',
                               buffer === null ? null : { buffer: bufferIdOf(buffer), normalize: this.#normalize });
        }
        get normalize() {
            return this.#normalize;
        }
        // Applies to the next buffer, as the standard has it.
        set normalize(normalize) {
            this.#normalize = Boolean(normalize);
        }
    }

    const oversamples = ['none', '2x', '4x'];
    class WaveShaperNode extends AudioNode {
        #curve = null;
        #oversample = 'none';
        constructor(context, options) {
            const given = optionsOf(options);
            super(token, checkContext(context), 'WaveShaper', undefined, single);
            applyOptions(this, given, {}, ['curve', 'oversample']);
        }
        get curve() {
            return this.#curve;
        }
        set curve(curve) {
            if (curve === null) {
                this.#curve = null;
                native.setProperty(...nodeTarget(this), 'curve', null);
                return;
            }
            const values = Float32Array.from(float32Array(curve, 'The curve'));
            if (values.length < 2)
                throw new DOMException('A curve needs at least 2 values', 'InvalidStateError');
            this.#curve = values;
            native.setProperty(...nodeTarget(this), 'curve', values);
        }
        get oversample() {
            return this.#oversample;
        }
        // Kept and answered: the shaper here always works at the context's rate.
        set oversample(oversample) {
            if (oversamples.includes(oversample))
                this.#oversample = oversample;
        }
    }

    return { GainNode, BiquadFilterNode, IIRFilterNode, DelayNode, StereoPannerNode, PannerNode, AnalyserNode,
             DynamicsCompressorNode, ConvolverNode, WaveShaperNode };
}
