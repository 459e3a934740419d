/*
 * Checks that PrettySortBlocks reorders a document's blocks and its root's child list while every
 * reference keeps pointing at the same block, and that the sort can be repeated without change.
 * Each test builds a small Scene, sorts or saves, and compares the result through Order (block
 * order by name) and ChildNames (names of the root's children). It also covers ApplyShapeOrder,
 * the sort and bounds options of SaveToBytes, and texture path trimming.
 */
#include "SceneBuilder.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Scene;

// Each block's name, or its type name when it has none.
std::vector<std::string> Order(NifDocument& doc) {
    std::vector<std::string> out;
    for (auto& block : doc.GetBlocks()) {
        // Geometry data blocks are not NiObjectNET, so the cast yields null and their type name is
        // used; that is why "NiTriShapeData" appears in the expected lists.
        const auto* named = dynamic_cast<NiObjectNET*>(block.get());
        out.push_back(named && !named->GetName().empty() ? named->GetName() : block->GetBlockTypeName());
    }
    return out;
}

std::vector<std::string> ChildNames(NifDocument& doc, NiNode* node) {
    std::vector<std::string> out;
    // Each child index is read as an NiObjectNET through the header, so this helper is only called
    // once the child list holds valid block indices.
    for (const int id : node->children.GetIndices())
        out.push_back(doc.GetHeader().GetBlock<NiObjectNET>(id)->GetName());
    return out;
}

TEST(DocumentSort, NodesFirstThenShapesDepthFirst) {
    Scene s(83);
    s.AddShape("S1");
    const int n = s.AddNode("N");
    s.AddShape("S3", n);
    s.AddShape("S2");
    // Taken before sorting so StillHold can confirm that every reference follows its block to its
    // new position.
    const fixture::RefSnapshot refs(s.doc);
    s.doc.PrettySortBlocks();
    // The root comes first, then the node N with its shape S3 and that shape's data, then the
    // root's own shapes S1 and S2 in the order they were added, each followed by its data.
    EXPECT_EQ(Order(s.doc), (std::vector<std::string>{"Scene Root", "N", "S3", "NiTriShapeData", "S1",
                                                      "NiTriShapeData", "S2", "NiTriShapeData"}));
    // N was added between S1 and S2, but in this layout nodes come before shapes in the child
    // list.
    EXPECT_EQ(ChildNames(s.doc, s.doc.FindRootNode()), (std::vector<std::string>{"N", "S1", "S2"}));
    EXPECT_TRUE(refs.StillHold(s.doc));
    // The cached data pointer of each shape must still match the block its data reference now
    // names.
    for (NiShape* shape : s.doc.CollectShapes())
        EXPECT_EQ(shape->GetGeometryData(), s.at<NiGeometryData>(shape->GetDataRef()));

    const std::vector<std::string> once = Order(s.doc);
    s.doc.PrettySortBlocks();
    EXPECT_EQ(Order(s.doc), once) << "sorting a sorted file changes nothing";
}

TEST(DocumentSort, LegacyStreamsGatherShapesThenNodesWithChildren) {
    // At 82 the child order is the reverse of the 83 case: shapes first, then nodes.
    Scene s(82);
    s.AddShape("S1");
    s.AddNode("N2");
    s.AddShape("S3");
    s.doc.PrettySortBlocks();
    EXPECT_EQ(ChildNames(s.doc, s.doc.FindRootNode()), (std::vector<std::string>{"S1", "S3", "N2"}));
}

TEST(DocumentSort, ShadersSkinsAndTextureSetsFollowTheirShape) {
    Scene s(100);
    const int shape = s.AddShape("Body");
    s.AddShader(shape);
    s.doc.PrettySortBlocks();
    // The shader and its texture set are placed after the shape's geometry data.
    EXPECT_EQ(Order(s.doc), (std::vector<std::string>{"Scene Root", "Body", "NiTriShapeData",
                                                      "BSLightingShaderProperty", "BSShaderTextureSet"}));
}

TEST(DocumentSort, BrokenChildListsAndCyclesEnd) {
    Scene s(83);
    const int a = s.AddNode("A");
    const int b = s.AddNode("B", a);
    s.Attach(b, a);  // a cycle
    s.Attach(0, a);  // a duplicate
    s.at<NiNode>(0)->children.AddBlockRef(-1);
    s.at<NiNode>(0)->children.AddBlockRef(99);
    s.doc.PrettySortBlocks();
    // The cycle back to B, the duplicate A, the -1 and the out-of-range 99 all leave the root's
    // list, so only one A remains.
    EXPECT_EQ(ChildNames(s.doc, s.doc.FindRootNode()), (std::vector<std::string>{"A"}));
    // No block is lost or copied: the root, A and B remain.
    EXPECT_EQ(s.doc.GetBlocks().size(), 3u);
}

TEST(DocumentSort, ApplyShapeOrderEndsOnRepeatedNames) {
    Scene s(83);
    s.AddShape("C");
    s.AddShape("A");
    s.AddShape("B");
    s.doc.ApplyShapeOrder({"A", "B", "C"});
    EXPECT_EQ(s.doc.CollectShapeNames(), (std::vector<std::string>{"A", "B", "C"}));

    Scene d(83);
    d.AddShape("A");
    d.AddShape("B");
    d.AddShape("A");
    d.doc.ApplyShapeOrder({"A", "A", "B"});  // cannot settle with a repeated name; must end
    EXPECT_EQ(d.doc.CollectShapeNames().size(), 3u);
}

TEST(DocumentSort, SaveOptionsSortUpdateBoundsAndPrune) {
    Scene s(83);
    const int shape = s.AddShape("S1");
    s.AddNode("N");
    s.Add(std::make_unique<NiTriShapeData>()); // nothing holds it
    // A zero sphere forces updateBounds to compute a real one.
    s.at<NiShape>(shape)->SetBounds(BoundingSphere());
    NifSaveOptions options;
    options.updateBounds = true;
    options.sortBlocks = true;
    NifDocument back;
    ASSERT_EQ(back.LoadFromBytes(s.doc.SaveToBytes(options)), 0);
    // The unowned geometry data block is dropped on save, so only S1's data remains.
    EXPECT_EQ(Order(back), (std::vector<std::string>{"Scene Root", "N", "S1", "NiTriShapeData"}));
    // The vertices (0,0,0), (1,0,0) and (0,1,0) give a centre of (0.5,0.5,0) and a radius of
    // sqrt(0.5) = 0.70710677.
    EXPECT_NEAR(back.CollectShapes()[0]->GetBounds().radius, 0.70710677f, 1e-5f);
}

TEST(DocumentSort, TexturePathsOfEveryShapeAreNormalised) {
    Scene s(100);
    const int shape = s.AddShape("Body");
    s.AddShader(shape, "Data/Textures//Armor/a.dds");
    s.doc.TrimTexturePaths();
    std::string path;
    s.doc.GetTexturePath(s.doc.FindShaderProperty(s.at<NiShape>(shape)), path, 0);
    // "Data/" is dropped, "Textures" becomes lower case, the double slash becomes one and the
    // slashes become backslashes, while "Armor" keeps its case.
    EXPECT_EQ(path, "textures\\Armor\\a.dds");
}

} // namespace
