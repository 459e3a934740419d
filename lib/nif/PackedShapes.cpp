/*
 * Streams and edits triangle shapes whose vertices are packed records, holding position, UV,
 * packed normal and tangent bytes, colours, weights and eye data. BSTriShape::Fields writes the
 * object header inline, then the counts, then the packed vertices and triangles, reconciling the
 * count fields with what is actually stored. The raw arrays are caches rebuilt from vertexData by
 * the UpdateRaw methods, while edits such as SetNormals, RecalcNormals and CalcTangentSpace pack
 * their results back into the records. CalcDataSizes brings vertexSize, the attribute offsets and
 * dataSize in line with the current flags and counts, which Fields then writes as they stand. The
 * subindex, LOD and dynamic shapes stream extra data after the base fields and extend
 * DeleteVertices to keep it in step.
 */
#include "PackedShapes.hpp"

#include "Normals.hpp"

#include <algorithm>

namespace {

// Subtraction that stops at zero: Less(3, 5) is 0, Less(5, 3) is 2.
uint32_t Less(uint32_t value, uint32_t by) {
    return value > by ? value - by : 0;
}

// (x, y, z) becomes (-x, z, y); applying it twice gives back the input.
Vector3 Swapped(const Vector3& v, bool swap) {
    return swap ? Vector3(-v.x, v.z, v.y) : v;
}

Vector3 UnpackVector(const uint8_t* bytes) {
    return {UnpackDirection(bytes[0]), UnpackDirection(bytes[1]), UnpackDirection(bytes[2])};
}

void PackVector(const Vector3& v, uint8_t* bytes) {
    bytes[0] = PackDirection(v.x);
    bytes[1] = PackDirection(v.y);
    bytes[2] = PackDirection(v.z);
}

// Three half floats per entry on disk, floats in memory.
struct HalfVector3 {
    HalfFloat x, y, z;
};
static_assert(NiRecord<HalfVector3, 6>);

// Writing copies at most count entries into half-float records; reading sizes the float list to
// however many records came back.
template <class IO> void HalfVectors(IO& io, std::vector<Vector3>& list, uint64_t count) {
    std::vector<HalfVector3> halves;
    if constexpr (IO::Writing) {
        halves.resize(std::min<uint64_t>(count, list.size()));
        for (size_t i = 0; i < halves.size(); ++i)
            halves[i] = {list[i].x, list[i].y, list[i].z};
    }
    io.Array(halves, count);
    if constexpr (IO::Reading) {
        list.resize(halves.size());
        for (size_t i = 0; i < halves.size(); ++i)
            list[i] = {float(halves[i].x), float(halves[i].y), float(halves[i].z)};
    }
}

// Counts with no bytes behind them size nothing larger than a 16-bit count could.
constexpr uint32_t MaxUnbackedCount = 0xFFFF;

// The triangle count takes 16 bits on disk for user version 12 and up below stream 130.
bool NarrowTriangleCount(const NiFileVersion& v) {
    return v.GetUserVersion() >= 12 && v.GetStreamVersion() < 130;
}

// The count the file gets: one that does not fit its width is written as 0
// (with no triangles), never cut to its low bits in front of the full list.
uint32_t DiskTriangleCount(uint32_t count, const NiFileVersion& v) {
    return NarrowTriangleCount(v) && count > 0xFFFF ? 0 : count;
}

} // namespace

// --- BSTriShape

