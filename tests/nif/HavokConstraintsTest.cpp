/*
 * Builds byte images of Havok constraint, rigid-body, ragdoll, pose and physics-system blocks, and
 * checks them through the shared helpers in HavokFixture. RoundTripAll reads each image under
 * every entry of Layouts, requires the write to reproduce it byte for byte, and repeats the write
 * through a clone. Further tests read single images and check named fields, write
 * default-constructed blocks to pin their stored form, and give counts larger than the data to
 * make the stream fail. A last test compares each block's child, pointer and string references
 * with the fields that should supply them. Builders take the layout because body fields and name
 * encodings depend on user and file version.
 */
#include "HavokFixture.hpp"
#include "HavokConstraints.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;
using havok::Of;
using havok::Row;

// User version 12 and above adds the extra rigid-body fields that Body writes; Skyrim(83, 11)
// omits them.
bool Skyrim(const NiFileVersion& v) { return v.GetUserVersion() >= 12; }

// Stream 83 and 100, user version 11 (the older body layout) and a file
// before 20.1.0.1 (names stored in place).
const std::vector<NiFileVersion> Layouts = {fixture::Skyrim(83), fixture::Skyrim(100), fixture::Skyrim(83, 11),
                                            fixture::Version(PackVersion(20, 0, 0, 5), 11, 0)};

Bytes& Name(Bytes& b, const NiFileVersion& v) {
    return v.AtLeast(NiVersion::V20_1_0_1) ? b.i32(2) : b.str4("Bip01");
}

// Appends n floats counting up from `first`.
Bytes Floats(Bytes b, int n, float first = 1.0f) {
    // Values rise by one from first, so with the default start the i-th float (counting from one)
    // equals i. FieldsAfterRead relies on this: for example, the 32nd float reads back as 32 and
    // the 35th as 35.
    for (int i = 0; i < n; ++i)
        b.f32(first + float(i));
    return b;
}

// Builds a rigid-body image whose values FieldsAfterRead checks. Skyrim layouts add two floats
// after the three damping values, one float after friction and one u32 before the constraint list,
// and end with a 16-bit flag word instead of a 32-bit one.
Bytes Body(const NiFileVersion& v) {
    Bytes b;
    // Shape reference 3 comes first; the last word on this line is read as
    // property.capacityAndFlags.
    b.i32(3).u8(5).u8(0x40).u16(7).i32(0).u8(1).u8(0).u8(0).u8(0).u32(0).u32(0).u32(0x80000000);
    // collisionResponse 1, callback delay 0xFFFF and extraInt1 come first, then a filter copy with
    // group 7. Three words form reserved12, whose byte 4 is the low byte of the second word, so it
    // reads 2.
    b.u8(1).u8(0).u16(0xFFFF).u32(0x80000000).u8(5).u8(0x40).u16(7).u32(1).u32(2).u32(3);
    // 32 counted floats run from translation (1 to 4) and rotation (5 to 8) through inertiaTensor
    // (17 to 28) and center (29 to 32).
    b.append(Floats({}, 32));
    b.floats({10, 0.1f, 0.05f});
    if (Skyrim(v))
        b.floats({1, 1});
    b.f32(0.5f);
    if (Skyrim(v))
        b.f32(0);
    // Among the bytes that follow, the fourth is qualityType 4 and the seventh is
    // numShapeKeysInContactPoint 3.
    b.floats({0.4f, 104.4f, 31.57f, 0.05f}).u8(3).u8(1).u8(2).u8(4).u8(0).u8(0).u8(3).u8(0).u32(8).u32(9);
    if (Skyrim(v))
        b.u32(10);
    // A constraint list with one index, 12.
    b.u32(1).i32(12);
    // The flag word is 16 bits (bodyFlags16) for user version 12 and above, and 32 bits
    // (bodyFlags) otherwise.
    return Skyrim(v) ? b.u16(0x8001) : b.u32(0x80000001);
}

// The bhkConstraint part: two entities and a priority.
Bytes Constraint() { return Bytes().u32(2).i32(10).i32(5).u32(1); }

