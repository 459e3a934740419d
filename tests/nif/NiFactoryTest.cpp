/*
 * The block factory registry is checked against the fixed list of block-type names above. The
 * registration table must hold every name in that order. Each row with an add function must have a
 * factory that makes fresh objects reporting the row's name, and their clones must report it too.
 * Lookups are exact, so near spellings, wrong case, a trailing space and the empty string find
 * nothing. Registering a second class under a name already taken leaves the first factory in
 * place, which the two test types at the end show through the class of a created block.
 */
#include "NiFactory.hpp"

#include <gtest/gtest.h>

namespace {

// Every registered block-type name, in registration order.
const std::vector<std::string> RegisteredNames = {
        "NiNode", "BSFadeNode", "BSValueNode", "BSLeafAnimNode", "BSTreeNode", "BSOrderedNode", "BSMultiBoundNode",
        "BSDebrisNode", "BSBlastNode", "BSDamageStage", "NiBone", "NiSortAdjustNode", "NiRangeLODData",
        "NiScreenLODData", "NiLODNode", "NiBillboardNode", "NiSwitchNode", "NiSequenceStreamHelper", "NiPalette",
        "NiPersistentSrcTextureRendererData", "NiPixelData", "NiSourceTexture", "NiSourceCubeMap", "NiTextureEffect",
        "NiAmbientLight", "NiDirectionalLight", "NiPointLight", "NiSpotLight", "NiAdditionalGeometryData",
        "BSPackedAdditionalGeometryData", "NiTriShape", "NiTriShapeData", "NiTriStrips", "NiTriStripsData",
        "NiLines", "NiLinesData", "NiScreenElements", "NiScreenElementsData", "BSLODTriShape", "BSSegmentedTriShape",
        "BSTriShape", "BSSubIndexTriShape", "BSMeshLODTriShape", "BSDynamicTriShape", "NiSkinInstance",
        "BSDismemberSkinInstance", "NiSkinData", "NiSkinPartition", "BSSkin::Instance", "BSSkin::BoneData",
        "NiShadeProperty", "NiSpecularProperty", "NiTexturingProperty", "NiVertexColorProperty", "NiDitherProperty",
        "NiFogProperty", "NiWireframeProperty", "NiZBufferProperty", "WaterShaderProperty", "HairShaderProperty",
        "DistantLODShaderProperty", "BSDistantTreeShaderProperty", "TallGrassShaderProperty",
        "VolumetricFogShaderProperty", "SkyShaderProperty", "TileShaderProperty", "BSShaderPPLightingProperty",
        "Lighting30ShaderProperty", "BSLightingShaderProperty", "BSEffectShaderProperty", "BSWaterShaderProperty",
        "BSSkyShaderProperty", "NiAlphaProperty", "NiMaterialProperty", "NiStencilProperty", "BSShaderTextureSet",
        "BSMasterParticleSystem", "NiParticleSystem", "NiMeshParticleSystem", "BSStripParticleSystem", "NiParticles",
        "NiAutoNormalParticles", "NiParticleMeshes", "NiRotatingParticles", "NiParticlesData",
        "NiAutoNormalParticlesData", "NiRotatingParticlesData", "NiParticleMeshesData", "NiPSysData",
        "NiMeshPSysData", "BSStripPSysData", "NiPSysEmitterCtlrData", "NiCamera", "BSPSysStripUpdateModifier",
        "NiPSysAgeDeathModifier", "BSPSysLODModifier", "NiPSysSpawnModifier", "BSPSysSimpleColorModifier",
        "NiPSysRotationModifier", "BSPSysScaleModifier", "NiPSysGravityModifier", "NiPSysPositionModifier",
        "NiPSysBoundUpdateModifier", "NiPSysDragModifier", "BSPSysInheritVelocityModifier", "BSPSysSubTexModifier",
        "NiPSysBombModifier", "NiColorData", "NiPSysColorModifier", "NiPSysGrowFadeModifier",
        "NiPSysMeshUpdateModifier", "NiPSysVortexFieldModifier", "NiPSysGravityFieldModifier",
        "NiPSysDragFieldModifier", "NiPSysTurbulenceFieldModifier", "NiPSysAirFieldModifier",
        "NiPSysRadialFieldModifier", "BSWindModifier", "BSPSysRecycleBoundModifier", "BSPSysHavokUpdateModifier",
        "BSParentVelocityModifier", "NiPSysSphericalCollider", "NiPSysPlanarCollider", "NiPSysColliderManager",
        "NiPSysSphereEmitter", "NiPSysCylinderEmitter", "NiPSysBoxEmitter", "BSPSysArrayEmitter",
        "NiPSysMeshEmitter", "BSLightingShaderPropertyColorController", "BSLightingShaderPropertyFloatController",
        "BSLightingShaderPropertyUShortController", "BSEffectShaderPropertyColorController",
        "BSEffectShaderPropertyFloatController", "NiLookAtController", "NiPathController", "NiPSysResetOnLoopCtlr",
        "NiUVData", "NiUVController", "BSRefractionFirePeriodController", "BSFrustumFOVController",
        "BSLagBoneController", "BSProceduralLightningController", "NiBoneLODController", "NiBSBoneLODController",
        "NiMorphData", "NiGeomMorpherController", "NiRollController", "NiMaterialColorController",
        "NiLightColorController", "NiFloatExtraDataController", "NiVisData", "NiVisController", "NiFlipController",
        "NiTextureTransformController", "NiLightDimmerController", "NiLightRadiusController", "NiAlphaController",
        "BSNiAlphaPropertyTestRefController", "NiKeyframeController", "NiTransformController",
        "BSMaterialEmittanceMultController", "BSRefractionStrengthController", "NiMultiTargetTransformController",
        "NiPSysModifierActiveCtlr", "NiPSysEmitterLifeSpanCtlr", "NiPSysEmitterSpeedCtlr",
        "NiPSysEmitterInitialRadiusCtlr", "NiPSysEmitterDeclinationCtlr", "NiPSysGravityStrengthCtlr",
        "NiPSysEmitterDeclinationVarCtlr", "NiPSysFieldMagnitudeCtlr", "NiPSysFieldAttenuationCtlr",
        "NiPSysFieldMaxDistanceCtlr", "NiPSysAirFieldAirFrictionCtlr", "NiPSysAirFieldInheritVelocityCtlr",
        "NiPSysAirFieldSpreadCtlr", "NiPSysInitialRotSpeedCtlr", "NiPSysInitialRotSpeedVarCtlr",
        "NiPSysInitialRotAngleCtlr", "NiPSysInitialRotAngleVarCtlr", "NiPSysEmitterPlanarAngleCtlr",
        "NiPSysEmitterPlanarAngleVarCtlr", "NiPSysEmitterCtlr", "BSPSysMultiTargetEmitterCtlr",
        "NiControllerManager", "NiSequence", "BSAnimNote", "BSAnimNotes", "NiStringPalette", "NiControllerSequence",
        "NiDefaultAVObjectPalette", "NiBSplineData", "NiBSplineBasisData", "NiBSplineCompFloatInterpolator",
        "NiBSplineCompPoint3Interpolator", "NiBSplineTransformInterpolator", "NiBSplineCompTransformInterpolator",
        "NiBlendBoolInterpolator", "NiBlendFloatInterpolator", "NiBlendPoint3Interpolator",
        "NiBlendTransformInterpolator", "NiBoolInterpolator", "NiBoolTimelineInterpolator", "NiFloatInterpolator",
        "NiTransformInterpolator", "BSRotAccumTransfInterpolator", "NiPoint3Interpolator", "NiPathInterpolator",
        "NiLookAtInterpolator", "BSTreadTransfInterpolator", "NiPSysUpdateCtlr", "NiKeyframeData", "NiTransformData",
        "NiPosData", "NiBoolData", "NiFloatData", "NiBinaryExtraData", "NiFloatExtraData", "NiFloatsExtraData",
        "NiStringExtraData", "NiStringsExtraData", "NiBooleanExtraData", "NiIntegerExtraData", "NiIntegersExtraData",
        "NiVectorExtraData", "NiColorExtraData", "BSXFlags", "BSWArray", "BSPositionData", "BSEyeCenterExtraData",
        "BSPackedCombinedSharedGeomDataExtra", "BSInvMarker", "BSFurnitureMarkerNode",
        "BSDecalPlacementVectorExtraData", "BSBehaviorGraphExtraData", "BSBound", "BSBoneLODExtraData",
        "NiTextKeyExtraData", "BSDistantObjectLargeRefExtraData", "BSClothExtraData", "BSConnectPoint::Parents",
        "BSConnectPoint::Children", "BSMultiBound", "BSMultiBoundOBB", "BSMultiBoundAABB", "BSMultiBoundSphere",
        "NiCollisionObject", "NiCollisionData", "bhkCollisionObject", "bhkNPCollisionObject", "bhkPCollisionObject",
        "bhkSPCollisionObject", "bhkBlendCollisionObject", "bhkPhysicsSystem", "bhkRagdollSystem",
        "bhkBlendController", "bhkPlaneShape", "bhkMultiSphereShape", "bhkConvexListShape", "bhkConvexVerticesShape",
        "bhkBoxShape", "bhkSphereShape", "bhkTransformShape", "bhkConvexTransformShape", "bhkCapsuleShape",
        "bhkNiTriStripsShape", "bhkListShape", "hkPackedNiTriStripsData", "bhkPackedNiTriStripsShape",
        "bhkLiquidAction", "bhkOrientHingedBodyAction", "bhkSimpleShapePhantom", "bhkAabbPhantom",
        "bhkHingeConstraint", "bhkLimitedHingeConstraint", "bhkRagdollConstraint", "bhkBreakableConstraint",
        "bhkStiffSpringConstraint", "bhkPrismaticConstraint", "bhkMalleableConstraint", "bhkBallAndSocketConstraint",
        "bhkBallSocketConstraintChain", "bhkRigidBody", "bhkRigidBodyT", "bhkCompressedMeshShape",
        "bhkCompressedMeshShapeData", "bhkMoppBvTreeShape", "bhkPoseArray", "bhkRagdollTemplate",
        "bhkRagdollTemplateData",
};

TEST(BlockFactoryRegistry, TableHoldsEveryNameOnceInOrder) {
    // Names are copied out of the table as strings so the whole sequence, order included, can be
    // compared with the list in one step.
    std::vector<std::string> table;
    for (const NiRegistration& row : RegistrationTable())
        table.emplace_back(row.name);
    // Any name added, removed or moved in the table makes this fail, so the list has to change
    // together with the table.
    EXPECT_EQ(table, RegisteredNames);
    std::set<std::string> unique(table.begin(), table.end());
    // A set drops repeats, so this pins the number of distinct names at 291.
    EXPECT_EQ(unique.size(), 291u);
}

TEST(BlockFactoryRegistry, EveryFactoryMakesItsOwnClass) {
    const BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    for (const NiRegistration& row : RegistrationTable()) {
        // Each row's name is looked up exactly as the table spells it.
        const auto factory = registry.Find(std::string(row.name));
        // A row without an add function must have no factory and a row with one must have a
        // factory; the row's name is printed when the two disagree.
        ASSERT_EQ(factory != nullptr, row.add != nullptr) << row.name;
        if (!factory)
            continue;
        // Two calls are made so the test can tell that each call makes a new object rather than
        // handing back the same one.
        const auto a = factory->CreateEmpty();
        const auto b = factory->CreateEmpty();
        // The new block names itself after the row it was registered from.
        EXPECT_EQ(a->GetBlockTypeName(), row.name);
        EXPECT_NE(a.get(), b.get());
        // Clone is a virtual call on the block, and its result must still report the row's name.
        EXPECT_EQ(a->Clone()->GetBlockTypeName(), row.name) << "a clone keeps its class";
    }
}

TEST(BlockFactoryRegistry, NamesWithoutFactory) {
    const BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    // None of these is registered: names close to registered ones, NiHeader and NiUnknown, a
    // registered name with a trailing space or in lower case, and the empty string.
    for (const char* name : {"BSFurnitureMarker", "BSRangeNode", "bhkNiCollisionObject", "NiHeader", "NiUnknown",
                              "NiNode ", "ninode", "BSSkinInstance", ""})
        EXPECT_EQ(registry.Find(name), nullptr) << name;
}

// The two test types share one block-type name and differ in class and in SecondDuplicate's Clone
// override, so HasType on a created block tells which registration was kept.
struct FirstDuplicate : NiObject {
    static constexpr const char* BlockTypeName = "TestDuplicate";
};
struct SecondDuplicate : NiObject {
    static constexpr const char* BlockTypeName = "TestDuplicate";
    std::unique_ptr<NiObject> Clone() const override { return std::make_unique<SecondDuplicate>(); }
};

TEST(BlockFactoryRegistry, ASecondRegistrationKeepsTheFirst) {
    // Both registrations go into the one shared registry instance that the other tests also use.
    BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    registry.Register<FirstDuplicate>();
    // A second Register under the same name must not replace the first.
    registry.Register<SecondDuplicate>();
    // Find yields whichever factory was kept for the name, and CreateEmpty makes a block from it.
    const auto block = registry.Find("TestDuplicate")->CreateEmpty();
    // The block must be of the first class and not the second.
    EXPECT_TRUE(block->HasType<FirstDuplicate>());
    EXPECT_FALSE(block->HasType<SecondDuplicate>());
}

} // namespace
