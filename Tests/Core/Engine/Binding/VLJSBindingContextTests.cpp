/*
 * Tests binding contexts: attachments made on demand, the runtime scope built from registered
 * module parts, preludes sharing one head, deferred scripts produced only on request, the core
 * scope, the loader that joins the events script to module scripts, and the lazily made Event and
 * EventTarget classes. The test modules below are exported as parts. The runtime context reads
 * them through moduleClasses() and offers each BindingClass under VeltoRuntime. It keys each
 * polyfill script by the class name without its Module suffix, and preludes run in key order
 * rather than registration order.
 */
#include "Core/Engine/CoreScope/VLCoreJSBindingContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/Log/VLLog.h"
#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeJSBindingContext.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Core/Runtime/VLRuntimeModuleScripts.h"
#include "Tests/Core/Engine/Binding/VLJSBindingTestFixture.h"
#include "Tests/Core/Engine/Binding/VLJSTestBindings.h"
#include "Tests/Support/VLLogCapture.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Runtime modules of the test executable. One carrier registers two of them in reverse order, so
// that the order of the preludes shows that it does not follow registration.
class VLZuluTestModule final : public VLDynamicParts {
public:
    using BindingClass = VLOtherJSBinding;
    // Pushes onto the array that Alpha's prelude creates, so it only works if Alpha's runs first.
    // The expected Zulu:object shows Other is already reachable when the preludes run.
    static std::optional<std::string> polyfillScript() {
        return "order.push('Zulu:' + typeof VeltoRuntime.Other)";
    }
};
class VLAlphaTestModule final : public VLDynamicParts {
public:
    using BindingClass = VLProbeJSBinding;
    static std::optional<std::string> polyfillScript() { return "var order = ['Alpha']"; }
};
class VLEmptyTestModule final : public VLDynamicParts {
public:
    using BindingClass = VLEmitterJSBinding;
    // An empty script still appears among the polyfill scripts, as the empty string under
    // EmptyTest.
    static std::optional<std::string> polyfillScript() { return ""; }
};
// No polyfillScript means no prelude key, yet its binding class is still offered as
// VeltoRuntime.Sole.
class VLSilentTestModule final : public VLDynamicParts {
public:
    using BindingClass = VLSoleJSBinding;
};
class VLTestModules final : public VLDynamicParts {
public:
    static std::vector<VLPart> exports() {
        // Zulu is exported ahead of Alpha, the opposite of the key order in which their preludes
        // run.
        return {VLRuntimeModulePart<VLZuluTestModule>(), VLRuntimeModulePart<VLAlphaTestModule>(),
                VLRuntimeModulePart<VLEmptyTestModule>(), VLRuntimeModulePart<VLSilentTestModule>()};
    }
};
VL_EXPORT_PARTS(VLTestModules);

namespace {

using VLJSBindingContextTest = VLJSBindingFixture;

// Counts the attachments made and the unbindings they were told of.
class VLCountingAttachment final : public VLJSBindingContextAttachment {
public:
    // Static and never reset, so the counts hold across the executable and only one test here uses
    // them.
    static inline int made = 0;
    static inline int told = 0;
    explicit VLCountingAttachment(JSGlobalContextRef) { ++made; }
    // Counts a call only when it comes with a non-null ctx.
    void contextWillUnbind(JSGlobalContextRef ctx) override { told += ctx != nullptr; }
};

} // namespace

TEST_F(VLJSBindingContextTest, AnAttachmentIsMadeOnceWhileBoundAndToldWhenUnbound) {
    // Before bind(), asking makes no attachment at all.
    run([&] { EXPECT_EQ(nullptr, bindingContext->attachment<VLCountingAttachment>()); });
    bind();
    run([&] {
        VLCountingAttachment* attachment = bindingContext->attachment<VLCountingAttachment>();
        EXPECT_NE(nullptr, attachment);
        // A second request returns the same attachment, which is why made ends at 1.
        EXPECT_EQ(attachment, bindingContext->attachment<VLCountingAttachment>());
        EXPECT_EQ(0, VLCountingAttachment::told);
        bindingContext->unbindJSContext();
        // Unbinding tells the attachment once and leaves none to return.
        EXPECT_EQ(nullptr, bindingContext->attachment<VLCountingAttachment>());
    });
    EXPECT_EQ(1, VLCountingAttachment::made);
    EXPECT_EQ(1, VLCountingAttachment::told);
}

