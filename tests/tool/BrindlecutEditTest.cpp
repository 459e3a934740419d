/*
 * Runs the Brindlecut program as a separate process on a saved file, then loads what it wrote and
 * checks it. Small tests build a scene with fixture::Scene, save it into a temporary directory and
 * pass one or more switches. The real-mesh tests run each switch on every mesh under NIF_MESH_DIR,
 * and skip when there is none. RefsValid and RawBlocks check what any output must keep: every
 * reference in range, and no more blocks held as raw bytes than the input had. The mirror test
 * compares drawn triangle lists through Winding's DrawnLists, SameFaces and SameLists.
 */
#include "Meshes.hpp"
#include "RunProgram.hpp"
#include "SceneBuilder.hpp"
#include "TempDir.hpp"
#include "Winding.hpp"

#include "NiFactory.hpp"

#include <gtest/gtest.h>

namespace {

// Runs the program built at BRINDLECUT_PATH with these arguments; the tests read its status and
// printed out text from the result.
fixture::RunResult Brindlecut(const std::vector<std::string>& args) {
    return fixture::RunProgram(BRINDLECUT_PATH, args);
}

// Every reference of every block is -1 or names a block of the file.
::testing::AssertionResult RefsValid(NifDocument& doc) {
    for (auto& block : doc.GetBlocks()) {
        // The set holds the addresses of reference fields, so a field reached by both collections
        // is checked once.
        std::set<int*> refs;
        block->CollectChildRefs(refs, doc.GetHeader().Version());
        block->CollectPointerRefs(refs, doc.GetHeader().Version());
        // -1 stands for no block; any other value must be an index below the block count.
        for (const int* ref : refs)
            if (*ref < -1 || *ref >= int(doc.GetBlocks().size()))
                return ::testing::AssertionFailure() << block->GetBlockTypeName() << " names block " << *ref;
    }
    return ::testing::AssertionSuccess();
}

// Counts blocks loaded as NiUnknown, that is, held as raw bytes rather than as a typed block.
size_t RawBlocks(NifDocument& doc) {
    size_t n = 0;
    for (auto& block : doc.GetBlocks())
        n += block->HasType<NiUnknown>() ? 1 : 0;
    return n;
}

TEST(BrindlecutEdit, RemovesEveryEditorMarkerAndNothingElse) {
    fixture::Scene s(83);
    // Only the two shapes named exactly EditorMarker go. The lowercase name and EditorMarker2
    // stay, so the match is case-sensitive and on the whole name.
    for (const char* name : {"EditorMarker", "Body", "editormarker", "EditorMarker", "EditorMarker2"}) {
        const int shape = s.AddShape(name);
        s.AddShader(shape);
    }
    fixture::TempDir dir;
    ASSERT_EQ(s.doc.SaveToPath(dir / "in.nif"), 0);
    const auto r = Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--remove-editor-marker"});
    EXPECT_EQ(r.status, 0);
    // The heading line, then one line for each removed shape.
    EXPECT_EQ(r.out, "removing editor markers...\n"
                     "Found an editor marker. Deleting...\n"
                     "Found an editor marker. Deleting...\n");
    NifDocument out;
    ASSERT_EQ(out.LoadFromPath(dir / "out.nif"), 0);
    EXPECT_EQ(out.CollectShapeNames(), (std::vector<std::string>{"Body", "editormarker", "EditorMarker2"}));
    // 13 blocks: four for each of the three kept shapes, plus the one block the scene starts with.
    EXPECT_EQ(out.GetBlocks().size(), 1 + 3 * 4u) << "each kept shape has its data, shader and texture set";
    for (NiShape* shape : out.CollectShapes())
        EXPECT_NE(out.FindShaderProperty(shape), nullptr);
    EXPECT_TRUE(RefsValid(out));
}

TEST(BrindlecutEdit, ScaleKeepsTheAxesNotGiven) {
    fixture::Scene s(83);
    s.AddShape("Body");
    fixture::TempDir dir;
    ASSERT_EQ(s.doc.SaveToPath(dir / "in.nif"), 0);
    const auto r = Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--scale-shape-x", "2"});
    EXPECT_EQ(r.out, "scaling shapes...\n");
    NifDocument out;
    ASSERT_EQ(out.LoadFromPath(dir / "out.nif"), 0);
    const auto& v = out.CollectShapes()[0]->GetGeometryData()->vertices;
    // Vertex 1's x doubles to 2, while vertex 2's y stays 1; a missing factor read as 0 would have
    // flattened it.
    EXPECT_EQ(v[1].x, 2.0f);
    EXPECT_EQ(v[2].y, 1.0f) << "y is not flattened";
}

TEST(BrindlecutEdit, ShapesSharingDataMoveItOnce) {
    fixture::Scene s(83);
    const int first = s.AddShape("First");
    // A second shape pointing at the first one's data block, so both draw the same vertices.
    auto copy = std::make_unique<NiTriShape>();
    copy->SetName("Copy");
    copy->SetDataRef(s.at<NiShape>(first)->GetDataRef());
    s.Attach(0, s.Add(std::move(copy)));
    fixture::TempDir dir;
    ASSERT_EQ(s.doc.SaveToPath(dir / "in.nif"), 0);
    // Moving the shared data once per shape would apply the steps twice. (1, -2, 0) would go on to
    // (-1, -2, 0), (2, -1, 0), (2, -2, 0) and (3, -2, 0), so x would read 3.
    ASSERT_EQ(Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--mirror-shape-x", "--rotate-shape-z", "90",
                          "--scale-shape-y", "2", "--offset-shape-x", "1"})
                  .status,
              0);
    NifDocument out;
    ASSERT_EQ(out.LoadFromPath(dir / "out.nif"), 0);
    // Shape 1 is the copy; it reads the data both shapes share.
    const auto& v = out.CollectShapes()[1]->GetGeometryData()->vertices;
    // (1, 0, 0) mirrored to (-1, 0, 0), turned to (0, -1, 0), scaled to (0, -2, 0), moved to (1, -2, 0).
    EXPECT_NEAR(v[1].x, 1.0f, 1e-5f);
    EXPECT_NEAR(v[1].y, -2.0f, 1e-5f);
}