template <class IO> void BSTriShape::Fields(IO& io) {
    const NiFileVersion& v = io.Version();
    // The NiAVObject part, inline: 32-bit flags always, no property list.
    NiObjectNET::Fields(io);
    io.Value(flags);
    io.Value(transform.translation);
    io.Value(transform.rotation);
    io.Value(transform.scale);
    io.Ref(collision);
    io.Value(bounds);
    io.Ref(skinInstanceRef);
    io.Ref(shaderPropertyRef);
    io.Ref(alphaPropertyRef);
    io.Value(vertexDesc);

    // The counts as on disk. A skinned shape of these layouts keeps its
    // geometry in the skin partition and writes none of its own (a dynamic
    // one still gives its vertex count).
    uint32_t diskTriangles = DiskTriangleCount(numTriangles, v);
    uint16_t diskVertices = numVertices;
    uint32_t diskDataSize = dataSize;
    if constexpr (IO::Writing) {
        // Only the disk copies are zeroed; the shape's own counts and data stay as they are, and
        // with a zero data size no vertices or triangles are written below.
        if (v.GetUserVersion() >= 12 && v.GetStreamVersion() < 130 && IsSkinned()) {
            diskTriangles = 0;
            diskVertices = IsDynamic() ? numVertices : 0;
            diskDataSize = 0;
        }
    }
    // The 16-bit width matches DiskTriangleCount, so a count over 65535 was already turned to 0
    // here.
    if (NarrowTriangleCount(v))
        io.template As<uint16_t>(diskTriangles);
    else
        io.Value(diskTriangles);
    io.Value(diskVertices);
    io.Value(diskDataSize);
    if constexpr (IO::Reading) {
        numTriangles = diskTriangles;
        numVertices = diskVertices;
        dataSize = diskDataSize;
        // vertexSize comes from the descriptor just read, not from CalcDataSizes.
        vertexSize = vertexDesc.GetVertexSize();
        triangles.clear();
        // An empty data block yields default records and triangles sized from the counts alone;
        // for example, 70000 triangles leave the list empty while numTriangles stays 70000.
        if (dataSize == 0) {
            // Zero records, nothing read. Nothing on disk backs these
            // triangles either: a count no vertex list could index is not allocated.
            vertexData.assign(numVertices, PackedVertex());
            if (numTriangles <= MaxUnbackedCount)
                triangles.resize(numTriangles);
        }
    }

    // Uses the disk counts, so what is written matches the count fields just written; the layout
    // comes from the descriptor and file version.
    if (diskDataSize != 0) {
        PackedVertices(io, vertexData, diskVertices, PackedVertexLayout(vertexDesc, v));
        io.Array(triangles, diskTriangles);
    }

    // Only user version 12 with stream 100 carries this particle block, which reuses the vertex
    // and triangle counts from above.
    if (v.GetUserVersion() == 12 && v.GetStreamVersion() == 100) {
        io.Value(particleDataSize);
        if (particleDataSize != 0) {
            HalfVectors(io, particleVertices, diskVertices);
            HalfVectors(io, particleNormals, diskVertices);
            io.Array(particleTriangles, diskTriangles);
        }
    }
}
NI_FIELDS_IMPL(BSTriShape)

bool BSTriShape::IsDynamic() const {
    return HasType<BSDynamicTriShape>();
}

// Turning positions on sizes the records to numVertices, keeping existing ones; turning them off
// clears every attribute, since they all live in the same records.
void BSTriShape::SetVertices(bool on) {
    if (on) {
        vertexDesc.SetFlag(VF_VERTEX);
        vertexData.resize(numVertices);
        return;
    }
    vertexDesc.RemoveFlag(VF_VERTEX);
    vertexData.clear();
    numVertices = 0;
    SetUVs(false);
    SetNormals(false);
    SetTangents(false);
    SetVertexColors(false);
    SetSkinned(false);
}

void BSTriShape::SetVertexColors(bool on) {
    // Colours are set to 255 only when the attribute is being switched on, so colours already
    // present are left as they are.
    if (on && !HasVertexColors())
        for (PackedVertex& v : vertexData)
            std::fill(std::begin(v.colors), std::end(v.colors), uint8_t(255));
    SetDescFlag(VF_COLORS, on);
}

bool BSTriShape::GetTriangles(std::vector<Triangle>& out) const {
    out = triangles;
    return true;
}

void BSTriShape::SetTriangles(const std::vector<Triangle>& list) {
    triangles = list;
    // The count follows the list, so the two stay equal after every call.
    numTriangles = uint32_t(triangles.size());
}

void BSTriShape::SetFullPrecision(bool on) {
    // Precision is a property of positions, so without them the flag is not touched.
    if (HasVertices())
        SetDescFlag(VF_FULLPREC, on);
}

