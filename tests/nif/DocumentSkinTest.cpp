/*
 * Tests how a NIF document builds, splits and edits the skin data of a shape. The tested paths are
 * rebuilding skin partitions from per-bone weights, splitting partitions at a layout's bone limit,
 * turning partition strips into triangle lists, refreshing dismember flags, adding skin blocks,
 * and getting or setting shape partitions and segmentation. Strip gives each vertex its own bone,
 * so a partition's bone count follows the vertices its triangles touch. Skinned builds a scene
 * with a mesh, a skin and one partition, then hands tests the records and dismember instance that
 * a document call rewrites. PartitionCorners and SortedCorners reduce triangles to sorted corner
 * triples, so checks ignore winding but keep list order.
 */
#include "SceneBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using fixture::Scene;
using Weights = std::vector<std::vector<SkinVertexWeight>>;

// Older layout used by several tests: a 20-bone strip splits into palettes of 18 and 4 under it,
// while Skyrim(83) keeps 100 bones in one partition.
NiFileVersion Legacy() {
    return fixture::Skyrim(34, 11);
}

// A strip of triangles (i, i+1, i+2) over n vertices; vertex i is weighted
// wholly to bone i, so triangle i uses bones i, i+1 and i+2.
struct Strip {
    std::vector<Vector3> vertices;
    std::vector<Triangle> triangles;
    Weights weights;

    // Builds n vertices and n-2 triangles, one triangle for every vertex from the third on; for n
    // = 4 the triangles are (0,1,2) and (1,2,3). Each weight list is indexed by bone and holds
    // {vertex, weight} pairs, so bone i holds only vertex i at full weight.
    explicit Strip(int n) {
        for (int i = 0; i < n; ++i) {
            // y alternates 0 and 1, so three consecutive vertices are never collinear and no strip
            // triangle is flat.
            vertices.push_back({float(i), float(i % 2), 0});
            weights.push_back({{uint16_t(i), 1.0f}});
            if (i >= 2)
                triangles.emplace_back(uint16_t(i - 2), uint16_t(i - 1), uint16_t(i));
        }
    }
};

// A skinned shape in a scene, with the blocks a test looks at.
struct Skinned {
    // The order matters: CreateNew comes before any block is added, the skin is added for the
    // finished mesh, and MakeSinglePartition needs that skin to exist. packed picks the mesh kind
    // that PartitionCorners later detects as BSTriShape.
    Skinned(const NiFileVersion& version, const std::vector<Vector3>& vertices,
            const std::vector<Triangle>& triangles, const Weights& weights, bool packed, bool dismember = true)
        : s(100) {
        s.doc.CreateNew(version);
        shapeId = s.AddMesh("Body", vertices, triangles, packed);
        skinId = s.AddSkin(shapeId, weights, dismember);
        doc().MakeSinglePartition(shape());
    }

    NifDocument& doc() { return s.doc; }
    NiShape* shape() { return s.at<NiShape>(shapeId); }
    // Follows the skin instance to its partition block and dereferences it unchecked, so it is
    // only valid once a partition exists, as the constructor ensures.
    NiSkinPartition& partition() { return *s.at<NiSkinPartition>(s.at<NiSkinInstance>(skinId)->GetSkinPartitionRef()); }
    // Returned by reference so tests can resize or edit records directly before calling a document
    // method.
    std::vector<SkinPartitionRecord>& records() { return partition().partitions; }
    BSDismemberSkinInstance& dismember() { return *s.at<BSDismemberSkinInstance>(skinId); }

    // Every partition triangle in shape indices, corners sorted, in partition order.
    std::vector<std::array<uint16_t, 3>> PartitionCorners() {
        // Packed shapes keep partition triangles in shape indices, while other shapes store
        // positions into the record's vertex map. vertexMap.at throws if a stored position lies
        // outside the map.
        const bool packed = shape()->HasType<BSTriShape>();
        std::vector<std::array<uint16_t, 3>> out;
        for (const SkinPartitionRecord& r : records())
            for (const Triangle& t : r.triangles) {
                std::array<uint16_t, 3> c = {t.i0, t.i1, t.i2};
                if (!packed)
                    c = {r.vertexMap.at(t.i0), r.vertexMap.at(t.i1), r.vertexMap.at(t.i2)};
                std::sort(c.begin(), c.end());
                out.push_back(c);
            }
        return out;
    }

