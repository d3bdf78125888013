// The code of Audio and Velto.audioSettings, made by the audio-player script at the first read of either.
// `internal` holds what that script took before any widget code ran.
const { defineProperty, freeze, trusted, describe } = internal;
const refused = result => result !== null && typeof result === 'object' && typeof result.error === 'string';
// What a handler throws is reported, and the other handlers still run.
const report = error => queueMicrotask(() => {
    throw error;
});
return { makeAudio, makeSettings };

function makeAudio(native) {
    const events = ['durationchange', 'loadedmetadata', 'canplay', 'canplaythrough', 'playing', 'waiting',
                    'seeked', 'looped', 'ended', 'error'];
    const registry = new FinalizationRegistry(id => native.releasePlayer(id));
    // Read on every frame: looked up once.
    const playerTime = native.playerTime.bind(native);
    let settingsOf, idOf;
    // The elements that play, kept until they stop.
    const playing = new Set();
    const finite = (value, name) => {
        const number = Number(value);
        if (!Number.isFinite(number))
            throw new TypeError(`Failed to set the '${name}' property on 'HTMLMediaElement': The provided double value is non-finite.`);
        return number;
    };

    class Audio extends EventTarget {
        #id;
        #src = '';
        #paused = true;
        #ended = false;
        #started = false; // "playing" came since the last play()
        #duration = NaN;
        #settings = { volume: 1, muted: false, loop: false, playbackRate: 1 };
        #error = null;
        #plays = []; // the settlers of the play() promises still pending

        constructor(src) {
            super();
            const element = new WeakRef(this);
            this.#id = native.createPlayer({
                event(type, value) {
                    const audio = element.deref();
                    if (audio !== undefined)
                        audio.#heard(type, value);
                },
            });
            registry.register(this, this.#id);
            if (src !== undefined)
                this.src = src;
        }

        get src() {
            return this.#src;
        }
        set src(value) {
            this.#src = String(value);
            this.load();
        }
        load() {
            this.#stop(() => new DOMException('The play() request was interrupted by a new load request.', 'AbortError'));
            this.#ended = false;
            this.#duration = NaN;
            this.#error = null;
            native.loadPlayer(this.#id, this.#src);
        }
        play() {
            const refusal = native.playPlayer(this.#id);
            if (refused(refusal))
                return Promise.reject(new DOMException(refusal.message, refusal.error));
            this.#paused = false;
            this.#ended = false;
            playing.add(this);
            if (this.#started)
                return Promise.resolve();
            return new Promise((resolve, reject) => this.#plays.push({ resolve, reject }));
        }
        pause() {
            native.pausePlayer(this.#id);
            this.#stop(() => new DOMException('The play() request was interrupted by a call to pause().', 'AbortError'));
        }
        canPlayType(type) {
            return native.canPlayType(String(type));
        }

        get paused() {
            return this.#paused;
        }
        get ended() {
            return this.#ended;
        }
        get error() {
            return this.#error;
        }
        get duration() {
            return this.#duration;
        }
        // Reported by the native player at once, without asking the media engine.
        get currentTime() {
            return playerTime(this.#id);
        }
        set currentTime(value) {
            native.seekPlayer(this.#id, finite(value, 'currentTime'));
        }
        // Paused from now on: the pending plays are refused with the exception made.
        #stop(exception) {
            this.#paused = true;
            this.#started = false;
            playing.delete(this);
            const plays = this.#plays;
            this.#plays = [];
            for (const { reject } of plays)
                reject(exception());
        }
        #heard(type, value) {
            if (type === 'durationchange') {
                this.#duration = value;
            } else if (type === 'playing') {
                this.#started = true;
            } else if (type === 'ended') {
                this.#ended = true;
                this.#stop(() => new DOMException('The sound ended.', 'AbortError'));
            } else if (type === 'error') {
                this.#error = freeze({ code: value.code, message: value.message });
                this.#stop(() => new DOMException(value.message, 'NotSupportedError'));
            }
            const event = new Event(type);
            trusted(event);
            this.dispatchEvent(event);
            if (type === 'playing') {
                const plays = this.#plays;
                this.#plays = [];
                for (const { resolve } of plays)
                    resolve();
            }
        }
        static {
            settingsOf = audio => audio.#settings;
            idOf = audio => audio.#id;
        }
    }
    // Passed to the native player, and read back as set.
    for (const [name, convert] of [['volume', Number], ['muted', Boolean], ['loop', Boolean], ['playbackRate', Number]]) {
        defineProperty(Audio.prototype, name, {
            configurable: true,
            get() {
                return settingsOf(this)[name];
            },
            set(value) {
                const settings = settingsOf(this);
                settings[name] = convert(value);
                native.setPlayer(idOf(this), name, settings[name]);
            },
        });
    }
    EventTarget.defineHandlers(Audio.prototype, events);
    describe(Audio, 'Audio');
    return Audio;
}

// The user's mute and volume, or null without the "audio" permission. Handlers of "change" get a
// plain {muted, volume}.
function makeSettings(native) {
    const handlers = new Set();
    let onchange = null;
    let latest = null;
    const call = (handler, settings) => {
        try {
            handler.call(settings, { muted: latest.muted, volume: latest.volume });
        } catch (error) {
            report(error);
        }
    };
    class AudioSettings {
        get muted() {
            return latest.muted;
        }
        get volume() {
            return latest.volume;
        }
        get onchange() {
            return onchange;
        }
        set onchange(handler) {
            onchange = typeof handler === 'function' ? handler : null;
        }
        offchange() {
            onchange = null;
        }
        addEventListener(type, handler) {
            if (type === 'change' && typeof handler === 'function')
                handlers.add(handler);
        }
        removeEventListener(type, handler) {
            if (type === 'change')
                handlers.delete(handler);
        }
    }
    describe(AudioSettings, 'AudioSettings');
    const settings = new AudioSettings();
    latest = native.audioSettings({
        change(muted, volume) {
            latest = { muted, volume };
            for (const handler of [...handlers])
                call(handler, settings);
            if (onchange !== null)
                call(onchange, settings);
        },
    });
    return latest === null ? null : settings;
}
