/*
 * Interpolator blocks are checked by building their bytes by hand with fixture::Bytes, reading
 * them into the class and requiring the same bytes back, under three file layouts. Further tests
 * check single fields after a read, default-constructed members, a tread count larger than the
 * bytes left, and which members each class hands to ExpectHooks in its three groups. QuatTransform
 * and SplinePart supply pieces that several layouts share, so their 32 and 16 bytes show up inside
 * the length checks below.
 */
#include "Interpolators.hpp"
#include "BlockChecks.hpp"
#include "PartBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::Bytes;
using fixture::Handle;
using fixture::Trip;

// translation, rotation (w first), scale: 32 bytes.
Bytes QuatTransform(float base) { return Bytes().floats({base, base + 1, base + 2, 1, 0, 0, 0, 0.5f}); }

// start and stop time, spline data 7, basis data 8.
Bytes SplinePart() { return Bytes().floats({0.0f, 4.0f}).i32(7).i32(8); }

TEST(Interpolators, EveryClassRoundTripsUnderEveryLayout) {
    // A case builds its bytes from the version because the look-at and tread cases pass it to
    // Handle, so their name bytes may differ between layouts; the other cases ignore it.
    struct Case {
        const char* name;
        fixture::TripFn trip;
        std::function<Bytes(const NiFileVersion&)> bytes;
    };
    // Six bytes, a u16 then a u32, that open all four blend cases; the blend transform case is
    // this base and nothing more.
    const Bytes blend = Bytes().u16(0xFFFF).u32(0xDEADBEEF);
    const std::vector<Case> cases = {
        {"float", Trip<NiFloatInterpolator>(), [](auto&) { return Bytes().f32(1.5f).i32(2); }},
        {"bool, byte 2 kept", Trip<NiBoolInterpolator>(), [](auto&) { return Bytes().u8(2).i32(3); }},
        {"bool timeline", Trip<NiBoolTimelineInterpolator>(), [](auto&) { return Bytes().u8(1).i32(3); }},
        {"point3", Trip<NiPoint3Interpolator>(),
         [](auto&) {
             // Three floats and a data reference: 16 bytes.
             return Bytes().floats({1, 2, 3}).i32(4);
         }},
        {"transform", Trip<NiTransformInterpolator>(),
         [](auto&) {
             // Translation 1, 2, 3, an identity rotation with w first, scale 2, then data
             // reference 5: eight floats and an index, 36 bytes.
             return Bytes().floats({1, 2, 3, 1, 0, 0, 0, 2}).i32(5);
         }},
        {"rot accum", Trip<BSRotAccumTransfInterpolator>(),
         [](auto&) {
             // A negative reference, -1, must come back unchanged as well.
             return Bytes().floats({1, 2, 3, 0, 1, 0, 0, 2}).i32(-1);
         }},
        {"path", Trip<NiPathInterpolator>(),
         [](auto&) {
             // 2 + 4 + 8 + 2 + 4 + 4 gives 24 bytes, ending in two block references.
             return Bytes().u16(1).u32(2).floats({0.5f, 0.25f}).u16(3).i32(4).i32(5);
         }},
        {"look at", Trip<NiLookAtInterpolator>(),
         [](auto& v) {
             // Flags, a reference, the name that Handle builds for this layout, a 32-byte
             // transform and three more references; FieldsAfterRead shows that the last of these
             // is the scale interpolator.
             return Bytes().u16(1).i32(2).append(Handle(v, 3, "Head")).append(QuatTransform(1)).i32(4).i32(5).i32(6);
         }},
        {"tread transforms", Trip<BSTreadTransfInterpolator>(),
         [](auto& v) {
             Bytes b;
             // The count must match the two entries appended below, each a name followed by two
             // 32-byte transforms.
             b.u32(2);
             for (int i = 0; i < 2; ++i)
                 b.append(Handle(v, i, "Tread")).append(QuatTransform(float(i))).append(QuatTransform(10));
             return b.i32(9);
         }},
        {"no tread transforms", Trip<BSTreadTransfInterpolator>(), [](auto&) { return Bytes().u32(0).i32(9); }},
        {"blend bool", Trip<NiBlendBoolInterpolator>(), [&](auto&) { return Bytes(blend).u8(1); }},
        {"blend float", Trip<NiBlendFloatInterpolator>(), [&](auto&) { return Bytes(blend).f32(0.5f); }},
        {"blend point3", Trip<NiBlendPoint3Interpolator>(),
         [&](auto&) {
             return Bytes(blend).floats({1, 2, 3});
         }},
        {"blend transform: the base only", Trip<NiBlendTransformInterpolator>(), [&](auto&) { return blend; }},
        {"spline float", Trip<NiBSplineCompFloatInterpolator>(),
         [](auto&) {
             // The 16-byte spline part is followed by a float, a u32 and two floats.
             return SplinePart().f32(1).u32(2).floats({3, 4});
         }},
        {"spline point3", Trip<NiBSplineCompPoint3Interpolator>(),
         [](auto&) {
             return SplinePart().floats({1, 2, 3}).u32(4).floats({5, 6});
         }},
        {"spline transform", Trip<NiBSplineTransformInterpolator>(),
         [](auto&) {
             return SplinePart().floats({1, 2, 3, 1, 0, 0, 0, 1}).u32(0).u32(1).u32(2);
         }},
        {"spline comp transform", Trip<NiBSplineCompTransformInterpolator>(),
         [](auto&) {
             // This is the spline transform case with six trailing floats added.
             return SplinePart().floats({1, 2, 3, 1, 0, 0, 0, 1}).u32(0).u32(1).u32(2).floats({1, 2, 3, 4, 5, 6});
         }},
    };
    // Every case must round trip under each of these three layouts; the loop runs the layouts
    // outside the cases.
    const std::vector<NiFileVersion> layouts = {fixture::Skyrim(83), fixture::Skyrim(100),
                                                fixture::Version(NiVersion::V10_1_0_104, 0, 0)};
    for (const auto& v : layouts)
        for (const auto& c : cases) {
            // A failure names both the case and the layout it happened under.
            SCOPED_TRACE(std::string(c.name) + " under " + v.GetInfoText());
            // The bytes are rebuilt for each layout before the trip reads them and writes them
            // back.
            c.trip(c.bytes(v), v);
        }
}

