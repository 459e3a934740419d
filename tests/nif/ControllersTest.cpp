/*
 * Checks the controller block family. Every class is round-tripped from a shared base part plus a
 * class-specific tail, under Skyrim streams 83 and 100 and an old file version that stores no
 * interpolator reference. Further tests check field values after reading, defaults of
 * default-built blocks, and reads that fail when a count exceeds the remaining bytes. The last
 * test checks which index fields each class reports as child refs, pointer refs and string refs
 * through fixture::ExpectHooks.
 */
#include "Controllers.hpp"
#include "BlockChecks.hpp"
#include "PartBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::Bytes;
using fixture::ControllerPart;
using fixture::SingleInterpPart;
using fixture::Trip;

// Files up to 10.1.0.103 keep no interpolator reference.
const NiFileVersion Old = fixture::Version(NiVersion::V10_1_0_103, 0, 0);

TEST(Controllers, EveryClassRoundTripsUnderEveryLayout) {
    struct Case {
        const char* name;
        fixture::TripFn trip;
        std::function<Bytes(const NiFileVersion&)> tail; // after the controller's base part
        // True selects SingleInterpPart, whose bytes end in an interpolator reference where the
        // version has one; false selects ControllerPart for classes without a single interpolator.
        bool singleInterp = true;
    };
    // Tail for classes that add nothing after the base part.
    auto nothing = [](auto&) { return Bytes(); };
    // The shader-property controllers add one u32 after the base; 7 is an arbitrary test value.
    auto controlledType = [](auto&) { return Bytes().u32(7); };
    const std::vector<Case> cases = {
        {"keyframe", Trip<NiKeyframeController>(), nothing},
        {"transform", Trip<NiTransformController>(), nothing},
        {"roll", Trip<NiRollController>(), [](auto&) { return Bytes().i32(8); }},
        {"refraction fire period", Trip<BSRefractionFirePeriodController>(), nothing},
        {"visibility", Trip<NiVisController>(), nothing},
        {"material colour", Trip<NiMaterialColorController>(), [](auto&) { return Bytes().u16(1); }},
        {"light colour", Trip<NiLightColorController>(), [](auto&) { return Bytes().u16(2); }},
        {"float extra data", Trip<NiFloatExtraDataController>(),
         [](auto& v) { return v.AtLeast(NiVersion::V20_1_0_1) ? Bytes().i32(3) : Bytes().str4("Scale"); }},
        {"alpha", Trip<NiAlphaController>(), nothing},
        {"alpha test ref", Trip<BSNiAlphaPropertyTestRefController>(), nothing},
        {"light dimmer", Trip<NiLightDimmerController>(), nothing},
        {"light radius", Trip<NiLightRadiusController>(), nothing},
        {"refraction strength", Trip<BSRefractionStrengthController>(), nothing},
        {"emittance", Trip<BSMaterialEmittanceMultController>(), nothing},
        {"flip", Trip<NiFlipController>(), [](auto&) { return Bytes().u32(4).u32(2).i32(10).i32(11); }},
        {"texture transform", Trip<NiTextureTransformController>(), [](auto&) { return Bytes().u8(1).u32(2).u32(3); }},
        {"lighting colour", Trip<BSLightingShaderPropertyColorController>(), controlledType},
        {"lighting float", Trip<BSLightingShaderPropertyFloatController>(), controlledType},
        {"lighting ushort", Trip<BSLightingShaderPropertyUShortController>(), controlledType},
        {"effect colour", Trip<BSEffectShaderPropertyColorController>(), controlledType},
        {"effect float", Trip<BSEffectShaderPropertyFloatController>(), controlledType},
        {"geometry morpher", Trip<NiGeomMorpherController>(),
         [](auto&) { return Bytes().u16(1).i32(2).u8(1).u32(2).i32(3).f32(0.5f).i32(4).f32(1); }, false},
        {"multi-target, empty slots kept", Trip<NiMultiTargetTransformController>(),
         [](auto&) { return Bytes().u16(3).i32(1).i32(-1).i32(2); }, false},
        {"look at", Trip<NiLookAtController>(), [](auto&) { return Bytes().u16(1).i32(2); }, false},
        {"path", Trip<NiPathController>(),
         [](auto&) {
             return Bytes().u16(1).u32(2).floats({0.5f, 0.25f}).u16(3).i32(4).i32(5);
         },
         false},
        {"uv", Trip<NiUVController>(), [](auto&) { return Bytes().u16(1).i32(2); }, false},
        {"frustum fov", Trip<BSFrustumFOVController>(), [](auto&) { return Bytes().i32(3); }, false},
        {"lag bone", Trip<BSLagBoneController>(),
         [](auto&) {
             // The lag-bone tail is three floats with no references, matching the hook test, where
             // it reports only nextController and target.
             return Bytes().floats({1, 2, 3});
         },
         false},
        {"procedural lightning", Trip<BSProceduralLightningController>(),
         [](auto&) {
             Bytes b;
             for (int i = 0; i < 9; ++i)
                 b.i32(10 + i);
             return b.u16(1).u16(2).u16(3).floats({1, 2, 3, 4, 5}).u8(1).u8(0).u8(2).i32(30);
         },
         false},
        {"bone LOD", Trip<NiBoneLODController>(),
         [](auto&) { return Bytes().u32(1).u32(3).u32(2).u32(1).i32(5).u32(2).i32(6).i32(7); }, false},
        {"bs bone LOD", Trip<NiBSBoneLODController>(), [](auto&) { return Bytes().u32(0).u32(0).u32(0); }, false},
    };
    // Old has no interpolator field, so the same tails must also round-trip behind a 26-byte base
    // instead of a 30-byte one.
    for (const NiFileVersion& v : {fixture::Skyrim(83), fixture::Skyrim(100), Old}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + v.GetInfoText());
            // Bytes(base) copies the base so that appending the tail does not change it between
            // cases.
            const Bytes base = c.singleInterp ? SingleInterpPart(v) : ControllerPart();
            c.trip(Bytes(base).append(c.tail(v)), v);
        }
    }
}

