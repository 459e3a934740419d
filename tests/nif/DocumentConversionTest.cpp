/*
 * Tests NifDocument::ConvertShapeToPacked, which replaces a classic shape and its separate
 * geometry data with a packed-vertex shape at the same block index. Each test builds a stream-83
 * scene through the Classic or Skinned fixture, then changes vertex data, shader flags, extra data
 * or skin blocks. It then calls Convert, which raises the stream version to 100 and reads back the
 * block at the shape's index. The checks cover what carries over (name, flags, bounds, shader
 * link, parent) and what shader rules drop. They also cover colour rounding to bytes, head-part
 * and segmented subtypes, kept particle data, and skin weights moved into each packed vertex.
 */
#include "SceneBuilder.hpp"

#include "ExtraData.hpp"
#include "Skin.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using fixture::Scene;

// Default options, used wherever a test needs no option switched on.
const PackedConversionOptions Plain{};

// A stream-83 scene whose one shape has colours, UVs and normals.
struct Classic {
    // The scene starts at stream 83 so the shape is built in classic form; Convert moves it to
    // stream 100 only right before converting.
    Scene s{83};
    // Block index of the shape; the conversion keeps the shape at this index, so it stays valid
    // afterwards.
    int shape;
    // Points into the classic geometry data block, which conversion leaves in the document until
    // it is pruned.
    NiGeometryData* data;
    // Stays -1 when the fixture is built without a shader; lighting() must not be called then.
    int shader = -1;

    // Normals all point along +z and the bounding radius is set to 42 as a marker that the bounds
    // tests look for; the shape has three vertices, as BuildsAPackedShapeInPlace checks.
    explicit Classic(bool withShader = true) {
        shape = s.AddShape("Body");
        data = s.at<NiShape>(shape)->GetGeometryData();
        data->SetNormals(true);
        for (auto& n : data->normals)
            n = {0, 0, 1};
        data->SetVertexColors(true);
        data->SetUVs(true);
        data->bounds.radius = 42.0f;
        if (withShader)
            shader = s.AddShader(shape);
    }
    // Dereferences the shader index without a check, so it needs a fixture built with a shader.
    BSLightingShaderProperty& lighting() { return *s.at<BSLightingShaderProperty>(shader); }
    // The stream version is set to 100 first so the document is already in the packed layout when
    // the shape is converted; EXPECT_TRUE records a failed conversion without stopping the test,
    // and the block at the same index is then read back as a BSTriShape.
    BSTriShape* Convert(const PackedConversionOptions& options = Plain) {
        s.header().GetVersion()->SetStreamVersion(100);
        EXPECT_TRUE(s.doc.ConvertShapeToPacked(s.at<NiShape>(shape), options));
        return s.at<BSTriShape>(shape);
    }
};

TEST(DocumentConversion, BuildsAPackedShapeInPlace) {
    Classic c;
    // An arbitrary flags value, so the test can tell that the flags are copied rather than reset.
    c.s.at<NiShape>(c.shape)->flags = 0x12345;
    // The data index is read before conversion, because afterwards the shape no longer refers to
    // it.
    const int dataId = c.s.at<NiShape>(c.shape)->GetDataRef();
    BSTriShape* packed = c.Convert();
    ASSERT_NE(packed, nullptr);
    EXPECT_STREQ(packed->GetBlockTypeName(), "BSTriShape");
    EXPECT_EQ(packed->GetName(), "Body");
    EXPECT_EQ(packed->flags, 0x12345u);
    EXPECT_EQ(packed->GetNumVertices(), 3);
    EXPECT_EQ(packed->GetShaderPropertyRef(), c.shader);
    EXPECT_TRUE(packed->HasNormals());
    EXPECT_TRUE(packed->HasUVs());
    EXPECT_EQ(packed->GetBounds().radius, 42.0f) << "an unskinned shape keeps its stored bounds";
    EXPECT_EQ(c.s.doc.FindParentNode(packed), c.s.doc.FindRootNode());
    EXPECT_FALSE(c.s.doc.ConvertShapeToPacked(packed, Plain)) << "a packed shape has no data to convert";
    EXPECT_NE(c.s.at<NiTriShapeData>(dataId), nullptr) << "the old data stays until it is pruned";
}