// Writes the type byte, then that motor's payload. Type 0 and any unknown type, such as 9, write
// only the byte, and the round trip shows nothing more is read for them.
Bytes Motor(uint8_t type) {
    Bytes b;
    b.u8(type);
    // For type 1, FieldsAfterRead reads the fifth float, 2, as
    // positionMotor.proportionalRecoveryVelocity and the trailing byte as enabled.
    if (type == 1)
        b.floats({-1e6f, 1e6f, 0.8f, 1, 2, 1}).u8(1);
    else if (type == 2)
        b.floats({-1e6f, 1e6f, 0.5f, 3}).u8(1).u8(1);
    else if (type == 3)
        b.floats({-1e6f, 1e6f, 4, 5}).u8(0);
    return b;
}

// Payload sizes by type: 0 has 8 floats, 1 has 32, 2 and 6 have 35 plus a motor, 7 has 38 plus a
// motor, and 8 has 9. Every other type writes no payload, and every type ends with threshold 0.25.
Bytes Descriptor(uint32_t type, uint8_t motor = 1) {
    Bytes b;
    // After the type come the descriptor's own entity list (count 2, entities 10 and 5) and
    // priority 1, the same words Constraint writes for the wrapper.
    b.u32(type).u32(2).i32(10).i32(5).u32(1);
    switch (type) {
    case 0: b.append(Floats({}, 8)); break;
    case 1: b.append(Floats({}, 32)); break;
    case 2:
    case 6: b.append(Floats({}, 35)).append(Motor(motor)); break;
    case 7: b.append(Floats({}, 38)).append(Motor(motor)); break;
    case 8: b.append(Floats({}, 9)); break;
    default: break;
    }
    return b.f32(0.25f);
}

Bytes PoseArray(const NiFileVersion& v) {
    Bytes b;
    b.u32(2);
    // After pose count 2, the first pose holds one transform: translation (1,2,3), rotation
    // (0,0,0,1) and scale (1,1,1). The second pose holds zero transforms.
    Name(Name(b, v), v).u32(2).u32(1).floats({1, 2, 3, 0, 0, 0, 1, 1, 1, 1}).u32(0);
    return b;
}

// Each Row pairs a block class with a byte builder; the detail string only tells apart rows of the
// same class.
TEST(HavokConstraints, EveryBlockRoundTripsUnderEveryLayout) {
    std::vector<havok::Case> cases = {
        Row<bhkRigidBody>(Body),
        Row<bhkRigidBodyT>(Body),
        Row<bhkBallAndSocketConstraint>([](auto&) { return Floats(Constraint(), 8); }),
        Row<bhkHingeConstraint>([](auto&) { return Floats(Constraint(), 32); }),
        Row<bhkLimitedHingeConstraint>([](auto&) { return Floats(Constraint(), 35).append(Motor(1)); }),
        Row<bhkLimitedHingeConstraint>([](auto&) { return Floats(Constraint(), 35).append(Motor(0)); }, " motor 0"),
        Row<bhkPrismaticConstraint>([](auto&) { return Floats(Constraint(), 35).append(Motor(2)); }),
        Row<bhkRagdollConstraint>([](auto&) { return Floats(Constraint(), 38).append(Motor(3)); }),
        Row<bhkRagdollConstraint>([](auto&) { return Floats(Constraint(), 38).append(Motor(9)); }, " motor 9"),
        Row<bhkStiffSpringConstraint>([](auto&) { return Floats(Constraint(), 9); }),
        Row<bhkBallSocketConstraintChain>([](auto&) {
            // Two pivots as vec4s, four further floats, then a chained-entity list of 3 and 4.
            // After that come a stored entity count, entity A 3, entity B 4 and priority 1.
            return Bytes().u32(2).floats({1, 2, 3, 0, 4, 5, 6, 0, 1, 0.6f, 1e-8f, 0.1f})
                .u32(2).i32(3).i32(4).u32(2).i32(3).i32(4).u32(1);
        }),
        Row<bhkOrientHingedBodyAction>([](auto&) {
            return Bytes().i32(2).u32(1).u32(2).u64(3).floats({0, 0, 1, 0, 1, 0, 0, 0, 5, 6}).u64(4);
        }),
        Row<bhkLiquidAction>([](auto&) { return Bytes().u32(1).u32(2).u32(3).floats({4, 5, 6, 7}); }),
        Row<bhkRagdollTemplate>([](const NiFileVersion& v) {
            Bytes b;
            return Name(b, v).u32(3).u32(2).i32(7).i32(8);
        }),
        Row<bhkRagdollTemplateData>([](const NiFileVersion& v) {
            Bytes b;
            // Two descriptors: type 7 with its motor, and type 4, which stores only its header and
            // threshold.
            return Name(b, v).floats({9, 0.8f, 0.3f, 1}).u32(7).u32(2).append(Descriptor(7)).append(Descriptor(4));
        }),
        Row<bhkPoseArray>(PoseArray),
        Row<bhkPhysicsSystem>([](auto&) { return Bytes().u32(5).u8(1).u8(2).u8(3).u8(4).u8(5); }),
        Row<bhkPhysicsSystem>([](auto&) { return Bytes().u32(0); }, " empty"),
        Row<bhkRagdollSystem>([](auto&) { return Bytes().u32(3).u8(9).u8(8).u8(7); }),
        Row<bhkBlendController>([](auto&) { return Bytes().i32(4).u16(0x48).floats({1, 0, 0, 2}).i32(1).u32(6); }),
    };
    // Every kind of wrapped constraint, in both wrappers.
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) {
        // Descriptor writes no payload for types 3, 4, 5 and 9, so these rows show that both
        // wrappers read none for them either.
        const std::string t = " type " + std::to_string(type);
        // Constraint() supplies the wrapper's own entity list and priority, which come before the
        // descriptor's.
        cases.push_back(Row<bhkMalleableConstraint>([=](auto&) { return Constraint().append(Descriptor(type)); }, t));
        cases.push_back(
            Row<bhkBreakableConstraint>([=](auto&) { return Constraint().append(Descriptor(type, 2)).u8(1); }, t));
    }
    // Every case is run under each of the four layouts.
    havok::RoundTripAll(cases, Layouts);
}

