#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>

// Tells the context's collector that a script object just made holds that many bytes outside the
// engine's heap (pixels, samples), so that objects holding much of them bring a collection on sooner
// than their small size would. Where JavaScriptCore does not offer it (it is looked up at run time),
// nothing. JavaScript thread.
void VLJSReportExtraMemoryCost(JSContextRef ctx, size_t bytes);
