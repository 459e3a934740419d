/*
 * Checks that animation key-data blocks read and write their byte layouts. Each test builds bytes
 * with fixture::Bytes and passes them to fixture::RoundTrip or fixture::Read under Skyrim stream
 * 83 or 100, or one older version. It then compares fields against the values placed in those
 * bytes. Keyframe blocks share one tail helper, so each case varies only the rotation section.
 * Later tests cover single-group blocks, morph, spline, note and string-palette blocks, and the
 * child, pointer and string-table references each block reports.
 */
#include "AnimationData.hpp"
#include "BlockTest.hpp"
#include "NifBytes.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

// Translations (one linear key) and scales (empty), the tail of every keyframe layout.
Bytes KeyframeTail() {
    return Bytes().u32(1).u32(1).floats({0.5f, 1, 2, 3}).u32(0);
}

TEST(AnimationData, KeyframeFieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(83);
    // Two rotation keys of type 3 (TBC), each eight floats: time, quaternion w x y z, then three
    // TBC values, so the second key's continuity is 6.
    const std::string bytes = Bytes()
                                  .u32(2)
                                  .u32(3)
                                  .floats({0, 1, 0, 0, 0, 1, 2, 3})         // time, w x y z, tbc
                                  .floats({1, 0.5f, 0.5f, 0.5f, 0.5f, 4, 5, 6})
                                  .append(KeyframeTail());
    const auto data = fixture::RoundTrip<NiTransformData>(bytes, v);
    EXPECT_EQ(data->numRotationKeys, 2u);
    EXPECT_EQ(data->rotationType, TBC_KEY);
    ASSERT_EQ(data->quaternionKeys.size(), 2u);
    EXPECT_EQ(data->quaternionKeys[0].value.w, 1.0f);
    EXPECT_EQ(data->quaternionKeys[1].time, 1.0f);
    EXPECT_EQ(data->quaternionKeys[1].tbc.continuity, 6.0f);
    ASSERT_EQ(data->translations.keys.size(), 1u);
    EXPECT_EQ(data->translations.keys[0].value.z, 3.0f);
    EXPECT_EQ(data->scales.numKeys, 0u);

    // The clone must keep the concrete type name and write exactly the input bytes, which shows
    // every field read was carried into the copy.
    const auto clone = data->Clone();
    EXPECT_STREQ(clone->GetBlockTypeName(), "NiTransformData");
    EXPECT_EQ(fixture::Write(*clone, v), bytes);
}

