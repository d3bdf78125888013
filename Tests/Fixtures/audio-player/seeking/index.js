// Seeking is reported at once and "seeked" follows; a looping sound at twice the rate wraps until paused.
const say = text => console.log(text);
const audio = new Audio('tone.wav');
audio.oncanplay = () => {
    audio.oncanplay = null;
    audio.currentTime = 0.5;
    say(`at once: ${audio.currentTime}`);
    for (const value of [NaN, Infinity, 'later'])
        try {
            audio.currentTime = value;
        } catch (error) {
            say(`${value}: ${error.constructor.name}`);
        }
};
audio.onseeked = () => {
    say(`seeked: ${audio.currentTime.toFixed(1)}`);
    audio.loop = true;
    audio.playbackRate = 2;
    audio.volume = 0.5;
    audio.muted = 1;
    say(`loop ${audio.loop}, rate ${audio.playbackRate}, volume ${audio.volume}, muted ${audio.muted}`);
    audio.play();
};
let loops = 0;
audio.addEventListener('looped', () => {
    if (++loops < 2)
        return;
    audio.pause();
    say(`looped twice: paused ${audio.paused}, ended ${audio.ended}`);
});
audio.onended = () => say('ended, which a loop never does');
