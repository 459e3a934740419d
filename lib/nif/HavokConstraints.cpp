/*
 * Reads and writes the Havok physics blocks through one Fields template per type, so the same code
 * serves both directions, and IO::Writing picks the write path where the two differ. Each block's
 * Fields runs its parent's Fields first and then its own fields in disk order, so the order of
 * calls is the file layout. Constraint blocks share bhkConstraint's entity list and priority and
 * then append a descriptor. Descriptors that hold a motor or a variant choose their remaining
 * fields from a type value stored just before them.
 */
#include "HavokConstraints.hpp"

template <class IO> void bhkRigidBody::Fields(IO& io) {
    bhkEntity::Fields(io);
    // At user version 12 and above, five more fields are on disk and the 32-bit body flags give
    // way to a 16-bit word. Below 12 those fields are neither read nor written and keep their
    // current values.
    const bool skyrim = io.Version().GetUserVersion() >= 12;
    io.Value(collisionResponse);
    io.Value(reservedByte);
    io.Value(processContactCallbackDelay);
    io.Value(extraInt1);
    io.Value(havokFilterCopy);
    io.Value(reserved12);
    io.Value(translation);
    io.Value(rotation);
    io.Value(linearVelocity);
    io.Value(angularVelocity);
    io.Value(inertiaTensor);
    io.Value(center);
    io.Value(mass);
    io.Value(linearDamping);
    io.Value(angularDamping);
    if (skyrim) {
        io.Value(timeFactor);
        io.Value(gravityFactor);
    }
    io.Value(friction);
    if (skyrim)
        io.Value(rollingFrictionMultiplier);
    io.Value(restitution);
    io.Value(maxLinearVelocity);
    io.Value(maxAngularVelocity);
    io.Value(penetrationDepth);
    io.Value(motionSystem);
    io.Value(deactivatorType);
    io.Value(solverDeactivation);
    io.Value(qualityType);
    io.Value(autoRemoveLevel);
    io.Value(responseModifierFlags);
    io.Value(numShapeKeysInContactPoint);
    io.Value(forceCollidedOntoPpu);
    io.Value(extraInt2);
    io.Value(extraInt3);
    if (skyrim)
        io.Value(extraInt4);
    io.Refs(constraints);
    // Exactly one flags field is on disk. At user version 12 the 16-bit word is stored and
    // bodyFlags is left as it was; at 11 the 32-bit word is stored and bodyFlags16 is left alone.
    if (skyrim)
        io.Value(bodyFlags16);
    else
        io.Value(bodyFlags);
}
NI_FIELDS_IMPL(bhkRigidBody)

// --- constraint records

namespace {

// This is the shared frame for every motor: the force range, then the motor's own fields through
// the own callback, then the enabled byte. Each motor's Fields supplies only the part in between.
template <class IO, class Own> void MotorFields(IO& io, HavokMotor& motor, Own&& own) {
    io.Value(motor.minForce);
    io.Value(motor.maxForce);
    // The callback runs here so the motor's own fields land after maxForce and before enabled;
    // moving this call would shift every later byte.
    own();
    io.Value(motor.enabled);
}

} // namespace

template <class IO> void PositionMotor::Fields(IO& io) {
    MotorFields(io, *this, [&] {
        io.Value(tau);
        io.Value(damping);
        io.Value(proportionalRecoveryVelocity);
        io.Value(constantRecoveryVelocity);
    });
}

template <class IO> void VelocityMotor::Fields(IO& io) {
    MotorFields(io, *this, [&] {
        io.Value(tau);
        io.Value(velocityTarget);
        io.Value(useVelocityTarget);
    });
}

template <class IO> void SpringDamperMotor::Fields(IO& io) {
    MotorFields(io, *this, [&] {
        io.Value(springConstant);
        io.Value(springDamping);
    });
}

template <class IO> void MotorDescriptor::Fields(IO& io) {
    io.Value(type);
    // Example: type 2 stores the type byte, minForce, maxForce, tau, velocityTarget,
    // useVelocityTarget, then enabled. Type 0, or any value above 3, stores only the type byte,
    // and all three motors keep their in-memory values.
    switch (type) {
    case 1:
        positionMotor.Fields(io);
        break;
    case 2:
        velocityMotor.Fields(io);
        break;
    case 3:
        springDamperMotor.Fields(io);
        break;
    default:
        break;
    }
}

template <class IO> void LimitedHingeDescriptor::Fields(IO& io) {
    io.Value(hinge);
    io.Value(minAngle);
    io.Value(maxAngle);
    io.Value(maxFriction);
    // The motor comes last, after the angle range and friction; the prismatic and ragdoll
    // descriptors follow the same pattern.
    motor.Fields(io);
}

