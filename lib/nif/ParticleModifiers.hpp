/*
 * Declares the in-memory blocks for particle modifiers and colliders, whose fields
 * ParticleModifiers.cpp moves. Every modifier derives from NiPSysModifier and so shares its name,
 * order, target and active head; field modifiers and emitters add a second shared base, and volume
 * emitters a third. Colliders form a separate hierarchy from NiObject: the collider manager links
 * the first, and each collider links the next through nextCollider. Blocks declared with
 * NI_BASE_BLOCK take no type-name string, and those declared with NI_NAMED add no fields.
 */
#pragma once

// What a particle system does with its particles: modifiers (field
// modifiers, emitters and the collider manager among them) and the colliders
// the manager chains. They are carried, never evaluated.

#include "Nodes.hpp"

#include <array>
#include <vector>

// Declared ahead because the blocks below name them only as reference targets.
class NiColorData;
class NiParticleSystem;
class NiPSysSpawnModifier;
class NiPSysCollider;
class NiPSysColliderManager;

// The part every modifier starts with; `target` points back at the system.
class NiPSysModifier : public NiObject {
    NI_BASE_BLOCK(NiPSysModifier)
public:
    NiStringHandle name;
    uint32_t order = 0;
    BlockIndexRef<NiParticleSystem> target;
    uint8_t active = 0;
};

class NiPSysPositionModifier : public NiPSysModifier {
    NI_NAMED(NiPSysPositionModifier, "NiPSysPositionModifier")
};

class NiPSysBoundUpdateModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysBoundUpdateModifier, "NiPSysBoundUpdateModifier")
public:
    uint16_t updateSkip = 0;
};

class NiPSysAgeDeathModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysAgeDeathModifier, "NiPSysAgeDeathModifier")
public:
    uint8_t spawnOnDeath = 0;
    // Links the owned spawn modifier through io.Ref, unlike the back-pointing target.
    BlockIndexRef<NiPSysSpawnModifier> spawnModifier;
};

class NiPSysSpawnModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysSpawnModifier, "NiPSysSpawnModifier")
public:
    uint16_t numSpawnGenerations = 0;
    float percentageSpawned = 0.0f;
    uint16_t minNumToSpawn = 0;
    uint16_t maxNumToSpawn = 0;
    float spawnSpeedVariation = 0.0f;
    float spawnDirVariation = 0.0f;
    float lifeSpan = 0.0f;
    float lifeSpanVariation = 0.0f;
};

class NiPSysGrowFadeModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysGrowFadeModifier, "NiPSysGrowFadeModifier")
public:
    float growTime = 0.0f;
    uint16_t growGeneration = 0;
    float fadeTime = 0.0f;
    uint16_t fadeGeneration = 0;
    // Present in the stream only from stream version 34 on; for older streams a new block keeps
    // the default 0.
    float baseScale = 0.0f;
};

class NiPSysRotationModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysRotationModifier, "NiPSysRotationModifier")
public:
    float rotationSpeed = 0.0f;
    float rotationSpeedVariation = 0.0f;
    float rotationAngle = 0.0f;
    float rotationAngleVariation = 0.0f;
    uint8_t randomRotSpeedSign = 0;
    uint8_t randomAxis = 0;
    Vector3 axis;
};

class NiPSysColorModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysColorModifier, "NiPSysColorModifier")
public:
    BlockIndexRef<NiColorData> colorData;
};

class NiPSysGravityModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysGravityModifier, "NiPSysGravityModifier")
public:
    // A node link moved through io.Ptr before the axis and the six values.
    BlockIndexRef<NiNode> gravityObject;
    Vector3 gravityAxis;
    float decay = 0.0f;
    float strength = 0.0f;
    // Defaults to 2, and turbulenceScale to 1, the values a block built in code carries until a
    // read replaces them.
    uint32_t forceType = 2;
    float turbulence = 0.0f;
    float turbulenceScale = 1.0f;
    uint8_t worldAligned = 0;
};

class NiPSysDragModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysDragModifier, "NiPSysDragModifier")
public:
    // Typed as any NiObject, where the gravity and bomb objects are NiNode links.
    BlockIndexRef<NiObject> dragObject;
    Vector3 dragAxis;
    float percentage = 0.0f;
    float range = 0.0f;
    float rangeFalloff = 0.0f;
};

class NiPSysBombModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysBombModifier, "NiPSysBombModifier")
public:
    BlockIndexRef<NiNode> bombObject;
    Vector3 bombAxis;
    float decay = 0.0f;
    float deltaV = 0.0f;
    uint32_t decayType = 0;
    uint32_t symmetryType = 0;
};

class NiPSysMeshUpdateModifier : public NiPSysModifier {
    NI_BLOCK(NiPSysMeshUpdateModifier, "NiPSysMeshUpdateModifier")
public:
    // Returns the list by reference so callers can change the links in place.
    BlockRefArray<NiAVObject>& GetMeshes() { return meshes; }

