// Font faces through FontFace and fonts. The test that runs this package adds mono.ttf (DejaVu Sans
// Mono), inter.woff2 (Inter with a weight axis), tampered.ttf (whose digest does not match) and
// huge.ttf (100 MB, sparse), and gives every file its digest.
const print = (label, face) => face.loaded.then(
    () => console.log(label, '->', face.status),
    (error) => console.log(label, '->', face.status, error instanceof DOMException, error.name, error.message));

async function failures() {
    const cases = [
        ['11 bytes', new Uint8Array(11)],
        ['no bytes', new ArrayBuffer(0)],
        ['100 MB of bytes', new Uint8Array(100 * 1048576)],
        ['a 100 MB file', 'url(huge.ttf)'],
        ['a text file', 'url(notafont.ttf)'],
        ['"true" over garbage', 'url("truegarbage.ttf")'],
        ['a tampered file', 'url(tampered.ttf)'],
        ['the network', 'url(https://fonts.example/brand.woff2) format("woff2")'],
        ['no installed font', 'local(NoSuchFont)'],
        ['a missing file', "url('missing.ttf')"],
        ['a long source', `url(${'a'.repeat(96)}.ttf)`],
        ['a data URL without a comma', 'url(data:font/ttf;base64)'],
        ['a data URL of 3 bytes', 'url(data:,abc)'],
        ['an unknown blob URL', 'url(blob:null/00000000-0000-0000-0000-000000000000)'],
        ['no source', 'none'],
    ];
    for (const [label, source] of cases) {
        const face = new FontFace('Broken', source);
        console.log(label, face.status);
        face.load();
        await print(label, face);
    }
}

async function sources() {
    for (const source of ['url(missing.ttf), url(mono.ttf) format("truetype")', 'local(DejaVuSansMono)',
                          'local("dejavu sans mono")']) {
        const face = new FontFace('Loaded', source);
        const loaded = await face.load();
        console.log(source, '->', face.status, loaded === face);
    }
    // The file's bytes, as a view into a larger buffer, and as a blob URL.
    const file = require('fs').readFileSync('mono.ttf');
    const view = new Uint8Array(file.length + 8);
    view.set(file, 4);
    const bytes = new FontFace('Loaded', view.subarray(4, 4 + file.length));
    console.log('bytes', bytes.status, (await bytes.loaded) === bytes, bytes.status);
    const url = URL.createObjectURL(new Blob([file]));
    const blob = new FontFace('Loaded', `url(${url})`);
    await blob.load();
    console.log('a blob URL', blob.status);
}

async function drawing() {
    const canvas = new Velto.Canvas();
    const ctx = canvas.getContext('2d');
    const ratio = () => (ctx.measureText('iiii').width / ctx.measureText('WWWW').width).toFixed(2);
    ctx.font = '20px Brand';
    console.log('before the face', ctx.font);
    const brand = new FontFace('Brand', 'url(mono.ttf)');
    fonts.add(brand);
    console.log('added, not loaded', ctx.font, fonts.check('20px Brand'));
    await brand.load();
    console.log('loaded', ctx.font, fonts.check('20px Brand'), 'iiii/WWWW', ratio());
    console.log('deleted', fonts.delete(brand), fonts.delete(brand), ctx.font, fonts.has(brand));
    fonts.add(brand);
    ctx.font = 'italic 20px Brand';
    console.log('italic', ctx.font, 'iiii/WWWW', ratio());

    const inter = new FontFace('Inter', 'url(inter.woff2)', { weight: '100 900' });
    fonts.add(inter);
    await fonts.load('12px Inter');
    const width = (weight) => {
        ctx.font = `${weight} 20px Inter`;
        return ctx.measureText('Hamburgefonstiv').width;
    };
    console.log('Inter 800 wider than 300', width(800) > width(300), inter.weight, inter.status);
    fonts.clear();
    console.log('cleared', fonts.size, ctx.font);
}

async function matching() {
    const light = new FontFace('W', 'url(mono.ttf)', { weight: '300' });
    const bold = new FontFace('W', 'url(mono.ttf)', { weight: 700 });
    fonts.add(light).add(bold);
    for (const weight of [100, 400, 600, 900]) {
        const found = await fonts.load(`${weight} 12px W`);
        console.log('weight', weight, found.map((face) => face === light ? 'light' : 'bold').join(' '));
    }
    console.log('ready', (await fonts.ready) === fonts, light.status, bold.status);
    const other = new FontFace('Other', 'url(mono.ttf)', { weight: 'bold', style: 'italic' });
    fonts.add(other);
    const found = await fonts.load('12px W, Other, W');
    console.log('each once', found.length, found[0] === light, found[1] === other);
    try {
        fonts.check('W');
    } catch (error) {
        console.log('no size', error.name);
    }
    console.log('set', fonts.size, [...fonts].length, fonts.has(other), fonts.has({}));
    const seen = [];
    fonts.forEach((face, again, set) => seen.push(face === again && set === fonts));
    console.log('forEach', seen.join(' '));
    const wrong = new FontFace('X', 'url(mono.ttf)', { weight: 'heavy' });
    await wrong.loaded.catch((error) => console.log('bad weight', wrong.status, error.name));
}

failures().then(sources).then(drawing).then(matching).catch((error) => console.log('failed', error));
