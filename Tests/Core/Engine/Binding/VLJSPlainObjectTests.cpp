/*
 * Compares a binding whose script objects are plain objects with QuietProbe, whose objects belong
 * to the binding object class. VLPlainProbeJSBinding takes Probe's members and reports the kind
 * quiet, so results read the same on both. The tests check that scripts see the same members,
 * prototypes and errors, and that native code finds the instance of a live plain object through
 * VLJSPlainObjectRegistry. They also check that plain objects are retired after a collection or
 * when the context ends, and that lookups remembered before a collection are dropped.
 */
#include "Core/Engine/Binding/VLJSBindingFunctions.h"
#include "Core/Engine/Binding/VLJSBindingObjectCache.h"
#include "Core/Engine/Binding/VLJSClassLoader.h"
#include "Core/Engine/Binding/VLJSPlainObjectRegistry.h"
#include "Tests/Core/Engine/Binding/VLJSBindingTestFixture.h"
#include "Tests/Core/Engine/Binding/VLJSTestBindings.h"

#include <gtest/gtest.h>

#include <string>

// Probe's members on plain objects: the twin of QuietProbe, which has them on objects of its class.
class VLPlainProbeJSBinding final : public VLJSBinding<VLPlainProbeJSBinding, VLProbeJSBinding> {
public:
    // Makes its script objects plain, so native lookups reach the instance through the registry
    // rather than through VLJSBindingObjectClass.
    static constexpr bool kPlainScriptObjects = true;
    // Matches QuietProbe's kind, so echo answers quiet:N on both and the compared results can be
    // equal.
    const char* kind() const override { return "quiet"; }
};

namespace {

class VLJSPlainObjectTest : public VLJSBindingFixture {
protected:
    void SetUp() override {
        VLProbeCounters::reset();
        VLJSBindingFixture::SetUp();
        // Stops the test before binding when the registry can't be used.
        ASSERT_TRUE(VLJSPlainObjectRegistry::available());
        bindingContext->classes = {
            {"QuietProbe", &VLJSClassLoader::loadNativeClass<VLQuietProbeJSBinding>()},
            {"PlainProbe", &VLJSClassLoader::loadNativeClass<VLPlainProbeJSBinding>()}};
        bind();
    }

    // The script run on a new object `o` of the class, in a scope of its own.
    std::string resultFor(const char* className, const std::string& script) {
        // The script is wrapped in single quotes for eval, so the scripts use only double quotes.
        // K is the class, for scripts that compare against it.
        return evaluate(std::string("(function (K) { const o = new K(); return eval(") + "'" + script +
                        "'); })(VeltoTest." + className + ")");
    }
};

} // namespace

// Everything a script can ask of an object, but its class name, reads the same on both kinds.
TEST_F(VLJSPlainObjectTest, ScriptsSeeWhatObjectsOfTheClassShow) {
    const char* const scripts[] = {
        "Object.keys(o).join()",
        "Object.getOwnPropertyNames(o).join()",
        "let n = 0; for (const k in o) n++; n",
        "o.echo(1, 2)",
        "[o.size, o.empty, o.nothing()].join()",
        "o.label = \"x\"; o.label",
        "(function () { \"use strict\"; o.size = 5; return o.size; })()",
        "[delete o.LIMIT, delete o.size, o.LIMIT, o.KIND, o.LIMIT = 9, o.LIMIT].join()",
        "[\"size\" in o, o.hasOwnProperty(\"size\"), o.hasOwnProperty(\"echo\")].join()",
        "Object.getPrototypeOf(o).echo.call({})",
        "Object.getPrototypeOf(o).echo.call(new (VeltoTest.QuietProbe)(), 1)",
        ("const p = Object.getPrototypeOf(o); [p.echo === Object.getPrototypeOf(new K()).echo, p.echo.name, "
         "p.echo.length, delete p.echo, typeof p.echo].join()"),
        "Object.getOwnPropertyNames(Object.getPrototypeOf(o)).sort().join()",
        "Object.getPrototypeOf(Object.getPrototypeOf(o)) === Object.prototype",
        "[o instanceof K, {} instanceof K, o.constructor === Object].join()",
        "o.fail()",
        "o.requestFullscreen()",
    };
    for (const char* script : scripts)
        EXPECT_EQ(resultFor("QuietProbe", script), resultFor("PlainProbe", script)) << script;
    // A few results are pinned outright, since the loop would also pass if both classes gave the
    // same wrong answer. The class name in toString is the one visible difference.
    EXPECT_EQ("quiet:2", resultFor("PlainProbe", "o.echo(1, 2)"));
    EXPECT_EQ("threw TypeError: Illegal invocation",
              resultFor("PlainProbe", "Object.getPrototypeOf(o).echo.call({})"));
    EXPECT_EQ("[object PlainProbe]", resultFor("PlainProbe", "Object.prototype.toString.call(o)"));
}