TEST(Interpolators, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);

    // The rotation floats are distinct powers of two, so a swap of w, x, y or z shows in the
    // checks below; w comes first and reads 0.5.
    const Bytes transformBytes = Bytes().floats({1, 2, 3, 0.5f, 0.25f, 0.125f, 0.0625f, 4}).i32(7);
    // Eight floats and one reference: 8 * 4 + 4 = 36.
    ASSERT_EQ(transformBytes.size(), 36u);
    const auto transform = fixture::RoundTrip<NiTransformInterpolator>(transformBytes, v);
    EXPECT_EQ(transform->translation.z, 3.0f);
    EXPECT_EQ(transform->rotation.w, 0.5f);
    EXPECT_EQ(transform->rotation.z, 0.0625f);
    EXPECT_EQ(transform->scale, 4.0f);
    EXPECT_EQ(transform->data.index, 7);

    // Under this layout the name takes a plain 4-byte index, written here as i32(3) rather than
    // through Handle, and GetIndex reads it back.
    const Bytes lookAtBytes = Bytes().u16(9).i32(2).i32(3).append(QuatTransform(1)).i32(4).i32(5).i32(6);
    // 2 + 4 + 4 + 32 + 3 * 4 = 54.
    ASSERT_EQ(lookAtBytes.size(), 54u);
    const auto lookAt = fixture::RoundTrip<NiLookAtInterpolator>(lookAtBytes, v);
    EXPECT_EQ(lookAt->flags, 9);
    EXPECT_EQ(lookAt->lookAt.index, 2);
    EXPECT_EQ(lookAt->lookAtName.GetIndex(), 3);
    EXPECT_EQ(lookAt->transform.translation.y, 2.0f);
    // QuatTransform ends in 0.5, so that is the scale; the translation y is base 1 plus 1.
    EXPECT_EQ(lookAt->transform.scale, 0.5f);
    EXPECT_EQ(lookAt->scaleInterpolator.index, 6);

    const auto tread = fixture::RoundTrip<BSTreadTransfInterpolator>(
        Bytes().u32(1).i32(11).append(QuatTransform(1)).append(QuatTransform(20)).i32(8), v);
    ASSERT_EQ(tread->treadTransforms.size(), 1u);
    EXPECT_EQ(tread->treadTransforms[0].name.GetIndex(), 11);
    EXPECT_EQ(tread->treadTransforms[0].transform2.translation.x, 20.0f);
    EXPECT_EQ(tread->data.index, 8);
    // A clone must write exactly the bytes of the block it was cloned from.
    EXPECT_EQ(fixture::Write(*tread->Clone(), v), fixture::Write(*tread, v));

    const Bytes splineBytes =
        SplinePart().floats({1, 2, 3, 1, 0, 0, 0, 1}).u32(10).u32(11).u32(12).floats({1, 2, 3, 4, 5, 6});
    // 16 for the spline part, 32 for the transform, 12 for three handles and 24 for six floats
    // give 84.
    ASSERT_EQ(splineBytes.size(), 84u);
    const auto spline = fixture::RoundTrip<NiBSplineCompTransformInterpolator>(splineBytes, v);
    EXPECT_EQ(spline->stopTime, 4.0f);
    EXPECT_EQ(spline->basisData.index, 8);
    // The handles read 10, 11, 12 in order, and the rotation handle is the middle one.
    EXPECT_EQ(spline->rotationHandle, 11u);
    // scaleHalfRange is the last of the six trailing floats.
    EXPECT_EQ(spline->scaleHalfRange, 6.0f);

    const auto blend =
        fixture::RoundTrip<NiBlendPoint3Interpolator>(Bytes().u16(3).u32(0xFFFFFFFF).floats({1, 2, 3}), v);
    EXPECT_EQ(blend->blendFlags, 3);
    EXPECT_EQ(blend->blendParam, 0xFFFFFFFFu);
    EXPECT_EQ(blend->value.y, 2.0f);
}

