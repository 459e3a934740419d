/*
 * Checks the shape, collision-object, phantom and collision-data blocks the same way as the
 * constraint tests. Per-layout byte images go through RoundTripAll over four layouts, and selected
 * fields are checked after a read. Default blocks are written to pin stored defaults. Nested
 * bounding volumes and oversized counts must fail the stream. List shapes drop empty entries on
 * write, and each block's child, pointer and string references are compared with their fields. The
 * Skyrim and PackedInData predicates decide which optional fields a builder emits, so each image
 * matches its layout.
 */
#include "HavokFixture.hpp"
#include "Havok.hpp"
#include "NiFactory.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;
using havok::Of;
using havok::Row;

// User version 12 and above adds the MOPP build-type byte.
bool Skyrim(const NiFileVersion& v) { return v.GetUserVersion() >= 12; }
// Above stream 11, the subpart words live in hkPackedNiTriStripsData. At stream 11 they open
// bhkPackedNiTriStripsShape instead, and each triangle carries a three-float normal.
bool PackedInData(const NiFileVersion& v) { return v.GetStreamVersion() > 11; }

// The layouts these blocks tell apart: stream 83 and 100, user version 11
// (no MOPP build type) and stream 11 (packed strips with normals).
const std::vector<NiFileVersion> Layouts = {fixture::Skyrim(83), fixture::Skyrim(100), fixture::Skyrim(83, 11),
                                            fixture::Skyrim(11, 11)};

// The three words read back as data, size and capacityAndFlags; seed 2 gives 2, 3 and 0x80000002.
Bytes& Property(Bytes& b, uint32_t seed) { return b.u32(seed).u32(seed + 1).u32(0x80000000 | seed); }

Bytes WorldObject() {
    Bytes b;
    // Shape 3, a filter with layer 5 and group 7, and reservedInt -2 come first. The byte 1 after
    // the reserved int is separate; 0xA, 0xB and 0xC form reservedBytes.
    b.i32(3).u8(5).u8(0x40).u16(7).i32(-2).u8(1).u8(0xA).u8(0xB).u8(0xC);
    return Property(b, 20);
}

// Target 5, flags 0x81, body 6.
Bytes CollisionObject() { return Bytes().i32(5).u16(0x81).i32(6); }

Bytes Chunk() {
    Bytes b;
    // A bounding vector, materialIndex 4, a u16 5 and transformIndex 6.
    b.floats({1, 2, 3, 0}).u32(4).u16(5).u16(6);
    b.u32(9);
    // Nine vertex values 0, 3, ..., 24, so the last is 24.
    for (uint16_t i = 0; i < 9; ++i)
        b.u16(uint16_t(i * 3));
    // Three empty lists, which FieldsAfterRead reads as indices, strips and weldingInfo.
    return b.u32(0).u32(0).u32(0);
}

Bytes CompressedMeshData() {
    Bytes b;
    // The second word, 18, is read as bitsPerWIndex. Bounds run from (-1,-2,-3) to (1,2,3),
    // followed by weldingType 1.
    b.u32(17).u32(18).u32(0x3FFFF).u32(0x1FFFF).f32(0.001f).floats({-1, -2, -3, 0, 1, 2, 3, 0}).u8(1).u8(0);
    b.u32(1).u32(0xAA).u32(2).u32(0xB1).u32(0xB2).u32(0);   // materials 32, 16, 8
    b.u32(1).u32(9).u8(1).u8(2).u16(3);                      // chunk materials
    b.u32(5);                                                // named materials: no list
    b.u32(1).floats({1, 2, 3, 0, 0, 0, 0, 1});               // transforms
    b.u32(1).floats({4, 5, 6, 0});                           // big vertices
    b.u32(1).u16(0).u16(1).u16(2).u32(0xDEADBEEF).u16(7);    // big triangles
    // Two identical 58-byte chunks, then a final zero count.
    b.u32(2).append(Chunk()).append(Chunk());
    return b.u32(0);
}

