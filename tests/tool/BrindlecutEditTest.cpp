#include "Meshes.hpp"
#include "RunProgram.hpp"
#include "SceneBuilder.hpp"
#include "TempDir.hpp"

#include "NiFactory.hpp"

#include <gtest/gtest.h>

namespace {

fixture::RunResult Brindlecut(const std::vector<std::string>& args) {
    return fixture::RunProgram(BRINDLECUT_PATH, args);
}

// Every reference of every block is -1 or names a block of the file.
::testing::AssertionResult RefsValid(NifDocument& doc) {
    for (auto& block : doc.GetBlocks()) {
        std::set<int*> refs;
        block->CollectChildRefs(refs, doc.GetHeader().Version());
        block->CollectPointerRefs(refs, doc.GetHeader().Version());
        for (const int* ref : refs)
            if (*ref < -1 || *ref >= int(doc.GetBlocks().size()))
                return ::testing::AssertionFailure() << block->GetBlockTypeName() << " names block " << *ref;
    }
    return ::testing::AssertionSuccess();
}

size_t RawBlocks(NifDocument& doc) {
    size_t n = 0;
    for (auto& block : doc.GetBlocks())
        n += block->HasType<NiUnknown>() ? 1 : 0;
    return n;
}

TEST(BrindlecutEdit, RemovesEveryEditorMarkerAndNothingElse) {
    fixture::Scene s(83);
    for (const char* name : {"EditorMarker", "Body", "editormarker", "EditorMarker", "EditorMarker2"}) {
        const int shape = s.AddShape(name);
        s.AddShader(shape);
    }
    fixture::TempDir dir;
    ASSERT_EQ(s.doc.SaveToPath(dir / "in.nif"), 0);
    const auto r = Brindlecut({"-i", dir / "in.nif", "-o", dir / "out.nif", "--remove-editor-marker"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "removing editor markers...\n"
                     "Found an editor marker. Deleting...\n"
                     "Found an editor marker. Deleting...\n");
    NifDocument out;
    ASSERT_EQ(out.LoadFromPath(dir / "out.nif"), 0);
    EXPECT_EQ(out.CollectShapeNames(), (std::vector<std::string>{"Body", "editormarker", "EditorMarker2"}));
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
    EXPECT_EQ(v[1].x, 2.0f);
    EXPECT_EQ(v[2].y, 1.0f) << "y is not flattened";
}

// Every step on every real mesh: the output loads with no block raw that was
// typed before, every reference names a block, and saving it again changes
// nothing.
TEST(BrindlecutEdit, EveryStepOnRealMeshes) {
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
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
            const std::string saved = fixture::ReadFile(dir / "out.nif");
            ASSERT_EQ(out.LoadFromBytes(saved), 0);
            EXPECT_LE(RawBlocks(out), rawBefore);
            EXPECT_TRUE(RefsValid(out));
            EXPECT_TRUE(out.SaveToBytes() == saved) << "a second save differs";
        }
    }
}

} // namespace
