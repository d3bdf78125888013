// Audio contexts and buffers as a widget sees them: the classes, an offline rendering with its states
// and events, buffers that answer their own samples, and refusals as DOMExceptions.
const say = text => console.log(text);
const failure = error => `${error instanceof DOMException ? 'DOMException' : error.constructor.name} ${error.name}: ${error.message}`;
const attempt = (name, run) => {
    try {
        run();
        say(name + ': no exception');
    } catch (error) {
        say(name + ': ' + failure(error));
    }
};

say(['BaseAudioContext', 'AudioContext', 'OfflineAudioContext', 'AudioBuffer']
        .map(name => `${name} ${typeof globalThis[name]}`).join(', '));
say(`${OfflineAudioContext.prototype instanceof BaseAudioContext} ${AudioContext.prototype instanceof BaseAudioContext}`);
attempt('a second native object', () => new VeltoRuntime.Audio());
attempt('a base context', () => new BaseAudioContext());
attempt('a destination node', () => new AudioDestinationNode());
attempt('a rate of 2999', () => new OfflineAudioContext(2, 10, 2999));
attempt('33 channels', () => new OfflineAudioContext({ numberOfChannels: 33, length: 10, sampleRate: 8000 }));
attempt('an empty buffer', () => new AudioBuffer({ length: 0, sampleRate: 8000 }));

const buffer = new AudioBuffer({ numberOfChannels: 2, length: 4, sampleRate: 8000 });
say(`buffer ${buffer.numberOfChannels} ${buffer.length} ${buffer.sampleRate} ${buffer.duration}`);
const left = buffer.getChannelData(0);
say(`the same array each time: ${left === buffer.getChannelData(0)}`);
left.set([1, 2, 3, 4]);
const copy = new Float32Array(3);
buffer.copyFromChannel(copy, 0, 2);
say(`copied from the channel: ${Array.from(copy).join()}`);
buffer.copyToChannel(new Float32Array([5, 6, 7]), 1, 2);
say(`copied to the channel: ${Array.from(buffer.getChannelData(1)).join()}`);
attempt('channel 2', () => buffer.getChannelData(2));
attempt('a plain array', () => buffer.copyToChannel([1], 0));

const realTime = new AudioContext();
say(`real time: ${realTime.state} ${realTime.sampleRate > 0} ${realTime.baseLatency === 128 / realTime.sampleRate}`);
realTime.resume().catch(error => say('resume: ' + failure(error))).then(() => realTime.close()).then(() => {
    say(`closed: ${realTime.state}`);
    return realTime.resume().catch(error => say('resume after close: ' + failure(error)));
});

const offline = new OfflineAudioContext({ numberOfChannels: 2, length: 300, sampleRate: 48000 });
const states = [];
offline.onstatechange = () => states.push(offline.state);
offline.addEventListener('complete', event =>
    say(`complete: ${event.renderedBuffer instanceof AudioBuffer} ${event.renderedBuffer.length}`));
say(`offline: ${offline.state} ${offline.sampleRate} ${offline.length} ${offline.destination.channelCount} ` +
    `${offline.currentTime}`);
const rendering = offline.startRendering();
offline.startRendering().catch(error => say('rendering twice: ' + failure(error)));
rendering.then(rendered => {
    say(`rendered ${rendered.numberOfChannels} ${rendered.length} ${rendered.sampleRate} at ` +
        `${offline.currentTime * 48000}, states ${states.join()}`);
    say(`silent: ${rendered.getChannelData(1).every(sample => sample === 0)}`);
    return offline.startRendering().catch(error => say('rendering again: ' + failure(error)));
});
