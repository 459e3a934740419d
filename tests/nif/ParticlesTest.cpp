/*
 * Checks that particle shapes, particle systems and particle data blocks read and write back byte
 * for byte under three layouts: classic stream 83, stream 100, and stream 83 with user version 11.
 * Helper functions build each block's expected bytes for a layout, branching on user version 12
 * and on stream versions 34 and 100. The tests pass these bytes to the fixture's read, round-trip
 * and write helpers. Further tests inspect parsed fields, convert a system between layouts and
 * check narrow and oversized counts. The last test lists the reference and string hooks each block
 * exposes.
 */
#include "Particles.hpp"
#include "BlockChecks.hpp"
#include "PartBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::AVObjectPart;
using fixture::Bytes;
using fixture::Handle;
using fixture::Trip;

// Classic and User11 share stream 83 and differ only in user version, so the user-version-12
// branches below tell them apart. Special alone reaches stream 100.
const NiFileVersion Classic = fixture::Skyrim(83);
const NiFileVersion Special = fixture::Skyrim(100);
// A classic stream without the Bethesda fields (user version 11).
const NiFileVersion User11 = fixture::Skyrim(83, 11);
// The round-trip and hook tests run every case under each of these three.
const std::vector<NiFileVersion> Layouts = {Classic, Special, User11};

