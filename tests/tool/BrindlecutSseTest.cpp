/*
 * Runs the program's --optimize-for-sse conversion as a separate process and holds its output to
 * the rules in ExpectConverted. It does this on a bundled sample, on built scenes and on every
 * stream-83 mesh under NIF_MESH_DIR. Other tests give it input it must refuse: a block that did
 * not read as its type, a shape with more triangles than a 16-bit count holds, or a file needing
 * more memory than allowed. Each refusal expects status 1, one printed message and no file
 * written. Two tests compare whole outputs: one vertex by vertex against a second conversion, one
 * by size and hash against a table.
 */
#include "Meshes.hpp"
#include "RunProgram.hpp"
#include "SceneBuilder.hpp"
#include "TempDir.hpp"

#include "GeometryData.hpp"
#include "Skin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Runs the program built at BRINDLECUT_PATH; the tests read its status and printed out text from
// the result.
fixture::RunResult Brindlecut(const std::vector<std::string>& args) {
    return fixture::RunProgram(BRINDLECUT_PATH, args);
}

// What a converted file must be: the Special Edition layout, no raw block
// that was typed before, no geometry data left behind, references and
// triangles within range, partitions within the 80-bone limit, and a
// second save that changes nothing.
void ExpectConverted(const std::string& input, const std::string& output) {
    // The input is loaded only to compare whether it too holds raw blocks.
    NifDocument in;
    ASSERT_EQ(in.LoadFromPath(input), 0);
    // The output is read as bytes first, so the final resave can be compared with exactly these
    // bytes.
    const std::string saved = fixture::ReadFile(output);
    NifDocument out;
    // A failed ASSERT in this void helper returns from the helper only; the calling test goes on.
    ASSERT_EQ(out.LoadFromBytes(saved), 0);
    const NiFileVersion& v = out.GetHeader().Version();
    // User version 12 with stream 100 marks the new layout.
    EXPECT_EQ(v.GetUserVersion(), 12u);
    EXPECT_EQ(v.GetStreamVersion(), 100u);
    EXPECT_EQ(out.HasUnknownBlocks(), in.HasUnknownBlocks());
    NiHeader& h = out.GetHeader();
    for (uint32_t i = 0; i < h.GetNumBlocks(); ++i) {
        const std::string type = h.GetTypeNameOfBlock(int(i));
        // A data block of the old kind may remain only while some block still references it.
        if (type == "NiTriShapeData" || type == "NiTriStripsData") {
            EXPECT_TRUE(h.IsBlockReferenced(int(i))) << type << " " << i << " left behind";
        }
        // The addresses of reference fields, so a field reached by both collections is checked
        // once.
        std::set<int*> refs;
        out.GetBlocks()[i]->CollectChildRefs(refs, v);
        out.GetBlocks()[i]->CollectPointerRefs(refs, v);
        // -1 means no block; any other value must index a block of the output.
        for (const int* ref : refs)
            EXPECT_TRUE(*ref >= -1 && *ref < int(h.GetNumBlocks())) << type << " names " << *ref;
        if (const auto* partition = h.GetBlock<NiSkinPartition>(int(i))) {
            for (const auto& record : partition->partitions)
                EXPECT_LE(record.numBones, 80);
        }
    }
    for (NiShape* shape : out.CollectShapes()) {
        std::vector<Triangle> triangles;
        // Shapes whose triangles cannot be read are skipped.
        if (!shape->GetTriangles(triangles))
            continue;
        // Each corner must index a vertex of its own shape.
        for (const Triangle& t : triangles)
            EXPECT_TRUE(t.i0 < shape->GetNumVertices() && t.i1 < shape->GetNumVertices() &&
                        t.i2 < shape->GetNumVertices());
        // -1 means the shape no longer points at a separate data block.
        EXPECT_EQ(shape->GetDataRef(), -1) << shape->GetName() << " is still a classic shape";
    }
    EXPECT_TRUE(out.SaveToBytes() == saved) << "a second save differs";
}

