/*
 * Checks the packed-vertex shapes BSTriShape, BSSubIndexTriShape, BSMeshLODTriShape and
 * BSDynamicTriShape, plus the combined shared geometry extra data. Head and Shape build the bytes
 * up to the vertex records, with a triangle count 16 or 32 bits wide depending on the version.
 * Each test then appends vertex records, triangles and class fields that match the data size it
 * declares. The vertex descriptor decides which vertex fields are present and how wide each record
 * is; CalcDataSizes derives both from the shape's flags and the version, and the tests compare
 * that size with the bytes actually written. The remaining tests cover Create, the raw arrays
 * decoded from packed bytes, DeleteVertices with its triangle and segment bookkeeping, and the
 * default segmentation and dynamic positions.
 */
#include "BlockTest.hpp"
#include "ExtraData.hpp"
#include "NifBytes.hpp"
#include "PackedShapes.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using fixture::Bytes;

// The identity rotation as nine floats, 36 bytes when written raw.
const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Descriptors written out by hand.
constexpr uint64_t FullUvNormal = 0x0000B00000050406;    // position 16, UV at 16, normal at 20: 24 bytes
constexpr uint64_t HalfUvNormal = 0x0000B00000030204;    // position 8, UV at 8, normal at 12: 16 bytes
constexpr uint64_t HalfPosition = 0x0000100000000002;    // position 8 only
constexpr uint64_t SkinnedDefault = 0x0005B0007065040A;  // the default flags laid out at stream 100
constexpr uint64_t DynamicSkinned = 0x0045A00030210046;  // no position, full precision, marked dynamic

// Files with user version 12 or more below stream 130 store the triangle count in 16 bits; all
// others use 32.
bool NarrowCount(const NiFileVersion& v) {
    return v.GetUserVersion() >= 12 && v.GetStreamVersion() < 130;
}

// Everything before the triangle count: name 0, extra data 7, controller 8,
// flags, transform, collision 9, bounds, skin 10, shader 11, alpha 12, descriptor.
Bytes Head(uint64_t desc) {
    // Extra data is a count of 1 with ref 7; the transform scale is 1.5.
    Bytes b;
    b.i32(0).u32(1).i32(7).i32(8).u32(0x8000E).floats({1, 2, 3}).raw(Identity, sizeof Identity).f32(1.5f).i32(9);
    // Bounding sphere centred at (0.5, 0.25, 0.125) with radius 4.
    b.floats({0.5f, 0.25f, 0.125f, 4.0f});
    return b.i32(10).i32(11).i32(12).u64(desc);
}

Bytes Shape(const NiFileVersion& v, uint64_t desc, uint32_t tris, uint16_t verts, uint32_t dataSize) {
    // The descriptor is followed by the triangle count, a 16-bit vertex count and a 32-bit data
    // size. The data size covers the vertex records and triangles that the caller appends.
    Bytes b = Head(desc);
    if (NarrowCount(v))
        b.u16(uint16_t(tris));
    else
        b.u32(tris);
    return b.u16(verts).u32(dataSize);
}

// The head of a new shape, which has no extra data.
size_t NewHeadSize() {
    // A new shape still writes the extra data count (now 0) but no ref, so its head is 4 bytes
    // shorter than Head's, not 8.
    return Head(0).size() - 4;
}

bool HasParticleField(const NiFileVersion& v) {
    // Only user 12 at stream 100 has the 32-bit particle data size after the triangles.
    return v.GetUserVersion() == 12 && v.GetStreamVersion() == 100;
}

// Three full-precision vertices with UV and normal, one triangle; no particle data.
Bytes Stream100Shape() {
    const NiFileVersion v = fixture::Skyrim(100);
    // Data size 78: three 24-byte vertices plus one triangle of three 16-bit indices.
    Bytes b = Shape(v, FullUvNormal, 1, 3, 3 * 24 + 6);
    // As the read checks show, the fourth float lands in bitangentX (0.5) and the byte after the
    // normal lands in bitangentY (7).
    b.floats({1, 2, 3, 0.5f}).u16(0x3C00).u16(0x3800).u8(128).u8(128).u8(255).u8(7);
    b.floats({4, 5, 6, 0}).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0);
    b.floats({7, 8, 9, 0}).u16(0).u16(0).u8(255).u8(255).u8(255).u8(255);
    // Triangle 0, 1, 2, then the particle data size 0 that stream 100 carries.
    return b.u16(0).u16(1).u16(2).u32(0);
}

