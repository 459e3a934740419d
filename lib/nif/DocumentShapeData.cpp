// Reading and writing a shape's vertex arrays and skin through the document,
// the same way for classic shapes (arrays in their data block) and for
// packed-vertex shapes (arrays in their vertices).

#include "NifDocument.hpp"

#include "GeometryData.hpp"
#include "PackedShapes.hpp"
#include "Shaders.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The data block of a classic shape; null for any other shape.
NiGeometryData* ClassicData(const NiHeader& header, NiShape* shape) {
    // A null shape fails this cast as well, so callers that pass a name lookup's result, which may
    // be null, get null here and then fail the packed cast below too, ending in nullptr or a
    // no-op.
    if (!dynamic_cast<NiTriBasedGeom*>(shape))
        return nullptr;
    // The shape's data reference is resolved as NiGeometryData; a shape whose reference does not
    // resolve to such a block also yields null.
    return header.GetBlock<NiGeometryData>(shape->GetDataRef());
}

} // namespace

// Classic shapes are tried first and answer with their data block's own vector, so writes through
// the pointer change the shape; packed shapes answer with whatever UpdateRawVertices returns.
std::vector<Vector3>* NifDocument::GetShapePositions(NiShape* shape) {
    if (NiGeometryData* data = ClassicData(header, shape))
        return &data->vertices;
    if (auto* packed = dynamic_cast<BSTriShape*>(shape))
        return packed->UpdateRawVertices();
    return nullptr;
}

// The swap flag is passed on only for packed shapes; a classic data block's normals come back as
// stored.
std::vector<Vector3>* NifDocument::GetShapeNormals(NiShape* shape, bool swap) {
    if (NiGeometryData* data = ClassicData(header, shape))
        return &data->normals;
    if (auto* packed = dynamic_cast<BSTriShape*>(shape))
        return packed->UpdateRawNormals(swap);
    return nullptr;
}

std::vector<Vector2>* NifDocument::GetShapeUvs(NiShape* shape) {
    // Only the first UV set of a classic shape is exposed, and null means the block has no set at
    // all.
    if (NiGeometryData* data = ClassicData(header, shape))
        return data->uvSets.empty() ? nullptr : &data->uvSets[0];
    if (auto* packed = dynamic_cast<BSTriShape*>(shape))
        return packed->UpdateRawUvs();
    return nullptr;
}

// Looked up by name rather than by pointer; an unknown name gives null through the checks below.
std::vector<Color4>* NifDocument::GetShapeColors(const std::string& shapeName) {
    NiShape* shape = FindBlockByName<NiShape>(shapeName);
    if (NiGeometryData* data = ClassicData(header, shape))
        return &data->vertexColors;
    if (auto* packed = dynamic_cast<BSTriShape*>(shape))
        return packed->UpdateRawColors();
    return nullptr;
}

bool NifDocument::CopyShapePositions(NiShape* shape, std::vector<Vector3>& out) {
    // Cleared before any check, so every failing path leaves out empty.
    out.clear();
    const std::vector<Vector3>* positions = GetShapePositions(shape);
    if (!positions)
        return false;
    // For a packed shape the copy stops at the shape's vertex count even when the raw array is
    // longer: 10 raw positions with 8 vertices copies 8.
    const size_t n = dynamic_cast<BSTriShape*>(shape) ? std::min<size_t>(positions->size(), shape->GetNumVertices())
                                                      : positions->size();
    out.assign(positions->begin(), positions->begin() + long(n));
    return true;
}

bool NifDocument::CopyShapeUvs(NiShape* shape, std::vector<Vector2>& out) {
    // Unlike CopyShapePositions, out is left untouched when the shape has no UVs.
    const std::vector<Vector2>* uvs = GetShapeUvs(shape);
    if (!uvs)
        return false;
    out = *uvs;
    return true;
}

