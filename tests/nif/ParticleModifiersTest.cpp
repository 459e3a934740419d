/*
 * Tests the particle modifier, emitter, collider and controller blocks. Small byte builders
 * produce the shared parent parts (modifier, emitter, field, collider and modifier-controller) for
 * a given file version, and each class's own fields are appended to them. Every class is
 * round-tripped under five layouts, then selected fields are checked after a read, default values
 * are checked as they are written, and counts far beyond the data are checked to fail the read.
 * The last tests list the references and string names each block exposes and check that deleting a
 * block renumbers targets, parents and collider chains.
 */
#include "ParticleControllers.hpp"
#include "ParticleModifiers.hpp"
#include "Particles.hpp"
#include "BlockChecks.hpp"
#include "NiHeader.hpp"
#include "NifDocument.hpp"
#include "PartBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::Bytes;
using fixture::ControllerPart;
using fixture::Handle;
using fixture::SingleInterpPart;
using fixture::Trip;

// Streams 33 and 34 bracket the base scale; Old has inline names, no interpolator and no base scale.
const NiFileVersion Old = fixture::Version(NiVersion::V10_1_0_103, 0, 0);
// Streams 83 and 100, streams 33 and 34 on either side of the grow-fade base scale, and the older
// layout, so every version-dependent field is read both ways.
const std::vector<NiFileVersion> Layouts = {fixture::Skyrim(83), fixture::Skyrim(100), fixture::Skyrim(33),
                                            fixture::Skyrim(34), Old};

// The modifier part: name 2 ("Mod" in place), order 3, target 4, active.
Bytes ModifierPart(const NiFileVersion& v) {
    // Handle writes name 2 in the form the version uses, so this part has a different size under
    // Old than under the Skyrim streams.
    return Handle(v, 2, "Mod").u32(3).i32(4).u8(1);
}

// The emitter part: six angles and speeds, the initial colour, radius and life span.
Bytes EmitterPart(const NiFileVersion& v) {
    // The sixth float is the planar angle variation and the last four are radius, radius
    // variation, life span and life span variation, as FieldsAfterRead checks.
    return ModifierPart(v).floats({1, 2, 3, 4, 5, 6}).floats({0.5f, 0.25f, 1, 1}).floats({7, 8, 9, 10});
}

// The field-modifier part: field object 10, magnitude, attenuation, max distance used, max distance.
Bytes FieldPart(const NiFileVersion& v) {
    // The byte 1 is the flag for using the max distance, checked with 100 in FieldsAfterRead.
    return ModifierPart(v).i32(10).floats({1.5f, 0.5f}).u8(1).f32(100);
}

// The modifier-controller part: the single-interpolator part and the modifier name 7.
Bytes ModifierCtlrPart(const NiFileVersion& v) {
    // The single-interpolator part supplies interpolator 5, which FieldsAfterRead reads back, and
    // the modifier name handle follows it.
    return SingleInterpPart(v).append(Handle(v, 7, "Emitter"));
}

Bytes ColliderPart() {
    // Bounce 0.5, two flag bytes (spawn on collide set), then four references; the second (13)
    // reads as the parent and the fourth (15) as the collider object.
    return Bytes().f32(0.5f).u8(1).u8(0).i32(12).i32(13).i32(14).i32(15);
}

using Builder = std::function<Bytes(const NiFileVersion&)>;

// Joins a version-aware parent part with a tail builder, both called with the same version, so the
// tail's version-dependent fields match the parent part.
template <class F> Builder Then(Bytes (*part)(const NiFileVersion&), F tail) {
    return [part, tail](const NiFileVersion& v) { return part(v).append(tail(v)); };
}

// Wraps a plain part function as a Builder for classes that add no fields to their parent part.
Builder Just(Bytes (*part)(const NiFileVersion&)) {
    return part;
}

