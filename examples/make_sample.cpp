// Writes the sample mesh that the README runs brindlecut on: a stream-83
// (Skyrim) file with a root node, a textured cube and an editor marker.

#include "NifBytes.hpp"

#include <fstream>
#include <iostream>

namespace {

using fixture::Bytes;

Bytes AVObject(int32_t name, float x) {
    Bytes b;
    b.i32(name).u32(0).i32(-1);                                  // name, extra data, controller
    b.u32(0x8000E).floats({x, 0, 0}).floats({1, 0, 0, 0, 1, 0, 0, 0, 1}).f32(1); // flags, transform
    b.i32(-1);                                                   // collision
    return b;
}

Bytes Shape(int32_t name, float x, int32_t data) {
    Bytes b = AVObject(name, x);
    b.i32(data).i32(-1);                   // data, skin
    b.u32(0).i32(0).u8(0);                 // materials, active material, needs update
    b.i32(-1).i32(-1);                     // shader, alpha
    return b;
}

// A unit cube: eight corners with normals and UVs, twelve triangles.
Bytes CubeData() {
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const uint16_t tris[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                  {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    Bytes b;
    b.i32(0).u16(8).u8(0).u8(0).u8(1);
    for (const auto& v : c)
        b.floats({v[0], v[1], v[2]});
    b.u16(0x0001).u32(0).u8(1);            // data flags (one UV set), material CRC, has normals
    for (const auto& v : c)
        b.floats({v[0] * 0.57735f, v[1] * 0.57735f, v[2] * 0.57735f});
    b.floats({0, 0, 0, 1.7320508f});       // bounds
    b.u8(0);                               // no vertex colours
    for (const auto& v : c)
        b.floats({(v[0] + 1) / 2, (v[1] + 1) / 2});
    b.u16(0).i32(-1);                      // consistency, additional data
    b.u16(12).u32(36).u8(1);
    for (const auto& t : tris)
        b.u16(t[0]).u16(t[1]).u16(t[2]);
    b.u16(0);                              // match groups
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample OUTPUT\n";
        return 2;
    }
    fixture::File f;
    f.streamVersion = 83;
    f.creator = "brindlecut";
    f.strings = {"Scene Root", "Cube", "EditorMarker"};
    const Bytes root = AVObject(0, 0).u32(2).i32(1).i32(3).u32(0); // two children, no effects
    f.Add("BSFadeNode", root);
    f.Add("NiTriShape", Shape(1, 0, 2));
    f.Add("NiTriShapeData", CubeData());
    f.Add("NiTriShape", Shape(2, 3, 4));
    f.Add("NiTriShapeData", CubeData());
    std::ofstream out(argv[1], std::ios::binary);
    const std::string bytes = f.Data();
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good() ? 0 : 1;
}
