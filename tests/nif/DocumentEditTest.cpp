/*
 * Tests NifDocument queries and the edits that add, remove or renumber blocks. The queries cover
 * finding the root, blocks by name, parents, shaders and texture paths. The edits cover deleting
 * shapes along with the blocks only they use, removing and assigning alpha properties, pruning
 * unreferenced blocks, and converting strips to triangles. Scenes come from fixture::Scene or from
 * hand-written byte streams built with fixture::File. A fixture::RefSnapshot is taken before an
 * edit that renumbers blocks, and StillHold is checked after it. One test shows that a raw block
 * of unknown type turns deletion into detaching, because its contents may hold indices.
 */
#include "NifBytes.hpp"
#include "SceneBuilder.hpp"

#include "ExtraData.hpp"
#include "Skin.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Scene;

// Two shapes share the name "Body", one under the node "Arm" and one under the root; the node's
// name is then cleared to test the placeholder name.
TEST(DocumentQueries, RootNamesParentsAndShaders) {
    Scene s;
    const int node = s.AddNode("Arm");
    const int a = s.AddShape("Body", node);
    const int b = s.AddShape("Body");
    s.AddShader(a);
    s.at<NiNode>(node)->SetName("");

    EXPECT_EQ(s.doc.FindRootNode(), s.at<NiNode>(0));
    // Name lookup is exact and case-sensitive; of two matches, the lower block index is returned.
    EXPECT_EQ(s.doc.FindBlockByName<NiShape>("Body"), s.at<NiShape>(a)) << "the lower index wins";
    EXPECT_EQ(s.doc.FindBlockByName<NiShape>("body"), nullptr);
    EXPECT_EQ(s.doc.FindParentNode(s.at<NiShape>(a)), s.at<NiNode>(node));
    EXPECT_EQ(s.doc.FindParentNode(s.at<NiShape>(b)), s.at<NiNode>(0));
    EXPECT_EQ(s.doc.FindParentNode(nullptr), nullptr);
    EXPECT_EQ(s.doc.CollectShapeNames(), (std::vector<std::string>{"Body", "Body"}));
    // A node with an empty name reports "_unnamed_", while a shape index gives an empty string.
    EXPECT_EQ(s.doc.GetNodeName(node), "_unnamed_");
    EXPECT_EQ(s.doc.GetNodeName(a), "");
    EXPECT_NE(s.doc.FindShaderProperty(s.at<NiShape>(a)), nullptr);
    EXPECT_EQ(s.doc.FindShaderProperty(s.at<NiShape>(b)), nullptr);
    EXPECT_EQ(s.doc.GetChildren<NiNode>(nullptr).size(), 1u);

    std::string path;
    // Slot 0 of the lighting shader's texture set holds the fixture path; slot 10, past the set,
    // gives 0.
    EXPECT_EQ(s.doc.GetTexturePath(s.doc.FindShaderProperty(s.at<NiShape>(a)), path, 0), 1);
    EXPECT_EQ(path, "textures\\a.dds");
    EXPECT_EQ(s.doc.GetTexturePath(s.doc.FindShaderProperty(s.at<NiShape>(a)), path, 10), 0);

    BSEffectShaderProperty effect;
    effect.sourceTexture.SetString("src.dds");
    // For an effect shader, slot 0 is its source texture; slot 2 still returns 2 but leaves the
    // path empty.
    EXPECT_EQ(s.doc.GetTexturePath(&effect, path, 0), 2);
    EXPECT_EQ(path, "src.dds");
    EXPECT_EQ(s.doc.GetTexturePath(&effect, path, 2), 2);
    EXPECT_EQ(path, "");
}

TEST(DocumentQueries, RootIsTheFirstNodeWhenBlockZeroIsNot) {
    Scene s;
    // Swapping puts the shape at block 0 and moves the root to the shape's old index, where
    // FindRootNode must still find it.
    s.header().SwapBlocks(0, uint32_t(s.AddShape("Body")));
    EXPECT_EQ(s.doc.FindRootNode(), s.header().GetBlock<NiNode>(2));
}

