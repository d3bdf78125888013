/*
 * Tests the script binding of local and synchronised storage. Each test builds a VLTestWidget from
 * script files, usually pointed at a temporary data directory, then evaluates expressions and
 * compares their string results. VLStorageArea::flush writes pending changes so the property-list
 * files can be checked afterwards. VLSyncStorage::storageInDataDirectory gives a host-side view of
 * the same directory, and its applyChanges reach scripts as change events only once
 * widget.settle() has run. Tests therefore flush before reading a file and settle before reading
 * events.
 */
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Runtime/VLRuntime.h"
#include "Modules/Storage/VLStorageArea.h"
#include "Modules/Storage/VLSyncStorage.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLNotificationCenter.h"
#include "Platform/Foundation/VLPropertyListSerialization.h"
#include "Tests/Support/VLDescriptorShape.h"
#include "Tests/Support/VLTemporaryDirectory.h"
#include "Tests/Support/VLTestWidget.h"
#include "Tests/Support/VLValuePrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

// The native classes as scripts reach them, with the change events of synchronised storage noted.
constexpr const char* kNativeScript = R"(
    globalThis.local = new VeltoRuntime.LocalStorage();
    globalThis.sync = new VeltoRuntime.SyncStorage();
    globalThis.changes = [];
    sync.onchange = event => changes.push([event.key, event.oldValue, event.newValue]);
)";

// The lambda captures the path by value, so the callback stays valid after the caller's path is
// gone; setting a data path is what gives the widget file-backed storage instead of memory.
VLTestWidget::Configure withDataPath(const std::filesystem::path& path) {
    return [path](VLLocalPathLaunchPayload& payload) { payload.setDataPath(path.string()); };
}

// What a storage file holds, nil when there is none.
VLValue fileContents(const std::filesystem::path& path) {
    // The bytes are parsed as a property list; in these tests a file holds a flat array of
    // alternating keys and values, e.g. {"kept", "1"} for one item.
    const std::optional<VLData> data = VLContentsOfFile(path.string());
    return data ? VLPropertyListSerialization::propertyListWithData(*data) : VLValue();
}

} // namespace

TEST(VLStorageJSBindingTests, MembersConvertTheirArgumentsAndAnswerAsWebStorageDoes) {
    VLTemporaryDirectory data("velto-storage-binding");
    VLTestWidget widget({{"index.js", kNativeScript}}, withDataPath(data.path()));
    // ASSERT rather than EXPECT, because every later evaluate needs a running runtime.
    ASSERT_TRUE(widget.runtime());
    struct Case {
        const char* expression;
        const char* expected;
    };
    // The cases share one storage and run in order, so each sees the items left by those before
    // it. 'b' is set before 'a', so key() and key(NaN) are checked against index 0 ("b"), key(1),
    // key('1') and key(1.5) all give "a", and index 2, -1, 2 ** 64 and Infinity give null. setItem
    // answers 0 here, and a key or value that is not a string is stored as its String() form, e.g.
    // null and undefined become 'null' and 'undefined'.
    const Case cases[] = {
        {"JSON.stringify([local.setItem('b', '2'), local.setItem('a', '1'), local.length])", "[0,0,2]"},
        {"JSON.stringify([local.key(), local.key(-1), local.key(NaN), local.key(1), local.key('1'), "
         "local.key(1.5), local.key(2), local.key(2 ** 64), local.key(Infinity)])",
         R"(["b",null,null,"a","a","a",null,null,null])"},
        {"JSON.stringify([local.getItem('missing'), local.getItem(), local.setItem('', 'empty'), "
         "local.getItem()])",
         R"([null,null,0,"empty"])"},
        {"JSON.stringify([local.setItem('n', 1), local.getItem('n'), local.setItem(null, undefined), "
         "local.getItem('null')])",
         R"([0,"1",0,"undefined"])"},
        {"local.setItem({toString() { throw new Error('no text'); }}, 'v')", "(threw)"},
        {"String(local.removeItem('n')) + ' ' + local.getItem('n')", "undefined null"},
        {"[typeof sync.offchange, typeof sync.getItem, typeof local.onchange].join(' ')",
         "function function undefined"},
        {"try { new VeltoRuntime.LocalStorage(); 'made' } catch (error) { String(error) }",
         "TypeError: Illegal constructor"},
    };
    // The streamed expression names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, widget.evaluate(c.expression)) << c.expression;

    // After clear() and a flush, no LocalStorage.plist exists at all, so an emptied area leaves no
    // file behind rather than an empty one.
    EXPECT_EQ("undefined 0", widget.evaluate("String(local.clear()) + ' ' + local.length"));
    VLStorageArea::flush();
    EXPECT_FALSE(std::filesystem::exists(data / "LocalStorage.plist"));
}

