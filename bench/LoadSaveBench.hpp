#pragma once

// The two timings the load + save benchmarks compare, and the scene-object
// bytes their generated meshes share.

#include "NifBytes.hpp"
#include "NifDocument.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace bench {

// Name 0, no extra data, no controller, default flags, identity transform,
// no collision: the NiObjectNET and NiAVObject parts from stream 35 on.
inline fixture::Bytes AVObject() {
    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    fixture::Bytes b;
    b.i32(0).u32(0).i32(-1).u32(0x8000E).floats({0, 0, 0}).raw(identity, sizeof identity).f32(1);
    return b.i32(-1);
}

// The baseline: a copy of the same bytes into a new buffer.
inline void TimePlainCopy(benchmark::State& state, const std::string& in) {
    for (auto _ : state) {
        std::string out(in.size(), '\0');
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

// Load and save in memory; with `sameBytes`, first checks that the file comes back unchanged.
inline void TimeLoadSave(benchmark::State& state, const std::string& in, bool sameBytes) {
    if (sameBytes) {
        NifDocument doc;
        if (doc.LoadFromBytes(in) != 0 || doc.SaveToBytes() != in) {
            state.SkipWithError("the file did not come back unchanged");
            return;
        }
    }
    for (auto _ : state) {
        NifDocument doc;
        doc.LoadFromBytes(in);
        std::string out = doc.SaveToBytes();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

} // namespace bench