TEST(Interpolators, Defaults) {
    const NiTransformInterpolator transform{};
    EXPECT_EQ(transform.rotation.w, 1.0f);
    // This class leaves scale at 0 by default, while the spline and look-at transforms below
    // default it to 1; the rotation still starts as identity.
    EXPECT_EQ(transform.scale, 0.0f);
    EXPECT_EQ(transform.data.index, -1);
    const NiBSplineTransformInterpolator spline{};
    EXPECT_EQ(spline.scale, 1.0f);
    const NiLookAtInterpolator lookAt{};
    EXPECT_EQ(lookAt.transform.scale, 1.0f);
    EXPECT_EQ(lookAt.transform.rotation.w, 1.0f);
    // The base spline class reports NiUnknown as its type name.
    EXPECT_STREQ(NiBSplineInterpolator{}.GetBlockTypeName(), "NiUnknown");
}

TEST(Interpolators, ACountBeyondTheBytesFailsTheRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    BSTreadTransfInterpolator tread;
    // A count of 1000 with only four bytes behind it cannot fit, so the read must fail and leave
    // no entries behind.
    fixture::ExpectReadFails(tread, Bytes().u32(1000).i32(9), v);
    EXPECT_TRUE(tread.treadTransforms.empty());
}

TEST(Interpolators, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(100);
    using fixture::ExpectHooks;

    NiFloatInterpolator f;
    // ExpectHooks takes three groups of member addresses; in the look-at case below, the
    // interpolator references fill the first, the look-at reference stands alone in the second,
    // and name strings go in the third.
    ExpectHooks(f, v, {{&f.data.index}, {}, {}});
    NiBoolTimelineInterpolator b;
    ExpectHooks(b, v, {{&b.data.index}, {}, {}});
    NiPoint3Interpolator p;
    ExpectHooks(p, v, {{&p.data.index}, {}, {}});
    BSRotAccumTransfInterpolator t;
    ExpectHooks(t, v, {{&t.data.index}, {}, {}});
    NiPathInterpolator path;
    ExpectHooks(path, v, {{&path.pathData.index, &path.percentData.index}, {}, {}});
    NiLookAtInterpolator look;
    ExpectHooks(look, v,
                {{&look.translationInterpolator.index, &look.rollInterpolator.index, &look.scaleInterpolator.index},
                 {&look.lookAt.index},
                 {&look.lookAtName}});
    BSTreadTransfInterpolator tread;
    // The count and the vector are both set to two so that each entry's name member exists and can
    // be listed.
    tread.numTreadTransforms = 2;
    tread.treadTransforms.resize(2);
    ExpectHooks(tread, v, {{&tread.data.index}, {}, {&tread.treadTransforms[0].name, &tread.treadTransforms[1].name}});
    NiBSplineCompPoint3Interpolator spline;
    ExpectHooks(spline, v, {{&spline.splineData.index, &spline.basisData.index}, {}, {}});
    NiBSplineCompTransformInterpolator compTransform;
    ExpectHooks(compTransform, v, {{&compTransform.splineData.index, &compTransform.basisData.index}, {}, {}});
    NiBlendFloatInterpolator blend;
    // The blend float class is expected to report no member in any group.
    ExpectHooks(blend, v, {});
}

} // namespace
