/*
 * Declares the controller blocks and their stored fields, whose walks live in the matching source
 * file. Classes marked NI_BLOCK have fields and a walk of their own; NI_BASE_BLOCK classes have a
 * walk but no type name; NI_NAMED classes declare no fields, so they are stored exactly as their
 * parent. Empty classes such as NiInterpController add no fields, so whatever derives from them
 * takes the layout of the class above. Two helper list types adjust how references are written:
 * slot lists that keep empty entries, and bone groups held by value in a vector.
 */
#pragma once

// Time controllers: the blocks that animate a scene object. Every controller
// of the library derives from NiTimeController; those driven by one
// interpolator from NiSingleInterpController. They are carried, never run.

#include "Interpolators.hpp"
#include "Nodes.hpp"

#include <vector>

// Forward declarations suffice, since these types appear here only as reference targets.
class NiFloatData;
class NiMorphData;
class NiPosData;
class NiUVData;
class NiSourceTexture;
class BSShaderProperty;

// True for the walk of the collecting hooks: a few references are reported
// whatever the version stores, so renumbering keeps them right in memory for
// a later save under another layout.
template <class IO> inline constexpr bool CollectingWalk = !IO::Reading && !IO::Writing;

class NiTimeController : public NiObject {
    NI_BASE_BLOCK(NiTimeController)
public:
    // Another controller, by block index; it is walked as a Ref, while the target below is walked
    // as a Ptr.
    BlockIndexRef<NiTimeController> nextController;
    // Defaults for a new controller: flags 0x000C, frequency 1, with phase and the time range at
    // zero.
    uint16_t flags = 0x000C;
    float frequency = 1.0f;
    float phase = 0.0f;
    float startTime = 0.0f;
    float stopTime = 0.0f;
    BlockIndexRef<NiObjectNET> target;
};

// Adds no fields and no walk; a class derived from it walks NiTimeController's fields unless it
// defines its own walk.
class NiInterpController : public NiTimeController {};

class NiSingleInterpController : public NiInterpController {
    NI_BASE_BLOCK(NiSingleInterpController)
public:
    BlockIndexRef<NiInterpolator> interpolator;
};

// Like the next two classes, an empty layer: its subclasses store exactly the single-interpolator
// fields plus their own.
class NiFloatInterpController : public NiSingleInterpController {};

class NiBoolInterpController : public NiSingleInterpController {};

class NiPoint3InterpController : public NiSingleInterpController {
    NI_BASE_BLOCK(NiPoint3InterpController)
public:
    uint16_t targetColor = 0;
};

class NiExtraDataController : public NiSingleInterpController {};

// Stored as NiSingleInterpController alone, with only its type name its own.
class NiKeyframeController : public NiSingleInterpController {
    NI_NAMED(NiKeyframeController, "NiKeyframeController")
};

// Same layout again under another type name.
class NiTransformController : public NiKeyframeController {
    NI_NAMED(NiTransformController, "NiTransformController")
};

class NiRollController : public NiSingleInterpController {
    NI_BLOCK(NiRollController, "NiRollController")
public:
    // Walked after the interpolator reference.
    BlockIndexRef<NiFloatData> data;
};

class BSRefractionFirePeriodController : public NiSingleInterpController {
    NI_NAMED(BSRefractionFirePeriodController, "BSRefractionFirePeriodController")
};

class NiVisController : public NiBoolInterpController {
    NI_NAMED(NiVisController, "NiVisController")
};

class NiMaterialColorController : public NiPoint3InterpController {
    NI_NAMED(NiMaterialColorController, "NiMaterialColorController")
};

class NiLightColorController : public NiPoint3InterpController {
    NI_NAMED(NiLightColorController, "NiLightColorController")
};

class NiFloatExtraDataController : public NiExtraDataController {
    NI_BLOCK(NiFloatExtraDataController, "NiFloatExtraDataController")
public:
    // Walked as a string handle right after the interpolator.
    NiStringHandle extraDataName;
};

class NiAlphaController : public NiFloatInterpController {
    NI_NAMED(NiAlphaController, "NiAlphaController")
};

