// The ways a play() promise is refused: a pause or a new source before "playing", and an "error" first.
const say = text => console.log(text);
const failure = error => `${error instanceof DOMException ? 'DOMException' : error.constructor.name} ${error.name}: ${error.message}`;
const outcome = promise => promise.then(() => 'resolved', failure);

(async () => {
    const paused = new Audio('tone.wav');
    const first = paused.play();
    paused.pause();
    say('pause: ' + await outcome(first));

    const reloaded = new Audio('tone.wav');
    const second = reloaded.play();
    reloaded.src = 'tone.wav';
    say('new source: ' + await outcome(second));

    const missing = new Audio('missing.wav');
    say('missing: ' + await outcome(missing.play()));
    say(`error ${JSON.stringify(missing.error)}, paused ${missing.paused}`);

    const played = new Audio('tone.wav');
    say('played: ' + await outcome(played.play()));
    played.pause();
})();
