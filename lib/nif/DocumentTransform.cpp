// Geometric edits of shapes (mirror, offset, scale, rotate) and node transforms.

#include "NifDocument.hpp"

#include "Geometry.hpp"
#include "GeometryData.hpp"
#include "PackedShapes.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DegreesToRadians = 0.017453289f;

// One vertex as the transforms see it; the direction pointers may be null.
struct VertexView {
    uint16_t index;
    Vector3& position;
    Vector3* normal;
    Vector3* tangent;
    Vector3* bitangent;
};

template <class T> T* At(std::vector<T>& list, size_t i) {
    return i < list.size() ? &list[i] : nullptr;
}

// The shapes whose vertices the transforms move: packed-vertex shapes, and
// classic triangle shapes that have their data.
bool Movable(NiShape* shape) {
    return dynamic_cast<BSTriShape*>(shape) || (dynamic_cast<NiTriBasedGeom*>(shape) && shape->GetGeometryData());
}

// The block that holds a movable shape's vertices, bounds and triangles; shapes may share it.
const NiObject* GeometryOwner(NiShape* shape) {
    if (dynamic_cast<BSTriShape*>(shape))
        return shape;
    return shape->GetGeometryData();
}

// Visits every vertex of a movable shape (of a packed-vertex shape, all its
// packed vertices or those below its vertex count). Packed directions are
// unpacked for the visit and packed again.
template <class F> void ForEachVertex(NiShape* shape, F&& visit, bool allPacked = false) {
    if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        const bool normals = packed->HasNormals();
        const bool tangents = packed->HasTangents();
        const size_t n = allPacked ? packed->vertexData.size()
                                   : std::min<size_t>(packed->numVertices, packed->vertexData.size());
        for (size_t i = 0; i < n; ++i) {
            PackedVertex& pv = packed->vertexData[i];
            Vector3 normal{UnpackDirection(pv.normal[0]), UnpackDirection(pv.normal[1]), UnpackDirection(pv.normal[2])};
            Vector3 tangent{UnpackDirection(pv.tangent[0]), UnpackDirection(pv.tangent[1]),
                            UnpackDirection(pv.tangent[2])};
            Vector3 bitangent{pv.bitangentX, UnpackDirection(pv.bitangentY), UnpackDirection(pv.bitangentZ)};
            visit(VertexView{uint16_t(i), pv.vert, normals ? &normal : nullptr, tangents ? &tangent : nullptr,
                             tangents ? &bitangent : nullptr});
            if (normals)
                for (int k = 0; k < 3; ++k)
                    pv.normal[k] = PackDirection((&normal.x)[k]);
            if (tangents) {
                for (int k = 0; k < 3; ++k)
                    pv.tangent[k] = PackDirection((&tangent.x)[k]);
                pv.bitangentX = bitangent.x;
                pv.bitangentY = PackDirection(bitangent.y);
                pv.bitangentZ = PackDirection(bitangent.z);
            }
        }
        return;
    }
    NiGeometryData* data = shape->GetGeometryData();
    for (size_t i = 0; i < data->vertices.size() && i <= 0xFFFF; ++i)
        visit(VertexView{uint16_t(i), data->vertices[i], At(data->normals, i), At(data->tangents, i),
                         At(data->bitangents, i)});
}

// The share of a change that a vertex takes: 1 - m for a mask entry m, else all of it.
float Share(const NifDocument::VertexMask* mask, uint16_t index) {
    if (!mask)
        return 1.0f;
    const auto it = mask->find(index);
    return it == mask->end() ? 1.0f : 1.0f - it->second;
}

// A map with these factors on the diagonal turns a shape inside out when an
// odd number of them is negative.
bool TurnsInsideOut(const Vector3& d) {
    return d.x * d.y * d.z < 0.0f;
}

Matrix4 Diagonal(const Vector3& d) {
    Matrix4 m;
    m.Scale(d.x, d.y, d.z);
    return m;
}