TEST(BrindlecutSse, ConvertsTheSample) {
    fixture::TempDir dir;
    // The sample lies under NIF_SOURCE_DIR/examples.
    const std::string sample = std::string(NIF_SOURCE_DIR) + "/examples/sample.nif";
    const auto r = Brindlecut({"-i", sample, "-o", dir / "out.nif", "--optimize-for-sse"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "optmizing for SSE...\n");
    ExpectConverted(sample, dir / "out.nif");
}

TEST(BrindlecutSse, ForcedRunOnAStream100File) {
    // A file already at stream 100, holding one shape in the packed layout and one in the classic
    // layout.
    fixture::Scene s(100);
    s.AddPackedShape("Packed");
    s.AddShape("Classic");
    fixture::TempDir dir;
    ASSERT_EQ(s.doc.SaveToPath(dir / "in.nif"), 0);
    // With --force-optimization, the run reports the file as already in the new format and
    // converts it anyway.
    const auto r = Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--optimize-for-sse", "--force-optimization"});
    EXPECT_EQ(r.out, "optmizing for SSE...\nforcing optimization. File is already on SSE format.\n");
    NifDocument out;
    ASSERT_EQ(out.LoadFromPath(dir / "out.nif"), 0);
    // Neither shape is lost; ExpectConverted then shows both with no data reference.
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
        // Meshes that fail to load or are not stream 83 are neither converted nor counted.
        if (in.LoadFromPath(mesh) != 0 || !in.GetHeader().Version().IsStream83())
            continue;
        SCOPED_TRACE(mesh);
        // Each mesh is converted twice, once plainly and once with the head-part and no-bounds
        // switches, and both outputs must pass.
        for (const std::vector<std::string>& switches :
             {std::vector<std::string>{}, std::vector<std::string>{"--is-head-part", "--no-calc-bounds"}}) {
            std::vector<std::string> args = {"-i", mesh, "-o", dir / "out.nif", "--optimize-for-sse"};
            args.insert(args.end(), switches.begin(), switches.end());
            ASSERT_EQ(Brindlecut(args).status, 0);
            ExpectConverted(mesh, dir / "out.nif");
        }
        ++converted;
    }
    // converted counts meshes, once each after both runs. So 15 is the number of stream-83 meshes
    // that load from the mesh set.
    EXPECT_EQ(converted, 15u);
}

// A stream-83 file with two skinned triangles, a strip and a block of a type
// without a class; the first block of type `garbled` (when given) no longer
// reads as its type. Its index goes to `garbledId`.
std::string StripsSkinAndTriangles(const char* garbled, int& garbledId) {
    fixture::Scene s(83);
    // Four corners of a unit square, shared by the skinned shape's two triangles.
    const std::vector<Vector3> quad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const int skinned = s.AddMesh("Skinned", quad, {{0, 1, 2}, {2, 1, 3}}, false);
    s.AddSkin(skinned, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}});
    // Builds the partition from the skin, so the file holds an NiSkinPartition block that can be
    // garbled.
    s.doc.MakeSinglePartition(s.at<NiShape>(skinned));
    // A strip of four indices, which draws two triangles.
    s.AddStrips("Strips", {{0, 1, 2, 3}}, 4);
    // A 6-byte raw block whose type has no class; the clean run later finds it last, with GetSize
    // 6.
    s.Add(std::make_unique<NiUnknown>(6));

    garbledId = -1;
    // Stops at the first block of the garbled type. With garbled null the loop never runs, and
    // garbledId stays -1.
    for (uint32_t i = 0; garbled && garbledId < 0 && i < s.header().GetNumBlocks(); ++i)
        if (s.header().GetTypeNameOfBlock(int(i)) == garbled)
            garbledId = int(i);
    // Gives plain bytes when no type was given or no block had it; otherwise gives bytes with that
    // one block garbled.
    return garbledId < 0 ? s.doc.SaveToBytes() : fixture::SavedWithGarbledBlock(s.doc, garbledId);
}

