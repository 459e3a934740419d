/*
 * Tests the skin blocks: instances, skin data, bone data and partitions. Each test builds on-disk
 * bytes with the Bytes builder, reads them under Skyrim streams 83, 100 or 130, and checks the
 * fields, the round trips and the reference hooks. The helper builders (TransformBytes,
 * SkinDataBytes, RecordBytes, VertexRecord, PartitionBytes) write the fields in the same order as
 * the block layouts, so a change to a reader's field order needs the same change here. The
 * partition builders branch on user version 12 and stream 100, which is where the packed vertex
 * data and the shape triangles appear. The edit tests cover deleting vertices, removing
 * partitions, converting strips, and the counts the block mends when they disagree with its data.
 */
#include "BlockChecks.hpp"
#include "NifBytes.hpp"
#include "Skin.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

// Nine floats, 36 bytes on disk: the rotation part of every transform built here.
const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A transform on disk: rotation, translation, scale.
Bytes TransformBytes(float x, float scale) {
    // A transform is 52 bytes: 36 bytes of rotation, then the translation (x, 2, 3) and the scale.
    // The SkinData byte offsets used later depend on this size.
    return Bytes().raw(Identity, sizeof Identity).floats({x, 2, 3, scale});
}

// Indices are compared in order, so (1,2,0) and (0,1,2) count as different triangles.
bool Same(const Triangle& a, const Triangle& b) {
    return a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2;
}

// A size mismatch stops the check before any indexing. Each triangle that differs is reported with
// its index and the three indices it was read as.
void ExpectTriangles(const std::vector<Triangle>& got, const std::vector<Triangle>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(Same(got[i], want[i])) << "triangle " << i << ": " << got[i].i0 << " " << got[i].i1 << " "
                                           << got[i].i2;
}

// --- skin instances

const Bytes InstanceBytes = Bytes().i32(2).i32(3).i32(0).u32(2).i32(5).i32(6);

// The same bytes must read identically under streams 83 and 100.
TEST(Skin, InstancesReadTheirFields) {
    for (const NiFileVersion& v : {fixture::Skyrim(83), fixture::Skyrim(100)}) {
        SCOPED_TRACE(v.GetStreamVersion());
        // InstanceBytes reads as skin data 2, partition 3, skeleton root 0, then a bone count of 2
        // and the bone refs 5 and 6.
        auto skin = fixture::RoundTrip<NiSkinInstance>(InstanceBytes, v);
        EXPECT_EQ(skin->GetSkinDataRef(), 2);
        EXPECT_EQ(skin->GetSkinPartitionRef(), 3);
        EXPECT_EQ(skin->GetSkeletonRootRef(), 0);
        EXPECT_EQ(skin->GetBones()->GetIndices(), (std::vector<int>{5, 6}));

        // The dismember block appends a partition count of 2 and then, for each partition, its
        // flags and its body part: (0x101, 32) and (1, 38).
        auto dismember = fixture::RoundTrip<BSDismemberSkinInstance>(
            Bytes(InstanceBytes).i32(2).u16(0x101).u16(32).u16(1).u16(38), v);
        EXPECT_EQ(dismember->GetSkinPartitionRef(), 3);
        ASSERT_EQ(dismember->numPartitions, 2);
        EXPECT_EQ(dismember->partitions[0].partFlags, 0x101);
        EXPECT_EQ(dismember->partitions[1].bodyPart, 38);

        // BSSkinInstance has its own order: skeleton root 0, bone data 4, one bone ref 7, then a
        // count of 2 scales of three floats each.
        auto bs = fixture::RoundTrip<BSSkinInstance>(
            Bytes().i32(0).i32(4).u32(1).i32(7).u32(2).floats({1, 2, 3, 4, 5, 6}), v);
        EXPECT_EQ(bs->GetSkeletonRootRef(), 0);
        EXPECT_EQ(bs->GetBoneDataRef(), 4);
        EXPECT_EQ(bs->GetBones()->GetIndices(), (std::vector<int>{7}));
        ASSERT_EQ(bs->scales.size(), 2u);
        EXPECT_EQ(bs->scales[1].z, 6.0f);
    }
    // Clone must keep the type name of the dynamic type, not fall back to a base name.
    EXPECT_STREQ(BSSkinInstance().GetBlockTypeName(), "BSSkin::Instance");
    EXPECT_STREQ(BSSkinBoneData().GetBlockTypeName(), "BSSkin::BoneData");
    EXPECT_STREQ(BSDismemberSkinInstance().Clone()->GetBlockTypeName(), "BSDismemberSkinInstance");
}

