#pragma once

#include "Platform/Graphics/VLGLFunctions.h"
#include "Platform/Graphics/VLGLLoader.h"

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <vector>

// Stands in for a GL getter (getter(name, values) or getter(object, name, values)) while it lives, as
// VLGLCallCounter does for any entry point: for one name it writes a given list of values, as many as
// the list holds, from instrumented code, so that the address sanitizer sees a caller whose storage is
// too small (writes made inside Mesa it cannot see); every other name goes to GL.
template <auto& entryPoint, typename Function = std::remove_reference_t<decltype(entryPoint)>>
class VLGLGetterStandIn;

template <auto& entryPoint, typename... Arguments>
class VLGLGetterStandIn<entryPoint, void (*)(Arguments...)> {
    static constexpr size_t kCount = sizeof...(Arguments);
    using Value = std::remove_pointer_t<std::tuple_element_t<kCount - 1, std::tuple<Arguments...>>>;

public:
    VLGLGetterStandIn(GLenum name, std::vector<Value> values) {
        VLGLLoader::load();
        _original = entryPoint;
        _name = name;
        _values = std::move(values);
        entryPoint = &standIn;
    }
    ~VLGLGetterStandIn() { entryPoint = _original; }
    VLGLGetterStandIn(const VLGLGetterStandIn&) = delete;
    VLGLGetterStandIn& operator=(const VLGLGetterStandIn&) = delete;

private:
    static void standIn(Arguments... arguments) {
        const std::tuple<Arguments...> given(arguments...);
        if (GLenum(std::get<kCount - 2>(given)) == _name)
            std::copy(_values.begin(), _values.end(), std::get<kCount - 1>(given));
        else
            _original(arguments...);
    }

    static inline void (*_original)(Arguments...) = nullptr;
    static inline GLenum _name = 0;
    static inline std::vector<Value> _values;
};
