/*
 * Tests NifDocument::ConvertStreamLayout, which moves a whole document between stream 83, with
 * classic shapes and separate data blocks, and stream 100, with packed-vertex shapes. The refusal
 * cases must leave the saved bytes unchanged, and this is checked by comparing SaveToBytes before
 * and after. Target builds the options for a stream and file version. ShapeCounts and
 * ClassicPartitions reduce a document to summaries that do not depend on block order, so results
 * survive renumbering. StripMesh gives a mesh whose triangles and skin weights are known in closed
 * form, so partition tests can compare sets of corners. Other tests cover renaming, the report's
 * lists, shader flags, backward builds, and round trips with real meshes.
 */
#include "Meshes.hpp"
#include "SceneBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>

namespace {

using fixture::Scene;
using Corners = std::array<uint16_t, 3>;

LayoutConversionOptions Target(uint32_t stream, uint32_t file = NiVersion::V20_2_0_7) {
    LayoutConversionOptions options;
    options.targetVersion = fixture::Version(file, 12, stream);
    return options;
}

// Sorting the corners makes triangles compare equal whatever their winding or starting corner, so
// (5,3,4) becomes (3,4,5).
Corners Sorted(uint16_t a, uint16_t b, uint16_t c) {
    Corners out = {a, b, c};
    std::sort(out.begin(), out.end());
    return out;
}

// Every shape as (name, vertices, triangles), whatever the block order.
std::multiset<std::tuple<std::string, int, size_t>> ShapeCounts(NifDocument& doc) {
    std::multiset<std::tuple<std::string, int, size_t>> out;
    for (NiShape* shape : doc.CollectShapes()) {
        std::vector<Triangle> triangles;
        // The result of GetTriangles is ignored; a shape with no triangles simply counts zero.
        shape->GetTriangles(triangles);
        out.emplace(shape->GetName(), shape->GetNumVertices(), triangles.size());
    }
    return out;
}

TEST(LayoutConversion, OnlyBetweenStream83And100Of20207) {
    struct Case {
        uint32_t docFile, docStream;
        LayoutConversionOptions target;
    };
    const uint32_t older = NiVersion::V20_2_0_5;
    for (const Case& c :
         {Case{NiVersion::V20_2_0_7, 100, Target(100)}, Case{NiVersion::V20_2_0_7, 83, Target(83)},
          Case{older, 83, Target(100)}, Case{older, 100, Target(83)},
          Case{NiVersion::V20_2_0_7, 83, Target(100, older)}, Case{NiVersion::V20_2_0_7, 100, Target(83, older)},
          Case{NiVersion::V20_2_0_7, 34, Target(100)}, Case{NiVersion::V20_2_0_7, 83, Target(130)}}) {
        Scene s(c.docStream);
        s.header().GetVersion()->SetFileVersion(c.docFile);
        s.AddShape("A");
        s.AddShape("A");
        // Two shapes named A and a packed shape would all change under a real conversion, so
        // namesChanged and identical bytes show that nothing happened.
        s.AddPackedShape("A");
        const std::string before = s.doc.SaveToBytes();
        const LayoutConversionReport report = s.doc.ConvertStreamLayout(c.target);
        EXPECT_TRUE(report.notConverted);
        EXPECT_FALSE(report.namesChanged);
        EXPECT_EQ(s.doc.SaveToBytes(), before) << c.docFile << " " << c.docStream;
    }
}

// Raw bytes of a known type are right only in the layout they were read in,
// so a document holding such a block is left as it is, in both directions.
TEST(LayoutConversion, NotWithABlockThatDidNotRead) {
    // The garbled block blocks conversion in both directions.
    for (const uint32_t stream : {83u, 100u}) {
        SCOPED_TRACE(stream);
        Scene s(stream);
        s.AddShape("A");
        s.AddPackedShape("B");
        const int shader = s.AddShader(s.AddPackedShape("C"));
        NifDocument doc;
        // The shader block is garbled on save, so it loads as raw bytes of a known type;
        // FindUnreadBlock reports its index.
        ASSERT_EQ(doc.LoadFromBytes(fixture::SavedWithGarbledBlock(s.doc, shader)), 0);
        ASSERT_EQ(doc.FindUnreadBlock(), shader);
        const std::string before = doc.SaveToBytes();
        const LayoutConversionReport report = doc.ConvertStreamLayout(Target(stream == 83 ? 100 : 83));
        EXPECT_TRUE(report.notConverted);
        EXPECT_TRUE(doc.SaveToBytes() == before);
    }
}

// A packed-vertex shape counts its triangles in 16 bits: a classic shape that
// draws more is not converted, so it is never saved without its triangles.
TEST(LayoutConversion, NotWithMoreTrianglesThanAPackedShapeHolds) {
    // 0xFFFF is the largest 16-bit count and 0x10000 is one past it.
    for (const size_t triangles : {0xFFFFu, 0x10000u}) {
        SCOPED_TRACE(triangles);
        const bool fits = triangles <= 0xFFFF;
        Scene s(83);
        const int id = s.AddStrips("Strips", fixture::StripsDrawing(triangles));
        EXPECT_EQ(s.doc.FindShapeTooLargeToPack(), fits ? -1 : id);
        const std::string before = s.doc.SaveToBytes();
        EXPECT_EQ(s.doc.ConvertStreamLayout(Target(100)).notConverted, !fits);
        if (!fits) {
            EXPECT_TRUE(s.doc.SaveToBytes() == before);
            // Converting the single shape is refused as well, and also leaves the bytes unchanged.
            EXPECT_FALSE(s.doc.ConvertShapeToPacked(s.at<NiShape>(id), {}));
            EXPECT_TRUE(s.doc.SaveToBytes() == before);
        }
    }
}

TEST(LayoutConversion, ShapeNamesUniqueUnderTheirNode) {
    // A node child comes first: no shape, but it bears a name.
    struct Case {
        std::string node;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    // Renaming adds a suffix that skips names already taken (Body_1 exists, so Body_2 and Body_3
    // are used), and the counter runs across the whole node, so in A,A,B,B the renamed B is B_2. A
    // node child's name counts as taken, and empty names are never changed.
    for (const Case& c :
         {Case{"N", {"Body", "Body", "Body"}, {"Body", "Body_1", "Body_2"}},
          Case{"N", {"Body", "Body", "Body", "Body_1"}, {"Body", "Body_2", "Body_3", "Body_1"}},
          Case{"N", {"A", "A", "B"}, {"A", "A_1", "B"}}, Case{"N", {"B", "A", "A"}, {"B", "A_1", "A"}},
          Case{"N", {"A", "A", "B", "B"}, {"A", "A_1", "B_2", "B"}}, Case{"A", {"S", "A"}, {"S", "A_1"}},
          Case{"A", {"A", "B"}, {"A", "B"}}, Case{"", {"", ""}, {"", ""}}}) {
        // Each case runs under the root and again under a child node, so names are made unique
        // within whichever node holds them.
        for (const bool underChild : {false, true}) {
            Scene s(83);
            const int parent = underChild ? s.AddNode("Child") : 0;
            s.AddNode(c.node, parent);
            std::vector<int> ids;
            for (const auto& name : c.names)
                ids.push_back(s.AddShape(name, parent));
            // The return value is true exactly when some name changed.
            EXPECT_EQ(s.doc.MakeShapeNamesUnique(), c.names != c.expected);
            for (size_t i = 0; i < ids.size(); ++i)
                EXPECT_EQ(s.at<NiShape>(ids[i])->GetName(), c.expected[i]) << c.names[i] << " at " << i;
        }
    }

    Scene deep(83);
    const int grandChild = deep.AddNode("Inner", deep.AddNode("Outer"));
    deep.AddShape("A", grandChild);
    const int second = deep.AddShape("A", grandChild);
    // The shapes sit two levels below the root, so their duplicate names are left alone.
    EXPECT_FALSE(deep.doc.MakeShapeNamesUnique()) << "only the root and its child nodes are visited";
    EXPECT_EQ(deep.at<NiShape>(second)->GetName(), "A");
}

TEST(LayoutConversion, RenamesOnlyWithoutDataFolderPrefix) {
    for (const bool prefix : {false, true}) {
        Scene s(83);
        s.AddShape("A");
        s.AddShape("A");
        NifDocument doc;
        NifLoadOptions load;
        // Loading with the data-folder prefix turns renaming off during conversion, while the
        // conversion itself still goes ahead.
        load.prefixDataFolder = prefix;
        ASSERT_EQ(doc.LoadFromBytes(s.doc.SaveToBytes(), load), 0);
        const LayoutConversionReport report = doc.ConvertStreamLayout(Target(100));
        EXPECT_FALSE(report.notConverted);
        EXPECT_EQ(report.namesChanged, !prefix);
        EXPECT_EQ(doc.CollectShapeNames(), (std::vector<std::string>{"A", prefix ? "A" : "A_1"}));
    }
}

// Each shape of a two-shape scene meets one rule of the report.
TEST(LayoutConversion, ForwardReportAndShaderFlags) {
    Scene s(83);
    // White colours under an effect shader with both colour flags.
    const int white = s.AddShape("White");
    s.at<NiShape>(white)->GetGeometryData()->SetVertexColors(true);
    auto effect = std::make_unique<BSEffectShaderProperty>();
    effect->SetFlag(ShaderFlags2::VertexColors, true);
    effect->SetFlag(ShaderFlags1::VertexAlpha, true);
    s.at<NiShape>(white)->SetShaderPropertyRef(s.Add(std::move(effect)));
    // Normals in model space, parallax, UVs and normals without tangents.
    const int lit = s.AddShape("Lit");
    NiGeometryData* data = s.at<NiShape>(lit)->GetGeometryData();
    data->SetNormals(true);
    data->SetUVs(true);
    for (auto& n : data->normals)
        n = {0, 0, 1};
    auto& lighting = *s.at<BSLightingShaderProperty>(s.AddShader(lit));
    lighting.SetFlag(ShaderFlags1::ModelSpaceNormals, true);
    // Shader type 3 alone is enough for the report to list parallax as removed here.
    lighting.SetShaderType(3);
    // A third shape, plain: in no list.
    s.AddShape("Plain");

    const LayoutConversionReport report = s.doc.ConvertStreamLayout(Target(100));
    const std::vector<std::string> whiteOnly = {"White"}, litOnly = {"Lit"};
    EXPECT_EQ(report.colorsRemoved, whiteOnly);
    EXPECT_EQ(report.normalsRemoved, litOnly);
    EXPECT_EQ(report.parallaxRemoved, litOnly);
    // Lit lost its normals, so it gains no tangents even though it has UVs.
    EXPECT_TRUE(report.tangentsAdded.empty()) << "without normals the new shape has no tangents";
    EXPECT_TRUE(report.partitionStripsConverted.empty());
    // The data blocks are gone, so indices moved.
    auto* shader = s.at<BSEffectShaderProperty>(s.doc.FindBlockByName<NiShape>("White")->GetShaderPropertyRef());
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->HasFlag(ShaderFlags2::VertexColors));
    // On this effect shader, dropping all-white colours clears the vertex-alpha flag as well as
    // the colour flag.
    EXPECT_FALSE(shader->HasFlag(ShaderFlags1::VertexAlpha));
    EXPECT_EQ(s.header().Version().GetStreamVersion(), 100u);
    EXPECT_EQ(s.header().Version().GetText(), Target(100).targetVersion.GetText());
    EXPECT_EQ(s.doc.CollectShapes().size(), 3u);
    for (NiShape* shape : s.doc.CollectShapes())
        EXPECT_TRUE(shape->HasType<BSTriShape>());
    for (uint32_t i = 0; i < s.header().GetNumBlocks(); ++i)
        EXPECT_NE(s.header().GetTypeNameOfBlock(int(i)), "NiTriShapeData");

    // Tangents are listed when the new shape gains them.
    Scene t(83);
    const int shape = t.AddShape("Tangents");
    data = t.at<NiShape>(shape)->GetGeometryData();
    data->SetNormals(true);
    data->SetUVs(true);
    // Three distinct UVs, together with normals, give the shape a direction for tangents, so the
    // report lists it.
    data->uvSets[0] = {{0, 0}, {1, 0}, {0, 1}};
    for (auto& n : data->normals)
        n = {0, 0, 1};
    EXPECT_EQ(t.doc.ConvertStreamLayout(Target(100)).tangentsAdded, (std::vector<std::string>{"Tangents"}));
}

TEST(LayoutConversion, ProgramConversionKeepsVertexAlpha) {
    Scene s(83);
    const int shape = s.AddShape("White");
    auto& lighting = *s.at<BSLightingShaderProperty>(s.AddShader(shape));
    lighting.SetFlag(ShaderFlags2::VertexColors, true);
    lighting.SetFlag(ShaderFlags1::VertexAlpha, true);
    s.header().GetVersion()->SetStreamVersion(100);
    ShapeConversionResult done;
    // Converting a single shape clears VertexColors on the lighting shader but keeps VertexAlpha,
    // unlike the effect-shader case in ForwardReportAndShaderFlags.
    ASSERT_TRUE(s.doc.ConvertShapeToPacked(s.at<NiShape>(shape), PackedConversionOptions{}, &done));
    EXPECT_FALSE(lighting.HasFlag(ShaderFlags2::VertexColors));
    EXPECT_TRUE(lighting.HasFlag(ShaderFlags1::VertexAlpha));
    EXPECT_FALSE(done.colorsRemoved) << "the shape had no colours to drop";
}

// Backward conversion: no colours are never listed; all-white colours are listed, dropped, and
// both flags cleared; mixed colours are kept with both flags. Each case runs under a lighting
// shader and under an effect shader.
TEST(LayoutConversion, BackwardColoursAndShaderFlags) {
    struct Case {
        std::vector<Color4> colors; // empty: the shape has none
        bool listed;
        bool kept;
    };
    const Color4 white(1, 1, 1, 1), grey(0.2f, 0.4f, 0.6f, 0.8f);
    for (const Case& c :
         {Case{{}, false, false}, Case{{white, white, white}, true, false}, Case{{white, grey, white}, false, true}}) {
        for (const bool effect : {false, true}) {
            Scene s(100);
            const int id = s.AddPackedShape("Packed");
            auto* packed = s.at<BSTriShape>(id);
            if (!c.colors.empty()) {
                packed->SetVertexColors(true);
                // The packed fixture shape has three vertices; each channel is stored as
                // lround(x*255), so 0.6 becomes 153.
                for (size_t i = 0; i < 3; ++i) {
                    const Color4& col = c.colors[i];
                    const float parts[4] = {col.r, col.g, col.b, col.a};
                    for (int k = 0; k < 4; ++k)
                        packed->vertexData[i].colors[k] = uint8_t(std::lround(parts[k] * 255));
                }
            }
            std::unique_ptr<BSShaderProperty> shader;
            if (effect)
                shader = std::make_unique<BSEffectShaderProperty>();
            else
                shader = std::make_unique<BSLightingShaderProperty>();
            shader->SetFlag(ShaderFlags2::VertexColors, true);
            shader->SetFlag(ShaderFlags1::VertexAlpha, true);
            const int shaderId = s.Add(std::move(shader));
            packed->SetShaderPropertyRef(shaderId);

            const LayoutConversionReport report = s.doc.ConvertStreamLayout(Target(83));
            EXPECT_EQ(report.colorsRemoved.size(), c.listed ? 1u : 0u);
            auto* converted = s.doc.FindBlockByName<NiTriShape>("Packed");
            ASSERT_NE(converted, nullptr);
            EXPECT_EQ(converted->HasVertexColors(), c.kept);
            const auto* flags = s.doc.GetHeader().GetBlock<BSShaderProperty>(converted->GetShaderPropertyRef());
            ASSERT_NE(flags, nullptr);
            EXPECT_EQ(flags->HasFlag(ShaderFlags2::VertexColors), c.kept);
            EXPECT_EQ(flags->HasFlag(ShaderFlags1::VertexAlpha), c.kept);
            if (c.kept) {
                // One byte step is 1/255, so a tolerance of 0.003 covers the half-step rounding
                // error of about 0.002.
                EXPECT_NEAR(converted->GetGeometryData()->vertexColors[1].b, 0.6f, 0.003f);
            }
        }
    }
}

// Three packed shapes are converted back: a plain one with marker flags and radius and no
// tangents, a sub-index shape with one segment, and one with no vertices at all.
TEST(LayoutConversion, BackwardBuildsClassicShapes) {
    Scene s(100);
    const int plain = s.AddPackedShape("Plain");
    s.at<BSTriShape>(plain)->flags = 0x1234;
    s.at<BSTriShape>(plain)->bounds.radius = 42.0f;
    s.at<BSTriShape>(plain)->SetTangents(false);
    s.at<BSTriShape>(plain)->SetSkinned(false); // an unskinned shape keeps its stored bounds
    auto subIndex = std::make_unique<BSSubIndexTriShape>();
    subIndex->SetName("Segmented");
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Triangle> triangles = {{0, 1, 2}};
    subIndex->Create(&vertices, &triangles, nullptr, nullptr);
    subIndex->numSegments = 1;
    subIndex->segments = {BSGeometrySegmentData{0, 0, 1}};
    s.Attach(0, s.Add(std::move(subIndex)));
    s.Attach(0, s.Add(std::make_unique<BSTriShape>())); // no vertices at all

    const LayoutConversionReport report = s.doc.ConvertStreamLayout(Target(83));
    EXPECT_FALSE(report.notConverted);
    // Plain had no tangents in packed form and gains them in classic form, so it is listed.
    EXPECT_EQ(report.tangentsAdded, (std::vector<std::string>{"Plain"}));
    EXPECT_TRUE(s.header().Version().IsStream83());

    auto* classic = s.doc.FindBlockByName<NiTriShape>("Plain");
    ASSERT_NE(classic, nullptr);
    EXPECT_STREQ(classic->GetBlockTypeName(), "NiTriShape");
    EXPECT_EQ(classic->flags, 0x1234u);
    EXPECT_EQ(classic->GetBounds().radius, 42.0f);
    EXPECT_EQ(classic->GetNumVertices(), 3);
    EXPECT_TRUE(classic->HasNormals());
    EXPECT_TRUE(classic->HasUVs());
    ASSERT_NE(classic->GetGeometryData(), nullptr);
    // The new data block is placed right after its shape.
    EXPECT_EQ(s.doc.IndexOfBlock(classic->GetGeometryData()), s.doc.IndexOfBlock(classic) + 1)
        << "the data block follows its shape in tree order";

    auto* segmented = s.doc.FindBlockByName<BSSegmentedTriShape>("Segmented");
    ASSERT_NE(segmented, nullptr);
    EXPECT_EQ(segmented->numSegments, 1u);
    EXPECT_EQ(segmented->segments[0].numTriangles, 1u);

    const auto shapes = s.doc.CollectShapes();
    ASSERT_EQ(shapes.size(), 3u);
    // Even the vertex-less shape gets a data block.
    for (NiShape* shape : shapes)
        EXPECT_NE(shape->GetDataRef(), -1);

    NifDocument reloaded;
    ASSERT_EQ(reloaded.LoadFromBytes(s.doc.SaveToBytes()), 0);
    // The reload must give the same shapes, vertex counts and triangle counts as the document in
    // memory.
    EXPECT_EQ(ShapeCounts(reloaded), ShapeCounts(s.doc));
}

// A strip topology: triangle t is (t, t+1, t+2) with the winding turned on
// odd t, so a partition strip over the same vertices describes it exactly.
// Vertex v is weighted to bone v and, more lightly, to bone v+1.
struct StripMesh {
    std::vector<Vector3> vertices;
    std::vector<Triangle> triangles;
    std::vector<std::vector<SkinVertexWeight>> weights;

