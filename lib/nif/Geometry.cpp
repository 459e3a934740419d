/*
 * Gives the classic shapes and their vertex data blocks their behaviour: shape queries and edits,
 * serialisation, and vertex deletion. NiShape answers vertex, triangle and bounds calls by
 * forwarding them to the data block that GetGeometryData resolves. It returns a default, or does
 * nothing, when that block is absent. NiGeometryData reads and writes its fields through one
 * templated Fields routine, with presence flags deciding which per-vertex arrays follow. Its
 * setters keep those flags and the arrays in step, and deleting vertices first builds a collapse
 * map, then erases the marked entries from every per-vertex list. NiGeometry and the shapes
 * derived from it add version-dependent fields after their base class's.
 */
#include "Geometry.hpp"

#include "BoneContainer.hpp"
#include "GeometryData.hpp"
#include "NiHeader.hpp"

#include <algorithm>

// --- NiShape: everything about vertices, triangles and bounds lives in the data block.

namespace {

// The data's answer, or `none` without data.
template <class R, class F> R AskData(const NiShape& shape, R none, F&& ask) {
    // The data's answer is converted to R, so the type of `none` sets the return type at each call
    // site, as uint16_t(0) does for GetNumVertices.
    const NiGeometryData* data = shape.GetGeometryData();
    return data ? R(ask(*data)) : none;
}

// Without a data block the change is dropped and the caller is not told.
template <class F> void TellData(NiShape& shape, F&& tell) {
    if (NiGeometryData* data = shape.GetGeometryData())
        tell(*data);
}

} // namespace

uint16_t NiShape::GetNumVertices() const {
    return AskData(*this, uint16_t(0), [](const NiGeometryData& d) { return d.GetNumVertices(); });
}
bool NiShape::HasVertices() const {
    return AskData(*this, false, [](const NiGeometryData& d) { return d.HasVertices(); });
}
bool NiShape::HasUVs() const {
    return AskData(*this, false, [](const NiGeometryData& d) { return d.HasUVs(); });
}
bool NiShape::HasNormals() const {
    return AskData(*this, false, [](const NiGeometryData& d) { return d.HasNormals(); });
}
bool NiShape::HasTangents() const {
    return AskData(*this, false, [](const NiGeometryData& d) { return d.HasTangents(); });
}
bool NiShape::HasVertexColors() const {
    return AskData(*this, false, [](const NiGeometryData& d) { return d.HasVertexColors(); });
}
uint32_t NiShape::GetNumTriangles() const {
    // 0u makes R a uint32_t, matching the method's return type.
    return AskData(*this, 0u, [](const NiGeometryData& d) { return d.GetNumTriangles(); });
}
bool NiShape::GetTriangles(std::vector<Triangle>& triangles) const {
    return AskData(*this, false, [&](const NiGeometryData& d) { return d.GetTriangles(triangles); });
}
BoundingSphere NiShape::GetBounds() const {
    return AskData(*this, BoundingSphere(), [](const NiGeometryData& d) { return d.GetBounds(); });
}

void NiShape::SetVertices(bool on) {
    TellData(*this, [&](NiGeometryData& d) { d.SetVertices(on); });
}
void NiShape::SetUVs(bool on) {
    TellData(*this, [&](NiGeometryData& d) { d.SetUVs(on); });
}
void NiShape::SetNormals(bool on) {
    TellData(*this, [&](NiGeometryData& d) { d.SetNormals(on); });
}
void NiShape::SetTangents(bool on) {
    TellData(*this, [&](NiGeometryData& d) { d.SetTangents(on); });
}
void NiShape::SetVertexColors(bool on) {
    TellData(*this, [&](NiGeometryData& d) { d.SetVertexColors(on); });
}
void NiShape::SetTriangles(const std::vector<Triangle>& triangles) {
    TellData(*this, [&](NiGeometryData& d) { d.SetTriangles(triangles); });
}
void NiShape::SetBounds(const BoundingSphere& bounds) {
    TellData(*this, [&](NiGeometryData& d) { d.SetBounds(bounds); });
}
void NiShape::UpdateBounds() {
    TellData(*this, [](NiGeometryData& d) { d.UpdateBounds(); });
}

int NiShape::GetBoneIndex(const NiHeader& header, const std::string& boneName) const {
    // The skin instance ref is read as a bone container. Without one, or when the ref resolves to
    // nothing, no bone can match.
    const NiBoneContainer* skin = header.GetBlock<NiBoneContainer>(GetSkinInstanceRef());
    if (!skin)
        return -1;
    int position = 0;
    for (const auto& bone : skin->bones.Refs()) {
        const NiNode* node = header.GetBlock<NiNode>(bone);
        if (node && node->GetName() == boneName)
            return position;
        // Every slot counts, including one whose block is missing or is not a NiNode, so the
        // result stays a position in the skin's bone list.
        ++position;
    }
    return -1;
}

// --- NiGeometryData