void BSTriShape::SetVertexData(const std::vector<PackedVertex>& vertices) {
    // The count and the list stay in step: a list a 16-bit count cannot hold is not taken.
    if (vertices.size() <= 0xFFFF)
        vertexData = vertices;
    else
        vertexData.clear();
    // With a 70000-entry input both the list and the count end as 0.
    numVertices = uint16_t(vertexData.size());
}

void BSTriShape::SetNormals(const std::vector<Vector3>& normals) {
    SetNormals(true);
    // rawNormals is rebuilt at full length with zeros, then only entries that have both an input
    // normal and a record are filled and packed.
    rawNormals.assign(numVertices, Vector3());
    const size_t n = std::min({normals.size(), vertexData.size(), rawNormals.size()});
    for (size_t i = 0; i < n; ++i) {
        rawNormals[i] = normals[i];
        PackVector(normals[i], vertexData[i].normal);
    }
}

namespace {

// Rebuilds a raw array: one entry per vertex (zero past the packed list), or
// null when the shape lacks the attribute.
template <class T, class F>
std::vector<T>* Rebuild(std::vector<T>& out, bool has, uint16_t count, const std::vector<PackedVertex>& packed,
                        F&& entry) {
    if (!has)
        return nullptr;
    // The pointer returned is to the member array, valid until the next rebuild or
    // ReleaseRawArrays.
    out.assign(count, T());
    const size_t n = std::min(out.size(), packed.size());
    for (size_t i = 0; i < n; ++i)
        out[i] = entry(packed[i]);
    return &out;
}

} // namespace

std::vector<Vector3>* BSTriShape::UpdateRawVertices() {
    // Positions are always rebuilt, whatever the flags.
    return Rebuild(rawVertices, true, numVertices, vertexData, [](const PackedVertex& p) { return p.vert; });
}

std::vector<Vector3>* BSTriShape::UpdateRawNormals(bool swap) {
    return Rebuild(rawNormals, HasNormals(), numVertices, vertexData,
                   [&](const PackedVertex& p) { return Swapped(UnpackVector(p.normal), swap); });
}

std::vector<Vector3>* BSTriShape::UpdateRawTangents(bool swap) {
    return Rebuild(rawTangents, HasTangents(), numVertices, vertexData,
                   [&](const PackedVertex& p) { return Swapped(UnpackVector(p.tangent), swap); });
}

std::vector<Vector3>* BSTriShape::UpdateRawBitangents(bool swap) {
    return Rebuild(rawBitangents, HasTangents(), numVertices, vertexData, [&](const PackedVertex& p) {
        // The bitangent's x is stored as a full float and only y and z as packed bytes.
        return Swapped(Vector3(p.bitangentX, UnpackDirection(p.bitangentY), UnpackDirection(p.bitangentZ)), swap);
    });
}

std::vector<Vector2>* BSTriShape::UpdateRawUvs() {
    return Rebuild(rawUvs, HasUVs(), numVertices, vertexData, [](const PackedVertex& p) { return p.uv; });
}

std::vector<Color4>* BSTriShape::UpdateRawColors() {
    return Rebuild(rawColors, HasVertexColors(), numVertices, vertexData, [](const PackedVertex& p) {
        const uint8_t* c = p.colors;
        return Color4(UnpackColor(c[0]), UnpackColor(c[1]), UnpackColor(c[2]), UnpackColor(c[3]));
    });
}

void BSTriShape::ReleaseRawArrays() {
    // Swapped with empty ones: clearing keeps the capacity.
    std::vector<Vector3>().swap(rawVertices);
    std::vector<Vector3>().swap(rawNormals);
    std::vector<Vector3>().swap(rawTangents);
    std::vector<Vector3>().swap(rawBitangents);
    std::vector<Vector2>().swap(rawUvs);
    std::vector<Color4>().swap(rawColors);
}

void BSTriShape::UpdateBounds() {
    // Besides the bounds, this refreshes rawVertices from the packed records.
    bounds = BoundingSphere(*UpdateRawVertices());
}

