/*
 * Checks the network module's script side: the prelude is joined from named script resources in a
 * fixed order, and is empty when one of them is missing. Web globals appear on first use as
 * ordinary globals, and abort signals, network events, deferred third-party scripts, FormData
 * encoding and decoding, and object URLs behave as on the web. Most tests evaluate expressions in
 * a VLNetworkTestWidget through text, which reports a thrown error as "threw Name: message", and
 * compare the resulting string. The prelude scripts give the public globals, and the internals
 * scripts also expose native and networkInternal.
 */
#include "Modules/Network/VLNetworkModule.h"

#include "Core/Engine/JS/VLEmbeddedScripts.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"
#include "Tests/Modules/Network/VLNetworkTestWidget.h"
#include "Tests/Support/VLLogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Resources = std::map<std::string, std::string, std::less<>>;

// Builds a script lookup over the map that answers nullopt for unknown names. The lambda holds the
// map by reference and returns views into its strings, so the map must outlive every
// VLRuntimeModuleScripts made with it. The transparent std::less<> lets find take the string_view
// without building a std::string.
VLRuntimeModuleScripts::Lookup lookupIn(const Resources& resources) {
    return [&resources](std::string_view name) -> std::optional<std::string_view> {
        auto found = resources.find(name);
        return found == resources.end() ? std::nullopt : std::optional<std::string_view>(found->second);
    };
}

} // namespace

TEST(VLNetworkModule, ThePreludeJoinsTheScriptsInOrderInsideItsWrappers) {
    // events and web-streams-polyfill get fixed bodies, and every other script gets its own name
    // in angle brackets, so the expected text shows exactly where each one lands.
    Resources resources = {{"events", "EV"}, {"web-streams-polyfill", "WSP"}};
    for (const char* name : {"network-events", "streams", "encoding", "url", "blob", "form-data", "network",
                             "websocket", "xhr", "messaging", "file-reader"})
        resources[name] = std::string("<") + name + ">";
    VLRuntimeModuleScripts scripts(lookupIn(resources));
    // events comes before the wrapper. The wrapper opens with a native object made on the first
    // read of internal.native, then holds network-events, the polyfill and the rest in the listed
    // order, and closes by passing this as global.
    EXPECT_EQ(VLNetworkModule::polyfillScriptWithScripts(scripts),
              "EV\n!function (global) {\n'use strict';\nlet native = null;\n"
              "const internal = { get native() { return native || "
              "(native = new VeltoRuntime.Network()); } };\n"
              "<network-events>\n"
              "WSP\n<streams>\n<encoding>\n<url>\n<blob>\n<form-data>\n<network>\n<websocket>\n<xhr>\n"
              "<messaging>\n<file-reader>\n"
              "}(this);\n");

    // Captures error-level log lines, which are read after each flush below.
    VLLogCapture capture(VLLogFlagError);
    // Each of these three names is removed in turn from a full copy. The prelude is then empty,
    // and the last error line names the missing script with .js appended.
    for (const char* missing : {"web-streams-polyfill", "form-data", "file-reader"}) {
        Resources without = resources;
        without.erase(missing);
        VLRuntimeModuleScripts partial(lookupIn(without));
        EXPECT_EQ(VLNetworkModule::polyfillScriptWithScripts(partial), "") << missing;
        // Flushes so that the capture holds the error before its last line is read.
        VLLogFlush();
        EXPECT_THAT(capture.lines().back(),
                    testing::HasSubstr(std::string("Failed to load ") + missing + ".js"));
    }
}

TEST(VLNetworkModule, WidgetsFindTheWebGlobalsMadeWhenFirstTouched) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::prelude);
    // Neither the polyfill's nor URL's code has run at launch.
    EXPECT_EQ(widget.text("['ReadableStream', 'URL'].map(name => typeof Object.getOwnPropertyDescriptor("
                          "globalThis, name).get).join()"),
              "function,function");
    // Touching each name makes it. It must then be a function held in a data property that is
    // writable and configurable but not enumerable. JSON.stringify with the key list prints only
    // those three fields.
    const char* names[] = {"ReadableStream",
                           "WritableStream",
                           "TransformStream",
                           "ReadableStreamDefaultReader",
                           "ReadableStreamBYOBReader",
                           "WritableStreamDefaultWriter",
                           "ByteLengthQueuingStrategy",
                           "CountQueuingStrategy",
                           "TextEncoder",
                           "TextDecoder",
                           "TextEncoderStream",
                           "TextDecoderStream",
                           "URL",
                           "URLSearchParams",
                           "Blob",
                           "File",
                           "FormData",
                           "FileReader",
                           "ProgressEvent",
                           "MessageEvent",
                           "CloseEvent",
                           "AbortController",
                           "AbortSignal",
                           "fetch",
                           "Headers",
                           "Request",
                           "Response",
                           "XMLHttpRequest",
                           "XMLHttpRequestUpload",
                           "XMLHttpRequestEventTarget"};
    for (const char* name : names) {
        const std::string global = name;
        EXPECT_EQ(widget.text("typeof " + global +
                              " + ' ' + JSON.stringify(Object.getOwnPropertyDescriptor("
                              "globalThis, '" +
                              global + "'), ['writable', 'enumerable', 'configurable'])"),
                  "function {\"writable\":true,\"enumerable\":false,\"configurable\":true}")
            << name;
    }
    // A global made this way can still be replaced by script, like any writable property.
    widget.run("URLSearchParams = 'mine';");
    EXPECT_EQ(widget.text("URLSearchParams"), "mine");
}

