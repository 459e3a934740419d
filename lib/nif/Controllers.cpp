/*
 * Gives every controller its Fields walk. Each walk first calls its base's walk, so the
 * NiTimeController fields always come first, then the interpolator reference for
 * single-interpolator controllers, then the class's own fields. The order of the calls is the
 * stored order: moving or dropping a call changes the file layout for reading and writing at once.
 * Controllers that derive from NiTimeController or NiInterpController directly skip the single
 * interpolator and store their own references instead.
 */
#include "Controllers.hpp"

template <class IO> void NiTimeController::Fields(IO& io) {
    io.Ref(nextController);
    io.Value(flags);
    io.Value(frequency);
    io.Value(phase);
    io.Value(startTime);
    io.Value(stopTime);
    io.Ptr(target);
}
NI_FIELDS_IMPL(NiTimeController)

template <class IO> void NiSingleInterpController::Fields(IO& io) {
    NiTimeController::Fields(io);
    // Files up to 10.1.0.103 keep no interpolator.
    if (CollectingWalk<IO> || io.Version().AtLeast(NiVersion::V10_1_0_104))
        io.Ref(interpolator);
}
NI_FIELDS_IMPL(NiSingleInterpController)

template <class IO> void NiPoint3InterpController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(targetColor);
}
NI_FIELDS_IMPL(NiPoint3InterpController)

template <class IO> void NiRollController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Ref(data);
}
NI_FIELDS_IMPL(NiRollController)

template <class IO> void NiFloatExtraDataController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.String(extraDataName);
}
NI_FIELDS_IMPL(NiFloatExtraDataController)

template <class IO> void NiFlipController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(textureSlot);
    io.Refs(sources);
}
NI_FIELDS_IMPL(NiFlipController)

template <class IO> void NiTextureTransformController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(shaderMap);
    io.Value(textureSlot);
    io.Value(operation);
}
NI_FIELDS_IMPL(NiTextureTransformController)

template <class IO> void BSLightingShaderPropertyColorController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(controlledType);
}
NI_FIELDS_IMPL(BSLightingShaderPropertyColorController)

template <class IO> void BSLightingShaderPropertyFloatController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(controlledType);
}
NI_FIELDS_IMPL(BSLightingShaderPropertyFloatController)

template <class IO> void BSLightingShaderPropertyUShortController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(controlledType);
}
NI_FIELDS_IMPL(BSLightingShaderPropertyUShortController)

template <class IO> void BSEffectShaderPropertyColorController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(controlledType);
}
NI_FIELDS_IMPL(BSEffectShaderPropertyColorController)

template <class IO> void BSEffectShaderPropertyFloatController::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.Value(controlledType);
}
NI_FIELDS_IMPL(BSEffectShaderPropertyFloatController)

template <class IO> void NiGeomMorpherController::Fields(IO& io) {
    // Built on NiTimeController alone, so no single interpolator follows the base fields; each
    // morph's interpolator sits in the weight list instead.
    NiTimeController::Fields(io);
    io.Value(extraFlags);
    io.Ref(data);
    io.Value(alwaysUpdate);
    // The count is walked first so that, on reading, it sizes the weight list that follows.
    io.Value(numInterpolators);
    // Each entry is one interpolator reference and one float weight, in that order.
    io.List(interpolatorWeights, numInterpolators, MorphWeight::MinSize, [&](MorphWeight& w) {
        io.Ref(w.interpolator);
        io.Value(w.weight);
    });
}
NI_FIELDS_IMPL(NiGeomMorpherController)

template <class IO> void NiMultiTargetTransformController::Fields(IO& io) {
    NiTimeController::Fields(io);
    // The extra targets are a slot list, so empty entries keep their positions when written.
    io.Ptrs(extraTargets);
}
NI_FIELDS_IMPL(NiMultiTargetTransformController)

template <class IO> void NiLookAtController::Fields(IO& io) {
    NiTimeController::Fields(io);
    io.Value(lookAtFlags);
    // The looked-at node is walked as a Ptr, like the base target, after the flags.
    io.Ptr(lookAt);
}
NI_FIELDS_IMPL(NiLookAtController)

template <class IO> void NiPathController::Fields(IO& io) {
    NiTimeController::Fields(io);
    io.Value(pathFlags);
    io.Value(bankDirection);
    io.Value(maxBankAngle);
    io.Value(smoothing);
    io.Value(followAxis);
    // Two data references close the record: the positions of the path, then its percentages.
    io.Ref(pathData);
    io.Ref(percentData);
}
NI_FIELDS_IMPL(NiPathController)

template <class IO> void NiUVController::Fields(IO& io) {
    NiTimeController::Fields(io);
    io.Value(uvFlags);
    io.Ref(data);
}
NI_FIELDS_IMPL(NiUVController)

template <class IO> void BSFrustumFOVController::Fields(IO& io) {
    NiTimeController::Fields(io);
    // Derived from NiTimeController directly, so this interpolator is stored at every version,
    // unlike the version-gated one of the single-interpolator walk.
    io.Ref(interpolator);
}
NI_FIELDS_IMPL(BSFrustumFOVController)

template <class IO> void BSLagBoneController::Fields(IO& io) {
    NiTimeController::Fields(io);
    io.Value(linearVelocity);
    io.Value(linearRotation);
    io.Value(maximumDistance);
}
NI_FIELDS_IMPL(BSLagBoneController)

template <class IO> void BSProceduralLightningController::Fields(IO& io) {
    // Nine interpolator references come first, then the scalar settings, then the shader property
    // reference last.
    NiTimeController::Fields(io);
    io.Ref(generationInterpolator);
    io.Ref(mutationInterpolator);
    io.Ref(subdivisionInterpolator);
    io.Ref(numBranchesInterpolator);
    io.Ref(numBranchesVarInterpolator);
    io.Ref(lengthInterpolator);
    io.Ref(lengthVarInterpolator);
    io.Ref(widthInterpolator);
    io.Ref(arcOffsetInterpolator);
    io.Value(subdivisions);
    io.Value(numBranches);
    io.Value(numBranchesVariation);
    io.Value(length);
    io.Value(lengthVariation);
    io.Value(width);
    io.Value(childWidthMult);
    io.Value(arcOffset);
    io.Value(fadeMainBolt);
    io.Value(fadeChildBolts);
    io.Value(animateArcOffset);
    io.Ref(shaderProperty);
}
NI_FIELDS_IMPL(BSProceduralLightningController)

template <class IO> void NiBoneLODController::Fields(IO& io) {
    NiTimeController::Fields(io);
    io.Value(lod);
    io.Value(numLODs);
    // numNodeGroups is walked before the groups it sizes.
    io.Value(numNodeGroups);
    // Each group is at least its 4-byte count on disk.
    io.List(nodeGroups, numNodeGroups, sizeof(uint32_t), [&](BoneNodeGroup& group) { io.Ptrs(group); });
}
NI_FIELDS_IMPL(NiBoneLODController)