template <class IO> void PrismaticDescriptor::Fields(IO& io) {
    io.Value(frame);
    io.Value(minDistance);
    io.Value(maxDistance);
    io.Value(friction);
    motor.Fields(io);
}

template <class IO> void RagdollDescriptor::Fields(IO& io) {
    io.Value(frame);
    io.Value(coneMaxAngle);
    io.Value(planeMinAngle);
    io.Value(planeMaxAngle);
    io.Value(twistMinAngle);
    io.Value(twistMaxAngle);
    io.Value(maxFriction);
    motor.Fields(io);
}

template <class IO> void ConstraintDescriptor::Fields(IO& io) {
    // The type is stored before the entities and priority but used only after them, to pick the
    // single variant that follows. When reading, the entity list is taken at whatever count the
    // file holds.
    io.Value(type);
    // A wrapped constraint always joins two entities: the list is written cut
    // to two, or padded with -1 to two.
    if constexpr (IO::Writing)
        entities.Write(io.Stream(), 2);
    else
        io.Ptrs(entities);
    io.Value(priority);
    // Types 0, 1 and 8 are fixed-size records passed whole to io.Value, while 2, 6 and 7 carry a
    // motor and run their own Fields. Types 3, 4, 5 and any value above 8 have no variant, so
    // threshold directly follows priority.
    switch (type) {
    case 0:
        io.Value(ballAndSocket);
        break;
    case 1:
        io.Value(hinge);
        break;
    case 2:
        limitedHinge.Fields(io);
        break;
    case 6:
        prismatic.Fields(io);
        break;
    case 7:
        ragdoll.Fields(io);
        break;
    case 8:
        io.Value(stiffSpring);
        break;
    default:
        break;
    }
    // threshold is stored last for every type, whether or not a variant came before it.
    io.Value(threshold);
}

// --- constraint blocks

template <class IO> void bhkConstraint::Fields(IO& io) {
    // Here the entity list goes through io.Ptrs in both directions, with no cutting or padding to
    // two.
    io.Ptrs(entities);
    io.Value(priority);
}
NI_FIELDS_IMPL(bhkConstraint)

template <class IO> void bhkBallAndSocketConstraint::Fields(IO& io) {
    // Every constraint block runs these base fields first, so entities and priority precede the
    // descriptor.
    bhkConstraint::Fields(io);
    // The ball-and-socket, hinge and stiff-spring descriptors are fixed-size records and pass
    // whole. The limited hinge, prismatic, ragdoll, malleable and breakable ones run their own
    // Fields, because their size depends on a type value.
    io.Value(descriptor);
}
NI_FIELDS_IMPL(bhkBallAndSocketConstraint)

template <class IO> void bhkHingeConstraint::Fields(IO& io) {
    bhkConstraint::Fields(io);
    io.Value(descriptor);
}
NI_FIELDS_IMPL(bhkHingeConstraint)

template <class IO> void bhkLimitedHingeConstraint::Fields(IO& io) {
    bhkConstraint::Fields(io);
    descriptor.Fields(io);
}
NI_FIELDS_IMPL(bhkLimitedHingeConstraint)

template <class IO> void bhkPrismaticConstraint::Fields(IO& io) {
    bhkConstraint::Fields(io);
    descriptor.Fields(io);
}
NI_FIELDS_IMPL(bhkPrismaticConstraint)

template <class IO> void bhkRagdollConstraint::Fields(IO& io) {
    bhkConstraint::Fields(io);
    descriptor.Fields(io);
}
NI_FIELDS_IMPL(bhkRagdollConstraint)

template <class IO> void bhkStiffSpringConstraint::Fields(IO& io) {
    bhkConstraint::Fields(io);
    io.Value(descriptor);
}
NI_FIELDS_IMPL(bhkStiffSpringConstraint)

template <class IO> void bhkMalleableConstraint::Fields(IO& io) {
    bhkConstraint::Fields(io);
    descriptor.Fields(io);
}
NI_FIELDS_IMPL(bhkMalleableConstraint)

template <class IO> void bhkBreakableConstraint::Fields(IO& io) {
    bhkConstraint::Fields(io);
    descriptor.Fields(io);
    // removeWhenBroken follows the whole wrapped descriptor, including that descriptor's
    // threshold.
    io.Value(removeWhenBroken);
}
NI_FIELDS_IMPL(bhkBreakableConstraint)