TEST(Skin, InstanceReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(100);
    // A plain read: the trailing i32(0) is a partition count of zero.
    auto skin = fixture::Read<BSDismemberSkinInstance>(Bytes(InstanceBytes).i32(0), v);
    auto& bones = skin->bones.Refs();
    // Bones and the skeleton root point up the tree: the sorter must not descend through them.
    fixture::ExpectHooks(*skin, v,
                         {{&skin->skinData.index, &skin->skinPartition.index},
                          {&skin->skeletonRoot.index, &bones[0].index, &bones[1].index},
                          {}});
    BSSkinInstance bs;
    // SetIndices runs first so that the bone ref exists and its address can be listed.
    bs.bones.SetIndices({3});
    fixture::ExpectHooks(bs, v, {{&bs.boneData.index}, {&bs.skeletonRoot.index, &bs.bones.Refs()[0].index}, {}});
    NiSkinData data;
    NiSkinPartition partition;
    BSSkinBoneData boneData;
    // These data-only blocks expose no refs and no strings.
    for (NiObject* block : {static_cast<NiObject*>(&data), static_cast<NiObject*>(&partition),
                            static_cast<NiObject*>(&boneData)})
        fixture::ExpectHooks(*block, v, {});
}

TEST(Skin, DismemberPartitionList) {
    BSDismemberSkinInstance skin;
    // Each pair is (flags, body part).
    skin.SetPartitions({{1, 30}, {0x101, 32}, {1, 38}});
    EXPECT_EQ(skin.numPartitions, 3);
    // Both -1 and 3, which is one past the last index, are out of range, so the list keeps all
    // three partitions.
    for (int outside : {-1, 3}) {
        skin.RemovePartition(outside);
        EXPECT_EQ(skin.numPartitions, 3);
    }
    // Removing index 1 moves body part 38 from position 2 down to position 1.
    skin.RemovePartition(1);
    ASSERT_EQ(skin.GetPartitions().size(), 2u);
    EXPECT_EQ(skin.GetPartitions()[1].bodyPart, 38);
    // AddPartition appends and keeps numPartitions in step with the list.
    skin.AddPartition({1, 40});
    EXPECT_EQ(skin.numPartitions, 3);
    skin.ClearPartitions();
    EXPECT_EQ(skin.numPartitions, 0);
    EXPECT_TRUE(skin.partitions.empty());

    // A negative partition count cannot size a list: the block is malformed.
    BSDismemberSkinInstance bad;
    // InstanceBytes followed by a count of -1 and one partition's worth of shorts. The read must
    // report failure rather than size a list from that count.
    fixture::ExpectReadFails(bad, Bytes(InstanceBytes).i32(-1).u16(1).u16(2), fixture::Skyrim(100));
}

// --- skin data and bone data

// Two bones: the first weighs vertices 0, 2 and 5, the second none.
Bytes SkinDataBytes(uint8_t hasWeights) {
    // Layout: the skin transform at bytes 0 to 51, the bone count at 52, the weights flag at 56,
    // then for each bone its transform, a bounding sphere (centre and radius) and a vertex count.
    Bytes b = TransformBytes(1, 1);
    b.u32(2).u8(hasWeights);
    // The count is 3 with weights and 0 without, so the unweighted bytes carry no weight records.
    b.append(TransformBytes(10, 0.5f)).floats({1, 1, 1, 4}).u16(hasWeights ? 3 : 0);
    if (hasWeights)
        b.u16(0).f32(0.25f).u16(2).f32(0.5f).u16(5).f32(1);
    // The second bone has a zero bounding sphere and no weights.
    b.append(TransformBytes(20, 2)).floats({0, 0, 0, 0}).u16(0);
    return b;
}