// Directions under a linear map A: by A's cofactor matrix (the inverse
// transpose up to the determinant, defined also when a factor is 0) for
// normals, by A itself for tangents, both renormalised.
void TurnDirections(const VertexView& v, const Matrix4& a) {
    auto apply = [](const Matrix4& m, const Vector3& d) {
        return Vector3{m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
                       m[8] * d.x + m[9] * d.y + m[10] * d.z};
    };
    const Vector3 c0{a[0], a[4], a[8]}, c1{a[1], a[5], a[9]}, c2{a[2], a[6], a[10]};
    const Vector3 r0 = c1.Cross(c2), r1 = c2.Cross(c0), r2 = c0.Cross(c1);
    const float det = c0.Dot(r0);
    const float sign = det < 0.0f ? -1.0f : 1.0f;
    Matrix4 cof;
    cof.SetRow(0, r0 * sign);
    cof.SetRow(1, r1 * sign);
    cof.SetRow(2, r2 * sign);
    // A direction that the map collapses (a shape flattened along two axes)
    // has no image; it keeps the one it had.
    auto turn = [&](Vector3* d, const Matrix4& m) {
        if (!d)
            return;
        const Vector3 turned = apply(m, *d);
        if (!turned.IsZero())
            *d = Vector3(turned).Normalize();
    };
    turn(v.normal, cof);
    turn(v.tangent, a);
    turn(v.bitangent, a);
}

// The bounds after a change that moves every vertex by the same map (the
// centre moves with it, the radius grows by the map's largest stretch); with
// a mask the change is not one map, so the sphere is computed anew.
template <class Map> void FollowBounds(NiShape* shape, Map&& map, float radiusFactor, bool masked) {
    if (masked) {
        shape->UpdateBounds();
        return;
    }
    BoundingSphere b = shape->GetBounds();
    b.center = map(b.center);
    b.radius *= radiusFactor;
    shape->SetBounds(b);
}

} // namespace

void NifDocument::MoveShape(NiShape* shape, MovedBlocks* moved, bool insideOut,
                            const std::function<void(NiShape*)>& move) {
    if (!Movable(shape))
        return;
    auto first = [&](const NiObject* block) { return !moved || moved->insert(block).second; };
    if (first(GeometryOwner(shape))) {
        move(shape);
        if (insideOut) {
            // Strips are not a triangle list: they are turned in place.
            if (auto* strips = dynamic_cast<NiTriStripsData*>(shape->GetGeometryData())) {
                strips->ReverseWinding();
            } else if (std::vector<Triangle> triangles; shape->GetTriangles(triangles)) {
                ReverseWinding(triangles);
                shape->SetTriangles(triangles);
            }
        }
    }
    // A skinned shape is drawn from its partitions.
    if (NiSkinPartition* partition = insideOut ? FindPartition(shape) : nullptr; partition && first(partition))
        partition->ReverseWinding();
}

void NifDocument::MirrorShape(NiShape* shape, bool x, bool y, bool z, MovedBlocks* moved) {
    const Vector3 factors{x ? -1.0f : 1.0f, y ? -1.0f : 1.0f, z ? -1.0f : 1.0f};
    const Matrix4 m = Diagonal(factors);
    MoveShape(shape, moved, TurnsInsideOut(factors), [&](NiShape* s) {
        ForEachVertex(
            s,
            [&](const VertexView& v) {
                v.position = m * v.position;
                TurnDirections(v, m);
            },
            true);
        FollowBounds(s, [&](const Vector3& c) { return m * c; }, 1.0f, false);
    });
}

void NifDocument::OffsetShape(NiShape* shape, const Vector3& offset, const VertexMask* mask, MovedBlocks* moved) {
    MoveShape(shape, moved, false, [&](NiShape* s) {
        ForEachVertex(s, [&](const VertexView& v) { v.position += offset * Share(mask, v.index); });
        FollowBounds(s, [&](const Vector3& c) { return c + offset; }, 1.0f, mask != nullptr);
    });
}