TEST_F(VLJSBindingContextTest, RuntimeScopeOffersTheModulesOfTheRegistry) {
    VLLogCapture capture(VLLogFlagDebug);
    // The library's own modules are registered as well; these are the test executable's.
    std::vector<std::string> classNames;
    // Only the test executable's parts are kept, picked by their TestModule suffix. They come back
    // in registration order, with Zulu first.
    for (const VLPart& part : VLRuntimeJSBindingContext::moduleClasses())
        if (part.description().ends_with("TestModule"))
            classNames.push_back(part.description());
    EXPECT_THAT(classNames, testing::ElementsAre("VLZuluTestModule", "VLAlphaTestModule", "VLEmptyTestModule",
                                                 "VLSilentTestModule"));
    VLLogFlush();
    EXPECT_THAT(capture.lines(), testing::Contains(testing::HasSubstr("Registered runtime modules: (")));

    auto runtimeContext = std::make_shared<VLRuntimeJSBindingContext>(nullptr);
    std::map<std::string, std::string> testScripts = runtimeContext->polyfillScripts();
    // Keeps only the test modules' keys, which end in Test. VLSilentTestModule has no key, having
    // no script.
    std::erase_if(testScripts,
                  [](const auto& keyAndScript) { return !keyAndScript.first.ends_with("Test"); });
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"AlphaTest", "var order = ['Alpha']"},
                                            {"EmptyTest", ""},
                                            {"ZuluTest", "order.push('Zulu:' + typeof VeltoRuntime.Other)"}}),
        testScripts);
    run([&] { runtimeContext->bindJSContext(ctx, nullptr, nullptr); });
    // Trace: order reads Alpha,Zulu:object because the key AlphaTest sorts first. The third row
    // joins two undefined values into a lone comma, so VeltoRuntime offers neither a prelude key
    // nor toString. The last row shows that assigning to VeltoRuntime and deleting it leaves the
    // scope in place.
    expectResults({
        {"order", "Alpha,Zulu:object"},
        {"[typeof new VeltoRuntime.Probe().echo, typeof new VeltoRuntime.Emitter().addEventListener]",
         "function,function"},
        {"[VeltoRuntime.AlphaTest, VeltoRuntime.toString]", ","},
        {"VeltoRuntime = 0; delete VeltoRuntime; typeof VeltoRuntime.Sole", "object"},
    });
    // Once terminated, constructing a binding throws instead of making an instance.
    run([&] { runtimeContext->setTerminated(true); });
    EXPECT_EQ("threw Error: The widget was stopped", evaluate("new VeltoRuntime.Other()"));
    run([&] { runtimeContext->unbindJSContext(); });
}

// Preludes that begin with a shared head of two lines, which counts the times it runs.
class VLSharedHeadContext final : public VLJSBindingContext {
public:
    // A and C begin with the head, B does not, and the keys run in order A, B, C.
    std::map<std::string, std::string> polyfillScripts() const override {
        return {{"A", sharedPreludeHead() + "var a = heads"},
                {"B", "var b = heads"},
                {"C", sharedPreludeHead() + "var c = [heads, new Error().line]"}};
    }
    const std::string& sharedPreludeHead() const override {
        // Two lines long, so the line numbers of C's own code show whether the head's lines are
        // counted.
        static const std::string head = "var heads = (globalThis.heads || 0) + 1;\n// the head's end\n";
        return head;
    }
};