TEST(Skin, SkinDataReadsBonesAndWeights) {
    const NiFileVersion v = fixture::Skyrim(83);
    auto data = fixture::RoundTrip<NiSkinData>(SkinDataBytes(1), v);
    EXPECT_EQ(data->skinTransform.translation.x, 1.0f);
    ASSERT_EQ(data->numBones, 2u);
    const SkinBoneRecord& bone = data->bones[0];
    EXPECT_EQ(bone.boneTransform.translation.x, 10.0f);
    EXPECT_EQ(bone.boneTransform.scale, 0.5f);
    EXPECT_EQ(bone.bounds.radius, 4.0f);
    ASSERT_EQ(bone.numVertices, 3);
    EXPECT_EQ(bone.vertexWeights[2].index, 5);
    EXPECT_EQ(bone.vertexWeights[1].weight, 0.5f);
    EXPECT_EQ(data->bones[1].boneTransform.scale, 2.0f);

    // Without weights nothing follows the counts, which read and write as 0.
    fixture::RoundTrip<NiSkinData>(SkinDataBytes(0), v);
    // With the flag cleared on a weighted block, the writer must emit counts of 0 and drop the
    // weight records, which gives exactly the unweighted bytes.
    data->hasVertexWeights = 0;
    EXPECT_EQ(fixture::Write(*data, v), SkinDataBytes(0).str());
    std::string counted = SkinDataBytes(0);
    // 125 = 52 skin transform + 4 bone count + 1 flag + 52 bone transform + 16 bounds. No weights
    // follow, so the read must not keep the 7.
    counted[52 + 4 + 1 + 52 + 16] = 7; // first bone's count, on disk though weights are off
    EXPECT_EQ(fixture::Read<NiSkinData>(counted, v)->bones[0].numVertices, 0);

    // A flag byte above 1 is kept as 1.
    std::string two = SkinDataBytes(1);
    // Byte 56 is the weights flag: 52 bytes of transform plus the 4-byte bone count.
    two[56] = 2;
    EXPECT_EQ(fixture::Read<NiSkinData>(two, v)->hasVertexWeights, 1);

    // Stream 130 bone data: a count of 2, then for each bone a bounding sphere followed by a
    // transform. The first sphere is centred at (1,2,3) with radius 9; the second is zero except
    // for a radius of 1.
    auto boneData = fixture::RoundTrip<BSSkinBoneData>(
        Bytes().u32(2).floats({1, 2, 3, 9}).append(TransformBytes(5, 1)).floats({0, 0, 0, 1}).append(
            TransformBytes(6, 3)),
        fixture::Skyrim(130));
    ASSERT_EQ(boneData->bones.size(), 2u);
    EXPECT_EQ(boneData->bones[0].bounds.radius, 9.0f);
    EXPECT_EQ(boneData->bones[0].transform.translation.x, 5.0f);
    EXPECT_EQ(boneData->bones[1].transform.scale, 3.0f);
}

TEST(Skin, SkinDataDeletesVertices) {
    auto data = fixture::Read<NiSkinData>(SkinDataBytes(1), fixture::Skyrim(83));
    // An empty deletion list leaves all three weights of the first bone in place.
    data->DeleteVertices({});
    EXPECT_EQ(data->bones[0].numVertices, 3);
    // Vertex 2 goes; 5 lies above the highest deleted index and moves down by both.
    data->DeleteVertices({1, 2});
    const SkinBoneRecord& bone = data->bones[0];
    ASSERT_EQ(bone.numVertices, 2);
    ASSERT_EQ(bone.vertexWeights.size(), 2u);
    EXPECT_EQ(bone.vertexWeights[0].index, 0);
    EXPECT_EQ(bone.vertexWeights[1].index, 3);
    // The surviving record keeps its weight; only its index is remapped.
    EXPECT_EQ(bone.vertexWeights[1].weight, 1.0f);
}

// --- skin partition

struct RecordSpec {
    // The partition's own bone list, written right after the counts.
    std::vector<uint16_t> bones = {0, 3};
    // Maps partition positions 0 to 3 onto shape vertices 4 to 7.
    std::vector<uint16_t> vertexMap = {4, 5, 6, 7};
    // Each of these four flags is written as a presence byte and decides whether its section
    // follows.
    bool map = true;
    bool weights = true;
    bool faces = true;
    bool boneIndices = true;
    // Written as given. The round-trip test expects four weights per vertex to be read whatever
    // this count says.
    uint16_t weightsPerVertex = 4;
    // Empty by default, so faces are written as the triangle list. Non-empty strips take its
    // place.
    std::vector<std::vector<uint16_t>> strips;
    std::vector<Triangle> triangles = {{0, 1, 2}, {1, 3, 2}};
    // Written only at user version 12 or above with stream 100, after the vertex descriptor.
    std::vector<Triangle> shapeTriangles = {{4, 5, 6}, {5, 7, 6}};
};

