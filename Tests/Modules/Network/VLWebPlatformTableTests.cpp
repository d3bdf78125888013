/*
 * Loads each web-platform-tests JSON table from the fixtures directory and splices its text into a
 * VLNetworkTestWidget as a script global. A script then runs every row through the widget's URL or
 * fetch and collects the rows that disagree. The C++ side reads the result back with text, number
 * or settled, so each script has to run before those reads. The fixed row counts check that every
 * row was actually tried, not only that no tried row disagreed.
 */
#include "Tests/Modules/Network/VLNetworkTestWidget.h"

#include "Platform/Foundation/VLFileIO.h"

#include <gtest/gtest.h>

#include <string>

// The web platform's own tables of URL parsing, URL setters and data: URLs, run through a widget's URL
// and fetch. Each test prints the cases that give another answer than the table.

namespace {

// The text of a file of Tests/Fixtures/web-platform-tests.
std::string webPlatformTable(const std::string& name) {
    // A file that cannot be read gives empty bytes and so an empty text instead of stopping the
    // test. The row counts checked after each script are what catch that case.
    const VLData bytes =
        VLContentsOfFile(std::string(VELTO_FIXTURES) + "/web-platform-tests/" + name).value_or(VLData());
    // The bytes are copied one for one, and the JSON is then used as script source exactly as it
    // is.
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(VLWebPlatformTables, URLsParseAsTheTableSays) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::prelude);
    // The JSON is spliced in as a literal, so cases becomes the parsed array; entries that are not
    // objects are skipped by the loop below and are not counted.
    widget.run("globalThis.cases = " + webPlatformTable("urltestdata.json") + ";");
    widget.run(R"(
        globalThis.problems = [];
        globalThis.tried = 0;
        const fields = ['href', 'protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname',
                        'search', 'hash'];
        for (const test of cases) {
            if (typeof test !== 'object')
                continue;
            ++tried;
            let url;
            try {
                url = test.base === null ? new URL(test.input) : new URL(test.input, test.base);
            } catch (error) {
                if (!test.failure || !(error instanceof TypeError))
                    problems.push(`${JSON.stringify(test.input)}: ${error}`);
                continue;
            }
            if (test.failure) {
                problems.push(`${JSON.stringify(test.input)}: parsed as ${url.href}`);
                continue;
            }
            for (const field of fields.concat('origin' in test ? ['origin'] : [])) {
                if (url[field] !== test[field])
                    problems.push(`${JSON.stringify(test.input)}: ${field} ${JSON.stringify(url[field])}`);
            }
            if ('searchParams' in test && String(url.searchParams) !== test.searchParams)
                problems.push(`${JSON.stringify(test.input)}: searchParams ${url.searchParams}`);
            if (URL.canParse(test.input, test.base ?? undefined) !== true)
                problems.push(`${JSON.stringify(test.input)}: canParse`);
        }
    )");
    // Only the first twenty problems are joined, to keep the failure message short; an empty text
    // means that none was found.
    EXPECT_EQ(widget.text("problems.slice(0, 20).join('\\n')"), "");
    // 869 object rows; a lower count means rows were skipped or the loop stopped early.
    EXPECT_EQ(widget.number("tried"), 869);
}

TEST(VLWebPlatformTables, URLSettersChangeURLsAsTheTableSays) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::prelude);
    // The setters table is an object keyed by attribute name, each key holding a list of rows; its
    // comment key is not a list and is skipped.
    widget.run("globalThis.setters = " + webPlatformTable("setters_tests.json") + ";");
    // Each row builds a URL from href and assigns new_value to the attribute named by the key.
    // Only the attributes listed under expected are checked, so other attributes may change
    // freely.
    widget.run(R"(
        globalThis.problems = [];
        globalThis.tried = 0;
        for (const [field, tests] of Object.entries(setters)) {
            if (field === 'comment')
                continue;
            for (const test of tests) {
                ++tried;
                const url = new URL(test.href);
                url[field] = test.new_value;
                for (const [name, value] of Object.entries(test.expected)) {
                    if (url[name] !== value)
                        problems.push(`${test.href} ${field} = ${JSON.stringify(test.new_value)}: ${name} ${JSON.stringify(url[name])}`);
                }
            }
        }
    )");
    EXPECT_EQ(widget.text("problems.slice(0, 20).join('\\n')"), "");
    // 274 rows over all the attributes of the table.
    EXPECT_EQ(widget.number("tried"), 274);
}

// Each data: URL of the table answers fetch with its media type and body, or fails with a TypeError.
TEST(VLWebPlatformTables, DataURLsFetchAsTheTableSays) {
    // Each row is [input, type, bytes], and a null type means fetch must reject with a TypeError.
    // Answer and expectation are compared as JSON text, so the body is compared as an array of
    // byte numbers. With 78 rows and no problems, the chain yields "78 " with a trailing space,
    // which the expected text carries after ok.
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::prelude);
    widget.run("globalThis.cases = " + webPlatformTable("data-urls.json") + ";");
    EXPECT_EQ(widget.settled(R"(Promise.all(cases.map(async ([input, type, bytes]) => {
        let answer;
        try {
            const response = await fetch(input);
            answer = [response.headers.get('content-type'), [...new Uint8Array(await response.arrayBuffer())]];
        } catch (error) {
            answer = error instanceof TypeError ? null : String(error);
        }
        const expected = type === null ? null : [type, bytes];
        return JSON.stringify(answer) === JSON.stringify(expected) ? '' : `${JSON.stringify(input)}: ${JSON.stringify(answer)}`;
    })).then(problems => `${problems.length} ${problems.filter(Boolean).join('\n')}`))"),
              "ok 78 ");
}
