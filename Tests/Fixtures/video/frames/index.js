// A paused 3 s clip (red, green, blue seconds) drawn into a 2D canvas: nothing before it has a frame to
// show, then each second's colour after a seek, and the same through a pattern and an image bitmap.
const canvas = new Velto.Canvas();
canvas.width = 160;
canvas.height = 120;
const ctx = canvas.getContext('2d');
const v = new Velto.Video({ src: 'clip.mp4' });

function colourAt(x, y) {
    const [r, g, b, a] = ctx.getImageData(x, y, 1, 1).data;
    if (a < 128)
        return 'none';
    // The clip's green is CSS green, 0,128,0.
    if (r > 100 && g < 60 && b < 60)
        return 'red';
    if (g > 100 && r < 60 && b < 60)
        return 'green';
    if (b > 100 && r < 60 && g < 60)
        return 'blue';
    return `other ${r},${g},${b}`;
}
// Draws the video until the centre shows the colour; a new frame comes a moment after a seek.
function drawUntil(colour, draw, done) {
    let tries = 0;
    const attempt = () => {
        ctx.clearRect(0, 0, 160, 120);
        draw();
        const seen = colourAt(80, 60);
        if (seen === colour || ++tries > 100)
            done(seen);
        else
            setTimeout(attempt, 20);
    };
    attempt();
}

ctx.drawImage(v, 0, 0);
console.log('before ready', v.readyState, colourAt(80, 60));
v.oncanplay = () => {
    v.oncanplay = null;
    drawUntil('red', () => ctx.drawImage(v, 0, 0), (seen) => {
        console.log('at 0', seen);
        v.seek(1.5);
        drawUntil('green', () => ctx.drawImage(v, 0, 0, 160, 120), (seen) => {
            console.log('at 1.5', seen);
            v.seek(2.5);
            drawUntil('blue', () => ctx.drawImage(v, 0, 0), (seen) => {
                console.log('at 2.5', seen);
                ctx.clearRect(0, 0, 160, 120);
                ctx.fillStyle = ctx.createPattern(v, 'no-repeat');
                ctx.fillRect(0, 0, 160, 120);
                console.log('pattern', colourAt(80, 60));
                createImageBitmap(v).then((bitmap) => {
                    ctx.clearRect(0, 0, 160, 120);
                    ctx.drawImage(bitmap, 0, 0);
                    console.log('bitmap', bitmap.width, bitmap.height, colourAt(80, 60));
                });
            });
        });
    });
};