// Written verbatim as each stream-100 record's descriptor and compared only byte for byte.
constexpr uint64_t SkinnedLayout = 0x0005B0007065040AULL;

// The record layout: five counts, the bone list, then the vertex map, weights, strip lengths,
// faces and bone indices, each section behind its presence byte except the strip lengths.
Bytes RecordBytes(const NiFileVersion& v, const RecordSpec& r) {
    const uint16_t nv = uint16_t(r.vertexMap.size());
    Bytes b;
    // The header order is vertices, triangles, bones, strips, then weights per vertex.
    b.u16(nv).u16(uint16_t(r.triangles.size())).u16(uint16_t(r.bones.size())).u16(uint16_t(r.strips.size()));
    b.u16(r.weightsPerVertex);
    for (uint16_t bone : r.bones)
        b.u16(bone);
    b.u8(r.map);
    for (uint16_t i = 0; r.map && i < nv; ++i)
        b.u16(r.vertexMap[i]);
    b.u8(r.weights);
    // Four weights per vertex whatever weightsPerVertex says. The second weight is 0.25 + i, so
    // vertex 3 gets 3.25.
    for (uint16_t i = 0; r.weights && i < nv; ++i)
        b.floats({0.5f, 0.25f + i, 0.125f, 0});
    // The strip lengths come before the faces flag and are written even when faces is false.
    for (const auto& s : r.strips)
        b.u16(uint16_t(s.size()));
    b.u8(r.faces);
    for (size_t k = 0; r.faces && k < r.strips.size(); ++k)
        for (uint16_t i : r.strips[k])
            b.u16(i);
    // A triangle list is written only when faces is on and there are no strips.
    for (size_t i = 0; r.faces && r.strips.empty() && i < r.triangles.size(); ++i)
        b.u16(r.triangles[i].i0).u16(r.triangles[i].i1).u16(r.triangles[i].i2);
    b.u8(r.boneIndices);
    // The bone index bytes for vertex i are (i, 1, 0, 0), so vertex 2's first bone index is 2.
    for (uint16_t i = 0; r.boneIndices && i < nv; ++i)
        b.u8(uint8_t(i)).u8(1).u8(0).u8(0);
    // A 16-bit field present from user version 12; its value is checked later as unknownShort.
    if (v.GetUserVersion() >= 12)
        b.u16(0x1234);
    // Only user 12 or above at stream 100 carries the descriptor and the shape triangles. Stream
    // 130, and user 11 at any stream, carry neither.
    if (v.GetUserVersion() >= 12 && v.GetStreamVersion() == 100) {
        b.u64(SkinnedLayout);
        for (const auto& t : r.shapeTriangles)
            b.u16(t.i0).u16(t.i1).u16(t.i2);
    }
    return b;
}

// One full-precision vertex record with every part the flags ask for; vertex i has position x i.
Bytes VertexRecord(uint16_t flags, int i) {
    // The part order is position, UV, normal (with tangent), colours, skin, then eye data. Each
    // part is present only when its flag bit is set.
    Bytes b;
    if (flags & VF_VERTEX)
        b.floats({float(i), 2, 3, 0.5f});
    if (flags & VF_UV)
        b.u16(0x3C00).u16(0x3800); // 1.0, 0.5 as half floats
    if (flags & VF_NORMAL) {
        // The normal's fourth byte (10) reads back as bitangentY, and the tangent's fourth byte
        // (20) as bitangentZ.
        b.u8(0).u8(128).u8(255).u8(10);
        if (flags & VF_TANGENT)
            b.u8(255).u8(0).u8(128).u8(20);
    }
    if (flags & VF_COLORS)
        b.u8(1).u8(2).u8(3).u8(4);
    if (flags & VF_SKINNED)
        b.u16(0x3800).u16(0x3800).u16(0).u16(0).u8(uint8_t(i)).u8(1).u8(0).u8(0);
    if (flags & VF_EYEDATA)
        b.f32(1);
    return b;
}