template <class IO> void bhkBallSocketConstraintChain::Fields(IO& io) {
    // The chain is not a bhkConstraint, so no base fields come first; the pivot count leads and
    // sizes the pivot array that follows it.
    io.Value(numPivots);
    io.Array(pivots, numPivots);
    io.Value(tau);
    io.Value(damping);
    io.Value(constraintForceMixing);
    io.Value(maxErrorDistance);
    io.Ptrs(chainedEntities);
    // numEntities is its own stored word after the chained list and is not computed from that list
    // here; entityA, entityB and priority follow it.
    io.Value(numEntities);
    io.Ptr(entityA);
    io.Ptr(entityB);
    io.Value(priority);
}
NI_FIELDS_IMPL(bhkBallSocketConstraintChain)

// --- actions

template <class IO> void bhkOrientHingedBodyAction::Fields(IO& io) {
    io.Ptr(body);
    io.Value(reservedInt1);
    io.Value(reservedInt2);
    io.Value(reserved8A);
    io.Value(hingeAxisLS);
    io.Value(forwardLS);
    io.Value(strength);
    io.Value(damping);
    io.Value(reserved8B);
}
NI_FIELDS_IMPL(bhkOrientHingedBodyAction)

template <class IO> void bhkLiquidAction::Fields(IO& io) {
    io.Value(userData);
    io.Value(reservedInt1);
    io.Value(reservedInt2);
    io.Value(initialStickForce);
    io.Value(stickStrength);
    io.Value(neighborDistance);
    io.Value(neighborStrength);
}
NI_FIELDS_IMPL(bhkLiquidAction)

// --- ragdolls and poses

template <class IO> void bhkRagdollTemplate::Fields(IO& io) {
    NiExtraData::Fields(io);
    // numBones is stored on its own before the bone list rather than being taken from it.
    io.Value(numBones);
    io.Refs(bones);
}
NI_FIELDS_IMPL(bhkRagdollTemplate)

template <class IO> void bhkRagdollTemplateData::Fields(IO& io) {
    io.String(name);
    io.Value(mass);
    io.Value(restitution);
    io.Value(friction);
    io.Value(radius);
    io.Value(material);
    // numConstraints gives how many descriptors follow. Each one is a full ConstraintDescriptor
    // whose entity list is cut or padded to two when written.
    io.Value(numConstraints);
    // Type, entity count, priority and threshold: 16 bytes at least.
    io.List(constraints, numConstraints, 16, [&](ConstraintDescriptor& c) { c.Fields(io); });
}
NI_FIELDS_IMPL(bhkRagdollTemplateData)

template <class IO> void bhkPoseArray::Fields(IO& io) {
    io.Value(numBones);
    // The third List argument is the smallest size one element can take. A bone name takes at
    // least sizeof(int32_t), and a pose takes at least its count word, which is all an empty pose
    // holds.
    io.List(bones, numBones, sizeof(int32_t), [&](NiStringHandle& bone) { io.String(bone); });
    io.Value(numPoses);
    // Example: numPoses 2, with poses of 3 and 0 transforms, stores 2, then 3 followed by three
    // 40-byte transforms, then 0.
    io.List(poses, numPoses, sizeof(uint32_t), [&](BonePose& pose) {
        io.Value(pose.numTransforms);
        io.Array(pose.transforms, pose.numTransforms);
    });
}
NI_FIELDS_IMPL(bhkPoseArray)

// --- physics and ragdoll systems

namespace {

// Stores a count word followed by exactly that many raw bytes. The physics and ragdoll systems
// both use it, keeping their content only as bytes.
template <class IO> void SystemBytes(IO& io, uint32_t& numBytes, std::vector<uint8_t>& rawBytes) {
    io.Value(numBytes);
    io.Array(rawBytes, numBytes);
}

} // namespace

template <class IO> void bhkPhysicsSystem::Fields(IO& io) {
    // The extra data's own fields come first, then the byte block.
    BSExtraData::Fields(io);
    SystemBytes(io, numBytes, rawBytes);
}
NI_FIELDS_IMPL(bhkPhysicsSystem)

template <class IO> void bhkRagdollSystem::Fields(IO& io) {
    BSExtraData::Fields(io);
    SystemBytes(io, numBytes, rawBytes);
}
NI_FIELDS_IMPL(bhkRagdollSystem)

template <class IO> void bhkBlendController::Fields(IO& io) {
    NiTimeController::Fields(io);
    // keys is a single word after the time controller's fields.
    io.Value(keys);
}
NI_FIELDS_IMPL(bhkBlendController)