TEST(ParticleModifiers, EveryClassRoundTripsUnderEveryLayout) {
    struct Case {
        const char* name;
        fixture::TripFn trip;
        Builder bytes;
    };
    // Each helper fixes the parent part so that a case only states the bytes its own class adds;
    // the collider part does not depend on the version, so collider tails ignore it.
    const auto modifier = [](auto tail) { return Then(ModifierPart, tail); };
    const auto field = [](auto tail) { return Then(FieldPart, tail); };
    const auto emitter = [](auto tail) { return Then(EmitterPart, tail); };
    const auto collider = [](Bytes tail) { return [tail](auto&) { return ColliderPart().append(tail); }; };
    // The direction vector shared by the vortex and gravity field cases.
    const auto direction = [](auto&) { return Bytes().floats({0, 0, 1}); };
    const std::vector<Case> cases = {
        {"position", Trip<NiPSysPositionModifier>(), Just(ModifierPart)},
        {"bound update", Trip<NiPSysBoundUpdateModifier>(), modifier([](auto&) { return Bytes().u16(5); })},
        {"age death", Trip<NiPSysAgeDeathModifier>(), modifier([](auto&) { return Bytes().u8(1).i32(6); })},
        {"spawn", Trip<NiPSysSpawnModifier>(),
         modifier([](auto&) { return Bytes().u16(2).f32(0.5f).u16(1).u16(3).floats({0.1f, 0.2f, 1.5f, 0.25f}); })},
        {"grow fade", Trip<NiPSysGrowFadeModifier>(), modifier([](auto& v) {
             Bytes b = Bytes().f32(1).u16(2).f32(3).u16(4);
             // The base scale is only on disk from stream 34, so streams 33 and Old must omit it
             // or the round trip would see four extra bytes.
             return v.GetStreamVersion() >= 34 ? b.f32(0.5f) : b;
         })},
        {"rotation", Trip<NiPSysRotationModifier>(),
         modifier([](auto&) { return Bytes().floats({1, 2, 3, 4}).u8(1).u8(0).floats({0, 1, 0}); })},
        {"colour", Trip<NiPSysColorModifier>(), modifier([](auto&) { return Bytes().i32(7); })},
        {"gravity", Trip<NiPSysGravityModifier>(),
         modifier([](auto&) { return Bytes().i32(8).floats({0, 0, -1, 0.5f, 9.8f}).u32(1).floats({2, 3}).u8(1); })},
        {"drag", Trip<NiPSysDragModifier>(),
         modifier([](auto&) { return Bytes().i32(8).floats({1, 0, 0, 0.25f, 50, 75}); })},
        {"bomb", Trip<NiPSysBombModifier>(),
         modifier([](auto&) { return Bytes().i32(8).floats({0, 1, 0, 0.5f, 4}).u32(1).u32(2); })},
        {"mesh update", Trip<NiPSysMeshUpdateModifier>(),
         modifier([](auto&) { return Bytes().u32(2).i32(20).i32(21); })},
        {"collider manager", Trip<NiPSysColliderManager>(), modifier([](auto&) { return Bytes().i32(9); })},
        {"wind", Trip<BSWindModifier>(), modifier([](auto&) { return Bytes().f32(3); })},
        {"parent velocity", Trip<BSParentVelocityModifier>(), modifier([](auto&) { return Bytes().f32(0.9f); })},
        {"strip update", Trip<BSPSysStripUpdateModifier>(), modifier([](auto&) { return Bytes().f32(0.03f); })},
        {"LOD", Trip<BSPSysLODModifier>(), modifier([](auto&) { return Bytes().floats({100, 500, 0.1f, 0.5f}); })},
        {"scale", Trip<BSPSysScaleModifier>(), modifier([](auto&) { return Bytes().u32(3).floats({1, 2, 3}); })},
        {"simple colour", Trip<BSPSysSimpleColorModifier>(), modifier([](auto&) {
             // Six floats, then three colour quads of four floats each.
             Bytes b = Bytes().floats({0.1f, 0.9f, 0.2f, 0.3f, 0.6f, 0.7f});
             for (int c = 0; c < 3; ++c)
                 b.floats({float(c), 0.5f, 0.25f, 1});
             return b;
         })},
        {"sub-texture", Trip<BSPSysSubTexModifier>(),
         modifier([](auto&) { return Bytes().floats({1, 2, 3, 4, 5, 6, 7}); })},
        {"inherit velocity", Trip<BSPSysInheritVelocityModifier>(),
         modifier([](auto&) { return Bytes().i32(8).floats({0.5f, 2, 0.1f}); })},
        {"recycle bound", Trip<BSPSysRecycleBoundModifier>(),
         modifier([](auto&) { return Bytes().floats({1, 2, 3, 4, 5, 6}).i32(8); })},
        {"havok update", Trip<BSPSysHavokUpdateModifier>(),
         modifier([](auto&) { return Bytes().u32(2).i32(20).i32(21).i32(22); })},
        {"vortex field", Trip<NiPSysVortexFieldModifier>(), field(direction)},
        {"gravity field", Trip<NiPSysGravityFieldModifier>(), field(direction)},
        {"drag field", Trip<NiPSysDragFieldModifier>(), field([](auto&) { return Bytes().u8(1).floats({0, 1, 0}); })},
        {"turbulence field", Trip<NiPSysTurbulenceFieldModifier>(), field([](auto&) { return Bytes().f32(2); })},
        {"air field", Trip<NiPSysAirFieldModifier>(),
         field([](auto&) { return Bytes().floats({1, 0, 0, 0.5f, 0.25f}).u8(1).u8(0).u8(1).f32(0.75f); })},
        {"radial field", Trip<NiPSysRadialFieldModifier>(), field([](auto&) { return Bytes().u32(1); })},
        {"sphere emitter", Trip<NiPSysSphereEmitter>(), emitter([](auto&) { return Bytes().i32(11).f32(5); })},
        {"cylinder emitter", Trip<NiPSysCylinderEmitter>(),
         emitter([](auto&) { return Bytes().i32(11).floats({5, 6}); })},
        {"box emitter", Trip<NiPSysBoxEmitter>(), emitter([](auto&) { return Bytes().i32(11).floats({5, 6, 7}); })},
        {"array emitter", Trip<BSPSysArrayEmitter>(), emitter([](auto&) { return Bytes().i32(11); })},
        {"mesh emitter", Trip<NiPSysMeshEmitter>(),
         emitter([](auto&) { return Bytes().u32(2).i32(20).i32(21).u32(1).u32(2).floats({0, 0, 1}); })},
        {"spherical collider", Trip<NiPSysSphericalCollider>(), collider(Bytes().f32(3))},
        {"planar collider", Trip<NiPSysPlanarCollider>(), collider(Bytes().floats({10, 20, 1, 0, 0, 0, 1, 0}))},
        {"active", Trip<NiPSysModifierActiveCtlr>(), Just(ModifierCtlrPart)},
        {"life span", Trip<NiPSysEmitterLifeSpanCtlr>(), Just(ModifierCtlrPart)},
        {"speed", Trip<NiPSysEmitterSpeedCtlr>(), Just(ModifierCtlrPart)},
        {"initial radius", Trip<NiPSysEmitterInitialRadiusCtlr>(), Just(ModifierCtlrPart)},
        {"declination", Trip<NiPSysEmitterDeclinationCtlr>(), Just(ModifierCtlrPart)},
        {"declination variation", Trip<NiPSysEmitterDeclinationVarCtlr>(), Just(ModifierCtlrPart)},
        {"planar angle", Trip<NiPSysEmitterPlanarAngleCtlr>(), Just(ModifierCtlrPart)},
        {"planar angle variation", Trip<NiPSysEmitterPlanarAngleVarCtlr>(), Just(ModifierCtlrPart)},
        {"gravity strength", Trip<NiPSysGravityStrengthCtlr>(), Just(ModifierCtlrPart)},
        {"field magnitude", Trip<NiPSysFieldMagnitudeCtlr>(), Just(ModifierCtlrPart)},
        {"field attenuation", Trip<NiPSysFieldAttenuationCtlr>(), Just(ModifierCtlrPart)},
        {"field max distance", Trip<NiPSysFieldMaxDistanceCtlr>(), Just(ModifierCtlrPart)},
        {"air friction", Trip<NiPSysAirFieldAirFrictionCtlr>(), Just(ModifierCtlrPart)},
        {"air inherit velocity", Trip<NiPSysAirFieldInheritVelocityCtlr>(), Just(ModifierCtlrPart)},
        {"air spread", Trip<NiPSysAirFieldSpreadCtlr>(), Just(ModifierCtlrPart)},
        {"rotation speed", Trip<NiPSysInitialRotSpeedCtlr>(), Just(ModifierCtlrPart)},
        {"rotation speed variation", Trip<NiPSysInitialRotSpeedVarCtlr>(), Just(ModifierCtlrPart)},
        {"rotation angle", Trip<NiPSysInitialRotAngleCtlr>(), Just(ModifierCtlrPart)},
        {"rotation angle variation", Trip<NiPSysInitialRotAngleVarCtlr>(), Just(ModifierCtlrPart)},
        {"emitter", Trip<NiPSysEmitterCtlr>(), Then(ModifierCtlrPart, [](auto&) { return Bytes().i32(8); })},
        {"multi-target emitter", Trip<BSPSysMultiTargetEmitterCtlr>(),
         Then(ModifierCtlrPart, [](auto&) { return Bytes().i32(8).u16(3).i32(9); })},
        {"reset on loop", Trip<NiPSysResetOnLoopCtlr>(), [](auto&) { return ControllerPart(); }},
        {"update", Trip<NiPSysUpdateCtlr>(), [](auto&) { return ControllerPart(); }},
        {"emitter data", Trip<NiPSysEmitterCtlrData>(), [](auto&) {
             // Two float keys with key type 1, each a time and a value, then two visibility keys
             // of a float time and a byte value each.
             return Bytes().u32(2).u32(1).floats({0, 10, 1, 20}).u32(2).f32(0).u8(1).f32(1.5f).u8(0);
         }},
    };
    // Every case runs under every layout; the trace names both, so a failure shows which class
    // broke under which version.
    for (const NiFileVersion& v : Layouts)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + v.GetInfoText());
            c.trip(c.bytes(v), v);
        }
}

