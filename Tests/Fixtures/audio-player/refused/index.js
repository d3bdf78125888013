// Without the "audio" permission: playing is refused, loading still tells the sound's readiness, and there
// are no audio settings.
const say = text => console.log(text);
const audio = new Audio('tone.wav');
say(`settings ${Velto.audioSettings}`);
audio.play().catch(error => say(`${error instanceof DOMException} ${error.name}: ${error.message}`));
audio.play().catch(error => say(`again ${error.name}`));
audio.oncanplay = () => say(`ready: ${audio.duration.toFixed(1)}, paused ${audio.paused}`);
