#pragma once

#include "Modules/WebGL/Objects/VLWebGLObjectJSBindingBase.h"

#include <cstdint>
#include <string>

// A uniform location of a program: its index is the GL location, and it names the link of the program it
// was read after (VLWebGLProgramLinks), for a location is good only for that program as that link made it.
// It holds no GL object: nothing to delete.
//
// Made by the context and used on the runtime's JavaScript thread.
class VLWebGLUniformLocationJSBinding final
    : public VLJSBinding<VLWebGLUniformLocationJSBinding, VLWebGLObjectJSBindingBase> {
public:
    static std::string bindingClassName() { return "WebGLUniformLocation"; }

    uint64_t link() const { return _link; }
    void setLink(uint64_t link) { _link = link; }

private:
    uint64_t _link = 0;
};