    explicit StripMesh(int triangleCount) {
        // Vertex v has position (v/2, v%2, v%3), so vertex 5 sits at (2,1,2). The outer weight
        // index is the bone: bone v takes vertex v at 0.75, and bone v+1 takes it at 0.25. That
        // needs n+1 bones, so 100 triangles give 102 vertices and 103 bones.
        const int n = triangleCount + 2;
        weights.resize(size_t(n) + 1);
        for (int v = 0; v < n; ++v) {
            vertices.push_back({float(v / 2), float(v % 2), float(v % 3)});
            weights[size_t(v)].push_back({uint16_t(v), 0.75f});
            weights[size_t(v) + 1].push_back({uint16_t(v), 0.25f});
        }
        for (int t = 0; t < triangleCount; ++t) {
            const auto a = uint16_t(t), b = uint16_t(t + 1), c = uint16_t(t + 2);
            // On odd t the last two corners swap, so triangle 1 is (1,3,2), which matches how a
            // strip alternates its winding.
            triangles.push_back(t % 2 ? Triangle(a, c, b) : Triangle(a, b, c));
        }
    }

    // The range is half-open, [from, to).
    std::set<Corners> CornerSet(size_t from, size_t to) const {
        std::set<Corners> out;
        for (size_t t = from; t < to; ++t)
            out.insert(Sorted(triangles[t].i0, triangles[t].i1, triangles[t].i2));
        return out;
    }
};

// Each classic partition's triangles through its vertex map, corners sorted.
std::vector<std::set<Corners>> ClassicPartitions(const NiSkinPartition& partition) {
    std::vector<std::set<Corners>> out;
    for (const SkinPartitionRecord& r : partition.partitions) {
        // Classic partitions must carry no shape-index triangles.
        EXPECT_TRUE(r.shapeTriangles.empty());
        std::set<Corners>& set = out.emplace_back();
        for (const Triangle& t : r.triangles)
            set.insert(Sorted(r.vertexMap.at(t.i0), r.vertexMap.at(t.i1), r.vertexMap.at(t.i2)));
    }
    return out;
}

TEST(LayoutConversion, BackwardPartitionsNameVertexMapPositions) {
    // Two stream-100 partitions in shape indices: the first holds 90
    // triangles (93 bones, past the stream-100 limit: it was never rebuilt),
    // the second a strip over the last 10; both vertex maps run backwards.
    const StripMesh mesh(100);
    for (const bool flagged : {true, false}) {
        Scene s(100);
        const int id = s.AddMesh("Skin", mesh.vertices, mesh.triangles, true);
        const int skin = s.AddSkin(id, mesh.weights);
        auto& partition = *s.at<NiSkinPartition>(s.at<NiSkinInstance>(skin)->GetSkinPartitionRef());
        partition.numPartitions = 2;
        partition.partitions.resize(2);
        SkinPartitionRecord& first = partition.partitions[0];
        // 92 positions, mapping vertices 91 down to 0; those vertices use bones 0 to 92, which is
        // 93 in all.
        for (int v = 91; v >= 0; --v)
            first.vertexMap.push_back(uint16_t(v));
        first.triangles.assign(mesh.triangles.begin(), mesh.triangles.begin() + 90);
        // Corner 500 lies in no vertex map, so this triangle must be dropped; the expected first
        // set holds only triangles 0 to 89.
        first.triangles.push_back({7, 500, 7}); // a corner in no vertex map
        first.shapeTriangles = first.triangles;
        SkinPartitionRecord& second = partition.partitions[1];
        std::vector<uint16_t> strip;
        for (int v = 101; v >= 90; --v)
            second.vertexMap.push_back(uint16_t(v));
        // Twelve strip points, 90 to 101, in shape indices make ten triangles. Because 90 is even,
        // their windings line up with mesh triangles 90 to 99.
        for (uint16_t v = 90; v <= 101; ++v)
            strip.push_back(v);
        second.numStrips = 1;
        second.stripLengths = {uint16_t(strip.size())};
        second.strips = {strip};
        for (SkinPartitionRecord* r : {&first, &second}) {
            r->hasFaces = r->hasVertexMap = 1;
            r->numVertices = uint16_t(r->vertexMap.size());
            r->numTriangles = uint16_t(r->triangles.size());
        }
        // The two body-part entries must survive, with the second keeping body part 33.
        s.at<BSDismemberSkinInstance>(skin)->SetPartitions({{1, 32}, {1, 33}});
        // Skinned by its reference alone, the classic shape still needs its partitions mapped.
        s.at<BSTriShape>(id)->SetSkinned(flagged);

        const LayoutConversionReport report = s.doc.ConvertStreamLayout(Target(83));
        EXPECT_EQ(report.partitionStripsConverted, (std::vector<std::string>{"Skin"}));
        auto* classic = s.doc.FindBlockByName<NiTriShape>("Skin");
        ASSERT_NE(classic, nullptr);
        auto* instance = s.doc.GetHeader().GetBlock<BSDismemberSkinInstance>(classic->GetSkinInstanceRef());
        ASSERT_NE(instance, nullptr);
        const auto* rebuilt = s.doc.GetHeader().GetBlock<NiSkinPartition>(instance->GetSkinPartitionRef());
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(ClassicPartitions(*rebuilt),
                  (std::vector<std::set<Corners>>{mesh.CornerSet(0, 90), mesh.CornerSet(90, 100)}));
        // The 93 bones are kept in one partition at stream 83.
        EXPECT_EQ(rebuilt->partitions[0].numBones, 93) << "no bone limit at stream 83";
        EXPECT_EQ(instance->partitions.size(), 2u);
        EXPECT_EQ(instance->partitions[1].bodyPart, 33);
    }
}

TEST(LayoutConversion, SkinnedMeshRoundTrip) {
    // 120 triangles give 122 vertices and 123 bones, enough to split at the stream-100 bone limit.
    const StripMesh mesh(120);
    Scene s(83);
    const int id = s.AddMesh("Body", mesh.vertices, mesh.triangles, false);
    NiGeometryData* data = s.at<NiShape>(id)->GetGeometryData();
    data->SetVertexColors(true);
    data->vertexColors[5] = {0.5f, 0.25f, 1.0f, 0.0f};
    data->SetUVs(true);
    for (size_t v = 0; v < data->vertices.size(); ++v)
        data->uvSets[0][v] = Vector2(data->vertices[v].x / 64, data->vertices[v].y);
    s.AddSkin(id, mesh.weights);
    // The skin is first merged into one partition and then rebuilt, so the forward conversion
    // starts from partitions built by the document itself.
    s.doc.MakeSinglePartition(s.at<NiShape>(id));
    s.doc.RebuildSkinPartitions(s.at<NiShape>(id));
    s.AddShader(id);
    const std::vector<Vector3> positions = data->vertices;

    s.doc.ConvertStreamLayout(Target(100));
    auto* packed = s.doc.FindBlockByName<BSTriShape>("Body");
    ASSERT_NE(packed, nullptr);
    auto* instance = s.at<NiSkinInstance>(packed->GetSkinInstanceRef());
    EXPECT_GT(s.at<NiSkinPartition>(instance->GetSkinPartitionRef())->partitions.size(), 1u)
        << "123 bones split at the stream-100 limit";

    s.doc.ConvertStreamLayout(Target(83));
    auto* classic = s.doc.FindBlockByName<NiTriShape>("Body");
    ASSERT_NE(classic, nullptr);
    data = classic->GetGeometryData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->vertices.size(), positions.size());
    for (size_t v = 0; v < positions.size(); ++v)
        EXPECT_TRUE(data->vertices[v].x == positions[v].x && data->vertices[v].y == positions[v].y &&
                    data->vertices[v].z == positions[v].z)
            << "full precision at stream 100, vertex " << v;
    ASSERT_TRUE(data->HasVertexColors());
    EXPECT_NEAR(data->vertexColors[5].r, 0.5f, 0.003f);
    EXPECT_NEAR(data->vertexColors[5].g, 0.25f, 0.003f);
    // Vertex 99 has x = 49, so its u is 49/64 = 0.765625.
    EXPECT_NEAR(data->uvSets[0][99].u, positions[99].x / 64, 0.001f);
    const auto* partition =
        s.at<NiSkinPartition>(s.at<NiSkinInstance>(classic->GetSkinInstanceRef())->GetSkinPartitionRef());
    std::set<Corners> all;
    for (const auto& part : ClassicPartitions(*partition))
        all.insert(part.begin(), part.end());
    EXPECT_EQ(all, mesh.CornerSet(0, mesh.triangles.size())) << "every triangle in a partition";
    for (const SkinPartitionRecord& r : partition->partitions)
        for (size_t j = 0; j < r.vertexMap.size(); ++j) {
            const auto& w = r.vertexWeights[j];
            // Each vertex carries 0.75 for its own bone and 0.25 for the next, so its four weights
            // sum to 1.
            EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
            const uint16_t v = r.vertexMap[j];
            // Weights are sorted so slot 0 holds the 0.75 weight, which names bone v.
            EXPECT_EQ(r.bones.at(r.boneIndices[j][0]), v) << "the heavier weight names the vertex's own bone";
        }

