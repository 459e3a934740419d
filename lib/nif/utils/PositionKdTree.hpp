#pragma once

// Finds positions within 0.0001 of an earlier one on every axis. The tree is
// built in index order and not balanced, so its depth can reach the number of
// positions: nodes live in one array and the descent is a loop.

#include "NiMath.hpp"

#include <utility>
#include <vector>

class PositionKdTree {
public:
    struct Item {
        const Vector3* pos = nullptr;  // into the caller's array, not owned
        int index = -1;

        bool operator==(const Item&) const = default;
    };

    // (new item, earlier item in the tree), in the order found.
    std::vector<std::pair<Item, Item>> matches;

    // The positions must outlive the tree and stay unchanged.
    PositionKdTree(const Vector3* points, int count);

private:
    // A copy of the position saves the descent one indirection per node.
    struct Node {
        Vector3 pos;
        int index = -1;
        int low = -1;  // child indices into nodes; -1 when absent
        int high = -1;
    };

    // Returns the index of the matched position, or -1 when it was inserted.
    int Insert(const Vector3& p, int index);

    std::vector<Node> nodes;  // nodes[0] is the root
};