// Eight distinct bytes that the stream-100 layout stores as they stand. The field test expects the
// last one back at index 7.
const uint8_t Descriptor[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
// This is what a system that never read a descriptor writes under stream 100. The conversion test
// expects it both after a classic read and from a new system.
const uint8_t DefaultDescriptor[8] = {0x51, 0x00, 0x00, 0x04, 0x00, 0x20, 0x40, 0x08};

// A particle system: data `data`, skin 6, shader 7, alpha 8, two materials
// (names 0 and 1, extra data 30 and 40, active 1, update 1) or bounds and
// descriptor, LOD distances 1 to 4, world space, modifiers 10 and 11.
Bytes SystemBytes(const NiFileVersion& v, int32_t data = 5) {
    Bytes b = AVObjectPart(v);
    // Shader and alpha refs and the LOD distances appear only from user version 12, so User11
    // writes none of them.
    const bool bethesda = v.GetUserVersion() >= 12;
    const bool special = v.GetStreamVersion() >= 100;
    // The stream-100 layout replaces the data ref and material list with bounds and the
    // descriptor. The bounds are center 1, 2, 3 and radius 4. The data ref moves to after the LOD
    // distances.
    if (special) {
        b.floats({1, 2, 3, 4}).i32(6).i32(7).i32(8).raw(Descriptor, 8);
    } else {
        // One count, 2, governs both the name handles and the extra-data words, so no second count
        // precedes 30 and 40.
        b.i32(data).i32(6).u32(2).append(Handle(v, 0, "a")).append(Handle(v, 1, "b")).u32(30).u32(40);
        // The active material is a 32-bit value, followed by the needs-update byte.
        b.u32(1).u8(1);
        if (bethesda)
            b.i32(7).i32(8);
    }
    if (bethesda) {
        // The four 16-bit LOD distances. The field tests read farBegin as the first (1) and
        // nearEnd as the last (4).
        b.u16(1).u16(2).u16(3).u16(4);
        if (special)
            b.i32(data);
    }
    // The world-space byte, then modifier count 2 with refs 10 and 11. This tail is the same in
    // every layout.
    return b.u8(1).u32(2).i32(10).i32(11);
}

// The classic shape part: data 1, skin 2, one material (name 3, extra 30),
// active 0, update 1, shader 6 and alpha 7 after stream 34.
Bytes GeometryBytes(const NiFileVersion& v) {
    // Here shader and alpha depend on stream version alone. All three layouts exceed stream 34, so
    // each one writes shader 6 and alpha 7.
    Bytes b = AVObjectPart(v).i32(1).i32(2).u32(1).append(Handle(v, 3, "m")).u32(30).i32(0).u8(1);
    if (v.GetStreamVersion() > 34)
        b.i32(6).i32(7);
    return b;
}

// Particle data: the geometry-data part with three vertices and every
// has-flag set but no per-vertex list, then the particle fields with two
// subtexture offsets.
Bytes ParticlesDataBytes(const NiFileVersion& v) {
    Bytes b;
    // The u16 3 is the vertex count read back as numVertices. No per-vertex list follows, even
    // though hasVertices is 1.
    b.i32(-1).u16(3).u8(1).u8(2).u8(1).u16(0x1001);
    // A 32-bit material CRC, present only after stream 34, so every layout used here carries it.
    if (v.GetStreamVersion() > 34)
        b.u32(0xC0FFEE);
    // Bounds with center 1, 2, 3 and radius 4, then an additional-data ref of 4, as the field test
    // reads them.
    b.u8(1).floats({1, 2, 3, 4}).u8(1).u16(9).i32(4);
    // The particle fields begin here. The u16 7 is the count read back as numActive.
    b.u8(1).u16(7).u8(1).u8(0).u8(1).u8(0).u8(1);
    // The subtexture-offset count widens from one byte to four at user version 12.
    if (v.GetUserVersion() >= 12)
        b.u32(2);
    else
        b.u8(2);
    // Two Vector4 offsets. The second is 0.5, 0.5, 1, 1, so its z is 1.
    b.floats({0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1});
    // Aspect fields exist only from user version 12: a 4-byte ratio, 2-byte flags and three
    // floats, 18 bytes in all. The last float is speedToAspectSpeed2, 0.75.
    if (v.GetUserVersion() >= 12)
        b.f32(1.5f).u16(3).floats({0.25f, 0.5f, 0.75f});
    return b;
}

Bytes PSysDataBytes(const NiFileVersion& v) {
    // Psys data adds one trailing byte, which is read back as hasRotationSpeeds.
    return ParticlesDataBytes(v).u8(1);
}

// Fifteen cases under three layouts give 45 trips, each traced by its class name and layout text.
TEST(Particles, EveryClassRoundTripsUnderEveryLayout) {
    struct Case {
        const char* name;
        fixture::TripFn trip;
        // Default arguments are not part of a function's type, so the system cases wrap
        // SystemBytes in lambdas to use its default data ref 5.
        std::function<Bytes(const NiFileVersion&)> bytes;
    };
    const std::vector<Case> cases = {
        {"particles", Trip<NiParticles>(), GeometryBytes},
        {"auto-normal particles", Trip<NiAutoNormalParticles>(), GeometryBytes},
        {"rotating particles", Trip<NiRotatingParticles>(), GeometryBytes},
        {"particle meshes", Trip<NiParticleMeshes>(), GeometryBytes},
        {"system", Trip<NiParticleSystem>(), [](auto& v) { return SystemBytes(v); }},
        {"mesh system", Trip<NiMeshParticleSystem>(), [](auto& v) { return SystemBytes(v); }},
        {"strip system", Trip<BSStripParticleSystem>(), [](auto& v) { return SystemBytes(v); }},
        {"master system", Trip<BSMasterParticleSystem>(),
         [](auto& v) { return AVObjectPart(v).u32(1).i32(3).u32(1).i32(4).u16(12).u32(2).i32(20).i32(21); }},
        {"particles data", Trip<NiParticlesData>(), ParticlesDataBytes},
        {"auto-normal data", Trip<NiAutoNormalParticlesData>(), ParticlesDataBytes},
        {"rotating data", Trip<NiRotatingParticlesData>(), ParticlesDataBytes},
        {"particle meshes data", Trip<NiParticleMeshesData>(),
         [](auto& v) { return ParticlesDataBytes(v).i32(12); }},
        {"psys data", Trip<NiPSysData>(), PSysDataBytes},
        {"mesh psys data", Trip<NiMeshPSysData>(),
         [](auto& v) { return PSysDataBytes(v).u32(64).u8(1).u32(2).u32(5).u32(6).i32(13); }},
        {"strip psys data", Trip<BSStripPSysData>(),
         [](auto& v) { return PSysDataBytes(v).u16(9).f32(1.0f).f32(2.0f).u8(1); }},
    };
    for (const NiFileVersion& v : Layouts)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + v.GetInfoText());
            c.trip(c.bytes(v), v);
        }
}

