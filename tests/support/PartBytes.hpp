#pragma once

// Hand-written bytes of parts that several block families share.

#include "NiFileVersion.hpp"
#include "NifBytes.hpp"

#include <string>

namespace fixture {

// A string handle: its index, or before 20.1.0.1 the text in place.
inline Bytes Handle(const NiFileVersion& v, int32_t index, const std::string& text) {
    return v.AtLeast(PackVersion(20, 1, 0, 1)) ? Bytes().i32(index) : Bytes().str4(text);
}

// The NiObjectNET and NiAVObject parts: name 0 (text "Object" in place before
// 20.1.0.1), no extra data, controller 8, flags 0x8000E, translation (1, 2, 3),
// identity rotation, scale 1, properties (one: 5) up to stream 34, collision 9.
inline Bytes AVObjectPart(const NiFileVersion& v) {
    Bytes b = Handle(v, 0, "Object");
    b.u32(0).i32(8);
    if (v.GetStreamVersion() > 26)
        b.u32(0x8000E);
    else
        b.u16(0x000E);
    b.floats({1, 2, 3}).floats({1, 0, 0, 0, 1, 0, 0, 0, 1}).f32(1);
    if (v.GetStreamVersion() <= 34)
        b.u32(1).i32(5);
    if (v.AtLeast(PackVersion(10, 0, 1, 0)))
        b.i32(9);
    return b;
}

// The NiTimeController part (26 bytes): next controller 4, flags 0x48,
// frequency 1, phase 0, start 0.5, stop 2, target 6.
inline Bytes ControllerPart() {
    return Bytes().i32(4).u16(0x48).floats({1.0f, 0.0f, 0.5f, 2.0f}).i32(6);
}

// The single-interpolator part: the interpolator follows from 10.1.0.104 on.
inline Bytes SingleInterpPart(const NiFileVersion& v, int32_t interpolator = 5) {
    Bytes b = ControllerPart();
    if (v.AtLeast(PackVersion(10, 1, 0, 104)))
        b.i32(interpolator);
    return b;
}

} // namespace fixture
