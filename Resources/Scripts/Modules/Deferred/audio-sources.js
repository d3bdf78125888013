// The sources for the audio script: AudioScheduledSourceNode and the nodes that sound of themselves,
// ConstantSourceNode, OscillatorNode with its PeriodicWave, and AudioBufferSourceNode. A source starts
// once and stops after; a started source stays referenced until it has ended, so its onended comes even
// when the script let it go. audioSourceClasses runs once, from the audio script's makeClasses.
return audioSourceClasses;

function audioSourceClasses(shared) {
    const { native, token, finite, notNegative, float32Array, optionsOf, AudioBuffer, bufferIdOf, anyValue,
            kRate, AudioNode, nodeTarget, addParams, applyOptions, checkContext } = shared;
    let waveOf;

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
            shared.playing(this.context).set(id, this);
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

    return { PeriodicWave, AudioScheduledSourceNode, ConstantSourceNode, OscillatorNode, AudioBufferSourceNode };
}
