// Web Audio over the native Audio class: the contexts, AudioBuffer, AudioParam, the node classes,
// PeriodicWave and AudioListener as globals, made with the native object on the first read of one of them
// (a widget that never touches them may make VeltoRuntime.Audio itself). The native side answers refusals as {error,
// message} objects, which become DOMExceptions here. Buffers share their samples with the native side:
// getChannelData answers a Float32Array over the native ArrayBuffer, never a copy. Contexts and buffers
// that the script drops are closed and released through a FinalizationRegistry; a context that plays or
// renders is kept until it stops.
(function (global) {
    'use strict';
    if (typeof VeltoRuntime !== 'object' || !VeltoRuntime.Audio)
        return;
    const { defineProperty, freeze } = Object;
    const { trusted, describe } = EventTarget.defineHandlers;

    const names = ['BaseAudioContext', 'AudioContext', 'OfflineAudioContext', 'AudioBuffer', 'AudioNode', 'AudioDestinationNode', 'OfflineAudioCompletionEvent', 'AudioParam', 'AudioScheduledSourceNode', 'AudioListener', 'PeriodicWave', 'GainNode', 'AudioBufferSourceNode', 'OscillatorNode', 'ConstantSourceNode', 'BiquadFilterNode', 'IIRFilterNode', 'DelayNode', 'StereoPannerNode', 'PannerNode', 'AnalyserNode', 'DynamicsCompressorNode', 'ConvolverNode', 'WaveShaperNode', 'ChannelSplitterNode', 'ChannelMergerNode'];
    let classes;
    const define = (name, value) =>
        defineProperty(global, name, { value, writable: true, configurable: true, enumerable: false });
    for (const name of names) {
        defineProperty(global, name, {
            configurable: true,
            enumerable: false,
            get() {
                if (classes === undefined)
                    classes = makeClasses(nativeAudio());
                define(name, classes[name]);
                return classes[name];
            },
            set(value) {
                define(name, value);
            },
        });
    }

    function makeClasses(native) {
        const illegal = () => new TypeError('Illegal constructor');
        // A native refusal as the exception scripts expect; anything else as it is.
        const refused = result => result !== null && typeof result === 'object' && typeof result.error === 'string';
        const exceptionOf = result => new DOMException(result.message, result.error);
        const check = result => {
            if (refused(result))
                throw exceptionOf(result);
            return result;
        };
        const fire = (target, event) => {
            trusted(event);
            target.dispatchEvent(event);
        };

        // Contexts that play or render stay reachable until they stop; the others close when dropped.
        const busy = new Set();
        const contextRegistry = new FinalizationRegistry(id => native.closeContext(id));
        const bufferRegistry = new FinalizationRegistry(id => native.releaseBuffer(id));

        // What the classes reach of one another's private state, set by their static blocks.
        let bufferIdOf, paramTarget, nodeTarget, listenerParams, waveOf, pannerAccess;
        let adopting = null; // the description an internal construction of an AudioBuffer takes
        const bufferFromDescription = description => {
            adopting = description;
            try {
                return new AudioBuffer();
            } finally {
                adopting = null;
            }
        };

        class AudioBuffer {
            #id;
            #sampleRate;
            #length;
            #buffers;
            #views;

            constructor(options) {
                let description = adopting;
                adopting = null;
                if (description === null) {
                    if (options === null || typeof options !== 'object')
                        throw new TypeError("AudioBuffer: the options must be an object");
                    const channels = options.numberOfChannels === undefined ? 1 : Number(options.numberOfChannels);
                    description = check(native.createBuffer(channels, Number(options.length),
                                                            Number(options.sampleRate)));
                }
                this.#id = description.id;
                this.#sampleRate = description.sampleRate;
                this.#length = description.length;
                this.#buffers = description.channels;
                this.#views = new Array(description.channels.length);
                bufferRegistry.register(this, description.id);
            }
            get sampleRate() {
                return this.#sampleRate;
            }
            get length() {
                return this.#length;
            }
            get duration() {
                return this.#length / this.#sampleRate;
            }
            get numberOfChannels() {
                return this.#buffers.length;
            }
            getChannelData(channel) {
                const index = this.#channelIndex(channel);
                return this.#views[index] || (this.#views[index] = new Float32Array(this.#buffers[index]));
            }
            copyFromChannel(destination, channelNumber, bufferOffset = 0) {
                const { target, source } = this.#span(destination, channelNumber, bufferOffset);
                target.set(source.subarray(0, Math.min(source.length, target.length)));
            }
            copyToChannel(source, channelNumber, bufferOffset = 0) {
                const { target, source: samples } = this.#span(source, channelNumber, bufferOffset);
                samples.set(target.subarray(0, Math.min(samples.length, target.length)));
            }
            // The script's array and the channel's samples from the offset on.
            #span(array, channelNumber, bufferOffset) {
                if (!(array instanceof Float32Array))
                    throw new TypeError('The array must be a Float32Array');
                const samples = this.getChannelData(channelNumber);
                const offset = Math.min(toUnsigned(bufferOffset), samples.length);
                return { target: array, source: samples.subarray(offset) };
            }
            #channelIndex(channel) {
                const index = toUnsigned(channel);
                if (index >= this.#buffers.length)
                    throw new DOMException(`The channel ${index} does not exist`, 'IndexSizeError');
                return index;
            }
            static {
                bufferIdOf = buffer => buffer.#id;
            }
        }
        const toUnsigned = value => {
            const number = Math.trunc(Number(value));
            return Number.isFinite(number) ? number >>> 0 : 0;
        };

        // Nodes and parameters. A node is a native id in its context's graph; the classes below only
        // check arguments as the standard does and name the native calls. Nodes the script drops are
        // released (the graph keeps them while they sound); a started source stays referenced until it
        // has ended, so its onended comes even when the script let it go.
        const token = Symbol('internal');
        // The holdings are one number, context id × 2^32 + node id, so registering allocates nothing more.
        const idSpan = 4294967296;
        const nodeRegistry = new FinalizationRegistry(key => native.releaseNode(Math.floor(key / idSpan), key % idSpan));
        const finite = (value, what) => {
            const number = Number(value);
            if (!Number.isFinite(number))
                throw new TypeError(`${what} must be a finite number`);
            return number;
        };
        const notNegative = (value, what) => {
            const number = finite(value, what);
            if (number < 0)
                throw new RangeError(`${what} must not be negative`);
            return number;
        };
        const inRange = (value, low, high, what, name = 'IndexSizeError') => {
            const number = Number(value);
            if (!(number >= low && number <= high))
                throw new DOMException(`${what} must be between ${low} and ${high}`, name);
            return number;
        };
        const float32Array = (values, what) => {
            if (values instanceof Float32Array)
                return values;
            if (values === null || typeof values !== 'object' || typeof values[Symbol.iterator] !== 'function')
                throw new TypeError(`${what} must be a sequence of numbers`);
            return Float32Array.from(values, value => finite(value, what));
        };
        // One empty dictionary for every node made without options: nothing to apply, nothing to allocate.
        const noOptions = Object.freeze({});
        const optionsOf = options => {
            if (options === undefined || options === null)
                return noOptions;
            if (typeof options !== 'object')
                throw new TypeError('The options must be an object');
            return options;
        };
        const channelModes = ['max', 'clamped-max', 'explicit'];
        const interpretations = ['speakers', 'discrete'];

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

        // What the standard fixes of a node's channels: {count, mode, interpretation} as defaults, and the
        // rules its setters keep.
        const defaultChannels = { count: 2, mode: 'max', interpretation: 'speakers' };
        // The panners and the compressor take at most 2 channels, never in 'max' mode.
        const stereoChannels = { count: 2, mode: 'clamped-max', interpretation: 'speakers', maxCount: 2,
                                 noMax: true };

        class AudioNode extends EventTarget {
            #context;
            #contextId;
            #id;
            #inputs;
            #outputs;
            #count;
            #mode;
            #interpretation;
            #rules;

            constructor(key, context, type, nativeOptions, shape) {
                if (key !== token)
                    throw illegal();
                super();
                const contextId = contextIdOf(context);
                this.#context = context;
                this.#contextId = contextId;
                this.#inputs = shape.inputs;
                this.#outputs = shape.outputs;
                const channels = shape.channels || defaultChannels;
                this.#rules = channels;
                this.#count = channels.count;
                this.#mode = channels.mode;
                this.#interpretation = channels.interpretation;
                if (type === null) {
                    this.#id = shape.id;
                    return;
                }
                this.#id = native.createNode(contextId, type, nativeOptions);
                if (channels !== defaultChannels)
                    native.setChannels(contextId, this.#id, this.#count, this.#mode, this.#interpretation);
                nodeRegistry.register(this, contextId * idSpan + this.#id);
            }
            get context() {
                return this.#context;
            }
            get numberOfInputs() {
                return this.#inputs;
            }
            get numberOfOutputs() {
                return this.#outputs;
            }
            get channelCount() {
                return this.#count;
            }
            set channelCount(value) {
                const count = toUnsigned(value);
                const rules = this.#rules;
                if (count === 0 || count > (rules.maxCount || 32))
                    throw new DOMException(`The channel count can't be ${count}`, 'NotSupportedError');
                if (rules.fixedCount !== undefined && count !== rules.fixedCount)
                    throw new DOMException('The channel count of this node is fixed', 'InvalidStateError');
                this.#count = count;
                this.#sendChannels();
            }
            get channelCountMode() {
                return this.#mode;
            }
            set channelCountMode(mode) {
                if (!channelModes.includes(mode))
                    return;
                const rules = this.#rules;
                if ((rules.noMax && mode === 'max') || (rules.fixedMode && mode !== rules.mode))
                    throw new DOMException(`The channel count mode can't be ${mode}`,
                                           rules.noMax ? 'NotSupportedError' : 'InvalidStateError');
                this.#mode = mode;
                this.#sendChannels();
            }
            get channelInterpretation() {
                return this.#interpretation;
            }
            set channelInterpretation(interpretation) {
                if (!interpretations.includes(interpretation))
                    return;
                if (this.#rules.fixedInterpretation && interpretation !== this.#rules.interpretation)
                    throw new DOMException('The channel interpretation of this node is fixed', 'InvalidStateError');
                this.#interpretation = interpretation;
                this.#sendChannels();
            }
            connect(destination, output = 0, input = 0) {
                const outputIndex = this.#output(output);
                if (destination instanceof AudioParam) {
                    const [context, owner, index] = paramTarget(destination);
                    if (context !== this.#contextId)
                        throw new DOMException('The parameter belongs to another context', 'InvalidAccessError');
                    native.connectParam(this.#contextId, this.#id, outputIndex, owner, index);
                    return undefined;
                }
                if (!(destination instanceof AudioNode))
                    throw new TypeError('The destination must be an AudioNode or an AudioParam');
                if (destination.#contextId !== this.#contextId)
                    throw new DOMException('The node belongs to another context', 'InvalidAccessError');
                const inputIndex = toUnsigned(input);
                if (inputIndex >= destination.#inputs)
                    throw new DOMException(`The input ${inputIndex} does not exist`, 'IndexSizeError');
                native.connect(this.#contextId, this.#id, outputIndex, destination.#id, inputIndex);
                return destination;
            }
            // disconnect(), disconnect(output), disconnect(destination[, output[, input]]).
            disconnect(destination, output, input) {
                if (arguments.length === 0) {
                    native.disconnect(this.#contextId, this.#id);
                    return;
                }
                if (typeof destination !== 'object' || destination === null) {
                    native.disconnect(this.#contextId, this.#id, this.#output(destination));
                    return;
                }
                const outputIndex = output === undefined ? -1 : this.#output(output);
                if (destination instanceof AudioParam) {
                    const [context, owner, index] = paramTarget(destination);
                    if (context === this.#contextId)
                        native.disconnectParam(this.#contextId, this.#id, outputIndex, owner, index);
                    return;
                }
                if (!(destination instanceof AudioNode))
                    throw new TypeError('The destination must be an AudioNode or an AudioParam');
                let inputIndex = -1;
                if (input !== undefined) {
                    inputIndex = toUnsigned(input);
                    if (inputIndex >= destination.#inputs)
                        throw new DOMException(`The input ${inputIndex} does not exist`, 'IndexSizeError');
                }
                if (destination.#contextId === this.#contextId)
                    native.disconnect(this.#contextId, this.#id, outputIndex, destination.#id, inputIndex);
            }
            #output(output) {
                const index = toUnsigned(output);
                if (index >= this.#outputs)
                    throw new DOMException(`The output ${index} does not exist`, 'IndexSizeError');
                return index;
            }
            #sendChannels() {
                native.setChannels(this.#contextId, this.#id, this.#count, this.#mode, this.#interpretation);
            }
            static {
                nodeTarget = node => [node.#contextId, node.#id];
            }
        }

        // The node's parameters, made from [default, min, max, rate, fixed rate] each, as read-only properties.
        const addParams = (node, list) => {
            const [context, id] = nodeTarget(node);
            const params = {};
            for (let index = 0; index < list.length; ++index)
                params[list[index][0]] = new AudioParam(token, context, id, index, list[index][1]);
            return params;
        };
        // Sets the options a node dictionary has: parameters' values, then its own properties.
        const applyOptions = (node, options, params, names) => {
            if (options === noOptions)
                return;
            for (const name of ['channelCount', 'channelCountMode', 'channelInterpretation'])
                if (options[name] !== undefined)
                    node[name] = options[name];
            for (const name of Object.keys(params))
                if (options[name] !== undefined)
                    params[name].value = options[name];
            for (const name of names)
                if (options[name] !== undefined)
                    node[name] = options[name];
        };
        const maxFloat = 3.4028234663852886e38;
        const anyValue = value => [value, -maxFloat, maxFloat, 'a-rate'];
        const kRate = value => [value, -maxFloat, maxFloat, 'k-rate', true];
        const single = { inputs: 1, outputs: 1 };
        const checkContext = context => {
            try {
                contextIdOf(context);
            } catch {
                throw new TypeError('The context must be a BaseAudioContext');
            }
            return context;
        };

        class AudioDestinationNode extends AudioNode {
            #maxChannelCount;
            constructor(key, context, channelCount, maxChannelCount) {
                super(key, context, null, null, {
                    inputs: 1, outputs: 0, id: 1,
                    channels: { count: channelCount, mode: 'explicit', interpretation: 'speakers', maxCount: maxChannelCount },
                });
                this.#maxChannelCount = maxChannelCount;
            }
            get maxChannelCount() {
                return this.#maxChannelCount;
            }
        }
        const makeDestination = (context, channelCount, maxChannelCount) =>
            new AudioDestinationNode(token, context, channelCount, maxChannelCount);

        // The listener of a context's panners: the nine parameters of node 2.
        class AudioListener {
            #params;
            constructor(key, context) {
                if (key !== token)
                    throw illegal();
                const id = contextIdOf(context);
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

        class PeriodicWave {
            #real;
            #imag;
            #normalize;
            constructor(context, options) {
                checkContext(context);
                const given = optionsOf(options);
                const real = given.real === undefined ? undefined : float32Array(given.real, 'real');
                const imag = given.imag === undefined ? undefined : float32Array(given.imag, 'imag');
                if (real && imag && real.length !== imag.length)
                    throw new DOMException('real and imag must have the same length', 'IndexSizeError');
                const length = (real || imag || { length: 2 }).length;
                if (length < 2)
                    throw new DOMException('A wave needs at least 2 coefficients', 'IndexSizeError');
                this.#real = real ? Float32Array.from(real) : new Float32Array(length);
                this.#imag = imag ? Float32Array.from(imag) : new Float32Array(length);
                if (!real && !imag)
                    this.#imag[1] = 1;
                this.#normalize = !given.disableNormalization;
            }
            static {
                waveOf = wave => ({ real: wave.#real, imag: wave.#imag, normalize: wave.#normalize });
            }
        }

        // Sources: started once, stopped after; referenced while they play.
        class AudioScheduledSourceNode extends AudioNode {
            #started = false;
            constructor(key, context, type, nativeOptions, shape) {
                super(key, context, type, nativeOptions, shape);
            }
            start(when = 0, offset = undefined, duration = undefined) {
                if (this.#started)
                    throw new DOMException('The source has started already', 'InvalidStateError');
                const time = notNegative(when, 'The time');
                const from = offset === undefined ? 0 : notNegative(offset, 'The offset');
                const length = duration === undefined ? -1 : notNegative(duration, 'The duration');
                this.#started = true;
                const [context, id] = nodeTarget(this);
                playing(this.context).set(id, this);
                native.start(context, id, time, from, length);
            }
            stop(when = 0) {
                if (!this.#started)
                    throw new DOMException('The source has not started', 'InvalidStateError');
                const [context, id] = nodeTarget(this);
                native.stop(context, id, notNegative(when, 'The time'));
            }
        }
        EventTarget.defineHandlers(AudioScheduledSourceNode.prototype, ['ended']);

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

        class ConstantSourceNode extends AudioScheduledSourceNode {
            #params;
            constructor(context, options) {
                const given = optionsOf(options);
                super(token, checkContext(context), 'ConstantSource', undefined, { inputs: 0, outputs: 1 });
                this.#params = addParams(this, [['offset', anyValue(1)]]);
                applyOptions(this, given, this.#params, []);
            }
            get offset() {
                return this.#params.offset;
            }
        }

        const oscillatorTypes = ['sine', 'square', 'sawtooth', 'triangle'];
        class OscillatorNode extends AudioScheduledSourceNode {
            #params;
            #type = 'sine';
            constructor(context, options) {
                const given = optionsOf(options);
                super(token, checkContext(context), 'Oscillator', undefined, { inputs: 0, outputs: 1 });
                const nyquist = context.sampleRate / 2;
                this.#params = addParams(this, [['frequency', [440, -nyquist, nyquist, 'a-rate']],
                                                ['detune', [0, -153600, 153600, 'a-rate']]]);
                if (given.type === 'custom' && given.periodicWave === undefined)
                    throw new DOMException('A custom oscillator needs a periodic wave', 'InvalidStateError');
                applyOptions(this, given, this.#params, given.type === 'custom' ? [] : ['type']);
                if (given.periodicWave !== undefined)
                    this.setPeriodicWave(given.periodicWave);
            }
            get frequency() {
                return this.#params.frequency;
            }
            get detune() {
                return this.#params.detune;
            }
            get type() {
                return this.#type;
            }
            set type(type) {
                if (type === 'custom')
                    throw new DOMException('Use setPeriodicWave for a custom wave', 'InvalidStateError');
                if (!oscillatorTypes.includes(type))
                    return;
                this.#type = type;
                native.setProperty(...nodeTarget(this), 'type', type);
            }
            setPeriodicWave(wave) {
                if (!(wave instanceof PeriodicWave))
                    throw new TypeError('The wave must be a PeriodicWave');
                this.#type = 'custom';
                native.setProperty(...nodeTarget(this), 'periodicWave', waveOf(wave));
            }
        }

        class AudioBufferSourceNode extends AudioScheduledSourceNode {
            #params;
            #buffer = null;
            #loop = false;
            #loopStart = 0;
            #loopEnd = 0;
            constructor(context, options) {
                const given = optionsOf(options);
                super(token, checkContext(context), 'AudioBufferSource', undefined, { inputs: 0, outputs: 1 });
                this.#params = addParams(this, [['playbackRate', kRate(1)], ['detune', kRate(0)]]);
                applyOptions(this, given, this.#params, ['buffer', 'loop', 'loopStart', 'loopEnd']);
            }
            get playbackRate() {
                return this.#params.playbackRate;
            }
            get detune() {
                return this.#params.detune;
            }
            get buffer() {
                return this.#buffer;
            }
            set buffer(buffer) {
                if (buffer !== null && !(buffer instanceof AudioBuffer))
                    throw new TypeError('The buffer must be an AudioBuffer or null');
                if (buffer !== null && this.#buffer !== null)
                    throw new DOMException('The buffer can be set once only', 'InvalidStateError');
                this.#buffer = buffer;
                native.setProperty(...nodeTarget(this), 'buffer', buffer === null ? null : bufferIdOf(buffer));
            }
            get loop() {
                return this.#loop;
            }
            set loop(loop) {
                this.#loop = Boolean(loop);
                native.setProperty(...nodeTarget(this), 'loop', this.#loop);
            }
            get loopStart() {
                return this.#loopStart;
            }
            set loopStart(seconds) {
                this.#loopStart = finite(seconds, 'loopStart');
                native.setProperty(...nodeTarget(this), 'loopStart', this.#loopStart);
            }
            get loopEnd() {
                return this.#loopEnd;
            }
            set loopEnd(seconds) {
                this.#loopEnd = finite(seconds, 'loopEnd');
                native.setProperty(...nodeTarget(this), 'loopEnd', this.#loopEnd);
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

        const channelCountOption = (given, name) => {
            const count = given[name] === undefined ? 6 : toUnsigned(given[name]);
            if (count < 1 || count > 32)
                throw new DOMException(`${name} must be between 1 and 32`, 'IndexSizeError');
            return count;
        };
        class ChannelSplitterNode extends AudioNode {
            constructor(context, options) {
                const given = optionsOf(options);
                checkContext(context);
                const outputs = channelCountOption(given, 'numberOfOutputs');
                super(token, context, 'ChannelSplitter', { numberOfOutputs: outputs }, {
                    inputs: 1, outputs,
                    channels: { count: outputs, mode: 'explicit', interpretation: 'discrete', fixedCount: outputs,
                                fixedMode: true, fixedInterpretation: true },
                });
                applyOptions(this, given, {}, []);
            }
        }

        class ChannelMergerNode extends AudioNode {
            constructor(context, options) {
                const given = optionsOf(options);
                checkContext(context);
                const inputs = channelCountOption(given, 'numberOfInputs');
                super(token, context, 'ChannelMerger', { numberOfInputs: inputs }, {
                    inputs, outputs: 1,
                    channels: { count: 1, mode: 'explicit', interpretation: 'speakers', fixedCount: 1, fixedMode: true },
                });
                applyOptions(this, given, {}, []);
            }
        }

        // What the subclasses and the native listener reach of a context.
        let constructingContext = false;
        let contextIdOf, setContextState, hooksOf, baseLatencyOf, playing;
        class BaseAudioContext extends EventTarget {
            #id;
            #sampleRate;
            #baseLatency;
            #state = 'suspended';
            #destination;
            #lastTime = 0;
            #hooks = {};
            #listener = null;
            #playing = new Map(); // started sources by node id, until they end

            static {
                contextIdOf = context => context.#id;
                setContextState = (context, state) => context.#setState(state);
                hooksOf = context => context.#hooks;
                playing = context => context.#playing;
                baseLatencyOf = context => context.#baseLatency;
            }

            // The native context from its options; the listener reaches the context only weakly, so
            // the native side's hold on the listener keeps nothing of the script's alive.
            constructor(options, channels, maxChannelCount) {
                if (!constructingContext)
                    throw illegal();
                constructingContext = false;
                super();
                const context = new WeakRef(this);
                const hook = name => (...values) => {
                    const target = context.deref();
                    if (target !== undefined && typeof target.#hooks[name] === 'function')
                        target.#hooks[name](...values);
                };
                const listener = { ended: hook('ended'), interrupted: hook('interrupted'), error: hook('error'),
                                   complete: hook('complete') };
                const created = check(native.createContext(options, listener));
                this.#id = created.id;
                this.#sampleRate = created.sampleRate;
                this.#baseLatency = created.baseLatency;
                this.#destination = makeDestination(this, channels, maxChannelCount);
                contextRegistry.register(this, created.id, this);
                this.#hooks.ended = nodeId => {
                    const source = this.#playing.get(nodeId);
                    if (source === undefined)
                        return;
                    this.#playing.delete(nodeId);
                    fire(source, new Event('ended'));
                };
            }
            get listener() {
                return this.#listener || (this.#listener = new AudioListener(token, this));
            }
            createGain() {
                return new GainNode(this);
            }
            createBufferSource() {
                return new AudioBufferSourceNode(this);
            }
            createOscillator() {
                return new OscillatorNode(this);
            }
            createConstantSource() {
                return new ConstantSourceNode(this);
            }
            createBiquadFilter() {
                return new BiquadFilterNode(this);
            }
            createIIRFilter(feedforward, feedback) {
                return new IIRFilterNode(this, { feedforward, feedback });
            }
            createDelay(maxDelayTime = 1) {
                return new DelayNode(this, { maxDelayTime });
            }
            createStereoPanner() {
                return new StereoPannerNode(this);
            }
            createPanner() {
                return new PannerNode(this);
            }
            createAnalyser() {
                return new AnalyserNode(this);
            }
            createDynamicsCompressor() {
                return new DynamicsCompressorNode(this);
            }
            createConvolver() {
                return new ConvolverNode(this);
            }
            createWaveShaper() {
                return new WaveShaperNode(this);
            }
            createChannelSplitter(numberOfOutputs = 6) {
                return new ChannelSplitterNode(this, { numberOfOutputs });
            }
            createChannelMerger(numberOfInputs = 6) {
                return new ChannelMergerNode(this, { numberOfInputs });
            }
            createBuffer(numberOfChannels, length, sampleRate) {
                return new AudioBuffer({ numberOfChannels, length, sampleRate });
            }
            createPeriodicWave(real, imag, constraints) {
                return new PeriodicWave(this, { real, imag, ...optionsOf(constraints) });
            }
            // At the context's rate. The native side copies the bytes, so the script's buffer stays whole
            // (the standard detaches it).
            decodeAudioData(audioData, successCallback, errorCallback) {
                if (!(audioData instanceof ArrayBuffer))
                    return Promise.reject(new TypeError('decodeAudioData: the data must be an ArrayBuffer'));
                return new Promise((resolve, reject) => {
                    native.decode(audioData, this.#sampleRate, (failure, description) => {
                        if (failure) {
                            const error = new DOMException(failure.message, failure.name);
                            reject(error);
                            if (typeof errorCallback === 'function')
                                errorCallback(error);
                            return;
                        }
                        const buffer = bufferFromDescription(description);
                        resolve(buffer);
                        if (typeof successCallback === 'function')
                            successCallback(buffer);
                    });
                });
            }
            get sampleRate() {
                return this.#sampleRate;
            }
            get currentTime() {
                return this.#state === 'closed' ? this.#lastTime : native.currentTime(this.#id);
            }
            get state() {
                return this.#state;
            }
            get destination() {
                return this.#destination;
            }
            #setState(state) {
                if (state === this.#state)
                    return;
                if (state === 'closed')
                    this.#lastTime = native.currentTime(this.#id);
                this.#state = state;
                if (state === 'running' || state === 'interrupted')
                    busy.add(this);
                else
                    busy.delete(this);
                fire(this, new Event('statechange'));
            }
        }
        EventTarget.defineHandlers(BaseAudioContext.prototype, ['statechange']);

        const closedError = () => new DOMException('The context is closed', 'InvalidStateError');

        class AudioContext extends BaseAudioContext {
            #closing = false;

            constructor(options) {
                const given = options === undefined || options === null ? {} : options;
                if (typeof given !== 'object')
                    throw new TypeError('AudioContext: the options must be an object');
                const nativeOptions = {};
                if (given.sampleRate !== undefined)
                    nativeOptions.sampleRate = Number(given.sampleRate);
                constructingContext = true;
                super(nativeOptions, 2, 2);
                const hooks = hooksOf(this);
                hooks.interrupted = flag => {
                    if (this.state !== 'closed')
                        setContextState(this, flag ? 'interrupted' : 'running');
                };
                hooks.error = message => fire(this, new AudioErrorEvent(message));
                // Plays at once where playing is allowed, as a page that may play sound does.
                Promise.resolve().then(() => {
                    if (this.state !== 'suspended' || this.#closing)
                        return;
                    const result = native.resumeContext(contextIdOf(this));
                    if (!refused(result))
                        setContextState(this, result);
                });
            }
            get baseLatency() {
                return baseLatencyOf(this);
            }
            get outputLatency() {
                return this.state === 'closed' ? 0 : native.outputLatency(contextIdOf(this));
            }
            resume() {
                if (this.#closing)
                    return Promise.reject(closedError());
                const result = native.resumeContext(contextIdOf(this));
                if (refused(result))
                    return Promise.reject(exceptionOf(result));
                setContextState(this, result);
                return Promise.resolve();
            }
            suspend() {
                if (this.#closing)
                    return Promise.reject(closedError());
                native.suspendContext(contextIdOf(this));
                setContextState(this, 'suspended');
                return Promise.resolve();
            }
            close() {
                if (this.#closing)
                    return Promise.reject(closedError());
                this.#closing = true;
                setContextState(this, 'closed');
                native.closeContext(contextIdOf(this));
                contextRegistry.unregister(this);
                return Promise.resolve();
            }
        }
        EventTarget.defineHandlers(AudioContext.prototype, ['error']);

        // What a context hears when its output fails to come back.
        class AudioErrorEvent extends Event {
            constructor(message) {
                super('error');
                defineProperty(this, 'message', { value: String(message), enumerable: true });
            }
        }

        class OfflineAudioCompletionEvent extends Event {
            #renderedBuffer;
            constructor(type, init) {
                if (init === null || typeof init !== 'object' || !(init.renderedBuffer instanceof AudioBuffer))
                    throw new TypeError('OfflineAudioCompletionEvent: renderedBuffer must be an AudioBuffer');
                super(type, init);
                this.#renderedBuffer = init.renderedBuffer;
            }
            get renderedBuffer() {
                return this.#renderedBuffer;
            }
        }

        // Rendered once: afterwards it is closed, but its native context stays until it is dropped, so
        // what its nodes hold can still be read.
        class OfflineAudioContext extends BaseAudioContext {
            #length;
            #rendering = null; // the promise's resolve while rendering
            #rendered = false;

            constructor(numberOfChannels, length, sampleRate) {
                if (arguments.length === 0)
                    throw new TypeError('OfflineAudioContext: 1 argument required, but only 0 present');
                const options = numberOfChannels !== null && typeof numberOfChannels === 'object'
                                    ? numberOfChannels
                                    : { numberOfChannels, length, sampleRate };
                const channels = options.numberOfChannels === undefined ? 1 : Number(options.numberOfChannels);
                const offline = { channels, length: Number(options.length) };
                constructingContext = true;
                super({ sampleRate: Number(options.sampleRate), offline }, Math.trunc(channels), Math.trunc(channels));
                this.#length = Math.trunc(offline.length);
                hooksOf(this).complete = description => this.#complete(description);
            }
            get length() {
                return this.#length;
            }
            startRendering() {
                if (this.#rendering !== null || this.#rendered)
                    return Promise.reject(new DOMException('The context has rendered already',
                                                           'InvalidStateError'));
                return new Promise(resolve => {
                    this.#rendering = resolve;
                    native.startRendering(contextIdOf(this));
                    setContextState(this, 'running');
                });
            }
            #complete(description) {
                const resolve = this.#rendering;
                this.#rendering = null;
                this.#rendered = true;
                const buffer = bufferFromDescription(description);
                resolve?.(buffer);
                setContextState(this, 'closed');
                fire(this, new OfflineAudioCompletionEvent('complete', { renderedBuffer: buffer }));
            }
        }
        EventTarget.defineHandlers(OfflineAudioContext.prototype, ['complete']);

        const made = { BaseAudioContext, AudioContext, OfflineAudioContext, AudioBuffer, AudioNode, AudioDestinationNode, OfflineAudioCompletionEvent, AudioParam, AudioScheduledSourceNode, AudioListener, PeriodicWave, GainNode, AudioBufferSourceNode, OscillatorNode, ConstantSourceNode, BiquadFilterNode, IIRFilterNode, DelayNode, StereoPannerNode, PannerNode, AnalyserNode, DynamicsCompressorNode, ConvolverNode, WaveShaperNode, ChannelSplitterNode, ChannelMergerNode };
        for (const [name, constructor] of Object.entries(made))
            describe(constructor, name);
        return freeze(made);
    }
})(this);