// The marker owns a shader that the body also uses, plus its own alpha property and extra data, so
// deleting it must tell shared blocks from owned ones.
TEST(DocumentEdit, DeleteShapeTakesItsOwnBlocksAndKeepsSharedOnes) {
    Scene s;
    const int marker = s.AddShape("EditorMarker");
    const int body = s.AddShape("Body");
    const int shader = s.AddShader(marker);
    s.at<NiShape>(body)->SetShaderPropertyRef(shader); // shared with the body
    s.at<NiShape>(marker)->SetAlphaPropertyRef(s.Add(std::make_unique<NiAlphaProperty>()));
    s.doc.AttachExtraData(s.at<NiShape>(marker), std::make_unique<NiStringExtraData>());
    const size_t before = s.doc.GetBlocks().size();
    // The snapshot is taken before the deletion, so StillHold can check that references still name
    // the same blocks after renumbering.
    const fixture::RefSnapshot refs(s.doc);

    NiShape* bodyShape = s.at<NiShape>(body);
    s.doc.DeleteShape(s.at<NiShape>(marker));
    // The marker, its data, its alpha and its extra data go; the shared shader stays.
    EXPECT_EQ(s.doc.GetBlocks().size(), before - 4);
    EXPECT_TRUE(refs.StillHold(s.doc));
    ASSERT_NE(s.doc.FindShaderProperty(bodyShape), nullptr) << "the body keeps the shader it shared";
    std::string path;
    s.doc.GetTexturePath(s.doc.FindShaderProperty(bodyShape), path, 0);
    EXPECT_EQ(path, "textures\\a.dds");
    EXPECT_EQ(s.doc.CollectShapeNames(), (std::vector<std::string>{"Body"}));
    // Deletion shifts block indices, so the cached geometry pointer must be updated too, not just
    // the stored index.
    ASSERT_NE(bodyShape->GetGeometryData(), nullptr) << "the resolved data pointer follows the renumbering";
    EXPECT_EQ(bodyShape->GetGeometryData(), s.at<NiGeometryData>(bodyShape->GetDataRef()));

    // Deleting the last user takes the shader and its texture set along.
    s.doc.DeleteShape(bodyShape);
    // Only the root is left: the body, its data, the shader and its texture set have all gone.
    EXPECT_EQ(s.doc.GetBlocks().size(), 1u);
}

TEST(DocumentEdit, AlphaPropertiesInTheListAreAllRemoved) {
    Scene s;
    const int shape = s.AddShape("Body");
    s.AddShader(shape);
    for (int i = 0; i < 2; ++i)
        s.at<NiShape>(shape)->properties.AddBlockRef(s.Add(std::make_unique<NiAlphaProperty>()));
    s.doc.RemoveAlphaProperty(s.at<NiShape>(shape));
    EXPECT_EQ(s.doc.FindAlphaProperty(s.at<NiShape>(shape)), nullptr);
    size_t alphas = 0;
    for (auto& block : s.doc.GetBlocks())
        alphas += block->HasType<NiAlphaProperty>() ? 1 : 0;
    EXPECT_EQ(alphas, 0u);

    // The new alpha block's index is returned and becomes the shape's alpha reference.
    const int id = s.doc.AssignAlphaProperty(s.at<NiShape>(shape), std::make_unique<NiAlphaProperty>());
    EXPECT_EQ(s.at<NiShape>(shape)->GetAlphaPropertyRef(), id);
    const int bare = s.AddShape("Bare");
    // Bare was built without a shader, and assignment returns -1 for it.
    EXPECT_EQ(s.doc.AssignAlphaProperty(s.at<NiShape>(bare), std::make_unique<NiAlphaProperty>()), -1);
}

TEST(DocumentEdit, RawBlocksMakeDeletionsDetach) {
    fixture::File f;
    f.streamVersion = 83;
    f.strings = {"Scene Root", "EditorMarker"};
    // Root with one child, the marker shape (1) with data (2), and a raw block.
    fixture::Bytes root;
    root.i32(0).u32(0).i32(-1).u32(0x8000E).floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1}).i32(-1);
    root.u32(1).i32(1).u32(0);
    fixture::Bytes shape;
    shape.i32(1).u32(0).i32(-1).u32(0x8000E).floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1}).i32(-1);
    shape.i32(2).i32(-1).u32(0).i32(0).u8(0).i32(-1).i32(-1);
    fixture::Bytes data;
    data.i32(0).u16(0).u8(0).u8(0).u8(1).u16(0).u32(0).u8(0).floats({0, 0, 0, 0}).u8(0).u16(0).i32(-1);
    data.u16(0).u32(0).u8(0).u16(0);
    f.Add("NiNode", root);
    f.Add("NiTriShape", shape);
    f.Add("NiTriShapeData", data);
    f.Add("NiTestRaw", fixture::Bytes().i32(2));
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(f.Data()), 0);
    // The raw block's contents are not parsed, so the document cannot know which indices it holds.
    ASSERT_TRUE(doc.HasUnknownBlocks());

    doc.DeleteShape(doc.FindBlockByName<NiShape>("EditorMarker"));
    EXPECT_EQ(doc.GetBlocks().size(), 4u) << "nothing moves: the raw block may name block 2";
    // The child slot is cleared to -1 rather than removed, so the list keeps its length.
    EXPECT_EQ(doc.FindRootNode()->children.GetIndices(), (std::vector<int>{-1}));
    // Nothing is pruned while a raw block is present.
    EXPECT_FALSE(doc.PruneUnreferencedBlocks());
    doc.PrettySortBlocks();
    // Sorting leaves the raw block where it was.
    EXPECT_EQ(doc.GetHeader().GetTypeNameOfBlock(3), "NiTestRaw");

    // Saved, the detached blocks are still there and the raw bytes unchanged.
    NifDocument back;
    ASSERT_EQ(back.LoadFromBytes(doc.SaveToBytes()), 0);
    EXPECT_EQ(back.GetHeader().GetBlock<NiNode>(0)->children.GetCount(), 0);
    // The raw block's four bytes are written back exactly as read.
    EXPECT_EQ(back.GetHeader().GetBlock<NiUnknown>(3)->GetData(), std::vector<char>({2, 0, 0, 0}));
}

