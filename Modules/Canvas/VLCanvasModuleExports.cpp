/*
 * Lists the canvas module's script-facing runtime modules (canvas element, image, Path2D,
 * ImageData and ImageBitmap) as parts, and exports that list as this library's parts.
 */
#include "Modules/Canvas/VLCanvasModuleExports.h"

#include "Core/Engine/Parts/VLDynamicPartsDescriptor.h"
#include "Core/Runtime/VLRuntimeModule.h"
#include "Modules/Canvas/Bitmap/VLCanvasImageBitmapModule.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataModule.h"
#include "Modules/Canvas/Context2D/VLCanvasPath2DModule.h"
#include "Modules/Canvas/Element/VLCanvasModule.h"
#include "Modules/Canvas/Image/VLCanvasImageModule.h"

// Five parts, one per runtime module, each made through VLRuntimeModulePart for its module type.
std::vector<VLPart> VLCanvasModuleExports::exports() {
    return {VLRuntimeModulePart<VLCanvasModule>(), VLRuntimeModulePart<VLCanvasImageModule>(),
            VLRuntimeModulePart<VLCanvasPath2DModule>(), VLRuntimeModulePart<VLCanvasImageDataModule>(),
            VLRuntimeModulePart<VLCanvasImageBitmapModule>()};
}

VL_EXPORT_PARTS(VLCanvasModuleExports);