void NifDocument::SetShapePositions(NiShape* shape, const std::vector<Vector3>& positions) {
    // The list must match the vertex count exactly; any other size, or a null shape, silently
    // changes nothing.
    if (!shape || positions.size() != shape->GetNumVertices())
        return;
    if (NiGeometryData* data = ClassicData(header, shape)) {
        data->vertices = positions;
    } else if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        // Packed shapes are written vertex by vertex, never past vertexData, so other per-vertex
        // fields are kept.
        for (size_t i = 0; i < positions.size() && i < packed->vertexData.size(); ++i)
            packed->vertexData[i].vert = positions[i];
    }
}

void NifDocument::SetShapeVertexPosition(NiShape* shape, const Vector3& position, int index) {
    // Negative or too-large indices do nothing, and the second bound check below guards arrays
    // shorter than the reported count.
    if (!shape || index < 0 || index >= shape->GetNumVertices())
        return;
    if (NiGeometryData* data = ClassicData(header, shape)) {
        if (size_t(index) < data->vertices.size())
            data->vertices[index] = position;
    } else if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        if (size_t(index) < packed->vertexData.size())
            packed->vertexData[index].vert = position;
    }
}

void NifDocument::SetShapeUvs(NiShape* shape, const std::vector<Vector2>& uvs) {
    if (!shape || uvs.size() != shape->GetNumVertices())
        return;
    if (NiGeometryData* data = ClassicData(header, shape)) {
        // A classic block with no UV set gets one created first, since uvSets[0] is written
        // directly.
        if (data->uvSets.empty())
            data->SetUVs(true);
        data->uvSets[0] = uvs;
    } else if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        for (size_t i = 0; i < uvs.size() && i < packed->vertexData.size(); ++i)
            packed->vertexData[i].uv = uvs[i];
    }
}

// Packed shapes get the list as is with no size check here; only classic shapes require at least
// one normal per vertex.
void NifDocument::SetShapeNormals(NiShape* shape, const std::vector<Vector3>& normals) {
    if (NiGeometryData* data = ClassicData(header, shape)) {
        // One normal per vertex is needed; a shorter list would be read past.
        if (normals.size() < data->GetNumVertices())
            return;
        data->SetNormals(true);
        // SetNormals(true) sizes the array before the copy; a longer list is cut to it, so 12
        // normals for 10 vertices copies the first 10.
        std::copy_n(normals.begin(), data->normals.size(), data->normals.begin());
    } else if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        packed->SetNormals(normals);
    }
}

void NifDocument::SetShapeColors(const std::string& shapeName, const std::vector<Color4>& colors) {
    NiShape* shape = FindBlockByName<NiShape>(shapeName);
    if (!shape || colors.size() != shape->GetNumVertices())
        return;
    if (NiGeometryData* data = ClassicData(header, shape)) {
        // Colors are switched on first so the array exists; the min below keeps the copy inside
        // it.
        data->SetVertexColors(true);
        std::copy_n(colors.begin(), std::min(colors.size(), data->vertexColors.size()), data->vertexColors.begin());
    } else if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        packed->SetVertexColors(true);
        for (size_t i = 0; i < colors.size() && i < packed->vertexData.size(); ++i)
            PackColor(colors[i], packed->vertexData[i].colors);
    }
}

void NifDocument::InvertShapeUvs(NiShape* shape, bool u, bool v) {
    // Each axis flips independently around 1: u = 0.25 becomes 0.75, and a false flag leaves that
    // axis alone.
    auto invert = [&](Vector2& uv) {
        if (u)
            uv.u = 1.0f - uv.u;
        if (v)
            uv.v = 1.0f - uv.v;
    };
    if (NiGeometryData* data = ClassicData(header, shape)) {
        if (!data->uvSets.empty())
            std::for_each(data->uvSets[0].begin(), data->uvSets[0].end(), invert);
    } else if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        // Every entry of vertexData is flipped, not only the first numVertices.
        for (PackedVertex& vertex : packed->vertexData)
            invert(vertex.uv);
    }
}

