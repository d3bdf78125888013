// Prints the deferred script "single-byte-indexes" made from the single-byte index tables that the
// file named by the first argument holds: for each encoding, a string whose code unit N is what the
// byte 0x80 + N decodes to, U+FFFD where the index has no code point.
const fs = require('fs');
const tables = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const escaped = text => text.replace(/[^\x20-\x7e]|['\\]/g, c => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
const lines = Object.entries(tables).map(([name, { index }]) => {
    if (index.length !== 128)
        throw new Error(`${name}: ${index.length} entries, not 128`);
    return `    '${name}': '${escaped(String.fromCharCode(...index.map(code => (code === null ? 0xfffd : code))))}',`;
});
process.stdout.write('// Made by scripts/npm/single-byte-indexes.js from Tests/Fixtures/encoding/single-byte-indexes.json.\n' +
    `return {\n${lines.join('\n')}\n};\n`);