class BSNiAlphaPropertyTestRefController : public NiAlphaController {
    NI_NAMED(BSNiAlphaPropertyTestRefController, "BSNiAlphaPropertyTestRefController")
};

class NiLightDimmerController : public NiFloatInterpController {
    NI_NAMED(NiLightDimmerController, "NiLightDimmerController")
};

class NiLightRadiusController : public NiFloatInterpController {
    NI_NAMED(NiLightRadiusController, "NiLightRadiusController")
};

class BSRefractionStrengthController : public NiFloatInterpController {
    NI_NAMED(BSRefractionStrengthController, "BSRefractionStrengthController")
};

class BSMaterialEmittanceMultController : public NiFloatInterpController {
    NI_NAMED(BSMaterialEmittanceMultController, "BSMaterialEmittanceMultController")
};

class NiFlipController : public NiFloatInterpController {
    NI_BLOCK(NiFlipController, "NiFlipController")
public:
    BlockRefArray<NiSourceTexture>& GetSources() { return sources; }

    uint32_t textureSlot = 0;
    // Written after the slot; on reading, the list decides its own count.
    BlockRefArray<NiSourceTexture> sources;
};

class NiTextureTransformController : public NiFloatInterpController {
    NI_BLOCK(NiTextureTransformController, "NiTextureTransformController")
public:
    // The three fields are stored in this order: a byte, then two 32-bit values.
    uint8_t shaderMap = 0;
    uint32_t textureSlot = 0;
    uint32_t operation = 0;
};

class BSLightingShaderPropertyColorController : public NiFloatInterpController {
    NI_BLOCK(BSLightingShaderPropertyColorController, "BSLightingShaderPropertyColorController")
public:
    // Carried as stored; nothing here reads its value. The same holds for the controlledType
    // fields of the four classes below.
    uint32_t controlledType = 0;
};

class BSLightingShaderPropertyFloatController : public NiFloatInterpController {
    NI_BLOCK(BSLightingShaderPropertyFloatController, "BSLightingShaderPropertyFloatController")
public:
    uint32_t controlledType = 0;
};

class BSLightingShaderPropertyUShortController : public NiFloatInterpController {
    NI_BLOCK(BSLightingShaderPropertyUShortController, "BSLightingShaderPropertyUShortController")
public:
    uint32_t controlledType = 0;
};

class BSEffectShaderPropertyColorController : public NiFloatInterpController {
    NI_BLOCK(BSEffectShaderPropertyColorController, "BSEffectShaderPropertyColorController")
public:
    uint32_t controlledType = 0;
};

class BSEffectShaderPropertyFloatController : public NiFloatInterpController {
    NI_BLOCK(BSEffectShaderPropertyFloatController, "BSEffectShaderPropertyFloatController")
public:
    uint32_t controlledType = 0;
};

struct MorphWeight {
    // The least bytes one entry takes when stored: the interpolator reference plus the float
    // weight.
    static constexpr size_t MinSize = 8;

    BlockIndexRef<NiInterpolator> interpolator;
    float weight = 0.0f;
};

class NiGeomMorpherController : public NiInterpController {
    NI_BLOCK(NiGeomMorpherController, "NiGeomMorpherController")
public:
    uint16_t extraFlags = 0;
    BlockIndexRef<NiMorphData> data;
    uint8_t alwaysUpdate = 0;
    uint32_t numInterpolators = 0;
    // Sized by numInterpolators when read.
    std::vector<MorphWeight> interpolatorWeights;
};

// A 16-bit-count reference list that keeps its empty (-1) entries in place
// when written: the extra targets of a multi-target controller are matched by
// position, and real files hold empty slots among them.
template <class T> class BlockRefShortSlots : public BlockRefShortArray<T> {
public:
    // Rewrites the count from every held reference, empty ones included, before writing them: with
    // refs {3, -1, 5} the count 3 and all three entries are written, so position 2 still means
    // block 5.
    void Write(NiBlockStream& stream) override {
        // Set from the vector right before writing, so the stored count always matches the entries
        // that follow.
        this->count = int32_t(this->Refs().size());
        this->WriteCount(stream);
        for (auto& r : this->Refs())
            r.Write(stream);
    }
};

