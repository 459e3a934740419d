/*
 * Holds the data for the Havok blocks whose layouts the .cpp Fields templates read and write;
 * members follow disk order, and their initializers are the values a newly built block starts
 * from. Fixed-size records are pinned by static_assert against NiRecord with their byte size and
 * move through io.Value whole. Records that hold a motor or a variant have a Fields template
 * instead. Variant holders keep every alternative as a member and let a type value pick the one on
 * disk, so changing the type leaves the other alternatives' values in memory. The getters return
 * pointers to the reference lists, so callers edit the lists in place.
 */
#pragma once

// Havok bodies, constraints and the records they share, the constraint chain,
// actions, ragdoll templates, pose arrays, the physics and ragdoll systems
// that carry their content as raw bytes, and the Havok blend controller.
// Carried, never simulated.

#include "Controllers.hpp"
#include "ExtraData.hpp"
#include "Havok.hpp"

#include <bit>

// --- bodies

class bhkEntity : public bhkWorldObject {};

class bhkRigidBody : public bhkEntity {
    NI_BLOCK(bhkRigidBody, "bhkRigidBody")
public:
    // Returns the member itself, not a copy, so edits made through it reach what Fields writes.
    BlockRefArray<bhkSerializable>* GetConstraints() { return &constraints; }

    uint8_t collisionResponse = 1;
    uint8_t reservedByte = 0;
    uint16_t processContactCallbackDelay = 0xFFFF;
    uint32_t extraInt1 = 0;
    CollisionFilter havokFilterCopy;
    HavokReserved<12> reserved12{};
    Vector4 translation;
    QuaternionXYZW rotation;
    Vector4 linearVelocity;
    Vector4 angularVelocity;
    std::array<float, 12> inertiaTensor{};
    Vector4 center;
    float mass = 1.0f;
    float linearDamping = 0.1f;
    float angularDamping = 0.05f;
    // timeFactor and gravityFactor, like rollingFrictionMultiplier and extraInt4, are on disk only
    // at user version 12 and above. Older files leave the defaults here.
    float timeFactor = 1.0f;
    float gravityFactor = 1.0f;
    float friction = 0.5f;
    float rollingFrictionMultiplier = 1.0f;
    float restitution = 0.4f;
    float maxLinearVelocity = 104.4f;
    float maxAngularVelocity = 31.57f;
    float penetrationDepth = 0.15f;
    uint8_t motionSystem = 1;
    uint8_t deactivatorType = 1;
    uint8_t solverDeactivation = 1;
    uint8_t qualityType = 1;
    uint8_t autoRemoveLevel = 0;
    uint8_t responseModifierFlags = 0;
    uint8_t numShapeKeysInContactPoint = 0;
    uint8_t forceCollidedOntoPpu = 0;
    uint32_t extraInt2 = 0;
    uint32_t extraInt3 = 0;
    uint32_t extraInt4 = 0;
    BlockRefArray<bhkSerializable> constraints;
    // Two separate words, each stored only under its own user version.
    uint32_t bodyFlags = 0;
    // bodyFlags is the word stored below user version 12, and bodyFlags16 the one stored at 12 and
    // above; the other keeps whatever it held.
    uint16_t bodyFlags16 = 0;
};

// Declares no fields of its own beyond those of bhkRigidBody.
class bhkRigidBodyT : public bhkRigidBody {
    NI_NAMED(bhkRigidBodyT, "bhkRigidBodyT")
};

// --- constraint records

struct BallAndSocketDescriptor {
    Vector4 pivotA;
    Vector4 pivotB;
};
// Two 16-byte vectors make 32 bytes, which the assert holds fixed so the record can pass whole to
// io.Value.
static_assert(NiRecord<BallAndSocketDescriptor, 32>);

struct HingeDescriptor {
    Vector4 frame[8];
};
// Eight 16-byte vectors make 128 bytes.
static_assert(NiRecord<HingeDescriptor, 128>);

struct StiffSpringDescriptor {
    Vector4 pivotA;
    Vector4 pivotB;
    float length = 0.0f;
};
// Two vectors and one float make 32 + 4 = 36 bytes.
static_assert(NiRecord<StiffSpringDescriptor, 36>);

// What every motor holds: on disk its force range comes first and its
// enabled byte last, around the motor's own fields.
struct HavokMotor {
    // The defaults give a force range of minus one million to plus one million.
    float minForce = -1000000.0f;
    float maxForce = 1000000.0f;
    uint8_t enabled = 0;
};

// Fields stores tau, damping and the two recovery velocities between the force range and the
// enabled byte.
struct PositionMotor : HavokMotor {
    float tau = 0.8f;
    float damping = 1.0f;
    float proportionalRecoveryVelocity = 2.0f;
    float constantRecoveryVelocity = 1.0f;

    template <class IO> void Fields(IO& io);
};

// Here tau, velocityTarget and the useVelocityTarget byte sit between the force range and enabled.
struct VelocityMotor : HavokMotor {
    float tau = 0.0f;
    float velocityTarget = 0.0f;
    uint8_t useVelocityTarget = 0;

