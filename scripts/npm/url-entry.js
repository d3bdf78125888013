// What esbuild bundles into the "url" script: whatwg-url's URL and URLSearchParams, which leave the
// global object alone.
const { URL, URLSearchParams } = require('whatwg-url');
module.exports = { URL, URLSearchParams };