TEST(Controllers, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    // In the Skyrim layout the base is 30 bytes: a 4-byte next-controller reference, 2-byte flags,
    // and six 4-byte fields that include frequency, start, stop, target and, last, the
    // interpolator (12 here).
    const Bytes keyframeBytes = SingleInterpPart(v, 12);
    ASSERT_EQ(keyframeBytes.size(), 30u);
    const auto transform = fixture::RoundTrip<NiTransformController>(keyframeBytes, v);
    EXPECT_EQ(transform->nextController.index, 4);
    EXPECT_EQ(transform->flags, 0x48);
    EXPECT_EQ(transform->frequency, 1.0f);
    EXPECT_EQ(transform->startTime, 0.5f);
    EXPECT_EQ(transform->stopTime, 2.0f);
    EXPECT_EQ(transform->target.index, 6);
    EXPECT_EQ(transform->interpolator.index, 12);
    // The clone must keep its type name and write exactly the bytes that were read.
    const auto clone = transform->Clone();
    EXPECT_STREQ(clone->GetBlockTypeName(), "NiTransformController");
    EXPECT_EQ(fixture::Write(*clone, v), keyframeBytes.str());

    // 26 bytes in an old file, and no interpolator.
    ASSERT_EQ(SingleInterpPart(Old).size(), 26u);
    // The interpolator keeps its default of -1 because the old layout has no field for it.
    EXPECT_EQ(fixture::RoundTrip<NiKeyframeController>(SingleInterpPart(Old), Old)->interpolator.index, -1);

    // Morpher tail: extra flags 3, data reference 2, alwaysUpdate 1, then one interpolator-weight
    // pair of reference 9 and weight 0.25.
    const auto morpher = fixture::RoundTrip<NiGeomMorpherController>(
        Bytes(ControllerPart()).u16(3).i32(2).u8(1).u32(1).i32(9).f32(0.25f), v);
    EXPECT_EQ(morpher->extraFlags, 3);
    EXPECT_EQ(morpher->data.index, 2);
    EXPECT_EQ(morpher->alwaysUpdate, 1);
    ASSERT_EQ(morpher->interpolatorWeights.size(), 1u);
    EXPECT_EQ(morpher->interpolatorWeights[0].interpolator.index, 9);
    EXPECT_EQ(morpher->interpolatorWeights[0].weight, 0.25f);
    // With no weights the written block is 37 bytes: 11 tail bytes (2 + 4 + 1 + 4) after a 26-byte
    // ControllerPart.
    EXPECT_EQ(fixture::Write(
                  *fixture::Read<NiGeomMorpherController>(Bytes(ControllerPart()).u16(0).i32(-1).u8(0).u32(0), v), v)
                  .size(),
              37u);

    // Groups follow the group count, not the LOD count.
    const auto lod = fixture::RoundTrip<NiBoneLODController>(
        Bytes(ControllerPart()).u32(1).u32(3).u32(2).u32(1).i32(5).u32(2).i32(6).i32(7), v);
    // The tail is u32 1, then numLODs 3, then a group count of 2; each group follows as its own
    // count and indices, (5) and (6, 7), so only two groups are read whatever numLODs says.
    EXPECT_EQ(lod->numLODs, 3u);
    ASSERT_EQ(lod->nodeGroups.size(), 2u);
    EXPECT_EQ(lod->nodeGroups[1].GetIndices(), (std::vector<int>{6, 7}));

    // Three sources are read, including a -1 between 10 and 11; read-only, because the written
    // bytes differ on purpose.
    const auto flip =
        fixture::Read<NiFlipController>(Bytes(SingleInterpPart(v)).u32(4).u32(3).i32(10).i32(-1).i32(11), v);
    EXPECT_EQ(flip->textureSlot, 4u);
    EXPECT_EQ(fixture::Write(*flip, v), Bytes(SingleInterpPart(v)).u32(4).u32(2).i32(10).i32(11).str())
        << "an empty source is dropped and the count lowered";

    const auto lightning = fixture::RoundTrip<BSProceduralLightningController>(Bytes(ControllerPart())
                                                                                   .i32(10)
                                                                                   .i32(11)
                                                                                   .i32(12)
                                                                                   .i32(13)
                                                                                   .i32(14)
                                                                                   .i32(15)
                                                                                   .i32(16)
                                                                                   .i32(17)
                                                                                   .i32(18)
                                                                                   .u16(1)
                                                                                   .u16(2)
                                                                                   .u16(3)
                                                                                   .floats({1, 2, 3, 4, 5})
                                                                                   .u8(1)
                                                                                   .u8(0)
                                                                                   .u8(2)
                                                                                   .i32(30),
                                                                               v);
    EXPECT_EQ(lightning->arcOffsetInterpolator.index, 18);
    EXPECT_EQ(lightning->numBranchesVariation, 3);
    EXPECT_EQ(lightning->arcOffset, 5.0f);
    EXPECT_EQ(lightning->animateArcOffset, 2);
    EXPECT_EQ(lightning->shaderProperty.index, 30);
}