TEST(Particles, SystemFieldsAfterRead) {
    // The classic layout stores a single early data ref, and both data accessors answer it, 5.
    const auto classic = fixture::RoundTrip<NiParticleSystem>(SystemBytes(Classic), Classic);
    EXPECT_EQ(classic->GetDataRef(), 5);
    EXPECT_EQ(classic->GetParticleDataRef(), 5);
    EXPECT_EQ(classic->GetSkinInstanceRef(), 6);
    EXPECT_EQ(classic->GetShaderPropertyRef(), 7);
    EXPECT_EQ(classic->GetAlphaPropertyRef(), 8);
    EXPECT_EQ(classic->numMaterials, 2u);
    ASSERT_EQ(classic->materialNames.size(), 2u);
    EXPECT_EQ(classic->materialNames[1].GetIndex(), 1);
    EXPECT_EQ(classic->materialExtraData, (std::vector<uint32_t>{30, 40}));
    EXPECT_EQ(classic->activeMaterial, 1u);
    EXPECT_EQ(classic->materialNeedsUpdate, 1);
    EXPECT_EQ(classic->nearEnd, 4);
    EXPECT_EQ(classic->worldSpace, 1);
    EXPECT_EQ(classic->GetModifiers().GetIndices(), (std::vector<int>{10, 11}));

    // Here data 9 sits after the LOD distances, yet both accessors still answer it.
    const auto special = fixture::RoundTrip<BSStripParticleSystem>(SystemBytes(Special, 9), Special);
    EXPECT_EQ(special->bounds.center.z, 3.0f);
    EXPECT_EQ(special->bounds.radius, 4.0f);
    EXPECT_EQ(special->vertexDescriptor[7], 0x88);
    EXPECT_EQ(special->farBegin, 1);
    EXPECT_EQ(special->GetParticleDataRef(), 9);
    EXPECT_EQ(special->GetDataRef(), 9);
    // The clone keeps the subclass name and writes the same stream-100 bytes, including the
    // descriptor and the late data ref.
    const auto clone = special->Clone();
    EXPECT_STREQ(clone->GetBlockTypeName(), "BSStripParticleSystem");
    EXPECT_EQ(fixture::Write(*clone, Special), SystemBytes(Special, 9).str());
}

TEST(Particles, SystemCarriesItsDataReferenceAcrossLayouts) {
    // One object is read from classic bytes and then written in both layouts. LOD distances 1 to 4
    // and data 5 carry over into stream 100.
    auto system = fixture::Read<NiParticleSystem>(SystemBytes(Classic), Classic);
    // The Special Edition layout: zero bounds, the default descriptor, data late.
    const Bytes special = AVObjectPart(Special)
                              .zeros(16)
                              .i32(6)
                              .i32(7)
                              .i32(8)
                              .raw(DefaultDescriptor, 8)
                              .u16(1)
                              .u16(2)
                              .u16(3)
                              .u16(4)
                              .i32(5)
                              .u8(1)
                              .u32(2)
                              .i32(10)
                              .i32(11);
    EXPECT_EQ(fixture::Write(*system, Special), special.str());
    // The classic write still matches the input, so the stream-100 write left the materials and
    // the shader and alpha refs in place.
    EXPECT_EQ(fixture::Write(*system, Classic), SystemBytes(Classic).str());

    // In the reverse direction, a stream-100 read yields no materials. The classic write therefore
    // gives count 0, active material 0 and update byte 0, with data 5 moved to the front.
    system = fixture::Read<NiParticleSystem>(SystemBytes(Special, 5), Special);
    const Bytes classic =
        AVObjectPart(Classic).i32(5).i32(6).u32(0).u32(0).u8(0).i32(7).i32(8).u16(1).u16(2).u16(3).u16(4).u8(1);
    EXPECT_EQ(fixture::Write(*system, Classic), Bytes(classic).u32(2).i32(10).i32(11).str());

    // An empty modifier slot is dropped and the count lowered.
    system->GetModifiers().SetIndices({10, -1});
    // The prefix is unchanged. Only the tail changes, from count 2 with 10 and 11 to count 1 with
    // 10.
    EXPECT_EQ(fixture::Write(*system, Classic), Bytes(classic).u32(1).i32(10).str());

    // A new system stores the default descriptor, 17 bytes from the end.
    const std::string fresh = fixture::Write(*NiParticleSystem().Clone(), Special);
    // 25 is the 8 descriptor bytes plus the 17 after them: four u16 LOD distances (8), the data
    // ref (4), the world-space byte (1) and a zero modifier count (4).
    EXPECT_EQ(fresh.substr(fresh.size() - 25, 8), std::string(reinterpret_cast<const char*>(DefaultDescriptor), 8));
}

