/*
 * Three families share NiInterpolator. Key-based ones hold a current value and a reference to one
 * data block; blend ones hold flags, a parameter and usually a value; b-spline ones hold a time
 * range, spline and basis references and per-channel handles. NiLookAtInterpolator refers to a
 * node and to three other interpolators, and BSTreadTransfInterpolator holds a list of named
 * transform pairs. Several classes only rename a parent and add no members.
 */
#pragma once

// The blocks between a controller and its keyframe data: each carries a
// current value and refers to its data or to other interpolators. They are
// carried, never evaluated.

#include "NiMath.hpp"
#include "NiObject.hpp"

#include <vector>

// Only declared here: the BlockIndexRef members below name these types without their definitions.
class NiNode;
class NiFloatData;
class NiBoolData;
class NiPosData;
class NiTransformData;
class NiBSplineData;
class NiBSplineBasisData;

class NiInterpolator : public NiObject {};

class NiKeyBasedInterpolator : public NiInterpolator {};

class NiFloatInterpolator : public NiKeyBasedInterpolator {
    NI_BLOCK(NiFloatInterpolator, "NiFloatInterpolator")
public:
    float value = 0.0f;
    BlockIndexRef<NiFloatData> data;
};

class NiBoolInterpolator : public NiKeyBasedInterpolator {
    NI_BLOCK(NiBoolInterpolator, "NiBoolInterpolator")
public:
    uint8_t value = 0;
    BlockIndexRef<NiBoolData> data;
};

// No members of its own, so it has the same fields as NiBoolInterpolator.
class NiBoolTimelineInterpolator : public NiBoolInterpolator {
    NI_NAMED(NiBoolTimelineInterpolator, "NiBoolTimelineInterpolator")
};

class NiPoint3Interpolator : public NiKeyBasedInterpolator {
    NI_BLOCK(NiPoint3Interpolator, "NiPoint3Interpolator")
public:
    Vector3 value;
    BlockIndexRef<NiPosData> data;
};

class NiTransformInterpolator : public NiKeyBasedInterpolator {
    NI_BLOCK(NiTransformInterpolator, "NiTransformInterpolator")
public:
    Vector3 translation;
    Quaternion rotation;
    // Defaults to 0, while the b-spline transform's scale defaults to 1.
    float scale = 0.0f;
    BlockIndexRef<NiTransformData> data;
};

// No members of its own, so it has the same fields as NiTransformInterpolator.
class BSRotAccumTransfInterpolator : public NiTransformInterpolator {
    NI_NAMED(BSRotAccumTransfInterpolator, "BSRotAccumTransfInterpolator")
};

class NiPathInterpolator : public NiKeyBasedInterpolator {
    NI_BLOCK(NiPathInterpolator, "NiPathInterpolator")
public:
    uint16_t flags = 0;
    uint32_t bankDirection = 0;
    float maxBankAngle = 0.0f;
    float smoothing = 0.0f;
    uint16_t followAxis = 0;
    BlockIndexRef<NiPosData> pathData;
    BlockIndexRef<NiFloatData> percentData;
};

class NiLookAtInterpolator : public NiInterpolator {
    NI_BLOCK(NiLookAtInterpolator, "NiLookAtInterpolator")
public:
    uint16_t flags = 0;
    // Stored through io.Ptr, with lookAtName stored right after it as a string.
    BlockIndexRef<NiNode> lookAt;
    NiStringHandle lookAtName;
    QuaternionTransform transform;
    BlockIndexRef<NiPoint3Interpolator> translationInterpolator;
    BlockIndexRef<NiFloatInterpolator> rollInterpolator;
    BlockIndexRef<NiFloatInterpolator> scaleInterpolator;
};

struct TreadTransform {
    // A string handle and two transforms: 68 bytes where the handle is an index.
    static constexpr size_t MinSize = 68;

    NiStringHandle name;
    QuaternionTransform transform1;
    QuaternionTransform transform2;

    // Stores the name first, then the two transforms in order.
    template <class IO> void Fields(IO& io) {
        io.String(name);
        io.Value(transform1);
        io.Value(transform2);
    }
};