// Every step on every real mesh: the output loads with no block raw that was
// typed before, every reference names a block, and saving it again changes
// nothing.
TEST(BrindlecutEdit, EveryStepOnRealMeshes) {
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    // Each step runs alone on the original mesh and overwrites out.nif.
    const std::vector<std::vector<std::string>> steps = {
        {"--remove-editor-marker"}, {"--pretty-sort-blocks"}, {"--trim-textures-path"},
        {"--mirror-shape-x"},        {"--rotate-shape-z", "90"}, {"--scale-shape-y", "1.5"},
        {"--offset-shape-z", "10"},
    };
    fixture::TempDir dir;
    for (const auto& mesh : meshes) {
        NifDocument in;
        ASSERT_EQ(in.LoadFromPath(mesh), 0);
        const size_t rawBefore = RawBlocks(in);
        for (const auto& step : steps) {
            SCOPED_TRACE(mesh + " " + step[0]);
            std::vector<std::string> args = {"-i", mesh, "-o", dir / "out.nif"};
            args.insert(args.end(), step.begin(), step.end());
            ASSERT_EQ(Brindlecut(args).status, 0);
            NifDocument out;
            // Loading from the read bytes lets the resave be compared with exactly what the
            // program wrote.
            const std::string saved = fixture::ReadFile(dir / "out.nif");
            ASSERT_EQ(out.LoadFromBytes(saved), 0);
            // The output may hold fewer raw blocks than the input, never more.
            EXPECT_LE(RawBlocks(out), rawBefore);
            EXPECT_TRUE(RefsValid(out));
            // Compared with == inside EXPECT_TRUE, so a failure prints the message and not both
            // files' bytes.
            EXPECT_TRUE(out.SaveToBytes() == saved) << "a second save differs";
        }
    }
}

// What a game draws after a mirror, on every real mesh with skin partitions
// or strips: each triangle of each shape and partition inside out, or not,
// as the map's axes say.
TEST(BrindlecutEdit, MirrorsTurnEveryDrawnTriangleOnRealMeshes) {
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    // Each map with whether it turns triangles inside out. One mirrored axis, or a scale of -1,
    // reverses the winding; two mirrored axes cancel.
    const std::vector<std::pair<std::vector<std::string>, bool>> maps = {
        {{"--mirror-shape-x"}, true},
        {{"--mirror-shape-x", "--mirror-shape-y"}, false},
        {{"--scale-shape-x", "-1"}, true},
    };
    fixture::TempDir dir;
    // Uses EXPECT and not ASSERT, because a fatal assertion returns void and this lambda returns
    // the lists.
    auto drawn = [](const std::string& path) {
        NifDocument doc;
        EXPECT_EQ(doc.LoadFromPath(path), 0);
        return fixture::DrawnLists(doc);
    };
    // A failed ASSERT here ends only this lambda, and the test goes on.
    auto run = [&](const std::string& in, const std::string& out, std::vector<std::string> args) {
        // The input and output switches go in front of the map's own switches.
        args.insert(args.begin(), {"-i", in, "-o", out});
        ASSERT_EQ(Brindlecut(args).status, 0);
    };
    size_t tried = 0;
    for (const auto& mesh : meshes) {
        NifDocument in;
        ASSERT_EQ(in.LoadFromPath(mesh), 0);
        bool drawnByParts = false;
        // Meshes with neither skin partitions nor strip data are skipped and not counted in tried.
        for (auto& block : in.GetBlocks())
            drawnByParts = drawnByParts || block->HasType<NiSkinPartition>() || block->HasType<NiTriStripsData>();
        if (!drawnByParts)
            continue;
        ++tried;
        const auto before = fixture::DrawnLists(in);
        for (const auto& [args, reverses] : maps) {
            SCOPED_TRACE(mesh + " " + args[0] + " " + args.back());
            run(mesh, dir / "once.nif", args);
            EXPECT_TRUE(fixture::SameFaces(before, drawn(dir / "once.nif"), reverses));
        }
        SCOPED_TRACE(mesh);
        // Mirroring the mirrored output again must give back every list, triangle for triangle and
        // in the same order.
        run(mesh, dir / "once.nif", {"--mirror-shape-x"});
        run(dir / "once.nif", dir / "twice.nif", {"--mirror-shape-x"});
        EXPECT_TRUE(fixture::SameLists(before, drawn(dir / "twice.nif"))) << "mirrored twice";
        // The conversion builds its partitions from the mirrored shapes.
        if (in.GetHeader().Version().GetStreamVersion() == 83) {
            run(mesh, dir / "sse.nif", {"--optimize-for-sse"});
            run(mesh, dir / "mirrored-sse.nif", {"--mirror-shape-x", "--optimize-for-sse"});
            EXPECT_TRUE(fixture::SameFaces(drawn(dir / "sse.nif"), drawn(dir / "mirrored-sse.nif"), true));
        }
    }
    // Fails when no mesh had partitions or strips, so the checks above cannot pass by running
    // none.
    EXPECT_GT(tried, 0u);
}

} // namespace
