// Bounding sphere and position k-d tree over 10^4 to 10^6 random positions;
// the growth ratios show linear (sphere) and n log n (tree) scaling.

#include "BenchRatio.hpp"
#include "BoundingSphere.hpp"
#include "PositionKdTree.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace {

// Caches one point set for each size and seed for the life of the process, so every benchmark and
// repeat sees the same points and generating them is never timed. The returned reference stays
// valid because std::map nodes do not move when other entries are added.
const std::vector<Vector3>& RandomPoints(size_t n, uint32_t seed = 0) {
    static std::map<std::pair<size_t, uint32_t>, std::vector<Vector3>> cache;
    std::vector<Vector3>& pts = cache[{n, seed}];
    if (pts.empty()) {
        // Seeding with n*4+seed gives the four seeds 0 to 3 of one size different generators.
        std::mt19937 rng(static_cast<uint32_t>(n) * 4 + seed);
        std::uniform_real_distribution<float> u(-100, 100);
        pts.resize(n);
        for (Vector3& p : pts)
            p = {u(rng), u(rng), u(rng)};
    }
    return pts;
}

// Half the positions repeat an earlier one within the tolerance, in random order.
const std::vector<Vector3>& CoincidentPairs(size_t n) {
    static std::map<size_t, std::vector<Vector3>> cache;
    std::vector<Vector3>& pts = cache[n];
    if (pts.empty()) {
        std::mt19937 rng(static_cast<uint32_t>(n) * 4 + 3);
        // A jitter of at most 0.00002 on each axis keeps each copy within about 0.000035 of its
        // source.
        std::uniform_real_distribution<float> jitter(-0.00002f, 0.00002f);
        // The sources are the seed-0 set of half the size, so for an odd n the result holds n-1
        // points.
        const std::vector<Vector3>& base = RandomPoints(n / 2);
        pts = base;
        for (const Vector3& p : base)
            pts.push_back(p + Vector3(jitter(rng), jitter(rng), jitter(rng)));
        // Shuffling with the same generator scatters the copies, so they no longer follow their
        // sources in order.
        std::shuffle(pts.begin(), pts.end(), rng);
    }
    return pts;
}

// The number of passes over the points depends on the set, so the runs cycle
// through four sets of each size.
void BM_BoundingSphere(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const std::vector<Vector3>* sets[] = {&RandomPoints(n, 0), &RandomPoints(n, 1), &RandomPoints(n, 2),
                                          &RandomPoints(n, 3)};
    size_t next = 0;
    for (auto _ : state) {
        // The counter cycles through sets 0, 1, 2, 3, 0 and so on, so the time per iteration
        // averages over the four sets.
        BoundingSphere s(*sets[next++ % 4]);
        benchmark::DoNotOptimize(s);
    }
    // Items are points, so the report shows points per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// One pass of the same arithmetic as the sphere's pivot search: the baseline that
// shows how many passes the sphere costs, apart from cache effects.
void BM_PointScan(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const std::vector<Vector3>* sets[] = {&RandomPoints(n, 0), &RandomPoints(n, 1), &RandomPoints(n, 2),
                                          &RandomPoints(n, 3)};
    size_t next = 0;
    for (auto _ : state) {
        float best = 0.0f;
        for (const Vector3& p : *sets[next++ % 4]) {
            const Vector3 d = p - Vector3(1, 2, 3);
            const float e = -100.0f + d.x * d.x + d.y * d.y + d.z * d.z;
            // Because best starts at 0, a point raises it only when its squared distance from (1,
            // 2, 3) exceeds 100.
            if (e > best)
                best = e;
        }
        // Keeping best observable stops the loop from being optimized away.
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_PositionKdTree(benchmark::State& state) {
    const std::vector<Vector3>& pts = RandomPoints(size_t(state.range(0)));
    for (auto _ : state) {
        // Building the tree is the measured work; reading matches.data() keeps its result in use.
        PositionKdTree tree(pts.data(), int(pts.size()));
        benchmark::DoNotOptimize(tree.matches.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_PositionKdTreeCoincident(benchmark::State& state) {
    // The same construction runs on the set where about half the points have a partner within the
    // tolerance.
    const std::vector<Vector3>& pts = CoincidentPairs(size_t(state.range(0)));
    for (auto _ : state) {
        PositionKdTree tree(pts.data(), int(pts.size()));
        benchmark::DoNotOptimize(tree.matches.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Each argument is a point count, and it becomes part of the run name (for example
// BM_BoundingSphere/100000) that main's ratios look up.
BENCHMARK(BM_BoundingSphere)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointScan)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PositionKdTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PositionKdTreeCoincident)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (const char* name : {"BM_BoundingSphere", "BM_PositionKdTree", "BM_PositionKdTreeCoincident"}) {
        const std::string n = name;
        // Each ratio divides a size by the size ten times smaller: linear growth gives 10, while n
        // log n gives about 12.5 for 10^5/10^4 and 12 for 10^6/10^5.
        ratios.push_back({n + " 10^5/10^4 (10 = linear)", n + "/100000", n + "/10000"});
        ratios.push_back({n + " 10^6/10^5 (10 = linear)", n + "/1000000", n + "/100000"});
    }
    for (const char* n : {"10000", "100000", "1000000"})
        ratios.push_back({std::string("BM_BoundingSphere/BM_PointScan at ") + n + " (passes)",
                          std::string("BM_BoundingSphere/") + n, std::string("BM_PointScan/") + n});
    return bench::RunWithRatios(argc, argv, ratios);
}