    Scene s;
    // Both ids stay -1 until the constructor adds the mesh and skin.
    int shapeId = -1;
    int skinId = -1;
};

// Same reduction as PartitionCorners for a plain list; the output keeps triangle order, so two
// lists match only if the triangles come in the same sequence.
std::vector<std::array<uint16_t, 3>> SortedCorners(const std::vector<Triangle>& triangles) {
    std::vector<std::array<uint16_t, 3>> out;
    for (const Triangle& t : triangles) {
        std::array<uint16_t, 3> c = {t.i0, t.i1, t.i2};
        std::sort(c.begin(), c.end());
        out.push_back(c);
    }
    return out;
}

// vertices is the strip length and thus the bone count; paletteSizes lists the expected bone count
// of each partition in order.
struct LimitCase {
    const char* name;
    NiFileVersion version;
    bool packed;
    int vertices;
    std::vector<size_t> paletteSizes;

    // Lets gtest print the case name rather than raw bytes in failure messages.
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class BoneLimit : public ::testing::TestWithParam<LimitCase> {};

// Palette sizes can total more than the bone count, because boundary triangles need bones on both
// sides. For Legacy20Bones, 18 bones (0 to 17) cover triangles 0 to 15, and triangles 16 and 17
// need bones 16 to 19, giving 4. For Stream100Splits81, bones 0 to 79 cover triangles 0 to 77, and
// triangle 78 needs bones 78 to 80, giving 3.
TEST_P(BoneLimit, SplitsPartitionsAtTheLayoutsLimit) {
    const LimitCase& c = GetParam();
    const Strip strip(c.vertices);
    Skinned k(c.version, strip.vertices, strip.triangles, strip.weights, c.packed);
    // A single entry with flags 0 and body part 77, so the checks below can see that body part
    // copied onto every split partition.
    k.dismember().SetPartitions({{0, 77}});

    k.doc().RebuildSkinPartitions(k.shape());

    std::vector<size_t> sizes;
    for (const SkinPartitionRecord& r : k.records()) {
        sizes.push_back(r.bones.size());
        EXPECT_EQ(r.numBones, r.bones.size());
        EXPECT_TRUE(std::is_sorted(r.bones.begin(), r.bones.end()));
    }
    EXPECT_EQ(sizes, c.paletteSizes);
    EXPECT_EQ(k.partition().numPartitions, c.paletteSizes.size());
    // The comparison is in order, so splitting must also keep the strip's triangle sequence.
    EXPECT_EQ(k.PartitionCorners(), SortedCorners(strip.triangles)) << "each triangle in exactly one partition";

    // One dismember entry per partition, all of the split one's body part; a
    // palette that differs from the one before starts a new bone set.
    const auto entries = k.dismember().GetPartitions();
    ASSERT_EQ(entries.size(), c.paletteSizes.size());
    // Each split palette here differs from the one before, so every entry carries 0x100, and body
    // part 77 also gets the visible bit 1.
    for (const DismemberPartition& e : entries) {
        EXPECT_EQ(e.bodyPart, 77);
        EXPECT_EQ(e.partFlags, 0x101);
    }
}

// The name lambda gives each case its readable name in test output. 80 bones exactly fit a
// Skyrim(100) partition, 81 split into 80 and 3, and Skyrim(83) without packing keeps all 100
// bones together.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BoneLimit,
    ::testing::Values(LimitCase{"Legacy20Bones", Legacy(), false, 20, {18, 4}},
                      LimitCase{"Stream100Holds80", fixture::Skyrim(100), true, 80, {80}},
                      LimitCase{"Stream100Splits81", fixture::Skyrim(100), true, 81, {80, 3}},
                      LimitCase{"Stream83NoLimit", fixture::Skyrim(83), false, 100, {100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Vertex 0 has weights from bones 0 to 5 (0.1, 0.3, 0.2, 0.3, 0.05, 0.4). The top four are 0.4,
// 0.3, 0.3 and 0.2, summing to 1.2. Bone 4 is kept by no vertex, so it is absent from the palette
// {0,1,2,3,5,6}. Bone 6 stays in the palette although its only real vertex has weight 0.
TEST(SkinRebuild, KeepsFourStrongestWeightsNormalised) {
    const std::vector<Vector3> vertices(5);
    const std::vector<Triangle> triangles = {{0, 1, 2}, {2, 3, 4}};
    const Weights weights = {
        {{0, 0.1f}, {1, 0.5f}, {3, 0.5f}},
        {{0, 0.3f}, {3, -0.5f}},
        {{0, 0.2f}},
        {{0, 0.3f}},
        {{0, 0.05f}},
        {{0, 0.4f}},
        {{99, 1.0f}, {4, 0.0f}}, // vertex 99 does not exist
    };
    Skinned k(fixture::Skyrim(83), vertices, triangles, weights, false);
    k.doc().RebuildSkinPartitions(k.shape());

    ASSERT_EQ(k.records().size(), 1u);
    const SkinPartitionRecord& r = k.records()[0];
    // Rebuilt records always use four weights per vertex and plain triangle lists, with no strips.
    EXPECT_EQ(r.numWeightsPerVertex, 4);
    EXPECT_TRUE(r.hasVertexMap && r.hasVertexWeights && r.hasFaces && r.hasBoneIndices);
    EXPECT_EQ(r.numStrips, 0);
    EXPECT_EQ(r.bones, (std::vector<uint16_t>{0, 1, 2, 3, 5, 6}));
    EXPECT_EQ(r.vertexMap, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(r.vertexWeights.size(), 5u);
    ASSERT_EQ(r.boneIndices.size(), 5u);

    // Six weights: the four largest stay (equal ones in bone order), summing to 1.
    EXPECT_EQ(r.boneIndices[0], (VertexBoneIndices{4, 1, 3, 2}));
    const VertexBoneWeights& w = r.vertexWeights[0];
    EXPECT_FLOAT_EQ(w[0], 0.4f / 1.2f);
    EXPECT_FLOAT_EQ(w[1], 0.3f / 1.2f);
    EXPECT_FLOAT_EQ(w[2], 0.3f / 1.2f);
    EXPECT_FLOAT_EQ(w[0] + w[1] + w[2] + w[3], 1.0f);
    // Vertex 1 has only bone 0 at 0.5, which normalises to 1.
    EXPECT_EQ(r.boneIndices[1], (VertexBoneIndices{0, 0, 0, 0}));
    EXPECT_EQ(r.vertexWeights[1], (VertexBoneWeights{1, 0, 0, 0}));
    // No weights at all; weights summing to zero are stored as zero.
    EXPECT_EQ(r.boneIndices[2], (VertexBoneIndices{0, 0, 0, 0}));
    EXPECT_EQ(r.vertexWeights[2], (VertexBoneWeights{0, 0, 0, 0}));
    // Vertex 3 has bone 0 at 0.5 and bone 1 at -0.5, so its sum is zero. Its bones keep their
    // palette positions 0 and 1, but the weights are zeroed.
    EXPECT_EQ(r.boneIndices[3], (VertexBoneIndices{0, 1, 0, 0}));
    EXPECT_EQ(r.vertexWeights[3], (VertexBoneWeights{0, 0, 0, 0}));
    // Vertex 4 has only bone 6 at weight 0; its index is palette position 5 and all weights are 0.
    EXPECT_EQ(r.boneIndices[4], (VertexBoneIndices{5, 0, 0, 0}));
    EXPECT_EQ(r.vertexWeights[4], (VertexBoneWeights{0, 0, 0, 0}));
}

TEST(SkinRebuild, DuplicateUnknownAndOutOfRangeTrianglesStayOut) {
    const std::vector<Vector3> vertices(4);
    // Triangle 1 repeats triangle 0; triangle 3 names vertex 5 of four.
    const std::vector<Triangle> triangles = {{0, 1, 2}, {2, 0, 1}, {1, 3, 2}, {0, 2, 5}};
    // One bone holds all four vertices at weight 1; the shape's own triangle list still has the
    // bad triangle, so filtering happens only in partitions.
    Skinned k(fixture::Skyrim(83), vertices, triangles, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}}, false);
    ASSERT_EQ(k.shape()->GetNumTriangles(), 4u);
    // In vertex-map positions: the out-of-range one, one with a position
    // outside the map, and the repeat in a second partition.
    k.doc().SetShapePartitions(k.shape(), {{1, 32}, {1, 32}}, {{0, 1, 2, 3, 5}, {0, 1, 2}},
                               {{{0, 1, 2}, {1, 3, 2}, {0, 2, 4}, {0, 1, 7}}, {{2, 0, 1}}});

    k.doc().RebuildSkinPartitions(k.shape());

    ASSERT_EQ(k.records().size(), 2u);
    EXPECT_TRUE(k.records()[1].triangles.empty()) << "the repeat finds the first, which is taken";
    const SkinPartitionRecord& r = k.records()[0];
    // Map position 4 named vertex 5, but the rebuilt map holds only the four vertices used by kept
    // triangles.
    EXPECT_EQ(r.vertexMap, (std::vector<uint16_t>{0, 1, 2, 3}));
    ASSERT_EQ(r.triangles.size(), 2u);
    EXPECT_EQ(r.numTriangles, 2);
    EXPECT_EQ(SortedCorners(r.triangles), SortedCorners({{0, 1, 2}, {1, 3, 2}}));
    // The stored corner order of (1,3,2) is checked, not only its vertex set.
    EXPECT_EQ(r.triangles[1].i0, 1) << "smallest corner first";
}

// A 20-bone strip under the legacy layout splits in two as in BoneLimit, but there is no entry
// whose body part could be copied.
TEST(SkinRebuild, SplitWithoutDismemberEntryGetsBodyPartZero) {
    const Strip strip(20);
    Skinned k(Legacy(), strip.vertices, strip.triangles, strip.weights, false);
    k.dismember().ClearPartitions();

    k.doc().RebuildSkinPartitions(k.shape());

    EXPECT_EQ(k.records().size(), 2u);
    const auto entries = k.dismember().GetPartitions();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].bodyPart, 0);
    EXPECT_EQ(entries[0].partFlags, 0x101);
}

TEST(SkinRebuild, PackedShapeKeepsShapeIndicesAndSharesItsVertices) {
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const std::vector<Triangle> triangles = {{0, 1, 2}, {2, 1, 3}};
    // Bone 0 weights vertices 0 and 1, and bone 1 weights vertices 2 and 3.
    Skinned k(fixture::Skyrim(100), vertices, triangles, {{{0, 1}, {1, 1}}, {{2, 1}, {3, 1}}}, true);

    k.doc().RebuildSkinPartitions(k.shape());

    auto* shape = dynamic_cast<BSTriShape*>(k.shape());
    ASSERT_EQ(k.records().size(), 1u);
    const SkinPartitionRecord& r = k.records()[0];
    EXPECT_EQ(SortedCorners(r.triangles), SortedCorners(triangles));
    // Shape triangle (2,1,3) is stored starting from its smallest corner, 1.
    EXPECT_EQ(r.triangles[1].i0, 1) << "shape indices, smallest first";
    EXPECT_EQ(SortedCorners(r.shapeTriangles), SortedCorners(r.triangles));
    EXPECT_EQ(r.vertexMap, (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(r.bones, (std::vector<uint16_t>{0, 1}));
    // The record and the partition block both copy the shape's vertex layout. The partition also
    // holds its own vertex data, so vertexData[3] carries vertex 3 at x = 1.
    EXPECT_EQ(r.vertexDesc, shape->vertexDesc);
    EXPECT_NE(shape->vertexSize, 0u) << "the shape's layout was computed";
    EXPECT_EQ(k.partition().vertexDesc, shape->vertexDesc);
    EXPECT_EQ(k.partition().vertexSize, shape->vertexSize);
    EXPECT_EQ(k.partition().numVertices, 4u);
    ASSERT_EQ(k.partition().vertexData.size(), 4u);
    EXPECT_EQ(k.partition().vertexData[3].vert.x, 1.0f);
}

// Skyrim(83) has no bone limit, so one partition holds all 300 bones and vertex i sits at palette
// position i. Position 255 is still stored, but position 256 leaves vertex 256 with zero indices
// and weights.
TEST(SkinRebuild, PalettePositionAboveAByteLeavesTheVertexUnweighted) {
    const Strip strip(300);
    Skinned k(fixture::Skyrim(83), strip.vertices, strip.triangles, strip.weights, false);
    k.doc().RebuildSkinPartitions(k.shape());

    ASSERT_EQ(k.records().size(), 1u);
    const SkinPartitionRecord& r = k.records()[0];
    ASSERT_EQ(r.bones.size(), 300u);
    ASSERT_EQ(r.vertexMap[255], 255);
    EXPECT_EQ(r.boneIndices[255], (VertexBoneIndices{255, 0, 0, 0}));
    EXPECT_EQ(r.vertexWeights[255], (VertexBoneWeights{1, 0, 0, 0}));
    EXPECT_EQ(r.boneIndices[256], (VertexBoneIndices{0, 0, 0, 0}));
    EXPECT_EQ(r.vertexWeights[256], (VertexBoneWeights{0, 0, 0, 0}));
}

// A shape without a skin, and a null shape, make every skin call a no-op. GetShapePartitions
// reports false but still clears the dismember list passed in, and no blocks are added.
TEST(SkinRebuild, WithoutSkinBlocksNothingHappens) {
    Scene s;
    const int shape = s.AddShape("Body");
    s.doc.RebuildSkinPartitions(s.at<NiShape>(shape));
    s.doc.RebuildSkinPartitions(nullptr);
    EXPECT_FALSE(s.doc.ConvertPartitionStripsToTriangles(s.at<NiShape>(shape)));
    std::vector<DismemberPartition> dismember{{1, 1}};
    std::vector<std::vector<uint16_t>> maps;
    std::vector<std::vector<Triangle>> triangles;
    EXPECT_FALSE(s.doc.GetShapePartitions(s.at<NiShape>(shape), dismember, maps, triangles));
    EXPECT_TRUE(dismember.empty());
    EXPECT_EQ(s.doc.GetBlocks().size(), 3u);
}

TEST(PartitionStrips, BecomeTriangleLists) {
    const Strip strip(4);
    Skinned k(fixture::Skyrim(83), strip.vertices, strip.triangles, strip.weights, false);
    // MakeSinglePartition left one record; a second is added so each strip below gets its own.
    k.records().resize(2);
    // First strip: steps give (0,1,2) and then (1,2,3) with its last two corners swapped, so
    // (1,3,2). Second strip: (0,0,1) repeats a corner and is dropped, and the odd step (0,1,2)
    // becomes (0,2,1).
    const std::vector<std::vector<uint16_t>> strips = {{0, 1, 2, 3}, {0, 0, 1, 2}};
    for (size_t i = 0; i < strips.size(); ++i) {
        SkinPartitionRecord& record = k.records()[i];
        const std::vector<uint16_t>& points = strips[i];
        record.numStrips = 1;
        record.stripLengths = {4};
        record.strips = {points};
        // hasFaces 0 marks the records as strips only; conversion must set it back to 1.
        record.hasFaces = 0;
    }

    EXPECT_TRUE(k.doc().ConvertPartitionStripsToTriangles(k.shape()));
    EXPECT_EQ(SortedCorners(k.records()[0].triangles), SortedCorners({{0, 1, 2}, {1, 3, 2}}));
    EXPECT_EQ(k.records()[0].triangles[1].i1, 3) << "odd steps swap the last two corners";
    ASSERT_EQ(k.records()[1].triangles.size(), 1u);
    EXPECT_EQ(k.records()[1].triangles[0].i1, 2);
    EXPECT_EQ(k.records()[1].triangles[0].i2, 1);
    for (const SkinPartitionRecord& r : k.records()) {
        EXPECT_EQ(r.numStrips, 0);
        EXPECT_TRUE(r.strips.empty() && r.stripLengths.empty());
        EXPECT_EQ(r.hasFaces, 1);
        EXPECT_EQ(r.numTriangles, r.triangles.size());
    }
    EXPECT_FALSE(k.doc().ConvertPartitionStripsToTriangles(k.shape())) << "nothing left to convert";

    k.records()[0].numStrips = 1;
    // With skin data unlinked, conversion reports false even though record 0 claims a strip again.
    k.s.at<NiSkinInstance>(k.skinId)->SetSkinDataRef(-1);
    EXPECT_FALSE(k.doc().ConvertPartitionStripsToTriangles(k.shape())) << "no skin data";
}

struct FlagCase {
    NiFileVersion version;
    uint16_t bodyPart;
    // Expected state of the visible bit for this body part and version.
    bool visible;

    friend void PrintTo(const FlagCase& c, std::ostream* os) {
        *os << "stream " << c.version.GetStreamVersion() << ", body part " << c.bodyPart;
    }
};

class PartitionFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(PartitionFlags, VisibleBitAndPaletteStarts) {
    const FlagCase& c = GetParam();
    const Strip strip(3);
    Skinned k(c.version, strip.vertices, strip.triangles, strip.weights, false);
    // Palettes {1,2}, {1,2} and {3}: records 0 and 2 start a new palette, while record 1 repeats
    // the one before.
    k.records().resize(3);
    k.records()[0].bones = {1, 2};
    k.records()[1].bones = {1, 2};
    k.records()[2].bones = {3};
    // One entry more than there are partitions.
    k.dismember().SetPartitions(std::vector<DismemberPartition>(4, {0xFFFF, c.bodyPart}));

    k.doc().RefreshPartitionFlags(k.shape());

    const uint16_t visible = c.visible ? 1 : 0;
    std::vector<uint16_t> flags;
    for (const DismemberPartition& e : k.dismember().GetPartitions())
        flags.push_back(e.partFlags);
    EXPECT_EQ(flags, (std::vector<uint16_t>{uint16_t(visible | 0x100), visible, uint16_t(visible | 0x100), visible}));
}

// Under the legacy version, body parts 99 and 1000 are visible while 100 and 999 are not; under
// Skyrim(83), 100 is visible.
INSTANTIATE_TEST_SUITE_P(BodyParts, PartitionFlags,
                         ::testing::Values(FlagCase{Legacy(), 99, true}, FlagCase{Legacy(), 100, false},
                                           FlagCase{Legacy(), 999, false}, FlagCase{Legacy(), 1000, true},
                                           FlagCase{fixture::Skyrim(83), 100, true}));

struct AddSkinCase {
    NiFileVersion version;
    bool packed;
    // Body part expected on the single dismember entry the new skin gets.
    uint16_t bodyPart;

    friend void PrintTo(const AddSkinCase& c, std::ostream* os) {
        *os << "stream " << c.version.GetStreamVersion() << ", user " << c.version.GetUserVersion();
    }
};

class AddSkin : public ::testing::TestWithParam<AddSkinCase> {};

TEST_P(AddSkin, GivesOneDismemberedPartition) {
    const AddSkinCase& c = GetParam();
    Scene s;
    s.doc.CreateNew(c.version);
    const int shapeId = c.packed ? s.AddPackedShape("Body") : s.AddShape("Body");
    // A shader is added first so the test can check that AddSkinBlocks sets its skinned flag.
    s.AddShader(shapeId);
    NiShape* shape = s.at<NiShape>(shapeId);
    const size_t before = s.doc.GetBlocks().size();

    s.doc.AddSkinBlocks(shape);

    // Three blocks are appended: skin data at the old count, then the partition, then the
    // dismember instance at the old count plus 2.
    ASSERT_EQ(s.doc.GetBlocks().size(), before + 3);
    auto* instance = s.at<BSDismemberSkinInstance>(int(before) + 2);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(shape->GetSkinInstanceRef(), int(before) + 2);
    EXPECT_TRUE(shape->IsSkinned());
    EXPECT_NE(s.at<NiSkinData>(instance->GetSkinDataRef()), nullptr);
    EXPECT_EQ(instance->GetSkinDataRef(), int(before));
    EXPECT_EQ(instance->GetSkeletonRootRef(), 0);
    EXPECT_TRUE(s.doc.FindShaderProperty(shape)->GetSkinnedFlag());
    const auto entries = instance->GetPartitions();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].bodyPart, c.bodyPart);

    const NiSkinPartition* partition = s.at<NiSkinPartition>(instance->GetSkinPartitionRef());
    ASSERT_NE(partition, nullptr);
    ASSERT_EQ(partition->partitions.size(), 1u);
    EXPECT_EQ(partition->numPartitions, 1u);
    const SkinPartitionRecord& r = partition->partitions[0];
    EXPECT_EQ(r.vertexMap, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(r.numVertices, 3);
    EXPECT_EQ(SortedCorners(r.triangles), SortedCorners({{0, 1, 2}}));
    EXPECT_EQ(r.numTriangles, 1);
    EXPECT_EQ(r.hasFaces, 1);
    // A packed shape is rebuilt at once: weights, shared vertices, flags.
    EXPECT_EQ(r.hasVertexWeights, c.packed ? 1 : 0);
    EXPECT_EQ(partition->vertexData.size(), c.packed ? 3u : 0u);
    // An unpacked shape's entry has only the visible bit; the packed one also gets the
    // palette-start bit from its rebuild.
    EXPECT_EQ(entries[0].partFlags, c.packed ? 0x101 : 1);

    // A second call on the now skinned shape must add nothing.
    s.doc.AddSkinBlocks(shape);
    EXPECT_EQ(s.doc.GetBlocks().size(), before + 3) << "a skinned shape keeps its skin";
}

INSTANTIATE_TEST_SUITE_P(Shapes, AddSkin,
                         ::testing::Values(AddSkinCase{fixture::Skyrim(83), false, 32},
                                           AddSkinCase{fixture::Skyrim(83, 11), false, 0},
                                           AddSkinCase{fixture::Skyrim(100), true, 32}));

TEST(AddSkinBlocks, PackedShapeOutsideStream100GetsTheNewerSkin) {
    Scene s(130);
    const int shapeId = s.AddPackedShape("Body");
    NiShape* shape = s.at<NiShape>(shapeId);
    // The shape is marked unskinned first, so AddSkinBlocks treats it as new. Two blocks result:
    // bone data at 2 and the instance at 3.
    shape->SetSkinned(false);
    s.doc.AddSkinBlocks(shape);

    ASSERT_EQ(s.doc.GetBlocks().size(), 4u);
    EXPECT_NE(s.at<BSSkinBoneData>(2), nullptr);
    const auto* instance = s.at<BSSkinInstance>(3);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetBoneDataRef(), 2);
    EXPECT_EQ(instance->GetSkeletonRootRef(), 0);
    EXPECT_EQ(shape->GetSkinInstanceRef(), 3);
    EXPECT_TRUE(shape->IsSkinned());
}

TEST(AddSkinBlocks, SkinnedShapeOnlyGetsItsShaderMarked) {
    Scene s;
    const int shapeId = s.AddShape("Body");
    s.AddShader(shapeId);
    NiShape* shape = s.at<NiShape>(shapeId);
    // A skin instance reference alone makes the shape count as skinned, so only the shader flag
    // changes.
    shape->SetSkinInstanceRef(0);
    const size_t before = s.doc.GetBlocks().size();
    s.doc.AddSkinBlocks(shape);
    EXPECT_EQ(s.doc.GetBlocks().size(), before);
    EXPECT_TRUE(s.doc.FindShaderProperty(shape)->GetSkinnedFlag());
}

TEST(ShapePartitions, SetDropsEmptyPartitionsWithTheirEntries) {
    const Strip strip(4);
    Skinned k(fixture::Skyrim(83), strip.vertices, strip.triangles, strip.weights, false);
    // A placeholder triangle that SetShapePartitions must replace.
    k.records()[0].shapeTriangles = {{9, 9, 9}};

    // Three partitions, the middle one empty; only two triangle lists.
    k.doc().SetShapePartitions(k.shape(), {{0, 10}, {0, 20}, {0, 30}}, {{0, 1, 2}, {}, {1, 2, 3}}, {{{0, 1, 2}}});

    ASSERT_EQ(k.records().size(), 2u);
    EXPECT_EQ(k.partition().numPartitions, 2u);
    EXPECT_EQ(k.records()[0].numTriangles, 1);
    EXPECT_EQ(k.records()[0].hasFaces, 1);
    EXPECT_EQ(SortedCorners(k.records()[0].shapeTriangles), SortedCorners({{0, 1, 2}}));
    EXPECT_EQ(k.records()[1].numVertices, 3);
    EXPECT_EQ(k.records()[1].hasVertexMap, 1);
    EXPECT_TRUE(k.records()[1].triangles.empty());
    const auto entries = k.dismember().GetPartitions();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].bodyPart, 10);
    EXPECT_EQ(entries[1].bodyPart, 30);
    EXPECT_EQ(entries[0].partFlags, 0x101) << "flags refreshed";

    std::vector<DismemberPartition> dismember;
    // Prefilled with {7} to show that GetShapePartitions appends maps rather than replacing them.
    std::vector<std::vector<uint16_t>> maps = {{7}};
    std::vector<std::vector<Triangle>> triangles;
    ASSERT_TRUE(k.doc().GetShapePartitions(k.shape(), dismember, maps, triangles));
    EXPECT_EQ(dismember.size(), 2u);
    EXPECT_EQ(maps, (std::vector<std::vector<uint16_t>>{{7}, {0, 1, 2}, {1, 2, 3}})) << "appended";
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[0].size(), 1u);
}

TEST(ShapeSegmentation, OnlySubIndexShapesHaveOne) {
    Scene s(130);
    auto segmented = std::make_unique<BSSubIndexTriShape>();
    // Default segments give a table of four; shrinking it to one checks that Set replaces the
    // stored segments.
    segmented->SetDefaultSegments();
    const int id = s.Add(std::move(segmented));
    const int plain = s.AddPackedShape("Plain");

    SubIndexSegmentTable table;
    ASSERT_TRUE(s.doc.GetShapeSegmentation(s.at<NiShape>(id), table));
    EXPECT_EQ(table.numSegments, 4u);
    table.numSegments = 1;
    table.segments.resize(1);
    s.doc.SetShapeSegmentation(s.at<NiShape>(id), table);
    EXPECT_EQ(s.at<BSSubIndexTriShape>(id)->GetSegmentation().segments.size(), 1u);

    EXPECT_FALSE(s.doc.GetShapeSegmentation(s.at<NiShape>(plain), table));
    // Setting on a shape without segmentation only has to return without error; no result is
    // checked.
    s.doc.SetShapeSegmentation(s.at<NiShape>(plain), table);
    EXPECT_FALSE(s.doc.GetShapeSegmentation(nullptr, table));
}

} // namespace