// order[k] names the old triangle placed at position k; strip shapes are refused before any
// triangles are read.
bool NifDocument::ReorderShapeTriangles(NiShape* shape, const std::vector<uint32_t>& order) {
    if (!shape || shape->HasType<NiTriStrips>())
        return false;
    std::vector<Triangle> triangles;
    if (!shape->GetTriangles(triangles) || order.size() != triangles.size())
        return false;
    std::vector<Triangle> reordered;
    reordered.reserve(order.size());
    // Out-of-range entries are dropped, which makes the size check below fail, so the shape is
    // left unchanged; repeated entries are not rejected, so {0,0,2} gives triangles 0, 0, 2.
    for (const uint32_t p : order)
        if (p < triangles.size())
            reordered.push_back(triangles[p]);
    if (reordered.size() != triangles.size())
        return false;
    shape->SetTriangles(reordered);
    return true;
}

void NifDocument::RecalcShapeNormals(NiShape* shape, bool smooth, float smoothingAngle) {
    if (!shape)
        return;
    const NiFileVersion& v = header.Version();
    // Only in the stream-83 and stream-100 layouts does a shader with model-space normals stop the
    // recalculation; other versions always recalculate.
    if (v.IsStream83() || v.IsStream100()) {
        if (const NiShader* shader = FindShaderProperty(shape); shader && shader->GetModelSpaceNormalsFlag())
            return;
    }
    if (NiGeometryData* data = ClassicData(header, shape))
        data->RecalcNormals(smooth, smoothingAngle);
    else if (auto* packed = dynamic_cast<BSTriShape*>(shape))
        packed->RecalcNormals(smooth, smoothingAngle);
}

void NifDocument::RecalcShapeTangents(NiShape* shape) {
    // Shapes that are neither classic nor packed get no tangents.
    if (NiGeometryData* data = ClassicData(header, shape))
        data->CalcTangentSpace();
    else if (auto* packed = dynamic_cast<BSTriShape*>(shape))
        packed->CalcTangentSpace();
}

void NifDocument::UpdateShapeBoundsByName(const std::string& shapeName) {
    if (NiShape* shape = FindBlockByName<NiShape>(shapeName))
        shape->UpdateBounds();
}

void NifDocument::ResetConsistencyFlags(const std::string& shapeName) {
    // Any shape whose data reference resolves to a geometry data block has its consistency flags
    // zeroed; no classic-shape check is made here.
    if (NiShape* shape = FindBlockByName<NiShape>(shapeName))
        if (auto* data = header.GetBlock<NiGeometryData>(shape->GetDataRef()))
            data->consistencyFlags = 0;
}

// Returns 0 on success, 1 when the shape has no positions, 2 when target is null, 3 when the
// counts differ; out is cleared in every case.
int NifDocument::ComputePositionDiff(NiShape* shape, const std::vector<Vector3>* target,
                                     std::unordered_map<uint16_t, Vector3>& out, float scale) {
    out.clear();
    const std::vector<Vector3>* positions = GetShapePositions(shape);
    if (!positions)
        return 1;
    if (!target)
        return 2;
    if (target->size() != positions->size())
        return 3;
    // The index cap keeps every key inside uint16_t, so vertices past 65535 are never compared.
    for (size_t i = 0; i < positions->size() && i <= 0xFFFF; ++i) {
        // The scale applies to the target only: target (1,0,0), scale 2 and current (1,0,0) gives
        // (1,0,0).
        const Vector3 d = (*target)[i] * scale - (*positions)[i];
        if (!d.IsZero(true))
            out[uint16_t(i)] = d;
    }
    return 0;
}