void NifDocument::ScaleShape(NiShape* shape, const Vector3& factors, const VertexMask* mask, MovedBlocks* moved) {
    Vector3 t;
    GetRootTranslation(t);
    // Under a mask the winding follows the map the unmasked vertices take.
    MoveShape(shape, moved, TurnsInsideOut(factors), [&](NiShape* s) {
        ForEachVertex(s, [&](const VertexView& v) {
            // A partial share scales by the factors moved that far from 1.
            const float share = Share(mask, v.index);
            const Vector3 f{1 + (factors.x - 1) * share, 1 + (factors.y - 1) * share, 1 + (factors.z - 1) * share};
            const Matrix4 a = Diagonal(f);
            v.position = a * (v.position - t) + t;
            TurnDirections(v, a);
        });
        const Matrix4 a = Diagonal(factors);
        const float largest = std::max({std::fabs(factors.x), std::fabs(factors.y), std::fabs(factors.z)});
        FollowBounds(s, [&](const Vector3& c) { return a * (c - t) + t; }, largest, mask != nullptr);
    });
}

void NifDocument::RotateShape(NiShape* shape, const Vector3& angles, const VertexMask* mask, MovedBlocks* moved) {
    Vector3 t;
    GetRootTranslation(t);
    Matrix4 r;
    r.Rotate(angles.x * DegreesToRadians, {1.0f, 0.0f, 0.0f});
    r.Rotate(angles.y * DegreesToRadians, {0.0f, 1.0f, 0.0f});
    r.Rotate(angles.z * DegreesToRadians, {0.0f, 0.0f, 1.0f});
    MoveShape(shape, moved, false, [&](NiShape* s) {
        ForEachVertex(s, [&](const VertexView& v) {
            const float share = Share(mask, v.index);
            const Vector3 turned = r * (v.position - t) + t;
            v.position += (turned - v.position) * share;
            // Directions turn fully, or (partly masked) part of the way.
            for (Vector3* d : {v.normal, v.tangent, v.bitangent}) {
                if (!d)
                    continue;
                const Vector3 full = r * *d;
                *d = share == 1.0f ? full : (*d + (full - *d) * share).Normalize();
            }
        });
        FollowBounds(s, [&](const Vector3& c) { return r * (c - t) + t; }, 1.0f, mask != nullptr);
    });
}

void NifDocument::GetRootTranslation(Vector3& out) const {
    const NiNode* root = FindRootNode();
    out = root ? root->transform.translation : Vector3{};
}

bool NifDocument::GetNodeTransform(const std::string& name, MatTransform& out) const {
    const NiNode* node = FindBlockByName<NiNode>(name);
    if (!node)
        return false;
    out = node->transform;
    return true;
}

bool NifDocument::SetNodeTransform(const std::string& name, const MatTransform& transform, bool rootChildrenOnly) {
    NiNode* target = nullptr;
    if (rootChildrenOnly) {
        for (NiNode* child : GetChildren<NiNode>(FindRootNode())) {
            if (child->GetName() == name) {
                target = child;
                break;
            }
        }
        if (!FindRootNode())
            return false;
    } else {
        target = FindBlockByName<NiNode>(name);
    }
    if (!target)
        return false;
    target->transform = transform;
    return true;
}

bool NifDocument::GetNodeTransformToRoot(const std::string& name, MatTransform& out) const {
    const NiNode* node = FindBlockByName<NiNode>(name);
    if (!node)
        return false;
    MatTransform t = node->transform;
    // Bounded by the block count, so a cycle of parents cannot loop forever.
    for (size_t steps = 0; steps < blocks.size(); ++steps) {
        const NiNode* parent = FindParentNode(node);
        if (!parent)
            break;
        Matrix4 p;
        for (int row = 0; row < 3; ++row)
            p.SetRow(row, parent->transform.rotation[row]);
        const Matrix4 d = p * t.ToMatrix();
        for (int row = 0; row < 3; ++row)
            d.GetRow(row, t.rotation[row]);
        t.translation = parent->transform.translation + p * t.translation;
        node = parent;
    }
    out = t;
    return true;
}
