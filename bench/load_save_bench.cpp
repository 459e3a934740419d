// Load + save of a ~50 MB file of raw blocks against a plain copy of the same bytes.

#include "BenchRatio.hpp"
#include "LoadSaveBench.hpp"
#include "NifBytes.hpp"
#include "NifDocument.hpp"
#include "TempDir.hpp"


namespace {

const std::string& RawFile() {
    // Built once: 5,000 blocks of 10,000 bytes each, about 50 MB in all, whose type names cycle
    // through NiBenchRaw0 to NiBenchRaw6.
    static const std::string bytes = [] {
        fixture::File f;
        const std::string block(10000, 'x');
        for (int i = 0; i < 5000; ++i)
            f.Add("NiBenchRaw" + std::to_string(i % 7), block);
        return f.Data();
    }();
    return bytes;
}

void BM_PlainCopyInMemory(benchmark::State& state) {
    bench::TimePlainCopy(state, RawFile());
}

void BM_LoadSaveInMemory(benchmark::State& state) {
    // Passing false skips the round-trip check, so only the load and save themselves are measured.
    bench::TimeLoadSave(state, RawFile(), false);
}

void BM_PlainCopyFiles(benchmark::State& state) {
    // The input is written before the loop, so only each iteration's read and write are timed.
    fixture::TempDir dir;
    fixture::WriteFile(dir / "in.nif", RawFile());
    for (auto _ : state)
        fixture::WriteFile(dir / "out.nif", fixture::ReadFile(dir / "in.nif"));
    // Counting the input size per iteration lets the file throughput be compared directly with the
    // in-memory pair.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RawFile().size()));
}

void BM_LoadSaveFiles(benchmark::State& state) {
    fixture::TempDir dir;
    fixture::WriteFile(dir / "in.nif", RawFile());
    for (auto _ : state) {
        NifDocument doc;
        doc.LoadFromPath(dir / "in.nif");
        // Load and save both go through the file system, like the plain copy's read and write.
        doc.SaveToPath(dir / "out.nif");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(RawFile().size()));
}

BENCHMARK(BM_PlainCopyInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"raw load+save / plain copy, in memory", "BM_LoadSaveInMemory", "BM_PlainCopyInMemory"},
                                 {"raw load+save / plain copy, through files", "BM_LoadSaveFiles", "BM_PlainCopyFiles"}});
}