TEST(PackedShapes, TriShapeFieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    const auto s = fixture::RoundTrip<BSTriShape>(Stream100Shape(), v);
    EXPECT_EQ(s->name.GetIndex(), 0);
    EXPECT_EQ(s->GetControllerIndex(), 8);
    EXPECT_EQ(s->flags, 0x8000Eu);
    EXPECT_EQ(s->transform.translation.z, 3.0f);
    EXPECT_EQ(s->transform.scale, 1.5f);
    EXPECT_EQ(s->GetCollisionRef(), 9);
    EXPECT_EQ(s->GetBounds().radius, 4.0f);
    EXPECT_EQ(s->GetSkinInstanceRef(), 10);
    EXPECT_EQ(s->GetShaderPropertyRef(), 11);
    EXPECT_EQ(s->GetAlphaPropertyRef(), 12);
    EXPECT_EQ(s->vertexDesc.desc, FullUvNormal);
    EXPECT_EQ(s->vertexSize, 24u);
    EXPECT_EQ(s->GetNumVertices(), 3);
    EXPECT_EQ(s->GetNumTriangles(), 1u);
    EXPECT_EQ(s->dataSize, 78u);
    EXPECT_EQ(s->vertexData[2].vert.y, 8.0f);
    EXPECT_EQ(s->vertexData[0].bitangentX, 0.5f);
    EXPECT_EQ(s->vertexData[0].uv.v, 0.5f);
    EXPECT_EQ(s->vertexData[0].bitangentY, 7);
    EXPECT_EQ(s->triangles[0].i2, 2);
    EXPECT_TRUE(s->HasUVs() && s->HasNormals() && !s->HasTangents() && !s->IsSkinned());
    // The geometry is stored inline: there is no data block, so the ref is -1.
    EXPECT_EQ(s->GetGeometryData(), nullptr);
    EXPECT_EQ(s->GetDataRef(), -1);

    // The child refs are the extra data entry, controller, collision, skin, shader and alpha
    // indices; the descriptor and vertex data add none.
    EXPECT_EQ(fixture::ChildRefs(*s, v),
              (std::set<int*>{&s->extraDataList.Refs()[0].index, &s->controller.index, &s->collision.index,
                              &s->skinInstanceRef.index, &s->shaderPropertyRef.index, &s->alphaPropertyRef.index}));
    EXPECT_TRUE(fixture::PointerRefs(*s, v).empty());
    EXPECT_EQ(fixture::StringRefs(*s, v), (std::vector<NiStringHandle*>{&s->name}));

    const std::unique_ptr<NiObject> copy = s->Clone();
    // The clone writes back the exact bytes it was read from.
    EXPECT_EQ(fixture::Write(*copy, v), Stream100Shape().str());
}

// Two half-precision positions and one triangle.
Bytes TwoHalfVertices(const NiFileVersion& v) {
    const Bytes vertex = Bytes().u16(0x3C00).u16(0x4000).u16(0x4200).u16(0);
    // Data size 22: two 8-byte half-precision positions plus 6 bytes of triangle.
    return Shape(v, HalfPosition, 1, 2, 22).append(vertex).append(vertex).u16(0).u16(1).u16(0);
}