// Unlike the flip controller, -1 slots survive here at their original positions, so the extra
// targets come back as written.
TEST(Controllers, MultiTargetKeepsEmptySlotsInPlace) {
    const NiFileVersion v = fixture::Skyrim(83);
    const auto multi =
        fixture::RoundTrip<NiMultiTargetTransformController>(Bytes(ControllerPart()).u16(3).i32(-1).i32(8).i32(-1), v);
    EXPECT_EQ(multi->GetExtraTargets().GetIndices(), (std::vector<int>{-1, 8, -1}));
}

TEST(Controllers, Defaults) {
    // A default-built controller has flags 0x000C, frequency 1 and both references at -1, the
    // empty value.
    const NiTransformController transform{};
    EXPECT_EQ(transform.flags, 0x000C);
    EXPECT_EQ(transform.frequency, 1.0f);
    EXPECT_EQ(transform.target.index, -1);
    EXPECT_EQ(transform.interpolator.index, -1);
    EXPECT_EQ(NiPathController{}.bankDirection, 1u);
    // The abstract single-interpolator base reports NiUnknown as its type name.
    EXPECT_STREQ(NiSingleInterpController{}.GetBlockTypeName(), "NiUnknown");
}

TEST(Controllers, ACountBeyondTheBytesFailsTheRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    NiGeomMorpherController morph;
    // 0x10000000 weight pairs at 8 bytes each would need about 2 GiB, far beyond the given bytes,
    // so the read must fail.
    fixture::ExpectReadFails(morph, Bytes(ControllerPart()).u16(0).i32(-1).u8(0).u32(0x10000000), v);
    NiBoneLODController lod;
    // 0xFFFFFFFF node groups likewise cannot fit in the remaining bytes.
    fixture::ExpectReadFails(lod, Bytes(ControllerPart()).u32(0).u32(0).u32(0xFFFFFFFF), v);
}

