// Asks for animation frames for as long as it runs, with no canvas and no window; says "framed" at the
// first.
let frames = 0;
function frame() {
    if (++frames === 1)
        console.log('framed');
    requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