    BlockRefArray<NiAVObject> meshes;
};

class NiPSysColliderManager : public NiPSysModifier {
    NI_BLOCK(NiPSysColliderManager, "NiPSysColliderManager")
public:
    // Heads the collider chain; each collider then links the next.
    BlockIndexRef<NiPSysCollider> collider;
};

class BSWindModifier : public NiPSysModifier {
    NI_BLOCK(BSWindModifier, "BSWindModifier")
public:
    float strength = 0.0f;
};

class BSParentVelocityModifier : public NiPSysModifier {
    NI_BLOCK(BSParentVelocityModifier, "BSParentVelocityModifier")
public:
    float damping = 0.0f;
};

class BSPSysStripUpdateModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysStripUpdateModifier, "BSPSysStripUpdateModifier")
public:
    float updateDeltaTime = 0.0f;
};

class BSPSysLODModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysLODModifier, "BSPSysLODModifier")
public:
    float lodBeginDistance = 0.0f;
    float lodEndDistance = 0.0f;
    float endEmitScale = 0.0f;
    float endSize = 0.0f;
};

class BSPSysScaleModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysScaleModifier, "BSPSysScaleModifier")
public:
    // The stored count that sizes scales when it is moved; keep it equal to scales.size().
    uint32_t numScales = 0;
    std::vector<float> scales;
};

class BSPSysSimpleColorModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysSimpleColorModifier, "BSPSysSimpleColorModifier")
public:
    float fadeInPercent = 0.0f;
    float fadeOutPercent = 0.0f;
    float color1EndPercent = 0.0f;
    float color2StartPercent = 0.0f;
    float color2EndPercent = 0.0f;
    float color3StartPercent = 0.0f;
    // Three colors, zero-initialized by the braces and moved as one value after the percentages.
    std::array<Color4, 3> colors{};
};

class BSPSysSubTexModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysSubTexModifier, "BSPSysSubTexModifier")
public:
    float startFrame = 0.0f;
    float startFrameFudge = 0.0f;
    float endFrame = 0.0f;
    float loopStartFrame = 0.0f;
    float loopStartFrameFudge = 0.0f;
    float frameCount = 0.0f;
    float frameCountFudge = 0.0f;
};

class BSPSysInheritVelocityModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysInheritVelocityModifier, "BSPSysInheritVelocityModifier")
public:
    BlockIndexRef<NiNode> inheritTarget;
    float chanceToInherit = 0.0f;
    float velocityMultiplier = 0.0f;
    float velocityVariation = 0.0f;
};

class BSPSysRecycleBoundModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysRecycleBoundModifier, "BSPSysRecycleBoundModifier")
public:
    Vector3 boundOffset;
    Vector3 boundExtent;
    // Moved after the two vectors, the reverse of the other linked modifiers.
    BlockIndexRef<NiNode> boundTarget;
};

class BSPSysHavokUpdateModifier : public NiPSysModifier {
    NI_BLOCK(BSPSysHavokUpdateModifier, "BSPSysHavokUpdateModifier")
public:
    BlockRefArray<NiNode>& GetNodes() { return nodes; }
    // Read and set the modifier link as its raw block index, bypassing the typed reference.
    int32_t GetModifierRef() const { return modifier.index; }
    void SetModifierRef(int32_t index) { modifier.index = index; }

    BlockRefArray<NiNode> nodes;
    // The single modifier link, moved after the node list.
    BlockIndexRef<NiPSysModifier> modifier;
};

// --- Field modifiers: a force around an owned field object.

class NiPSysFieldModifier : public NiPSysModifier {
    NI_BASE_BLOCK(NiPSysFieldModifier)
public:
    // Moved through io.Ref as an owned block, typed as any NiAVObject rather than a node.
    BlockIndexRef<NiAVObject> fieldObject;
    float magnitude = 0.0f;
    float attenuation = 0.0f;
    // A byte flag moved before maxDistance; the distance is moved whatever the flag holds.
    uint8_t useMaxDistance = 0;
    float maxDistance = 0.0f;
};

class NiPSysVortexFieldModifier : public NiPSysFieldModifier {
    NI_BLOCK(NiPSysVortexFieldModifier, "NiPSysVortexFieldModifier")
public:
    // Moved after the field-modifier head; gravity fields carry an identical tail.
    Vector3 direction;
};

class NiPSysGravityFieldModifier : public NiPSysFieldModifier {
    NI_BLOCK(NiPSysGravityFieldModifier, "NiPSysGravityFieldModifier")
public:
    Vector3 direction;
};