    template <class IO> void Fields(IO& io);
};

// Only the spring constant and the spring damping sit between the force range and enabled.
struct SpringDamperMotor : HavokMotor {
    float springConstant = 0.0f;
    float springDamping = 0.0f;

    template <class IO> void Fields(IO& io);
};

// Holds every motor; only the one that `type` selects is on disk.
struct MotorDescriptor {
    // 1 selects positionMotor, 2 velocityMotor and 3 springDamperMotor; any other value means only
    // this byte is on disk.
    uint8_t type = 0;
    PositionMotor positionMotor;
    VelocityMotor velocityMotor;
    SpringDamperMotor springDamperMotor;

    template <class IO> void Fields(IO& io);
};

struct LimitedHingeDescriptor {
    // It contains a motor whose size varies with the motor's type, so it has no fixed size and is
    // stored through Fields rather than whole.
    HingeDescriptor hinge;
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    float maxFriction = 0.0f;
    MotorDescriptor motor;

    template <class IO> void Fields(IO& io);
};

struct PrismaticDescriptor {
    Vector4 frame[8];
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float friction = 0.0f;
    MotorDescriptor motor;

    template <class IO> void Fields(IO& io);
};

struct RagdollDescriptor {
    Vector4 frame[8];
    float coneMaxAngle = 0.0f;
    float planeMinAngle = 0.0f;
    float planeMaxAngle = 0.0f;
    float twistMinAngle = 0.0f;
    float twistMaxAngle = 0.0f;
    float maxFriction = 0.0f;
    MotorDescriptor motor;

    template <class IO> void Fields(IO& io);
};

// One constraint of any kind. Holds every variant; only the one that `type`
// selects is on disk.
struct ConstraintDescriptor {
    BlockRefArray<bhkEntity>* GetEntities() { return &entities; }

    // 0 is ball-and-socket, 1 hinge, 2 limited hinge, 6 prismatic, 7 ragdoll and 8 stiff spring;
    // any other value stores no variant.
    uint32_t type = 0;
    // Written as exactly two entries; read at whatever count the file holds.
    BlockRefArray<bhkEntity> entities;
    // Defaults to 1, unlike bhkConstraint's priority, which defaults to 0.
    uint32_t priority = 1;
    BallAndSocketDescriptor ballAndSocket;
    HingeDescriptor hinge;
    LimitedHingeDescriptor limitedHinge;
    PrismaticDescriptor prismatic;
    RagdollDescriptor ragdoll;
    StiffSpringDescriptor stiffSpring;
    // Stored after the variant for every type, including types that have no variant.
    float threshold = 0.0f;

    template <class IO> void Fields(IO& io);
};

// --- constraint blocks

class bhkConstraint : public bhkSerializable {
    // Base of the constraint blocks: its entity list and priority are stored first, and each
    // subclass appends its descriptor after them.
    NI_BASE_BLOCK(bhkConstraint)
public:
    BlockRefArray<bhkEntity>* GetEntities() { return &entities; }

    // Stored at whatever length it has, with no cutting or padding to two, unlike
    // ConstraintDescriptor::entities.
    BlockRefArray<bhkEntity> entities;
    uint32_t priority = 0;
};

class bhkBallAndSocketConstraint : public bhkConstraint {
    NI_BLOCK(bhkBallAndSocketConstraint, "bhkBallAndSocketConstraint")
public:
    BallAndSocketDescriptor descriptor;
};

class bhkHingeConstraint : public bhkConstraint {
    NI_BLOCK(bhkHingeConstraint, "bhkHingeConstraint")
public:
    HingeDescriptor descriptor;
};

class bhkLimitedHingeConstraint : public bhkConstraint {
    NI_BLOCK(bhkLimitedHingeConstraint, "bhkLimitedHingeConstraint")
public:
    LimitedHingeDescriptor descriptor;
};

class bhkPrismaticConstraint : public bhkConstraint {
    NI_BLOCK(bhkPrismaticConstraint, "bhkPrismaticConstraint")
public:
    PrismaticDescriptor descriptor;
};

class bhkRagdollConstraint : public bhkConstraint {
    NI_BLOCK(bhkRagdollConstraint, "bhkRagdollConstraint")
public:
    RagdollDescriptor descriptor;
};

class bhkStiffSpringConstraint : public bhkConstraint {
    NI_BLOCK(bhkStiffSpringConstraint, "bhkStiffSpringConstraint")
public:
    StiffSpringDescriptor descriptor;
};

class bhkMalleableConstraint : public bhkConstraint {
    NI_BLOCK(bhkMalleableConstraint, "bhkMalleableConstraint")
public:
    // Wraps a ConstraintDescriptor of any type, so its size on disk depends on that descriptor's
    // type.
    ConstraintDescriptor descriptor;
};

class bhkBreakableConstraint : public bhkConstraint {
    NI_BLOCK(bhkBreakableConstraint, "bhkBreakableConstraint")
public:
    // The same wrapped descriptor as the malleable constraint, followed by removeWhenBroken.
    ConstraintDescriptor descriptor;
    uint8_t removeWhenBroken = 0;
};

