#include "Modules/Canvas/Image/VLCanvasImageModule.h"

std::optional<std::string> VLCanvasImageModule::polyfillScript() {
    return R"(!function (global) {
    Velto.CanvasImage = VeltoRuntime.CanvasImage;
}(this);)";
}
