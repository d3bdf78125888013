// A video reads back its defaults and constants, takes only values of the right kind, refuses seeks to
// times that aren't finite, and reads its options in order after the component's.
const V = Velto.Video;
const v = new V();
console.log('defaults', v.src, v.objectFit, v.initialTime, v.playbackRate, v.autoplay, v.loop, v.muted, v.volume);
console.log('state', v.paused, v.currentTime, v.duration, v.readyState, v.videoWidth, v.videoHeight);
console.log('constants', v.HAVE_NOTHING, v.HAVE_METADATA, v.HAVE_CURRENT_DATA, v.HAVE_FUTURE_DATA, v.HAVE_ENOUGH_DATA,
            v instanceof Velto.Component);

v.src = '';
v.src = 5;
v.objectFit = 'Cover';
v.objectFit = 2;
v.initialTime = NaN;
v.initialTime = '4';
v.playbackRate = 0;
v.playbackRate = -1;
v.playbackRate = Infinity;
v.autoplay = 1;
v.loop = 'yes';
v.muted = 0;
v.volume = NaN;
v.volume = '0.5';
console.log('ignored', v.src, v.objectFit, v.initialTime, v.playbackRate, v.autoplay, v.loop, v.muted, v.volume);
v.objectFit = 'cover';
v.initialTime = 1.5;
v.playbackRate = 2;
v.autoplay = true;
v.loop = true;
v.muted = true;
v.volume = 3;
console.log('set', v.objectFit, v.initialTime, v.playbackRate, v.autoplay, v.loop, v.muted, v.volume);
v.volume = -1;
console.log('volume', v.volume);

for (const time of [Infinity, -Infinity, NaN]) {
    try {
        v.seek(time);
    } catch (e) {
        console.log('seek threw', String(e));
    }
}
v.seek();
v.seek(null);
v.seek('10');
console.log('seeks', v.currentTime);
try {
    const play = v.play;
    play.call({});
} catch (e) {
    console.log('other this', String(e));
}
console.log('off', typeof v.offcanplay, v.offcanplay(), v.oncanplay);

const order = [];
const options = new Proxy({}, {
    get(target, key) {
        order.push(String(key));
        return undefined;
    },
});
new V(options);
console.log('order', order.join(' '));
const made = new V({ objectFit: 'fill', initialTime: 2, playbackRate: 0.5, autoplay: true, loop: true, muted: true,
                     volume: 0.25, src: '' });
console.log('options', made.objectFit, made.initialTime, made.playbackRate, made.autoplay, made.loop, made.muted,
            made.volume, made.src);
try {
    new V({ get loop() { throw new Error('no loop'); }, get muted() { console.log('read muted'); } });
} catch (e) {
    console.log('threw', e.message);
}