// The packed vertices a stream-100 partition carries.
struct VertexSpec {
    // The default flag set paired with a 40-byte record size. A count of 0 means no vertex data is
    // written.
    uint16_t flags = 0x5B;
    uint32_t size = 40;
    uint32_t count = 0;
};

// A partition block with the given records (and, for stream 100, vertices).
Bytes PartitionBytes(const NiFileVersion& v, const std::vector<RecordSpec>& records, const VertexSpec& vs = {}) {
    // The partition count comes first. At user 12 or above with stream 100, the data size, the
    // vertex size and a descriptor come next, then the vertices, then the records.
    Bytes b;
    b.u32(uint32_t(records.size()));
    if (v.GetUserVersion() >= 12 && v.GetStreamVersion() == 100) {
        // The data size is count × size. The descriptor puts the flags at bit 44 and the size in
        // 4-byte units in the low bits; for example, 40 gives 10.
        b.u32(vs.count * vs.size).u32(vs.size).u64(uint64_t(vs.flags) << 44 | vs.size / 4);
        for (uint32_t i = 0; i < vs.count; ++i)
            b.append(VertexRecord(vs.flags, int(i)));
    }
    for (const auto& r : records)
        b.append(RecordBytes(v, r));
    return b;
}

// Each spec takes one layout branch: a plain triangle list, a strip, nothing present, strip
// lengths without faces, and two weights per vertex.
TEST(Skin, PartitionLayoutsRoundTrip) {
    RecordSpec plain;
    RecordSpec stripped;
    stripped.strips = {{0, 1, 2, 3}};
    RecordSpec bare;
    bare.map = bare.weights = bare.faces = bare.boneIndices = false;
    RecordSpec facelessStrips = stripped;
    facelessStrips.faces = false;
    RecordSpec twoWeights;
    twoWeights.weightsPerVertex = 2;
    const std::vector<RecordSpec> all = {plain, stripped, bare, facelessStrips, twoWeights};
    struct Case {
        const char* name;
        NiFileVersion v;
    };
    // The version decides which optional sections exist: the 16-bit field needs user 12, and the
    // packed vertex data needs both user 12 and stream 100.
    for (const Case& c : {Case{"stream 83", fixture::Skyrim(83)}, Case{"stream 100", fixture::Skyrim(100)},
                          Case{"user 11: no 16-bit field", fixture::Skyrim(83, 11)},
                          Case{"stream 130: no packed data", fixture::Skyrim(130)},
                          Case{"user 11 stream 100: no packed data", fixture::Skyrim(100, 11)}}) {
        SCOPED_TRACE(c.name);
        auto block = fixture::RoundTrip<NiSkinPartition>(PartitionBytes(c.v, all), c.v);
        ASSERT_EQ(block->partitions.size(), all.size());
        EXPECT_EQ(block->partitions[1].strips.size(), 1u);
        EXPECT_TRUE(block->partitions[1].triangles.empty()) << "strips leave no triangle list on disk";
        EXPECT_TRUE(block->partitions[3].strips.empty()) << "strips without faces are not on disk";
        EXPECT_EQ(block->partitions[4].vertexWeights.size(), 4u) << "always four weights per vertex";
    }
}

