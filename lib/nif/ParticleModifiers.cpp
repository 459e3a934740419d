/*
 * Moves every particle modifier, field modifier, emitter and collider through a templated Fields
 * routine, one per block, that works with whatever IO object it is given. Each Fields runs its
 * base's Fields before its own fields, so in every modifier the shared head of name, order, target
 * and active leads, a field modifier's head comes next, and an emitter's values precede its volume
 * or mesh fields. The Values helper folds io.Value over its arguments from left to right, so the
 * order of its arguments is the order in the stream. Colliders stand apart: their base starts from
 * its own values, not the modifier head.
 */
#include "ParticleModifiers.hpp"

namespace {

// Plain values in file order.
template <class IO, class... T> void Values(IO& io, T&... values) {
    (io.Value(values), ...);
}

} // namespace

// The modifier head, in the order every modifier subclass inherits: the name as a string handle,
// then order, the back link to the system, and the active byte.
template <class IO> void NiPSysModifier::Fields(IO& io) {
    io.String(name);
    io.Value(order);
    // The target goes through io.Ptr like the other links that point back or across the tree,
    // while owned blocks such as a spawn modifier or a field object go through io.Ref.
    io.Ptr(target);
    io.Value(active);
}
NI_FIELDS_IMPL(NiPSysModifier)

template <class IO> void NiPSysBoundUpdateModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Value(updateSkip);
}
NI_FIELDS_IMPL(NiPSysBoundUpdateModifier)

template <class IO> void NiPSysAgeDeathModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Value(spawnOnDeath);
    io.Ref(spawnModifier);
}
NI_FIELDS_IMPL(NiPSysAgeDeathModifier)

template <class IO> void NiPSysSpawnModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    // Eight values in the listed order, mixing 16-bit counts and floats; moving an argument moves
    // its place in the stream.
    Values(io, numSpawnGenerations, percentageSpawned, minNumToSpawn, maxNumToSpawn, spawnSpeedVariation,
           spawnDirVariation, lifeSpan, lifeSpanVariation);
}
NI_FIELDS_IMPL(NiPSysSpawnModifier)

template <class IO> void NiPSysGrowFadeModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    Values(io, growTime, growGeneration, fadeTime, fadeGeneration);
    // baseScale exists only from stream version 34 on: a stream at 34 carries five values after
    // the head, one at 33 carries four, and baseScale is then neither read nor written and keeps
    // whatever the block held.
    if (io.Version().GetStreamVersion() >= 34)
        io.Value(baseScale);
}
NI_FIELDS_IMPL(NiPSysGrowFadeModifier)

template <class IO> void NiPSysRotationModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    Values(io, rotationSpeed, rotationSpeedVariation, rotationAngle, rotationAngleVariation, randomRotSpeedSign,
           randomAxis, axis);
}
NI_FIELDS_IMPL(NiPSysRotationModifier)

template <class IO> void NiPSysColorModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Ref(colorData);
}
NI_FIELDS_IMPL(NiPSysColorModifier)

template <class IO> void NiPSysGravityModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    // The gravity object link precedes the seven values, unlike the recycle-bound modifier, whose
    // link follows them.
    io.Ptr(gravityObject);
    Values(io, gravityAxis, decay, strength, forceType, turbulence, turbulenceScale, worldAligned);
}
NI_FIELDS_IMPL(NiPSysGravityModifier)

template <class IO> void NiPSysDragModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Ptr(dragObject);
    Values(io, dragAxis, percentage, range, rangeFalloff);
}
NI_FIELDS_IMPL(NiPSysDragModifier)

template <class IO> void NiPSysBombModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Ptr(bombObject);
    Values(io, bombAxis, decay, deltaV, decayType, symmetryType);
}
NI_FIELDS_IMPL(NiPSysBombModifier)

template <class IO> void NiPSysMeshUpdateModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Refs(meshes);
}
NI_FIELDS_IMPL(NiPSysMeshUpdateModifier)

template <class IO> void NiPSysColliderManager::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Ref(collider);
}
NI_FIELDS_IMPL(NiPSysColliderManager)

template <class IO> void BSWindModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Value(strength);
}
NI_FIELDS_IMPL(BSWindModifier)

template <class IO> void BSParentVelocityModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Value(damping);
}
NI_FIELDS_IMPL(BSParentVelocityModifier)

template <class IO> void BSPSysStripUpdateModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Value(updateDeltaTime);
}
NI_FIELDS_IMPL(BSPSysStripUpdateModifier)

template <class IO> void BSPSysLODModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    Values(io, lodBeginDistance, lodEndDistance, endEmitScale, endSize);
}
NI_FIELDS_IMPL(BSPSysLODModifier)

template <class IO> void BSPSysScaleModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Value(numScales);
    // The array moves numScales elements, so the count moved just before sizes it; a change to
    // scales needs a matching change to numScales.
    io.Array(scales, numScales);
}
NI_FIELDS_IMPL(BSPSysScaleModifier)

template <class IO> void BSPSysSimpleColorModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    // colors, a std::array of three Color4, goes through one io.Value as a single value after the
    // six percentages.
    Values(io, fadeInPercent, fadeOutPercent, color1EndPercent, color2StartPercent, color2EndPercent,
           color3StartPercent, colors);
}
NI_FIELDS_IMPL(BSPSysSimpleColorModifier)

template <class IO> void BSPSysSubTexModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    Values(io, startFrame, startFrameFudge, endFrame, loopStartFrame, loopStartFrameFudge, frameCount,
           frameCountFudge);
}
NI_FIELDS_IMPL(BSPSysSubTexModifier)

template <class IO> void BSPSysInheritVelocityModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Ptr(inheritTarget);
    Values(io, chanceToInherit, velocityMultiplier, velocityVariation);
}
NI_FIELDS_IMPL(BSPSysInheritVelocityModifier)

template <class IO> void BSPSysRecycleBoundModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    Values(io, boundOffset, boundExtent);
    // Here the link comes after the two vectors, not before its values.
    io.Ptr(boundTarget);
}
NI_FIELDS_IMPL(BSPSysRecycleBoundModifier)

template <class IO> void BSPSysHavokUpdateModifier::Fields(IO& io) {
    NiPSysModifier::Fields(io);
    io.Refs(nodes);
    io.Ref(modifier);
}
NI_FIELDS_IMPL(BSPSysHavokUpdateModifier)

// --- Field modifiers

template <class IO> void NiPSysFieldModifier::Fields(IO& io) {
    // Every field modifier passes through this head, so its own fields land after the field
    // object, magnitude, attenuation, the max-distance flag and maxDistance.
    NiPSysModifier::Fields(io);
    io.Ref(fieldObject);
    Values(io, magnitude, attenuation, useMaxDistance, maxDistance);
}
NI_FIELDS_IMPL(NiPSysFieldModifier)

template <class IO> void NiPSysVortexFieldModifier::Fields(IO& io) {
    // Vortex and gravity fields carry the same one-vector tail; only the block type tells them
    // apart.
    NiPSysFieldModifier::Fields(io);
    io.Value(direction);
}
NI_FIELDS_IMPL(NiPSysVortexFieldModifier)

template <class IO> void NiPSysGravityFieldModifier::Fields(IO& io) {
    NiPSysFieldModifier::Fields(io);
    io.Value(direction);
}
NI_FIELDS_IMPL(NiPSysGravityFieldModifier)

template <class IO> void NiPSysDragFieldModifier::Fields(IO& io) {
    NiPSysFieldModifier::Fields(io);
    Values(io, useDirection, direction);
}
NI_FIELDS_IMPL(NiPSysDragFieldModifier)

template <class IO> void NiPSysTurbulenceFieldModifier::Fields(IO& io) {
    NiPSysFieldModifier::Fields(io);
    io.Value(frequency);
}
NI_FIELDS_IMPL(NiPSysTurbulenceFieldModifier)

template <class IO> void NiPSysAirFieldModifier::Fields(IO& io) {
    NiPSysFieldModifier::Fields(io);
    Values(io, direction, airFriction, inheritVelocity, inheritRotation, componentOnly, enableSpread, spread);
}
NI_FIELDS_IMPL(NiPSysAirFieldModifier)

template <class IO> void NiPSysRadialFieldModifier::Fields(IO& io) {
    NiPSysFieldModifier::Fields(io);
    io.Value(radialType);
}
NI_FIELDS_IMPL(NiPSysRadialFieldModifier)

// --- Emitters

template <class IO> void NiPSysEmitter::Fields(IO& io) {
    // Eleven values shared by every emitter, with the initial color between the angles and the
    // radii.
    NiPSysModifier::Fields(io);
    Values(io, speed, speedVariation, declination, declinationVariation, planarAngle, planarAngleVariation,
           initialColor, initialRadius, radiusVariation, lifeSpan, lifeSpanVariation);
}
NI_FIELDS_IMPL(NiPSysEmitter)

template <class IO> void NiPSysVolumeEmitter::Fields(IO& io) {
    NiPSysEmitter::Fields(io);
    // The volume link follows the emitter values; sphere, cylinder and box then append their sizes
    // after it.
    io.Ptr(emitterObject);
}
NI_FIELDS_IMPL(NiPSysVolumeEmitter)

template <class IO> void NiPSysSphereEmitter::Fields(IO& io) {
    NiPSysVolumeEmitter::Fields(io);
    io.Value(radius);
}
NI_FIELDS_IMPL(NiPSysSphereEmitter)

template <class IO> void NiPSysCylinderEmitter::Fields(IO& io) {
    NiPSysVolumeEmitter::Fields(io);
    Values(io, radius, height);
}
NI_FIELDS_IMPL(NiPSysCylinderEmitter)

template <class IO> void NiPSysBoxEmitter::Fields(IO& io) {
    NiPSysVolumeEmitter::Fields(io);
    Values(io, width, height, depth);
}
NI_FIELDS_IMPL(NiPSysBoxEmitter)

template <class IO> void NiPSysMeshEmitter::Fields(IO& io) {
    NiPSysEmitter::Fields(io);
    // The mesh emitter has no volume link; its mesh list sits between the emitter values and its
    // own three values.
    io.Refs(emitterMeshes);
    Values(io, initialVelocityType, emissionType, emissionAxis);
}
NI_FIELDS_IMPL(NiPSysMeshEmitter)

// --- Colliders

template <class IO> void NiPSysCollider::Fields(IO& io) {
    // Colliders are not modifiers and begin with their own three values rather than the modifier
    // head.
    Values(io, bounce, spawnOnCollide, dieOnCollide);
    io.Ref(spawnModifier);
    // The parent link points back at the collider manager through io.Ptr, while nextCollider,
    // which chains the colliders, goes through io.Ref.
    io.Ptr(parent);
    io.Ref(nextCollider);
    io.Ptr(colliderObject);
}
NI_FIELDS_IMPL(NiPSysCollider)

template <class IO> void NiPSysSphericalCollider::Fields(IO& io) {
    NiPSysCollider::Fields(io);
    io.Value(radius);
}
NI_FIELDS_IMPL(NiPSysSphericalCollider)

template <class IO> void NiPSysPlanarCollider::Fields(IO& io) {
    NiPSysCollider::Fields(io);
    Values(io, width, height, xAxis, yAxis);
}
NI_FIELDS_IMPL(NiPSysPlanarCollider)