TEST(HavokConstraints, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    auto body = fixture::Read<bhkRigidBody>(Body(v), v);
    EXPECT_EQ(body->shape.index, 3);
    EXPECT_EQ(body->property.capacityAndFlags, 0x80000000u);
    EXPECT_EQ(body->collisionResponse, 1);
    EXPECT_EQ(body->processContactCallbackDelay, 0xFFFF);
    EXPECT_EQ(body->extraInt1, 0x80000000u);
    EXPECT_EQ(body->havokFilterCopy.group, 7);
    EXPECT_EQ(body->reserved12[4], 2);
    EXPECT_EQ(body->translation.x, 1.0f);
    // Rotation occupies floats 5 to 8, so its w is the 8th float.
    EXPECT_EQ(body->rotation.w, 8.0f);
    // The 12-float tensor starts at float 17, so index 11 is float 28.
    EXPECT_EQ(body->inertiaTensor[11], 28.0f);
    EXPECT_EQ(body->center.w, 32.0f);
    EXPECT_EQ(body->mass, 10.0f);
    EXPECT_EQ(body->friction, 0.5f);
    // The zero Body writes after friction for Skyrim layouts is read as the rolling friction
    // multiplier.
    EXPECT_EQ(body->rollingFrictionMultiplier, 0.0f);
    EXPECT_EQ(body->penetrationDepth, 0.05f);
    EXPECT_EQ(body->motionSystem, 3);
    EXPECT_EQ(body->qualityType, 4);
    EXPECT_EQ(body->numShapeKeysInContactPoint, 3);
    // This u32 is written only for user version 12 and above.
    EXPECT_EQ(body->extraInt4, 10u);
    EXPECT_EQ(body->constraints.GetIndices(), (std::vector<int>{12}));
    EXPECT_EQ(body->bodyFlags16, 0x8001);
    EXPECT_EQ(body->bodyFlags, 0u) << "the older word is not converted";

    // User version 11 stores none of the Skyrim-only fields, so the flags arrive in the 32-bit
    // bodyFlags and bodyFlags16 stays zero.
    const NiFileVersion older = fixture::Skyrim(83, 11);
    auto oldBody = fixture::Read<bhkRigidBody>(Body(older), older);
    EXPECT_EQ(oldBody->bodyFlags, 0x80000001u);
    EXPECT_EQ(oldBody->bodyFlags16, 0);
    EXPECT_EQ(oldBody->timeFactor, 1.0f) << "kept at its default";

    // The hinge descriptor is read in place: the first 32 floats fill eight frame vectors, so
    // frame[7].w is 32, and the 35th float is maxFriction.
    auto hinge = fixture::Read<bhkLimitedHingeConstraint>(Floats(Constraint(), 35).append(Motor(1)), v);
    EXPECT_EQ(hinge->entities.GetIndices(), (std::vector<int>{10, 5}));
    EXPECT_EQ(hinge->priority, 1u);
    EXPECT_EQ(hinge->descriptor.hinge.frame[7].w, 32.0f);
    EXPECT_EQ(hinge->descriptor.maxFriction, 35.0f);
    EXPECT_EQ(hinge->descriptor.motor.type, 1);
    EXPECT_EQ(hinge->descriptor.motor.positionMotor.proportionalRecoveryVelocity, 2.0f);
    EXPECT_EQ(hinge->descriptor.motor.positionMotor.enabled, 1);

    // Type 6 is read through the prismatic member; its friction is the 35th float, and motor 2's
    // fourth float is the velocity target.
    auto breakable = fixture::Read<bhkBreakableConstraint>(Constraint().append(Descriptor(6, 2)).u8(1), v);
    const ConstraintDescriptor& d = breakable->descriptor;
    EXPECT_EQ(d.type, 6u);
    EXPECT_EQ(d.prismatic.friction, 35.0f);
    EXPECT_EQ(d.prismatic.motor.velocityMotor.velocityTarget, 3.0f);
    EXPECT_EQ(d.prismatic.motor.velocityMotor.useVelocityTarget, 1);
    EXPECT_EQ(d.threshold, 0.25f);
    EXPECT_EQ(breakable->removeWhenBroken, 1);

    auto poses = fixture::Read<bhkPoseArray>(PoseArray(v), v);
    ASSERT_EQ(poses->bones.size(), 2u);
    EXPECT_EQ(poses->bones[1].GetIndex(), 2);
    ASSERT_EQ(poses->poses.size(), 2u);
    EXPECT_EQ(poses->poses[0].transforms[0].rotation.w, 1.0f);
    EXPECT_EQ(poses->poses[0].transforms[0].scale.z, 1.0f);
    EXPECT_EQ(poses->poses[1].numTransforms, 0u);

    Bytes templateBytes;
    // One type 8 descriptor: its 9th counted float is read as stiffSpring.length. Material 7
    // follows the four floats.
    Name(templateBytes, v).floats({9, 0.8f, 0.3f, 1}).u32(7).u32(1).append(Descriptor(8));
    auto templateData = fixture::Read<bhkRagdollTemplateData>(templateBytes, v);
    EXPECT_EQ(templateData->material, 7u);
    ASSERT_EQ(templateData->constraints.size(), 1u);
    EXPECT_EQ(templateData->constraints[0].stiffSpring.length, 9.0f);

    // One pivot and one chained entity, followed by a stored entity count of 1, entity A 3, entity
    // B 4 and priority 1.
    auto chain = fixture::Read<bhkBallSocketConstraintChain>(
        Bytes().u32(1).floats({1, 2, 3, 0, 1, 0.6f, 1e-8f, 0.1f}).u32(1).i32(3).u32(1).i32(3).i32(4).u32(1), v);
    EXPECT_EQ(chain->pivots[0].y, 2.0f);
    EXPECT_EQ(chain->GetEntityBRef(), 4);
    EXPECT_EQ(chain->numEntities, 1u);

    // The fourth float, 2, is stopTime, and the trailing u32 is keys.
    auto controller = fixture::Read<bhkBlendController>(Bytes().i32(4).u16(0x48).floats({1, 0, 0, 2}).i32(1).u32(6), v);
    EXPECT_EQ(controller->keys, 6u);
    EXPECT_EQ(controller->stopTime, 2.0f);
}