TEST(ParticleModifiers, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    // RoundTrip returns the block it read, so its fields can be checked after the bytes have been
    // written back.
    const auto spawn = fixture::RoundTrip<NiPSysSpawnModifier>(
        ModifierPart(v).u16(2).f32(0.5f).u16(1).u16(3).floats({0.1f, 0.2f, 1.5f, 0.25f}), v);
    EXPECT_EQ(spawn->name.GetIndex(), 2);
    EXPECT_EQ(spawn->order, 3u);
    EXPECT_EQ(spawn->target.index, 4);
    EXPECT_EQ(spawn->active, 1);
    EXPECT_EQ(spawn->numSpawnGenerations, 2);
    EXPECT_EQ(spawn->percentageSpawned, 0.5f);
    EXPECT_EQ(spawn->maxNumToSpawn, 3);
    EXPECT_EQ(spawn->lifeSpan, 1.5f);
    EXPECT_EQ(spawn->lifeSpanVariation, 0.25f);

    const auto cylinder = fixture::RoundTrip<NiPSysCylinderEmitter>(EmitterPart(v).i32(11).floats({5, 6}), v);
    EXPECT_EQ(cylinder->planarAngleVariation, 6.0f);
    EXPECT_EQ(cylinder->initialColor.g, 0.25f);
    EXPECT_EQ(cylinder->initialRadius, 7.0f);
    EXPECT_EQ(cylinder->lifeSpanVariation, 10.0f);
    EXPECT_EQ(cylinder->emitterObject.index, 11);
    EXPECT_EQ(cylinder->height, 6.0f);

    const auto air = fixture::RoundTrip<NiPSysAirFieldModifier>(
        FieldPart(v).floats({1, 0, 0, 0.5f, 0.25f}).u8(1).u8(0).u8(1).f32(0.75f), v);
    EXPECT_EQ(air->fieldObject.index, 10);
    EXPECT_EQ(air->useMaxDistance, 1);
    EXPECT_EQ(air->maxDistance, 100.0f);
    EXPECT_EQ(air->inheritVelocity, 0.25f);
    EXPECT_EQ(air->enableSpread, 1);
    EXPECT_EQ(air->spread, 0.75f);
    // The clone must keep the concrete type and write the same bytes as the original.
    const auto airClone = air->Clone();
    EXPECT_STREQ(airClone->GetBlockTypeName(), "NiPSysAirFieldModifier");
    EXPECT_EQ(fixture::Write(*airClone, v), fixture::Write(*air, v));

    const auto planar = fixture::RoundTrip<NiPSysPlanarCollider>(
        ColliderPart().floats({10, 20, 1, 0, 0, 0, 1, 0}), v);
    EXPECT_EQ(planar->bounce, 0.5f);
    EXPECT_EQ(planar->spawnOnCollide, 1);
    EXPECT_EQ(planar->parent.index, 13);
    EXPECT_EQ(planar->colliderObject.index, 15);
    EXPECT_EQ(planar->height, 20.0f);
    EXPECT_EQ(planar->yAxis.y, 1.0f);

    const auto multi =
        fixture::RoundTrip<BSPSysMultiTargetEmitterCtlr>(ModifierCtlrPart(v).i32(8).u16(3).i32(9), v);
    EXPECT_EQ(multi->interpolator.index, 5);
    EXPECT_EQ(multi->modifierName.GetIndex(), 7);
    EXPECT_EQ(multi->visibilityInterpolator.index, 8);
    EXPECT_EQ(multi->maxEmitters, 3);
    EXPECT_EQ(multi->masterParticleSystem.index, 9);

    const auto scale = fixture::RoundTrip<BSPSysScaleModifier>(ModifierPart(v).u32(3).floats({1, 2, 3}), v);
    EXPECT_EQ(scale->scales, (std::vector<float>{1, 2, 3}));

    // No base scale before stream 34: it keeps its default.
    const NiFileVersion early = fixture::Skyrim(33);
    // Stream 33 stops after the fade generation; the base scale is not read and stays zero.
    const auto fade = fixture::RoundTrip<NiPSysGrowFadeModifier>(ModifierPart(early).f32(1).u16(2).f32(3).u16(4), early);
    EXPECT_EQ(fade->fadeGeneration, 4);
    EXPECT_EQ(fade->baseScale, 0.0f);
}