// Three scenes: all-white colours with the vertex-colour flag are dropped and the flag is cleared,
// tree animation keeps them, and a shader-less shape shows how float colours become bytes.
TEST(DocumentConversion, ColoursAreDroppedWhenAllWhite) {
    Classic white;
    white.lighting().SetFlag(ShaderFlags2::VertexColors, true);
    for (auto& color : white.data->vertexColors)
        color = {1, 1, 1, 1};
    BSTriShape* dropped = white.Convert();
    EXPECT_FALSE(dropped->HasVertexColors());
    EXPECT_FALSE(white.lighting().HasFlag(ShaderFlags2::VertexColors));

    Classic tree;
    tree.lighting().SetFlag(ShaderFlags2::VertexColors, true);
    // With tree animation on, white colours are kept, and so is the vertex-colour flag.
    tree.lighting().SetFlag(ShaderFlags2::TreeAnimation, true);
    for (auto& color : tree.data->vertexColors)
        color = {1, 1, 1, 1};
    BSTriShape* kept = tree.Convert();
    ASSERT_TRUE(kept->HasVertexColors());
    EXPECT_EQ(kept->vertexData[0].colors[3], 255);
    EXPECT_TRUE(tree.lighting().HasFlag(ShaderFlags2::VertexColors));

    // Built without a shader, so no flag rule applies; only the third colour is white, so the
    // colours are kept.
    Classic bytes(false);
    bytes.data->vertexColors = {{1.0f, 0.5f, 0.999f, -0.2f}, {1.7f, 0, 0, 1}, {1, 1, 1, 1}};
    BSTriShape* packed = bytes.Convert();
    ASSERT_TRUE(packed->HasVertexColors());
    const uint8_t* c0 = packed->vertexData[0].colors;
    // Each channel is clamped and rounded to a byte: 1.0 gives 255, 0.5 gives 127.5 rounded up to
    // 128, 0.999 gives 254.7 rounded to 255, and -0.2 clamps to 0.
    EXPECT_EQ((std::vector<int>{c0[0], c0[1], c0[2], c0[3]}), (std::vector<int>{255, 128, 255, 0}));
    // 1.7 is clamped to 255.
    EXPECT_EQ(packed->vertexData[1].colors[0], 255);
}

TEST(DocumentConversion, ShaderRules) {
    // Model-space normals make the packed shape drop both normals and tangents.
    Classic modelSpace;
    modelSpace.lighting().SetFlag(ShaderFlags1::ModelSpaceNormals, true);
    BSTriShape* noNormals = modelSpace.Convert();
    EXPECT_FALSE(noNormals->HasNormals());
    EXPECT_FALSE(noNormals->HasTangents());

    // type is the shader type to set, paths the texture count, and changed whether parallax should
    // be stripped.
    struct Case {
        uint32_t type;
        int paths;
        bool removeParallax;
        bool changed;
    };
    // Only shader type 3 with removeParallax on is stripped, whether the set has three or four
    // paths; type 2, or removeParallax off, leaves the shader alone.
    for (const Case c : {Case{3, 4, true, true}, Case{3, 3, true, true}, Case{2, 4, true, false},
                         Case{3, 4, false, false}}) {
        Classic p;
        p.lighting().SetShaderType(c.type);
        p.lighting().SetFlag(ShaderFlags1::Parallax, true);
        // The texture-set pointer is taken before Convert and read afterwards; this relies on the
        // texture-set block itself keeping its place.
        auto* set = p.s.at<BSShaderTextureSet>(p.lighting().GetTextureSetIndex());
        set->numTextures = c.paths;
        // Resizing makes slot 2 exist in every case; slot 3 exists only when there are four paths,
        // so its check is skipped for three.
        set->textures.resize(size_t(c.paths));
        set->textures[2].SetString("height.dds");
        if (c.paths > 3)
            set->textures[3].SetString("parallax.dds");
        PackedConversionOptions options;
        options.removeParallax = c.removeParallax;
        p.Convert(options);
        EXPECT_EQ(p.lighting().GetShaderType(), c.changed ? 0u : c.type);
        EXPECT_EQ(p.lighting().HasFlag(ShaderFlags1::Parallax), !c.changed);
        if (c.paths > 3) {
            EXPECT_EQ(set->textures[3].GetString(), c.changed ? "" : "parallax.dds");
        }
        // Slot 2 is never touched by the parallax rule.
        EXPECT_EQ(set->textures[2].GetString(), "height.dds");
    }
}

