#include "Meshes.hpp"
#include "RunProgram.hpp"
#include "SceneBuilder.hpp"
#include "TempDir.hpp"

#include "Skin.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

fixture::RunResult Brindlecut(const std::vector<std::string>& args) {
    return fixture::RunProgram(BRINDLECUT_PATH, args);
}

// What a converted file must be: the Special Edition layout, no raw block
// that was typed before, no geometry data left behind, references and
// triangles within range, partitions within the 80-bone limit, and a
// second save that changes nothing.
void ExpectConverted(const std::string& input, const std::string& output) {
    NifDocument in;
    ASSERT_EQ(in.LoadFromPath(input), 0);
    const std::string saved = fixture::ReadFile(output);
    NifDocument out;
    ASSERT_EQ(out.LoadFromBytes(saved), 0);
    const NiFileVersion& v = out.GetHeader().Version();
    EXPECT_EQ(v.GetUserVersion(), 12u);
    EXPECT_EQ(v.GetStreamVersion(), 100u);
    EXPECT_EQ(out.HasUnknownBlocks(), in.HasUnknownBlocks());
    NiHeader& h = out.GetHeader();
    for (uint32_t i = 0; i < h.GetNumBlocks(); ++i) {
        const std::string type = h.GetTypeNameOfBlock(int(i));
        if (type == "NiTriShapeData" || type == "NiTriStripsData") {
            EXPECT_TRUE(h.IsBlockReferenced(int(i))) << type << " " << i << " left behind";
        }
        std::set<int*> refs;
        out.GetBlocks()[i]->CollectChildRefs(refs, v);
        out.GetBlocks()[i]->CollectPointerRefs(refs, v);
        for (const int* ref : refs)
            EXPECT_TRUE(*ref >= -1 && *ref < int(h.GetNumBlocks())) << type << " names " << *ref;
        if (const auto* partition = h.GetBlock<NiSkinPartition>(int(i))) {
            for (const auto& record : partition->partitions)
                EXPECT_LE(record.numBones, 80);
        }
    }
    for (NiShape* shape : out.CollectShapes()) {
        std::vector<Triangle> triangles;
        if (!shape->GetTriangles(triangles))
            continue;
        for (const Triangle& t : triangles)
            EXPECT_TRUE(t.i0 < shape->GetNumVertices() && t.i1 < shape->GetNumVertices() &&
                        t.i2 < shape->GetNumVertices());
        EXPECT_EQ(shape->GetDataRef(), -1) << shape->GetName() << " is still a classic shape";
    }
    EXPECT_TRUE(out.SaveToBytes() == saved) << "a second save differs";
}

