// A 3 s clip (red, green, blue seconds) loads, plays to its end, where the player pauses, and ends; a play
// after the end reads 0 at once.
const v = new Velto.Video({ src: 'clip.mp4' });
let ended = false;
for (const type of ['loadedmetadata', 'loadeddata', 'canplay', 'play', 'pause', 'ended', 'error']) {
    v.addEventListener(type, (e) => {
        if (!ended)
            console.log(type, v.readyState, ...(e ? [JSON.stringify(e)] : []));
    });
}
let updates = 0;
v.ontimeupdate = (e) => {
    if (!(e.position >= 0 && e.position <= e.duration + 0.1))
        console.log('time out of range', JSON.stringify(e));
    ++updates;
};
v.oncanplay = () => {
    console.log('size', v.videoWidth, v.videoHeight, 'paused', v.paused);
    v.oncanplay = null;
    v.play();
};
v.onended = () => {
    ended = true;
    console.log('at the end', v.paused, v.currentTime.toFixed(1), v.duration.toFixed(1), updates > 0);
    v.play();
    console.log('again', v.currentTime, v.paused);
    v.pause();
};