// Same return codes as ComputePositionDiff, but here the scale multiplies the difference, and each
// diff is a Vector3 with z set to 0.
int NifDocument::ComputeUvDiff(NiShape* shape, const std::vector<Vector2>* target,
                               std::unordered_map<uint16_t, Vector3>& out, float scale) {
    out.clear();
    const std::vector<Vector2>* uvs = GetShapeUvs(shape);
    if (!uvs)
        return 1;
    if (!target)
        return 2;
    if (target->size() != uvs->size())
        return 3;
    for (size_t i = 0; i < uvs->size() && i <= 0xFFFF; ++i) {
        // Target (0.5,0.5), current (0.25,0.5), scale 2 gives (0.5, 0, 0).
        const Vector3 d{((*target)[i].u - (*uvs)[i].u) * scale, ((*target)[i].v - (*uvs)[i].v) * scale, 0.0f};
        if (!d.IsZero(true))
            out[uint16_t(i)] = d;
    }
    return 0;
}

// ---------------------------------------------------------------- skin

int NifDocument::GetShapeBoneNames(NiShape* shape, std::vector<std::string>& out) const {
    out.clear();
    const auto* bones = shape ? header.GetBlock<NiBoneContainer>(shape->GetSkinInstanceRef()) : nullptr;
    if (!bones)
        return 0;
    // References that do not resolve to a node are skipped, so the count can be lower than
    // GetShapeBoneIndices gives for the same shape.
    for (const auto& ref : bones->bones.Refs())
        if (const auto* node = header.GetBlock<NiNode>(ref.index))
            out.push_back(node->GetName());
    return int(out.size());
}

int NifDocument::GetShapeBoneIndices(NiShape* shape, std::vector<int>& out) const {
    out.clear();
    const auto* bones = shape ? header.GetBlock<NiBoneContainer>(shape->GetSkinInstanceRef()) : nullptr;
    if (!bones)
        return 0;
    // All indices are returned as stored, including any that resolve to no block.
    out = bones->bones.GetIndices();
    return int(out.size());
}

void NifDocument::SetShapeBoneIndices(NiShape* shape, const std::vector<int>& indices) {
    // A shape with no skin reference is left alone; otherwise the bone list is rebuilt from
    // indices in order.
    if (!shape || shape->GetSkinInstanceRef() == -1)
        return;
    BSSkinBoneData* boneData = nullptr;
    // Bone data is looked up only for packed shapes with a BSSkinInstance.
    if (shape->HasType<BSTriShape>())
        if (const auto* skin = header.GetBlock<BSSkinInstance>(shape->GetSkinInstanceRef()))
            boneData = header.GetBlock<BSSkinBoneData>(skin->boneData.index);
    auto* container = header.GetBlock<NiBoneContainer>(shape->GetSkinInstanceRef());
    if (!container)
        return;
    container->bones.Clear();
    // When the count changes, every per-bone record is replaced by a default one, not only the
    // added ones; an equal count keeps existing records.
    if (boneData && boneData->numBones != indices.size()) {
        boneData->bones.assign(indices.size(), BSSkinBoneRecord{});
        boneData->numBones = uint32_t(indices.size());
    }
    for (const int index : indices)
        container->bones.AddBlockRef(index);
    // A classic skin's data is resized the same way, under the same count rule.
    if (const auto* skin = dynamic_cast<NiSkinInstance*>(container))
        if (auto* data = header.GetBlock<NiSkinData>(skin->skinData.index); data && data->numBones != indices.size()) {
            data->bones.assign(indices.size(), SkinBoneRecord{});
            data->numBones = uint32_t(indices.size());
        }
}

void NifDocument::ReplaceShapeBoneRef(const std::string& shapeName, int from, int to) {
    NiShape* shape = FindBlockByName<NiShape>(shapeName);
    auto* container = shape ? header.GetBlock<NiBoneContainer>(shape->GetSkinInstanceRef()) : nullptr;
    if (!container)
        return;
    // Only the first reference equal to from is changed; later duplicates keep pointing at from.
    for (auto& ref : container->bones.Refs()) {
        if (ref.index == from) {
            ref.index = to;
            return;
        }
    }
}

