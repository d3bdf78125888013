// A package sound played through: its events in order, and the element's state before, while and after.
const say = text => console.log(text);
const audio = new Audio('tone.wav');
const heard = [];
// "waiting" depends on how fast the output takes the sound, so it is left out, and so is the "playing" that
// follows a wait on a busy machine.
for (const type of ['durationchange', 'loadedmetadata', 'canplay', 'canplaythrough', 'playing', 'seeked', 'looped',
                    'ended', 'error'])
    audio.addEventListener(type, () => {
        if (type !== 'playing' || !heard.includes(type))
            heard.push(type);
    });
const state = () => `paused ${audio.paused}, ended ${audio.ended}, duration ${audio.duration.toFixed(1)}, ` +
    `time ${audio.currentTime.toFixed(1)}, error ${audio.error}`;
say(`${Object.prototype.toString.call(audio)} ${audio instanceof EventTarget} ${audio.src}`);
say('made: ' + state());
say(`can play: wav "${audio.canPlayType('audio/wav')}", mp3 "${audio.canPlayType('audio/mp3')}", ` +
    `none "${audio.canPlayType('video/x-none')}"`);
audio.oncanplaythrough = () => {
    say('ready: ' + state());
    audio.play().then(() => say(`playing: paused ${audio.paused}, ended ${audio.ended}`));
    say('asked: ' + state());
};
audio.onended = () => {
    say('ended: ' + state());
    say(heard.join(' '));
};
