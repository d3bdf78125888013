// decodeAudioData as a widget sees it: a promise of an AudioBuffer at the context's rate, the optional
// callbacks, DOMExceptions with the decoder's text, a TypeError for what is no ArrayBuffer, and a decoded
// buffer played by a buffer source.
const say = text => console.log(text);
const failure = error => `${error instanceof DOMException ? 'DOMException' : error.constructor.name} ${error.name}: ${error.message}`;

// A 16-bit mono WAVE file of the samples.
const wave = (samples, sampleRate) => {
    const bytes = new DataView(new ArrayBuffer(44 + samples.length * 2));
    const text = (offset, value) => [...value].forEach((c, i) => bytes.setUint8(offset + i, c.charCodeAt(0)));
    text(0, 'RIFF');
    bytes.setUint32(4, 36 + samples.length * 2, true);
    text(8, 'WAVEfmt ');
    bytes.setUint32(16, 16, true);
    bytes.setUint16(20, 1, true);
    bytes.setUint16(22, 1, true);
    bytes.setUint32(24, sampleRate, true);
    bytes.setUint32(28, sampleRate * 2, true);
    bytes.setUint16(32, 2, true);
    bytes.setUint16(34, 16, true);
    text(36, 'data');
    bytes.setUint32(40, samples.length * 2, true);
    samples.forEach((sample, i) => bytes.setInt16(44 + i * 2, Math.round(sample * 32767), true));
    return bytes.buffer;
};

const context = new OfflineAudioContext(1, 800, 8000);
const tone = wave(Array.from({ length: 4410 }, (_, i) => 0.5 * Math.sin(2 * Math.PI * 441 * i / 44100)), 44100);
const level = wave(new Array(400).fill(0.5), 8000);
let heard = 'nothing';

context.decodeAudioData(tone, buffer => { heard = buffer; }).then(buffer => {
    say(`decoded: ${buffer instanceof AudioBuffer} ${buffer.numberOfChannels} ${buffer.sampleRate} ` +
        `${Math.abs(buffer.length - 800) <= 2} ${buffer.getChannelData(0).length === buffer.length}`);
    say(`the success callback had it: ${heard === buffer}`);
    say(`the data stays whole: ${tone.byteLength}`);
    return context.decodeAudioData(new ArrayBuffer(64), null, error => { heard = error; });
}).catch(error => {
    say('noise: ' + failure(error));
    say(`the error callback had it: ${heard === error}`);
    return context.decodeAudioData(new ArrayBuffer(0));
}).catch(error => {
    say('nothing: ' + failure(error));
    return context.decodeAudioData(new Uint8Array(level));
}).catch(error => {
    say('a view: ' + failure(error));
    return context.decodeAudioData(level);
}).then(buffer => {
    const source = new AudioBufferSourceNode(context, { buffer });
    source.connect(context.destination);
    source.start(0);
    return context.startRendering();
}).then(rendered => {
    const samples = rendered.getChannelData(0);
    say(`played: ${samples[0].toFixed(4)} ${samples[399].toFixed(4)} ${samples[400].toFixed(4)}`);
});