// A default-constructed gravity modifier, given only its parent fields, must write a null (-1)
// gravity object, five zero floats, u32 2, floats 0 and 1 and a zero byte.
TEST(ParticleModifiers, GravityDefaultsOnDisk) {
    const NiFileVersion v = fixture::Skyrim(83);
    NiPSysGravityModifier gravity;
    gravity.name.SetIndex(2);
    gravity.order = 3;
    gravity.target.index = 4;
    gravity.active = 1;
    EXPECT_EQ(fixture::Write(gravity, v),
              ModifierPart(v).i32(-1).floats({0, 0, 0, 0, 0}).u32(2).floats({0, 1}).u8(0).str());
}

TEST(ParticleModifiers, EmitterDataKeys) {
    const NiFileVersion v = fixture::Skyrim(100);
    // Zero float keys write no key type, so each of the two visibility keys is a 4-byte time and a
    // 1-byte value.
    const Bytes bytes = Bytes().u32(0).u32(2).f32(0).u8(1).f32(1.5f).u8(0);
    ASSERT_EQ(bytes.size(), 4 + 4 + 2 * 5u);
    const auto data = fixture::RoundTrip<NiPSysEmitterCtlrData>(bytes, v);
    EXPECT_EQ(data->floatKeys.numKeys, 0u);
    ASSERT_EQ(data->visibilityKeys.size(), 2u);
    EXPECT_EQ(data->visibilityKeys[0].value, 1);
    EXPECT_EQ(data->visibilityKeys[1].time, 1.5f);

    const auto keyed =
        fixture::Read<NiPSysEmitterCtlrData>(Bytes().u32(2).u32(1).floats({0, 10, 1, 20}).u32(0), v);
    ASSERT_EQ(keyed->floatKeys.keys.size(), 2u);
    EXPECT_EQ(keyed->floatKeys.keys[1].value, 20.0f);
}