uint32_t BSTriShape::CalcDataSizes(const NiFileVersion& v) {
    vertexSize = 0;
    dataSize = 0;
    // The flags are saved before the offsets are cleared and set back after, so rebuilding the
    // layout leaves the attribute flags unchanged.
    const uint16_t savedFlags = vertexDesc.GetFlags();
    vertexDesc.ClearAttributeOffsets();

    // Sizes in 4-byte units, in attribute order; land data is never laid out.
    const bool fullPrecision = IsFullPrecision() || v.GetStreamVersion() == 100;
    // Example: full-precision positions, UVs, normals and tangents give offsets 0, 16, 20 and 24
    // and a vertexSize of 28; tangents take room only when normals are present too.
    const uint32_t units[VA_COUNT] = {
        HasVertices() ? (fullPrecision ? 4u : 2u) : 0u,
        HasUVs() ? 1u : 0u,
        HasSecondUVs() ? 1u : 0u,
        HasNormals() ? 1u : 0u,
        HasTangents() && HasNormals() ? 1u : 0u,
        HasVertexColors() ? 1u : 0u,
        IsSkinned() ? 3u : 0u,
        0u,
        HasEyeData() ? 1u : 0u,
    };
    for (int k = 0; k < VA_COUNT; ++k) {
        if (units[k] == 0)
            continue;
        vertexDesc.SetAttributeOffset(k, vertexSize);
        vertexSize += units[k] * 4;
    }
    vertexDesc.SetVertexSize(vertexSize);
    vertexDesc.SetFlags(savedFlags);
    // Applied after the flags are restored so the dynamic mark is not overwritten.
    if (IsDynamic())
        vertexDesc.MarkDynamic();

    // What Write puts behind the data-size field: the triangles it writes, too.
    dataSize = uint32_t(numVertices) * vertexSize + DiskTriangleCount(numTriangles, v) * 6u;
    return dataSize;
}

void BSTriShape::Create(const std::vector<Vector3>* verts, const std::vector<Triangle>* tris,
                        const std::vector<Vector2>* uvs, const std::vector<Vector3>* norms) {
    flags = 14;
    const size_t n = verts ? verts->size() : 0;
    // More than 65535 positions leave the shape with no vertices, and so with no triangles either.
    numVertices = n <= 0xFFFF ? uint16_t(n) : 0;
    numTriangles = numVertices != 0 && tris ? uint32_t(tris->size()) : 0;

    vertexData.resize(numVertices);
    // UVs are taken only when there is exactly one per vertex; a list of any other length switches
    // the UV flag off, and a null list leaves the flag as it was.
    const bool withUvs = uvs && uvs->size() == numVertices;
    if (uvs && !withUvs)
        SetUVs(false);
    // Every record is reset apart from its position and UV, with colours set to 255, so the
    // attributes start from known values.
    for (size_t i = 0; i < numVertices; ++i) {
        PackedVertex& p = vertexData[i];
        p.vert = (*verts)[i];
        if (withUvs)
            p.uv = (*uvs)[i];
        p.bitangentX = 0.0f;
        std::fill(std::begin(p.normal), std::end(p.normal), uint8_t(0));
        p.bitangentY = 0;
        p.bitangentZ = 0;
        std::fill(std::begin(p.colors), std::end(p.colors), uint8_t(255));
        std::fill(std::begin(p.weights), std::end(p.weights), 0.0f);
        std::fill(std::begin(p.weightBones), std::end(p.weightBones), uint8_t(0));
        p.eyeData = 0.0f;
    }
    if (tris)
        triangles.assign(tris->begin(), tris->begin() + numTriangles);
    else
        triangles.clear();
    bounds = verts ? BoundingSphere(*verts) : BoundingSphere();

    // Normals are used only when there is one per vertex; tangents then follow, though
    // CalcTangentSpace returns at once if UVs are off.
    if (norms && norms->size() == numVertices) {
        SetNormals(*norms);
        CalcTangentSpace();
    } else {
        SetNormals(false);
        SetTangents(false);
    }
}