// The conversion writes the new layout: a block it could not read would go
// into it in the old one. Such a file is refused before anything is written,
// and one whose only raw block has a type without a class converts.
TEST(BrindlecutSse, RefusesBlocksItCouldNotRead) {
    fixture::TempDir dir;
    int none = -1;
    // none receives -1 and is not used again.
    fixture::WriteFile(dir / "clean.nif", StripsSkinAndTriangles(nullptr, none));
    const auto clean = Brindlecut({"-i", dir / "clean.nif", "-o", dir / "out.nif", "--optimize-for-sse"});
    EXPECT_EQ(clean.status, 0);
    NifDocument converted;
    ASSERT_EQ(converted.LoadFromPath(dir / "out.nif"), 0);
    EXPECT_TRUE(converted.GetHeader().Version().IsStream100());
    // Every shape comes out as BSTriShape.
    for (NiShape* shape : converted.CollectShapes())
        EXPECT_TRUE(shape->HasType<BSTriShape>()) << shape->GetName();
    // The 6-byte raw block is carried over as the last block.
    const auto* raw = dynamic_cast<NiUnknown*>(converted.GetBlocks().back().get());
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->GetSize(), 6u);

    // Each kind of block the conversion takes geometry or skin from, garbled in turn.
    for (const char* type : {"NiTriShapeData", "NiTriStripsData", "NiSkinPartition"}) {
        SCOPED_TRACE(type);
        // Removed so the exists checks below see only what this round wrote.
        std::filesystem::remove(dir / "out.nif");
        int id = -1;
        const std::string bytes = StripsSkinAndTriangles(type, id);
        fixture::WriteFile(dir / "in.nif", bytes);
        NifDocument loaded;
        ASSERT_EQ(loaded.LoadFromBytes(bytes), 0);
        // Confirms that the garbled block is the one the loader reports unread, so the block
        // number in the refusal is known.
        ASSERT_EQ(loaded.FindUnreadBlock(), id) << "the fixture's block reads as its type";

        const std::string refusal = "optmizing for SSE...\nblock " + std::to_string(id) + " (" + type +
                                    ") could not be read, so the file cannot be converted. aborting.\n";
        // Neither forcing nor the head-part switch gets past the refusal.
        for (const std::vector<std::string>& extra :
             {std::vector<std::string>{}, std::vector<std::string>{"--force-optimization", "--is-head-part"}}) {
            std::vector<std::string> args = {"-i", dir / "in.nif", "-o", dir / "out.nif", "--optimize-for-sse"};
            args.insert(args.end(), extra.begin(), extra.end());
            const auto r = Brindlecut(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, refusal);
            EXPECT_FALSE(std::filesystem::exists(dir / "out.nif"));
        }
        // Converting onto the input itself is refused too, and leaves the input's bytes as they
        // were.
        const auto inPlace = Brindlecut({"-i", dir / "in.nif", "-o", dir / "in.nif", "--optimize-for-sse"});
        EXPECT_EQ(inPlace.status, 1);
        EXPECT_TRUE(fixture::ReadFile(dir / "in.nif") == bytes) << "the input is untouched";
        // Without the conversion the raw block is carried as it was read.
        EXPECT_EQ(Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--remove-editor-marker"}).status, 0);
    }
}

// A stream-83 file with one strip shape that draws the given number of
// triangles, none of them degenerate.
std::string StripsDrawing(size_t triangles) {
    fixture::Scene s(83);
    // fixture::StripsDrawing gives strips for exactly that many triangles.
    s.AddStrips("Strips", fixture::StripsDrawing(triangles));
    return s.doc.SaveToBytes();
}