TEST(VLNetworkModule, AbortSignalsAndNetworkEventsBehaveAsOnTheWeb) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::prelude);
    // Each pair is an expression and its text. Aborting twice keeps the first AbortError reason
    // and fires one abort event. throwIfAborted throws the reason itself (7), or returns undefined
    // when not aborted. ProgressEvent turns total '9' into 9 and a truthy lengthComputable into
    // true. MessageEvent defaults to an empty origin, no ports and a null source, which the join
    // prints as nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"(() => { const c = new AbortController(), seen = []; c.signal.onabort = e => seen.push(e.type);"
         " c.abort(); c.abort('again'); return [c.signal.aborted, c.signal.reason.name, seen]; })()",
         "true,AbortError,abort"},
        {"(() => { try { AbortSignal.abort(7).throwIfAborted(); } catch (e) { return e; } })()", "7"},
        {"new AbortController().signal.throwIfAborted()", "undefined"},
        {"new AbortSignal()", "threw TypeError: Illegal constructor"},
        {"AbortSignal.timeout(-1)",
         "threw TypeError: AbortSignal.timeout: the time must be a finite, non-negative number"},
        {"Object.prototype.toString.call(AbortSignal.abort())", "[object AbortSignal]"},
        {"(e => [e.type, e.lengthComputable, e.loaded, e.total, e instanceof Event])"
         "(new ProgressEvent('progress', {lengthComputable: 1, loaded: 5, total: '9'}))",
         "progress,true,5,9,true"},
        {"(e => [e.data, e.origin === '', e.ports.length, e.source])(new MessageEvent('message', {data: 3}))",
         "3,true,0,"},
        {"(e => [e.code, e.reason, e.wasClean])(new CloseEvent('close', {code: 1000, reason: 'bye', "
         "wasClean: 1}))",
         "1000,bye,true"},
        {"new CloseEvent()", "threw TypeError: CloseEvent: 1 argument required, but only 0 present"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(widget.text(expression), expected) << expression;
}

// The third-party code waits in deferred scripts until a class needs it, each made by its name.
TEST(VLNetworkModule, DeferredScriptsAreMadeByName) {
    // With the internals scripts, native.deferredScript returns a function taking the global
    // object, networkInternal, exports and module, which fills exports the way a CommonJS module
    // would.
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::internals);
    const std::pair<std::string, std::string> cases[] = {
        {"(() => { const module = { exports: {} }; native.deferredScript('url')(globalThis, networkInternal, "
         "module.exports, module); return new module.exports.URL('../b?x=1', 'http://h/a/c').href; })()",
         "http://h/b?x=1"},
        {"(() => { const exports = {}; native.deferredScript('web-streams-polyfill')(globalThis, "
         "networkInternal, exports, { exports }); return typeof exports.ReadableStream; })()",
         "function"},
        {"native.deferredScript('missing')", "threw TypeError: No deferred script missing"},
        {"native.deferredScript()", "threw TypeError: No deferred script "},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(widget.text(expression), expected) << expression;
}