class NiPSysDragFieldModifier : public NiPSysFieldModifier {
    NI_BLOCK(NiPSysDragFieldModifier, "NiPSysDragFieldModifier")
public:
    // The flag and the vector are both always moved, whatever the flag's value.
    uint8_t useDirection = 0;
    Vector3 direction;
};

class NiPSysTurbulenceFieldModifier : public NiPSysFieldModifier {
    NI_BLOCK(NiPSysTurbulenceFieldModifier, "NiPSysTurbulenceFieldModifier")
public:
    float frequency = 0.0f;
};

class NiPSysAirFieldModifier : public NiPSysFieldModifier {
    NI_BLOCK(NiPSysAirFieldModifier, "NiPSysAirFieldModifier")
public:
    Vector3 direction;
    float airFriction = 0.0f;
    float inheritVelocity = 0.0f;
    uint8_t inheritRotation = 0;
    uint8_t componentOnly = 0;
    uint8_t enableSpread = 0;
    float spread = 0.0f;
};

class NiPSysRadialFieldModifier : public NiPSysFieldModifier {
    NI_BLOCK(NiPSysRadialFieldModifier, "NiPSysRadialFieldModifier")
public:
    // The only field after the field-modifier head.
    uint32_t radialType = 0;
};

// --- Emitters

class NiPSysEmitter : public NiPSysModifier {
    NI_BASE_BLOCK(NiPSysEmitter)
public:
    float speed = 0.0f;
    float speedVariation = 0.0f;
    float declination = 0.0f;
    float declinationVariation = 0.0f;
    float planarAngle = 0.0f;
    float planarAngleVariation = 0.0f;
    // A Color4 moved as one value between the angles and the radii.
    Color4 initialColor;
    float initialRadius = 0.0f;
    float radiusVariation = 0.0f;
    float lifeSpan = 0.0f;
    float lifeSpanVariation = 0.0f;
};

// An emitter whose volume sits at a node elsewhere in the tree.
class NiPSysVolumeEmitter : public NiPSysEmitter {
    NI_BASE_BLOCK(NiPSysVolumeEmitter)
public:
    // A link through io.Ptr to the node whose volume the subclasses size.
    BlockIndexRef<NiNode> emitterObject;
};

class NiPSysSphereEmitter : public NiPSysVolumeEmitter {
    NI_BLOCK(NiPSysSphereEmitter, "NiPSysSphereEmitter")
public:
    float radius = 0.0f;
};

class NiPSysCylinderEmitter : public NiPSysVolumeEmitter {
    NI_BLOCK(NiPSysCylinderEmitter, "NiPSysCylinderEmitter")
public:
    float radius = 0.0f;
    float height = 0.0f;
};

class NiPSysBoxEmitter : public NiPSysVolumeEmitter {
    NI_BLOCK(NiPSysBoxEmitter, "NiPSysBoxEmitter")
public:
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
};

class BSPSysArrayEmitter : public NiPSysVolumeEmitter {
    NI_NAMED(BSPSysArrayEmitter, "BSPSysArrayEmitter")
};

class NiPSysMeshEmitter : public NiPSysEmitter {
    NI_BLOCK(NiPSysMeshEmitter, "NiPSysMeshEmitter")
public:
    // Returned by reference like the other list getters, for in-place edits.
    BlockRefArray<NiAVObject>& GetEmitterMeshes() { return emitterMeshes; }

    BlockRefArray<NiAVObject> emitterMeshes;
    uint32_t initialVelocityType = 0;
    uint32_t emissionType = 0;
    Vector3 emissionAxis;
};

// --- Colliders: not modifiers; the collider manager owns the first, each owns the next.

class NiPSysCollider : public NiObject {
    // Derives from NiObject, not NiPSysModifier, so a collider carries no modifier head.
    NI_BASE_BLOCK(NiPSysCollider)
public:
    float bounce = 0.0f;
    uint8_t spawnOnCollide = 0;
    uint8_t dieOnCollide = 0;
    BlockIndexRef<NiPSysSpawnModifier> spawnModifier;
    // A back link to the owning manager, moved through io.Ptr.
    BlockIndexRef<NiPSysColliderManager> parent;
    // Owned link to the next collider in the chain, moved through io.Ref.
    BlockIndexRef<NiPSysCollider> nextCollider;
    // A node link moved through io.Ptr after the chain links.
    BlockIndexRef<NiNode> colliderObject;
};

class NiPSysSphericalCollider : public NiPSysCollider {
    NI_BLOCK(NiPSysSphericalCollider, "NiPSysSphericalCollider")
public:
    float radius = 0.0f;
};

class NiPSysPlanarCollider : public NiPSysCollider {
    NI_BLOCK(NiPSysPlanarCollider, "NiPSysPlanarCollider")
public:
    float width = 0.0f;
    float height = 0.0f;
    // Two axes follow the plane's width and height in the stream.
    Vector3 xAxis;
    Vector3 yAxis;
};
