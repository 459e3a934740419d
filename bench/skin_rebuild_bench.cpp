// The skin partition rebuild on generated skinned grids with 100 bones (each
// vertex weighted to its four nearest bones): a classic shape under the
// legacy layout (18 bones a partition) and at stream 83 (no limit), of about
// 6,500 and 65,000 triangles, and a packed-vertex shape at stream 100 (80
// bones) of about 10,000 and 100,000. The ratio of the two timings shows the
// growth (near 10 is linear).

#include "BenchRatio.hpp"
#include "SceneBuilder.hpp"
#include "SkinnedGrid.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace {

using bench::Grid;

struct Layout {
    NiFileVersion version;
    bool packed;
};

// A document with one skinned shape over the grid, in one partition.
struct SkinnedGrid {
    SkinnedGrid(const Layout& layout, int triangleCount) {
        const Grid grid(triangleCount);
        scene.doc.CreateNew(layout.version);
        shape = scene.at<NiShape>(scene.AddMesh("Body", grid.vertices, grid.triangles, layout.packed));
        const int skin = scene.AddSkin(scene.doc.IndexOfBlock(shape), grid.weights);
        scene.doc.MakeSinglePartition(shape);
        // A partition holds at most 65535 triangles: the larger grids start in several.
        std::vector<uint16_t> everyVertex(grid.vertices.size());
        std::iota(everyVertex.begin(), everyVertex.end(), uint16_t(0));
        std::vector<std::vector<uint16_t>> maps;
        std::vector<std::vector<Triangle>> chunks;
        for (size_t first = 0; first < grid.triangles.size(); first += 50000) {
            maps.push_back(everyVertex);
            chunks.emplace_back(grid.triangles.begin() + long(first),
                                grid.triangles.begin() + long(std::min(first + 50000, grid.triangles.size())));
        }
        scene.doc.SetShapePartitions(shape, std::vector<DismemberPartition>(chunks.size(), {1, 32}), maps, chunks);
        partition = scene.at<NiSkinPartition>(scene.at<NiSkinInstance>(skin)->GetSkinPartitionRef());
        dismember = scene.at<BSDismemberSkinInstance>(skin);
        startRecords = partition->partitions;
        startEntries = dismember->partitions;
    }

    void Restore() {
        partition->partitions = startRecords;
        partition->numPartitions = uint32_t(startRecords.size());
        dismember->SetPartitions(startEntries);
    }

    fixture::Scene scene;
    NiShape* shape = nullptr;
    NiSkinPartition* partition = nullptr;
    BSDismemberSkinInstance* dismember = nullptr;
    std::vector<SkinPartitionRecord> startRecords;
    std::vector<DismemberPartition> startEntries;
};

void Rebuild(benchmark::State& state, const Layout& layout) {
    SkinnedGrid grid(layout, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        grid.Restore();
        state.ResumeTiming();
        grid.scene.doc.RebuildSkinPartitions(grid.shape);
    }
    state.counters["partitions"] = double(grid.partition->partitions.size());
}

void BM_RebuildLegacy(benchmark::State& state) {
    Rebuild(state, {fixture::Skyrim(34, 11), false});
}

void BM_RebuildStream83(benchmark::State& state) {
    Rebuild(state, {fixture::Skyrim(83), false});
}

void BM_RebuildPacked100(benchmark::State& state) {
    Rebuild(state, {fixture::Skyrim(100), true});
}

// Classic triangle data counts its triangles in 16 bits: 6,500 and 65,000.
BENCHMARK(BM_RebuildLegacy)->Arg(6500)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildStream83)->Arg(6500)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildPacked100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::vector<bench::Ratio> ratios = {
        {"RebuildLegacy 65,000 / 6,500 triangles", "BM_RebuildLegacy/65000", "BM_RebuildLegacy/6500"},
        {"RebuildStream83 65,000 / 6,500 triangles", "BM_RebuildStream83/65000", "BM_RebuildStream83/6500"},
        {"RebuildPacked100 100,000 / 10,000 triangles", "BM_RebuildPacked100/100000", "BM_RebuildPacked100/10000"},
    };
    return bench::RunWithRatios(argc, argv, ratios);
}
