#pragma once

#include "Platform/Foundation/VLDispatchQueue.h"

#include <memory>

// The process-wide serial queue on which font faces load ("app.velto.fonts"): it reads files, decodes
// data URLs and reads font data. Made on first use and kept for the process's life.
const std::shared_ptr<VLDispatchQueue>& VLFontsQueue();