TEST(PackedShapes, LayoutsRoundTrip) {
    struct Case {
        const char* name;
        NiFileVersion v;
        std::string bytes;
    };
    const NiFileVersion s100 = fixture::Skyrim(100);
    const NiFileVersion s83 = fixture::Skyrim(83);
    const NiFileVersion s130 = fixture::Skyrim(130);
    const NiFileVersion u11 = fixture::Skyrim(83, 11);
    const Bytes tri = Bytes().u16(0).u16(1).u16(0);
    const Bytes halfVertex = Bytes().u16(0x3C00).u16(0x4000).u16(0x4200).u16(0);
    const Bytes halfUvNormal = Bytes(halfVertex).u16(0x3C00).u16(0).u8(1).u8(2).u8(3).u8(4);
    std::vector<Case> cases = {
        {"stream 100, full positions without the flag", s100, Stream100Shape()},
        {"stream 83: half positions, 16-bit count, no particle field", s83,
         Shape(s83, HalfUvNormal, 1, 2, 38).append(halfUvNormal).append(halfUvNormal).append(tri)},
        {"stream 130: 32-bit count", s130, TwoHalfVertices(s130)},
        {"user 11: 32-bit count", u11, TwoHalfVertices(u11)},
        {"stream 100 skinned: geometry in the partition", s100, Shape(s100, SkinnedDefault, 0, 0, 0).u32(0)},
        {"data size 0 with counts", s83, Shape(s83, HalfPosition, 0, 5, 0)},
    };
    // Particle data: half positions and normals per vertex, then the triangles.
    Bytes particles = Shape(s100, 0x0000100000000004, 1, 2, 38);
    // Two 16-byte vertex records and the triangle make up the declared 38. The 30 that follows is
    // the particle size: 12 bytes of half positions, 12 of half normals and 6 of triangle.
    particles.floats({1, 2, 3, 0, 4, 5, 6, 0}).append(tri).u32(30);
    // The first six bytes of halfVertex give one particle's half x, y and z.
    particles.text(halfVertex.str().substr(0, 6)).text(halfVertex.str().substr(0, 6));
    particles.u16(0x3C00).u16(0).u16(0).u16(0).u16(0x3C00).u16(0).append(tri);
    cases.push_back({"stream 100 with particle data", s100, particles});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::RoundTrip<BSTriShape>(c.bytes, c.v);
    }

    // A vertex count of 5 with data size 0 sizes the vertex array but reads no records, leaving
    // zeros.
    const auto empty = fixture::Read<BSTriShape>(Shape(s83, HalfPosition, 0, 5, 0), s83);
    EXPECT_EQ(empty->vertexData.size(), 5u) << "five zero vertices, no records read";
    EXPECT_EQ(empty->vertexData[4].vert.x, 0.0f);
    const auto withParticles = fixture::Read<BSTriShape>(particles, s100);
    EXPECT_EQ(withParticles->particleVertices[1].y, 2.0f);
    EXPECT_EQ(withParticles->particleNormals[1].z, 0.0f);
    EXPECT_EQ(withParticles->particleTriangles.size(), 1u);
}