TEST(Controllers, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(100);
    using fixture::ExpectHooks;

    NiTransformController transform;
    // A Hooks value lists child-reference indices, then pointer-reference indices, then string
    // handles, in that order.
    const fixture::Hooks base = {
        {&transform.nextController.index, &transform.interpolator.index}, {&transform.target.index}, {}};
    ExpectHooks(transform, v, base);
    ExpectHooks(transform, Old, base); // the interpolator also where the file has none

    NiRollController roll;
    ExpectHooks(roll, v,
                {{&roll.nextController.index, &roll.interpolator.index, &roll.data.index}, {&roll.target.index}, {}});
    NiFloatExtraDataController extra;
    ExpectHooks(
        extra, v,
        {{&extra.nextController.index, &extra.interpolator.index}, {&extra.target.index}, {&extra.extraDataName}});
    NiFlipController flip;
    flip.sources.SetIndices({3, 4});
    // Each flip source is a child reference, in order after the interpolator.
    ExpectHooks(flip, v,
                {{&flip.nextController.index, &flip.interpolator.index, &flip.sources.Refs()[0].index,
                  &flip.sources.Refs()[1].index},
                 {&flip.target.index},
                 {}});
    NiGeomMorpherController morph;
    morph.interpolatorWeights.resize(2);
    // The morpher reports no interpolator field of its own; each weight's interpolator is a child
    // reference instead.
    ExpectHooks(morph, v,
                {{&morph.nextController.index, &morph.data.index, &morph.interpolatorWeights[0].interpolator.index,
                  &morph.interpolatorWeights[1].interpolator.index},
                 {&morph.target.index},
                 {}});
    NiMultiTargetTransformController multi;
    multi.extraTargets.SetIndices({5, 6});
    // Extra targets are pointer references next to the target, not child references.
    ExpectHooks(multi, v,
                {{&multi.nextController.index},
                 {&multi.target.index, &multi.extraTargets.Refs()[0].index, &multi.extraTargets.Refs()[1].index},
                 {}});
    NiLookAtController look;
    // lookAt is a pointer reference, like target.
    ExpectHooks(look, v, {{&look.nextController.index}, {&look.target.index, &look.lookAt.index}, {}});
    NiPathController path;
    ExpectHooks(
        path, v,
        {{&path.nextController.index, &path.pathData.index, &path.percentData.index}, {&path.target.index}, {}});
    NiUVController uv;
    ExpectHooks(uv, v, {{&uv.nextController.index, &uv.data.index}, {&uv.target.index}, {}});
    BSFrustumFOVController fov;
    ExpectHooks(fov, v, {{&fov.nextController.index, &fov.interpolator.index}, {&fov.target.index}, {}});
    BSLagBoneController lag;
    ExpectHooks(lag, v, {{&lag.nextController.index}, {&lag.target.index}, {}});
    BSProceduralLightningController lightning;
    ExpectHooks(
        lightning, v,
        {{&lightning.nextController.index, &lightning.generationInterpolator.index,
          &lightning.mutationInterpolator.index, &lightning.subdivisionInterpolator.index,
          &lightning.numBranchesInterpolator.index, &lightning.numBranchesVarInterpolator.index,
          &lightning.lengthInterpolator.index, &lightning.lengthVarInterpolator.index,
          &lightning.widthInterpolator.index, &lightning.arcOffsetInterpolator.index, &lightning.shaderProperty.index},
         {&lightning.target.index},
         {}});
    NiBSBoneLODController lod;
    lod.nodeGroups.resize(2);
    lod.nodeGroups[0].SetIndices({1});
    lod.nodeGroups[1].SetIndices({2, 3});
    // Node-group entries of every group are pointer references, in group order.
    ExpectHooks(lod, v,
                {{&lod.nextController.index},
                 {&lod.target.index, &lod.nodeGroups[0].Refs()[0].index, &lod.nodeGroups[1].Refs()[0].index,
                  &lod.nodeGroups[1].Refs()[1].index},
                 {}});
}

} // namespace
