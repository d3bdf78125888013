#pragma once

#include <JavaScriptCore/JavaScript.h>

// Collects the context's garbage at once, on its JavaScript thread: a full collection that has ended
// when the call returns, where JavaScriptCore offers one (it is looked up at run time), else the
// engine's hint that garbage waits. Garbage left when a script goes quiet is otherwise collected when
// the collector's timers come round, seconds later, waking the thread and the collector's helpers then.
void VLJSCollectGarbageNow(JSContextRef ctx);
