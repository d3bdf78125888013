// The node and parameter classes: what their arguments may be, and a source that ends after the script
// let it go.
const say = text => console.log(text);
const failure = error => `${error instanceof DOMException ? 'DOMException ' : ''}${error.name}`;
const attempt = (name, run) => {
    try {
        run();
        say(name + ': no exception');
    } catch (error) {
        say(name + ': ' + failure(error));
    }
};

const context = new OfflineAudioContext(1, 4800, 48000);
const gain = new GainNode(context, { gain: 0.5 });
say(`gain ${gain.gain.value} ${gain.gain.defaultValue} ${gain.gain.automationRate} ` +
    `${gain.numberOfInputs} ${gain.numberOfOutputs} ${gain.channelCount} ${gain.channelCountMode} ` +
    `${gain.channelInterpretation}`);
say(`answers: ${gain.gain.setValueAtTime(1, 0) === gain.gain} ${gain.connect(context.destination) === context.destination}`);
const filter = context.createBiquadFilter();
say(`filter ${filter.type} ${filter.frequency.value} ${filter.frequency.maxValue} ${filter.Q.value}`);

attempt('a negative time', () => gain.gain.setValueAtTime(1, -1));
attempt('an exponential ramp to 0', () => gain.gain.exponentialRampToValueAtTime(0, 1));
attempt('a negative time constant', () => gain.gain.setTargetAtTime(1, 0, -1));
attempt('a time constant of 0', () => gain.gain.setTargetAtTime(1, 0, 0));
attempt('a curve of no duration', () => gain.gain.setValueCurveAtTime([1, 2], 0, 0));
attempt('a curve of one value', () => gain.gain.setValueCurveAtTime([1], 0, 1));
attempt('an infinite value', () => gain.gain.linearRampToValueAtTime(Infinity, 1));
attempt('NaN as value', () => { gain.gain.value = NaN; });
attempt('a k-rate compressor threshold', () => { context.createDynamicsCompressor().threshold.automationRate = 'a-rate'; });
attempt('21 coefficients', () => context.createIIRFilter(new Array(21).fill(1), [1]));
attempt('feedback[0] of 0', () => context.createIIRFilter([1], [0, 1]));
attempt('all-zero feedforward', () => context.createIIRFilter([0, 0], [1]));
attempt('a delay of 180 s', () => context.createDelay(180));
attempt('a delay of 0 s', () => new DelayNode(context, { maxDelayTime: 0 }));
attempt('33 outputs', () => context.createChannelSplitter(33));
attempt('0 inputs', () => context.createChannelMerger(0));
attempt('an fftSize of 1000', () => { context.createAnalyser().fftSize = 1000; });
attempt('an fftSize of 65536', () => new AnalyserNode(context, { fftSize: 65536 }));
attempt('33 channels', () => { gain.channelCount = 33; });
attempt('a stereo panner in max mode', () => { context.createStereoPanner().channelCountMode = 'max'; });
attempt('output 1 of a gain', () => gain.connect(context.destination, 1));
attempt('a connection to a string', () => gain.connect('destination'));
attempt('another context\'s node', () => gain.connect(new OfflineAudioContext(1, 10, 8000).destination));
attempt('starting twice', () => { const source = context.createConstantSource(); source.start(); source.start(); });
attempt('a custom oscillator type', () => { context.createOscillator().type = 'custom'; });
attempt('an AudioNode', () => new AudioNode());
attempt('an AudioParam', () => new AudioParam());

// Dropped at once: it ends within the rendering and still says so.
(() => {
    const source = context.createConstantSource();
    source.connect(gain);
    source.onended = () => say('the dropped source ended');
    source.start(0);
    source.stop(0.05);
})();
context.startRendering().then(buffer => {
    const samples = buffer.getChannelData(0);
    say(`rendered ${samples[100]} ${samples[4000]}`);
});