// Keys and values are UTF-16 units, lone surrogates among them: none is replaced, no two keys merge, in
// memory or through the file.
TEST(VLStorageJSBindingTests, LoneSurrogatesRoundTripInKeysAndValues) {
    VLTemporaryDirectory data("velto-storage-binding");
    const char* check = "[local.length, local.getItem('k\\ud800') === 'a\\ud800b', "
                        "local.getItem('k\\ufffd') === 'replaced', local.key(0) === 'k\\ud800', "
                        "local.getItem('\\udc00\\ud800') === '\\udfff'].join()";
    {
        VLTestWidget widget({{"index.js", kNativeScript}}, withDataPath(data.path()));
        ASSERT_TRUE(widget.runtime());
        widget.evaluate("local.setItem('k\\ud800', 'a\\ud800b'); local.setItem('k\\ufffd', 'replaced'); "
                        "local.setItem('\\udc00\\ud800', '\\udfff')");
        EXPECT_EQ("3,true,true,true,true", widget.evaluate(check));
        // Flushed inside the scope, before the writing widget goes away, so the reader below finds
        // the items in the file rather than in the first widget's memory.
        VLStorageArea::flush();
    }
    // A fresh widget on the same directory, so every check here is answered from what was written
    // to disk.
    VLTestWidget reader({{"index.js", kNativeScript}}, withDataPath(data.path()));
    ASSERT_TRUE(reader.runtime());
    EXPECT_EQ("3,true,true,true,true", reader.evaluate(check));
}

// The storage prelude calls the built-ins it took at start-up: a widget that replaced them never sees a
// native storage object.
TEST(VLStorageJSBindingTests, ReplacedBuiltInsNeverSeeANativeStorage) {
    // The script wraps WeakMap, Reflect and Function.prototype members with spies that record any
    // call whose receiver, argument or result is a native storage object, and replaces both native
    // constructors. The storage prelude must still work while leaving leaks empty.
    VLTestWidget widget(std::map<std::string, std::string>{{"index.js", R"(
        globalThis.leaks = [];
        const apply = Reflect.apply;
        const isNative = x => x instanceof VeltoRuntime.LocalStorage || x instanceof VeltoRuntime.SyncStorage;
        for (const [object, name] of [[WeakMap.prototype, 'get'], [WeakMap.prototype, 'set'], [Reflect, 'get'],
                                      [Reflect, 'set'], [Reflect, 'has'], [Reflect, 'ownKeys'],
                                      [Function.prototype, 'call'], [Function.prototype, 'apply']]) {
            const original = object[name];
            object[name] = function (...args) {
                const result = apply(original, this, args);
                if (isNative(this) || isNative(result) || args.some(isNative))
                    leaks.push(name);
                return result;
            };
        }
        for (const name of ['LocalStorage', 'SyncStorage'])
            VeltoRuntime[name] = function () { leaks.push('constructor'); };
        localStorage.setItem('a', '1');
        localStorage.b = '2';
        globalThis.seen = [localStorage.a, 'b' in localStorage, Object.keys(localStorage).join('+'),
                           Velto.syncStorage.length].join();
    )"}});
    ASSERT_TRUE(widget.runtime());
    // Getting a property, 'in', Object.keys and the synchronised length all still work after the
    // built-ins were replaced.
    EXPECT_EQ("1,true,a+b,0", widget.evaluate("seen"));
    EXPECT_EQ("", widget.evaluate("leaks.join()"));
}

TEST(VLStorageJSBindingTests, ChangesAppliedByTheHostFireOneEventEachAndScriptChangesNone) {
    VLTemporaryDirectory data("velto-storage-binding");
    VLTestWidget widget({{"index.js", kNativeScript}}, withDataPath(data.path()));
    ASSERT_TRUE(widget.runtime());
    // Each synchronised setItem answers 0, as local setItem does.
    EXPECT_EQ("0 0", widget.evaluate("[sync.setItem('a', '1'), sync.setItem('b', '2')].join(' ')"));
    // Changes made by the script itself must add nothing to changes, as the first expectation
    // after the host's change shows.
    widget.evaluate("sync.removeItem('b'), sync.setItem('b', '3')");

    // The host's view of the same data directory, as the content host applies the main application's changes.
    const std::shared_ptr<VLSyncStorage> host = VLSyncStorage::storageInDataDirectory(data.path());
    // The host reads the items the script wrote, with 'b' holding its last value "3", so both
    // sides share the directory's data.
    EXPECT_EQ((std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}}), host->items());
    host->applyChanges({{"a", "changed"}});
    // settle() lets the host's change reach the script; one event carries the old value "1" and
    // the new "changed".
    widget.settle();
    EXPECT_EQ(R"([["a","1","changed"]])", widget.evaluate("JSON.stringify(changes)"));
    // 'a' is set again to the value it already holds, and only two events follow: an unchanged
    // value fires none, a null removes 'b' (newValue null), and the new 'c' has oldValue null.
    host->applyChanges({{"b", VLValue::null()}, {"c", "new"}, {"a", "changed"}});
    widget.settle();
    EXPECT_EQ(R"([["a","1","changed"],["b","3",null],["c",null,"new"]])",
              widget.evaluate("JSON.stringify(changes)"));
    EXPECT_EQ(R"(["changed","new",null])",
              widget.evaluate("JSON.stringify([sync.getItem('a'), sync.getItem('c'), sync.getItem('b')])"));

    // offchange() takes the handler away.
    widget.evaluate("sync.offchange()");
    // With the handler removed, this host change leaves the count at 3.
    host->applyChanges({{"d", "4"}});
    widget.settle();
    EXPECT_EQ("3", widget.evaluate("String(changes.length)"));
    // The last change's write must not outlive its directory, nor run while the process exits.
    VLStorageArea::flush();
}

