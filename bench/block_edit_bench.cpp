// Reordering and pruning the block list at 1,000 and 10,000 blocks: the
// ratio of the two timings shows how the cost grows (near 10 is linear).

#include "BenchRatio.hpp"
#include "NifDocument.hpp"
#include "TestBlocks.hpp"

namespace {

// A tree of blocks, each the child of the one before, with a pointer back to
// the root; every other block also starts a dead chain that nothing reaches.
void Build(NifDocument& doc, int n) {
    doc.Clear();
    NiHeader& h = doc.GetHeader();
    NiFileVersion v;
    v.SetFileVersion(NiVersion::V20_2_0_7);
    v.SetUserVersion(12);
    v.SetStreamVersion(100);
    h.SetVersion(v);
    h.SetBlockList(&doc.GetBlocks());
    for (int i = 0; i < n; ++i) {
        auto b = std::make_unique<TestLink>();
        b->tag = i;
        b->pointer.index = 0;
        if (i % 2 == 0 && i + 2 < n)
            b->children.SetIndices({i + 2});
        else if (i + 2 < n)
            b->child.index = i + 2;
        h.AddBlock(std::move(b));
    }
}

void BM_ReorderBlocks(benchmark::State& state) {
    const int n = int(state.range(0));
    NifDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        Build(doc, n);
        std::vector<std::pair<int, int>> order;
        for (int i = 0; i < n; ++i)
            order.emplace_back(i, n - 1 - i);
        state.ResumeTiming();
        doc.GetHeader().ReorderBlocks(order);
    }
}

void BM_DeleteUnreferencedBlocks(benchmark::State& state) {
    const int n = int(state.range(0));
    NifDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        Build(doc, n);
        state.ResumeTiming();
        doc.GetHeader().DeleteUnreferencedBlocks(0);
    }
}

BENCHMARK(BM_ReorderBlocks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteUnreferencedBlocks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"ReorderBlocks 10,000 / 1,000 blocks", "BM_ReorderBlocks/10000", "BM_ReorderBlocks/1000"},
         {"DeleteUnreferencedBlocks 10,000 / 1,000 blocks", "BM_DeleteUnreferencedBlocks/10000",
          "BM_DeleteUnreferencedBlocks/1000"}});
}