TEST(Skin, PartitionFieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    auto block = fixture::Read<NiSkinPartition>(PartitionBytes(v, {RecordSpec{}}), v);
    EXPECT_EQ(block->numPartitions, 1u);
    EXPECT_EQ(block->vertexSize, 40u);
    EXPECT_EQ(block->numVertices, 0u) << "data size 0: no vertices whatever the vertex size";
    // HasVertexFlag tests bits of the block's descriptor. The default flags 0x5B include 0x40 but
    // not 0x20.
    EXPECT_TRUE(block->HasVertexFlag(0x40));
    EXPECT_FALSE(block->HasVertexFlag(0x20));
    EXPECT_TRUE(block->HasVertexFlag(0x400)) << "partition vertices are always full precision";
    const SkinPartitionRecord& p = block->partitions[0];
    EXPECT_EQ(p.numVertices, 4);
    EXPECT_EQ(p.numTriangles, 2);
    EXPECT_EQ(p.bones, (std::vector<uint16_t>{0, 3}));
    EXPECT_EQ(p.numWeightsPerVertex, 4);
    EXPECT_EQ(p.vertexMap, (std::vector<uint16_t>{4, 5, 6, 7}));
    // The second weight of vertex 3 is 0.25 + 3.
    EXPECT_EQ(p.vertexWeights[3][1], 3.25f);
    ExpectTriangles(p.triangles, {{0, 1, 2}, {1, 3, 2}});
    EXPECT_EQ(p.boneIndices[2][0], 2);
    EXPECT_EQ(p.unknownShort, 0x1234);
    ExpectTriangles(p.shapeTriangles, {{4, 5, 6}, {5, 7, 6}});
    // With a single partition, the gathered triangles are that partition's list.
    ExpectTriangles(block->GetAllTriangles(), {{0, 1, 2}, {1, 3, 2}});
}

TEST(Skin, PartitionPackedVertices) {
    const NiFileVersion v = fixture::Skyrim(100);
    // Two vertices of 40 bytes each, so the data size is 80.
    auto block = fixture::RoundTrip<NiSkinPartition>(PartitionBytes(v, {RecordSpec{}}, {0x5B, 40, 2}), v);
    EXPECT_EQ(block->dataSize, 80u);
    ASSERT_EQ(block->numVertices, 2u);
    ASSERT_EQ(block->GetVertexData().size(), 2u);
    // Vertex 1 was written with position x = 1, so its fields show which bytes landed where.
    const PackedVertex& p = block->GetVertexData()[1];
    EXPECT_EQ(p.vert.x, 1.0f);
    EXPECT_EQ(p.vert.z, 3.0f);
    EXPECT_EQ(p.bitangentX, 0.5f);
    EXPECT_EQ(p.uv.v, 0.5f);
    EXPECT_EQ(p.normal[2], 255);
    EXPECT_EQ(p.bitangentY, 10);
    EXPECT_EQ(p.tangent[0], 255);
    EXPECT_EQ(p.bitangentZ, 20);
    EXPECT_EQ(p.weights[1], 0.5f);
    EXPECT_EQ(p.weightBones[0], 1);

    // Positions are full precision whatever the flags; every flagged part is on disk.
    for (const VertexSpec& vs : {VertexSpec{0x43, 32, 3}, VertexSpec{0x17B, 48, 1}, VertexSpec{0x11, 16, 2},
                                 VertexSpec{0x5B, 40, 0}}) {
        SCOPED_TRACE(vs.flags);
        block = fixture::RoundTrip<NiSkinPartition>(PartitionBytes(v, {RecordSpec{}}, vs), v);
        EXPECT_EQ(block->GetVertexData().size(), vs.count);
    }
    EXPECT_EQ(block->GetVertexData().size(), 0u);

    // The data size written follows the vertices held, not what a shape handed over.
    auto full = fixture::Read<NiSkinPartition>(PartitionBytes(v, {}, {0x5B, 40, 3}), v);
    // The data size handed over is 150, not 3 × 40. The written bytes must still match a freshly
    // built 3-vertex block whose data size is 120.
    block->SetVertexData(full->GetVertexData(), full->vertexDesc, 40, 3 * 40 + 6 * 5);
    EXPECT_EQ(block->numVertices, 3u);
    EXPECT_EQ(fixture::Write(*block, v), PartitionBytes(v, {RecordSpec{}}, {0x5B, 40, 3}).str());
}

TEST(Skin, PartitionGainsPackedFieldsWhenWrittenForStream100) {
    const NiFileVersion v83 = fixture::Skyrim(83);
    const NiFileVersion v100 = fixture::Skyrim(100);
    RecordSpec r;
    // Stream 83 carries no packed fields, so they are filled in by hand before writing for stream
    // 100.
    auto block = fixture::Read<NiSkinPartition>(PartitionBytes(v83, {r}), v83);
    block->vertexSize = 40;
    // Flags 0x5B at bit 44 and 40 / 4 = 10 in the low bits, the same as PartitionBytes' default
    // descriptor.
    block->vertexDesc = VertexDescriptor(uint64_t(0x5B) << 44 | 10);
    block->partitions[0].vertexDesc = VertexDescriptor(SkinnedLayout);
    // The shape triangles are the triangle list's copy.
    r.shapeTriangles = r.triangles;
    // The expected stream-100 bytes need shape triangles, and they must equal the triangle list
    // because none were read.
    EXPECT_EQ(fixture::Write(*block, v100), PartitionBytes(v100, {r}).str());
}