namespace {

// The transform and bounds of bone b of a shape's skin (b = -1: the skin
// transform of a classic skin); both null when the skin has no such record.
struct BoneRecord {
    MatTransform* transform = nullptr;
    BoundingSphere* bounds = nullptr;
};

BoneRecord FindBoneRecord(const NiHeader& header, NiShape* shape, int bone) {
    if (!shape)
        return {};
    // A BS skin answers only real bone indices; bone -1 skips this branch and is answered only by
    // a classic skin's skinTransform.
    if (const auto* bsSkin = header.GetBlock<BSSkinInstance>(shape->GetSkinInstanceRef()); bsSkin && bone != -1) {
        auto* data = header.GetBlock<BSSkinBoneData>(bsSkin->boneData.index);
        // Both numBones and the real record count are checked, so a bone count larger than the
        // stored records cannot index past them.
        if (!data || bone < 0 || uint32_t(bone) >= data->numBones || size_t(bone) >= data->bones.size())
            return {};
        return {&data->bones[bone].transform, &data->bones[bone].bounds};
    }
    const auto* skin = header.GetBlock<NiSkinInstance>(shape->GetSkinInstanceRef());
    auto* data = skin ? header.GetBlock<NiSkinData>(skin->skinData.index) : nullptr;
    if (!data)
        return {};
    if (bone == -1)
        return {&data->skinTransform, nullptr};
    if (bone < 0 || uint32_t(bone) >= data->numBones || size_t(bone) >= data->bones.size())
        return {};
    return {&data->bones[bone].boneTransform, &data->bones[bone].bounds};
}

} // namespace

bool NifDocument::GetShapeBoneTransform(NiShape* shape, int bone, MatTransform& out) {
    const BoneRecord record = FindBoneRecord(header, shape, bone);
    if (!record.transform)
        return false;
    out = *record.transform;
    return true;
}

bool NifDocument::SetShapeBoneTransform(NiShape* shape, int bone, const MatTransform& transform) {
    const BoneRecord record = FindBoneRecord(header, shape, bone);
    if (!record.transform)
        return false;
    *record.transform = transform;
    return true;
}

bool NifDocument::GetBoneTransformByName(NiShape* shape, const std::string& boneName, MatTransform& out) {
    if (!shape)
        return false;
    // An empty name asks for the classic skin transform rather than a bone.
    const int bone = boneName.empty() ? -1 : shape->GetBoneIndex(header, boneName);
    return GetShapeBoneTransform(shape, bone, out);
}

bool NifDocument::GetShapeBoneBounds(NiShape* shape, int bone, BoundingSphere& out) {
    const BoneRecord record = FindBoneRecord(header, shape, bone);
    // Fails for bone -1 too, since that record carries no bounds.
    if (!record.bounds)
        return false;
    out = *record.bounds;
    return true;
}

bool NifDocument::SetShapeBoneBounds(const std::string& shapeName, int bone, const BoundingSphere& bounds) {
    // The shape is found by name, and an unknown name makes FindBoneRecord return an empty record.
    const BoneRecord record = FindBoneRecord(header, FindBlockByName<NiShape>(shapeName), bone);
    if (!record.bounds)
        return false;
    *record.bounds = bounds;
    return true;
}