// Trace of 1 1 1,3: A runs the head, so heads is 1 for a and b. C's head does not run again and
// heads stays 1, yet new Error().line in C reads 3, the line after the two head lines.
TEST_F(VLJSBindingContextTest, ASharedPreludeHeadRunsWithTheFirstPreludeOnly) {
    auto context = std::make_shared<VLSharedHeadContext>();
    run([&] { context->bindJSContext(ctx, nullptr, nullptr); });
    // The later prelude's own text keeps the line it has in the whole.
    EXPECT_EQ("1 1 1,3", evaluate("[a, b, c].join(' ')"));
    run([&] { context->unbindJSContext(); });
    // The core scope has no head. The runtime's head is the events script plus a newline, so the
    // next prelude's code starts on a line of its own.
    EXPECT_EQ("", VLCoreJSBindingContext().sharedPreludeHead());
    EXPECT_EQ(*VLRuntimeResourceScript("events") + '\n',
              VLRuntimeJSBindingContext(nullptr).sharedPreludeHead());
}

namespace {

// Deferred scripts by name, keeping the names that were asked for.
class VLDeferringContext final : public VLTestJSBindingContext {
public:
    // Records every requested name, repeats and the empty one included, and returns a body only
    // for sum. The body uses internal, global and this and ends in a return, so it is run as a
    // function body that receives those two values.
    std::optional<std::string> deferredScript(std::string_view name) const override {
        asked.emplace_back(name);
        if (name != "sum")
            return std::nullopt;
        return "// what the prelude hands in\nconst sum = internal.a + internal.b;\nif (sum < 0)\n"
               "    throw new RangeError('negative');\nreturn [sum, this === undefined, global === "
               "globalThis];";
    }
    // Mutable because deferredScript is const.
    mutable std::vector<std::string> asked;
};

// Set inside run() before binding and read by callDeferredScript, which has no other way to reach
// the context.
VLDeferringContext* deferringContext = nullptr; // on the JavaScript thread

JSValueRef callDeferredScript(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                              const JSValueRef argv[], JSValueRef* exception) {
    // Hands the call to deferredScriptMethod under the prelude key Test, which is the key the
    // errors name in polyfill/Test/sum.js.
    return VLJSBindingContext::deferredScriptMethod(deferringContext->shared_from_this(), ctx, "Test", argc,
                                                    argv, exception);
}

} // namespace

TEST_F(VLJSBindingContextTest, ADeferredScriptIsMadeOnlyWhenAPreludeCallsForIt) {
    auto context = std::make_shared<VLDeferringContext>();
    // The prelude only defines sum; the body is fetched each time sum runs.
    context->preludes = {
        {"Test", "var sum = (name, internal) => deferredScript(name)(globalThis, internal)"}};
    run([&] {
        deferringContext = context.get();
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), VLJSString("deferredScript").get(),
                            JSObjectMakeFunctionWithCallback(ctx, nullptr, callDeferredScript), 0, nullptr);
        context->bindJSContext(ctx, nullptr, nullptr);
    });
    // Binding ran the prelude, yet no body was asked for.
    EXPECT_TRUE(context->asked.empty());
    expectResults({
        // Strict, seeing what the caller hands in.
        {"sum('sum', {a: 1, b: 2})", "3,true,true"},
        // Its errors name its own lines under the prelude's key.
        {"(() => { try { sum('sum', {a: -3, b: 1}); } catch (e) { return [e.name, e.line, e.sourceURL]; } "
         "})()",
         "RangeError,4,polyfill/Test/sum.js"},
        {"sum('missing', {})", "threw TypeError: No deferred script missing"},
        {"deferredScript()", "threw TypeError: No deferred script "},
    });
    EXPECT_THAT(context->asked, testing::ElementsAre("sum", "sum", "missing", ""));
    run([&] { context->unbindJSContext(); });
}

TEST_F(VLJSBindingContextTest, CoreScopeRunsItsPreludeUnderItsName) {
    auto coreContext = std::make_shared<VLCoreJSBindingContext>(VLCoreJSBindingContext::Contents{
        {&VLJSClassLoader::loadNativeClass<VLOtherJSBinding>()}, "var preludeURL = new Error().sourceURL"});
    run([&] { coreContext->bindJSContext(ctx, nullptr, nullptr); });
    EXPECT_EQ("polyfill/VeltoCore.js other:0 undefined",
              evaluate("[preludeURL, new VeltoCore.Other().echo(), String(VeltoCore.Probe)].join(' ')"));
    run([&] { coreContext->unbindJSContext(); });
    // A default-made core context still names its scope VeltoCore.
    EXPECT_EQ("VeltoCore", VLCoreJSBindingContext().scopeName());
}

