/*
 * Looks the factory up once, on first call: the first registered part whose instance casts to this
 * class is kept. Every later call returns that same pointer, or an empty one when no part matched.
 */
#include "Modules/Canvas/Element/VLCanvasWebGLContextFactory.h"

#include "Core/Engine/Parts/VLDynamicPartsLoader.h"

std::shared_ptr<VLCanvasWebGLContextFactory> VLCanvasWebGLContextFactory::shared() {
    static const std::shared_ptr<VLCanvasWebGLContextFactory> factory = [] {
        for (const VLPart& part :
             VLDynamicPartsLoader::shared().partsConformingToProtocol<VLCanvasWebGLContextFactory>()) {
            if (auto factory = std::dynamic_pointer_cast<VLCanvasWebGLContextFactory>(part.instance()))
                return factory;
        }
        return std::shared_ptr<VLCanvasWebGLContextFactory>();
    }();
    return factory;
}
