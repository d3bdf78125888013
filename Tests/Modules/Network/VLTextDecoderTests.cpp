#include "Tests/Modules/Network/VLNetworkTestWidget.h"

#include "Platform/Foundation/VLFileIO.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of a file of Tests/Fixtures.
std::string fixtureText(const std::string& path) {
    const VLData bytes = VLContentsOfFile(std::string(VELTO_FIXTURES) + "/" + path).value_or(VLData());
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Every label of every single-byte encoding decodes each byte as the encoding's index table says, which
// Tests/Fixtures/encoding holds (null: no code point, so U+FFFD, and an error when fatal); the decoder
// names the encoding.
TEST(VLTextDecoder, SingleByteLabelsDecodeByTheirIndexTables) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::prelude);
    widget.run("globalThis.tables = " + fixtureText("encoding/single-byte-indexes.json") + ";");
    widget.run(R"(
        globalThis.problems = [];
        globalThis.tried = 0;
        const all = Uint8Array.from({length: 256}, (_, byte) => byte);
        for (const [name, {labels, index}] of Object.entries(tables)) {
            const expected = String.fromCharCode(...all.subarray(0, 128), ...index.map(code => code ?? 0xfffd));
            for (const label of labels) {
                ++tried;
                for (const spelling of [label, ` ${label.toUpperCase()}\n`]) {
                    const decoder = new TextDecoder(spelling);
                    if (decoder.encoding !== name)
                        problems.push(`${spelling}: named ${decoder.encoding}`);
                    const text = decoder.decode(all);
                    for (let byte = 0; byte < 256; ++byte) {
                        if (text.charCodeAt(byte) !== expected.charCodeAt(byte))
                            problems.push(`${label} 0x${byte.toString(16)}: ${text.charCodeAt(byte).toString(16)}`);
                    }
                }
                const missing = index.indexOf(null);
                if (missing >= 0) {
                    try {
                        new TextDecoder(label, {fatal: true}).decode(new Uint8Array([0x41, 0x80 + missing]));
                        problems.push(`${label}: 0x${(0x80 + missing).toString(16)} decodes when fatal`);
                    } catch (error) {
                        if (error.name !== 'TypeError')
                            problems.push(`${label}: ${error.name}`);
                    }
                }
            }
        }
    )");
    EXPECT_EQ(widget.text("problems.slice(0, 20).join('; ')"), "");
    EXPECT_EQ(widget.number("tried"), 168) << "every label of the table was tried";
    EXPECT_EQ(
        widget.text("new TextDecoder('windows-1252').decode(new Uint8Array([0x81, 0x8d, 0x8f, 0x90, 0x9d]))"),
        "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d");
}

// An unpaired surrogate decodes to one U+FFFD and decoding goes on at the next code unit, wherever it
// stands and however the bytes are split over streamed calls; so does a lone byte at the end.
TEST(VLTextDecoder, UTF16UnpairedSurrogatesGiveOneReplacementEach) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::prelude);
    widget.run(R"(
        // Code units as the little-endian bytes, or as the big-endian ones.
        globalThis.bytesOf = (units, bigEndian) => new Uint8Array(units.flatMap(unit =>
            bigEndian ? [unit >> 8, unit & 0xff] : [unit & 0xff, unit >> 8]));
        // The code points of the text, as hexadecimal, for readable failures.
        globalThis.points = text => Array.from(text, c => c.codePointAt(0).toString(16)).join(' ');
        // Decoded in one call, then streamed one byte at a time, then in two halves; each must agree.
        globalThis.decodeAll = (label, bytes) => {
            const whole = new TextDecoder(label).decode(bytes);
            const streaming = new TextDecoder(label);
            let byByte = '';
            for (const byte of bytes)
                byByte += streaming.decode(new Uint8Array([byte]), {stream: true});
            byByte += streaming.decode();
            const halves = new TextDecoder(label);
            const middle = bytes.length >> 1;
            const split = halves.decode(bytes.subarray(0, middle), {stream: true}) + halves.decode(bytes.subarray(middle));
            return whole === byByte && whole === split ? points(whole) : `${points(whole)} | ${points(byByte)} | ${points(split)}`;
        };
    )");
    struct Case {
        const char* units;
        const char* decoded;
    };
    const Case cases[] = {
        {"[0xd800, 0x41]", "fffd 41"},                   // a lead at the start
        {"[0xdc00, 0x41, 0x42]", "fffd 41 42"},          // a trail at the start
        {"[0x41, 0xd83d, 0x42, 0x43]", "41 fffd 42 43"}, // a lead in the middle
        {"[0x41, 0xde00, 0x42]", "41 fffd 42"},          // a trail in the middle
        {"[0xd83d, 0xd83d, 0xde00]", "fffd 1f600"},      // a lead before a pair
        {"[0xd83d, 0xde00, 0xde00]", "1f600 fffd"},      // a trail after a pair
        {"[0x41, 0xd83d]", "41 fffd"},                   // a lead at the end
        {"[0x41, 0xdc00]", "41 fffd"},                   // a trail at the end
        {"[0xd83d, 0xde00, 0x41]", "1f600 41"},          // a pair, split mid-way when streamed
    };
    for (const Case& test : cases) {
        for (const char* label : {"utf-16le", "utf-16be"}) {
            const std::string bigEndian = std::string(label) == "utf-16be" ? "true" : "false";
            EXPECT_EQ(widget.text("decodeAll('" + std::string(label) + "', bytesOf(" + test.units + ", " +
                                  bigEndian + "))"),
                      test.decoded)
                << label << " " << test.units;
        }
    }
    EXPECT_EQ(widget.text("decodeAll('utf-16le', new Uint8Array([0x00, 0xd8, 0x41, 0x00]))"), "fffd 41");
    EXPECT_EQ(widget.text("decodeAll('utf-16le', new Uint8Array([0x41, 0x00, 0x42]))"), "41 fffd");
    EXPECT_EQ(
        widget.text(
            "new TextDecoder('utf-16le', {fatal: true}).decode(new Uint8Array([0x00, 0xd8, 0x41, 0x00]))"),
        "threw TypeError: TextDecoder: the data is not valid utf-16le");
}
