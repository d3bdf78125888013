/*
 * Collects each child's layout wrapper as a raw pointer, in the order children() gives them.
 */
#include "Modules/Window/Layout/VLYGLayoutable.h"

std::vector<VLYGLayout*> VLYGLayoutable::childLayouts() const {
    std::vector<VLYGLayout*> layouts;
    for (const std::shared_ptr<VLYGLayoutable>& child : children())
        layouts.push_back(&child->yoga());
    return layouts;
}