// An effect shader with eye environment mapping, together with the headPart option, makes a
// BSDynamicTriShape with eye data; a segmented shape converted as a head part stays segmented.
TEST(DocumentConversion, HeadPartsAndSegments) {
    Classic head(false);
    auto effect = std::make_unique<BSEffectShaderProperty>();
    effect->SetFlag(ShaderFlags1::EyeEnvironmentMapping, true);
    head.s.at<NiShape>(head.shape)->SetShaderPropertyRef(head.s.Add(std::move(effect)));
    PackedConversionOptions headPart;
    headPart.headPart = true;
    BSTriShape* dynamic = head.Convert(headPart);
    EXPECT_STREQ(dynamic->GetBlockTypeName(), "BSDynamicTriShape");
    EXPECT_TRUE(dynamic->HasEyeData());

    // This scene is built by hand because the shape must be a BSSegmentedTriShape, with one
    // segment that covers one triangle.
    Scene s(83);
    auto segmented = std::make_unique<BSSegmentedTriShape>();
    segmented->SetName("Seg");
    segmented->numSegments = 1;
    segmented->segments = {BSGeometrySegmentData{0, 0, 1}};
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Triangle> triangles = {{0, 1, 2}};
    auto data = std::make_unique<NiTriShapeData>();
    data->Create(&vertices, &triangles, nullptr, nullptr);
    segmented->SetDataRef(s.Add(std::move(data)));
    const int id = s.Add(std::move(segmented));
    // Raised to 100 by hand, as Convert does for the fixture.
    s.header().GetVersion()->SetStreamVersion(100);
    ASSERT_TRUE(s.doc.ConvertShapeToPacked(s.at<NiShape>(id), headPart));
    auto* subIndex = s.at<BSSubIndexTriShape>(id);
    ASSERT_NE(subIndex, nullptr) << "segmented shapes stay segmented, even as head parts";
    EXPECT_EQ(subIndex->numSegments, 1u);
    EXPECT_EQ(subIndex->segments[0].numTriangles, 1u);
    // The segmented shape has no shader, so nothing asks for eye data.
    EXPECT_FALSE(subIndex->HasEyeData());
}

TEST(DocumentConversion, KeepParticleDataOnRequest) {
    Classic c;
    auto extra = std::make_unique<NiStringExtraData>();
    // A string extra data with this exact value on the shape asks the converter to keep its
    // particle data.
    extra->SetStringValue("sdNiOptimizeKeepx");
    c.s.doc.AttachExtraData(c.s.at<NiShape>(c.shape), std::move(extra));
    BSTriShape* packed = c.Convert();
    // The size is 6 per vertex for 3 vertices plus 3 per triangle for 1 triangle, which is 21.
    EXPECT_EQ(packed->particleDataSize, 6u * 3 + 3u * 1);
    EXPECT_EQ(packed->particleVertices.size(), 3u);
    EXPECT_EQ(packed->particleNormals[0].z, 1.0f) << "the shape's own normals are passed on";
    EXPECT_EQ(packed->particleTriangles.size(), 1u);
}

// A skinned classic shape: one partition over its three vertices, two bones.
struct Skinned : Classic {
    // Bone 0 weights vertex 0 fully and vertex 1 by half, and bone 1 weights vertex 1 by half and
    // vertex 2 fully. The partition's vertex map runs backwards, so partition position j stands
    // for shape vertex vertexMap[j].
    Skinned() : Classic(true) {
        auto skinData = std::make_unique<NiSkinData>();
        skinData->numBones = 2;
        skinData->bones.resize(2);
        skinData->bones[0].vertexWeights = {{0, 1.0f}, {1, 0.5f}};
        skinData->bones[0].numVertices = 2;
        skinData->bones[1].vertexWeights = {{1, 0.5f}, {2, 1.0f}};
        skinData->bones[1].numVertices = 2;
        auto partition = std::make_unique<NiSkinPartition>();
        SkinPartitionRecord record;
        record.numVertices = 3;
        record.hasVertexMap = 1;
        record.vertexMap = {2, 1, 0};
        record.numBones = 2;
        record.bones = {0, 1};
        record.numWeightsPerVertex = 4;
        record.hasVertexWeights = 1;
        // These are per partition position, so position 0 is vertex 2, with its full weight in
        // slot 0.
        record.vertexWeights = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
        record.hasBoneIndices = 1;
        // The entries index the partition's bone palette {0, 1}: position 0 (vertex 2) names
        // palette 1, which is bone 1.
        record.boneIndices = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
        record.hasFaces = 1;
        record.numTriangles = 1;
        record.triangles = {{2, 1, 0}};
        partition->numPartitions = 1;
        partition->partitions = {record};
        auto skin = std::make_unique<NiSkinInstance>();
        skin->skinData.index = s.Add(std::move(skinData));
        skin->skinPartition.index = s.Add(std::move(partition));
        // Two scene nodes serve as the skin's bones, in palette order.
        skin->bones.SetIndices({s.AddNode("Bone0"), s.AddNode("Bone1")});
        s.at<NiShape>(shape)->SetSkinInstanceRef(s.Add(std::move(skin)));
    }
};