class BSTreadTransfInterpolator : public NiInterpolator {
    NI_BLOCK(BSTreadTransfInterpolator, "BSTreadTransfInterpolator")
public:
    // Element count for treadTransforms, stored before the list.
    uint32_t numTreadTransforms = 0;
    std::vector<TreadTransform> treadTransforms;
    BlockIndexRef<NiFloatData> data;
};

class NiBlendInterpolator : public NiInterpolator {
    NI_BASE_BLOCK(NiBlendInterpolator)
public:
    // Both are stored ahead of each blend subclass's value.
    uint16_t blendFlags = 0;
    uint32_t blendParam = 0;
};

class NiBlendBoolInterpolator : public NiBlendInterpolator {
    NI_BLOCK(NiBlendBoolInterpolator, "NiBlendBoolInterpolator")
public:
    uint8_t value = 0;
};

class NiBlendFloatInterpolator : public NiBlendInterpolator {
    NI_BLOCK(NiBlendFloatInterpolator, "NiBlendFloatInterpolator")
public:
    float value = 0.0f;
};

class NiBlendPoint3Interpolator : public NiBlendInterpolator {
    NI_BLOCK(NiBlendPoint3Interpolator, "NiBlendPoint3Interpolator")
public:
    Vector3 value;
};

// Declares no value field, unlike the bool, float and point blend interpolators.
class NiBlendTransformInterpolator : public NiBlendInterpolator {
    NI_NAMED(NiBlendTransformInterpolator, "NiBlendTransformInterpolator")
};

class NiBSplineInterpolator : public NiInterpolator {
    NI_BASE_BLOCK(NiBSplineInterpolator)
public:
    float startTime = 0.0f;
    float stopTime = 0.0f;
    BlockIndexRef<NiBSplineData> splineData;
    BlockIndexRef<NiBSplineBasisData> basisData;
};

// Adds nothing between NiBSplineInterpolator and the compressed float interpolator.
class NiBSplineFloatInterpolator : public NiBSplineInterpolator {};

class NiBSplineCompFloatInterpolator : public NiBSplineFloatInterpolator {
    NI_BLOCK(NiBSplineCompFloatInterpolator, "NiBSplineCompFloatInterpolator")
public:
    float value = 0.0f;
    uint32_t handle = 0;
    float offset = 0.0f;
    float halfRange = 0.0f;
};

class NiBSplinePoint3Interpolator : public NiBSplineInterpolator {
    // The same trailing fields as NiBSplineCompFloatInterpolator, but with a three-float value.
    NI_BASE_BLOCK(NiBSplinePoint3Interpolator)
public:
    Vector3 value;
    uint32_t handle = 0;
    float offset = 0.0f;
    float halfRange = 0.0f;
};

class NiBSplineCompPoint3Interpolator : public NiBSplinePoint3Interpolator {
    // No members of its own.
    NI_NAMED(NiBSplineCompPoint3Interpolator, "NiBSplineCompPoint3Interpolator")
};

class NiBSplineTransformInterpolator : public NiBSplineInterpolator {
    NI_BLOCK(NiBSplineTransformInterpolator, "NiBSplineTransformInterpolator")
public:
    Vector3 translation;
    Quaternion rotation;
    float scale = 1.0f;
    // One handle per channel, stored right after scale.
    uint32_t translationHandle = 0;
    uint32_t rotationHandle = 0;
    uint32_t scaleHandle = 0;
};

class NiBSplineCompTransformInterpolator : public NiBSplineTransformInterpolator {
    NI_BLOCK(NiBSplineCompTransformInterpolator, "NiBSplineCompTransformInterpolator")
public:
    // One offset and half-range pair per channel, in translation, rotation, scale order.
    float translationOffset = 0.0f;
    float translationHalfRange = 0.0f;
    float rotationOffset = 0.0f;
    float rotationHalfRange = 0.0f;
    float scaleOffset = 0.0f;
    float scaleHalfRange = 0.0f;
};