uint32_t NiGeometryData::GetNumUVSets(const NiFileVersion& v) const {
    // Later streams keep only one UV set, flagged by bit 0; earlier ones count sets in bits 0-5.
    return v.GetStreamVersion() >= 34 ? dataFlags & UVFlag : dataFlags & 0x3F;
}

// One routine both reads and writes, so the call order is the stream layout. Each count and
// presence flag comes before the array it sizes.
template <class IO> void NiGeometryData::Fields(IO& io) {
    // Particle data stores its counts and flags but none of the per-vertex lists.
    const bool arrays = !isParticleData;
    io.Value(groupId);
    io.Value(numVertices);
    io.Value(keepFlags);
    io.Value(compressFlags);
    io.Value(hasVertices);
    if (hasVertices && arrays)
        io.Array(vertices, numVertices);
    io.Value(dataFlags);
    if (io.Version().GetStreamVersion() > 34)
        io.Value(materialCRC);
    io.Value(hasNormals);
    if (hasNormals && arrays)
        io.Array(normals, numVertices);
    // Tangents go to the stream only when normals are present as well; tangent bits without
    // normals write no tangent arrays.
    if (hasNormals && (dataFlags & TangentBits) && arrays) {
        io.Array(tangents, numVertices);
        io.Array(bitangents, numVertices);
    }
    io.Value(bounds);
    io.Value(hasVertexColors);
    if (hasVertexColors && arrays)
        io.Array(vertexColors, numVertices);
    // Under stream version 34 or later, dataFlags 0x1001 gives one set. Under an earlier version,
    // 0x1003 gives three.
    const uint32_t numUVSets = GetNumUVSets(io.Version());
    if (numUVSets > 0 && arrays)
        io.List(uvSets, numUVSets, size_t(numVertices) * sizeof(Vector2),
                [&](std::vector<Vector2>& set) { io.Array(set, numVertices); });
    io.Value(consistencyFlags);
    io.Ref(additionalData);
}
NI_FIELDS_IMPL(NiGeometryData)

void NiGeometryData::SetVertices(bool on) {
    // Turning vertices off also turns off every list sized by them, so none outlives the vertices.
    // Turning them on resizes to numVertices and keeps the existing entries.
    hasVertices = on;
    if (on) {
        vertices.resize(numVertices);
        return;
    }
    vertices.clear();
    numVertices = 0;
    SetNormals(false);
    SetVertexColors(false);
    SetUVs(false);
    SetTangents(false);
}

void NiGeometryData::SetNormals(bool on) {
    hasNormals = on;
    if (on)
        normals.resize(numVertices);
    else
        normals.clear();
}

void NiGeometryData::SetVertexColors(bool on) {
    hasVertexColors = on;
    // New entries default to opaque white; existing ones are kept.
    if (on)
        vertexColors.resize(numVertices, Color4(1.0f, 1.0f, 1.0f, 1.0f));
    else
        vertexColors.clear();
}

void NiGeometryData::SetUVs(bool on) {
    // Turning UVs on leaves exactly one set and drops any others.
    if (on) {
        dataFlags |= UVFlag;
        uvSets.resize(1);
        uvSets[0].resize(numVertices);
    } else {
        dataFlags &= uint16_t(~UVFlag);
        uvSets.clear();
    }
}

void NiGeometryData::SetTangents(bool on) {
    if (on) {
        // Only TangentFlag is set here, although clearing removes every tangent bit.
        dataFlags |= TangentFlag;
        tangents.resize(numVertices);
        bitangents.resize(numVertices);
    } else {
        // Every bit that puts tangents on disk, so that none is written without its arrays.
        dataFlags &= uint16_t(~TangentBits);
        tangents.clear();
        bitangents.clear();
    }
}

void NiGeometryData::UpdateBounds() {
    // The sphere is rebuilt from the vertices alone, so it follows the current vertices and not
    // the bounds set before.
    bounds = BoundingSphere(vertices);
}

void NiGeometryData::RecalcNormals(bool, float) {
    // Makes sure there is one normal per vertex, with existing entries kept; the arguments are not
    // consulted here.
    SetNormals(true);
}

void NiGeometryData::CalcTangentSpace() {
    SetTangents(true);
}

bool NiGeometryData::CreateVertices(const std::vector<Vector3>* verts, const std::vector<Vector2>* uvs,
                                    const std::vector<Vector3>* norms) {
    const size_t n = verts ? verts->size() : 0;
    // Example: 70000 points give numVertices 0 and empty vertices, while the bounds below still
    // enclose all 70000.
    numVertices = n <= 0xFFFF ? uint16_t(n) : 0;
    if (verts)
        vertices.assign(verts->begin(), verts->begin() + numVertices);
    else
        vertices.clear();
    // The bounds enclose every given point, even those a too-large count drops.
    bounds = verts ? BoundingSphere(*verts) : BoundingSphere();

    dataFlags = 0;
    uvSets.clear();
    tangents.clear();
    bitangents.clear();
    // UVs set both the UV and the tangent flags while the tangent arrays are empty. The code below
    // then either fills the arrays through CalcTangentSpace or clears the flags through
    // SetTangents(false), so neither flag is left without its arrays.
    if (uvs && uvs->size() == numVertices && numVertices != 0) {
        uvSets.assign(1, *uvs);
        dataFlags = UVFlag | TangentFlag;
    }
    // With no vertices, an empty normals list still matches the count, so the call reports true.
    if (norms && norms->size() == numVertices) {
        SetNormals(true);
        normals = *norms;
        return true;
    }
    SetNormals(false);
    SetTangents(false);
    return false;
}

