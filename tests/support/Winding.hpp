#pragma once

// The triangle lists that draw a document's shapes, as a game reads them:
// each shape's own list (its strips' triangles for strip data) and every
// list and strip of every skin partition.

#include "Geometry.hpp"
#include "NifDocument.hpp"
#include "Skin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace fixture {

using Corners = std::array<uint16_t, 3>;

struct DrawnList {
    std::string what;
    std::vector<Triangle> triangles;
};

inline std::vector<DrawnList> DrawnLists(NifDocument& doc) {
    std::vector<DrawnList> out;
    NiHeader& header = doc.GetHeader();
    for (uint32_t i = 0; i < header.GetNumBlocks(); ++i) {
        const std::string block = "block " + std::to_string(i);
        std::vector<Triangle> own;
        if (auto* shape = header.GetBlock<NiShape>(int(i)); shape && shape->GetTriangles(own))
            out.push_back({block + " shape", own});
        if (auto* partition = header.GetBlock<NiSkinPartition>(int(i))) {
            for (size_t r = 0; r < partition->partitions.size(); ++r) {
                const SkinPartitionRecord& record = partition->partitions[r];
                const std::string what = block + " partition " + std::to_string(r);
                out.push_back({what + " triangles", record.triangles});
                out.push_back({what + " shape triangles", record.shapeTriangles});
                out.push_back({what + " strips", record.GetStripTriangles()});
            }
        }
    }
    return out;
}

// The list's triangles, each turned (winding kept) to start at its smallest
// corner, then sorted: two lists that draw the same faces compare equal.
inline std::vector<Corners> Faces(const std::vector<Triangle>& triangles, bool reversed = false) {
    std::vector<Corners> out;
    for (Triangle t : triangles) {
        if (reversed)
            std::swap(t.i0, t.i2);
        t.RotateSmallestFirst();
        out.push_back({t.i0, t.i1, t.i2});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// `after` draws every face of `before`, each turned inside out when `reversed`,
// and nothing else.
inline ::testing::AssertionResult SameFaces(const std::vector<DrawnList>& before, const std::vector<DrawnList>& after,
                                            bool reversed) {
    if (before.size() != after.size())
        return ::testing::AssertionFailure() << before.size() << " lists became " << after.size();
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].what != after[i].what)
            return ::testing::AssertionFailure() << before[i].what << " became " << after[i].what;
        if (Faces(before[i].triangles, reversed) != Faces(after[i].triangles))
            return ::testing::AssertionFailure() << before[i].what << (reversed ? " is not" : " is") << " reversed";
    }
    return ::testing::AssertionSuccess();
}

// The same lists, triangle for triangle in the same order.
inline ::testing::AssertionResult SameLists(const std::vector<DrawnList>& before, const std::vector<DrawnList>& after) {
    if (before.size() != after.size())
        return ::testing::AssertionFailure() << before.size() << " lists became " << after.size();
    for (size_t i = 0; i < before.size(); ++i) {
        const auto& a = before[i].triangles;
        const auto& b = after[i].triangles;
        if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin(), [](const Triangle& x, const Triangle& y) {
                return x.i0 == y.i0 && x.i1 == y.i1 && x.i2 == y.i2;
            }))
            return ::testing::AssertionFailure() << before[i].what << " changed";
    }
    return ::testing::AssertionSuccess();
}

} // namespace fixture
