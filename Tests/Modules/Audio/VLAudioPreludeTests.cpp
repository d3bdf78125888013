#include "Tests/Support/VLDescriptorShape.h"
#include "Tests/Support/VLTestWidget.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

// What the widget saw of the globals before any of them was touched; the first touch happens in a listener
// of another module's event target.
constexpr const char* kIndexScript = R"(
globalThis.names = ['AudioContext', 'OfflineAudioContext', 'AudioBuffer', 'GainNode', 'Audio'];
globalThis.before = names.map(name => name + ':' + shape(globalThis, name)).join(' ');
globalThis.settingsBefore = shape(Velto, 'audioSettings');
const target = new EventTarget();
target.addEventListener('touch', () => { globalThis.fromListener = AudioContext; });
globalThis.touch = () => target.dispatchEvent(new Event('touch'));
globalThis.fromListener = null;
Object.defineProperty(globalThis, 'keysBefore', { value: Object.keys(globalThis).join() });
)";

TEST(VLAudioPrelude, GlobalsMadeFromDeferredScriptsBehaveAsBeforeTheirFirstUse) {
    VLTestWidget widget(
        std::map<std::string, std::string>{{"index.js", VLWithDescriptorShape(kIndexScript)}});
    ASSERT_FALSE(widget.launchError());
    const std::pair<std::string, std::string> cases[] = {
        {"before",
         "AudioContext:accessor,function,function,false,true "
         "OfflineAudioContext:accessor,function,function,false,true "
         "AudioBuffer:accessor,function,function,false,true GainNode:accessor,function,function,false,true "
         "Audio:accessor,function,function,false,true"},
        {"settingsBefore", "accessor,function,undefined,false,true"},
        // The first read, in a listener, gives the class that every later read gives, now a plain value.
        {"touch(), fromListener === AudioContext && typeof AudioContext", "function"},
        {"shape(globalThis, 'AudioContext')", "value,function,true,false,true"},
        {"shape(globalThis, 'GainNode')", "accessor,function,function,false,true"},
        {"GainNode === GainNode && GainNode.prototype instanceof AudioNode", "true"},
        {"new AudioBuffer({length: 2, sampleRate: 8000}) instanceof AudioBuffer", "true"},
        {"Object.keys(globalThis).join() === keysBefore", "true"},
        {"Audio === Audio && typeof Audio", "function"},
        {"Velto.audioSettings === Velto.audioSettings", "true"},
        // Errors come from the deferred scripts, named by them.
        {"(() => { try { new AudioBuffer(); } catch (e) { return e.name + ' ' + "
         "e.stack.includes('polyfill/Audio/audio-classes.js'); } })()",
         "TypeError true"},
        // An assignment replaces the global whether or not its class was made.
        {"OfflineAudioContext = 5, shape(globalThis, 'OfflineAudioContext')", "value,number,true,false,true"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(widget.evaluate("String((" + expression + "))"), expected) << expression;
}

} // namespace