TEST_F(VLJSPlainObjectTest, NativeCodeFindsTheInstanceOfALiveObjectOnly) {
    run([&] {
        auto instance = std::make_shared<VLPlainProbeJSBinding>();
        JSObjectRef object = VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, instance);
        // The object is not of the binding object class, yet lookup still reaches its instance
        // through the registry. An unrelated plain object gives nullptr.
        EXPECT_FALSE(JSValueIsObjectOfClass(ctx, object, VLJSBindingObjectClass()));
        EXPECT_EQ(object, VLJSBindingBase::createJSObjectWithContext(ctx, bindingContext, instance));
        EXPECT_EQ(instance.get(), VLJSBindingGetObject(ctx, object));
        EXPECT_EQ(instance.get(), VLJSPlainObjectRegistry::find(object));
        EXPECT_EQ(nullptr, VLJSPlainObjectRegistry::find(JSObjectMake(ctx, nullptr, nullptr)));
    });
}

// The collection that frees a plain object's address hands its instance over, and no lookup of the
// address remembered before it stands.
TEST_F(VLJSPlainObjectTest, CollectedObjectsAreRetiredOnTheirThreadAndForgotten) {
    uint64_t stampBefore = 0;
    // Read on the JavaScript thread before any plain object exists.
    run([&] { stampBefore = VLJSBindingObjectCache::stamp(); });
    evaluate("(function () { for (let i = 0; i < 1000; i++) new VeltoTest.PlainProbe().echo(); })()");
    EXPECT_EQ(1000, VLProbeCounters::alive);
    collectGarbage();
    EXPECT_EQ(0, VLProbeCounters::alive);
    EXPECT_EQ(1000, VLProbeCounters::retired);
    EXPECT_EQ(1000, VLProbeCounters::retiredOnThread);
    // A changed stamp means lookups remembered before the collection no longer stand.
    run([&] { EXPECT_NE(stampBefore, VLJSBindingObjectCache::stamp()); });
}

TEST_F(VLJSPlainObjectTest, ObjectsAliveWhenTheHeapEndsAreRetired) {
    evaluate("var kept = []; for (let i = 0; i < 100; i++) kept.push(new VeltoTest.PlainProbe());");
    EXPECT_EQ(100, VLProbeCounters::alive);
    // Ending the context retires the 100 still held in kept.
    endContext();
    EXPECT_EQ(0, VLProbeCounters::alive);
    EXPECT_EQ(100, VLProbeCounters::retired);
}

// A constructor's `prototype` is its objects' prototype, with their functions, on both kinds of class,
// before any object exists and without making one.
TEST_F(VLJSPlainObjectTest, AConstructorGivesItsObjectsPrototypeWithoutMakingAnObject) {
    const std::string classes = "[VeltoTest.QuietProbe, VeltoTest.PlainProbe]";
    // Trace: each class's prototype has echo and is the same object on every read, and both
    // constructors have a prototype property.
    EXPECT_EQ("function,true,true,function,true,true",
              evaluate("var prototypes = " + classes + ".map(K => K.prototype); " + classes +
                       ".map((K, i) => [typeof prototypes[i].echo, K.prototype === prototypes[i], "
                       "'prototype' in K]).join()"));
    // Reading the prototypes made no object.
    EXPECT_EQ(0, VLProbeCounters::alive.load());
    EXPECT_EQ("true,true,true,true",
              evaluate(classes + ".map((K, i) => { const o = new K(); return [Object.getPrototypeOf(o) === "
                                 "prototypes[i], o.echo === prototypes[i].echo]; }).join()"));
    // echo lives on the prototype, not on the constructor.
    EXPECT_EQ("undefined", evaluate("typeof VeltoTest.QuietProbe.echo"));
}