TEST(DocumentEdit, PruneAndStripsToTriangles) {
    Scene s;
    const int orphan = s.Add(std::make_unique<NiNode>());
    // The data block is referenced only by the orphan, and the orphan by nothing, so pruning
    // removes both and leaves the root, Kept and Kept's data.
    s.Add(std::make_unique<NiTriShapeData>()); // only the orphan holds it
    s.at<NiNode>(orphan)->children.AddBlockRef(orphan + 1);
    s.AddShape("Kept");
    const fixture::RefSnapshot refs(s.doc);
    EXPECT_TRUE(s.doc.PruneUnreferencedBlocks());
    EXPECT_EQ(s.doc.GetBlocks().size(), 3u);
    EXPECT_TRUE(refs.StillHold(s.doc));
    // A second prune finds nothing and reports false.
    EXPECT_FALSE(s.doc.PruneUnreferencedBlocks());

    // A strips shape becomes a triangle shape in place, with its data.
    auto strips = std::make_unique<NiTriStrips>();
    strips->SetName("Strip");
    auto stripsData = std::make_unique<NiTriStripsData>();
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    stripsData->Create(&vertices, nullptr, nullptr, nullptr);
    stripsData->numStrips = 1;
    // One strip of four points gives two triangles: (0,1,2), then (1,3,2) with the winding turned,
    // so triangle 1 has 3 as its middle corner.
    stripsData->stripLengths = {4};
    stripsData->hasPoints = 1;
    stripsData->points = {{0, 1, 2, 3}};
    const int dataId = s.Add(std::move(stripsData));
    strips->SetDataRef(dataId);
    const int stripsId = s.Add(std::move(strips));
    s.Attach(0, stripsId);
    // The blocks were added by hand, so the strips shape's data pointer is resolved before
    // conversion reads it.
    s.doc.ResolveGeometryData();
    s.doc.ConvertStripsToTriShape(s.at<NiShape>(stripsId));
    auto* tri = s.at<NiTriShape>(stripsId);
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->GetName(), "Strip");
    ASSERT_NE(tri->GetGeometryData(), nullptr);
    std::vector<Triangle> triangles;
    ASSERT_TRUE(tri->GetTriangles(triangles));
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(triangles[1].i1, 3);
    // The data keeps its block index and its four vertices, now as triangle data.
    EXPECT_EQ(s.at<NiTriShapeData>(dataId)->numVertices, 4);
}

// An unskinned BSDynamicTriShape must keep its positions through a save and load, and a second
// save must match the first byte for byte.
TEST(DocumentEdit, UnskinnedDynamicShapeKeepsItsPositions) {
    Scene s(100);
    auto shape = std::make_unique<BSDynamicTriShape>();
    const std::vector<Vector3> vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const std::vector<Triangle> triangles = {{0, 1, 2}};
    shape->Create(&vertices, &triangles, nullptr, nullptr);
    s.Attach(0, s.Add(std::move(shape)));
    const std::string first = s.doc.SaveToBytes();
    NifDocument back;
    ASSERT_EQ(back.LoadFromBytes(first), 0);
    std::vector<Vector3> positions;
    ASSERT_TRUE(back.CopyShapePositions(back.CollectShapes()[0], positions));
    EXPECT_EQ(positions[2].z, 9.0f);
    EXPECT_TRUE(back.SaveToBytes() == first);
}

} // namespace