void BSTriShape::DeleteVertices(const std::vector<uint16_t>& indices) {
    const std::vector<int> map = VertexCollapseMap(vertexData.size(), indices);
    deletedTriangles.clear();
    EraseMarked(vertexData, map);
    numVertices = uint16_t(vertexData.size());

    // Kept triangles are marked 0 and deleted ones -1 for EraseMarked.
    std::vector<int> triangleMap(triangles.size(), 0);
    // Walking backwards records deleted triangles highest index first, the order ShrinkRange's
    // callers rely on.
    for (size_t i = triangles.size(); i-- > 0;) {
        Triangle& t = triangles[i];
        // A triangle is kept only if all three corners remap; once one fails, the later corners
        // are not remapped, as the triangle is dropped anyway.
        if (RemapCorner(t.i0, map) && RemapCorner(t.i1, map) && RemapCorner(t.i2, map))
            continue;
        deletedTriangles.push_back(uint32_t(i));
        triangleMap[i] = -1;
    }
    EraseMarked(triangles, triangleMap);
    // The count drops by the number removed, stopping at 0.
    numTriangles = Less(numTriangles, uint32_t(deletedTriangles.size()));
}

void BSTriShape::RecalcNormals(bool smooth, float smoothingAngle) {
    UpdateRawVertices();
    // The normals flag is set before packing, so the records carry the attribute.
    SetNormals(true);

    // The working space of the tools: a tenth of the size, y and z swapped, x mirrored.
    std::vector<Vector3> work(rawVertices.size());
    for (size_t i = 0; i < work.size(); ++i) {
        const Vector3& p = rawVertices[i];
        // Example: the position (10, 20, 30) becomes (-1, 3, 2).
        work[i] = Vector3(-0.1f * p.x, 0.1f * p.z, 0.1f * p.y);
    }
    const std::vector<Vector3> normals = CalcVertexNormals(work, triangles, smooth, smoothingAngle);

    rawNormals.resize(normals.size());
    for (size_t i = 0; i < normals.size(); ++i) {
        const Vector3& n = normals[i];
        // (-x, z, y) undoes the swap and the mirror; the scale needs no undoing, since the normals
        // are already unit length.
        rawNormals[i] = Vector3(-n.x, n.z, n.y);
        if (i < vertexData.size())
            PackVector(rawNormals[i], vertexData[i].normal);
    }
}

void BSTriShape::CalcTangentSpace() {
    if (!HasNormals() || !HasUVs())
        return;
    // The normals are unpacked unswapped, in the same space as the positions and UVs they are
    // paired with.
    UpdateRawNormals(false);
    SetTangents(true);
    UpdateRawVertices();
    UpdateRawUvs();

    CalcTangentFrame(rawVertices, rawUvs, rawNormals, triangles, rawTangents, rawBitangents);
    const size_t n = std::min(rawTangents.size(), vertexData.size());
    for (size_t i = 0; i < n; ++i) {
        PackedVertex& p = vertexData[i];
        PackVector(rawTangents[i], p.tangent);
        // x goes in as a full float and y and z as packed bytes, matching how UpdateRawBitangents
        // reads them back.
        p.bitangentX = rawBitangents[i].x;
        p.bitangentY = PackDirection(rawBitangents[i].y);
        p.bitangentZ = PackDirection(rawBitangents[i].z);
    }
}

// --- BSSubIndexTriShape

