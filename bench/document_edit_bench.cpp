// Document-wide edits on generated files of 1,000 and 10,000 blocks: a deep
// node tree, each node with a textured shape, some of them editor markers.
// The ratio of the two timings shows the growth (near 10 is linear).

#include "BenchRatio.hpp"
#include "SceneBuilder.hpp"
#include "Steps.hpp"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Five blocks per level: node, shape, data, shader, texture set; every
// twentieth shape is an editor marker and every tenth level leaves an orphan.
std::string Generated(int blocks) {
    fixture::Scene s(100);
    int parent = 0;
    for (int level = 0; int(s.doc.GetBlocks().size()) < blocks; ++level) {
        parent = s.AddNode("Node" + std::to_string(level), parent);
        const int shape = s.AddShape(level % 20 == 0 ? "EditorMarker" : "Shape" + std::to_string(level), parent);
        s.AddShader(shape, "Data/Textures/armor/part" + std::to_string(level) + ".dds");
        if (level % 10 == 0)
            s.Add(std::make_unique<NiTriShapeData>());
    }
    return s.doc.SaveToBytes();
}

const std::string& File(int blocks) {
    static std::map<int, std::string> files;
    auto it = files.find(blocks);
    if (it == files.end())
        it = files.emplace(blocks, Generated(blocks)).first;
    return it->second;
}

template <class Edit> void Run(benchmark::State& state, Edit edit) {
    const std::string& bytes = File(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        NifDocument doc;
        doc.LoadFromBytes(bytes);
        state.ResumeTiming();
        edit(doc);
    }
}

void BM_PrettySortBlocks(benchmark::State& state) {
    Run(state, [](NifDocument& doc) { doc.PrettySortBlocks(); });
}

void BM_PruneUnreferencedBlocks(benchmark::State& state) {
    Run(state, [](NifDocument& doc) { doc.PruneUnreferencedBlocks(); });
}

void BM_RemoveEditorMarkers(benchmark::State& state) {
    // The step announces every marker; keep that out of the report.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    Run(state, [](NifDocument& doc) { RemoveEditorMarkers(doc); });
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(null);
    ::close(saved);
}

void BM_TrimTexturePaths(benchmark::State& state) {
    Run(state, [](NifDocument& doc) { doc.TrimTexturePaths(); });
}

BENCHMARK(BM_PrettySortBlocks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PruneUnreferencedBlocks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveEditorMarkers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimTexturePaths)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (const char* name : {"BM_PrettySortBlocks", "BM_PruneUnreferencedBlocks", "BM_RemoveEditorMarkers",
                             "BM_TrimTexturePaths"})
        ratios.push_back({std::string(name + 3) + " 10,000 / 1,000 blocks", std::string(name) + "/10000",
                          std::string(name) + "/1000"});
    return bench::RunWithRatios(argc, argv, ratios);
}