TEST(PackedShapes, SubclassLayoutsRoundTrip) {
    const NiFileVersion s100 = fixture::Skyrim(100);
    const NiFileVersion s130 = fixture::Skyrim(130);
    const Bytes tri = Bytes().u16(0).u16(0).u16(0);
    // Data size 14: one 8-byte half position plus one 6-byte triangle.
    const Bytes oneVertex130 = Shape(s130, HalfPosition, 1, 1, 14).u16(0).u16(0).u16(0).u16(0).append(tri);

    // Stream 100: the 9-byte segments.
    const Bytes sub100 = Shape(s100, SkinnedDefault, 0, 0, 0).u32(0).u32(2).u8(1).u32(0).u32(3).u8(2).u32(9).u32(4);
    // After the particle field come a segment count of 2 and, for each segment, one byte and two
    // 32-bit values; segment 1 has index 9 and 4 triangles.
    auto sub = fixture::RoundTrip<BSSubIndexTriShape>(sub100, s100);
    EXPECT_EQ(sub->segments[1].index, 9u);
    EXPECT_EQ(sub->segments[1].numTriangles, 4u);

    // Stream 130: the segment table, with shared data because 1 segment < 2 in total.
    Bytes sub130 = oneVertex130;
    // One primitive, one segment, two segments in total; the shortfall of one is what makes the
    // shared data below appear.
    sub130.u32(1).u32(1).u32(2);
    // One segment: start 0, 1 primitive, parent 0xFFFFFFFF and one sub-segment whose last value is
    // 7.
    sub130.u32(0).u32(1).u32(0xFFFFFFFF).u32(1).u32(0).u32(1).u32(0).u32(7);
    // The shared data repeats the counts 1 and 2 and then holds one array index, 5.
    sub130.u32(1).u32(2).u32(5);
    // Two data records follow: the first carries one extra float, 0.5, and the second carries
    // none.
    sub130.u32(1).u32(2).u32(1).f32(0.5f).u32(0).u32(0xFFFFFFFF).u32(0);
    // Then the file name: a 16-bit length and four characters.
    sub130.u16(4).text("a.ss");
    sub = fixture::RoundTrip<BSSubIndexTriShape>(sub130, s130);
    const SubIndexSegmentTable table = sub->GetSegmentation();
    EXPECT_EQ(table.segments[0].subSegments[0].unused, 7u);
    EXPECT_EQ(table.subSegmentData.arrayIndices, (std::vector<uint32_t>{5}));
    EXPECT_EQ(table.subSegmentData.dataRecords[0].extraData, (std::vector<float>{0.5f}));
    EXPECT_EQ(table.subSegmentData.ssfFile.Text(), "a.ss");
    // Without vertex data no table is stored; without a shortfall no shared data.
    fixture::RoundTrip<BSSubIndexTriShape>(Shape(s130, HalfPosition, 0, 0, 0), s130);
    // One primitive, but zero segments out of zero in total, so nothing else follows.
    fixture::RoundTrip<BSSubIndexTriShape>(Bytes(oneVertex130).u32(1).u32(0).u32(0), s130);

    // BSMeshLODTriShape appends three 32-bit LOD sizes to the plain shape.
    const auto lod = fixture::RoundTrip<BSMeshLODTriShape>(Bytes(Stream100Shape()).u32(1).u32(2).u32(3), s100);
    EXPECT_EQ(lod->lodSize2, 3u);

    // A skinned dynamic shape still gives its vertex count, and its positions follow.
    const Bytes dyn = Shape(s100, DynamicSkinned, 0, 2, 0).u32(0).u32(32).floats({1, 2, 3, 0, 4, 5, 6, 1});
    const auto dynamic = fixture::RoundTrip<BSDynamicTriShape>(dyn, s100);
    // After the particle field come the dynamic data size 32 and two Vector4 positions; the second
    // has w 1.
    EXPECT_EQ(dynamic->dynamicData[1].w, 1.0f);
    // The vertex count 2 still sizes vertexData, although the data size is 0.
    EXPECT_EQ(dynamic->vertexData.size(), 2u);

    // The combined geometry extra data carries a descriptor.
    Bytes extra;
    // Only the values checked below are pinned here: the object pair (5, 6), the LOD pair (7, 8),
    // a bound of radius 2 and the closing 11 and 12.
    extra.i32(3).u64(SkinnedDefault).u32(10).u32(20).u32(1).u32(2).u32(1).u32(5).u32(6);
    extra.u32(4).u32(1).u32(7).u32(8).u32(1).f32(1).raw(Identity, sizeof Identity).floats({1, 2, 3, 1, 0, 0, 0, 2});
    extra.u32(11).u32(12);
    const auto geom = fixture::RoundTrip<BSPackedCombinedSharedGeomDataExtra>(extra, s100);
    EXPECT_EQ(geom->vertexDesc.desc, SkinnedDefault);
    EXPECT_EQ(geom->objects[0].second, 6u);
    EXPECT_EQ(geom->data[0].lods[0].first, 7u);
    EXPECT_EQ(geom->data[0].combined[0].bound.radius, 2.0f);
    EXPECT_EQ(geom->data[0].unknownInt2, 12u);
}

