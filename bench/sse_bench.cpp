// The conversion to the Special Edition layout on generated skinned meshes of
// about 10,000 and 100,000 triangles with 100 bones (the ratio shows the
// growth, near 10 is linear), and brindlecut --optimize-for-sse as a whole
// process on the largest stream-83 real mesh against a plain copy of it.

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
BENCHMARK(BM_BrindlecutProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyProcess)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"OptimizeForSse 100,000 / 10,000 triangles", "BM_OptimizeForSse/100000",
                                  "BM_OptimizeForSse/10000"},
                                 {"brindlecut --optimize-for-sse / cp, largest stream-83 mesh", "BM_BrindlecutProcess",
                                  "BM_PlainCopyProcess"}});
}
