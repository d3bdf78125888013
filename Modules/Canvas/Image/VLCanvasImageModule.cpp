#include "Modules/Canvas/Image/VLCanvasImageModule.h"

std::optional<std::string> VLCanvasImageModule::polyfillScript() {
    // One statement that declares nothing needs no function around it.
    return "Velto.CanvasImage = VeltoRuntime.CanvasImage;";
}
