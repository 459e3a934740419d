#pragma once

// Hand-written bytes of the parts every property and shader starts with.

#include "NiFileVersion.hpp"
#include "NifBytes.hpp"
#include "PartBytes.hpp"

#include <optional>

namespace fixture {

// The NiObjectNET part: the shader type where the class carries one (user
// version 12 on), name 3 (inline text before 20.1.0.1), one extra-data block 7, controller 9.
inline Bytes NamedPart(const NiFileVersion& v, std::optional<uint32_t> shaderType = {}) {
    Bytes b;
    if (shaderType && v.GetUserVersion() >= 12)
        b.u32(*shaderType);
    return b.append(Handle(v, 3, "Name")).u32(1).i32(7).i32(9);
}

// The shader base after it: legacy fields up to user version 11, UV values after.
inline Bytes ShaderPart(const NiFileVersion& v, std::optional<uint32_t> shaderType = {}, uint32_t flags1 = 0x82000000,
                        uint32_t flags2 = 1) {
    Bytes b = NamedPart(v, shaderType);
    if (v.GetUserVersion() <= 11)
        return b.u16(5).u32(14).u32(flags1).u32(flags2).f32(0.75f);
    return b.u32(flags1).u32(flags2).floats({0.25f, 0.5f, 2.0f, 3.0f});
}

} // namespace fixture