TEST(Havok, EveryShapeAndObjectRoundTripsUnderEveryLayout) {
    const std::vector<havok::Case> cases = {
        Row<NiCollisionObject>([](auto&) { return Bytes().i32(5); }),
        Row<NiCollisionData>([](auto&) { return Bytes().i32(5).u32(1).u32(2).u8(0); }),
        Row<NiCollisionData>([](auto&) {
            // Target 5 and two mode words precede the flag byte 1. The volume is a union (type 4)
            // of three: type 0 with 4 floats, type 1 with 15, and a nested union of two holding
            // type 2 with 8 floats and type 5 with 7.
            return Bytes().i32(5).u32(1).u32(2).u8(1).u32(4).u32(3)
                .u32(0).floats({1, 2, 3, 4})
                .u32(1).floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
                .u32(4).u32(2).u32(2).floats({1, 2, 3, 4, 5, 6, 7, 8}).u32(5).floats({1, 2, 3, 4, 5, 6, 7});
        }),
        Row<bhkCollisionObject>([](auto&) { return CollisionObject(); }),
        Row<bhkPCollisionObject>([](auto&) { return CollisionObject(); }),
        Row<bhkSPCollisionObject>([](auto&) { return CollisionObject(); }),
        Row<bhkNPCollisionObject>([](auto&) { return CollisionObject().u32(7); }),
        Row<bhkBlendCollisionObject>([](auto&) { return CollisionObject().floats({0.5f, 2}); }),
        Row<bhkSphereShape>([](auto&) { return Bytes().u32(7).f32(0.5f); }),
        Row<bhkBoxShape>([](auto&) { return Bytes().u32(7).f32(0.5f).u64(0x0102030405060708).floats({1, 2, 3, 4}); }),
        Row<bhkCapsuleShape>([](auto&) {
            return Bytes().u32(7).f32(0.5f).u64(0x0807060504030201).floats({1, 2, 3, 4, 5, 6, 7, 8});
        }),
        Row<bhkConvexVerticesShape>([](auto&) {
            Bytes b;
            b.u32(7).f32(0.5f);
            Property(Property(b, 1), 2);
            return b.u32(2).floats({1, 2, 3, 0, 4, 5, 6, 0}).u32(1).floats({0, 0, 1, -3});
        }),
        Row<bhkMultiSphereShape>([](auto&) {
            return Bytes().u32(7).f32(0.5f).floats({1, 2}).u32(2).floats({1, 2, 3, 4, 5, 6, 7, 8});
        }),
        Row<bhkPlaneShape>([](auto&) {
            return Bytes().u32(7).floats({9, 9, 9, 0, 0, 1, 2, 10, 10, 10, 0, 1, 2, 3, 0});
        }),
        Row<bhkTransformShape>([](auto&) {
            return Bytes().i32(2).u32(7).f32(0.5f).u64(1).floats({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1});
        }),
        Row<bhkConvexTransformShape>([](auto&) {
            return Bytes().i32(2).u32(7).f32(0.5f).u64(1).floats({0, 1, 0, 4, 1, 0, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1});
        }),
        Row<bhkConvexListShape>([](auto&) {
            Bytes b;
            b.u32(2).i32(3).i32(4).u32(7).f32(0.5f).u32(8).f32(1.5f);
            return Property(b, 4).u8(1).f32(0.25f);
        }),
        Row<bhkListShape>([](auto&) {
            Bytes b;
            b.u32(2).i32(3).i32(4).u32(7);
            return Property(Property(b, 1), 2).u32(2).u32(11).u32(12);
        }),
        Row<bhkMoppBvTreeShape>([](const NiFileVersion& v) {
            Bytes b;
            // The u32 3 before the origin is the MOPP data length and matches the three trailing
            // bytes. The build-type byte exists only for user version 12 and above.
            b.i32(2).u32(1).u32(2).u32(3).f32(1.5f).u32(3).floats({1, 2, 3, 0.5f});
            if (Skyrim(v))
                b.u8(1);
            return b.u8(0x12).u8(0x34).u8(0x56);
        }),
        Row<bhkMoppBvTreeShape>([](const NiFileVersion& v) {
            Bytes b;
            b.i32(2).zeros(12).f32(1).u32(0).floats({0, 0, 0, 0});
            // Zero length and no data, with build type 2, the byte a default block writes last.
            return Skyrim(v) ? b.u8(2) : b;
        }),
        Row<bhkNiTriStripsShape>([](auto&) {
            // Material 7 and radius 0.1, five words, a word 1 and a four-float vector. Then come
            // two strips-data references (8 and 9) and a two-entry u32 list.
            return Bytes().u32(7).f32(0.1f).u32(1).u32(2).u32(3).u32(4).u32(5).u32(1).floats({1, 1, 1, 0})
                .u32(2).i32(8).i32(9).u32(2).u32(0x11).u32(0x22);
        }),
        Row<hkPackedNiTriStripsData>([](const NiFileVersion& v) {
            Bytes b;
            b.u32(2);
            for (uint16_t t = 0; t < 2; ++t) {
                b.u16(t).u16(uint16_t(t + 1)).u16(uint16_t(t + 2)).u16(0x4000);
                // At stream 11 each triangle adds a three-float normal.
                if (!PackedInData(v))
                    b.floats({0, 0, 1});
            }
            b.u32(1);
            if (PackedInData(v))
                b.u8(0);
            b.floats({1, 2, 3});
            if (PackedInData(v))
                b.u16(1).u8(1).u8(0).u16(2).u32(1).u32(7);
            return b;
        }),
        Row<bhkPackedNiTriStripsShape>([](const NiFileVersion& v) {
            Bytes b;
            if (!PackedInData(v))
                b.u16(1).u8(1).u8(0).u16(2).u32(1).u32(7);
            // The trailing i32 4 is the data reference.
            return b.u32(9).u32(0).f32(0.1f).u32(0).floats({1, 1, 1, 0}).f32(0.1f).floats({1, 1, 1, 0}).i32(4);
        }),
        Row<bhkCompressedMeshShape>([](auto&) {
            // Target 1 first and data reference 3 last.
            return Bytes().i32(1).u32(2).f32(0.005f).f32(0).floats({1, 1, 1, 0}).f32(0.005f).floats({1, 1, 1, 0}).i32(3);
        }),
        Row<bhkCompressedMeshShapeData>([](auto&) { return CompressedMeshData(); }),
        Row<bhkSimpleShapePhantom>([](auto&) {
            return WorldObject().u64(3).floats({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1});
        }),
        Row<bhkAabbPhantom>([](auto&) { return WorldObject().u64(3).floats({-1, -2, -3, 0, 1, 2, 3, 0}); }),
    };
    // Every case is run under each of the four layouts.
    havok::RoundTripAll(cases, Layouts);
}

