#include "PositionKdTree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <random>

#if __has_include(<pthread.h>)
#include <pthread.h>
#endif

namespace {

using Item = PositionKdTree::Item;
using Match = std::pair<Item, Item>;

bool Within(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return std::fabs(double(d.x)) < 0.0001 && std::fabs(double(d.y)) < 0.0001 && std::fabs(double(d.z)) < 0.0001;
}

// Every pair names a later position, close to an earlier one; no position is matched twice.
void ExpectValidMatches(const std::vector<Vector3>& pts, const PositionKdTree& tree) {
    std::vector<bool> matched(pts.size());
    for (const Match& m : tree.matches) {
        ASSERT_GE(m.second.index, 0);
        ASSERT_LT(m.second.index, m.first.index);
        ASSERT_LT(size_t(m.first.index), pts.size());
        EXPECT_EQ(m.first.pos, pts.data() + m.first.index);
        EXPECT_EQ(m.second.pos, pts.data() + m.second.index);
        EXPECT_TRUE(Within(*m.first.pos, *m.second.pos)) << m.first.index << " " << m.second.index;
        EXPECT_FALSE(matched[size_t(m.first.index)]);
        EXPECT_FALSE(matched[size_t(m.second.index)]) << "a matched position is never in the tree";
        matched[size_t(m.first.index)] = true;
    }
}

TEST(PositionKdTree, ExampleInOrder) {
    const Vector3 p[] = {{0, 0, 0}, {0.00005f, 0, 0}, {1, 1, 1}, {0.00002f, 0.00003f, -0.00001f}};
    const PositionKdTree tree(p, 4);
    const std::vector<Match> expect = {{{p + 1, 1}, {p + 0, 0}}, {{p + 3, 3}, {p + 0, 0}}};
    EXPECT_EQ(tree.matches, expect);
}

TEST(PositionKdTree, OnlyTheDescentPathIsTested) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        std::vector<std::pair<int, int>> matches;
    };
    const std::vector<Case> cases = {
        // 1 goes high of 0 (split on x); 2 is near 1 but below 0's plane, so it is
        // inserted low; 3 follows 2's path and matches 2, not 1.
        {"other side of a plane",
         {{0, 0, 0}, {0.00005f, 5, 5}, {-0.00001f, 5, 5}, {-0.00001f, 5, 5}},
         {{3, 2}}},
        // Equal on the split axis goes high: 2 (smaller x) misses 1, 3 (larger x) finds it.
        {"ties go high", {{0, 0, 0}, {0, 5, 0}, {-0.00001f, 5, 0}, {0.00001f, 5, 0}}, {{3, 1}}},
        // The second level splits on y: 3 is near 2 but below 1's y, so it misses 2.
        {"axis cycles to y",
         {{0, 0, 0}, {5, 5, 0}, {6, 5.00005f, 0}, {6, 4.99999f, 0}, {6, 5.00001f, 0}},
         {{4, 2}}},
        // A matched position is not inserted: 2 is near 1 only, and 1 was never a node.
        {"matched positions stay out",
         {{0, 0, 0}, {0.00009f, 0, 0}, {0.00017f, 0, 0}},
         {{1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PositionKdTree tree(c.points.data(), int(c.points.size()));
        std::vector<std::pair<int, int>> found;
        for (const Match& m : tree.matches)
            found.push_back({m.first.index, m.second.index});
        EXPECT_EQ(found, c.matches);
    }
}

TEST(PositionKdTree, ToleranceIsStrictInDouble) {
    struct Case {
        Vector3 a, b;
        bool match;
    };
    // The float nearest to 0.0001 lies just below the double 0.0001.
    for (const Case& c : {Case{{0, 0, 0}, {0.0001f, 0, 0}, true}, Case{{0, 0, 0}, {0.0002f, 0, 0}, false},
                          Case{{0, 0, 0}, {0, -0.0001f, 0}, true}, Case{{0, 0, 0}, {0, 0, 0.00011f}, false},
                          Case{{1, 1, 1}, {1.00009f, 0.99991f, 1.00009f}, true},
                          Case{{0, 0, 0}, {std::nextafter(0.0001f, 1.0f), 0, 0}, false},
                          Case{{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, false}}) {
        const Vector3 p[] = {c.a, c.b};
        const PositionKdTree tree(p, 2);
        EXPECT_EQ(tree.matches.size(), c.match ? 1u : 0u) << c.b.x << " " << c.b.y << " " << c.b.z;
    }
}

TEST(PositionKdTree, NoPositions) {
    const Vector3 p[] = {{0, 0, 0}, {0, 0, 0}};
    for (int count : {0, -1, -100})
        EXPECT_TRUE(PositionKdTree(p, count).matches.empty()) << count;
    EXPECT_TRUE(PositionKdTree(nullptr, 0).matches.empty());
    EXPECT_TRUE(PositionKdTree(p, 1).matches.empty());
}

TEST(PositionKdTree, MatchesFirstOfSeparatedClusters) {
    // Cluster centres differ by at least 0.005 on every axis, so no splitting plane
    // falls inside a cluster and each later member meets its cluster's first point.
    std::mt19937 rng(5);
    const int clusters = 2000;
    std::vector<int> ys(clusters), zs(clusters);
    for (int i = 0; i < clusters; ++i)
        ys[size_t(i)] = zs[size_t(i)] = i;
    std::shuffle(ys.begin(), ys.end(), rng);
    std::shuffle(zs.begin(), zs.end(), rng);
    std::vector<Vector3> firsts;
    for (int i = 0; i < clusters; ++i)
        firsts.push_back({i * 0.005f - 5, ys[size_t(i)] * 0.005f - 5, zs[size_t(i)] * 0.005f - 5});
    std::uniform_real_distribution<float> jitter(-0.000005f, 0.000005f);
    std::vector<Vector3> pts;
    std::vector<int> cluster, firstIndex(clusters, -1);
    for (int i = 0; i < 20000; ++i) {
        const int c = int(rng() % clusters);
        Vector3 p = firsts[size_t(c)];
        if (firstIndex[size_t(c)] >= 0)
            p += Vector3(jitter(rng), jitter(rng), jitter(rng));
        pts.push_back(p);
        cluster.push_back(c);
        if (firstIndex[size_t(c)] < 0)
            firstIndex[size_t(c)] = i;
    }
    const PositionKdTree tree(pts.data(), int(pts.size()));
    ExpectValidMatches(pts, tree);
    std::vector<Match> expect;
    for (int i = 0; i < int(pts.size()); ++i) {
        const int first = firstIndex[size_t(cluster[size_t(i)])];
        if (first != i)
            expect.push_back({{&pts[size_t(i)], i}, {&pts[size_t(first)], first}});
    }
    EXPECT_EQ(tree.matches, expect);
}

TEST(PositionKdTree, RandomCloseSetsGiveValidMatches) {
    // Dense random points on a coarse grid: many near pairs, ties on split axes.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(0, 20);
    std::uniform_int_distribution<int> offset(-2, 2);
    std::vector<Vector3> pts;
    for (int i = 0; i < 20000; ++i)
        pts.push_back({cell(rng) * 0.001f + offset(rng) * 0.00004f, cell(rng) * 0.001f, float(cell(rng) % 3)});
    const PositionKdTree tree(pts.data(), int(pts.size()));
    ExpectValidMatches(pts, tree);
    EXPECT_GT(tree.matches.size(), 10000u);
}

// Runs f on a thread with a small stack, so that a descent or a destruction
// recursing once per level fails here rather than only on larger inputs.
template <class F>
void OnSmallStack(F f) {
#if __has_include(<pthread.h>)
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
#else
    f();
#endif
}

TEST(PositionKdTree, DeepChainDoesNotExhaustTheStack) {
    // Increasing x always goes high: one branch 65535 nodes deep.
    const int n = 65535;
    std::vector<Vector3> pts;
    for (int i = 0; i < n - 1; ++i)
        pts.push_back({float(i), 0, 0});
    pts.push_back(pts.back());
    std::vector<Match> found;
    OnSmallStack([&] { found = PositionKdTree(pts.data(), n).matches; });
    const std::vector<Match> expect = {{{&pts[n - 1], n - 1}, {&pts[n - 2], n - 2}}};
    EXPECT_EQ(found, expect);
}

} // namespace