// The new layout counts a shape's triangles in 16 bits: a shape that draws
// more is refused, never saved without its triangles.
TEST(BrindlecutSse, RefusesShapesWithMoreTrianglesThanTheNewLayoutHolds) {
    fixture::TempDir dir;
    // 0xFFFF, that is 65535 triangles, is the most a 16-bit count holds; the second file's
    // 0x10000, that is 65536, is one more.
    fixture::WriteFile(dir / "fits.nif", StripsDrawing(0xFFFF));
    ASSERT_EQ(Brindlecut({"-i", dir / "fits.nif", "-o", dir / "out.nif", "--optimize-for-sse"}).status, 0);
    NifDocument fits;
    ASSERT_EQ(fits.LoadFromPath(dir / "out.nif"), 0);
    std::vector<Triangle> triangles;
    fits.CollectShapes().at(0)->GetTriangles(triangles);
    EXPECT_EQ(triangles.size(), 0xFFFFu);
    // Removed so the refused run's exists check starts with no output.
    std::filesystem::remove(dir / "out.nif");

    fixture::WriteFile(dir / "in.nif", StripsDrawing(0x10000));
    const auto r = Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--optimize-for-sse"});
    EXPECT_EQ(r.status, 1);
    // The message names the shape by its block index and type.
    EXPECT_EQ(r.out, "optmizing for SSE...\nblock 2 (NiTriStrips) has more triangles than the new layout holds, so "
                     "the file cannot be converted. aborting.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.nif"));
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
        // Only stream-83 meshes that load are changed.
        if (variant.LoadFromPath(mesh) != 0 || !variant.GetHeader().Version().IsStream83())
            continue;
        size_t staled = 0;
        for (auto& block : variant.GetBlocks()) {
            auto* partition = dynamic_cast<NiSkinPartition*>(block.get());
            if (!partition)
                continue;
            for (auto& record : partition->partitions) {
                // One past the last position of the bone list, the first position outside it. It
                // is clamped to 255 because an index slot holds a uint8_t: a partition with 40
                // bones gets 40, and one with 300 gets 255.
                const uint8_t past = uint8_t(std::min<size_t>(record.bones.size(), 255));
                // Stops at the shorter of the two per-vertex arrays.
                for (size_t j = 0; j < record.boneIndices.size() && j < record.vertexWeights.size(); ++j)
                    for (int k = 0; k < 4; ++k) {
                        // Only zero-weight slots are staled, so every slot that carries weight
                        // keeps its index.
                        if (record.vertexWeights[j][k] == 0.0f) {
                            record.boneIndices[j][k] = past;
                            ++staled;
                        }
                    }
            }
        }
        // A mesh with no zero-weight slot would give an unchanged variant, so it is skipped and
        // not counted.
        if (staled == 0)
            continue;
        SCOPED_TRACE(mesh);
        ++skinned;
        ASSERT_EQ(variant.SaveToPath(dir / "stale.nif"), 0);
        // The unchanged mesh and the staled variant are converted side by side; a holds the
        // reference output.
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
            // Both conversions must give shapes in the new layout.
            auto* pa = dynamic_cast<BSTriShape*>(shapesA[i]);
            auto* pb = dynamic_cast<BSTriShape*>(shapesB[i]);
            ASSERT_TRUE(pa && pb);
            ASSERT_EQ(pa->vertexData.size(), pb->vertexData.size());
            for (size_t v = 0; v < pa->vertexData.size(); ++v) {
                const PackedVertex& va = pa->vertexData[v];
                const PackedVertex& vb = pb->vertexData[v];
                for (int k = 0; k < 4; ++k) {
                    // Every weight matches, zero weights included.
                    ASSERT_EQ(va.weights[k], vb.weights[k]) << "shape " << i << " vertex " << v << " slot " << k;
                    // Bone indices are compared only where the weight is nonzero, since a
                    // zero-weight slot's index is what the variant staled.
                    if (va.weights[k] != 0.0f) {
                        ASSERT_EQ(va.weightBones[k], vb.weightBones[k]) << "shape " << i << " vertex " << v;
                    }
                }
                // Counts vertices whose first weight is nonzero, to show that real weights took
                // part in the comparison.
                weighted += va.weights[0] != 0.0f;
            }
        }
        EXPECT_GT(weighted, 0u);
    }
    EXPECT_GT(skinned, 0u) << "no skinned stream-83 mesh among the real meshes";
}

