// Records the 2D context calls of a Chart.js line chart's update() into chartjs-line-update.json, the
// fixture that VLCanvas2DWorkloadBenchmark replays; Chart.js is not a dependency of the repository.
// Made once with Chart.js 4 installed by npm in a scratch folder:
//   npm install chart.js@4 && node record-chartjs-calls.js > calls.json
// then each call put on a line of its own. Text widths are an estimate (0.55 of the font size a
// character); the layout they give is what the fixture keeps.
const { Chart, registerables } = require('chart.js');
Chart.register(...registerables);

const calls = [];
let recording = false;
const round = (v) => (typeof v === 'number' ? Math.round(v * 1000) / 1000 : v);
const state = { font: '10px sans-serif' };
const target = {
  canvas: null,
  measureText(text) {
    const size = parseFloat((/(\d+(\.\d+)?)px/.exec(state.font) || [0, 10])[1]);
    return { width: String(text).length * size * 0.55, actualBoundingBoxAscent: size * 0.75, actualBoundingBoxDescent: size * 0.2 };
  },
  getLineDash() { return []; },
  createLinearGradient() { return {addColorStop() {}}; },
  isPointInPath() { return false; },
};
const context = new Proxy(target, {
  get(t, name) {
    if (name in t) {
      const value = t[name];
      if (typeof value === 'function')
        return (...args) => { if (recording) calls.push([name, ...args.map(round)]); return value.apply(t, args); };
      return value;
    }
    if (name in state) return state[name];
    return (...args) => { if (recording) calls.push([name, ...args.map(round)]); };
  },
  set(t, name, value) {
    state[name] = value;
    if (recording) calls.push(['=' + name, round(value)]);
    return true;
  },
});
const canvas = {
  width: 512, height: 512, style: {},
  getContext() { return context; },
  addEventListener() {}, removeEventListener() {},
};
target.canvas = canvas;

let seed = 7;
const random = () => ((seed = (seed * 1664525 + 1013904223) % 4294967296) / 4294967296);
const labels = [], data = [];
for (let i = 0; i < 1000; ++i) { labels.push(String(i)); data.push(Math.round(random() * 1000) / 10); }
const chart = new Chart(canvas, {
  type: 'line',
  data: { labels, datasets: [{ label: 'samples', data, borderColor: 'rgb(54, 162, 235)', backgroundColor: 'rgba(54, 162, 235, 0.5)' }] },
  options: { animation: false, responsive: false, devicePixelRatio: 1 },
});
for (let i = 0; i < 1000; ++i) data[i] = Math.round(random() * 1000) / 10;
recording = true;
chart.update();
recording = false;
const counts = {};
for (const c of calls) counts[c[0]] = (counts[c[0]] || 0) + 1;
console.error(JSON.stringify(counts));
process.stdout.write(JSON.stringify({ chart: 'Chart.js ' + JSON.parse(require('fs').readFileSync(require.resolve('chart.js').replace(/dist.*$/, 'package.json'))).version + ' line chart of 1,000 points, update(), 512 x 512', calls }));