TEST(Havok, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);

    auto data = fixture::Read<bhkCompressedMeshShapeData>(CompressedMeshData(), v);
    EXPECT_EQ(data->bitsPerWIndex, 18u);
    EXPECT_EQ(data->boundsMax.z, 3.0f);
    EXPECT_EQ(data->weldingType, 1);
    EXPECT_EQ(data->materials16, (std::vector<uint32_t>{0xB1, 0xB2}));
    ASSERT_EQ(data->chunkMaterials.size(), 1u);
    EXPECT_EQ(data->chunkMaterials[0].filter.group, 3);
    EXPECT_EQ(data->numNamedMaterials, 5u);
    EXPECT_EQ(data->chunkTransforms[0].rotation.w, 1.0f);
    EXPECT_EQ(data->bigVertices[0].y, 5.0f);
    ASSERT_EQ(data->bigTriangles.size(), 1u);
    EXPECT_EQ(data->bigTriangles[0].triangle3, 2);
    // The material is compared through uint32_t, so the full 32-bit word 0xDEADBEEF must survive
    // the read.
    EXPECT_EQ(uint32_t(data->bigTriangles[0].material), 0xDEADBEEFu);
    EXPECT_EQ(data->bigTriangles[0].weldingInfo, 7);
    ASSERT_EQ(data->chunks.size(), 2u);
    const CompressedMeshChunk& chunk = data->chunks[1];
    EXPECT_EQ(chunk.materialIndex, 4u);
    EXPECT_EQ(chunk.transformIndex, 6);
    EXPECT_EQ(chunk.vertices.size(), 9u);
    EXPECT_EQ(chunk.vertices[8], 24);
    EXPECT_TRUE(chunk.indices.empty() && chunk.strips.empty() && chunk.weldingInfo.empty());
    // 58 bytes: vector, material index, two u16s, count, nine u16 vertices and three empty counts.
    EXPECT_EQ(Chunk().size(), 16u + 4 + 2 + 2 + 4 + 18 + 4 + 4 + 4);

    Bytes verticesBytes;
    verticesBytes.u32(7).f32(0.5f);
    // Seed 1 fills the first property and seed 2 fills normalsProperty, followed by one vertex and
    // a zero normal count.
    Property(Property(verticesBytes, 1), 2).u32(1).floats({1, 2, 3, 0}).u32(0);
    auto vertices = fixture::Read<bhkConvexVerticesShape>(verticesBytes, v);
    EXPECT_EQ(vertices->material, 7u);
    EXPECT_EQ(vertices->radius, 0.5f);
    EXPECT_EQ(vertices->normalsProperty.size, 3u);
    EXPECT_EQ(vertices->normalsProperty.capacityAndFlags, 0x80000002u);
    EXPECT_EQ(vertices->vertices[0].z, 3.0f);
    EXPECT_EQ(vertices->numNormals, 0u);

    auto phantom = fixture::Read<bhkAabbPhantom>(WorldObject().u64(3).floats({-1, -2, -3, 0, 1, 2, 3, 0}), v);
    EXPECT_EQ(phantom->shape.index, 3);
    EXPECT_EQ(phantom->havokFilter.layer, 5);
    EXPECT_EQ(phantom->havokFilter.group, 7);
    EXPECT_EQ(phantom->reservedInt, -2);
    EXPECT_EQ(phantom->reservedBytes[2], 0xC);
    EXPECT_EQ(phantom->property.data, 20u);
    EXPECT_EQ(phantom->aabbMax.y, 2.0f);

    // Length 2, build type 0, then the data bytes 9 and 8.
    auto mopp = fixture::Read<bhkMoppBvTreeShape>(
        Bytes().i32(2).u32(1).u32(2).u32(3).f32(1.5f).u32(2).floats({1, 2, 3, 0.5f}).u8(0).u8(9).u8(8), v);
    EXPECT_EQ(mopp->buildType, 0);
    EXPECT_EQ(mopp->moppData, (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(mopp->origin.w, 0.5f);

    auto collision = fixture::Read<bhkBlendCollisionObject>(CollisionObject().floats({0.5f, 2}), v);
    EXPECT_EQ(collision->target.index, 5);
    EXPECT_EQ(collision->flags, 0x81);
    EXPECT_EQ(collision->body.index, 6);
    EXPECT_EQ(collision->velGain, 2.0f);
}

TEST(Havok, DefaultsAsStored) {
    const NiFileVersion v = fixture::Skyrim(83);
    bhkConvexVerticesShape vertices;
    // After material and radius, both properties default to 0, 0, 0x80000000.
    EXPECT_EQ(fixture::Write(vertices, v).substr(8, 24),
              Bytes().u32(0).u32(0).u32(0x80000000).u32(0).u32(0).u32(0x80000000).str());
    bhkCompressedMeshShape mesh;
    EXPECT_EQ(fixture::Write(mesh, v),
              Bytes().i32(-1).u32(0).f32(0.005f).f32(0).floats({1, 1, 1, 1}).f32(0.005f).floats({1, 1, 1, 1}).i32(-1).str());
    bhkMoppBvTreeShape mopp;
    // A default build type is 2.
    EXPECT_EQ(fixture::Write(mopp, v).back(), '\x02');
    bhkNiTriStripsShape strips;
    EXPECT_EQ(fixture::Write(strips, v).substr(0, 48),
              Bytes().u32(0).f32(0.1f).zeros(20).u32(1).floats({1, 1, 1, 1}).str());
    bhkCollisionObject object;
    // The default flags are 1 and both references are -1.
    EXPECT_EQ(fixture::Write(object, v), Bytes().i32(-1).u16(1).i32(-1).str());
    bhkAabbPhantom phantom;
    // The default filter has layer 1 and group 0.
    EXPECT_EQ(fixture::Write(phantom, v).substr(4, 4), Bytes().u8(1).u8(0).u16(0).str());
}

TEST(Havok, CollisionDataVolumes) {
    const NiFileVersion v = fixture::Skyrim(100);

    // Without a volume: target, the two modes and a zero byte; the type stays unset.
    auto none = fixture::RoundTrip<NiCollisionData>(Bytes().i32(1).u32(2).u32(3).u8(0), v);
    // The type stays at 0xFFFFFFFF when no volume is present.
    EXPECT_EQ(none->boundingVolume.type, 0xFFFFFFFFu);

    // Type 3 and unknown types store nothing after the type.
    for (uint32_t type : {3u, 6u, 0xFFFFFFFFu})
        fixture::RoundTrip<NiCollisionData>(Bytes().i32(1).u32(2).u32(3).u8(1).u32(type), v);

    // A union of two spheres: 4 + 4 + 2 x (4 + 16) bytes.
    const Bytes unionBytes = Bytes().u32(4).u32(2).u32(0).floats({1, 2, 3, 4}).u32(0).floats({5, 6, 7, 8});
    EXPECT_EQ(unionBytes.size(), 48u);
    auto data = fixture::RoundTrip<NiCollisionData>(Bytes().i32(1).u32(2).u32(3).u8(1).append(unionBytes), v);
    ASSERT_EQ(data->boundingVolume.unionBV.volumes.size(), 2u);
    // The radius is the fourth float of the second sphere.
    EXPECT_EQ(data->boundingVolume.unionBV.volumes[1].sphere.radius, 8.0f);

    // A clone keeps its own union when the original is gone.
    std::unique_ptr<NiObject> clone = data->Clone();
    data.reset();
    EXPECT_EQ(fixture::Write(*clone, v), Bytes().i32(1).u32(2).u32(3).u8(1).append(unionBytes).str());

    // Unions may not nest deep enough to exhaust the reader's stack.
    auto nested = [](int depth) {
        Bytes b;
        b.i32(1).u32(2).u32(3).u8(1);
        for (int i = 0; i < depth; ++i)
            b.u32(4).u32(1);
        return b.u32(3);
    };
    // Exactly MaxNesting levels still round-trip; one more must fail the stream.
    fixture::RoundTrip<NiCollisionData>(nested(BoundingVolume::MaxNesting), v);
    NiFileVersion rv = v;
    const std::string deep = nested(BoundingVolume::MaxNesting + 1);
    NiBlockStream s(deep.data(), deep.size(), &rv);
    NiCollisionData refused;
    refused.Read(s);
    EXPECT_TRUE(s.Failed());
}

TEST(Havok, DamagedCountsAreRefused) {
    NiFileVersion v = fixture::Skyrim(100);
    Bytes b;
    b.u32(7).f32(0.5f);
    // A vertex count of 0xFFFFFFFF with no data after it.
    Property(Property(b, 1), 2).u32(0xFFFFFFFF);
    NiBlockStream s(b.str().data(), b.size(), &v);
    bhkConvexVerticesShape shape;
    shape.Read(s);
    EXPECT_TRUE(s.Failed());
    // A failed read leaves the vertex list empty.
    EXPECT_TRUE(shape.vertices.empty());

    // 86 zero bytes make every earlier count zero, so 0x10000000 lands on the chunk count.
    const std::string chunks = Bytes().zeros(86).u32(0x10000000).str();
    NiBlockStream c(chunks.data(), chunks.size(), &v);
    bhkCompressedMeshShapeData data;
    data.Read(c);
    EXPECT_TRUE(c.Failed());
    EXPECT_TRUE(data.chunks.empty());
}

TEST(Havok, ListsDropEmptyEntriesAndTheBaseObjectLoadsRaw) {
    const NiFileVersion v = fixture::Skyrim(100);
    bhkListShape list;
    list.subShapes.SetIndices({3, -1, 4});
    // The -1 entry is skipped on write and the count becomes 2.
    EXPECT_EQ(fixture::Write(list, v).substr(0, 12), Bytes().u32(2).i32(3).i32(4).str());
    // Writing also removes the empty entry from the list itself.
    EXPECT_EQ(list.subShapes.GetIndices(), (std::vector<int>{3, 4}));

    // The registry holds no factory under bhkNiCollisionObject, yet the class still reports that
    // name; the bhkWorldObject base reports NiUnknown.
    EXPECT_EQ(BlockFactoryRegistry::Instance().Find("bhkNiCollisionObject"), nullptr);
    EXPECT_NE(BlockFactoryRegistry::Instance().Find("bhkCollisionObject"), nullptr);
    EXPECT_STREQ(bhkNiCollisionObject().GetBlockTypeName(), "bhkNiCollisionObject");
    EXPECT_STREQ(bhkWorldObject().GetBlockTypeName(), "NiUnknown");
}

TEST(Havok, WorldObjectCloneKeepsTheWorldObjectFields) {
    bhkAabbPhantom phantom;
    phantom.shape.index = 4;
    phantom.reservedInt = 9;
    const bhkWorldObject& world = phantom;
    // Calling bhkWorldObject::Clone by name skips virtual dispatch, so this tests the base copy on
    // its own.
    const auto clone = world.bhkWorldObject::Clone();
    const auto* copy = dynamic_cast<const bhkWorldObject*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shape.index, 4);
    EXPECT_EQ(copy->reservedInt, 9);
    // Through virtual dispatch the clone keeps the derived type.
    EXPECT_NE(dynamic_cast<const bhkAabbPhantom*>(phantom.Clone().get()), nullptr);
}

