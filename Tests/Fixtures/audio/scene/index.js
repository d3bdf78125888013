// A sine through a low-pass whose cut-off rises from 1000 to 4000 Hz and a gain falling from 0.5 to 0.1,
// beside a looped 400-frame buffer at 44100 Hz, rendered for 0.5 s at 48000 Hz. Prints every 397th sample.
const context = new OfflineAudioContext(1, 24000, 48000);
const oscillator = new OscillatorNode(context, { frequency: 440 });
const filter = new BiquadFilterNode(context, { frequency: 1000 });
filter.frequency.setValueAtTime(1000, 0).exponentialRampToValueAtTime(4000, 0.5);
const gain = new GainNode(context, { gain: 0.5 });
gain.gain.setValueAtTime(0.5, 0).linearRampToValueAtTime(0.1, 0.5);
oscillator.connect(filter).connect(gain).connect(context.destination);

const buffer = new AudioBuffer({ length: 400, sampleRate: 44100 });
const samples = buffer.getChannelData(0);
for (let i = 0; i < samples.length; ++i)
    samples[i] = 0.25 * Math.sin(2 * Math.PI * i / 400);
const source = new AudioBufferSourceNode(context, { buffer, loop: true });
source.connect(context.destination);
oscillator.start(0);
source.start(0);

context.startRendering().then(rendered => {
    const data = rendered.getChannelData(0);
    const picked = [];
    for (let i = 0; i < data.length; i += 397)
        picked.push(data[i].toPrecision(9));
    console.log(picked.join(' '));
});