TEST(VLStorageJSBindingTests, AfterTheTerminationNoticeNothingReachesTheFile) {
    VLTemporaryDirectory data("velto-storage-binding");
    VLTestWidget widget({{"index.js", kNativeScript}}, withDataPath(data.path()));
    ASSERT_TRUE(widget.runtime());
    widget.evaluate("local.setItem('kept', '1'), sync.setItem('kept', '1')");
    VLStorageArea::flush();
    // Only local storage's file is checked here; it holds just the one item set before the notice.
    ASSERT_EQ(VLValue(VLArray{"kept", "1"}), fileContents(data / "LocalStorage.plist"));

    // The shared pointer is copied into the lambda, which keeps the runtime alive while perform
    // runs it.
    const std::shared_ptr<VLRuntime> runtime = widget.runtime();
    widget.perform([runtime] {
        JSGlobalContextRef ctx = runtime->engine()->context()->globalContext();
        // The notice is posted with the runtime as sender and its global context in the user info,
        // as a terminating runtime would post it.
        VLNotificationCenter::defaultCenter().post(VLRuntimeWillTerminateNotification, runtime.get(),
                                                   {{VLRuntimeGlobalContextKey, ctx}});
    });
    // After the notice, both setItem calls still answer 0 and local.length still reads 1, while
    // both getItem calls answer null.
    EXPECT_EQ("[0,0,null,null,1]",
              widget.evaluate("JSON.stringify([local.setItem('late', '1'), sync.setItem('late', '1'), "
                              "local.getItem('kept'), sync.getItem('kept'), local.length])"));
    // The host's change goes to the directory's synchronised area, but it must no longer reach the
    // script as an event.
    VLSyncStorage::storageInDataDirectory(data.path())->applyChanges({{"kept", "2"}});
    widget.settle();
    EXPECT_EQ("0", widget.evaluate("String(changes.length)")) << "the file's area is no longer the binding's";
    VLStorageArea::flush();
    // The file still holds only the item written before the notice, so the late setItem never
    // reached it.
    EXPECT_EQ(VLValue(VLArray{"kept", "1"}), fileContents(data / "LocalStorage.plist"));
    // The synchronised file shows the host's change was written even though the script heard
    // nothing of it.
    EXPECT_EQ(VLValue(VLArray{"kept", "2"}), fileContents(data / "SyncStorage.plist"));
}

