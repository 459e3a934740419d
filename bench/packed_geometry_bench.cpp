// Load + save of a mesh of packed-vertex shapes with 1,000,000 vertices in
// all, against a plain copy of the same bytes. A shape counts its vertices in
// 16 bits, so the vertices are spread over 16 shapes of 62,500 each. Then
// normals (with seam smoothing) and tangents for 10^4, 10^5 and 10^6
// vertices, to show their growth.

#include "BenchRatio.hpp"
#include "LoadSaveBench.hpp"
#include "Normals.hpp"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int Shapes = 16;
constexpr int VerticesPerShape = 62500;
constexpr int TrianglesPerShape = 65000;
// Position, UV, normal, tangent and colour at stream 100: 32 bytes a vertex.
constexpr uint64_t Descriptor = 0x0003B00007650408;
constexpr int VertexSize = 32;

std::string TriShape(int shape) {
    fixture::Bytes b = bench::AVObject();
    b.floats({0, 0, 0, 250}).i32(-1).i32(-1).i32(-1).u64(Descriptor);
    b.u16(TrianglesPerShape).u16(VerticesPerShape).u32(VerticesPerShape * VertexSize + TrianglesPerShape * 6);
    std::vector<uint8_t> vertices(size_t(VerticesPerShape) * VertexSize);
    for (int i = 0; i < VerticesPerShape; ++i) {
        uint8_t* v = vertices.data() + size_t(i) * VertexSize;
        const float p[4] = {float(i % 977) * 0.25f + float(shape), float(i % 13), float(i / 977), 0.5f};
        std::memcpy(v, p, sizeof p);
        const uint16_t uv[2] = {uint16_t(0x3000 + i % 1024), uint16_t(0x3400 + i % 512)};
        std::memcpy(v + 16, uv, sizeof uv);
        for (int k = 20; k < 32; ++k)
            v[k] = uint8_t(i * 7 + k);
    }
    b.raw(vertices.data(), vertices.size());
    std::vector<uint16_t> triangles(TrianglesPerShape * 3);
    for (size_t i = 0; i < triangles.size(); ++i)
        triangles[i] = uint16_t((i / 3 + i % 3) % VerticesPerShape);
    b.raw(triangles.data(), triangles.size() * 2);
    return b.u32(0);
}

const std::string& MeshFile() {
    static const std::string bytes = [] {
        fixture::File f;
        f.streamVersion = 100;
        f.strings = {"Shape"};
        fixture::Bytes root = bench::AVObject();
        root.u32(Shapes);
        for (int i = 0; i < Shapes; ++i)
            root.i32(1 + i);
        f.Add("NiNode", root.u32(0));
        for (int i = 0; i < Shapes; ++i)
            f.Add("BSTriShape", TriShape(i));
        return f.Data();
    }();
    return bytes;
}

void BM_PlainCopy(benchmark::State& state) {
    bench::TimePlainCopy(state, MeshFile());
}

void BM_LoadSavePackedGeometry(benchmark::State& state) {
    bench::TimeLoadSave(state, MeshFile(), true);
}

// Square patches of 10 x 10 vertices laid side by side; neighbouring patches
// repeat their border positions with vertices of their own, as UV seams do.
struct Mesh {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<Triangle> triangles;
};

Mesh PatchMesh(int vertices) {
    constexpr int Side = 10;
    const int patches = vertices / (Side * Side);
    const int perRow = int(std::ceil(std::sqrt(double(patches))));
    Mesh m;
    for (int p = 0; p < patches; ++p) {
        const int base = int(m.positions.size());
        const float ox = float((p % perRow) * (Side - 1));
        const float oy = float((p / perRow) * (Side - 1));
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const float px = ox + float(x), py = oy + float(y);
                m.positions.emplace_back(px, py, std::sin(px * 0.1f) * std::cos(py * 0.1f));
                m.uvs.emplace_back(float(x) / (Side - 1), float(y) / (Side - 1));
            }
        // Triangle corners are 16-bit: beyond 65,536 vertices they wrap onto
        // the first 65,536. Positions and triangles still both grow with the
        // vertex count, and each triangle costs the same.
        for (int y = 0; y + 1 < Side; ++y)
            for (int x = 0; x + 1 < Side; ++x) {
                const int i = base + y * Side + x;
                m.triangles.emplace_back(uint16_t(i), uint16_t(i + 1), uint16_t(i + Side));
                m.triangles.emplace_back(uint16_t(i + 1), uint16_t(i + Side + 1), uint16_t(i + Side));
            }
    }
    return m;
}

void BM_NormalsAndTangents(benchmark::State& state) {
    const Mesh m = PatchMesh(int(state.range(0)));
    for (auto _ : state) {
        const std::vector<Vector3> normals = CalcVertexNormals(m.positions, m.triangles, state.range(1) != 0, 60.0f);
        std::vector<Vector3> tangents, bitangents;
        CalcTangentFrame(m.positions, m.uvs, normals, m.triangles, tangents, bitangents);
        benchmark::DoNotOptimize(tangents.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSavePackedGeometry)->Unit(benchmark::kMillisecond);
// Second argument: smoothing across shared positions (the k-d tree) on or off.
BENCHMARK(BM_NormalsAndTangents)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"packed geometry load+save / plain copy", "BM_LoadSavePackedGeometry", "BM_PlainCopy"},
         {"normals+tangents, smoothed, 10^5 / 10^4 vertices (linear: 10)", "BM_NormalsAndTangents/100000/1",
          "BM_NormalsAndTangents/10000/1"},
         {"normals+tangents, smoothed, 10^6 / 10^5 vertices (linear: 10)", "BM_NormalsAndTangents/1000000/1",
          "BM_NormalsAndTangents/100000/1"},
         {"normals+tangents, unsmoothed, 10^5 / 10^4 vertices (linear: 10)", "BM_NormalsAndTangents/100000/0",
          "BM_NormalsAndTangents/10000/0"},
         {"normals+tangents, unsmoothed, 10^6 / 10^5 vertices (linear: 10)", "BM_NormalsAndTangents/1000000/0",
          "BM_NormalsAndTangents/100000/0"}});
}
