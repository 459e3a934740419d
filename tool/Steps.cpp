#include "Steps.hpp"

#include "Geometry.hpp"
#include "NifDocument.hpp"

#include <cstdio>

void RemoveEditorMarkers(NifDocument& nif) {
    // All markers go in one deletion, which ends as deleting them one by one
    // would, without a pass over the whole file per marker.
    std::vector<NiShape*> markers;
    for (NiShape* shape : nif.CollectShapes()) {
        if (shape->GetName() != "EditorMarker")
            continue;
        std::printf("Found an editor marker. Deleting...\n");
        markers.push_back(shape);
    }
    nif.DeleteShapes(markers);
}

namespace {

// Shapes may share their data and partitions: a step moves every block once.
template <class Move> void MoveEveryShape(NifDocument& nif, Move&& move) {
    NifDocument::MovedBlocks moved;
    for (NiShape* shape : nif.CollectShapes())
        move(shape, &moved);
}

} // namespace

void MirrorShapes(NifDocument& nif, bool x, bool y, bool z) {
    MoveEveryShape(nif, [&](NiShape* shape, auto* moved) { nif.MirrorShape(shape, x, y, z, moved); });
}

void RotateShapes(NifDocument& nif, float x, float y, float z) {
    const Vector3 angles{x, y, z};
    MoveEveryShape(nif, [&](NiShape* shape, auto* moved) { nif.RotateShape(shape, angles, nullptr, moved); });
}

void ScaleShapes(NifDocument& nif, float x, float y, float z) {
    // An absent option reads as 0: scaling that axis by 0 would flatten the mesh.
    auto factor = [](float f) { return f == 0.0f ? 1.0f : f; };
    const Vector3 factors{factor(x), factor(y), factor(z)};
    MoveEveryShape(nif, [&](NiShape* shape, auto* moved) { nif.ScaleShape(shape, factors, nullptr, moved); });
}

void OffsetShapes(NifDocument& nif, float x, float y, float z) {
    const Vector3 offset{x, y, z};
    MoveEveryShape(nif, [&](NiShape* shape, auto* moved) { nif.OffsetShape(shape, offset, nullptr, moved); });
}