// Neither widget gets a data path, so each keeps its items in memory.
TEST(VLStorageJSBindingTests, ARuntimeWithoutADataPathStoresInAMemoryOfItsOwn) {
    const char* script = "localStorage.setItem('a', '1'); Velto.syncStorage.setItem('s', '2');";
    using Files = std::map<std::string, std::string>;
    VLTestWidget first(Files{{"index.js", script}});
    VLTestWidget second(Files{{"index.js", "localStorage.setItem('b', '2');"}});
    ASSERT_TRUE(first.runtime());
    ASSERT_TRUE(second.runtime());
    // The first widget does not see 'b', set by the second, while seeing both of its own items.
    EXPECT_EQ(R"(["1","2",null])",
              first.evaluate("JSON.stringify([localStorage.getItem('a'), "
                             "Velto.syncStorage.getItem('s'), localStorage.getItem('b')])"));
    // The second widget holds only its own item, none of the first's.
    EXPECT_EQ("1", second.evaluate("String(localStorage.length)"));
}

TEST(VLStorageJSBindingTests, TheScriptLayerReachesItemsAsPropertiesAndThrowsRefusals) {
    VLTemporaryDirectory data("velto-storage-binding");
    // An empty index.js: localStorage and Velto.syncStorage exist without the script the other
    // tests use.
    VLTestWidget widget({{"index.js", ""}}, withDataPath(data.path()));
    ASSERT_TRUE(widget.runtime());
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Each a function body.
    const Case cases[] = {
        {"localStorage.z = '1'; localStorage.a = 2; localStorage.setItem('m', '3'); "
         "return JSON.stringify([localStorage.z, localStorage.a, localStorage.missing, 'a' in localStorage, "
         "'missing' in localStorage, Object.keys(localStorage), localStorage.length]);",
         R"(["1","2",null,true,false,["z","a","m"],3])"},
        {"delete localStorage.z; localStorage.a = 'changed'; return "
         "JSON.stringify([Object.keys(localStorage), "
         "localStorage.getItem('z'), {...localStorage}]);",
         R"([["a","m"],null,{"a":"changed","m":"3"}])"},
        // The object's own names are not items.
        {"localStorage.setItem('length', 'x'); localStorage.setItem('getItem', 'y'); "
         "return [localStorage.length, typeof localStorage.getItem, localStorage.getItem('length')].join(' "
         "');",
         "4 function x"},
        {"try { localStorage.setItem('big', 'x'.repeat(5242880)); return 'stored'; } catch (error) { "
         "return [error instanceof DOMException, error.name, error.message, localStorage.big === "
         "undefined].join('|'); }",
         "true|QuotaExceededError|The storage quota is exceeded|true"},
        {"try { Velto.syncStorage.item = 'x'.repeat(61440); return 'stored'; } catch (error) { "
         "return error.name + '|' + error.message; }",
         "QuotaExceededError|An item of synchronised storage takes at most 61440 characters"},
        {"for (let i = 0; i < 1024; ++i) Velto.syncStorage.setItem('k' + i, ''); "
         "try { Velto.syncStorage.setItem('one more', ''); return 'stored'; } catch (error) { return "
         "error.message; }",
         "Synchronised storage holds at most 1024 keys"},
        {"localStorage.clear(); Velto.syncStorage.clear(); "
         "return [localStorage.length, Velto.syncStorage.length].join(' ');",
         "0 0"},
        {"return String(Velto.syncStorage === Velto.syncStorage && localStorage === "
         "globalThis.localStorage);",
         "true"},
    };
    // Each body runs inside an immediately invoked arrow function so that return works. The cases
    // share storage in order: after 'z' is deleted, 'a' and 'm' remain, so adding 'length' and
    // 'getItem' as items makes length 4 while the members keep their meaning. A refused write
    // stores nothing. The 1024-key loop starts from an empty synchronised area because the
    // oversized item before it was refused, so 'one more' is the 1025th key.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, widget.evaluate("(() => { " + std::string(c.expression) + " })()"))
            << c.expression;
}