TEST(VLRuntimeModuleScripts, JoinsTheEventsScriptWithTheModuleScript) {
    // Counts calls to the lookup so the test can tell cached results from new lookups.
    int lookups = 0;
    std::map<std::string, std::string, std::less<>> resources = {{"events", "E"}, {"fonts", "F"}};
    auto lookup = [&](std::string_view name) -> std::optional<std::string_view> {
        ++lookups;
        auto found = resources.find(name);
        return found == resources.end() ? std::nullopt : std::optional<std::string_view>(found->second);
    };
    VLRuntimeModuleScripts scripts(lookup);
    VLLogCapture capture(VLLogFlagError);
    // fonts joins the events and fonts scripts with a newline. storage is missing, so it gives an
    // empty string and logs one error.
    EXPECT_EQ("E\nF", scripts.moduleScript("fonts"));
    EXPECT_EQ("", scripts.moduleScript("storage"));
    int lookupsBefore = lookups;
    EXPECT_EQ("E\nF", scripts.moduleScript("fonts"));
    EXPECT_EQ("", scripts.moduleScript("storage"));
    EXPECT_EQ(lookupsBefore, lookups) << "results, empty ones too, are cached";
    // The given source is joined after the events script as it stands.
    EXPECT_EQ("E\nsource", scripts.moduleScriptWithSource("source"));
    VLLogFlush();
    // Exactly one error line: the second storage request logged nothing, being answered from the
    // cache.
    EXPECT_THAT(capture.lines(), testing::ElementsAre(testing::HasSubstr(
                                     "Failed to load storage.js: not in the framework's resources")));

    resources.erase("events");
    // A new loader is needed because the first one keeps events cached. Without events every
    // script comes back empty.
    VLRuntimeModuleScripts withoutEvents(lookup);
    EXPECT_EQ("", withoutEvents.moduleScriptWithSource("source"));
    EXPECT_EQ("", withoutEvents.moduleScript("fonts"));
    VLLogFlush();
    EXPECT_THAT(capture.lines().back(), testing::HasSubstr("Failed to load events.js"));
}

namespace {

// Preludes that begin with the modules' events head, as the runtime's do, over the runtime's deferred
// scripts; keeps the names of the deferred scripts asked for.
class VLEventsHeadContext final : public VLTestJSBindingContext {
public:
    // Delegates to a runtime context, so the head is the runtime's events script and deferred
    // scripts are the runtime's too.
    const std::string& sharedPreludeHead() const override { return _runtime.sharedPreludeHead(); }
    std::optional<std::string> deferredScript(std::string_view name) const override {
        asked.emplace_back(name);
        return _runtime.deferredScript(name);
    }
    mutable std::vector<std::string> asked;

private:
    VLRuntimeJSBindingContext _runtime{nullptr};
};

class VLEventsHeadTest : public VLJSBindingFixture {
protected:
    // Binds a context whose preludes are the head before each of the sources, in order.
    void bindWithSources(std::initializer_list<std::string_view> sources) {
        auto context = std::make_shared<VLEventsHeadContext>();
        // Keys run A, B, C in the order of the sources, so the first source's prelude is the one
        // whose head runs.
        char key = 'A';
        for (std::string_view source : sources)
            context->preludes[std::string(1, key++)] = VLRuntimeModuleScriptWithSource(source);
        // Keeps a raw pointer for the tests, since ownership moves to the fixture's
        // bindingContext, which bind() uses.
        eventsContext = context.get();
        bindingContext = std::move(context);
        bind();
    }
    VLEventsHeadContext* eventsContext = nullptr;
};

} // namespace

