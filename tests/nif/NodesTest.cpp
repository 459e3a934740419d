/*
 * Checks that the node block classes read, write, clone and report their references in the byte
 * layouts the fixture expects. AVObject builds the shared NiObjectNET and NiAVObject bytes for one
 * version, and each test appends one class's own fields before passing the bytes to the fixture's
 * RoundTrip, Read or Write helpers. Which fields exist depends on the version: the name form, the
 * flag width, the property list, the collision ref and the effects list each switch on a version,
 * user version or stream number. The reference tests compare the addresses the fixture collects
 * with the fields' own index members, which pins down exactly the refs each class exposes.
 */
#include "BlockTest.hpp"
#include "NifBytes.hpp"
#include "Nodes.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

// The identity rotation as nine floats, 36 bytes when written raw.
const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The NiObjectNET and NiAVObject parts as the given layout stores them.
Bytes AVObject(const NiFileVersion& v, uint32_t flags = 0x8000E) {
    // The readers take these fields in sequence, so each version switch here must match the
    // block's own conditions, or every later field is read from the wrong offset.
    Bytes b;
    if (v.AtLeast(NiVersion::V20_1_0_1))
        b.i32(3);                     // name
    else
        b.str4("Root");
    b.u32(2).i32(7).i32(8);           // extra data
    b.i32(9);                         // controller
    // Streams above 26 keep all 32 flag bits; up to 26 only the low 16 are stored, so 0x1234567
    // would be cut to 0x4567.
    if (v.GetStreamVersion() > 26)
        b.u32(flags);
    else
        b.u16(uint16_t(flags));
    // Translation (1, 2, 3), then the identity rotation, then scale 0.5.
    b.floats({1, 2, 3});
    b.raw(Identity, sizeof Identity);
    b.f32(0.5f);
    // The property list, here one ref to 4, exists only up to stream 34.
    if (v.GetStreamVersion() <= 34)
        b.u32(1).i32(4);              // properties
    if (v.AtLeast(NiVersion::V10_0_1_0))
        b.i32(5);                     // collision
    return b;
}

TEST(Nodes, NodeFieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    // Stream 100 has no property list, so the AVObject part is followed directly by the children
    // (count 2: 10, 12) and the effects (count 1: 11).
    const std::string bytes = AVObject(v, 0x1234567).u32(2).i32(10).i32(12).u32(1).i32(11);
    const auto node = fixture::RoundTrip<NiNode>(bytes, v);
    EXPECT_EQ(node->name.GetIndex(), 3);
    EXPECT_EQ(node->extraDataList.GetIndices(), (std::vector<int>{7, 8}));
    EXPECT_EQ(node->GetControllerIndex(), 9);
    EXPECT_EQ(node->flags, 0x1234567u);
    EXPECT_EQ(node->transform.translation.y, 2.0f);
    EXPECT_EQ(node->transform.scale, 0.5f);
    EXPECT_EQ(node->GetCollisionRef(), 5);
    EXPECT_EQ(node->children.GetIndices(), (std::vector<int>{10, 12}));
    EXPECT_EQ(node->effects.GetIndices(), (std::vector<int>{11}));
    EXPECT_EQ(node->properties.GetCount(), 0) << "no property list in this stream";
}