int NifDocument::GetBoneVertexWeights(NiShape* shape, int bone, std::unordered_map<uint16_t, float>& out) {
    out.clear();
    // Packed shapes are scanned through all four slots of each vertex up to numVertices; zero
    // weights are skipped, and emplace keeps the first weight if a vertex lists the same bone
    // twice.
    if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        for (size_t i = 0; i < packed->numVertices && i < packed->vertexData.size(); ++i) {
            const PackedVertex& v = packed->vertexData[i];
            for (int j = 0; j < 4; ++j)
                if (v.weightBones[j] == bone && v.weights[j] != 0.0f)
                    out.emplace(uint16_t(i), v.weights[j]);
        }
        return int(out.size());
    }
    const auto* skin = shape ? header.GetBlock<NiSkinInstance>(shape->GetSkinInstanceRef()) : nullptr;
    const auto* data = skin ? header.GetBlock<NiSkinData>(skin->skinData.index) : nullptr;
    // Classic weights come from the bone's own record; weights below 1e-4 are left out.
    if (!data || bone < 0 || uint32_t(bone) >= data->numBones || size_t(bone) >= data->bones.size())
        return 0;
    for (const SkinVertexWeight& w : data->bones[bone].vertexWeights)
        // Copies: emplace would bind references to the packed record's misaligned fields.
        if (const float weight = w.weight; weight >= 1e-4f)
            out.emplace(uint16_t(w.index), weight);
    return int(out.size());
}

int NifDocument::SetBoneVertexWeights(const std::string& shapeName, int bone,
                                      const std::unordered_map<uint16_t, float>& weights) {
    // Only classic skins are written; a packed shape's skin reference does not give NiSkinData
    // here, so 0 is returned.
    NiShape* shape = FindBlockByName<NiShape>(shapeName);
    const auto* skin = shape ? header.GetBlock<NiSkinInstance>(shape->GetSkinInstanceRef()) : nullptr;
    auto* data = skin ? header.GetBlock<NiSkinData>(skin->skinData.index) : nullptr;
    if (!data || bone < 0 || uint32_t(bone) >= data->numBones || size_t(bone) >= data->bones.size())
        return 0;
    SkinBoneRecord& record = data->bones[bone];
    // Existing weights are replaced wholesale; the new list follows the map's unspecified order,
    // and entries below 1e-4 are dropped.
    record.vertexWeights.clear();
    for (const auto& [index, weight] : weights)
        if (weight >= 1e-4f)
            record.vertexWeights.push_back({index, weight});
    record.numVertices = uint16_t(record.vertexWeights.size());
    return int(record.vertexWeights.size());
}

int NifDocument::SetVertexBoneWeights(const std::string& shapeName, uint16_t vertex,
                                      const std::vector<uint8_t>& boneIndices, const std::vector<float>& weights) {
    // Only packed shapes are handled; the vertex must lie inside vertexData.
    auto* packed = dynamic_cast<BSTriShape*>(FindBlockByName<NiShape>(shapeName));
    if (!packed || vertex >= packed->vertexData.size())
        return 0;
    PackedVertex& v = packed->vertexData[vertex];
    // All four slots are zeroed first, so slots not written below stay empty.
    std::fill(std::begin(v.weights), std::end(v.weights), 0.0f);
    std::fill(std::begin(v.weightBones), std::end(v.weightBones), uint8_t(0));
    float sum = 0.0f;
    // The sum covers every entry in weights: weights {3,1} store 0.75 and 0.25.
    for (const float w : weights)
        sum += w;
    // At most four slots exist, and a shorter index or weight list limits the pairs written.
    const size_t n = std::min({weights.size(), boneIndices.size(), size_t(4)});
    for (size_t i = 0; i < n; ++i) {
        v.weightBones[i] = boneIndices[i];
        // Weights that sum to nothing stay nothing rather than dividing by 0.
        v.weights[i] = sum == 0.0f ? 0.0f : weights[i] / sum;
    }
    return int(n);
}

void NifDocument::ClearVertexBoneWeights(const std::string& shapeName) {
    // Every entry of vertexData is cleared; classic shapes are left unchanged.
    if (auto* packed = dynamic_cast<BSTriShape*>(FindBlockByName<NiShape>(shapeName)))
        for (PackedVertex& v : packed->vertexData) {
            std::fill(std::begin(v.weights), std::end(v.weights), 0.0f);
            std::fill(std::begin(v.weightBones), std::end(v.weightBones), uint8_t(0));
        }
}
