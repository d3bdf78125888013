// The code of the Web Audio classes, made by the audio script at the first read of one of their globals:
// makeClasses(native) and the classes of audio-params.js, audio-nodes.js, audio-sources.js and
// audio-effects.js, which it uses. `internal` holds what the audio script took before any widget code ran.
const { defineProperty, freeze, trusted, describe } = internal;
const scriptOf = name => internal.native.deferredScript(name)(global, internal);
const audioParamClasses = scriptOf('audio-params');
const audioNodeClasses = scriptOf('audio-nodes');
const audioSourceClasses = scriptOf('audio-sources');
const audioEffectClasses = scriptOf('audio-effects');
return makeClasses;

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
    let bufferIdOf;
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

    const token = Symbol('internal');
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

    // The other classes come from the audio-*.js scripts in this order, each taking what the ones before
    // it made from shared. The contexts, below, come last: the nodes read contextIdOf and playing from
    // shared when called, and the contexts' static block puts them there.
    const shared = { native, token, illegal, toUnsigned, finite, notNegative, inRange, float32Array,
                     noOptions, optionsOf, AudioBuffer, bufferIdOf };
    for (const make of [audioParamClasses, audioNodeClasses, audioSourceClasses, audioEffectClasses])
        Object.assign(shared, make(shared));
    const { AudioParam, AudioListener, AudioNode, AudioDestinationNode, makeDestination, ChannelSplitterNode,
            ChannelMergerNode, PeriodicWave, AudioScheduledSourceNode, ConstantSourceNode, OscillatorNode,
            AudioBufferSourceNode, GainNode, BiquadFilterNode, IIRFilterNode, DelayNode, StereoPannerNode,
            PannerNode, AnalyserNode, DynamicsCompressorNode, ConvolverNode, WaveShaperNode } = shared;

    // What the subclasses and the native listener reach of a context.
    let constructingContext = false;
    let contextIdOf, setContextState, hooksOf, baseLatencyOf, playing;
    // The native side holds the listener: its hooks reach the context only weakly. They are made out here
    // because closures made in the constructor share its scope, and with it the context itself.
    const listenerOf = context => {
        const weak = new WeakRef(context);
        const hook = name => (...values) => {
            const target = weak.deref();
            const call = target === undefined ? undefined : hooksOf(target)[name];
            if (typeof call === 'function')
                call(...values);
        };
        return { ended: hook('ended'), interrupted: hook('interrupted'), error: hook('error'),
                 complete: hook('complete') };
    };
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
            shared.contextIdOf = contextIdOf;
            shared.playing = playing;
        }

        // The native context from its options.
        constructor(options, channels, maxChannelCount) {
            if (!constructingContext)
                throw illegal();
            constructingContext = false;
            super();
            const created = check(native.createContext(options, listenerOf(this)));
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