    NifDocument reloaded;
    ASSERT_EQ(reloaded.LoadFromBytes(s.doc.SaveToBytes()), 0);
    EXPECT_TRUE(reloaded.GetHeader().Version().IsStream83());
    EXPECT_EQ(ShapeCounts(reloaded), ShapeCounts(s.doc));
}

TEST(LayoutConversion, RealMeshesBothWays) {
    // The meshes come from NIF_MESH_DIR; without any, the test is skipped rather than failed.
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    size_t forward = 0, backward = 0;
    for (const auto& path : meshes) {
        NifDocument doc;
        ASSERT_EQ(doc.LoadFromPath(path), 0);
        SCOPED_TRACE(path);
        // Conversion may rename duplicate shapes, so the expected counts come from a copy made
        // unique first.
        NifDocument renamed;
        renamed.CopyFrom(doc);
        renamed.MakeShapeNamesUnique();
        const auto counts = ShapeCounts(renamed);
        const bool stream83 = doc.GetHeader().Version().IsStream83();
        // Only stream-83 meshes are converted forward; every mesh, including those just converted,
        // is then converted back to 83.
        if (stream83) {
            EXPECT_FALSE(doc.ConvertStreamLayout(Target(100)).notConverted);
            EXPECT_EQ(ShapeCounts(doc), counts);
            ++forward;
        }
        EXPECT_FALSE(doc.ConvertStreamLayout(Target(83)).notConverted);
        EXPECT_EQ(ShapeCounts(doc), counts);
        ++backward;

        const std::string saved = doc.SaveToBytes();
        NifDocument reloaded;
        ASSERT_EQ(reloaded.LoadFromBytes(saved), 0);
        EXPECT_EQ(ShapeCounts(reloaded), counts);
        // Saving the reloaded document must give the same bytes again.
        EXPECT_EQ(reloaded.SaveToBytes(), saved) << "a second save differs";
        for (NiShape* shape : reloaded.CollectShapes())
            EXPECT_FALSE(shape->HasType<BSTriShape>()) << shape->GetName();
    }
    // These counts hold for the meshes found in the mesh folder: 15 are stream 83 and all 53 are
    // converted backward.
    EXPECT_EQ(forward, 15u);
    EXPECT_EQ(backward, 53u);
}

} // namespace