// The writer that fetch and XMLHttpRequest use for FormData bodies, and the reader of formData().
TEST(VLNetworkModule, FormDataGoesThroughMultipartAndComesBack) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::internals);
    // Builds one FormData holding a multiline value, a name with a quote and a newline, a file
    // Blob with a quoted file name, and an empty Blob. The form is encoded with multipartBody and
    // the bytes are decoded again with readFormData. show prints each string entry as a pair, and
    // each Blob as its name, file name, type and bytes.
    widget.run(R"(
        const form = new FormData();
        form.append('plain', 'line one\nline two\r\n');
        form.append('quote"d\nname', 'é');
        form.append('bytes', new Blob([new Uint8Array([0, 13, 10, 45, 45, 255])], {type: 'application/x-raw'}), 'r"aw.bin');
        form.append('empty', new Blob([]));
        globalThis.body = networkInternal.formData().multipartBody(form);
        globalThis.back = networkInternal.formData().readFormData(body.bytes, body.type);
        globalThis.show = formData => [...formData].map(([name, value]) => typeof value === 'string' ?
            JSON.stringify([name, value]) : JSON.stringify([name, value.name, value.type, [...networkInternal.blob().blobBytes(value)]])).join(' ');
        globalThis.read = (text, type) => { try { return show(networkInternal.formData().readFormData(new TextEncoder().encode(text), type)); }
                                            catch (e) { return e.name + ': ' + e.message; } };
    )");
    // The boundary is dashes, then VeltoFormBoundary, then sixteen letters or digits, and two
    // bodies made in turn must differ.
    EXPECT_THAT(widget.text("body.type"),
                testing::MatchesRegex("multipart/form-data; boundary=-*VeltoFormBoundary[A-Za-z0-9]{16}"));
    EXPECT_NE(widget.text("body.type"),
              widget.text("networkInternal.formData().multipartBody(new FormData()).type"))
        << "each body has a boundary of its own";
    // The round trip turns each bare \n into \r\n in names and values, keeps the quote, the file
    // name and the type, and names the empty Blob appended without a file name blob, with type
    // application/octet-stream.
    EXPECT_EQ(
        widget.text("show(back)"),
        R"(["plain","line one\r\nline two\r\n"] ["quote\"d\r\nname","é"] )"
        R"(["bytes","r\"aw.bin","application/x-raw",[0,13,10,45,45,255]] ["empty","blob","application/octet-stream",[]])");

    // In the urlencoded case, + becomes a space, %C3%A9 becomes é, the empty pair between && is
    // skipped, c with no = gets an empty value, and the malformed %zz stays as written. Multipart
    // parsing accepts boundary=X without a space. It rejects a part with no Content-Disposition, a
    // body with no closing boundary, a multipart type with no boundary, and a type that is not a
    // form.
    const std::pair<std::string, std::string> cases[] = {
        {"read('a=1&b=%C3%A9+x&&c&d=%zz', 'application/x-www-form-urlencoded; charset=UTF-8')",
         R"(["a","1"] ["b","é x"] ["c",""] ["d","%zz"])"},
        {"read('--X\\r\\nContent-Disposition: form-data; name=\"a\"\\r\\n\\r\\nv\\r\\n--X--', "
         "'multipart/form-data;boundary=X')",
         R"(["a","v"])"},
        {"read('--X\\r\\n\\r\\nv\\r\\n--X--', 'multipart/form-data; boundary=X')",
         "TypeError: formData: the body is not valid multipart/form-data"},
        {"read('--X\\r\\nContent-Disposition: form-data; name=\"a\"\\r\\n\\r\\nv', 'multipart/form-data; "
         "boundary=X')",
         "TypeError: formData: the body is not valid multipart/form-data"},
        {"read('a=1', 'multipart/form-data')",
         "TypeError: formData: the multipart/form-data body has no boundary"},
        {"read('a=1', 'text/plain')", "TypeError: formData: the body's type \"text/plain\" is not a form"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(widget.text(expression), expected) << expression;
}

// The store keeps its own copy: what the Blob held when the URL was made, until the URL is revoked.
TEST(VLNetworkModule, ObjectURLsServeACopyOfTheBlobUntilRevoked) {
    VLNetworkTestWidget widget({}, {}, VLNetworkTestWidget::Scripts::internals);
    // read sends native.request for the URL and logs the status with sorted headers, each data
    // chunk as text, and the completion error's message, or null when there is none. The Blob is
    // 'x' followed by four bytes, and slice(1, 4, 'text/x-part') keeps the three bytes after 'x'
    // under the slice's own type. Filling the array afterwards must not change what the URL
    // serves.
    widget.run(R"(
        globalThis.read = (name, url) => native.request({url}, {
            response: r => console.log(name, 'response', r.status, JSON.stringify(r.headers.sort())),
            data: b => console.log(name, 'data', new TextDecoder().decode(b)),
            complete: e => console.log(name, 'complete', e && e.message),
        });
        const bytes = new Uint8Array([0x61, 0x62, 0x63, 0x64]);
        globalThis.url = URL.createObjectURL(new Blob(['x', bytes], {type: 'Text/Plain'}).slice(1, 4, 'text/x-part'));
        bytes.fill(0x7a);
        read('first', url);
    )");
    // The response reports Content-Length 3 and the slice's type, and the data is the bytes as
    // they were when the URL was made.
    ASSERT_TRUE(widget.waitForCall("first", "complete "));
    EXPECT_THAT(
        widget.calls("first"),
        testing::ElementsAre(R"(response 200 [["Content-Length","3"],["Content-Type","text/x-part"]])",
                             "data abc", "complete null"));
    // Once the URL is revoked, a request for it completes with a not-found error that names it.
    widget.run("URL.revokeObjectURL(url); read('second', url);");
    EXPECT_EQ(widget.completion("second"), "Blob URL not found: " + widget.text("url"));
    // Only a Blob can be given an object URL; a string throws a TypeError.
    EXPECT_EQ(widget.text("URL.createObjectURL('text')"),
              "threw TypeError: URL.createObjectURL: the argument must be a Blob");
}