namespace {

template <class IO> void SegmentTableFields(IO& io, SubIndexSegmentTable& s) {
    io.Value(s.numPrimitives);
    io.Value(s.numSegments);
    io.Value(s.numTotalSegments);
    io.List(s.segments, s.numSegments, 16, [&](BSSITSSegment& seg) {
        io.Value(seg.startIndex);
        io.Value(seg.numPrimitives);
        io.Value(seg.parentArrayIndex);
        io.Value(seg.numSubSegments);
        io.Array(seg.subSegments, seg.numSubSegments);
    });
    // The sub-segment data block exists on disk only when the total segment count exceeds the
    // top-level count.
    if (s.numSegments < s.numTotalSegments) {
        BSSITSSubSegmentData& d = s.subSegmentData;
        io.Value(d.numSegments);
        io.Value(d.numTotalSegments);
        // Sized by the table's own counts, not the shared data's.
        io.Array(d.arrayIndices, s.numSegments);
        io.List(d.dataRecords, s.numTotalSegments, 12, [&](BSSITSSubSegmentDataRecord& r) {
            io.Value(r.userSlotID);
            io.Value(r.material);
            io.Value(r.numData);
            io.Array(r.extraData, r.numData);
        });
        io.Sized(d.ssfFile, 2);
    }
}

// Each deleted triangle (indices before the deletion, highest first) that
// lay inside a range leaves it one shorter.
void ShrinkRange(uint32_t start, uint32_t& count, const std::vector<uint32_t>& deleted) {
    // start counts corners, so start / 3 is the first triangle: with start 30 and count 5 the
    // range is triangles 10 to 14, and deleting triangle 12 leaves 4.
    for (uint32_t t : deleted)
        if (count != 0 && start / 3 <= t && t < start / 3 + count)
            --count;
}

// Each range starts where the one before ends (starts count triangle corners).
template <class T>
void Relayout(std::vector<T>& list, size_t count, uint32_t first, uint32_t T::*start, uint32_t T::*size) {
    // Never lays out more entries than the list holds, whatever the count says.
    count = std::min(count, list.size());
    for (size_t k = 0; k < count; ++k)
        list[k].*start = k == 0 ? first : list[k - 1].*start + 3 * (list[k - 1].*size);
}

} // namespace

template <class IO> void BSSubIndexTriShape::Fields(IO& io) {
    BSTriShape::Fields(io);
    const uint32_t stream = io.Version().GetStreamVersion();
    // dataSize is the member, which reading has just set from disk, so a shape with no geometry
    // data has no segment table.
    if (stream > 129 && dataSize != 0) {
        SegmentTableFields(io, segmentation);
    } else if (stream == 100) {
        io.Value(numSegments);
        io.List(segments, numSegments, 9, [&](BSGeometrySegmentData& s) { s.Fields(io); });
    }
}
NI_FIELDS_IMPL(BSSubIndexTriShape)

void BSSubIndexTriShape::Create(const std::vector<Vector3>* verts, const std::vector<Triangle>* tris,
                                const std::vector<Vector2>* uvs, const std::vector<Vector3>* norms) {
    BSTriShape::Create(verts, tris, uvs, norms);
    // Marked skinned before the default segments are set up.
    SetSkinned(true);
    SetDefaultSegments();
}

void BSSubIndexTriShape::DeleteVertices(const std::vector<uint16_t>& indices) {
    BSTriShape::DeleteVertices(indices);
    // The primitive total loses one per deleted triangle, stopping at 0.
    segmentation.numPrimitives = Less(segmentation.numPrimitives, uint32_t(deletedTriangles.size()));

    for (BSSITSSegment& seg : segmentation.segments) {
        ShrinkRange(seg.startIndex, seg.numPrimitives, deletedTriangles);
        for (BSSITSSubSegment& sub : seg.subSegments)
            ShrinkRange(sub.startIndex, sub.numPrimitives, deletedTriangles);
    }
    // Segments first, so each segment's sub-segments start from its new start.
    std::vector<BSSITSSegment>& segs = segmentation.segments;
    // The layout keeps the first segment's own start and packs the rest behind it.
    Relayout(segs, segmentation.numSegments, segs.empty() ? 0 : segs[0].startIndex, &BSSITSSegment::startIndex,
             &BSSITSSegment::numPrimitives);
    for (size_t k = 0; k < segs.size() && k < segmentation.numSegments; ++k)
        Relayout(segs[k].subSegments, segs[k].numSubSegments, segs[k].startIndex, &BSSITSSubSegment::startIndex,
                 &BSSITSSubSegment::numPrimitives);

    for (BSGeometrySegmentData& s : segments)
        ShrinkRange(s.index, s.numTriangles, deletedTriangles);
    Relayout(segments, numSegments, segments.empty() ? 0 : segments[0].index, &BSGeometrySegmentData::index,
             &BSGeometrySegmentData::numTriangles);
}

