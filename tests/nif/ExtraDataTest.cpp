/*
 * Checks the extra-data block classes. Each class's byte layout must round-trip under
 * fixture::Skyrim(83) and (100), and chosen fields must read back with the expected values. The
 * name must switch from inline text to a string-table index for older versions, and furniture
 * markers must switch layout with the user version. Defaults, setters, and the string, child and
 * pointer references each block reports are also checked. Byte input is built with Bytes and
 * checked through RoundTrip, Write and the reference collectors. The cloth cases also go through a
 * temporary folder, to test ToFile and FromFile when they succeed and when they fail.
 */
#include "BlockTest.hpp"
#include "ExtraData.hpp"
#include "NifBytes.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using fixture::Bytes;

// The name as a string-table index (every Skyrim layout).
Bytes Named(int32_t name = 2) {
    // The default 2 is only a table index; tests pass other values, or -1, when the name must be
    // told apart.
    return Bytes().i32(name);
}

// This puts RoundTrip for any class behind one function type, so a single case table can mix block
// classes.
template <class T> std::function<void(const std::string&, const NiFileVersion&)> Trip() {
    return [](const std::string& b, const NiFileVersion& v) { fixture::RoundTrip<T>(b, v); };
}

TEST(ExtraData, EveryClassRoundTripsItsLayout) {
    struct Case {
        const char* name;
        std::function<void(const std::string&, const NiFileVersion&)> trip;
        Bytes bytes;
    };
    // After the name, most layouts start with a count. For example, "binary" is a count of 3
    // followed by three bytes, and "decal" is a float, then 2 blocks, the first holding 1 point
    // (three position floats, then three normal floats) and the second holding 0 points.
    const std::vector<Case> cases = {
        {"binary", Trip<NiBinaryExtraData>(), Named().u32(3).u8(1).u8(0).u8(2)},
        {"float", Trip<NiFloatExtraData>(), Named().f32(1.5f)},
        {"floats", Trip<NiFloatsExtraData>(), Named().u32(2).floats({1, 2})},
        {"string", Trip<NiStringExtraData>(), Named().i32(5)},
        {"strings", Trip<NiStringsExtraData>(), Named().u32(2).str4("a").str4("bc")},
        {"boolean", Trip<NiBooleanExtraData>(), Named().u8(2)},
        {"integer", Trip<NiIntegerExtraData>(), Named().u32(0xDEADBEEF)},
        {"BSXFlags", Trip<BSXFlags>(), Named().u32(0xC2)},
        {"integers", Trip<NiIntegersExtraData>(), Named().u32(1).u32(7)},
        {"vector", Trip<NiVectorExtraData>(), Named().floats({1, 2, 3, 4})},
        {"color", Trip<NiColorExtraData>(), Named().floats({1, 2, 3, 4})},
        {"text keys", Trip<NiTextKeyExtraData>(), Named().u32(2).f32(0).i32(3).f32(1.5f).i32(4)},
        {"BSWArray", Trip<BSWArray>(), Named().u32(2).i32(-1).i32(5)},
        {"position", Trip<BSPositionData>(), Named().u32(3).u16(0x3C00).u16(0).u16(0xC000)},
        {"eye centre", Trip<BSEyeCenterExtraData>(), Named().u32(2).floats({1, 2})},
        {"inventory marker", Trip<BSInvMarker>(), Named().u16(1).u16(2).u16(3).f32(0.5f)},
        {"furniture", Trip<BSFurnitureMarkerNode>(), Named().u32(1).floats({1, 2, 3}).f32(90).u16(1).u16(2)},
        {"decal", Trip<BSDecalPlacementVectorExtraData>(),
         Named().f32(1).u16(2).u16(1).floats({1, 2, 3, 0, 0, 1}).u16(0)},
        {"behaviour graph", Trip<BSBehaviorGraphExtraData>(), Named().i32(6).u8(1)},
        {"bound", Trip<BSBound>(), Named().floats({1, 2, 3, 4, 5, 6})},
        {"bone LOD", Trip<BSBoneLODExtraData>(), Named().u32(2).u32(10).i32(7).u32(20).i32(8)},
        {"large ref", Trip<BSDistantObjectLargeRefExtraData>(), Named().u8(0)},
        {"connect parents", Trip<BSConnectPointParents>(),
         Named().u32(1).str4("WEAPON").str4("P-Tip").floats({1, 0, 0, 0, 1, 2, 3, 0.5f})},
        {"connect children", Trip<BSConnectPointChildren>(), Named().u8(0).u32(2).str4("P-Tip").str4("C-Grip")},
        {"cloth: no name", Trip<BSClothExtraData>(), Bytes().u32(3).u8(7).u8(0).u8(9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every layout is expected to be the same under both numbers.
        for (const NiFileVersion& v : {fixture::Skyrim(83), fixture::Skyrim(100)})
            c.trip(c.bytes, v);
    }
}

TEST(ExtraData, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    auto keys = fixture::RoundTrip<NiTextKeyExtraData>(Named(9).u32(2).f32(0).i32(3).f32(1.5f).i32(4), v);
    EXPECT_EQ(keys->name.GetIndex(), 9);
    ASSERT_EQ(keys->GetTextKeys().size(), 2u);
    EXPECT_EQ(keys->keys[1].time, 1.5f);
    EXPECT_EQ(keys->keys[1].value.GetIndex(), 4);
    // Only time and value are stored, so forward keeps its default of -1.
    EXPECT_EQ(keys->keys[1].forward.GetIndex(), -1) << "not on disk";

    auto marker = fixture::RoundTrip<BSInvMarker>(Named().u16(1).u16(2).u16(3).f32(0.5f), v);
    EXPECT_EQ(marker->rotationY, 2);
    EXPECT_EQ(marker->rotationZ, 3);
    EXPECT_EQ(marker->zoom, 0.5f);

    auto points = fixture::RoundTrip<BSConnectPointParents>(
        Named().u32(1).str4("WEAPON").str4("P-Tip").floats({0.5f, 0, 1, 0, 1, 2, 3, 2}), v);
    // The eight floats are the rotation (w, x, y, z), then the translation, then the scale, so w
    // is 0.5, y is 1, z is 3 and the scale is 2.
    const ConnectPoint p = points->GetConnectPoints().at(0);
    EXPECT_EQ(p.parent.Text(), "WEAPON");
    EXPECT_EQ(p.name.Text(), "P-Tip");
    EXPECT_EQ(p.rotation.w, 0.5f);
    EXPECT_EQ(p.rotation.y, 1.0f);
    EXPECT_EQ(p.translation.z, 3.0f);
    EXPECT_EQ(p.scale, 2.0f);

    auto decal = fixture::RoundTrip<BSDecalPlacementVectorExtraData>(
        Named().f32(1).u16(1).u16(2).floats({1, 2, 3, 4, 5, 6, 0, 0, 1, 0, 1, 0}), v);
    EXPECT_EQ(decal->GetFloatData(), 1.0f);
    EXPECT_EQ(decal->blocks[0].points[1].x, 4.0f);
    EXPECT_EQ(decal->blocks[0].normals[1].y, 1.0f);

    auto graph = fixture::RoundTrip<BSBehaviorGraphExtraData>(Named().i32(6).u8(1), v);
    EXPECT_EQ(graph->behaviorGraphFile.GetIndex(), 6);
    EXPECT_EQ(graph->controlsBaseSkeleton, 1);
    EXPECT_EQ(fixture::RoundTrip<BSXFlags>(Named().u32(0xC2), v)->GetIntegerData(), 0xC2u);
    auto position = fixture::RoundTrip<BSPositionData>(Named().u32(2).u16(0x3C00).u16(0xC000), v);
    // 0xC000 is the IEEE half-precision bit pattern for -2.0.
    EXPECT_EQ(float(position->GetData()[1]), -2.0f);
    auto children = fixture::RoundTrip<BSConnectPointChildren>(Named().u8(0).u32(1).str4("C-Grip"), v);
    EXPECT_EQ(children->skinned, 0);
    EXPECT_EQ(children->GetTargets().at(0).Text(), "C-Grip");
}

TEST(ExtraData, NameIsInlineBeforeStringTables) {
    const NiFileVersion old = fixture::Version(PackVersion(20, 0, 0, 5), 11, 0);
    // Under this older version the name is read as inline text, not as a table index.
    auto s = fixture::RoundTrip<NiStringExtraData>(Bytes().str4("Prn").str4("WEAPON"), old);
    EXPECT_EQ(s->GetName(), "Prn");
    EXPECT_EQ(s->GetStringValue(), "WEAPON");
}

TEST(ExtraData, FurnitureFieldsFollowTheUserVersion) {
    const NiFileVersion oblivion = fixture::Skyrim(83, 11);
    const NiFileVersion skyrim = fixture::Skyrim(83, 12);
    auto older =
        fixture::RoundTrip<BSFurnitureMarkerNode>(Named().u32(1).floats({1, 2, 3}).u16(7).u8(1).u8(2), oblivion);
    const FurniturePosition& p = older->positions[0];
    EXPECT_EQ(p.orientation, 7);
    EXPECT_EQ(p.positionRef2, 2);
    EXPECT_EQ(p.heading, 0.0f);
    // The newer layout writes its own set, which holds its in-memory values.
    older->positions[0].animationType = 3;
    EXPECT_EQ(fixture::Write(*older, skyrim), Named().u32(1).floats({1, 2, 3}).f32(0).u16(3).u16(0).str());

    auto newer =
        fixture::RoundTrip<BSFurnitureMarkerNode>(Named().u32(1).floats({1, 2, 3}).f32(90).u16(1).u16(2), skyrim);
    EXPECT_EQ(newer->positions[0].heading, 90.0f);
    EXPECT_EQ(newer->positions[0].entryProperties, 2);
    EXPECT_EQ(newer->positions[0].orientation, 0);
}

TEST(ExtraData, DefaultsAndSetters) {
    EXPECT_EQ(BSDistantObjectLargeRefExtraData().largeRef, 1);
    EXPECT_EQ(BSConnectPointChildren().skinned, 1);
    const BSInvMarker marker;
    EXPECT_EQ(marker.rotationX, 4712);
    EXPECT_EQ(marker.rotationY, 6283);
    EXPECT_EQ(marker.zoom, 1.0f);
    EXPECT_EQ(ConnectPoint().rotation.w, 1.0f);

    const NiFileVersion v = fixture::Skyrim(100);
    NiTextKeyExtraData keys;
    TextKey start;
    start.time = 2.0f;
    start.value.SetIndex(1);
    keys.SetTextKeys({start, start});
    // The unset name writes as -1, and two identical keys are both kept and written.
    EXPECT_EQ(fixture::Write(keys, v), Named(-1).u32(2).f32(2).i32(1).f32(2).i32(1).str());
    BSPositionData position;
    position.SetData({HalfFloat(1.0f)});
    // HalfFloat(1.0f) writes the half-precision bits 0x3C00.
    EXPECT_EQ(fixture::Write(position, v), Named(-1).u32(1).u16(0x3C00).str());
    NiBooleanExtraData flag;
    flag.SetBooleanData(true);
    EXPECT_TRUE(flag.GetBooleanData());
}

TEST(ExtraData, StringHandlesCollected) {
    const NiFileVersion v = fixture::Skyrim(100);
    NiStringExtraData text;
    // Handles are listed with the name first, then the other string fields in field order.
    EXPECT_EQ(fixture::StringRefs(text, v), (std::vector<NiStringHandle*>{&text.name, &text.stringData}));
    BSBehaviorGraphExtraData graph;
    EXPECT_EQ(fixture::StringRefs(graph, v), (std::vector<NiStringHandle*>{&graph.name, &graph.behaviorGraphFile}));
    BSBoneLODExtraData lods;
    lods.SetBoneLODs(std::vector<BoneLOD>(2));
    EXPECT_EQ(fixture::StringRefs(lods, v), (std::vector<NiStringHandle*>{&lods.name, &lods.boneLODs[0].boneName,
                                                                          &lods.boneLODs[1].boneName}));
    NiTextKeyExtraData keys;
    keys.SetTextKeys(std::vector<TextKey>(2));
    EXPECT_EQ(fixture::StringRefs(keys, v),
              (std::vector<NiStringHandle*>{&keys.name, &keys.keys[0].value, &keys.keys[1].value}));
    // Inline texts are not header strings.
    BSConnectPointParents points;
    points.SetConnectPoints(std::vector<ConnectPoint>(1));
    EXPECT_EQ(fixture::StringRefs(points, v), (std::vector<NiStringHandle*>{&points.name}));
    BSClothExtraData cloth;
    // Cloth data has no name, so it reports no string handles at all.
    EXPECT_TRUE(fixture::StringRefs(cloth, v).empty());
    for (NiObject* b : std::initializer_list<NiObject*>{&text, &graph, &lods, &keys, &points, &cloth}) {
        // None of these classes holds child or pointer references.
        EXPECT_TRUE(fixture::ChildRefs(*b, v).empty());
        EXPECT_TRUE(fixture::PointerRefs(*b, v).empty());
    }
}

TEST(ExtraData, ClothDataThroughAFile) {
    fixture::TempDir dir;
    BSClothExtraData cloth(4);
    // The size constructor gives that many zero bytes.
    EXPECT_EQ(cloth.GetData(), (std::vector<uint8_t>(4, 0)));
    cloth.SetData({1, 0, 2, 3, 0xFF});
    ASSERT_TRUE(cloth.ToFile(dir / "cloth.bin"));
    // The file holds exactly the data bytes, including the zero and 0xFF bytes, with no header.
    EXPECT_EQ(fixture::ReadFile(dir / "cloth.bin"), std::string("\x01\x00\x02\x03\xFF", 5));

    BSClothExtraData back;
    ASSERT_TRUE(back.FromFile(dir / "cloth.bin"));
    // The size is taken from the file's length.
    EXPECT_EQ(back.size, 5u);
    EXPECT_EQ(back.GetData(), cloth.GetData());

    // A size beyond the list writes zeros, never bytes past the list.
    back.size = 7;
    ASSERT_TRUE(back.ToFile(dir / "padded.bin"));
    // Size 7 over five data bytes pads the file with two zeros.
    EXPECT_EQ(fixture::ReadFile(dir / "padded.bin"), std::string("\x01\x00\x02\x03\xFF\x00\x00", 7));
}

TEST(ExtraData, ClothDataFileFailures) {
    fixture::TempDir dir;
    BSClothExtraData cloth;
    cloth.SetData({1, 2, 3});
    // A missing file or a missing folder fails in both directions.
    EXPECT_FALSE(cloth.FromFile(dir / "missing.bin"));
    EXPECT_FALSE(cloth.ToFile(dir / "no-such-folder/cloth.bin"));
    // A path that opens but cannot be taken whole (a folder) leaves the block as it was.
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(cloth.FromFile(dir / "folder"));
    // Both size and data keep their old values after the failed read.
    EXPECT_EQ(cloth.size, 3u);
    EXPECT_EQ(cloth.GetData(), (std::vector<uint8_t>{1, 2, 3}));
    // A write that opens but does not take every byte is a failure.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(cloth.ToFile("/dev/full"));
    }
}

} // namespace