TEST(AnimationData, KeyframeRotationLayouts) {
    // One float group of type 2 (quadratic) with a single key: time 0, value 1 and two tangents, 2
    // forward and 3 backward.
    const Bytes floatGroup = Bytes().u32(1).u32(2).floats({0, 1, 2, 3});
    struct Case {
        const char* name;
        Bytes rotation;
    };
    // Each case is only the rotation section. Linear and quadratic keys are five floats, TBC keys
    // are eight, and type 4 (XYZ) replaces quaternion keys with three float groups, the last of
    // them empty.
    const std::vector<Case> cases = {
        {"no rotation keys: no type", Bytes().u32(0)},
        {"linear: 20 bytes per key", Bytes().u32(1).u32(1).floats({0, 1, 0, 0, 0})},
        {"quadratic: no tangents", Bytes().u32(1).u32(2).floats({0, 1, 0, 0, 0})},
        {"TBC: 32 bytes per key", Bytes().u32(1).u32(3).floats({0, 1, 0, 0, 0, 7, 8, 9})},
        {"XYZ: three float groups",
         Bytes().u32(1).u32(4).append(floatGroup).append(floatGroup).append(Bytes().u32(0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same rotation bytes must round-trip under both streams, so this layout does not
        // change between 83 and 100.
        for (const NiFileVersion& v : {fixture::Skyrim(83), fixture::Skyrim(100)})
            fixture::RoundTrip<NiKeyframeData>(Bytes(c.rotation).append(KeyframeTail()), v);
    }
    // cases[4] is the XYZ case: the second group's key has forward tangent 2 and the third group
    // has no keys, while the quaternion list stays empty.
    const auto xyz =
        fixture::Read<NiKeyframeData>(Bytes(cases[4].rotation).append(KeyframeTail()), fixture::Skyrim(100));
    EXPECT_TRUE(xyz->quaternionKeys.empty());
    EXPECT_EQ(xyz->xyzRotations[1].keys[0].forward, 2.0f);
    EXPECT_EQ(xyz->xyzRotations[2].numKeys, 0u);
}

TEST(AnimationData, SingleGroupBlocks) {
    const NiFileVersion v = fixture::Skyrim(100);
    auto floats = fixture::RoundTrip<NiFloatData>(Bytes().u32(1).u32(2).floats({0, 1, 2, 3}), v);
    EXPECT_EQ(floats->data.keys[0].backward, 3.0f);
    // Bool keys of type 5 are a float time plus one byte value, so the two keys take 10 bytes
    // after the count and type.
    auto bools = fixture::RoundTrip<NiBoolData>(Bytes().u32(2).u32(5).f32(0).u8(1).f32(1).u8(0), v);
    EXPECT_EQ(bools->data.keys[0].value, 1);
    auto pos = fixture::RoundTrip<NiPosData>(Bytes().u32(1).u32(1).floats({0, 4, 5, 6}), v);
    EXPECT_EQ(pos->data.keys[0].value.y, 5.0f);
    // A colour key is time then r, g, b, a, so the third colour float, 0.25, lands in b.
    auto colors = fixture::RoundTrip<NiColorData>(Bytes().u32(1).u32(1).floats({0, 1, 0.5f, 0.25f, 1}), v);
    EXPECT_EQ(colors->data.keys[0].value.b, 0.25f);
    // Four UV groups in a row: the first, third and fourth are empty and the second holds one
    // linear key at time 0 with value 3.
    auto uv = fixture::RoundTrip<NiUVData>(Bytes().u32(0).u32(1).u32(1).floats({0, 3}).u32(0).u32(0), v);
    EXPECT_EQ(uv->uvGroups[1].keys[0].value, 3.0f);
    // Visibility keys: time and one byte, no interpolation type.
    auto vis = fixture::RoundTrip<NiVisData>(Bytes().u32(2).f32(0).u8(1).f32(2).u8(0), v);
    ASSERT_EQ(vis->keys.size(), 2u);
    EXPECT_EQ(vis->keys[1].time, 2.0f);
    EXPECT_EQ(vis->keys[0].value, 1);
}

TEST(AnimationData, MorphsSplinesAndNotes) {
    const NiFileVersion v = fixture::Skyrim(100);
    // Two morphs over zero vertices with the relative-targets byte set to 1; each morph then holds
    // only its frame-name string index, 4 and 5.
    auto names = fixture::RoundTrip<NiMorphData>(Bytes().u32(2).u32(0).u8(1).i32(4).i32(5), v);
    EXPECT_EQ(names->morphs[1].frameName.GetIndex(), 5);
    // One morph over two vertices: six floats give vectors (1, 2, 3) and (4, 5, 6), so
    // vectors[1].x is 4.
    auto morph = fixture::RoundTrip<NiMorphData>(Bytes().u32(1).u32(2).u8(0).i32(3).floats({1, 2, 3, 4, 5, 6}), v);
    EXPECT_EQ(morph->relativeTargets, 0);
    EXPECT_EQ(morph->morphs[0].vectors[1].x, 4.0f);
    // Before 20.1.0.1 the frame name is inline text.
    const NiFileVersion old = fixture::Version(PackVersion(20, 0, 0, 5), 11, 0);
    // Same layout as above, but the name is a 4-byte length prefix followed by the text.
    const auto inlineName = fixture::RoundTrip<NiMorphData>(Bytes().u32(1).u32(0).u8(1).str4("Base"), old);
    EXPECT_EQ(inlineName->morphs[0].frameName.Text(), "Base");

    // Each list is preceded by its count: two float control points, then three compact int16
    // points that include a negative value.
    auto spline = fixture::RoundTrip<NiBSplineData>(Bytes().u32(2).floats({1, 2}).u32(3).i16(-1).i16(0).i16(7), v);
    EXPECT_EQ(spline->floatControlPoints[1], 2.0f);
    EXPECT_EQ(spline->compactControlPoints, (std::vector<int16_t>{-1, 0, 7}));
    EXPECT_EQ(fixture::RoundTrip<NiBSplineBasisData>(Bytes().u32(9), v)->numControlPoints, 9u);

    struct Note {
        uint32_t type;
        Bytes bytes;
    };
    // Each note is its type, a time, then type-specific fields; types 1 and 2 end in state 3, and
    // type 0 has no further fields, so its state stays 0.
    for (const Note& n : {Note{0, Bytes().u32(0).f32(1)}, Note{1, Bytes().u32(1).f32(1).u32(2).f32(0.5f).u32(3)},
                          Note{2, Bytes().u32(2).f32(1).f32(0.5f).u32(3)}}) {
        SCOPED_TRACE(n.type);
        const auto note = fixture::RoundTrip<BSAnimNote>(n.bytes, v);
        EXPECT_EQ(note->state, n.type == 0 ? 0u : 3u);
    }
    // A 16-bit note count followed by one block index per note.
    EXPECT_EQ(fixture::RoundTrip<BSAnimNotes>(Bytes().u16(2).i32(3).i32(4), v)->GetNotes().GetIndices(),
              (std::vector<int>{3, 4}));
}

TEST(AnimationData, StringPaletteKeepsEveryByte) {
    const NiFileVersion v = fixture::Skyrim(100);
    std::string names;
    // More than 3000 bytes of NUL-separated names, so both embedded NULs and a long buffer must
    // survive the read.
    for (int i = 0; names.size() <= 3000; ++i)
        names += "Bip01 Bone" + std::to_string(i) + '\0';
    // The palette text with its 4-byte length prefix, then the separate length field.
    const std::string bytes = Bytes().str4(names).u32(uint32_t(names.size()));
    const auto palette = fixture::RoundTrip<NiStringPalette>(bytes, v);
    EXPECT_EQ(palette->palette.Text(), names);
    EXPECT_EQ(palette->length, names.size());

    // The length follows the palette's byte count on writing.
    auto shortened = fixture::Read<NiStringPalette>(Bytes().str4(std::string("a\0b\0", 4)).u32(99), v);
    // The stored 99 is ignored on writing: the written length is 4, the palette's actual byte
    // count.
    EXPECT_EQ(fixture::Write(*shortened, v), Bytes().str4(std::string("a\0b\0", 4)).u32(4).str());
}

TEST(AnimationData, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(100);
    // Hooks are compared by address, so the returned pointers must point into this block's own
    // fields; each of the two morphs contributes its frame name.
    NiMorphData morphs;
    morphs.morphs.resize(2);
    EXPECT_EQ(fixture::StringRefs(morphs, v),
              (std::vector<NiStringHandle*>{&morphs.morphs[0].frameName, &morphs.morphs[1].frameName}));
    EXPECT_TRUE(fixture::ChildRefs(morphs, v).empty());

    BSAnimNotes notes;
    notes.notes.SetIndices({1, 2});
    // Both note indices are child references, and the block reports no pointer or string
    // references.
    EXPECT_EQ(fixture::ChildRefs(notes, v),
              (std::set<int*>{&notes.notes.Refs()[0].index, &notes.notes.Refs()[1].index}));
    EXPECT_TRUE(fixture::PointerRefs(notes, v).empty());
    EXPECT_TRUE(fixture::StringRefs(notes, v).empty());

    // Key data alone names no block and no string.
    NiTransformData keys;
    EXPECT_TRUE(fixture::ChildRefs(keys, v).empty());
    EXPECT_TRUE(fixture::StringRefs(keys, v).empty());
}

} // namespace
