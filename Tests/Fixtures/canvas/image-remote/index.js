// Canvas images of the loopback server that the launch options name (base), each of the pictures
// (names) in turn; the first one assigned and the pixel it draws are printed too.
const { base, names } = Velto.launchOptions;
const canvas = new Velto.Canvas();
canvas.width = 48;
canvas.height = 32;
const ctx = canvas.getContext('2d');

function next() {
    const name = names.shift();
    if (name === undefined)
        return;
    const image = new Velto.CanvasImage();
    image.onload = () => {
        ctx.drawImage(image, 0, 0);
        console.log(name, 'load', image.width, image.height, image.complete, ctx.getImageData(40, 30, 1, 1).data.join(','));
        next();
    };
    image.onerror = () => {
        console.log(name, 'error', image.width, image.complete);
        next();
    };
    image.src = base + '/' + name;
    console.log(name, 'assigned');
}
next();