// Each count here needs far more bytes than follow it, so the read must fail instead of trying to
// fill that many elements.
TEST(ParticleModifiers, ACountBeyondTheBytesFailsTheRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    BSPSysScaleModifier scale;
    fixture::ExpectReadFails(scale, ModifierPart(v).u32(0x40000000), v);
    NiPSysEmitterCtlrData data;
    // An empty float key group followed by a visibility count of 0xFFFFFFFF.
    fixture::ExpectReadFails(data, Bytes().u32(0).u32(0xFFFFFFFF), v);
    NiPSysEmitterCtlrData group;
    // A float key count of 0x20000000 with key type 1.
    fixture::ExpectReadFails(group, Bytes().u32(0x20000000).u32(1), v);
    NiPSysMeshEmitter mesh;
    fixture::ExpectReadFails(mesh, EmitterPart(v).u32(0x10000000), v);
}

// The modifier part's hooks (target, name) with the class's own references added.
fixture::Hooks ModifierHooks(NiPSysModifier& m, std::set<int*> children = {}, std::set<int*> pointers = {}) {
    pointers.insert(&m.target.index);
    return {children, pointers, {&m.name}};
}

TEST(ParticleModifiers, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(100);
    using fixture::ExpectHooks;

    NiPSysPositionModifier position;
    ExpectHooks(position, v, ModifierHooks(position));
    NiPSysAgeDeathModifier age;
    ExpectHooks(age, v, ModifierHooks(age, {&age.spawnModifier.index}));
    NiPSysColorModifier color;
    ExpectHooks(color, v, ModifierHooks(color, {&color.colorData.index}));
    NiPSysMeshUpdateModifier update;
    update.meshes.SetIndices({1, 2});
    // The reference lists get indices first, so the expected hooks can hold the addresses of their
    // elements.
    ExpectHooks(update, v, ModifierHooks(update, {&update.meshes.Refs()[0].index, &update.meshes.Refs()[1].index}));
    NiPSysAirFieldModifier air;
    ExpectHooks(air, v, ModifierHooks(air, {&air.fieldObject.index}));
    NiPSysColliderManager manager;
    ExpectHooks(manager, v, ModifierHooks(manager, {&manager.collider.index}));
    BSPSysHavokUpdateModifier havok;
    havok.nodes.SetIndices({3});
    // The Havok update modifier lists its nodes and its modifier reference as children.
    ExpectHooks(havok, v, ModifierHooks(havok, {&havok.nodes.Refs()[0].index, &havok.modifier.index}));
    NiPSysMeshEmitter meshEmitter;
    meshEmitter.emitterMeshes.SetIndices({4});
    ExpectHooks(meshEmitter, v, ModifierHooks(meshEmitter, {&meshEmitter.emitterMeshes.Refs()[0].index}));

    NiPSysGravityModifier gravity;
    // Gravity, drag, bomb, inherit-velocity, recycle-bound and box emitter references are
    // pointers, not children.
    ExpectHooks(gravity, v, ModifierHooks(gravity, {}, {&gravity.gravityObject.index}));
    NiPSysDragModifier drag;
    ExpectHooks(drag, v, ModifierHooks(drag, {}, {&drag.dragObject.index}));
    NiPSysBombModifier bomb;
    ExpectHooks(bomb, v, ModifierHooks(bomb, {}, {&bomb.bombObject.index}));
    BSPSysInheritVelocityModifier inherit;
    ExpectHooks(inherit, v, ModifierHooks(inherit, {}, {&inherit.inheritTarget.index}));
    BSPSysRecycleBoundModifier recycle;
    ExpectHooks(recycle, v, ModifierHooks(recycle, {}, {&recycle.boundTarget.index}));
    NiPSysBoxEmitter box;
    ExpectHooks(box, v, ModifierHooks(box, {}, {&box.emitterObject.index}));
    BSPSysLODModifier lod;
    // The LOD modifier adds no references of its own.
    ExpectHooks(lod, v, ModifierHooks(lod));

    NiPSysSphericalCollider sphere;
    // The collider exposes its spawn modifier and next collider as children, its parent and
    // collider object as pointers, and no strings.
    ExpectHooks(sphere, v,
                {{&sphere.spawnModifier.index, &sphere.nextCollider.index},
                 {&sphere.parent.index, &sphere.colliderObject.index},
                 {}});

    NiPSysGravityStrengthCtlr strength;
    const fixture::Hooks ctlr = {{&strength.nextController.index, &strength.interpolator.index},
                                 {&strength.target.index},
                                 {&strength.modifierName}};
    // The same hooks are expected under Old, where names are stored inline, so the modifier name
    // stays a string hook in both layouts.
    ExpectHooks(strength, v, ctlr);
    ExpectHooks(strength, Old, ctlr);
    BSPSysMultiTargetEmitterCtlr multi;
    ExpectHooks(multi, v,
                {{&multi.nextController.index, &multi.interpolator.index, &multi.visibilityInterpolator.index},
                 {&multi.target.index, &multi.masterParticleSystem.index},
                 {&multi.modifierName}});
    NiPSysUpdateCtlr updateCtlr;
    ExpectHooks(updateCtlr, v, {{&updateCtlr.nextController.index}, {&updateCtlr.target.index}, {}});
    NiPSysEmitterCtlrData data;
    // Emitter data has no references or strings at all.
    ExpectHooks(data, v, {});
}