void BSSubIndexTriShape::SetDefaultSegments() {
    segmentation = SubIndexSegmentTable();
    // Four empty segments, with every triangle placed in the last one.
    segmentation.numPrimitives = numTriangles;
    segmentation.numSegments = 4;
    segmentation.numTotalSegments = 4;
    segmentation.segments.resize(4);
    segmentation.segments[3].numPrimitives = numTriangles;
    // The older segment list is emptied, so only the table holds the default layout.
    numSegments = 0;
    segments.clear();
}

// --- BSMeshLODTriShape

template <class IO> void BSMeshLODTriShape::Fields(IO& io) {
    BSTriShape::Fields(io);
    io.Value(lodSize0);
    io.Value(lodSize1);
    io.Value(lodSize2);
}
NI_FIELDS_IMPL(BSMeshLODTriShape)

void BSMeshLODTriShape::DeleteVertices(const std::vector<uint16_t>& indices) {
    BSTriShape::DeleteVertices(indices);
    // After a deletion the first two LOD sizes are dropped to 0 and every remaining triangle goes
    // in the third.
    lodSize0 = 0;
    lodSize1 = 0;
    lodSize2 = numTriangles;
}

// --- BSDynamicTriShape

template <class IO> void BSDynamicTriShape::Fields(IO& io) {
    BSTriShape::Fields(io);
    io.Value(dynamicDataSize);
    // One entry per vertex, whatever the size field says.
    io.Array(dynamicData, numVertices);
}
NI_FIELDS_IMPL(BSDynamicTriShape)

void BSDynamicTriShape::CalcDynamicData() {
    // Four floats, 16 bytes, per vertex: 100 vertices give 1600.
    dynamicDataSize = uint32_t(numVertices) * 16;
    dynamicData.resize(numVertices);
    const size_t n = std::min(dynamicData.size(), vertexData.size());
    for (size_t i = 0; i < n; ++i) {
        PackedVertex& p = vertexData[i];
        // The fourth component carries the record's bitangent x.
        dynamicData[i] = Vector4(p.vert.x, p.vert.y, p.vert.z, p.bitangentX);
        // eyeData becomes 1 where the x position is positive and 0 otherwise.
        p.eyeData = dynamicData[i].x > 0.0f ? 1.0f : 0.0f;
    }
}

void BSDynamicTriShape::TakeDynamicPositions() {
    const size_t n = std::min({size_t(numVertices), vertexData.size(), dynamicData.size()});
    // Without a position part the packed record has no room for the
    // bitangent's x either: the dynamic array's fourth component holds it
    // (CalcDynamicData puts it there), so it is taken back too.
    const bool bitangentHere = !vertexDesc.HasFlag(VF_VERTEX);
    for (size_t i = 0; i < n; ++i) {
        vertexData[i].vert = Vector3(dynamicData[i].x, dynamicData[i].y, dynamicData[i].z);
        if (bitangentHere)
            vertexData[i].bitangentX = dynamicData[i].w;
    }
}

void BSDynamicTriShape::Create(const std::vector<Vector3>* verts, const std::vector<Triangle>* tris,
                               const std::vector<Vector2>* uvs, const std::vector<Vector3>* norms) {
    BSTriShape::Create(verts, tris, uvs, norms);
    // One entry per vertex the shape holds, so the array and the count agree.
    dynamicData.resize(numVertices);
    // With null verts numVertices is 0, so the loop never dereferences it.
    for (size_t i = 0; i < numVertices; ++i)
        dynamicData[i] = Vector4((*verts)[i].x, (*verts)[i].y, (*verts)[i].z, 0.0f);
}

void BSDynamicTriShape::DeleteVertices(const std::vector<uint16_t>& indices) {
    BSTriShape::DeleteVertices(indices);
    // The dynamic array gets its own collapse map, built over its own length.
    EraseMarked(dynamicData, VertexCollapseMap(dynamicData.size(), indices));
}