class bhkBallSocketConstraintChain : public bhkSerializable {
    NI_BLOCK(bhkBallSocketConstraintChain, "bhkBallSocketConstraintChain")
public:
    BlockRefArray<bhkEntity>* GetChainedEntities() { return &chainedEntities; }
    // These get and set the raw block index of the two end entities directly, bypassing the typed
    // reference.
    int32_t GetEntityARef() const { return entityA.index; }
    void SetEntityARef(int32_t index) { entityA.index = index; }
    int32_t GetEntityBRef() const { return entityB.index; }
    void SetEntityBRef(int32_t index) { entityB.index = index; }

    // Stored first, it sizes pivots on read and is kept apart from the vector.
    uint32_t numPivots = 0;
    std::vector<Vector4> pivots;
    float tau = 1.0f;
    float damping = 0.6f;
    float constraintForceMixing = std::bit_cast<float>(0x324CCCCDu);
    float maxErrorDistance = 0.1f;
    BlockRefArray<bhkEntity> chainedEntities;
    // Stored after chainedEntities as its own word; nothing here keeps it equal to the list's
    // size.
    uint32_t numEntities = 0;
    BlockIndexRef<bhkEntity> entityA;
    BlockIndexRef<bhkEntity> entityB;
    uint32_t priority = 0;
};

// --- actions

class bhkOrientHingedBodyAction : public bhkSerializable {
    NI_BLOCK(bhkOrientHingedBodyAction, "bhkOrientHingedBodyAction")
public:
    // Typed as any NiObject and stored through io.Ptr.
    BlockIndexRef<NiObject> body;
    uint32_t reservedInt1 = 0;
    uint32_t reservedInt2 = 0;
    HavokReserved<8> reserved8A{};
    Vector4 hingeAxisLS;
    Vector4 forwardLS;
    float strength = 0.0f;
    float damping = 0.0f;
    HavokReserved<8> reserved8B{};
};

class bhkLiquidAction : public bhkSerializable {
    NI_BLOCK(bhkLiquidAction, "bhkLiquidAction")
public:
    uint32_t userData = 0;
    uint32_t reservedInt1 = 0;
    uint32_t reservedInt2 = 0;
    float initialStickForce = 0.0f;
    float stickStrength = 0.0f;
    float neighborDistance = 0.0f;
    float neighborStrength = 0.0f;
};

// --- ragdolls and poses

class bhkRagdollTemplate : public NiExtraData {
    NI_BLOCK(bhkRagdollTemplate, "bhkRagdollTemplate")
public:
    BlockRefArray<NiObject>* GetBones() { return &bones; }

    // Stored as read; not tied to the list's own count.
    uint32_t numBones = 0;
    BlockRefArray<NiObject> bones;
};

class bhkRagdollTemplateData : public NiObject {
    NI_BLOCK(bhkRagdollTemplateData, "bhkRagdollTemplateData")
public:
    NiStringHandle name;
    float mass = 9.0f;
    float restitution = 0.8f;
    float friction = 0.3f;
    float radius = 1.0f;
    uint32_t material = 7;
    // Stored before the list and used as its element count.
    uint32_t numConstraints = 0;
    std::vector<ConstraintDescriptor> constraints;
};

struct BoneTransform {
    Vector3 translation;
    QuaternionXYZW rotation;
    Vector3 scale;
};
// 12 + 16 + 12 bytes: two three-float vectors around a four-float quaternion.
static_assert(NiRecord<BoneTransform, 40>);

struct BonePose {
    // Stored before the transforms and used to size them on read.
    uint32_t numTransforms = 0;
    std::vector<BoneTransform> transforms;
};

class bhkPoseArray : public NiObject {
    NI_BLOCK(bhkPoseArray, "bhkPoseArray")
public:
    uint32_t numBones = 0;
    std::vector<NiStringHandle> bones;
    uint32_t numPoses = 0;
    std::vector<BonePose> poses;
};

// --- physics and ragdoll systems: their content as raw bytes

class bhkPhysicsSystem : public BSExtraData {
    NI_BLOCK(bhkPhysicsSystem, "bhkPhysicsSystem")
public:
    // Keeps numBytes and rawBytes in agreement by allocating byteCount zero bytes with the same
    // count; the default builds an empty system.
    explicit bhkPhysicsSystem(uint32_t byteCount = 0) : numBytes(byteCount), rawBytes(byteCount) {}

    uint32_t numBytes = 0;
    std::vector<uint8_t> rawBytes;
};

class bhkRagdollSystem : public BSExtraData {
    NI_BLOCK(bhkRagdollSystem, "bhkRagdollSystem")
public:
    // Same as bhkPhysicsSystem's constructor.
    explicit bhkRagdollSystem(uint32_t byteCount = 0) : numBytes(byteCount), rawBytes(byteCount) {}

    uint32_t numBytes = 0;
    std::vector<uint8_t> rawBytes;
};

class bhkBlendController : public NiTimeController {
    NI_BLOCK(bhkBlendController, "bhkBlendController")
public:
    uint32_t keys = 0;
};
