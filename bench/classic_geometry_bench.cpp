// Load + save of a mesh of classic geometry with 1,000,000 vertices in all,
// against a plain copy of the same bytes. A data block counts its vertices
// in 16 bits, so the vertices are spread over 16 shapes of 62,500 each.

#include "BenchRatio.hpp"
#include "LoadSaveBench.hpp"

#include <vector>

namespace {

constexpr int Shapes = 16;
constexpr int VerticesPerShape = 62500;
// With more triangles than vertices, the triangle lists wrap round onto the first vertices of
// their own shape.
constexpr int TrianglesPerShape = 65000;

using bench::AVObject;

// Writes the elements as raw bytes in host byte order, with no count in front.
template <class T> void Append(fixture::Bytes& b, const std::vector<T>& list) {
    b.raw(list.data(), list.size() * sizeof(T));
}

// Positions, normals, tangents, bitangents, colours, one UV set and triangles.
std::string TriShapeData(int shape) {
    std::vector<float> positions(VerticesPerShape * 3);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i % 977) * 0.25f + float(shape);
    const std::vector<float> normals(VerticesPerShape * 3, 0.5f);
    const std::vector<float> colors(VerticesPerShape * 4, 1.0f);
    const std::vector<float> uvs(VerticesPerShape * 2, 0.125f);
    std::vector<uint16_t> triangles(TrianglesPerShape * 3);
    for (size_t i = 0; i < triangles.size(); ++i)
        triangles[i] = uint16_t((i / 3 + i % 3) % VerticesPerShape);

    fixture::Bytes b;
    b.i32(0).u16(VerticesPerShape).u8(0).u8(0).u8(1);
    Append(b, positions);
    b.u16(0x1001).u32(0).u8(1);
    Append(b, normals);
    // The same values are written as normals, tangents and bitangents, in that order.
    Append(b, normals);
    Append(b, normals);
    b.floats({0, 0, 0, 250}).u8(1);
    Append(b, colors);
    Append(b, uvs);
    b.u16(0).i32(-1);
    b.u16(TrianglesPerShape).u32(3 * TrianglesPerShape).u8(1);
    Append(b, triangles);
    return b.u16(0);
}

const std::string& MeshFile() {
    // Built once on the first call and shared by both benchmarks, so building the file is never
    // timed.
    static const std::string bytes = [] {
        fixture::File f;
        f.streamVersion = 83;
        f.strings = {"Shape"};
        fixture::Bytes root = AVObject();
        root.u32(Shapes);
        for (int i = 0; i < Shapes; ++i)
            root.i32(1 + 2 * i);
        f.Add("NiNode", root.u32(0));
        for (int i = 0; i < Shapes; ++i) {
            f.Add("NiTriShape", AVObject().i32(2 + 2 * i).i32(-1).u32(0).i32(0).u8(0).i32(-1).i32(-1));
            f.Add("NiTriShapeData", TriShapeData(i));
        }
        return f.Data();
    }();
    return bytes;
}

void BM_PlainCopy(benchmark::State& state) {
    bench::TimePlainCopy(state, MeshFile());
}

void BM_LoadSaveClassicGeometry(benchmark::State& state) {
    bench::TimeLoadSave(state, MeshFile(), true);
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveClassicGeometry)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv, {{"classic geometry load+save / plain copy", "BM_LoadSaveClassicGeometry", "BM_PlainCopy"}});
}