TEST(ParticleModifiers, DeletionRenumbersTargetsParentsAndColliderChains) {
    NifDocument doc;
    NiHeader& header = doc.GetHeader();
    // The header is pointed at the document's block list before blocks are added, so AddBlock and
    // DeleteBlock work on the document's blocks.
    header.SetVersion(fixture::Skyrim(100));
    header.SetBlockList(&doc.GetBlocks());
    header.AddBlock(std::make_unique<NiNode>());                              // 0, deleted
    header.AddBlock(std::make_unique<NiParticleSystem>());                    // 1
    auto manager = std::make_unique<NiPSysColliderManager>();                 // 2
    manager->target.index = 1;
    manager->collider.index = 3;
    header.AddBlock(std::move(manager));
    auto first = std::make_unique<NiPSysPlanarCollider>();                    // 3
    first->parent.index = 2;
    first->nextCollider.index = 4;
    header.AddBlock(std::move(first));
    header.AddBlock(std::make_unique<NiPSysSphericalCollider>());             // 4

    // Deleting block 0 moves each later block down by one, and each reference to them must follow:
    // target 1 becomes 0, collider 3 becomes 2, parent 2 becomes 1 and next collider 4 becomes 3.
    header.DeleteBlock(0);
    const auto* movedManager = header.GetBlock<NiPSysColliderManager>(1);
    const auto* movedFirst = header.GetBlock<NiPSysPlanarCollider>(2);
    ASSERT_TRUE(movedManager && movedFirst);
    EXPECT_EQ(movedManager->target.index, 0);
    EXPECT_EQ(movedManager->collider.index, 2);
    EXPECT_EQ(movedFirst->parent.index, 1);
    EXPECT_EQ(movedFirst->nextCollider.index, 3);
}

} // namespace