TEST(HavokConstraints, StoredForms) {
    const NiFileVersion v = fixture::Skyrim(100);

    // A default body: callback delay FF FF, maximum linear velocity 0x42D0CCCD.
    bhkRigidBody body;
    const std::string bodyBytes = fixture::Write(body, v);
    // Offset 30 is the u16 after shape, filter, reserved int, four bytes, the three-word property
    // and two bytes: 4+4+4+4+12+2.
    EXPECT_EQ(bodyBytes.substr(30, 2), "\xFF\xFF");
    // Offset 212 is the second float after the rolling friction multiplier in the stream 100
    // layout.
    EXPECT_EQ(bodyBytes.substr(212, 4), Bytes().u32(0x42D0CCCD).str());
    // Body holds one constraint (a count plus an index) while the default list writes only its
    // count, hence the 4-byte difference in both layouts.
    EXPECT_EQ(bodyBytes.size(), Body(v).size() - 4);
    EXPECT_EQ(fixture::Write(body, fixture::Skyrim(83, 11)).size(), Body(fixture::Skyrim(83, 11)).size() - 4);
    bhkBallSocketConstraintChain chain;
    // With a zero pivot count at offset 0, offset 12 is the third float after it.
    EXPECT_EQ(fixture::Write(chain, v).substr(12, 4), Bytes().u32(0x324CCCCD).str());

    // Motors: type 0 is one byte, type 1 twenty-six.
    EXPECT_EQ(Motor(0).size(), 1u);
    EXPECT_EQ(Motor(1).size(), 26u);
    bhkLimitedHingeConstraint hinge;
    // Entity count 0 and priority, then 35 floats (140 bytes), then a type-0 motor byte.
    EXPECT_EQ(fixture::Write(hinge, v).size(), 4u + 4 + 140 + 1);
    hinge.descriptor.motor.type = 1;
    EXPECT_EQ(fixture::Write(hinge, v).size(), 4u + 4 + 140 + 26);
    // Setting only the type yields the same floats Motor(1) writes, but the enabled byte defaults
    // to 0.
    EXPECT_EQ(fixture::Write(hinge, v).substr(148), Bytes().u8(1).floats({-1e6f, 1e6f, 0.8f, 1, 2, 1}).u8(0).str());

    // Types without a variant: type, entities, priority and threshold only.
    bhkMalleableConstraint malleable;
    malleable.descriptor.type = 4;
    malleable.descriptor.entities.SetIndices({1, 2});
    // The wrapper's own empty list and priority come first as two zero words. The descriptor list
    // always carries count 2, with descriptor priority 1 and threshold 0 by default.
    EXPECT_EQ(fixture::Write(malleable, v), Bytes().u32(0).u32(0).u32(4).u32(2).i32(1).i32(2).u32(1).f32(0).str());

    // A breakable stiff spring: list, priority, 36 bytes, threshold, then the byte.
    bhkBreakableConstraint breakable;
    breakable.descriptor.type = 8;
    breakable.descriptor.entities.SetIndices({1, 2});
    breakable.removeWhenBroken = 1;
    // That is 8 + 4 + 12 + 4 + 36 + 4 + 1 = 69 bytes; 36 is the nine stiff-spring floats.
    EXPECT_EQ(fixture::Write(breakable, v).size(), 8u + 4 + 12 + 4 + 36 + 4 + 1);

    // A wrapped constraint's entity list is written with exactly two entries.
    breakable.descriptor.entities.SetIndices({4, 5, 6});
    // Only the first two of three entries are written.
    EXPECT_EQ(fixture::Write(breakable, v).substr(12, 12), Bytes().u32(2).i32(4).i32(5).str());
    breakable.descriptor.entities.SetIndices({-1, 4});
    // The empty -1 entry is written second, after 4.
    EXPECT_EQ(fixture::Write(breakable, v).substr(12, 12), Bytes().u32(2).i32(4).i32(-1).str());

    // Physics systems: the count, then that many bytes.
    EXPECT_EQ(fixture::Write(*std::make_unique<bhkPhysicsSystem>(), v), Bytes().u32(0).str());
    bhkRagdollSystem sized(5);
    // The constructor argument gives five zero bytes after the count.
    EXPECT_EQ(fixture::Write(sized, v), Bytes().u32(5).zeros(5).str());
    // A count above the bytes held is padded, so the block stays readable.
    bhkPhysicsSystem shortened;
    shortened.numBytes = 3;
    EXPECT_EQ(fixture::Write(shortened, v), Bytes().u32(3).zeros(3).str());

    // The template's bone count is stored as it stands, apart from the list.
    bhkRagdollTemplate ragdoll;
    ragdoll.numBones = 2;
    // Under stream 100 an empty name writes -1, then numBones 2, then the bone list's own count 0.
    EXPECT_EQ(fixture::Write(ragdoll, v), Bytes().i32(-1).u32(2).u32(0).str());
}