TEST(Particles, DataFieldsAfterRead) {
    // Classic bytes carry every optional part: the CRC, the 32-bit offset count, the aspect fields
    // and the psys trailing byte.
    const auto data = fixture::RoundTrip<NiPSysData>(PSysDataBytes(Classic), Classic);
    EXPECT_TRUE(data->isParticleData);
    EXPECT_EQ(data->numVertices, 3);
    EXPECT_EQ(data->hasVertices, 1);
    EXPECT_TRUE(data->vertices.empty()) << "no per-vertex list on disk";
    EXPECT_EQ(data->materialCRC, 0xC0FFEEu);
    EXPECT_EQ(data->bounds.radius, 4.0f);
    EXPECT_EQ(data->GetAdditionalDataRef(), 4);
    EXPECT_EQ(data->hasRadii, 1);
    EXPECT_EQ(data->numActive, 7);
    EXPECT_EQ(data->hasRotationAngles, 1);
    EXPECT_EQ(data->hasTextureIndices, 1);
    EXPECT_EQ(data->numSubtextureOffsets, 2u);
    ASSERT_EQ(data->subtextureOffsets.size(), 2u);
    EXPECT_EQ(data->subtextureOffsets[1].z, 1.0f);
    EXPECT_EQ(data->aspectRatio, 1.5f);
    EXPECT_EQ(data->aspectFlags, 3);
    EXPECT_EQ(data->speedToAspectSpeed2, 0.75f);
    EXPECT_EQ(data->hasRotationSpeeds, 1);

    // Under user version 11, the same two offsets come from a one-byte count.
    const auto old = fixture::RoundTrip<NiParticlesData>(ParticlesDataBytes(User11), User11);
    EXPECT_EQ(old->numSubtextureOffsets, 2u);
    EXPECT_EQ(old->aspectRatio, 0.0f) << "no aspect fields before user version 12";

    // Mesh psys fields follow the psys byte: pool size 64, fill byte 1, generation count 2 with 5
    // and 6, then mesh ref 13.
    const auto mesh = fixture::RoundTrip<NiMeshPSysData>(
        PSysDataBytes(Special).u32(64).u8(1).u32(2).u32(5).u32(6).i32(13), Special);
    EXPECT_EQ(mesh->defaultPoolSize, 64u);
    EXPECT_EQ(mesh->fillPoolsOnLoad, 1);
    EXPECT_EQ(mesh->generations, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(mesh->particleMeshesRef.index, 13);

    // Strip fields are max point count 9, two floats, then the Z-prepass byte. endCapSize is
    // compared with 0x40000000, the IEEE-754 bit pattern of the second float, 2.0, because the
    // field holds those bits as an unsigned integer.
    const auto strip = fixture::RoundTrip<BSStripPSysData>(PSysDataBytes(Special).u16(9).f32(1).f32(2).u8(1), Special);
    EXPECT_EQ(strip->maxPointCount, 9);
    EXPECT_EQ(strip->endCapSize, 0x40000000u);
    EXPECT_EQ(strip->doZPrepass, 1);
    EXPECT_STREQ(strip->Clone()->GetBlockTypeName(), "BSStripPSysData");
}

// The count and the offset list are set together at 300, more than one byte can hold.
TEST(Particles, OneByteOffsetCountKeepsCountAndOffsetsInStep) {
    NiParticlesData data;
    data.numSubtextureOffsets = 300;
    data.subtextureOffsets.assign(300, Vector4(1, 2, 3, 4));
    const std::string wide = fixture::Write(data, Classic);
    // Under user version 11, the narrow write stores count 255 and only the first 255 offsets.
    const std::string narrow = fixture::Write(data, User11);
    // Classic: a 4-byte count, 300 offsets, 18 bytes of aspect fields; user 11: one byte, 255 offsets.
    EXPECT_EQ(wide.size() - narrow.size(), 3 + 45 * 16 + 18u);
    // The read-back shows both the count and the list at 255, so the narrow write kept them in
    // step.
    const auto back = fixture::Read<NiParticlesData>(narrow, User11);
    EXPECT_EQ(back->numSubtextureOffsets, 255u);
    EXPECT_EQ(back->subtextureOffsets.size(), 255u);
}

TEST(Particles, ParticleDataAndGeometryDefaults) {
    EXPECT_TRUE(NiParticlesData().isParticleData);
    // Cloning through the base keeps the particle flag, seen here through an NiGeometryData
    // reference.
    EXPECT_TRUE(dynamic_cast<NiGeometryData&>(*BSStripPSysData().Clone()).isParticleData);
    EXPECT_EQ(NiParticleSystem().particleDataRef.index, -1);
    EXPECT_STREQ(NiMeshParticleSystem().GetBlockTypeName(), "NiMeshParticleSystem");

    // Particle geometry never resolves a data block, so it answers the shape defaults.
    NiRotatingParticles shape;
    NiRotatingParticlesData data;
    data.numVertices = 5;
    // The data holds 5 vertices, yet the shape reports a null data pointer and 0 vertices.
    shape.SetGeometryData(&data);
    EXPECT_EQ(shape.GetGeometryData(), nullptr);
    EXPECT_EQ(shape.GetNumVertices(), 0);
}

TEST(Particles, ACountBeyondTheBytesFailsTheRead) {
    NiParticleSystem system;
    // A material count of 0x10000000 follows data and skin with no bytes behind it, so reading the
    // names must fail.
    fixture::ExpectReadFails(system, AVObjectPart(Classic).i32(5).i32(6).u32(0x10000000), Classic);
    NiParticlesData data;
    const Bytes particle = ParticlesDataBytes(Classic);
    // Cut the bytes before the offset count by dropping the 8 offset floats (32 bytes), the 18
    // aspect bytes and the 4-byte count. Then append 0xFFFFFFFF as the count.
    std::string tooMany = particle.str().substr(0, particle.size() - 8 * 4 - 18 - 4);
    fixture::ExpectReadFails(data, Bytes().text(tooMany).u32(0xFFFFFFFF), Classic);
    NiMeshPSysData mesh;
    // Pool size 0 and fill byte 0, then a generation count of 0x40000000 with no words behind it.
    fixture::ExpectReadFails(mesh, PSysDataBytes(Classic).u32(0).u8(0).u32(0x40000000), Classic);
}

TEST(Particles, ReferenceHooks) {
    using fixture::ExpectHooks;
    for (const NiFileVersion& v : Layouts) {
        SCOPED_TRACE(v.GetInfoText());
        // Both data references and both property references whatever the layout stores.
        auto system = fixture::Read<NiParticleSystem>(SystemBytes(v), v);
        // Bound by reference, so the expected pointers are the block's own modifier indices.
        auto& mods = system->modifiers.Refs();
        std::vector<NiStringHandle*> strings = {&system->name};
        if (v.GetStreamVersion() < 100)
            strings.insert(strings.end(), {&system->materialNames[0], &system->materialNames[1]});
        // Reference indices come first, then an empty second set, then string handles. Both data
        // refs and the shader and alpha refs are hooks under every layout, including User11, which
        // writes no shader or alpha fields.
        ExpectHooks(*system, v,
                    {{&system->controller.index, &system->collision.index, &system->dataRef.index,
                      &system->skinInstanceRef.index, &system->shaderPropertyRef.index,
                      &system->alphaPropertyRef.index, &system->particleDataRef.index, &mods[0].index,
                      &mods[1].index},
                     {},
                     strings});
    }

    const NiFileVersion v = Special;
    BSMasterParticleSystem master;
    // Filling the lists makes each entry a hook: one child and two particle systems.
    master.children.SetIndices({1});
    master.particleSystems.SetIndices({2, 3});
    ExpectHooks(master, v,
                {{&master.controller.index, &master.collision.index, &master.children.Refs()[0].index,
                  &master.particleSystems.Refs()[0].index, &master.particleSystems.Refs()[1].index},
                 {},
                 {&master.name}});

    // A default shape lists its six refs and its name.
    NiParticles shape;
    ExpectHooks(shape, v,
                {{&shape.controller.index, &shape.collision.index, &shape.dataRef.index, &shape.skinInstanceRef.index,
                  &shape.shaderPropertyRef.index, &shape.alphaPropertyRef.index},
                 {},
                 {&shape.name}});

    NiPSysData data;
    // Data blocks have no name handle. Their only hook is the additional-data ref, plus the mesh
    // ref for the two mesh-data classes.
    ExpectHooks(data, v, {{&data.additionalData.index}, {}, {}});
    BSStripPSysData strip;
    ExpectHooks(strip, v, {{&strip.additionalData.index}, {}, {}});
    NiParticleMeshesData meshes;
    ExpectHooks(meshes, v, {{&meshes.additionalData.index, &meshes.particleMeshesRef.index}, {}, {}});
    NiMeshPSysData meshPSys;
    ExpectHooks(meshPSys, v, {{&meshPSys.additionalData.index, &meshPSys.particleMeshesRef.index}, {}, {}});
}

} // namespace
