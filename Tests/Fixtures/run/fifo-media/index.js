// "pipe" is a FIFO that the test makes in the package and that nobody ever writes to. As the source of a
// sound or of a video it is refused at once, and the run goes on to its end.
const say = (...parts) => console.log(...parts);
const audio = new Audio('pipe');
audio.oncanplay = () => say('audio ready');
audio.onerror = () => {
    say('audio error', audio.error.message);
    const video = new Velto.Video({ src: 'pipe' });
    video.oncanplay = () => say('video ready');
    video.onerror = () => say('video error');
};