// Turns triangles into arrays so that lists of them can be compared with EXPECT_EQ.
std::vector<std::array<uint16_t, 3>> Corners(const std::vector<Triangle>& list) {
    std::vector<std::array<uint16_t, 3>> out;
    for (const Triangle& t : list)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

// Distinct positions: x = i % 7, y = i / 7, z = i % 3, so i = 4 gives (4, 0, 1).
std::vector<Vector3> Points(size_t n) {
    std::vector<Vector3> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = Vector3(float(i % 7), float(i / 7), float(i % 3));
    return p;
}

TEST(PackedShapes, SkinnedShapesLeaveTheirGeometryToThePartition) {
    const NiFileVersion s100 = fixture::Skyrim(100);
    const std::vector<Triangle> tris = {{0, 1, 2}};
    const std::vector<Vector3> pts = Points(3);
    BSTriShape plain;
    // Create leaves the shape skinned; the unskinned cases further down have to clear that flag
    // explicitly.
    plain.Create(&pts, &tris, nullptr, nullptr);
    BSDynamicTriShape dynamic;
    dynamic.Create(&pts, &tris, nullptr, nullptr);
    plain.CalcDataSizes(s100);
    dynamic.CalcDynamicData();
    dynamic.CalcDataSizes(s100);

    const size_t head = NewHeadSize();
    const std::string p = fixture::Write(plain, s100);
    // Skinned at stream 100: triangle count 0, vertex count 0, data size 0 and particle size 0,
    // with no vertex records.
    EXPECT_EQ(p.substr(head), Bytes().u16(0).u16(0).u32(0).u32(0).str());
    const std::string d = fixture::Write(dynamic, s100);
    // The dynamic shape writes 3 as its vertex count, although its data size is 0.
    EXPECT_EQ(d.substr(head, 8), Bytes().u16(0).u16(3).u32(0).str());
    // Eight bytes of counts and size, 4 of particle size, 4 of dynamic size, then three 16-byte
    // positions.
    EXPECT_EQ(d.size(), head + 8 + 4 + 4 + 3 * 16);
    const auto back = fixture::Read<BSDynamicTriShape>(d, s100);
    EXPECT_EQ(back->dynamicData[2].y, pts[2].y);
}

TEST(PackedShapes, CreateAndTheShapeInterface) {
    const std::vector<Vector3> pts = Points(4);
    const std::vector<Triangle> tris = {{0, 1, 2}, {1, 3, 2}};
    const std::vector<Vector2> shortUvs(3);
    BSTriShape s;
    s.Create(&pts, &tris, &shortUvs, nullptr);
    // Create sets the flags to 14.
    EXPECT_EQ(s.flags, 14u);
    EXPECT_EQ(s.GetNumVertices(), 4);
    EXPECT_EQ(s.GetNumTriangles(), 2u);
    EXPECT_FALSE(s.HasUVs()) << "UVs of the wrong length clear the flag";
    EXPECT_FALSE(s.HasNormals());
    EXPECT_FALSE(s.HasTangents());
    EXPECT_EQ(s.vertexData[3].colors[2], 255);
    // Create fits the bounds to the given points.
    EXPECT_EQ(s.GetBounds().radius, BoundingSphere(pts).radius);

    // Colours switched on keep what a shape that has them holds.
    s.SetVertexColors(true);
    s.vertexData[0].colors[0] = 9;
    s.SetVertexColors(true);
    EXPECT_EQ(s.vertexData[0].colors[0], 9);
    s.SetVertexColors(false);
    s.SetVertexColors(true);
    EXPECT_EQ(s.vertexData[0].colors[0], 255) << "newly switched on: opaque white";
    EXPECT_EQ((*s.UpdateRawColors())[0], Color4(1, 1, 1, 1));

    // 70000 vertices exceed the 16-bit vertex count, so Create leaves the shape empty rather than
    // cutting the list short.
    const std::vector<Vector3> many(70000);
    s.Create(&many, &tris, nullptr, nullptr);
    EXPECT_EQ(s.GetNumVertices(), 0);
    EXPECT_EQ(s.GetNumTriangles(), 0u);
    EXPECT_TRUE(s.vertexData.empty());

    s.SetFullPrecision(true);
    EXPECT_TRUE(s.IsFullPrecision());
    // Turning positions off leaves only the full-precision flag in the descriptor.
    s.SetVertices(false);
    EXPECT_EQ(s.vertexDesc.GetFlags(), VF_FULLPREC);
    s.SetFullPrecision(false);
    EXPECT_TRUE(s.IsFullPrecision()) << "no positions, nothing to change";

    // Normals given: packed, and the tangent frame follows.
    const std::vector<Vector2> uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const std::vector<Vector3> normals(4, Vector3(0, 0, 1));
    BSSubIndexTriShape sub;
    sub.Create(&pts, &tris, &uvs, &normals);
    // Create leaves a sub-index shape skinned. The given normals are packed, and a tangent frame
    // follows from them.
    EXPECT_TRUE(sub.IsSkinned());
    EXPECT_EQ(sub.vertexData[1].normal[2], 255);
    EXPECT_EQ(sub.vertexData[1].normal[0], 128);
    EXPECT_TRUE(sub.HasTangents());
    // The default segmentation has four segments with both triangles in the last one; 0xFFFFFFFF
    // marks a segment without a parent.
    EXPECT_EQ(sub.segmentation.segments.size(), 4u);
    EXPECT_EQ(sub.segmentation.segments[3].numPrimitives, 2u);
    EXPECT_EQ(sub.segmentation.segments[0].parentArrayIndex, 0xFFFFFFFFu);

    BSDynamicTriShape dyn;
    EXPECT_FALSE(dyn.HasVertices());
    // A fresh dynamic shape has no positions but still counts as full precision.
    EXPECT_TRUE(dyn.IsFullPrecision());
    dyn.Create(&pts, &tris, nullptr, nullptr);
    // For a dynamic shape, Create also fills one dynamic entry per point.
    EXPECT_EQ(dyn.dynamicData.size(), 4u);
    EXPECT_EQ(dyn.dynamicData[3].x, pts[3].x);
}

TEST(PackedShapes, RawArraysFromThePackedVertices) {
    BSTriShape s;
    std::vector<PackedVertex> v(1);
    v[0].vert = Vector3(1, 2, 3);
    v[0].uv = Vector2(0.5f, 0.25f);
    v[0].normal[0] = 255;
    v[0].normal[1] = 0;
    v[0].normal[2] = 128;
    v[0].tangent[0] = 0;
    v[0].tangent[1] = 255;
    v[0].tangent[2] = 255;
    v[0].bitangentX = 0.5f;
    v[0].bitangentY = 255;
    v[0].bitangentZ = 0;
    s.SetVertexData(v);
    EXPECT_EQ((*s.UpdateRawVertices())[0].z, 3.0f);
    EXPECT_EQ((*s.UpdateRawUvs())[0].v, 0.25f);
    // Normal bytes 255 and 0 decode to 1 and -1.
    const Vector3 n = (*s.UpdateRawNormals(false))[0];
    EXPECT_EQ(n.x, 1.0f);
    EXPECT_EQ(n.y, -1.0f);
    const Vector3 swapped = (*s.UpdateRawNormals(true))[0];
    EXPECT_EQ(swapped.x, -1.0f);
    EXPECT_EQ(swapped.z, -1.0f);
    EXPECT_EQ((*s.UpdateRawTangents(false))[0].x, -1.0f);
    // With true, bitangentX 0.5 comes out as -0.5, and the bytes 255 and 0 give -1 and 1.
    const Vector3 b = (*s.UpdateRawBitangents(true))[0];
    EXPECT_EQ(b.x, -0.5f);
    EXPECT_EQ(b.y, -1.0f);
    EXPECT_EQ(b.z, 1.0f);
    s.SetNormals(false);
    // Attributes that are switched off give nullptr instead of an array.
    EXPECT_EQ(s.UpdateRawNormals(false), nullptr);
    EXPECT_EQ(s.UpdateRawColors(), nullptr);

    std::vector<PackedVertex> tooMany(70000);
    // Like Create, SetVertexData rejects more than a 16-bit count of vertices and clears the data.
    s.SetVertexData(tooMany);
    EXPECT_EQ(s.GetNumVertices(), 0);
    EXPECT_TRUE(s.GetVertexData().empty());
    s.UpdateBounds();
    // UpdateBounds on no vertices gives a zero sphere.
    EXPECT_EQ(s.GetBounds().radius, 0.0f);
    EXPECT_EQ(s.GetBounds().center.x, 0.0f);
}

TEST(PackedShapes, CalcDataSizesAgreesWithTheBytesWritten) {
    const NiFileVersion s100 = fixture::Skyrim(100);
    const NiFileVersion s83 = fixture::Skyrim(83);
    const std::vector<Vector3> pts = Points(4);
    const std::vector<Triangle> tris = {{0, 1, 2}};

    BSTriShape skinned;
    skinned.Create(&pts, &tris, nullptr, nullptr);
    skinned.SetUVs(true);
    skinned.SetNormals(true);
    skinned.SetTangents(true);
    skinned.CalcDataSizes(s100);
    // UVs, normals and tangents on a skinned shape at stream 100 give the default descriptor.
    EXPECT_EQ(skinned.vertexDesc.desc, SkinnedDefault);
    skinned.SetEyeData(true);
    // Eye data makes each vertex 44 bytes: 4 vertices of 44 bytes plus one 6-byte triangle give
    // 182.
    EXPECT_EQ(skinned.CalcDataSizes(s100), 4u * 44 + 6);
    EXPECT_EQ(skinned.vertexDesc.desc, 0x0015B0A07065040Bu);
    EXPECT_EQ(skinned.vertexSize, 44u);

    BSDynamicTriShape dyn;
    dyn.CalcDataSizes(s100);
    EXPECT_EQ((dyn.vertexDesc.desc >> 4) & 0xF, 4u);

    // Unskinned, every layout: the data size is exactly the bytes behind its field.
    struct Case {
        const char* name;
        NiFileVersion v;
        size_t triangles;
        uint32_t written;
    };
    const Case cases[] = {
        {"stream 100", s100, 3, 3},
        {"stream 83", s83, 3, 3},
        {"stream 100, too many for 16 bits: none written", s100, 70000, 0},
        {"stream 130, 32 bits hold them", fixture::Skyrim(130), 70000, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies of one triangle, used only to reach 70000.
        const std::vector<Triangle> list(c.triangles, Triangle(0, 1, 2));
        BSTriShape s;
        s.Create(&pts, &list, nullptr, nullptr);
        s.SetSkinned(false);
        s.SetVertexColors(true);
        // The size CalcDataSizes returns is the one the write then uses.
        const uint32_t size = s.CalcDataSizes(c.v);
        const std::string bytes = fixture::Write(s, c.v);
        // The counts take 2 + 2 + 4 bytes with a 16-bit triangle count, or 4 + 2 + 4 with a 32-bit
        // one.
        const size_t counts = NarrowCount(c.v) ? 8 : 10;
        // New head, counts, data size and, for user 12 at stream 100, the 4-byte particle field.
        EXPECT_EQ(bytes.size(), NewHeadSize() + counts + size + (HasParticleField(c.v) ? 4 : 0));
        const auto back = fixture::Read<BSTriShape>(bytes, c.v);
        // At stream 100 a 16-bit count cannot hold 70000, so no triangles are written or read
        // back; the vertices still are.
        EXPECT_EQ(back->GetNumTriangles(), c.written);
        EXPECT_EQ(back->triangles.size(), c.written);
        EXPECT_EQ(back->vertexData[3].vert.y, pts[3].y);
    }
}

TEST(PackedShapes, DeleteVertices) {
    const std::vector<Vector3> pts = Points(4);
    const std::vector<Triangle> tris = {{0, 1, 2}, {1, 3, 2}};

    BSSubIndexTriShape sub;
    sub.Create(&pts, &tris, nullptr, nullptr);
    sub.numSegments = 1;
    sub.segments = {{0, 0, 2}};
    // Vertex 2 is in both triangles, so both go; deletedTriangles lists them highest index first.
    sub.DeleteVertices({2});
    EXPECT_EQ(sub.GetNumVertices(), 3);
    EXPECT_EQ(sub.GetNumTriangles(), 0u);
    EXPECT_TRUE(sub.triangles.empty());
    EXPECT_EQ(sub.deletedTriangles, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(sub.segments[0].numTriangles, 0u);
    EXPECT_EQ(sub.segmentation.numPrimitives, 0u);

    // Stream-130 segments shrink by the triangles they held, then follow one another.
    const std::vector<Triangle> six = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}, {0, 1, 2}, {1, 2, 3}};
    sub.Create(&pts, &six, nullptr, nullptr);
    // Start indices count triangle corners: 3 is triangle 1, 6 is triangle 2 and 12 is triangle 4.
    // Segment 0 holds triangles 0 and 1; segment 1 holds triangles 2 to 5.
    sub.segmentation.segments = {{0, 2, 0xFFFFFFFF, 2, {{0, 1, 0, 0}, {3, 1, 0, 0}}},
                                 {6, 4, 0xFFFFFFFF, 2, {{6, 2, 0, 0}, {12, 2, 0, 0}}}};
    sub.segmentation.numSegments = 2;
    sub.DeleteVertices({3});  // removes triangles 1, 2, 3 and 5
    EXPECT_EQ(sub.deletedTriangles, (std::vector<uint32_t>{5, 3, 2, 1}));
    EXPECT_EQ(sub.segmentation.numPrimitives, 2u);
    const auto& segs = sub.segmentation.segments;
    // Segment 0 keeps triangle 0. Its first sub-segment keeps one triangle; the second loses
    // triangle 1 but keeps its start of 3.
    EXPECT_EQ(segs[0].numPrimitives, 1u);
    EXPECT_EQ(segs[0].subSegments[0].numPrimitives, 1u);
    EXPECT_EQ(segs[0].subSegments[1].numPrimitives, 0u);
    EXPECT_EQ(segs[0].subSegments[1].startIndex, 3u);
    // Segment 1 keeps only triangle 4 and now starts at 3, right after segment 0's single
    // triangle.
    EXPECT_EQ(segs[1].numPrimitives, 1u);
    EXPECT_EQ(segs[1].startIndex, 3u);
    EXPECT_EQ(segs[1].subSegments[0].numPrimitives, 0u);
    EXPECT_EQ(segs[1].subSegments[1].numPrimitives, 1u);
    EXPECT_EQ(segs[1].subSegments[0].startIndex, 3u) << "from the segment's new start";
    EXPECT_EQ(segs[1].subSegments[1].startIndex, 3u);
    // Vertex 3 was the highest, so the surviving corners need no renumbering.
    EXPECT_EQ(Corners(sub.triangles), Corners({{0, 1, 2}, {0, 1, 2}}));

    BSMeshLODTriShape lod;
    lod.Create(&pts, &tris, nullptr, nullptr);
    lod.lodSize0 = 5;
    // Deleting vertex 0 drops triangle 0 and shifts higher indices down by one, so {1, 3, 2}
    // becomes {0, 2, 1}.
    lod.DeleteVertices({0});
    EXPECT_EQ(Corners(lod.triangles), Corners({{0, 2, 1}}));
    // The LOD sizes follow the remaining triangle count: lodSize0 drops to 0 and lodSize2 holds
    // the one triangle left.
    EXPECT_EQ(lod.lodSize0, 0u);
    EXPECT_EQ(lod.lodSize2, 1u);

    BSDynamicTriShape dyn;
    dyn.Create(&pts, &tris, nullptr, nullptr);
    // Index 9 is past the end and is ignored. The dynamic array loses entries 0 and 2, leaving
    // those of points 1 and 3.
    dyn.DeleteVertices({0, 2, 9});
    ASSERT_EQ(dyn.dynamicData.size(), 2u);
    EXPECT_EQ(dyn.dynamicData[1].x, pts[3].x);
    EXPECT_EQ(dyn.GetNumVertices(), 2);
}

TEST(PackedShapes, DefaultSegmentsAndDynamicData) {
    const std::vector<Vector3> pts = Points(3);
    const std::vector<Triangle> twelve(12, Triangle(0, 1, 2));
    BSSubIndexTriShape sub;
    sub.Create(&pts, &twelve, nullptr, nullptr);
    sub.numSegments = 2;
    sub.segments = {{1, 3, 4}, {1, 6, 4}};
    // SetDefaultSegments replaces the stream-100 segment list with a four-segment table that holds
    // every triangle in the last segment, and it clears that list.
    sub.SetDefaultSegments();
    const SubIndexSegmentTable t = sub.GetSegmentation();
    EXPECT_EQ(t.numPrimitives, 12u);
    EXPECT_EQ(t.numSegments, 4u);
    EXPECT_EQ(t.numTotalSegments, 4u);
    std::vector<uint32_t> counts;
    for (const auto& s : t.segments)
        counts.push_back(s.numPrimitives);
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 0, 12}));
    EXPECT_EQ(sub.numSegments, 0u);
    EXPECT_TRUE(sub.segments.empty());

    BSDynamicTriShape dyn;
    std::vector<Vector3> signedPts = {{-1, 0, 0}, {2, 0, 0}, {3, 4, 5}};
    dyn.Create(&signedPts, nullptr, nullptr, nullptr);
    dyn.vertexData[2].bitangentX = 0.5f;
    dyn.CalcDynamicData();
    // Three 16-byte entries make 48.
    EXPECT_EQ(dyn.dynamicDataSize, 48u);
    // w takes the vertex's bitangentX.
    EXPECT_EQ(dyn.dynamicData[2].w, 0.5f);
    // eyeData comes out 0 for the point with negative x and 1 for the point with positive x.
    EXPECT_EQ(dyn.vertexData[0].eyeData, 0.0f);
    EXPECT_EQ(dyn.vertexData[1].eyeData, 1.0f);

    // Positions taken back from a shorter dynamic array: only the entries it has.
    dyn.dynamicData = {Vector4(9, 9, 9, 0)};
    // Only vertex 0 has a dynamic entry, so the other vertices keep their positions.
    dyn.TakeDynamicPositions();
    EXPECT_EQ(dyn.vertexData[0].vert.x, 9.0f);
    EXPECT_EQ(dyn.vertexData[2].vert.x, 3.0f);
}

} // namespace