TEST(BrindlecutSse, ConvertsTheSample) {
    fixture::TempDir dir;
    const std::string sample = std::string(NIF_SOURCE_DIR) + "/examples/sample.nif";
    const auto r = Brindlecut({"-i", sample, "-o", dir / "out.nif", "--optimize-for-sse"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "optmizing for SSE...\n");
    ExpectConverted(sample, dir / "out.nif");
}

TEST(BrindlecutSse, ForcedRunOnAStream100File) {
    fixture::Scene s(100);
    s.AddPackedShape("Packed");
    s.AddShape("Classic");
    fixture::TempDir dir;
    ASSERT_EQ(s.doc.SaveToPath(dir / "in.nif"), 0);
    const auto r = Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--optimize-for-sse", "--force-optimization"});
    EXPECT_EQ(r.out, "optmizing for SSE...\nforcing optimization. File is already on SSE format.\n");
    NifDocument out;
    ASSERT_EQ(out.LoadFromPath(dir / "out.nif"), 0);
    EXPECT_EQ(out.CollectShapes().size(), 2u);
    ExpectConverted(dir / "in.nif", dir / "out.nif");
}

TEST(BrindlecutSse, EveryStream83RealMesh) {
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    fixture::TempDir dir;
    size_t converted = 0;
    for (const auto& mesh : meshes) {
        NifDocument in;
        if (in.LoadFromPath(mesh) != 0 || !in.GetHeader().Version().IsStream83())
            continue;
        SCOPED_TRACE(mesh);
        for (const std::vector<std::string>& switches :
             {std::vector<std::string>{}, std::vector<std::string>{"--is-head-part", "--no-calc-bounds"}}) {
            std::vector<std::string> args = {"-i", mesh, "-o", dir / "out.nif", "--optimize-for-sse"};
            args.insert(args.end(), switches.begin(), switches.end());
            ASSERT_EQ(Brindlecut(args).status, 0);
            ExpectConverted(mesh, dir / "out.nif");
        }
        ++converted;
    }
    EXPECT_EQ(converted, 15u);
}

// Exporters leave stale palette positions in unused weight slots: a variant of
// every skinned real mesh with each unused slot naming a position past its
// partition's bone list converts with every vertex weighted as the original.
TEST(BrindlecutSse, StaleUnusedSlotsKeepEveryWeight) {
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    fixture::TempDir dir;
    size_t skinned = 0;
    for (const auto& mesh : meshes) {
        NifDocument variant;
        if (variant.LoadFromPath(mesh) != 0 || !variant.GetHeader().Version().IsStream83())
            continue;
        size_t staled = 0;
        for (auto& block : variant.GetBlocks()) {
            auto* partition = dynamic_cast<NiSkinPartition*>(block.get());
            if (!partition)
                continue;
            for (auto& record : partition->partitions) {
                const uint8_t past = uint8_t(std::min<size_t>(record.bones.size(), 255));
                for (size_t j = 0; j < record.boneIndices.size() && j < record.vertexWeights.size(); ++j)
                    for (int k = 0; k < 4; ++k) {
                        if (record.vertexWeights[j][k] == 0.0f) {
                            record.boneIndices[j][k] = past;
                            ++staled;
                        }
                    }
            }
        }
        if (staled == 0)
            continue;
        SCOPED_TRACE(mesh);
        ++skinned;
        ASSERT_EQ(variant.SaveToPath(dir / "stale.nif"), 0);
        ASSERT_EQ(Brindlecut({"-i", mesh, "-o", dir / "a.nif", "--optimize-for-sse"}).status, 0);
        ASSERT_EQ(Brindlecut({"-i", dir / "stale.nif", "-o", dir / "b.nif", "--optimize-for-sse"}).status, 0);
        NifDocument a, b;
        ASSERT_EQ(a.LoadFromPath(dir / "a.nif"), 0);
        ASSERT_EQ(b.LoadFromPath(dir / "b.nif"), 0);
        const auto shapesA = a.CollectShapes();
        const auto shapesB = b.CollectShapes();
        ASSERT_EQ(shapesA.size(), shapesB.size());
        size_t weighted = 0;
        for (size_t i = 0; i < shapesA.size(); ++i) {
            auto* pa = dynamic_cast<BSTriShape*>(shapesA[i]);
            auto* pb = dynamic_cast<BSTriShape*>(shapesB[i]);
            ASSERT_TRUE(pa && pb);
            ASSERT_EQ(pa->vertexData.size(), pb->vertexData.size());
            for (size_t v = 0; v < pa->vertexData.size(); ++v) {
                const PackedVertex& va = pa->vertexData[v];
                const PackedVertex& vb = pb->vertexData[v];
                for (int k = 0; k < 4; ++k) {
                    ASSERT_EQ(va.weights[k], vb.weights[k]) << "shape " << i << " vertex " << v << " slot " << k;
                    if (va.weights[k] != 0.0f) {
                        ASSERT_EQ(va.weightBones[k], vb.weightBones[k]) << "shape " << i << " vertex " << v;
                    }
                }
                weighted += va.weights[0] != 0.0f;
            }
        }
        EXPECT_GT(weighted, 0u);
    }
    EXPECT_GT(skinned, 0u) << "no skinned stream-83 mesh among the real meshes";
}

} // namespace
