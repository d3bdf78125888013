// Web Audio over the native Audio class: the contexts, AudioBuffer, AudioParam, the node classes,
// PeriodicWave and AudioListener as globals, made with the native object on the first read of one of them
// (a widget that never touches them may make VeltoRuntime.Audio itself). The native side answers refusals as {error,
// message} objects, which become DOMExceptions here. Buffers share their samples with the native side:
// getChannelData answers a Float32Array over the native ArrayBuffer, never a copy. Contexts and buffers
// that the script drops are closed and released through a FinalizationRegistry; a context that plays or
// renders is kept until it stops. This script holds the globals; the classes are made by the deferred
// script audio-classes.js (the checks they share, AudioBuffer and the contexts) with audio-params.js,
// audio-nodes.js, audio-sources.js and audio-effects.js (the rest).
{
    const names = ['BaseAudioContext', 'AudioContext', 'OfflineAudioContext', 'AudioBuffer', 'AudioNode', 'AudioDestinationNode', 'OfflineAudioCompletionEvent', 'AudioParam', 'AudioScheduledSourceNode', 'AudioListener', 'PeriodicWave', 'GainNode', 'AudioBufferSourceNode', 'OscillatorNode', 'ConstantSourceNode', 'BiquadFilterNode', 'IIRFilterNode', 'DelayNode', 'StereoPannerNode', 'PannerNode', 'AnalyserNode', 'DynamicsCompressorNode', 'ConvolverNode', 'WaveShaperNode', 'ChannelSplitterNode', 'ChannelMergerNode'];
    let classes;
    // The classes' code waits in a deferred script until then: a launch neither parses nor runs it. It
    // gets what this script took before any widget code ran.
    const makeClasses = native => {
        const { trusted, describe } = eventTarget().defineHandlers;
        const internal = { defineProperty, freeze, trusted, describe, native };
        return native.deferredScript('audio-classes')(global, internal)(native);
    };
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
}