TEST(Skin, PartitionMends) {
    const NiFileVersion v100 = fixture::Skyrim(100);
    // Vertex data without a vertex size cannot be counted.
    NiSkinPartition bad;
    // Partition count 0, data size 40, vertex size 0: no vertex count can be formed from these, so
    // the read must fail.
    fixture::ExpectReadFails(bad, Bytes().u32(0).u32(40).u32(0).u64(SkinnedLayout).zeros(40), v100);

    // A triangle list shorter than its count lowers the count instead of being read past.
    NiSkinPartition block;
    // Built in memory, with numPartitions kept in step with the list by hand.
    block.numPartitions = 1;
    block.partitions.resize(1);
    SkinPartitionRecord& p = block.partitions[0];
    p.numTriangles = 5;
    p.hasFaces = 1;
    p.triangles = {{0, 1, 2}};
    auto back = fixture::Read<NiSkinPartition>(fixture::Write(block, v100), v100);
    EXPECT_EQ(back->partitions[0].numTriangles, 1);
    ExpectTriangles(back->partitions[0].shapeTriangles, {{0, 1, 2}});
    // The count and the list are set again so that the stream 83 check starts from the same
    // mismatch.
    p.numTriangles = 5;
    p.triangles = {{0, 1, 2}};
    back = fixture::Read<NiSkinPartition>(fixture::Write(block, fixture::Skyrim(83)), fixture::Skyrim(83));
    EXPECT_EQ(back->partitions[0].numTriangles, 1);

    // With strips, the shape triangles come from the strips.
    p = SkinPartitionRecord{};
    // A count of 2 is lower than the 3 triangles a 5-index strip yields. The count read back
    // follows the strip.
    p.numTriangles = 2;
    p.numStrips = 1;
    p.hasFaces = 1;
    p.stripLengths = {5};
    p.strips = {{0, 1, 2, 3, 4}};
    back = fixture::Read<NiSkinPartition>(fixture::Write(block, v100), v100);
    EXPECT_EQ(back->partitions[0].numTriangles, 3);
    // The strip 0 to 4 yields (0,1,2), (1,3,2) and (2,3,4): each odd-numbered triangle swaps its
    // last two indices.
    ExpectTriangles(back->partitions[0].shapeTriangles, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}});
}

TEST(Skin, StripsToTriangles) {
    SkinPartitionRecord p;
    // A default record has no strips, so the conversion reports false.
    EXPECT_FALSE(p.ConvertStripsToTriangles());
    p.numStrips = 2;
    p.hasFaces = 0;
    p.stripLengths = {4, 4};
    // The second strip starts with a repeated 0. Its first triangle (0,0,1) is degenerate and
    // dropped, and its odd-numbered triangle becomes (0,2,1).
    p.strips = {{0, 1, 2, 3}, {0, 0, 1, 2}};
    ASSERT_TRUE(p.ConvertStripsToTriangles());
    ExpectTriangles(p.triangles, {{0, 1, 2}, {1, 3, 2}, {0, 2, 1}});
    // After conversion the record is a plain triangle record: faces on, strips cleared.
    EXPECT_EQ(p.numTriangles, 3);
    EXPECT_EQ(p.hasFaces, 1);
    EXPECT_EQ(p.numStrips, 0);
    EXPECT_TRUE(p.strips.empty() && p.stripLengths.empty());
}

