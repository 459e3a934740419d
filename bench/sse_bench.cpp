// The conversion to the Special Edition layout on generated skinned meshes of
// about 10,000 and 100,000 triangles with 100 bones (the ratio shows the
// growth, near 10 is linear), brindlecut --optimize-for-sse as a whole process
// on 2,000 and 20,000 small shapes that share one data block or each have their
// own (near 10 is linear), and on the largest stream-83 real mesh against a
// plain copy of it.

#include "BenchRatio.hpp"
#include "Meshes.hpp"
#include "OptimizeForSse.hpp"
#include "RunProgram.hpp"
#include "SceneBuilder.hpp"
#include "SkinnedGrid.hpp"
#include "TempDir.hpp"

namespace {

// A stream-83 file whose skinned classic shapes (at most 65,000 triangles
// each, the 16-bit limit) hold the grid's triangles between them.
std::string SkinnedFile(int triangleCount) {
    fixture::Scene scene(83);
    const bench::Grid grid(triangleCount / 2);
    for (int part = 0; part < 2; ++part) {
        NiShape* shape =
            scene.at<NiShape>(scene.AddMesh("Body" + std::to_string(part), grid.vertices, grid.triangles, false));
        scene.AddSkin(scene.doc.IndexOfBlock(shape), grid.weights);
        scene.doc.MakeSinglePartition(shape);
        scene.doc.RebuildSkinPartitions(shape);
    }
    return scene.doc.SaveToBytes();
}

const std::string& File(int triangles) {
    static std::map<int, std::string> files;
    auto it = files.find(triangles);
    if (it == files.end())
        it = files.emplace(triangles, SkinnedFile(triangles)).first;
    return it->second;
}

void BM_OptimizeForSse(benchmark::State& state) {
    const std::string& bytes = File(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        NifDocument doc;
        doc.LoadFromBytes(bytes);
        state.ResumeTiming();
        OptimizeForSse(doc, false, true, true);
    }
}

// A stream-83 file of many copies of one small shape under the root, all with
// one shader, sharing one data block or each with a copy of it.
std::string ManyShapesFile(int shapes, bool shared) {
    fixture::Scene scene(83);
    const bench::Grid grid(160);
    const int shader = scene.Add(std::make_unique<BSLightingShaderProperty>());
    int data = -1;
    for (int i = 0; i < shapes; ++i) {
        if (!shared || data < 0) {
            auto block = std::make_unique<NiTriShapeData>();
            block->Create(&grid.vertices, &grid.triangles, nullptr, nullptr);
            data = scene.Add(std::move(block));
        }
        auto shape = std::make_unique<NiTriShape>();
        shape->SetName("Shape");
        shape->SetDataRef(data);
        shape->SetShaderPropertyRef(shader);
        scene.Attach(0, scene.Add(std::move(shape)));
    }
    return scene.doc.SaveToBytes();
}

// brindlecut --optimize-for-sse as a whole process, as users run it: a run in
// process would reuse the memory of earlier iterations and hide page faults in
// the smaller case only.
void BM_BrindlecutShapes(benchmark::State& state) {
    static fixture::TempDir dir;
    const std::string input = dir / ("shapes-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)));
    if (!std::filesystem::exists(input)) {
        NifDocument doc;
        doc.LoadFromBytes(ManyShapesFile(int(state.range(0)), state.range(1) != 0));
        doc.SaveToPath(input);
    }
    for (auto _ : state)
        fixture::RunProgram(BRINDLECUT_PATH, {"-i", input, "-o", dir / "out.nif", "--optimize-for-sse"});
}

// The largest stream-83 mesh beside the project, if any.
std::string LargestStream83Mesh() {
    std::string best;
    uintmax_t bestSize = 0;
    for (const auto& path : fixture::RealMeshes()) {
        NifDocument doc;
        if (doc.LoadFromPath(path) == 0 && doc.GetHeader().Version().IsStream83() &&
            std::filesystem::file_size(path) > bestSize) {
            best = path;
            bestSize = std::filesystem::file_size(path);
        }
    }
    return best;
}

void BM_BrindlecutProcess(benchmark::State& state) {
    static const std::string mesh = LargestStream83Mesh();
    if (mesh.empty()) {
        state.SkipWithError("no real meshes");
        return;
    }
    fixture::TempDir dir;
    for (auto _ : state)
        fixture::RunProgram(BRINDLECUT_PATH, {"-i", mesh, "-o", dir / "out.nif", "--optimize-for-sse"});
    state.SetLabel(std::filesystem::path(mesh).filename().string());
}

void BM_PlainCopyProcess(benchmark::State& state) {
    static const std::string mesh = LargestStream83Mesh();
    if (mesh.empty()) {
        state.SkipWithError("no real meshes");
        return;
    }
    fixture::TempDir dir;
    for (auto _ : state)
        fixture::RunProgram("/bin/cp", {mesh, dir / "out.nif"});
}

BENCHMARK(BM_OptimizeForSse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrindlecutShapes)
    ->ArgNames({"shapes", "shared"})
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrindlecutProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyProcess)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"OptimizeForSse 100,000 / 10,000 triangles", "BM_OptimizeForSse/100000",
                                  "BM_OptimizeForSse/10000"},
                                 {"brindlecut --optimize-for-sse, 20,000 / 2,000 shapes sharing data",
                                  "BM_BrindlecutShapes/shapes:20000/shared:1",
                                  "BM_BrindlecutShapes/shapes:2000/shared:1"},
                                 {"brindlecut --optimize-for-sse, 20,000 / 2,000 shapes, own data",
                                  "BM_BrindlecutShapes/shapes:20000/shared:0",
                                  "BM_BrindlecutShapes/shapes:2000/shared:0"},
                                 {"brindlecut --optimize-for-sse / cp, largest stream-83 mesh", "BM_BrindlecutProcess",
                                  "BM_PlainCopyProcess"}});
}
