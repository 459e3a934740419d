/*
 * Checks NifDocument's block copying (CloneShape, CloneChildBlocks, CloneNamedNode) and
 * DeleteShapeVertices on small documents built with fixture::Scene. Helpers check that every
 * reference stays in range, list a node's child names, and flatten vectors and triangles into
 * arrays so that whole lists compare at once. Clone tests run within one document and from
 * another. From another document, same-named bones are merged into the destination node tree,
 * strings are indexed in the destination header, references are remapped to the copies, and
 * references that named no source block become -1. Deletion tests check that geometry, skin data,
 * partitions and dismember entries shrink together, and that an emptied shape goes with its
 * dependent blocks.
 */
#include "SceneBuilder.hpp"

#include "Controllers.hpp"
#include "ExtraData.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using fixture::Scene;

// Every reference of every block is -1 or names a block of the document.
::testing::AssertionResult RefsInRange(NifDocument& doc) {
    const NiFileVersion& v = doc.GetHeader().Version();
    for (auto& block : doc.GetBlocks()) {
        // Child and pointer references are merged into one set; string handles are not checked
        // here.
        std::set<int*> refs = fixture::ChildRefs(*block, v);
        const std::set<int*> pointers = fixture::PointerRefs(*block, v);
        refs.insert(pointers.begin(), pointers.end());
        // -1 means no block, so only values below -1 or at or past the block count fail.
        for (const int* ref : refs)
            if (*ref < -1 || *ref >= int(doc.GetBlocks().size()))
                return ::testing::AssertionFailure() << block->GetBlockTypeName() << " names block " << *ref;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> ChildNames(Scene& s, NiNode* node) {
    std::vector<std::string> names;
    for (NiAVObject* child : s.doc.GetChildren<NiAVObject>(node))
        names.push_back(child->GetName());
    return names;
}

// Plain values, so that lists compare as a whole.
std::vector<std::array<float, 3>> Xyz(const std::vector<Vector3>& list) {
    std::vector<std::array<float, 3>> out;
    for (const Vector3& v : list)
        out.push_back({v.x, v.y, v.z});
    return out;
}

std::vector<std::array<uint16_t, 3>> Corners(const std::vector<Triangle>& list) {
    std::vector<std::array<uint16_t, 3>> out;
    for (const Triangle& t : list)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

using Xyzs = std::vector<std::array<float, 3>>;
using CornerList = std::vector<std::array<uint16_t, 3>>;

NiNode* Node(Scene& s, const std::string& name) {
    return s.doc.FindBlockByName<NiNode>(name);
}

// A skinned classic shape with shader and texture set, bones "Bone2", "Bone1".
struct SkinnedBody {
    // The bones are set as Bone2 then Bone1, the reverse of creation order, so tests can tell a
    // remap that keeps order from one that sorts; both nodes must exist before construction.
    explicit SkinnedBody(Scene& s, int parent = 0) {
        shape = s.AddShape("Body", parent);
        s.AddShader(shape, "textures\\body.dds");
        // Bone 0 weights vertex 0 and bone 1 weights vertices 1 and 2, each at 1.0.
        skin = s.AddSkin(shape, {{{0, 1.0f}}, {{1, 1.0f}, {2, 1.0f}}});
        s.at<NiSkinInstance>(skin)->bones.SetIndices(
            {s.doc.IndexOfBlock(Node(s, "Bone2")), s.doc.IndexOfBlock(Node(s, "Bone1"))});
        // The partition is made after the bones are set, so it is built from the final skin.
        s.doc.MakeSinglePartition(s.at<NiShape>(shape));
    }
    int shape = -1;
    int skin = -1;
};

// Reads texture slot 0 of the shape's shader property into the string.
std::string DiffusePath(NifDocument& doc, NiShape* shape) {
    std::string path;
    doc.GetTexturePath(doc.FindShaderProperty(shape), path, 0);
    return path;
}

TEST(CloneShape, WithinOneDocument) {
    Scene s(83);
    const int group = s.AddNode("Group");
    s.AddNode("Bone1");
    s.AddNode("Bone2");
    const SkinnedBody body(s, group);
    auto* original = s.at<NiShape>(body.shape);
    original->SetNormals(true);
    static_cast<BSShaderProperty*>(s.doc.FindShaderProperty(original))
        ->SetFlag(ShaderFlags1::ModelSpaceNormals, true);
    const size_t before = s.doc.GetBlocks().size();
    const fixture::RefSnapshot snapshot(s.doc);

    NiShape* copy = s.doc.CloneShape(original, "Body2");

    ASSERT_NE(copy, nullptr);
    // Every dependent block gets its own copy: seven new blocks for one skinned, textured shape.
    EXPECT_EQ(s.doc.GetBlocks().size(), before + 7) << "shape, data, shader, texture set, skin, skin data, partition";
    EXPECT_EQ(copy->GetName(), "Body2");
    EXPECT_EQ(s.header().GetString(copy->name.GetIndex()), "Body2");
    EXPECT_EQ(ChildNames(s, s.at<NiNode>(group)), (std::vector<std::string>{"Body", "Body2"}));
    // Removing the copy from the group's children (slot 1) restores the pre-clone child list, so
    // the snapshot comparison sees only other changes.
    s.at<NiNode>(group)->children.RemoveBlockRef(1);
    EXPECT_TRUE(snapshot.StillHold(s.doc)) << "but for the group's new child, every block names what it named";

    // Data, shader and skin instance must each be distinct copies, not shared with the original.
    for (auto [a, b] : {std::pair{original->GetDataRef(), copy->GetDataRef()},
                        {original->GetShaderPropertyRef(), copy->GetShaderPropertyRef()},
                        {original->GetSkinInstanceRef(), copy->GetSkinInstanceRef()}})
        EXPECT_NE(a, b);
    EXPECT_EQ(copy->GetGeometryData(), s.at<NiGeometryData>(copy->GetDataRef()));
    EXPECT_EQ(Xyz(copy->GetGeometryData()->vertices), Xyz(original->GetGeometryData()->vertices));
    // The texture set is duplicated too, yet it keeps the same diffuse path.
    EXPECT_NE(s.doc.FindShaderProperty(copy)->GetTextureSetIndex(),
              s.doc.FindShaderProperty(original)->GetTextureSetIndex());
    EXPECT_EQ(DiffusePath(s.doc, copy), "textures\\body.dds");
    EXPECT_FALSE(copy->HasNormals()) << "model-space normals under stream 83";
    EXPECT_TRUE(original->HasNormals());

    auto* skin = s.at<NiSkinInstance>(copy->GetSkinInstanceRef());
    auto* originalSkin = s.at<NiSkinInstance>(body.skin);
    // Within one document the copied skin keeps the same bone indices, since the bones are not
    // copied.
    EXPECT_EQ(skin->bones.GetIndices(), originalSkin->bones.GetIndices());
    EXPECT_EQ(skin->GetSkeletonRootRef(), 0);
    EXPECT_NE(skin->GetSkinDataRef(), originalSkin->GetSkinDataRef());
    EXPECT_NE(skin->GetSkinPartitionRef(), originalSkin->GetSkinPartitionRef());
    EXPECT_NE(s.at<NiSkinPartition>(skin->GetSkinPartitionRef()), nullptr);
}

TEST(CloneShape, FromAnotherDocumentMergesTheNodeTree) {
    Scene src(83);
    const int npc = src.AddNode("NPC");
    const int bone1 = src.AddNode("Bone1", npc);
    src.AddNode("Bone2", bone1);
    src.at<NiNode>(bone1)->transform.translation = Vector3(1, 2, 3);
    const SkinnedBody body(src, npc);
    auto extra = std::make_unique<NiStringExtraData>();
    extra->SetName("Prn");
    extra->SetStringValue("Weapon");
    src.doc.AttachExtraData(src.at<NiShape>(body.shape), std::move(extra));
    src.at<NiShape>(body.shape)->extraDataList.AddBlockRef(500);
    const size_t sourceBlocks = src.doc.GetBlocks().size();
    const fixture::RefSnapshot sourceSnapshot(src.doc);

    Scene dst(83);
    dst.AddShape("Other");
    const int oldBone1 = dst.AddNode("Bone1");
    dst.at<NiNode>(oldBone1)->transform.translation = Vector3(9, 9, 9);

    NiShape* copy = dst.doc.CloneShape(src.at<NiShape>(body.shape), "Body", &src.doc);

    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(RefsInRange(dst.doc));
    EXPECT_EQ(src.doc.GetBlocks().size(), sourceBlocks);
    EXPECT_TRUE(sourceSnapshot.StillHold(src.doc));

    NiNode* root = dst.at<NiNode>(0);
    // Other existed before; Body and the merged NPC are appended, and the existing Bone1 is moved
    // under NPC instead of staying at the root.
    EXPECT_EQ(ChildNames(dst, root), (std::vector<std::string>{"Other", "Body", "NPC"})) << "Bone1 left the root";
    EXPECT_EQ(ChildNames(dst, Node(dst, "NPC")), (std::vector<std::string>{"Bone1"}));
    EXPECT_EQ(ChildNames(dst, Node(dst, "Bone1")), (std::vector<std::string>{"Bone2"}));
    EXPECT_EQ(dst.doc.IndexOfBlock(Node(dst, "Bone1")), oldBone1) << "moved, not copied";
    EXPECT_EQ(Xyz({Node(dst, "Bone1")->transform.translation}), (Xyzs{{1, 2, 3}})) << "takes the source's transform";

    auto* skin = dst.at<NiSkinInstance>(copy->GetSkinInstanceRef());
    ASSERT_NE(skin, nullptr);
    // Skin bones are remapped to destination indices and keep the source order Bone2, Bone1.
    EXPECT_EQ(skin->bones.GetIndices(), (std::vector<int>{dst.doc.IndexOfBlock(Node(dst, "Bone2")), oldBone1}));
    EXPECT_EQ(skin->GetSkeletonRootRef(), 0) << "the source's root is this root";
    EXPECT_NE(dst.at<NiSkinData>(skin->GetSkinDataRef()), nullptr);
    EXPECT_EQ(copy->GetGeometryData(), dst.at<NiGeometryData>(copy->GetDataRef()));
    EXPECT_EQ(DiffusePath(dst.doc, copy), "textures\\body.dds");

    ASSERT_EQ(copy->extraDataList.GetCount(), 2);
    EXPECT_EQ(copy->extraDataList.GetBlockRef(1), -1) << "names no block of the source";
    auto* copiedExtra = dst.at<NiStringExtraData>(copy->extraDataList.GetBlockRef(0));
    ASSERT_NE(copiedExtra, nullptr);
    // String indices are looked up in the destination header, so the copied extra data must have
    // been registered there.
    EXPECT_EQ(dst.header().GetString(copiedExtra->name.GetIndex()), "Prn") << "indexed in this string table";
    EXPECT_EQ(dst.header().GetString(copiedExtra->stringData.GetIndex()), "Weapon");
}

TEST(CloneShape, MergeNeverPutsANodeBelowItself) {
    Scene dst(83);
    // The destination nests B under A; the source nests A under B, so following the source would
    // put a node below itself.
    dst.AddNode("B", dst.AddNode("A"));
    Scene src(83);
    src.AddNode("A", src.AddNode("B"));
    const int shape = src.AddShape("Body");

    ASSERT_NE(dst.doc.CloneShape(src.at<NiShape>(shape), "Body", &src.doc), nullptr);

    // The destination's A-over-B order wins and B gains no children.
    EXPECT_EQ(ChildNames(dst, dst.at<NiNode>(0)), (std::vector<std::string>{"A", "Body"}));
    EXPECT_EQ(ChildNames(dst, Node(dst, "A")), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(ChildNames(dst, Node(dst, "B")).empty());
}

TEST(CloneShape, BoneOutsideTheNodeTreeComesAlong) {
    Scene src(83);
    src.AddNode("Bone1");
    // Parent -1 leaves Bone2 outside the source node tree, yet the skin still names it.
    src.AddNode("Bone2", -1);
    const SkinnedBody body(src);
    Scene dst(83);

    NiShape* copy = dst.doc.CloneShape(src.at<NiShape>(body.shape), "Body", &src.doc);

    ASSERT_NE(copy, nullptr);
    // Both bones land under the destination root after the shape, Bone1 before Bone2.
    EXPECT_EQ(ChildNames(dst, dst.at<NiNode>(0)), (std::vector<std::string>{"Body", "Bone1", "Bone2"}));
    EXPECT_EQ(dst.at<NiSkinInstance>(copy->GetSkinInstanceRef())->bones.GetIndices(),
              (std::vector<int>{dst.doc.IndexOfBlock(Node(dst, "Bone2")), dst.doc.IndexOfBlock(Node(dst, "Bone1"))}))
        << "one bone per bone of the skin data, in order";
}

// shape -> C1 -> C2 (next controller); C1 targets the shape, C2 targets C1.
class ControllerChain : public ::testing::TestWithParam<bool> {};

TEST_P(ControllerChain, BackPointersFollowTheirCopies) {
    const bool otherDocument = GetParam();
    Scene src(83);
    const int shape = src.AddShape("Body");
    // C2 is added first, so the chain has to be built before C1 can name it.
    const int c2 = src.Add(std::make_unique<NiVisController>());
    auto c1Block = std::make_unique<NiVisController>();
    c1Block->nextController.index = c2;
    c1Block->target.index = shape;
    const int c1 = src.Add(std::move(c1Block));
    // C2 targets C1, a back pointer that must move to C1's copy.
    src.at<NiVisController>(c2)->target.index = c1;
    src.at<NiShape>(shape)->controller.index = c1;
    Scene dst(83);
    Scene& target = otherDocument ? dst : src;

    // A null source document means cloning within the target document.
    NiShape* copy = target.doc.CloneShape(src.at<NiShape>(shape), "Copy", otherDocument ? &src.doc : nullptr);

    ASSERT_NE(copy, nullptr);
    auto* c1Copy = target.at<NiVisController>(copy->controller.index);
    ASSERT_NE(c1Copy, nullptr);
    auto* c2Copy = target.at<NiVisController>(c1Copy->nextController.index);
    ASSERT_NE(c2Copy, nullptr);
    EXPECT_NE(copy->controller.index, c1);
    // The copied C2 must target the copied C1, not the original.
    EXPECT_EQ(c2Copy->target.index, copy->controller.index) << "below the first level, re-pointed";
    // In one document the first-level copy keeps its target; from another the
    // target follows the shape (the source's index would name a stranger).
    EXPECT_EQ(c1Copy->target.index, otherDocument ? target.doc.IndexOfBlock(copy) : shape);
    // No copied reference may point past the target's blocks.
    EXPECT_TRUE(RefsInRange(target.doc));
}

INSTANTIATE_TEST_SUITE_P(Documents, ControllerChain, ::testing::Bool());

TEST(CloneShape, RawBlockKeepsItsTypeName) {
    Scene built(83);
    const int shape = built.AddShape("Body");
    auto marker = std::make_unique<BSFurnitureMarker>();
    marker->SetName("FRN");
    built.doc.AttachExtraData(built.at<NiShape>(shape), std::move(marker));
    NifDocument src;
    ASSERT_EQ(src.LoadFromBytes(built.doc.SaveToBytes()), 0);
    ASSERT_TRUE(src.HasUnknownBlocks());
    Scene dst(83);

    NiShape* copy = dst.doc.CloneShape(src.CollectShapes().at(0), "Body", &src);

    ASSERT_NE(copy, nullptr);
    const int raw = copy->extraDataList.GetBlockRef(0);
    ASSERT_NE(dst.at<NiUnknown>(raw), nullptr);
    // The destination header keeps the raw block's original type name rather than NiUnknown.
    EXPECT_EQ(dst.header().GetTypeNameOfBlock(raw), "BSFurnitureMarker");
    EXPECT_TRUE(dst.doc.HasUnknownBlocks());
    NifDocument reloaded;
    // A second save and reload must give the same type name and the same raw bytes.
    ASSERT_EQ(reloaded.LoadFromBytes(dst.doc.SaveToBytes()), 0);
    EXPECT_EQ(reloaded.GetHeader().GetTypeNameOfBlock(raw), "BSFurnitureMarker");
    EXPECT_EQ(reloaded.GetHeader().GetBlock<NiUnknown>(raw)->GetData(), dst.at<NiUnknown>(raw)->GetData());
}

TEST(CloneShape, NullOrForeignShapeGivesNull) {
    Scene a(83);
    Scene b(83);
    const int shape = b.AddShape("Body");
    const size_t before = a.doc.GetBlocks().size();
    EXPECT_EQ(a.doc.CloneShape(nullptr, "X"), nullptr);
    EXPECT_EQ(a.doc.CloneShape(b.at<NiShape>(shape), "X"), nullptr) << "not a block of the source";
    EXPECT_EQ(a.doc.GetBlocks().size(), before);
}

// S -> X, Y; X -> Y; Y -> X, S: shared and cyclic.
class CyclicGraph : public ::testing::TestWithParam<bool> {};

TEST_P(CyclicGraph, EveryBlockIsCopiedOnce) {
    const bool otherDocument = GetParam();
    Scene src(83);
    const int s = src.AddNode("S", -1);
    const int x = src.AddNode("X", -1);
    const int y = src.AddNode("Y", -1);
    src.Attach(s, x);
    src.Attach(s, y);
    src.Attach(x, y);
    src.Attach(y, x);
    // Y naming S closes a cycle back to the start; X and Y name each other too.
    src.Attach(y, s);
    Scene dst(83);
    Scene& target = otherDocument ? dst : src;
    NiObject* start = src.at<NiNode>(s);
    // From another document the start must already belong to the target, so a clone of S is added
    // there and copying begins from it.
    if (otherDocument)
        start = dst.at<NiNode>(dst.Add(src.at<NiNode>(s)->Clone()));
    const size_t before = target.doc.GetBlocks().size();

    // Only the blocks below the start are copied; the start itself is updated in place to name the
    // copies.
    target.doc.CloneChildBlocks(start, otherDocument ? &src.doc : nullptr);

    // From another document the way back to S copies S as well.
    EXPECT_EQ(target.doc.GetBlocks().size(), before + (otherDocument ? 3 : 2));
    EXPECT_TRUE(RefsInRange(target.doc));
    auto* startNode = static_cast<NiNode*>(start);
    const std::vector<int> sChildren = startNode->children.GetIndices();
    ASSERT_EQ(sChildren.size(), 2u);
    auto* xCopy = target.at<NiNode>(sChildren[0]);
    auto* yCopy = target.at<NiNode>(sChildren[1]);
    ASSERT_TRUE(xCopy && yCopy);
    EXPECT_EQ(xCopy->GetName(), "X");
    // The indices must lie past the pre-copy blocks, so they name new copies.
    EXPECT_GE(sChildren[0], int(before)) << "a copy, not the original";
    // X's copy names Y's copy, so shared children are copied once.
    EXPECT_EQ(xCopy->children.GetIndices(), std::vector<int>{sChildren[1]});
    const std::vector<int> yChildren = yCopy->children.GetIndices();
    ASSERT_EQ(yChildren.size(), 2u);
    // Y's copy names X's copy, the same one S names.
    EXPECT_EQ(yChildren[0], sChildren[0]);
    if (otherDocument)
        EXPECT_EQ(target.at<NiNode>(yChildren[1])->children.GetIndices(), sChildren) << "S copied once";
    else
        EXPECT_EQ(yChildren[1], s) << "the way back leads to the start";
}

INSTANTIATE_TEST_SUITE_P(Documents, CyclicGraph, ::testing::Bool());

class CloneNamedNode : public ::testing::TestWithParam<bool> {};

TEST_P(CloneNamedNode, CopiesTheBareNodeOrNothing) {
    const bool otherDocument = GetParam();
    Scene src(83);
    const int node = src.AddNode("N");
    src.AddNode("Child", node);
    auto extra = std::make_unique<NiStringExtraData>();
    extra->SetStringValue("value");
    const int extraId = src.doc.AttachExtraData(src.at<NiNode>(node), std::move(extra));
    NiNode* original = src.at<NiNode>(node);
    // Effects and collision point at block 0 so that their clearing in the copy is visible.
    original->effects.AddBlockRef(0);
    original->collision.index = 0;
    original->controller.index = src.Add(std::make_unique<NiVisController>());
    Scene dst(83);
    Scene& target = otherDocument ? dst : src;
    const NifDocument* source = otherDocument ? &src.doc : nullptr;
    const size_t before = target.doc.GetBlocks().size();

    EXPECT_EQ(target.doc.CloneNamedNode("Missing", source), -1);
    EXPECT_EQ(target.doc.GetBlocks().size(), before);

    const int id = target.doc.CloneNamedNode("N", source);
    auto* copy = target.at<NiNode>(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "N");
    EXPECT_EQ(copy->collision.index, -1);
    EXPECT_EQ(copy->controller.index, -1);
    // The copy keeps only its name and extra data: children, effects, collision and controller are
    // cleared.
    EXPECT_EQ(copy->children.GetCount(), 0);
    EXPECT_EQ(copy->effects.GetCount(), 0);
    ASSERT_EQ(copy->extraDataList.GetCount(), 1);
    const int copiedExtra = copy->extraDataList.GetBlockRef(0);
    // In one document the extra data is shared; from another it comes along.
    EXPECT_EQ(copiedExtra == extraId, !otherDocument);
    EXPECT_EQ(target.at<NiStringExtraData>(copiedExtra)->GetStringValue(), "value");
    // One new block within a document (the node), two from another (the node and its extra data).
    EXPECT_EQ(target.doc.GetBlocks().size(), before + (otherDocument ? 2 : 1));
    EXPECT_TRUE(RefsInRange(target.doc));
}

INSTANTIATE_TEST_SUITE_P(Documents, CloneNamedNode, ::testing::Bool());

// ---- vertex deletion

class EmptiedShape : public ::testing::TestWithParam<bool> {};

TEST_P(EmptiedShape, IsDeletedWhole) {
    Scene s(GetParam() ? 100 : 83);
    const int shape = GetParam() ? s.AddPackedShape("Body") : s.AddShape("Body");
    s.AddShader(shape);
    s.AddSkin(shape, {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}});
    s.doc.MakeSinglePartition(s.at<NiShape>(shape));

    // An empty list and a null shape both return false; only the third call, which empties the
    // shape, returns true.
    EXPECT_FALSE(s.doc.DeleteShapeVertices(s.at<NiShape>(shape), {}));
    EXPECT_FALSE(s.doc.DeleteShapeVertices(nullptr, {0}));
    EXPECT_TRUE(s.doc.DeleteShapeVertices(s.at<NiShape>(shape), {1}));

    EXPECT_TRUE(s.doc.CollectShapes().empty());
    // Only the root remains: the shape's data, shader, skin and partition blocks were removed with
    // it.
    EXPECT_EQ(s.doc.GetBlocks().size(), 1u) << "data, shader and skin went along";
    EXPECT_TRUE(s.doc.GetChildren<NiAVObject>(nullptr).empty());
}

INSTANTIATE_TEST_SUITE_P(Packed, EmptiedShape, ::testing::Bool());

TEST(DeleteShapeVertices, ClassicSkinDataAndStripPartitionFollow) {
    Scene s(83);
    // Four vertices of a unit square with triangles (0, 1, 2) and (1, 3, 2).
    const int shape = s.AddMesh("Body", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}, false);
    // Bone 0 weights vertices 0 and 3; bone 1 weights 1, 2 and 3.
    const int skin = s.AddSkin(shape, {{{0, 1.0f}, {3, 0.5f}}, {{1, 1.0f}, {2, 1.0f}, {3, 0.5f}}});
    s.doc.MakeSinglePartition(s.at<NiShape>(shape));
    auto* instance = s.at<BSDismemberSkinInstance>(skin);
    auto& partition = *s.at<NiSkinPartition>(instance->GetSkinPartitionRef());
    SkinPartitionRecord& record = partition.partitions.at(0);
    // The same two triangles as one strip.
    record.triangles.clear();
    record.numTriangles = 0;
    record.numStrips = 1;
    record.stripLengths = {4};
    record.strips = {{0, 1, 2, 3}};

    // False because the shape survives: removing vertex 0 drops (0, 1, 2), and (1, 3, 2) shifts
    // down by one to (0, 2, 1).
    EXPECT_FALSE(s.doc.DeleteShapeVertices(s.at<NiShape>(shape), {0}));

    NiGeometryData* data = s.at<NiShape>(shape)->GetGeometryData();
    EXPECT_EQ(Xyz(data->vertices), (Xyzs{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    std::vector<Triangle> triangles;
    s.at<NiShape>(shape)->GetTriangles(triangles);
    EXPECT_EQ(Corners(triangles), (CornerList{{0, 2, 1}}));

    const auto& bones = s.at<NiSkinData>(instance->GetSkinDataRef())->bones;
    ASSERT_EQ(bones.size(), 2u);
    ASSERT_EQ(bones[0].vertexWeights.size(), 1u);
    // Bone 0 keeps only old vertex 3, now index 2; bone 1 keeps three vertices.
    EXPECT_EQ(bones[0].vertexWeights[0].index, 2);
    EXPECT_EQ(bones[0].numVertices, 1);
    EXPECT_EQ(bones[1].numVertices, 3);

    ASSERT_EQ(partition.partitions.size(), 1u);
    EXPECT_EQ(record.numStrips, 0) << "strips became triangles before the deletion";
    EXPECT_EQ(Corners(record.triangles), (CornerList{{0, 2, 1}}));
    // The vertex map is renumbered to the three remaining vertices.
    EXPECT_EQ(record.vertexMap, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(record.numVertices, 3);
    EXPECT_EQ(instance->GetPartitions().size(), 1u);
}

TEST(DeleteShapeVertices, PackedPartitionsAndTheirDismemberEntriesGo) {
    Scene s(100);
    std::vector<Vector3> vertices;
    std::vector<Triangle> triangles;
    std::vector<SkinVertexWeight> weights;
    // Nine vertices with x equal to their index; every third vertex closes a triangle, giving (0,
    // 1, 2), (3, 4, 5) and (6, 7, 8), each weighted to bone 0.
    for (uint16_t i = 0; i < 9; ++i) {
        vertices.push_back({float(i), float(i % 3), 0});
        weights.push_back({i, 1.0f});
        if (i % 3 == 2)
            triangles.emplace_back(uint16_t(i - 2), uint16_t(i - 1), i);
    }
    const int shape = s.AddMesh("Body", vertices, triangles, true);
    const int skin = s.AddSkin(shape, {weights});
    auto* packed = s.at<BSTriShape>(shape);
    auto* instance = s.at<BSDismemberSkinInstance>(skin);
    auto& partition = *s.at<NiSkinPartition>(instance->GetSkinPartitionRef());
    // One partition per triangle, in shape indices, sharing the shape's vertices.
    for (uint16_t p = 0; p < 3; ++p) {
        // Each partition holds one triangle and maps its three shape vertices in shape indices.
        SkinPartitionRecord& r = partition.partitions.emplace_back();
        r.numVertices = 3;
        r.hasVertexMap = r.hasVertexWeights = r.hasFaces = r.hasBoneIndices = 1;
        r.vertexMap = {uint16_t(3 * p), uint16_t(3 * p + 1), uint16_t(3 * p + 2)};
        r.vertexWeights.assign(3, {1, 0, 0, 0});
        r.boneIndices.assign(3, {});
        r.numTriangles = 1;
        r.triangles = r.shapeTriangles = {triangles[p]};
    }
    partition.numPartitions = 3;
    // Data sizes are computed before the partition copies the shape's vertex data.
    packed->CalcDataSizes(s.header().Version());
    partition.SetVertexData(packed->GetVertexData(), packed->vertexDesc, packed->vertexSize, packed->dataSize);
    // Each dismember entry is flags 1 with body parts 10, 20 and 30, one per partition.
    instance->SetPartitions({{1, 10}, {1, 20}, {1, 30}});

    // Unsorted and repeated: every block deletes the same six vertices.
    EXPECT_FALSE(s.doc.DeleteShapeVertices(packed, {8, 0, 1, 2, 6, 7, 7}));

    EXPECT_EQ(packed->GetNumVertices(), 3);
    EXPECT_EQ(Corners(packed->triangles), (CornerList{{0, 1, 2}}));
    ASSERT_EQ(partition.partitions.size(), 1u);
    EXPECT_EQ(partition.numPartitions, 1u);
    const SkinPartitionRecord& r = partition.partitions[0];
    EXPECT_EQ(r.vertexMap, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(Corners(r.triangles), (CornerList{{0, 1, 2}}));
    ASSERT_EQ(partition.vertexData.size(), 3u);
    // The first remaining vertex was old vertex 3, whose x is 3.
    EXPECT_EQ(partition.vertexData[0].vert.x, 3.0f);

    const auto& bone = s.at<NiSkinData>(instance->GetSkinDataRef())->bones.at(0);
    ASSERT_EQ(bone.vertexWeights.size(), 3u);
    EXPECT_EQ(bone.vertexWeights[2].index, 2);

    const auto entries = instance->GetPartitions();
    ASSERT_EQ(entries.size(), 1u);
    // Only the middle dismember entry, body part 20, stays with its partition.
    EXPECT_EQ(entries[0].bodyPart, 20);
    EXPECT_EQ(entries[0].partFlags, 0x101) << "flags refreshed";
}

TEST(DeleteShapeVertices, UntouchedGeometryKeepsItsSkin) {
    Scene s(83);
    const int shape = s.AddShape("Body");
    const int skin = s.AddSkin(shape, {{{0, 1.0f}, {1, 1.0f}}});
    // The shape no longer names its geometry data; ResolveGeometryData applies that before the
    // deletion.
    s.at<NiShape>(shape)->SetDataRef(-1);
    s.doc.ResolveGeometryData();

    // With no geometry nothing is deleted, so the call returns false and the skin keeps both
    // weights.
    EXPECT_FALSE(s.doc.DeleteShapeVertices(s.at<NiShape>(shape), {0}));

    EXPECT_EQ(s.at<NiSkinData>(s.at<NiSkinInstance>(skin)->GetSkinDataRef())->bones[0].vertexWeights.size(), 2u);
}

} // namespace