TEST_F(VLEventsHeadTest, TheEventsScriptGivesModulesEventTargets) {
    EXPECT_TRUE(VLRuntimeResourceScript("events").has_value());
    // console.error is replaced before binding, so listener errors collect in errors.
    evaluate("var errors = []; console.error = e => errors.push(String(e));");
    bindWithSources({"var First = EventTarget;", "var Second = EventTarget;"});
    // Trace: f added twice runs once, and the once listener runs, throws and is dropped. Its error
    // goes to console.error, not to reportedExceptions, and the handler runs last. The second
    // dispatch logs nothing, because f was removed and onend was set to a non-function, which then
    // reads null. First === Second shows both preludes got one class, and EventTarget is not among
    // the global's keys.
    EXPECT_EQ("true f:end:true,once,handler Error: boom null false", evaluate(R"(
        class Player extends EventTarget {}
        EventTarget.defineHandlers(Player.prototype, ['end']);
        const p = new Player(), log = [];
        const f = e => log.push('f:' + e.type + ':' + (e.target === p));
        p.addEventListener('end', f);
        p.addEventListener('end', f);
        p.addEventListener('end', () => { log.push('once'); throw new Error('boom') }, {once: true});
        p.onend = () => log.push('handler');
        p.dispatchEvent(new Event('end'));
        p.removeEventListener('end', f);
        p.onend = 5;
        p.dispatchEvent(new Event('end'));
        [First === Second, log.join(), errors.join(), String(p.onend), Object.keys(globalThis).includes('EventTarget')].join(' ')
    )"));
    EXPECT_TRUE(reportedExceptions.empty());
}

// The two classes are made at the first touch of either global, both globals then holding them as plain
// values; a prelude takes a getter before any widget code and gets the class whatever the global holds.
// Their code is not even read before that.
TEST_F(VLEventsHeadTest, TheEventsClassesAreMadeAtTheFirstTouchOfEitherGlobal) {
    // Reports a global's descriptor as its kind, then the type of its value or accessors, then
    // enumerable and configurable.
    evaluate(R"(
        var shape = name => {
            const d = Object.getOwnPropertyDescriptor(globalThis, name);
            return ('value' in d ? ['value', typeof d.value, d.writable] : ['accessor', typeof d.get, typeof d.set])
                .concat(d.enumerable, d.configurable).join();
        };
    )");
    bindWithSources(
        {"var taken = Object.getOwnPropertyDescriptor(globalThis, 'EventTarget').get;",
         "var again = Object.getOwnPropertyDescriptor(globalThis, 'EventTarget').get === taken;"});
    // Binding ran both preludes, yet the events script was not asked for, so taking the getter
    // does not make the classes.
    EXPECT_TRUE(eventsContext->asked.empty());
    expectResults({
        {"[shape('Event'), shape('EventTarget'), again]",
         "accessor,function,function,false,true,accessor,function,function,false,true,true"},
        // An assignment before the first touch replaces the one global; the prelude's getter still makes
        // the classes, and the other global takes its class.
        {"EventTarget = 5, [shape('EventTarget'), shape('Event')]",
         "value,number,true,false,true,accessor,function,function,false,true"},
        {"typeof taken().defineHandlers.trusted + ' ' + shape('Event')",
         "function value,function,true,false,true"},
        {"[taken() === taken(), taken().name, new Event('x') instanceof Event, String(new (taken())())]",
         "true,EventTarget,true,[object EventTarget]"},
        // Errors name the classes' own script under the key of the prelude that the head ran in.
        {"(() => { try { new Event(); } catch (e) { return [e.message, e.sourceURL]; } })()",
         "Event: 1 argument required, but only 0 present,polyfill/A/events.js"},
        // What the head ran with is not left anywhere a script can reach.
        {"[typeof deferredScript, typeof launch, this === globalThis]", "undefined,undefined,true"},
    });
    // events is fetched once, though both globals and the getter were touched.
    EXPECT_THAT(eventsContext->asked, testing::ElementsAre("events"));
    EXPECT_TRUE(reportedExceptions.empty());
}
