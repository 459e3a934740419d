#pragma once

// A generated skinned mesh for benchmarks: a square grid weighted to 100
// bones, each vertex to its four nearest.

#include "NiMath.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

constexpr int BoneGrid = 10; // 10 x 10 bones over the grid

// A square grid of side x side vertices, two triangles per cell, row by row.
struct Grid {
    std::vector<Vector3> vertices;
    std::vector<Triangle> triangles;
    std::vector<std::vector<SkinVertexWeight>> weights;

    explicit Grid(int triangleCount) {
        const int side = int(std::lround(std::sqrt(triangleCount / 2.0))) + 1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                vertices.push_back({float(x) / float(side - 1), float(y) / float(side - 1), 0});
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const auto at = [side](int cx, int cy) { return uint16_t(cy * side + cx); };
                triangles.emplace_back(at(x, y), at(x + 1, y), at(x, y + 1));
                triangles.emplace_back(at(x + 1, y), at(x + 1, y + 1), at(x, y + 1));
            }
        // Bones sit at the centres of a 10 x 10 tiling; weights fall off with distance.
        weights.resize(BoneGrid * BoneGrid);
        std::vector<std::pair<float, int>> nearest;
        for (size_t v = 0; v < vertices.size(); ++v) {
            nearest.clear();
            for (int b = 0; b < BoneGrid * BoneGrid; ++b) {
                const float bx = (float(b % BoneGrid) + 0.5f) / BoneGrid;
                const float by = (float(b / BoneGrid) + 0.5f) / BoneGrid;
                const float dx = vertices[v].x - bx, dy = vertices[v].y - by;
                nearest.emplace_back(dx * dx + dy * dy, b);
            }
            std::partial_sort(nearest.begin(), nearest.begin() + 4, nearest.end());
            for (int i = 0; i < 4; ++i)
                weights[nearest[i].second].push_back({uint16_t(v), 1.0f / (1.0f + 100.0f * nearest[i].first)});
        }
    }
};

} // namespace bench