// The conversion's output on the real meshes, as it was when the conversion was
// made near-linear: any change to these bytes must be deliberate.
TEST(BrindlecutSse, RealMeshOutputIsUnchanged) {
    if (fixture::RealMeshes().empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    // Each golden entry picks one of these switch sets by its index.
    const std::vector<std::string> switches[] = {
        {},
        {"--is-head-part", "--no-calc-bounds"},
        {"--pretty-sort-blocks", "--mirror-shape-x", "--no-remove-parallax"},
    };
    struct Golden {
        const char* mesh;
        int switches;
        size_t size;
        // The 64-bit FNV-1a hash of the output bytes.
        uint64_t fnv1a;
    };
    const Golden golden[] = {
        {"Exit-9B__More-Craftable-Equipment/Meshes/MCE/Clutter/YarnSpool.nif", 0, 30717, 0x189e6258a03d56d9ull},
        {"Exit-9B__More-Craftable-Equipment/Meshes/MCE/Clutter/YarnSpool.nif", 1, 30728, 0xfd5706e6ee3e154bull},
        {"Exit-9B__More-Craftable-Equipment/Meshes/MCE/Clutter/YarnSpool.nif", 2, 30717, 0xd847492d5a744cb5ull},
        {"Exit-9B__More-Craftable-Equipment/Meshes/MCE/Furniture/Loom.nif", 0, 69984, 0xfe6f4aeeb537a2b9ull},
        {"Exit-9B__More-Craftable-Equipment/Meshes/MCE/Furniture/Loom.nif", 1, 69999, 0x49620fb28f826544ull},
        {"Exit-9B__More-Craftable-Equipment/Meshes/MCE/Furniture/Loom.nif", 2, 69984, 0x2ca972f2e546c870ull},
        {"PierreDespereaux__Knight-of-the-North/meshes/book/ThalmorBookGND.nif", 0, 12953, 0x684d8a5d74129764ull},
        {"PierreDespereaux__Knight-of-the-North/meshes/book/ThalmorBookGND.nif", 1, 12972, 0x56359a4fc0d8502eull},
        {"PierreDespereaux__Knight-of-the-North/meshes/book/ThalmorBookGND.nif", 2, 12953, 0x6694a982183ded19ull},
        {"PierreDespereaux__Knight-of-the-North/meshes/book/ThalmorBookInventoryCA.nif", 0, 102571, 0x8c7981798ab0b265ull},
        {"PierreDespereaux__Knight-of-the-North/meshes/book/ThalmorBookInventoryCA.nif", 1, 102614, 0xd60dbf81dfc84eddull},
        {"PierreDespereaux__Knight-of-the-North/meshes/book/ThalmorBookInventoryCA.nif", 2, 102571, 0x3b2155aa461621c3ull},
        {"PierreDespereaux__Knight-of-the-North/meshes/issgard_boneelfskullfullstatic.nif", 0, 34204, 0x008d260f07670e6full},
        {"PierreDespereaux__Knight-of-the-North/meshes/issgard_boneelfskullfullstatic.nif", 1, 34219, 0x9e71367b88f09e14ull},
        {"PierreDespereaux__Knight-of-the-North/meshes/issgard_boneelfskullfullstatic.nif", 2, 34204, 0xf4d05921d04baf9bull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/books/BBM_StandardBook.nif", 0, 46019, 0x142fb9b206d95d26ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/books/BBM_StandardBook.nif", 1, 46038, 0xe5122da0157bdd08ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/books/BBM_StandardBook.nif", 2, 46019, 0xa55a3e38df3737efull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/books/BBM_StandardBookCA.nif", 0, 137110, 0x0722b60cf9c02078ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/books/BBM_StandardBookCA.nif", 1, 137153, 0xe583791bd2250f70ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/books/BBM_StandardBookCA.nif", 2, 137110, 0xc3489244f7ee297dull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/daedrictargetfx.nif", 0, 18772, 0x578182ee8d8d31fdull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/daedrictargetfx.nif", 1, 18791, 0x258d568f1779104dull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/daedrictargetfx.nif", 2, 18772, 0xd0f75339f03eda3eull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/maginvotherspellart.nif", 0, 25252, 0x317405bc5d82637eull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/maginvotherspellart.nif", 1, 25279, 0xaa5bbbd140ccccf1ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/maginvotherspellart.nif", 2, 25252, 0x029ded84d7a47156ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/SE_Pavillion.nif", 0, 353165, 0x339c591b9cbe5068ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/SE_Pavillion.nif", 1, 353192, 0x9bed0c3575a2f8baull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/SE_Pavillion.nif", 2, 353165, 0x88ae48c8ac521548ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/magnus/gobelin01.nif", 0, 36287, 0x5f326e38453e3cc9ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/magnus/gobelin01.nif", 1, 36298, 0xcd5bc4e09928a432ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/magnus/gobelin01.nif", 2, 36287, 0xd03d47e97c93d584ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/mannimarco/mannimarco.nif", 0, 18351, 0x487251ab7a6895a8ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/mannimarco/mannimarco.nif", 1, 18362, 0xf5fe06a8f463a9eeull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/mannimarco/mannimarco.nif", 2, 18351, 0x9ab02ec071d0a154ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/tallpapa/arabaltarcover2.nif", 0, 8964, 0x9d2737e0ddf8e868ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/tallpapa/arabaltarcover2.nif", 1, 8979, 0xaf567a2e2895e7b5ull},
        {"PierreDespereaux__Pilgrim/Meshes/Magus/Pilgrim/shrines/tallpapa/arabaltarcover2.nif", 2, 8964, 0x4e4395d3a72fcb18ull},
        {"PierreDespereaux__Pilgrim/Meshes/bstamriel/dungeons/ayleidruins/exterior/arbrick06.nif", 0, 5649, 0x0605e2eea7d76365ull},
        {"PierreDespereaux__Pilgrim/Meshes/bstamriel/dungeons/ayleidruins/exterior/arbrick06.nif", 1, 5660, 0xbd5eca2b78a7849cull},
        {"PierreDespereaux__Pilgrim/Meshes/bstamriel/dungeons/ayleidruins/exterior/arbrick06.nif", 2, 5649, 0xd71bb86ebebe178bull},
        {"PierreDespereaux__Pilgrim/Meshes/bstamriel/dungeons/ayleidruins/exterior/arstatuebase01.nif", 0, 43660, 0x44a5f860ba53a0a8ull},
        {"PierreDespereaux__Pilgrim/Meshes/bstamriel/dungeons/ayleidruins/exterior/arstatuebase01.nif", 1, 43671, 0xa1016d914c0f1084ull},
        {"PierreDespereaux__Pilgrim/Meshes/bstamriel/dungeons/ayleidruins/exterior/arstatuebase01.nif", 2, 43660, 0xb76eb11cf7d9b2edull},
    };
    fixture::TempDir dir;
    for (const Golden& g : golden) {
        SCOPED_TRACE(std::string(g.mesh) + " with switch set " + std::to_string(g.switches));
        std::vector<std::string> args = {"-i", std::string(NIF_MESH_DIR) + "/" + g.mesh, "-o", dir / "out.nif",
                                         "--optimize-for-sse"};
        // The chosen switch set goes after the conversion switch.
        args.insert(args.end(), switches[g.switches].begin(), switches[g.switches].end());
        ASSERT_EQ(Brindlecut(args).status, 0);
        const std::string out = fixture::ReadFile(dir / "out.nif");
        // 64-bit FNV-1a: start from the offset basis, then for each byte xor it in and multiply by
        // the prime, wrapping modulo 2^64.
        uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : out)
            h = (h ^ uint8_t(c)) * 0x100000001b3ull;
        // The size is checked apart from the hash.
        EXPECT_EQ(out.size(), g.size);
        EXPECT_EQ(h, g.fnv1a);
    }
}

// Shapes sharing one data block each get their own vertices in the new layout,
// so a small file can need more memory than the machine gives: the program
// says so and fails, and nothing is written.
TEST(BrindlecutSse, OutOfMemoryWritesNothing) {
#ifdef NIF_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
    fixture::Scene s(83);
    std::vector<Vector3> vertices;
    std::vector<Vector2> uvs;
    std::vector<Triangle> triangles;
    // A 255 by 255 grid: 65025 vertices, with indices up to 254 * 255 + 254 = 65024, which fits in
    // uint16_t.
    for (uint16_t y = 0; y < 255; ++y) {
        for (uint16_t x = 0; x < 255; ++x) {
            vertices.emplace_back(float(x), float(y), 0.0f);
            uvs.emplace_back(x / 255.0f, y / 255.0f);
            if (x > 0 && y > 0) {
                // Each cell with x and y above 0 gives two triangles from v and the three corners
                // before it. At x = y = 1, v = 256 gives (0, 1, 256) and (0, 256, 255), and the
                // whole grid gives 254 * 254 * 2 = 129032 triangles.
                const uint16_t v = uint16_t(y * 255 + x);
                triangles.emplace_back(uint16_t(v - 256), uint16_t(v - 255), v);
                triangles.emplace_back(uint16_t(v - 256), v, uint16_t(v - 1));
            }
        }
    }
    const std::vector<Vector3> normals(vertices.size(), Vector3(0, 0, 1));
    auto data = std::make_unique<NiTriShapeData>();
    data->Create(&vertices, &triangles, &uvs, &normals);
    const int dataId = s.Add(std::move(data));
    // 300 shapes on one data block: the input stays small, while the new layout needs 300 * 65025
    // = 19507500 vertices.
    for (int i = 0; i < 300; ++i) {
        auto shape = std::make_unique<NiTriShape>();
        shape->SetDataRef(dataId);
        s.Attach(0, s.Add(std::move(shape)));
    }
    fixture::TempDir dir;
    ASSERT_EQ(s.doc.SaveToPath(dir / "in.nif"), 0);
    const std::string before = fixture::ReadFile(dir / "in.nif");

    // 512 << 20 bytes is 512 MiB.
    const rlim_t limit = 512u << 20;
    // Run once to a separate file and once onto the input itself.
    for (const std::string& output : {dir / "out.nif", dir / "in.nif"}) {
        const auto r = fixture::RunProgram(BRINDLECUT_PATH, {"-i", dir / "in.nif", "-o", output, "--optimize-for-sse"},
                                           RLIM_INFINITY, limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "optmizing for SSE...\nout of memory. aborting.\n");
        // The input keeps its bytes in both runs.
        EXPECT_EQ(fixture::ReadFile(dir / "in.nif"), before);
        // The directory still holds only in.nif: no output and no partial file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing written";
    }
#endif
}

} // namespace