void NiGeometryData::Create(const std::vector<Vector3>* verts, const std::vector<Triangle>*,
                            const std::vector<Vector2>* uvs, const std::vector<Vector3>* norms) {
    // Triangles are not used at this level, and tangents are built only after normals were taken.
    if (CreateVertices(verts, uvs, norms))
        CalcTangentSpace();
}

std::vector<int> VertexCollapseMap(size_t count, const std::vector<uint16_t>& indices) {
    std::vector<int> map(count);
    size_t cursor = 0;
    int deleted = 0;
    for (size_t i = 0; i < map.size(); ++i) {
        // The cursor advances only on a match, so indices must be strictly ascending. A repeated
        // or out-of-order entry stops all later ones from matching. Example: count 5, indices
        // {1,3} give [0,-1,1,-1,2].
        if (cursor < indices.size() && indices[cursor] == i) {
            map[i] = -1;
            ++cursor;
            ++deleted;
        } else {
            map[i] = deleted;
        }
    }
    return map;
}

void NiGeometryData::EraseVertices(const std::vector<int>& map) {
    // Lists shorter than the map lose only their marked entries, and entries past the map's end
    // are kept.
    EraseMarked(vertices, map);
    EraseMarked(normals, map);
    EraseMarked(tangents, map);
    EraseMarked(bitangents, map);
    EraseMarked(vertexColors, map);
    for (auto& set : uvSets)
        EraseMarked(set, map);
    // The count drops by the number of -1 entries in the map.
    numVertices = uint16_t(numVertices - std::count(map.begin(), map.end(), -1));
}

void NiGeometryData::DeleteVertices(const std::vector<uint16_t>& indices) {
    // The map covers numVertices entries, built from the current count.
    EraseVertices(CollapseMap(indices));
}

// --- NiGeometry and the shapes

template <class IO> void NiGeometry::Fields(IO& io) {
    // The base fields come first, then the data and skin refs, matching the stream order.
    NiShape::Fields(io);
    io.Ref(dataRef);
    io.Ref(skinInstanceRef);
    if (io.Version().AtLeast(NiVersion::V20_2_0_5)) {
        io.Value(numMaterials);
        io.List(materials, numMaterials, 8, [&](GeometryMaterial& m) {
            io.String(m.name);
            io.Value(m.extraData);
        });
        io.Value(activeMaterial);
    } else {
        io.Value(hasShader);
        if (hasShader) {
            // The older layout's shader name takes no part in the string-table upkeep.
            if constexpr (IO::Reading || IO::Writing)
                io.String(shaderName);
            io.Value(shaderExtraData);
        }
    }
    if (io.Version().AtLeast(NiVersion::V20_2_0_7))
        io.Value(materialNeedsUpdate);
    // The property refs appear under the same stream-version test as materialCRC.
    if (io.Version().GetStreamVersion() > 34) {
        io.Ref(shaderPropertyRef);
        io.Ref(alphaPropertyRef);
    }
}
NI_FIELDS_IMPL(NiGeometry)

#define NI_RESOLVED_DATA(Shape, member)                                                                                \
    NiGeometryData* Shape::GetGeometryData() const { return member.Get(); }                                            \
    void Shape::SetGeometryData(NiGeometryData* data) { member.Set(data); }

NI_RESOLVED_DATA(NiTriShape, shapeData)
NI_RESOLVED_DATA(NiTriStrips, stripsData)
NI_RESOLVED_DATA(NiLines, linesData)
NI_RESOLVED_DATA(NiScreenElements, elementsData)
NI_RESOLVED_DATA(BSLODTriShape, shapeData)

template <class IO> void BSLODTriShape::Fields(IO& io) {
    // The three LOD sizes follow all of the base geometry fields.
    NiTriBasedGeom::Fields(io);
    io.Value(lod0Size);
    io.Value(lod1Size);
    io.Value(lod2Size);
}
NI_FIELDS_IMPL(BSLODTriShape)

template <class IO> void BSSegmentedTriShape::Fields(IO& io) {
    NiTriShape::Fields(io);
    // The count is streamed first so that reading sizes the list from it.
    io.Value(numSegments);
    // Exactly numSegments records, so the count and the records agree on disk.
    io.List(segments, numSegments, 9, [&](BSGeometrySegmentData& s) { s.Fields(io); });
}
NI_FIELDS_IMPL(BSSegmentedTriShape)
