// A script builds a tree of components (`new Velto.Component({style})` with six style keys, then
// appendChild: a root, rows, cells and the leaves of each cell, three levels below the root) and reads
// the root's width, which lays the tree out; the tree is collected before the next run. The floor is the
// same script making the same style objects and as many objects of a minimal binding class (an empty
// native constructor, a no-op native appendChild), plus Yoga's C interface building, laying out and
// freeing the same tree with the same styles. Both count the CPU time of the whole process (the main
// thread that serves the main queue included). Prints the medians against the floor at about 1,000 and
// 10,000 components (goal: within 3x), and then the resident bytes a kept component costs beside a
// bare Yoga node (goal: at most 3 KB beyond it). Run pinned: taskset -c 2 VLComponentTreeBenchmark.

#include "Core/Engine/Binding/VLJSBinding.h"
#include "Core/Engine/JS/VLJSContext.h"
#include "Core/Engine/JS/VLJSEngine.h"
#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Platform/Foundation/VLMainQueue.h"
#include "bench/Support/VLBenchmarkNetworkRuntime.h"
#include "bench/Support/VLBenchmarkReporter.h"
#include "bench/Support/VLBenchmarkResidentBytes.h"
#include "bench/Support/VLBenchmarkYogaTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// JavaScriptCore's own, not in its public headers: collects now, on the calling JavaScript thread.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

// The floor's stand-in for a component: "Box", whose constructor and appendChild do nothing.
class VLBenchBoxJSBinding final : public VLJSBinding<VLBenchBoxJSBinding> {
public:
    static std::string bindingClassName() { return "Box"; }
    JSValueRef appendChild(JSContextRef ctx, size_t, const JSValueRef[], JSValueRef*) {
        return JSValueMakeUndefined(ctx);
    }
    static void describe(VLJSClassBuilder<VLBenchBoxJSBinding>& b) {
        b.function<"appendChild", &VLBenchBoxJSBinding::appendChild>();
    }
};

class VLBenchBoxModule final : public VLDynamicParts {
public:
    using BindingClass = VLBenchBoxJSBinding;
    static std::vector<VLPart> exports() { return {VLRuntimeModulePart<VLBenchBoxModule>()}; }
};
VL_EXPORT_PARTS(VLBenchBoxModule);

