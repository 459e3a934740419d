/*
 * Reads and writes the interpolator blocks through one Fields template each, listing fields in
 * disk order. Key-based interpolators store their current value before the reference to their
 * data. Blend and b-spline subclasses run their base's Fields first and then append their own
 * values. The compressed b-spline transform stacks three levels, each adding fields to the level
 * before it.
 */
#include "Interpolators.hpp"

template <class IO> void NiFloatInterpolator::Fields(IO& io) {
    io.Value(value);
    io.Ref(data);
}
NI_FIELDS_IMPL(NiFloatInterpolator)

template <class IO> void NiBoolInterpolator::Fields(IO& io) {
    io.Value(value);
    io.Ref(data);
}
NI_FIELDS_IMPL(NiBoolInterpolator)

template <class IO> void NiPoint3Interpolator::Fields(IO& io) {
    io.Value(value);
    io.Ref(data);
}
NI_FIELDS_IMPL(NiPoint3Interpolator)

template <class IO> void NiTransformInterpolator::Fields(IO& io) {
    io.Value(translation);
    io.Value(rotation);
    io.Value(scale);
    io.Ref(data);
}
NI_FIELDS_IMPL(NiTransformInterpolator)

template <class IO> void NiPathInterpolator::Fields(IO& io) {
    io.Value(flags);
    io.Value(bankDirection);
    io.Value(maxBankAngle);
    io.Value(smoothing);
    io.Value(followAxis);
    io.Ref(pathData);
    io.Ref(percentData);
}
NI_FIELDS_IMPL(NiPathInterpolator)

template <class IO> void NiLookAtInterpolator::Fields(IO& io) {
    io.Value(flags);
    // lookAt goes through io.Ptr, while the three sub-interpolators go through io.Ref.
    io.Ptr(lookAt);
    io.String(lookAtName);
    io.Value(transform);
    io.Ref(translationInterpolator);
    io.Ref(rollInterpolator);
    io.Ref(scaleInterpolator);
}
NI_FIELDS_IMPL(NiLookAtInterpolator)

template <class IO> void BSTreadTransfInterpolator::Fields(IO& io) {
    io.Value(numTreadTransforms);
    // numTreadTransforms sets the element count, and MinSize is the fewest bytes one element
    // takes; each element runs TreadTransform::Fields.
    io.List(treadTransforms, numTreadTransforms, TreadTransform::MinSize, [&](TreadTransform& t) { t.Fields(io); });
    io.Ref(data);
}
NI_FIELDS_IMPL(BSTreadTransfInterpolator)

template <class IO> void NiBlendInterpolator::Fields(IO& io) {
    io.Value(blendFlags);
    io.Value(blendParam);
}
NI_FIELDS_IMPL(NiBlendInterpolator)

template <class IO> void NiBlendBoolInterpolator::Fields(IO& io) {
    // The blend flags and parameter come first, then the single current value.
    NiBlendInterpolator::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiBlendBoolInterpolator)

template <class IO> void NiBlendFloatInterpolator::Fields(IO& io) {
    NiBlendInterpolator::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiBlendFloatInterpolator)

template <class IO> void NiBlendPoint3Interpolator::Fields(IO& io) {
    NiBlendInterpolator::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiBlendPoint3Interpolator)

template <class IO> void NiBSplineInterpolator::Fields(IO& io) {
    io.Value(startTime);
    io.Value(stopTime);
    io.Ref(splineData);
    io.Ref(basisData);
}
NI_FIELDS_IMPL(NiBSplineInterpolator)

template <class IO> void NiBSplineCompFloatInterpolator::Fields(IO& io) {
    NiBSplineInterpolator::Fields(io);
    io.Value(value);
    // The full order on disk is startTime, stopTime, splineData, basisData, then value, handle,
    // offset and halfRange.
    io.Value(handle);
    io.Value(offset);
    io.Value(halfRange);
}
NI_FIELDS_IMPL(NiBSplineCompFloatInterpolator)

template <class IO> void NiBSplinePoint3Interpolator::Fields(IO& io) {
    NiBSplineInterpolator::Fields(io);
    io.Value(value);
    io.Value(handle);
    io.Value(offset);
    io.Value(halfRange);
}
NI_FIELDS_IMPL(NiBSplinePoint3Interpolator)

template <class IO> void NiBSplineTransformInterpolator::Fields(IO& io) {
    NiBSplineInterpolator::Fields(io);
    io.Value(translation);
    io.Value(rotation);
    io.Value(scale);
    // The three handles follow the three current values, one handle per channel.
    io.Value(translationHandle);
    io.Value(rotationHandle);
    io.Value(scaleHandle);
}
NI_FIELDS_IMPL(NiBSplineTransformInterpolator)

template <class IO> void NiBSplineCompTransformInterpolator::Fields(IO& io) {
    NiBSplineTransformInterpolator::Fields(io);
    // Offsets and half ranges come in pairs, one pair per channel, after all of
    // NiBSplineTransformInterpolator's fields.
    io.Value(translationOffset);
    io.Value(translationHalfRange);
    io.Value(rotationOffset);
    io.Value(rotationHalfRange);
    io.Value(scaleOffset);
    io.Value(scaleHalfRange);
}
NI_FIELDS_IMPL(NiBSplineCompTransformInterpolator)