TEST(Nodes, NodeLayoutsRoundTrip) {
    struct Case {
        const char* name;
        NiFileVersion v;
        bool effects;
    };
    const std::vector<Case> cases = {
        {"stream 83", fixture::Skyrim(83), true},
        {"stream 100", fixture::Skyrim(100), true},
        {"stream 130: no effects", fixture::Skyrim(130), false},
        {"user 13: no effects", fixture::Version(NiVersion::V20_2_0_7, 13, 100), false},
        {"stream 34: properties", fixture::Skyrim(34), true},
        {"stream 26: short flags", fixture::Skyrim(26), true},
        {"before 10.0.1.0: no collision", fixture::Version(PackVersion(10, 0, 0, 0), 0, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One child (6), then one effect (12) only where the layout stores effects.
        Bytes b = AVObject(c.v).u32(1).i32(6);
        if (c.effects)
            b.u32(1).i32(12);
        const auto node = fixture::RoundTrip<NiNode>(b, c.v);
        EXPECT_EQ(node->effects.GetCount(), c.effects ? 1 : 0);
    }

    // Early streams keep only the low half of the flags, and write only that.
    const NiFileVersion old = fixture::Skyrim(26);
    // Empty children and effects lists; 0xABCD fits in 16 bits, so it reads back whole.
    auto node = fixture::Read<NiNode>(AVObject(old, 0xABCD).u32(0).u32(0), old);
    EXPECT_EQ(node->flags, 0xABCDu);
    node->flags = 0xFFFF0001;
    // Offset 20 is where the flags start: 4 bytes of name index, 12 of extra data (a count and two
    // refs) and 4 of controller. Only the low half, 0x0001, is written.
    EXPECT_EQ(fixture::Write(*node, old).substr(20, 2), Bytes().u16(1).str());

    // Empty child entries are dropped on writing, in the file and in memory.
    node->children.SetIndices({-1, 4, -1});
    const std::string written = fixture::Write(*node, old);
    // The last 12 bytes are the children (count 1, ref 4) and the empty effects list; both -1
    // entries are gone.
    EXPECT_EQ(written.substr(written.size() - 12), Bytes().u32(1).i32(4).u32(0).str());
    // Write changes the node itself, not only its output.
    EXPECT_EQ(node->children.GetIndices(), (std::vector<int>{4}));
}

TEST(Nodes, EveryNodeClassReadsItsOwnFields) {
    const NiFileVersion v = fixture::Skyrim(100);
    // A bare NiNode at stream 100: AVObject plus empty children and effects lists. Each subclass
    // below appends its own fields to a copy of it.
    const Bytes node = AVObject(v).u32(0).u32(0);
    // bones1 (count 1: 2) comes before bones2 (count 2: 3, 4).
    auto tree = fixture::RoundTrip<BSTreeNode>(Bytes(node).u32(1).i32(2).u32(2).i32(3).i32(4), v);
    EXPECT_EQ(tree->bones2.GetIndices(), (std::vector<int>{3, 4}));
    // Four bound floats with w last, then a one-byte static flag.
    auto ordered = fixture::RoundTrip<BSOrderedNode>(Bytes(node).floats({1, 2, 3, 4}).u8(1), v);
    EXPECT_EQ(ordered->alphaSortBound.w, 4.0f);
    EXPECT_EQ(ordered->isStaticBound, 1);
    auto value = fixture::RoundTrip<BSValueNode>(Bytes(node).i32(-7).u8(3), v);
    EXPECT_EQ(value->value, -7);
    EXPECT_EQ(value->valueFlags, 3);
    // At stream 100 the multi-bound ref 5 is followed by a culling mode of 2.
    auto multi = fixture::RoundTrip<BSMultiBoundNode>(Bytes(node).i32(5).u32(2), v);
    EXPECT_EQ(multi->GetMultiBoundRef(), 5);
    EXPECT_EQ(multi->cullingMode, 2u);
    // With user version 11 there is no culling mode, and the bytes end at the ref.
    fixture::RoundTrip<BSMultiBoundNode>(AVObject(fixture::Skyrim(83, 11)).u32(0).u32(0).i32(5),
                                         fixture::Skyrim(83, 11));
    auto damage = fixture::RoundTrip<BSDamageStage>(Bytes(node).u8(1).u8(2).u8(3), v);
    EXPECT_EQ(damage->current, 3);
    // Clone keeps the most derived type, not just the node base.
    EXPECT_STREQ(damage->Clone()->GetBlockTypeName(), "BSDamageStage");
    // BSDebrisNode takes the same three bytes as BSDamageStage.
    fixture::RoundTrip<BSDebrisNode>(Bytes(node).u8(1).u8(2).u8(3), v);
    auto billboard = fixture::RoundTrip<NiBillboardNode>(Bytes(node).u16(2), v);
    EXPECT_EQ(billboard->billboardMode, 2);
    // A 16-bit field comes first, then index 2 and the LOD data ref 9.
    auto lod = fixture::RoundTrip<NiLODNode>(Bytes(node).u16(1).u32(2).i32(9), v);
    EXPECT_EQ(lod->index, 2u);
    EXPECT_EQ(lod->GetLODDataRef(), 9);
    auto sort = fixture::RoundTrip<NiSortAdjustNode>(Bytes(node).u32(1), v);
    EXPECT_EQ(sort->sortingMode, 1u);
    // These classes add no fields, so each clone must write exactly the bare node bytes. release()
    // hands ownership to the loop, which deletes each object.
    for (auto* same : {static_cast<NiObject*>(fixture::RoundTrip<BSFadeNode>(node, v).release()),
                       static_cast<NiObject*>(fixture::RoundTrip<BSLeafAnimNode>(node, v).release()),
                       static_cast<NiObject*>(fixture::RoundTrip<NiBone>(node, v).release())}) {
        EXPECT_EQ(fixture::Write(*same->Clone(), v), node.str());
        delete same;
    }
}

TEST(Nodes, BoundAndLevelOfDetailData) {
    const NiFileVersion v = fixture::Skyrim(100);
    // BSMultiBound holds just the one ref.
    EXPECT_EQ(fixture::RoundTrip<BSMultiBound>(Bytes().i32(4), v)->GetDataRef(), 4);
    // Six floats, with the extent as the second three.
    auto aabb = fixture::RoundTrip<BSMultiBoundAABB>(Bytes().floats({1, 2, 3, 4, 5, 6}), v);
    EXPECT_EQ(aabb->extent.z, 6.0f);
    // Six floats, then the 36-byte rotation; rotation[2].z is the identity's last 1.
    auto obb = fixture::RoundTrip<BSMultiBoundOBB>(Bytes().floats({1, 2, 3, 4, 5, 6}).raw(Identity, 36), v);
    EXPECT_EQ(obb->rotation[2].z, 1.0f);
    auto sphere = fixture::RoundTrip<BSMultiBoundSphere>(Bytes().floats({1, 2, 3, 9}), v);
    EXPECT_EQ(sphere->radius, 9.0f);
    // Three centre floats, a count of 2, then the level pairs (0, 10) and (10, 50), each ending in
    // farExtent.
    auto range = fixture::RoundTrip<NiRangeLODData>(Bytes().floats({1, 2, 3}).u32(2).floats({0, 10, 10, 50}), v);
    ASSERT_EQ(range->lodLevels.size(), 2u);
    EXPECT_EQ(range->lodLevels[1].farExtent, 50.0f);
    // Eight floats, then a count of 3 and that many proportion levels.
    auto screen = fixture::RoundTrip<NiScreenLODData>(Bytes().floats({1, 2, 3, 4, 5, 6, 7, 8}).u32(3).floats({1, 2, 3}), v);
    EXPECT_EQ(screen->proportionLevels, (std::vector<float>{1, 2, 3}));
}

TEST(Nodes, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(83);
    NiNode node;
    node.extraDataList.SetIndices({1, 2});
    node.children.SetIndices({3});
    node.effects.SetIndices({4});
    // The expected set holds every index field the node has at stream 83. The properties list is
    // still empty at this point.
    const std::set<int*> children = {&node.extraDataList.Refs()[0].index, &node.extraDataList.Refs()[1].index,
                                     &node.controller.index, &node.collision.index, &node.children.Refs()[0].index,
                                     &node.effects.Refs()[0].index};
    EXPECT_EQ(fixture::ChildRefs(node, v), children);
    EXPECT_TRUE(fixture::PointerRefs(node, v).empty());
    // The name is the only string handle.
    EXPECT_EQ(fixture::StringRefs(node, v), (std::vector<NiStringHandle*>{&node.name}));

    NiFileVersion old = fixture::Skyrim(34);
    node.properties.SetIndices({9});
    // At stream 34 the property list is stored, and its entry joins the child refs.
    EXPECT_TRUE(fixture::ChildRefs(node, old).count(&node.properties.Refs()[0].index));

    BSTreeNode tree;
    tree.bones1.SetIndices({1});
    tree.bones2.SetIndices({2});
    // bones2 entries count as child refs.
    EXPECT_TRUE(fixture::ChildRefs(tree, v).count(&tree.bones2.Refs()[0].index));
    BSMultiBoundNode multi;
    EXPECT_TRUE(fixture::ChildRefs(multi, v).count(&multi.multiBound.index));
    NiLODNode lod;
    EXPECT_TRUE(fixture::ChildRefs(lod, v).count(&lod.lodLevelData.index));
    BSMultiBound bound;
    // Exactly one ref: the data index.
    EXPECT_EQ(fixture::ChildRefs(bound, v), (std::set<int*>{&bound.data.index}));
}

} // namespace
