// The web's audio element as far as one sound goes, and the user's volume: Audio, a global made with the
// native object on its first read, plays a package, sandbox or http(s) source through a native sound
// player; Velto.audioSettings tells the user's mute and volume and their changes. Events come from the
// native player's listener, which holds the element weakly: a dropped element releases its player through
// a FinalizationRegistry, but one that plays is kept until it pauses, ends, fails or loads anew, so a
// sound plays to its end after the script let go of it.
{
    // The element's and the settings' code waits in a deferred script until a script first reads Audio or
    // Velto.audioSettings. It gets what this script took before any widget code ran.
    let deferred;
    const made = native => {
        if (deferred === undefined) {
            const { trusted, describe } = eventTarget().defineHandlers;
            deferred = native.deferredScript('audio-player')(global, { defineProperty, freeze, trusted, describe });
        }
        return deferred;
    };
    const makeAudio = native => made(native).makeAudio(native);
    const makeSettings = native => made(native).makeSettings(native);

    const define = (target, name, value) =>
        defineProperty(target, name, { value, writable: true, configurable: true, enumerable: false });
    let AudioClass;
    defineProperty(global, 'Audio', {
        configurable: true,
        enumerable: false,
        get() {
            AudioClass ??= makeAudio(nativeAudio());
            define(global, 'Audio', AudioClass);
            return AudioClass;
        },
        set(value) {
            define(global, 'Audio', value);
        },
    });

    if (typeof Velto === 'object' && Velto !== null) {
        let settings = null;
        defineProperty(Velto, 'audioSettings', {
            configurable: true,
            enumerable: false,
            get() {
                settings ??= makeSettings(nativeAudio());
                return settings;
            },
        });
    }
}