namespace {

// Rows of the root, cells of a row, leaves of a cell.
struct Shape {
    int rows, cells, leaves;
    int components() const { return 1 + rows + rows * cells + rows * cells * leaves; }
};
constexpr Shape kShapes[] = {{10, 10, 9}, {10, 20, 49}};
constexpr int kIterations = 5;

// The script's styles, by depth and index among siblings; styleYogaNode sets the same on a node.
constexpr const char* kStyleFunction =
    "(depth, i) => ({ flexDirection: depth % 2 ? 'row' : 'column', flexWrap: 'wrap', flexGrow: 1 + i % 3,"
    " flexBasis: 5 + i % 7, marginLeft: 1, paddingTop: 1 })";

void styleYogaNode(YGNodeRef node, int depth, int index) {
    YGNodeStyleSetFlexDirection(node, depth % 2 ? YGFlexDirectionRow : YGFlexDirectionColumn);
    YGNodeStyleSetFlexWrap(node, YGWrapWrap);
    YGNodeStyleSetFlexGrow(node, float(1 + index % 3));
    YGNodeStyleSetFlexBasis(node, float(5 + index % 7));
    YGNodeStyleSetMargin(node, YGEdgeLeft, 1);
    YGNodeStyleSetPadding(node, YGEdgeTop, 1);
}

// The script that builds the tree with the constructor and ends with the root's width. `keep` leaves
// the root in a global.
std::string treeScript(const Shape& shape, const char* constructor, bool keep = false) {
    return "((C, style) => {"
           " const root = new C({ style: style(0, 0) });"
           " for (let r = 0; r < " +
           std::to_string(shape.rows) +
           "; ++r) {"
           "  const row = new C({ style: style(1, r) }); root.appendChild(row);"
           "  for (let c = 0; c < " +
           std::to_string(shape.cells) +
           "; ++c) {"
           "   const cell = new C({ style: style(2, c) }); row.appendChild(cell);"
           "   for (let l = 0; l < " +
           std::to_string(shape.leaves) +
           "; ++l) cell.appendChild(new C({ style: style(3, l) }));"
           "  }"
           " }" +
           (keep ? " globalThis.kept = root;" : "") +
           " return root.width;"
           "})(" +
           constructor + ", " + kStyleFunction + ")";
}

YGNodeRef makeYogaTree(YGConfigRef config, const Shape& shape) {
    const int fanOut[] = {shape.rows, shape.cells, shape.leaves};
    const auto make = [&](const auto& self, int depth, int index) -> YGNodeRef {
        YGNodeRef node = YGNodeNewWithConfig(config);
        styleYogaNode(node, depth, index);
        if (depth == 3) {
            YGNodeSetMeasureFunc(node, VLBenchmarkMeasureNothing);
            return node;
        }
        for (int i = 0; i < fanOut[depth]; ++i)
            YGNodeInsertChild(node, self(self, depth + 1, i), size_t(i));
        return node;
    };
    return make(make, 0, 0);
}

// Runs the script on the JavaScript thread, then collects its garbage there, while this thread serves
// the main queue; false when the script threw.
bool runScript(VLJSEngine& engine, const std::string& script) {
    auto done = std::make_shared<bool>(false); // the main thread's
    auto threw = std::make_shared<bool>(false);
    engine.evaluateScript(script, "tree.js", [&engine, done, threw](JSValueRef result, const auto&) {
        const bool failed = !result;
        JSSynchronousGarbageCollectForDebugging(engine.context()->globalContext());
        VLMainQueue::async([done, threw, failed] {
            *threw = failed;
            *done = true;
        });
    });
    VLMainQueue::runUntil([done] { return *done; }, std::chrono::minutes(1));
    return *done && !*threw;
}

void buildComponents(benchmark::State& state, Shape shape) {
    const VLBenchmarkNetworkRuntime runtime("velto-component-tree-benchmark");
    const std::string script = treeScript(shape, "Velto.Component");
    for (auto _ : state) {
        if (!runScript(runtime.engine(), script)) {
            state.SkipWithError("the script failed");
            break;
        }
    }
}

void buildFloor(benchmark::State& state, Shape shape) {
    const VLBenchmarkNetworkRuntime runtime("velto-component-tree-floor");
    const std::string script = treeScript(shape, "VeltoRuntime.Box");
    YGConfigRef config = VLBenchmarkMakeYogaConfig();
    for (auto _ : state) {
        if (!runScript(runtime.engine(), script)) {
            state.SkipWithError("the script failed");
            break;
        }
        YGNodeRef root = makeYogaTree(config, shape);
        YGNodeCalculateLayout(root, YGUndefined, YGUndefined, YGDirectionLTR);
        benchmark::DoNotOptimize(YGNodeLayoutGetWidth(root));
        YGNodeFreeRecursive(root);
    }
    YGConfigFree(config);
}

std::string nameFor(const char* what, const Shape& shape) {
    return std::string(what) + "/" + std::to_string(shape.components());
}

// Resident bytes per component of a kept tree of the larger shape, and per node of the same tree
// built with Yoga alone. Measured before the timed runs, so that freed memory does not hide growth.
void printResidentBytes() {
    const Shape& shape = kShapes[1];
    YGConfigRef config = VLBenchmarkMakeYogaConfig();
    double before = double(VLBenchmarkResidentBytes());
    YGNodeRef root = makeYogaTree(config, shape);
    YGNodeCalculateLayout(root, YGUndefined, YGUndefined, YGDirectionLTR);
    const double perNode = (double(VLBenchmarkResidentBytes()) - before) / shape.components();

    const VLBenchmarkNetworkRuntime runtime("velto-component-tree-memory");
    // The heap first grows as the floor's script needs, so that what follows counts what components add.
    runScript(runtime.engine(), treeScript(shape, "VeltoRuntime.Box"));
    before = double(VLBenchmarkResidentBytes());
    if (!runScript(runtime.engine(), treeScript(shape, "Velto.Component", true)))
        std::printf("resident bytes: the script failed\n");
    const double perComponent = (double(VLBenchmarkResidentBytes()) - before) / shape.components();
    std::printf("resident bytes per component: %.0f, per Yoga node alone: %.0f, beyond its node: %.0f "
                "(goal <= 3072)\n",
                perComponent, perNode, perComponent - perNode);
    YGNodeFreeRecursive(root);
    YGConfigFree(config);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    printResidentBytes();
    using Body = void (*)(benchmark::State&, Shape);
    for (const Shape& shape : kShapes) {
        const std::pair<const char*, Body> bodies[] = {{"BM_BuildComponents", buildComponents},
                                                       {"BM_BuildFloor", buildFloor}};
        for (const auto& [what, body] : bodies)
            benchmark::RegisterBenchmark(nameFor(what, shape).c_str(), body, shape)
                ->Iterations(kIterations)
                ->Repetitions(VLBenchmarkReporter::kRepetitions)
                ->ReportAggregatesOnly()
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond);
    }
    VLBenchmarkReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Shape& shape : kShapes) {
        const std::string label = "a tree of " + std::to_string(shape.components()) + " components";
        reporter.printRatio(label.c_str(), nameFor("BM_BuildComponents", shape),
                            nameFor("BM_BuildFloor", shape), 3.0);
    }
    benchmark::Shutdown();
    return 0;
}
