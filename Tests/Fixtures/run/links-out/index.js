// Every reader of package files, through links that the test puts in the package: "out" leads to a
// directory outside it, "tone.wav" to a sound outside it. The launch gives no package digests, and none
// of them may read what lies outside. Each step starts once the last one reported.
const say = (...parts) => console.log(...parts);
const steps = [
    next => fetch('out/secret.txt')
        .then(response => response.text().then(text => say('fetch', response.status, JSON.stringify(text))))
        .catch(error => say('fetch', error.name))
        .then(next),
    next => {
        const request = new XMLHttpRequest();
        request.open('GET', 'out/secret.txt');
        request.onloadend = () => {
            say('xhr', request.status, JSON.stringify(request.responseText));
            next();
        };
        request.send();
    },
    next => {
        const image = new Velto.CanvasImage();
        image.onload = () => {
            say('canvas image load', image.width, image.height);
            next();
        };
        image.onerror = () => {
            say('canvas image error');
            next();
        };
        image.src = 'out/wide.png';
    },
    next => {
        try {
            say('fs', require('fs').readFileSync('out/secret.txt', 'utf8'));
        } catch (error) {
            say('fs', error.code);
        }
        next();
    },
    next => {
        const audio = new Audio('tone.wav');
        audio.oncanplay = () => {
            say('audio ready', audio.duration.toFixed(1));
            next();
        };
        audio.onerror = () => {
            say('audio error', audio.error.message);
            next();
        };
    },
    () => {
        const video = new Velto.Video({ src: 'out/clip.mp4' });
        video.oncanplay = () => say('video ready', video.videoWidth, video.videoHeight);
        video.onerror = () => say('video error');
    },
];
const run = index => index < steps.length && steps[index](() => run(index + 1));
run(0);