class NiMultiTargetTransformController : public NiInterpController {
    NI_BLOCK(NiMultiTargetTransformController, "NiMultiTargetTransformController")
public:
    BlockRefShortSlots<NiAVObject>& GetExtraTargets() { return extraTargets; }

    // Matched to targets by position, which is why empty slots must survive a save.
    BlockRefShortSlots<NiAVObject> extraTargets;
};

class NiLookAtController : public NiTimeController {
    NI_BLOCK(NiLookAtController, "NiLookAtController")
public:
    uint16_t lookAtFlags = 0;
    BlockIndexRef<NiNode> lookAt;
};

class NiPathController : public NiTimeController {
    NI_BLOCK(NiPathController, "NiPathController")
public:
    uint16_t pathFlags = 0;
    // A new path controller starts with a bank direction of 1; all other values start at zero.
    uint32_t bankDirection = 1;
    float maxBankAngle = 0.0f;
    float smoothing = 0.0f;
    uint16_t followAxis = 0;
    BlockIndexRef<NiPosData> pathData;
    BlockIndexRef<NiFloatData> percentData;
};

class NiUVController : public NiTimeController {
    NI_BLOCK(NiUVController, "NiUVController")
public:
    uint16_t uvFlags = 0;
    BlockIndexRef<NiUVData> data;
};

class BSFrustumFOVController : public NiTimeController {
    NI_BLOCK(BSFrustumFOVController, "BSFrustumFOVController")
public:
    // Unversioned: every file stores this reference.
    BlockIndexRef<NiInterpolator> interpolator;
};

class BSLagBoneController : public NiTimeController {
    NI_BLOCK(BSLagBoneController, "BSLagBoneController")
public:
    float linearVelocity = 0.0f;
    float linearRotation = 0.0f;
    float maximumDistance = 0.0f;
};

class BSProceduralLightningController : public NiTimeController {
    NI_BLOCK(BSProceduralLightningController, "BSProceduralLightningController")
public:
    BlockIndexRef<NiInterpolator> generationInterpolator;
    BlockIndexRef<NiInterpolator> mutationInterpolator;
    BlockIndexRef<NiInterpolator> subdivisionInterpolator;
    BlockIndexRef<NiInterpolator> numBranchesInterpolator;
    BlockIndexRef<NiInterpolator> numBranchesVarInterpolator;
    BlockIndexRef<NiInterpolator> lengthInterpolator;
    BlockIndexRef<NiInterpolator> lengthVarInterpolator;
    BlockIndexRef<NiInterpolator> widthInterpolator;
    BlockIndexRef<NiInterpolator> arcOffsetInterpolator;
    // The three 16-bit counts follow the nine references in stored order, then the five floats and
    // three bytes.
    uint16_t subdivisions = 0;
    uint16_t numBranches = 0;
    uint16_t numBranchesVariation = 0;
    float length = 0.0f;
    float lengthVariation = 0.0f;
    float width = 0.0f;
    float childWidthMult = 0.0f;
    float arcOffset = 0.0f;
    uint8_t fadeMainBolt = 0;
    uint8_t fadeChildBolts = 0;
    uint8_t animateArcOffset = 0;
    BlockIndexRef<BSShaderProperty> shaderProperty;
};

// One group of bone nodes. Final, so that a list of groups destroys exactly
// this type (reference lists have no virtual destructor).
class BoneNodeGroup final : public BlockRefArray<NiNode> {};

class NiBoneLODController : public NiTimeController {
    NI_BLOCK(NiBoneLODController, "NiBoneLODController")
public:
    uint32_t lod = 0;
    uint32_t numLODs = 0;
    // Sizes nodeGroups when read; each group then reads its own count.
    uint32_t numNodeGroups = 0;
    std::vector<BoneNodeGroup> nodeGroups;
};

// Stored exactly as NiBoneLODController, under its own type name.
class NiBSBoneLODController : public NiBoneLODController {
    NI_NAMED(NiBSBoneLODController, "NiBSBoneLODController")
};