TEST(Skin, PartitionDeletesVertices) {
    // Stream 83: triangles are positions in the vertex map.
    const NiFileVersion v83 = fixture::Skyrim(83);
    RecordSpec r;
    r.vertexMap = {4, 5, 6, 9};
    // Position 9 lies past the vertex map: it is only moved, never looked up.
    r.triangles = {{0, 1, 2}, {0, 3, 2}, {0, 3, 9}};
    RecordSpec stripped = r;
    stripped.strips = {{0, 1, 2, 3}};
    // Both records share the vertex map; the second also has a strip.
    auto block = fixture::Read<NiSkinPartition>(PartitionBytes(v83, {r, stripped}), v83);
    block->DeleteVertices({});
    EXPECT_EQ(block->partitions[0].numVertices, 4);
    // Deleting 0, 5 and 7 removes map entry 5. Each survivor drops by the number of deleted
    // indices below it: 4 becomes 3, 6 becomes 4, 9 becomes 6.
    block->DeleteVertices({0, 5, 7});
    const SkinPartitionRecord& p = block->partitions[0];
    EXPECT_EQ(p.vertexMap, (std::vector<uint16_t>{3, 4, 6}));
    EXPECT_EQ(p.numVertices, 3);
    ASSERT_EQ(p.vertexWeights.size(), 3u);
    // The old position 2 carried second weight 2.25 and is now position 1.
    EXPECT_EQ(p.vertexWeights[1][1], 2.25f) << "weights of the removed position go with it";
    ASSERT_EQ(p.boneIndices.size(), 3u);
    // The old position 3, with bone index byte 3, is now position 2.
    EXPECT_EQ(p.boneIndices[2][0], 3);
    // (0,1,2) loses position 1; the others move down past it.
    ExpectTriangles(p.triangles, {{0, 2, 1}, {0, 2, 8}});
    EXPECT_EQ(p.numTriangles, 2);
    EXPECT_EQ(block->partitions[1].strips, (std::vector<std::vector<uint16_t>>{{0, 1, 2, 3}})) << "strips stay";

    // Stream 100: with shape triangles, the triangle list holds shape indices.
    const NiFileVersion v100 = fixture::Skyrim(100);
    r = RecordSpec{};
    // At stream 100 the triangle list equals the shape triangles, so it indexes shape vertices
    // directly.
    r.triangles = r.shapeTriangles = {{4, 5, 6}, {5, 7, 6}, {7, 8, 9}};
    block = fixture::Read<NiSkinPartition>(PartitionBytes(v100, {r}), v100);
    // Ten packed vertices with x equal to their index, so that any shift after deletion is
    // visible.
    block->vertexData.resize(10);
    for (size_t i = 0; i < 10; ++i)
        block->vertexData[i].vert.x = float(i);
    block->numVertices = 10;
    // 12 lies past the ten vertices and removes nothing. Deleting 4 drops triangle (4,5,6) and
    // moves higher indices down by one: map 5, 6, 7 becomes 4, 5, 6, (5,7,6) becomes (4,6,5), and
    // (7,8,9) becomes (6,7,8).
    block->DeleteVertices({4, 12});
    const SkinPartitionRecord& q = block->partitions[0];
    EXPECT_EQ(q.vertexMap, (std::vector<uint16_t>{4, 5, 6}));
    ExpectTriangles(q.triangles, {{4, 6, 5}, {6, 7, 8}});
    ExpectTriangles(q.shapeTriangles, q.triangles);
    EXPECT_EQ(q.numTriangles, 2);
    ASSERT_EQ(block->numVertices, 9u);
    // The vertex that was at index 5 now sits at 4.
    EXPECT_EQ(block->vertexData[4].vert.x, 5.0f);
}

TEST(Skin, RemoveEmptyPartitions) {
    NiSkinPartition block;
    block.numPartitions = 4;
    block.partitions.resize(4);
    block.partitions[1].numVertices = 3;
    // The 99 shows that the output list is cleared before it is filled.
    std::vector<int> removed = {99};
    // Partitions 0, 2 and 3 have no vertices, and their indices are reported highest first.
    EXPECT_EQ(block.RemoveEmptyPartitions(removed), 3);
    EXPECT_EQ(removed, (std::vector<int>{3, 2, 0}));
    EXPECT_EQ(block.numPartitions, 1u);
    ASSERT_EQ(block.partitions.size(), 1u);
    EXPECT_EQ(block.partitions[0].numVertices, 3);
    // A second call finds nothing to remove and leaves the list empty.
    EXPECT_EQ(block.RemoveEmptyPartitions(removed), 0);
    EXPECT_TRUE(removed.empty());
}

} // namespace