TEST(DocumentConversion, SkinWeightsMoveIntoThePackedVertices) {
    Skinned k;
    PackedConversionOptions keepBounds;
    // With calcBounds off, even a skinned shape keeps its stored radius of 42.
    keepBounds.calcBounds = false;
    BSTriShape* packed = k.Convert(keepBounds);
    EXPECT_TRUE(packed->IsSkinned());
    EXPECT_EQ(packed->GetBounds().radius, 42.0f) << "without calculate-bounds the stored sphere stays";
    // Vertex 2 is partition position 0, so its slot 0 carries weight 1.0 and bone 1; the weights
    // land on shape vertices, not on partition positions.
    const PackedVertex& v2 = packed->vertexData[2];
    EXPECT_EQ(v2.weights[0], 1.0f);
    EXPECT_EQ(v2.weightBones[0], 1) << "palette position 1 names bone 1";
    const PackedVertex& v1 = packed->vertexData[1];
    EXPECT_EQ(v1.weights[1], 0.5f);

    Skinned computed;
    // With default options the sphere is recalculated, so the 42 marker is gone.
    EXPECT_NE(computed.Convert()->GetBounds().radius, 42.0f) << "a skinned shape keeps the computed sphere";
}

// A slot that names nothing (a palette position past the bone list, a bone
// past one byte) is dropped alone; the vertex keeps its other weights.
TEST(DocumentConversion, BadSlotsAreDroppedAlone) {
    // damage changes the partition before conversion; vertex, weights and bones give the packed
    // vertex to check and its expected four slots.
    struct Case {
        const char* what;
        std::function<void(SkinPartitionRecord&)> damage;
        uint16_t vertex;
        std::array<float, 4> weights;
        std::array<uint8_t, 4> bones;
    };
    // Slots with zero weight are ignored even when they name palette 9, 200 or 255. A used slot
    // naming palette 9 (past two bones), or bone 300 (past 255), is dropped, leaving 0.5 in slot 0
    // without renormalising. The last case is the untouched baseline.
    const Case cases[] = {
        {"stale positions in unused slots", [](SkinPartitionRecord& r) { r.boneIndices[0] = {1, 9, 200, 255}; }, 2,
         {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"a used slot past the bone list", [](SkinPartitionRecord& r) { r.boneIndices[1] = {0, 9, 0, 0}; }, 1,
         {0.5f, 0, 0, 0}, {0, 0, 0, 0}},
        {"a used slot naming a bone past one byte", [](SkinPartitionRecord& r) { r.bones = {0, 300}; }, 1,
         {0.5f, 0, 0, 0}, {0, 0, 0, 0}},
        {"nothing damaged", [](SkinPartitionRecord&) {}, 1, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skinned k;
        auto* skin = k.s.at<NiSkinInstance>(k.s.at<NiShape>(k.shape)->GetSkinInstanceRef());
        // Damage goes into the live partition record, so the conversion reads the altered slots.
        c.damage(k.s.at<NiSkinPartition>(skin->skinPartition.index)->partitions[0]);
        const PackedVertex& v = k.Convert()->vertexData[c.vertex];
        EXPECT_EQ(std::vector<float>(v.weights, v.weights + 4), std::vector<float>(c.weights.begin(), c.weights.end()));
        EXPECT_EQ(std::vector<uint8_t>(v.weightBones, v.weightBones + 4),
                  std::vector<uint8_t>(c.bones.begin(), c.bones.end()));
    }
}

} // namespace