TEST(HavokConstraints, DamagedCountsAreRefused) {
    NiFileVersion v = fixture::Skyrim(100);
    // Zero bones, then a pose count of 0x40000000 with no data behind it.
    const std::string poses = Bytes().u32(0).u32(0x40000000).str();
    NiBlockStream s(poses.data(), poses.size(), &v);
    bhkPoseArray array;
    array.Read(s);
    EXPECT_TRUE(s.Failed());
    // A failed read leaves the pose list empty rather than partly filled.
    EXPECT_TRUE(array.poses.empty());

    // A count of 100 with only one byte present.
    const std::string system = Bytes().u32(100).u8(1).str();
    NiBlockStream t(system.data(), system.size(), &v);
    bhkPhysicsSystem physics;
    physics.Read(t);
    EXPECT_TRUE(t.Failed());
    EXPECT_TRUE(physics.rawBytes.empty());
}

TEST(HavokConstraints, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(83);
    bhkRigidBodyT body;
    body.constraints.SetIndices({1, 2});
    bhkRagdollConstraint ragdoll;
    ragdoll.entities.SetIndices({3, 4});
    bhkMalleableConstraint malleable;
    malleable.entities.SetIndices({3});
    malleable.descriptor.entities.SetIndices({5, 6});
    bhkBreakableConstraint breakable;
    breakable.descriptor.entities.SetIndices({7});
    bhkBallSocketConstraintChain chain;
    chain.chainedEntities.SetIndices({1, 2});
    bhkOrientHingedBodyAction action;
    bhkLiquidAction liquid;
    bhkRagdollTemplate ragdollTemplate;
    ragdollTemplate.bones.SetIndices({8, 9});
    bhkRagdollTemplateData templateData;
    templateData.constraints.resize(2);
    templateData.constraints[0].entities.SetIndices({1, 2});
    templateData.constraints[1].entities.SetIndices({3});
    bhkPoseArray poses;
    poses.bones.resize(2);
    bhkPhysicsSystem physics;
    bhkBlendController blend;
    // Each entry lists the expected child references, pointer references and string handles.
    // Rigid-body shape and constraints, and template bones, are children. Constraint entity lists,
    // including those inside descriptors, are pointers. Names and pose bones are string handles.
    const std::vector<havok::Hooks> expected = {
        {&body, Of({&body.shape}, {&body.constraints}), {}, {}},
        {&ragdoll, {}, Of({}, {&ragdoll.entities}), {}},
        {&malleable, {}, Of({}, {&malleable.entities, &malleable.descriptor.entities}), {}},
        {&breakable, {}, Of({}, {&breakable.entities, &breakable.descriptor.entities}), {}},
        {&chain, {}, Of({&chain.entityA, &chain.entityB}, {&chain.chainedEntities}), {}},
        {&action, {}, Of({&action.body}), {}},
        {&liquid, {}, {}, {}},
        {&ragdollTemplate, Of({}, {&ragdollTemplate.bones}), {}, {&ragdollTemplate.name}},
        {&templateData, {}, Of({}, {&templateData.constraints[0].entities, &templateData.constraints[1].entities}),
         {&templateData.name}},
        {&poses, {}, {}, {&poses.bones[0], &poses.bones[1]}},
        {&physics, {}, {}, {}},
        {&blend, Of({&blend.nextController}), Of({&blend.target}), {}},
    };
    // Each set is compared as a whole, so an extra or missing reference fails.
    havok::ExpectHooks(expected, v);
}

} // namespace
