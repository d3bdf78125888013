/*
 * Checks that the globals whose script code and native objects are built only at first use
 * (FontFace, fonts, createImageBitmap, ImageBitmap, require and Velto.files) look and behave as
 * they did when preludes defined them up front. kShapesScript runs as the widget's index.js before
 * anything touches those globals: it records each one's descriptor shape, keeps the original
 * references for an identity check, and defines the helpers errorOf and namesScript. The test then
 * evaluates each case expression in the launched widget and compares the result as text.
 */
#include "Tests/Support/VLDescriptorShape.h"
#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

// The shapes of the globals whose code and native objects are made at first use, as the widget found
// them before touching any of them.
constexpr const char* kShapesScript = R"(
globalThis.before = ['FontFace', 'fonts', 'createImageBitmap', 'ImageBitmap', 'require']
    .map(name => name + ':' + shape(globalThis, name)).join(' ') + ' files:' + shape(Velto, 'files');
globalThis.sameGlobals = [FontFace, fonts, createImageBitmap, ImageBitmap, require];
globalThis.errorOf = call => { try { call(); return 'none'; } catch (e) { return e.name + ': ' + e.message; } };
globalThis.namesScript = (call, script) => { try { call(); } catch (e) { return e.stack.includes(script); } };
)";

TEST(VLRuntimePreludes, GlobalsWhoseCodeIsMadeAtFirstUseBehaveAsBefore) {
    // VLWithDescriptorShape supplies the shape helper the index.js script calls.
    VLTestWidget widget(
        std::map<std::string, std::string>{{"index.js", VLWithDescriptorShape(kShapesScript)}});
    ASSERT_FALSE(widget.launchError());
    // createImageBitmap with no argument rejects, and the rejection is recorded in bitmapError;
    // the trailing '' makes the evaluation yield a string instead of the promise.
    widget.evaluate(
        "createImageBitmap().catch(e => { globalThis.bitmapError = e.name + ': ' + e.message; }), ''");
    const std::pair<std::string, std::string> cases[] = {
        {"before",
         "FontFace:value,function,true,false,true fonts:value,object,true,false,true "
         "createImageBitmap:value,function,true,false,true ImageBitmap:value,function,true,false,true "
         "require:value,function,true,true,true files:accessor,function,undefined,true,true"},
        {"FontFace.length + ' ' + require.length + ' ' + createImageBitmap.length", "2 1 1"},
        {"errorOf(() => FontFace('A', 'local(A)')).split(':')[0]", "TypeError"},
        // The deferred code reads descriptors, CSS and arguments as the preludes did.
        {"new FontFace('A', 'local(A)', {weight: 'heavy'}).status", "error"},
        {"new FontFace('A', 'local(A)', {weight: '100 900', style: 'italic'}).weight", "100 900"},
        {"fonts.size + ' ' + fonts.has(new FontFace('A', 'local(A)'))", "0 false"},
        {"bitmapError", "TypeError: createImageBitmap: 1 argument required, but only 0 present"},
        {"({}) instanceof ImageBitmap", "false"},
        {"errorOf(() => require(5))", "TypeError: The \"id\" argument must be of type string"},
        {"require('fs') === require('fs') && typeof require('fs').promises.readFile", "function"},
        {"String(Velto.files === Velto.files)", "true"},
        // Errors name the deferred script they come from.
        {"String(namesScript(() => new FontFace({toString() { throw new Error(); }}, 'local(A)'), "
         "'polyfill/Fonts/fonts.js'))",
         "true"},
        {"String(namesScript(() => require(5), 'polyfill/FileSystem/fs.js'))", "true"},
        // Identity is kept across the first use.
        {"String([FontFace, fonts, createImageBitmap, ImageBitmap, require].every((v, i) => v === "
         "sameGlobals[i]))",
         "true"},
    };
    // Wrapping each expression in String((…)) turns any value into text, and the inner parentheses
    // let expressions such as ({}) or comma lists parse as one expression.
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(widget.evaluate("String((" + expression + "))"), expected) << expression;
}

} // namespace