TEST(Havok, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(83);
    NiCollisionObject object;
    NiCollisionData data;
    bhkSPCollisionObject collision;
    bhkTransformShape transform;
    bhkConvexTransformShape convexTransform;
    bhkMoppBvTreeShape mopp;
    bhkConvexListShape convexList;
    convexList.subShapes.SetIndices({1, 2});
    bhkListShape list;
    list.subShapes.SetIndices({3});
    bhkNiTriStripsShape strips;
    strips.stripsData.SetIndices({4, 5});
    bhkPackedNiTriStripsShape packed;
    bhkCompressedMeshShape mesh;
    bhkSimpleShapePhantom phantom;
    bhkBoxShape box;
    hkPackedNiTriStripsData packedData;
    bhkCompressedMeshShapeData meshData;
    // Collision targets are pointers, while bodies, shapes, sub-shape lists and data references
    // are children. None of these blocks holds a string handle, and the box and both data blocks
    // report no references at all.
    const std::vector<havok::Hooks> expected = {
        {&object, {}, Of({&object.target}), {}},
        {&data, {}, Of({&data.target}), {}},
        {&collision, Of({&collision.body}), Of({&collision.target}), {}},
        {&transform, Of({&transform.shape}), {}, {}},
        {&convexTransform, Of({&convexTransform.shape}), {}, {}},
        {&mopp, Of({&mopp.shape}), {}, {}},
        {&convexList, Of({}, {&convexList.subShapes}), {}, {}},
        {&list, Of({}, {&list.subShapes}), {}, {}},
        {&strips, Of({}, {&strips.stripsData}), {}, {}},
        {&packed, Of({&packed.data}), {}, {}},
        {&mesh, Of({&mesh.data}), Of({&mesh.target}), {}},
        {&phantom, Of({&phantom.shape}), {}, {}},
        {&box, {}, {}, {}},
        {&packedData, {}, {}, {}},
        {&meshData, {}, {}, {}},
    };
    havok::ExpectHooks(expected, v);
}

} // namespace
