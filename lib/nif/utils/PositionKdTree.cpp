/*
 * Inserts positions in index order, with index 0 as root. Each position within 0.0001 on every
 * axis of a node on its descent path is paired with that node in matches and is not inserted.
 */
#include "PositionKdTree.hpp"

PositionKdTree::PositionKdTree(const Vector3* points, int count) {
    if (count <= 0)
        return;
    nodes.reserve(size_t(count));
    nodes.push_back({points[0], 0});
    for (int i = 1; i < count; ++i) {
        const int found = Insert(points[i], i);
        if (found >= 0)
            matches.push_back({{points + i, i}, {points + found, found}});
    }
}

int PositionKdTree::Insert(const Vector3& p, int index) {
    int node = 0;
    int axis = 0;
    for (;;) {
        Node& n = nodes[size_t(node)];
        const Vector3 d = n.pos - p;
        if (d.IsZero(true))
            return n.index;
        const float onAxis = axis == 0 ? d.x : (axis == 1 ? d.y : d.z);
        // NaN differences go high, like greater or equal.
        int& child = onAxis > 0.0f ? n.low : n.high;
        if (child < 0) {
            child = int(nodes.size());
            nodes.push_back({p, index});
            return -1;
        }
        node = child;
        axis = axis == 2 ? 0 : axis + 1;
    }
}