TEST(VLStorageJSBindingTests, SyncStorageIsAnEventTargetOfTheHostsChanges) {
    VLTemporaryDirectory data("velto-storage-binding");
    VLTestWidget widget({{"index.js", R"(
        globalThis.heard = [];
        Velto.syncStorage.onchange = event => heard.push('on ' + [event.key, event.oldValue, event.newValue]);
        Velto.syncStorage.addEventListener('change', event => heard.push('listener ' + event.type));
        Velto.syncStorage.mine = 'set by the script';
    )"}},
                        withDataPath(data.path()));
    ASSERT_TRUE(widget.runtime());
    // The host overwrites the value the script set on itself during start-up.
    VLSyncStorage::storageInDataDirectory(data.path())->applyChanges({{"mine", "set by the host"}});
    widget.settle();
    // Both the addEventListener listener and onchange hear the one change, the listener first;
    // oldValue is the script's own value.
    EXPECT_EQ("listener change|on mine,set by the script,set by the host",
              widget.evaluate("heard.join('|')"));
    // The host's value is now what the script reads.
    EXPECT_EQ("set by the host", widget.evaluate("Velto.syncStorage.mine"));
}

// The storage objects' classes come from a deferred script at the first read of either global; nothing a
// script sees of them changes with that, but for the script named in an error's stack.
TEST(VLStorageJSBindingTests, GlobalsMadeFromADeferredScriptBehaveAsBeforeTheirFirstUse) {
    // before is captured while neither global has yet been read. keysBefore is defined without
    // enumerable, so it is not itself among Object.keys(globalThis) and the later comparison stays
    // fair.
    VLTestWidget widget(std::map<std::string, std::string>{{"index.js", VLWithDescriptorShape(R"(
        globalThis.before = shape(globalThis, 'localStorage') + ' ' + shape(Velto, 'syncStorage');
        const target = new EventTarget();
        target.addEventListener('touch', () => { globalThis.fromListener = Velto.syncStorage; });
        globalThis.touch = () => target.dispatchEvent(new Event('touch'));
        globalThis.fromListener = null;
        Object.defineProperty(globalThis, 'keysBefore', { value: Object.keys(globalThis).join() });
    )")}});
    ASSERT_TRUE(widget.runtime());
    // The cases run in order: touch() makes the first read of Velto.syncStorage from inside an
    // event listener, and later cases check that the descriptors and the global's keys match what
    // was recorded before that read.
    const std::pair<std::string, std::string> cases[] = {
        {"before", "accessor,function,undefined,true,true accessor,function,undefined,true,true"},
        {"touch(), fromListener === Velto.syncStorage && localStorage === localStorage", "true"},
        {"shape(globalThis, 'localStorage') + ' ' + shape(Velto, 'syncStorage')",
         "accessor,function,undefined,true,true accessor,function,undefined,true,true"},
        {"Object.keys(globalThis).join() === keysBefore", "true"},
        {"[Object.getPrototypeOf(localStorage).constructor.name, Velto.syncStorage instanceof EventTarget, "
         "localStorage instanceof EventTarget, Object.prototype.toString.call(Velto.syncStorage)]",
         "Storage,true,false,[object EventTarget]"},
        {"Object.getOwnPropertyNames(Object.getPrototypeOf(Velto.syncStorage))",
         "constructor,length,key,getItem,setItem,removeItem,clear,onchange"},
        {"['length', 'getItem', 'onchange'].map(name => "
         "shape(Object.getPrototypeOf(Velto.syncStorage), name)).join(' ')",
         "accessor,function,undefined,false,true value,function,true,false,true "
         "accessor,function,function,true,true"},
        {"(() => { try { Object.getPrototypeOf(localStorage).getItem.call({}, 'a'); } "
         "catch (e) { return [e.name, e.message, e.stack.includes('polyfill/Storage/storage-classes.js')]; "
         "} })()",
         "TypeError,Illegal invocation,true"},
    };
    // String((…)) turns arrays into comma-joined text; here the evaluated result is the first
    // argument and the expected string the second.
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(widget.evaluate("String((" + expression + "))"), expected) << expression;
}
