#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Weak references to what a graph made, so a collection shows what the script's drop let go.
constexpr const char* kGraphScript = R"(
globalThis.weak = {};
globalThis.makeGraph = () => {
    const context = new OfflineAudioContext(1, 128, 48000);
    const oscillator = new OscillatorNode(context), gain = new GainNode(context);
    oscillator.connect(gain).connect(context.destination);
    oscillator.start(0);
    weak.context = new WeakRef(context);
    weak.oscillator = new WeakRef(oscillator);
    weak.gain = new WeakRef(gain);
    return context;
};
globalThis.alive = () => Object.keys(weak).filter(name => weak[name].deref() !== undefined).join();
)";

TEST(VLAudioClassesLifetime, ADroppedGraphGoesAndAKeptContextKeepsItsStartedSources) {
    VLTestWidget widget(std::map<std::string, std::string>{{"index.js", kGraphScript}});
    ASSERT_FALSE(widget.launchError());

    widget.evaluate("makeGraph(); ''");
    widget.collectGarbage();
    EXPECT_EQ(widget.evaluate("alive()"), "");

    // The started oscillator stays until it ends; the gain goes as soon as the script drops it.
    widget.evaluate("globalThis.kept = makeGraph(); ''");
    widget.collectGarbage();
    EXPECT_EQ(widget.evaluate("alive()"), "context,oscillator");
}

} // namespace
