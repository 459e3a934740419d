/*
 * Tests property blocks and legacy shader properties by type name. Each block is created or read
 * through the registered block factory, written back and compared byte for byte with hand-built
 * layouts. Make and RoundTripByName wrap the registry, so a missing registration shows as a test
 * failure rather than a crash. The tests cover default field values and the stream- and
 * user-version-dependent fields of the material, texturing and per-pixel lighting properties. They
 * also cover the NiShader interface the legacy shaders answer and the reference and string hooks
 * these blocks expose.
 */
#include "BlockChecks.hpp"
#include "BlockTest.hpp"
#include "NiFactory.hpp"
#include "NifBytes.hpp"
#include "Properties.hpp"
#include "PropertyBytes.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

// A block of the registered type, made as the document makes it.
std::unique_ptr<NiObject> Make(const std::string& type) {
    // When the type is absent, this records a failure and returns a plain NiObject, so the caller
    // still has something to write.
    const auto factory = BlockFactoryRegistry::Instance().Find(type);
    EXPECT_TRUE(factory) << type << " is not registered";
    return factory ? factory->CreateEmpty() : std::make_unique<NiObject>();
}

// Reads the bytes through the registered factory and writes them back unchanged.
std::unique_ptr<NiObject> RoundTripByName(const std::string& type, const std::string& bytes, NiFileVersion v) {
    const auto factory = BlockFactoryRegistry::Instance().Find(type);
    if (!factory) {
        ADD_FAILURE() << type << " is not registered";
        return nullptr;
    }
    NiBlockStream s(bytes.data(), bytes.size(), &v);
    auto block = factory->CreateFromStream(s);
    // Four checks: no read failure, every byte consumed, an identical rewrite, and a clone that
    // keeps the registered name.
    EXPECT_FALSE(s.Failed()) << type << ": read past the bytes";
    EXPECT_EQ(s.Tell(), bytes.size()) << type << ": bytes left over";
    EXPECT_EQ(fixture::Write(*block, v), bytes) << type << ": written differently";
    EXPECT_STREQ(block->Clone()->GetBlockTypeName(), type.c_str());
    return block;
}

// The NiObjectNET part of a default block.
const Bytes DefaultNamed = Bytes().i32(-1).u32(0).i32(-1);

TEST(Properties, ClassicPropertiesDefaultsAndLayout) {
    struct Case {
        const char* type;
        Bytes defaults;  // own fields of a new block
        Bytes sample;    // own fields to read and write back
    };
    const std::vector<Case> cases = {
        {"NiAlphaProperty", Bytes().u16(0x12EC).u8(128), Bytes().u16(0xED).u8(10)},
        {"NiStencilProperty", Bytes().u16(0x4D80).u32(0).u32(0xFFFFFFFF), Bytes().u16(1).u32(2).u32(3)},
        {"NiZBufferProperty", Bytes().u16(3), Bytes().u16(1)},
        {"NiVertexColorProperty", Bytes().u16(0), Bytes().u16(1)},
        {"NiWireframeProperty", Bytes().u16(0), Bytes().u16(1)},
        {"NiDitherProperty", Bytes().u16(0), Bytes().u16(1)},
        {"NiShadeProperty", Bytes().u16(0), Bytes().u16(1)},
        {"NiSpecularProperty", Bytes().u16(0), Bytes().u16(1)},
        {"NiFogProperty", Bytes().u16(0).f32(1.0f).floats({0, 0, 0}), Bytes().u16(2).f32(5).floats({0.1f, 0.2f, 0.3f})},
        {"NiMaterialProperty", Bytes().floats({0, 0, 0, 0, 0, 0, 1, 1, 1}),
         Bytes().floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 50, 0.5f, 2})},
    };
    // Each case's defaults and sample are the same under stream 83 and stream 100, so these
    // layouts do not vary between the two.
    for (const NiFileVersion& v : {fixture::Skyrim(83), fixture::Skyrim(100)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.type) + " under " + v.GetInfoText());
            // A new block from the factory writes DefaultNamed followed by the case's default
            // fields.
            EXPECT_EQ(fixture::Write(*Make(c.type), v), Bytes(DefaultNamed).append(c.defaults).str());
            // The sample follows the layout's named part. The stencil check below shows that this
            // part carries name index 3.
            RoundTripByName(c.type, Bytes(fixture::NamedPart(v)).append(c.sample), v);
        }
    }
    const NiFileVersion v = fixture::Skyrim(83);
    // The stencil sample is flags 1, reference 2, mask 3, in that order.
    const auto stencil = fixture::RoundTrip<NiStencilProperty>(fixture::NamedPart(v).u16(1).u32(2).u32(3), v);
    EXPECT_EQ(stencil->name.GetIndex(), 3);
    EXPECT_EQ(stencil->flags, 1);
    EXPECT_EQ(stencil->stencilRef, 2u);
    EXPECT_EQ(stencil->stencilMask, 3u);
}

TEST(Properties, MaterialPropertyLayouts) {
    struct Case {
        uint32_t stream;
        bool ambientAndDiffuse;
        bool emissiveMultiple;
    };
    // Ambient and diffuse exist up to stream 25 and vanish from 26, while emissive multiple exists
    // from 22. So stream 21 has 14 floats, streams 22 to 25 have 15, and streams 26 and 83 have 9.
    for (const Case& c : {Case{21, true, false}, Case{22, true, true}, Case{25, true, true}, Case{26, false, true},
                          Case{83, false, true}}) {
        SCOPED_TRACE(c.stream);
        // Every case uses user version 11, so only the stream version changes between them.
        const NiFileVersion v = fixture::Skyrim(c.stream, 11);
        Bytes b = fixture::NamedPart(v);
        if (c.ambientAndDiffuse)
            b.floats({1, 2, 3, 4, 5, 6});
        b.floats({7, 8, 9, 10, 11, 12, 40, 0.5f});
        if (c.emissiveMultiple)
            b.f32(3);
        const auto material = fixture::RoundTrip<NiMaterialProperty>(b, v);
        // Absent fields keep their defaults: 0 for ambient and diffuse, and 1 for emissive
        // multiple.
        EXPECT_EQ(material->ambientColor.r, c.ambientAndDiffuse ? 1.0f : 0.0f);
        EXPECT_EQ(material->diffuseColor.b, c.ambientAndDiffuse ? 6.0f : 0.0f);
        EXPECT_EQ(material->specularColor.r, 7.0f);
        EXPECT_EQ(material->emissiveColor.b, 12.0f);
        EXPECT_EQ(material->glossiness, 40.0f);
        EXPECT_EQ(material->alpha, 0.5f);
        EXPECT_EQ(material->emissiveMultiple, c.emissiveMultiple ? 3.0f : 1.0f);
    }

    NiMaterialProperty material;
    // The getter answers alpha 0 although 0.9 was passed in.
    material.SetEmissiveColor({0.1f, 0.2f, 0.3f, 0.9f});
    EXPECT_EQ(material.GetEmissiveColor(), Color4(0.1f, 0.2f, 0.3f, 0.0f));
    material.SetSpecularColor({0.4f, 0.5f, 0.6f});
    EXPECT_EQ(material.GetSpecularColor().g, 0.5f);
    material.SetGlossiness(9.0f);
    material.SetEmissiveMultiple(2.0f);
    EXPECT_EQ(material.glossiness, 9.0f);
    EXPECT_EQ(material.emissiveMultiple, 2.0f);
    EXPECT_TRUE(material.GetSpecularFlag());
}

// A texture descriptor has a source ref, flags 2 and a has-transform byte. With a transform it
// adds five floats (the fifth is wRotation), a 32-bit transform type 6 and a two-float center 7,
// 8.
Bytes Descriptor(int32_t source, bool transform = false) {
    Bytes b = Bytes().i32(source).u16(2).u8(transform ? 1 : 0);
    if (transform)
        b.floats({1, 2, 3, 4, 5}).u32(6).floats({7, 8});
    return b;
}

TEST(Properties, TexturingPropertyLayouts) {
    const NiFileVersion v = fixture::Skyrim(34, 11);
    // Two shader maps: the first is present with source 12 and map id 99, the second is only its
    // absent hasMap byte.
    const Bytes shaderMaps = Bytes().u32(2).u8(1).append(Descriptor(12)).u32(99).u8(0);
    struct Case {
        const char* name;
        uint32_t count;
        Bytes slots;
    };
    // Each slot is a has-byte, followed by a descriptor when set. Slot 5 adds six bump floats only
    // when present, and slot 7 adds one parallax float. With count 13 only twelve slot entries are
    // on disk, and the twelfth is filled.
    const std::vector<Case> cases = {
        {"three slots", 3, Bytes().u8(0).u8(1).append(Descriptor(11, true)).u8(0)},
        {"bump slot with its values", 6,
         Bytes().zeros(5).u8(1).append(Descriptor(11)).floats({0.5f, 0.1f, 1, 2, 3, 4})},
        {"bump slot empty", 6, Bytes().zeros(6)},
        {"parallax slot with its offset", 8, Bytes().zeros(7).u8(1).append(Descriptor(11)).f32(0.04f)},
        {"more than twelve", 13, Bytes().zeros(11).u8(1).append(Descriptor(11))},
        {"none", 0, Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes are stream 34, user 11: flags 1, the slot count, the slots, then the shader
        // maps, all consumed exactly.
        const auto texturing = fixture::RoundTrip<NiTexturingProperty>(
            fixture::NamedPart(v).u16(1).u32(c.count).append(c.slots).append(shaderMaps), v);
        EXPECT_EQ(texturing->textureCount, c.count);
        ASSERT_EQ(texturing->shaderMaps.size(), 2u);
        EXPECT_EQ(texturing->shaderMaps[0].texture.source.index, 12);
        EXPECT_EQ(texturing->shaderMaps[0].mapId, 99u);
        EXPECT_EQ(texturing->shaderMaps[1].hasMap, 0);
    }

    const auto three = fixture::Read<NiTexturingProperty>(
        fixture::NamedPart(v).u16(1).u32(3).append(cases[0].slots).append(shaderMaps), v);
    EXPECT_EQ(three->flags, 1);
    // Slot 1 carries the transform, so its rotation 5, type 6 and center v 8 come from the
    // Descriptor floats.
    EXPECT_EQ(three->hasTexture[1], 1);
    EXPECT_EQ(three->textures[1].source.index, 11);
    EXPECT_EQ(three->textures[1].flags, 2);
    EXPECT_EQ(three->textures[1].transform.wRotation, 5.0f);
    EXPECT_EQ(three->textures[1].transform.transformType, 6u);
    EXPECT_EQ(three->textures[1].transform.center.v, 8.0f);
    const auto bump = fixture::Read<NiTexturingProperty>(
        fixture::NamedPart(v).u16(1).u32(6).append(cases[1].slots).append(shaderMaps), v);
    // Luma scale is the first bump float, and matrix w is the sixth.
    EXPECT_EQ(bump->bumpMapLumaScale, 0.5f);
    EXPECT_EQ(bump->bumpMapMatrix.w, 4.0f);
    const auto parallax = fixture::Read<NiTexturingProperty>(
        fixture::NamedPart(v).u16(1).u32(8).append(cases[3].slots).append(shaderMaps), v);
    EXPECT_EQ(parallax->parallaxOffset, 0.04f);
}

// Every slot's source is a child, on disk or not, then every shader map's.
TEST(Properties, TexturingPropertyChildRefs) {
    const NiFileVersion v = fixture::Skyrim(83);
    NiTexturingProperty texturing;
    // Two shader maps are added so that their sources join the expected child set.
    texturing.shaderMaps.resize(2);
    std::set<int*> expected = {&texturing.controller.index};
    for (auto& t : texturing.textures)
        expected.insert(&t.source.index);
    for (auto& m : texturing.shaderMaps)
        expected.insert(&m.texture.source.index);
    fixture::ExpectHooks(texturing, v, {expected, {}, {&texturing.name}});
}

TEST(Properties, PerPixelLightingShaderLayouts) {
    struct Case {
        NiFileVersion v;
        Bytes own; // after the shader part
    };
    // Clamp mode 2 appears up to user version 11, and texture set ref 5 in every layout. Stream 20
    // adds refraction strength and fire period, and stream 34 adds two parallax floats. User
    // version 12 drops clamp mode and adds four emissive-color floats.
    const std::vector<Case> cases = {
        {fixture::Skyrim(83), Bytes().i32(5).floats({0.1f, 0.2f, 0.3f, 0.4f})},
        {fixture::Skyrim(14, 11), Bytes().u32(2).i32(5)},
        {fixture::Skyrim(20, 11), Bytes().u32(2).i32(5).f32(0.5f).i32(-3)},
        {fixture::Skyrim(34, 11), Bytes().u32(2).i32(5).f32(0.5f).i32(-3).floats({6, 0.5f})},
        {fixture::Version(PackVersion(20, 0, 0, 5), 0, 0), Bytes().u32(2).i32(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.GetInfoText());
        // Both type names round-trip the same bytes.
        for (const char* type : {"BSShaderPPLightingProperty", "Lighting30ShaderProperty"})
            RoundTripByName(type, Bytes(fixture::ShaderPart(c.v)).append(c.own), c.v);
    }

    const auto refraction = fixture::Read<BSShaderPPLightingProperty>(
        Bytes(fixture::ShaderPart(cases[2].v)).append(cases[2].own), cases[2].v);
    // None of the own bytes is 14 or 0.75, so the shader type and environment map scale come from
    // the shader part.
    EXPECT_EQ(refraction->legacyShaderType, 14u);
    EXPECT_EQ(refraction->environmentMapScale, 0.75f);
    EXPECT_EQ(refraction->textureClampMode, 2u);
    EXPECT_EQ(refraction->GetTextureSetIndex(), 5);
    EXPECT_EQ(refraction->refractionStrength, 0.5f);
    EXPECT_EQ(refraction->refractionFirePeriod, -3);
    EXPECT_EQ(refraction->parallaxMaxPasses, 4.0f) << "not on disk";
    const auto skyrim = fixture::Read<BSShaderPPLightingProperty>(
        Bytes(fixture::ShaderPart(cases[0].v)).append(cases[0].own), cases[0].v);
    EXPECT_EQ(skyrim->emissiveColor.a, 0.4f);
    // uvScale.v 3 likewise comes from the stream-83 shader part.
    EXPECT_EQ(skyrim->uvScale.v, 3.0f);
    EXPECT_EQ(skyrim->textureClampMode, 3u) << "not on disk from user version 12";
}

TEST(Properties, OtherLegacyShaderLayouts) {
    struct Case {
        const char* type;
        bool clampMode; // a lighting property: clamp mode up to user version 11
        Bytes own;
    };
    const std::vector<Case> cases = {
        {"SkyShaderProperty", true, Bytes().str4("sky.dds").u32(3)},
        {"TileShaderProperty", true, Bytes().str4("tile.dds")},
        {"TallGrassShaderProperty", false, Bytes().str4("grass.dds")},
        {"BSSkyShaderProperty", false, Bytes().str4("sky.dds").u32(2)},
        {"BSWaterShaderProperty", false, Bytes().u32(7)},
        {"WaterShaderProperty", false, Bytes()},
        {"HairShaderProperty", false, Bytes()},
        {"DistantLODShaderProperty", false, Bytes()},
        {"BSDistantTreeShaderProperty", false, Bytes()},
        {"VolumetricFogShaderProperty", false, Bytes()},
    };
    for (const NiFileVersion& v : {fixture::Skyrim(34, 11), fixture::Skyrim(83)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.type) + " under " + v.GetInfoText());
            Bytes b = fixture::ShaderPart(v);
            // Clamp mode precedes the own fields only for the two lighting classes and only up to
            // user version 11.
            if (c.clampMode && v.GetUserVersion() <= 11)
                b.u32(1);
            RoundTripByName(c.type, b.append(c.own), v);
        }
    }
    const NiFileVersion v = fixture::Skyrim(34, 11);
    // Clamp 1, then the file name written with str4, then sky object type 3.
    const auto sky = fixture::RoundTrip<SkyShaderProperty>(fixture::ShaderPart(v).u32(1).str4("sky.dds").u32(3), v);
    EXPECT_EQ(sky->textureClampMode, 1u);
    EXPECT_EQ(sky->fileName.GetString(), "sky.dds");
    EXPECT_EQ(sky->skyObjectType, 3u);
    const auto water = fixture::RoundTrip<BSWaterShaderProperty>(fixture::ShaderPart(v).u32(7), v);
    EXPECT_EQ(water->waterFlags, 7u);
    // legacyFlags 5 is not in the own bytes, so it comes from the shader part.
    EXPECT_EQ(water->legacyFlags, 5);
}

TEST(Properties, LegacyShadersAnswerTheShaderInterface) {
    BSShaderPPLightingProperty pp;
    // The calls go through the NiShader base, so the lighting property's overrides answer them.
    NiShader& shader = pp;
    shader.SetTextureSetIndex(4);
    EXPECT_EQ(pp.textureSetRef.index, 4);
    EXPECT_EQ(shader.GetTextureSetIndex(), 4);
    shader.SetSkinnedFlag(true);
    // The whole shaderFlags1 word is compared, so a change to any other bit would also show here.
    EXPECT_EQ(pp.shaderFlags1, 0x82000002u);
    EXPECT_TRUE(shader.GetSkinnedFlag());

    WaterShaderProperty water;
    NiShader& plain = water;
    // A property with no texture set answers -1 for its index, specular 0 and environment scale 1.
    EXPECT_EQ(plain.GetShaderType(), 1u);
    EXPECT_EQ(plain.GetTextureSetIndex(), -1);
    EXPECT_EQ(plain.GetSpecularColor().r, 0.0f);
    EXPECT_EQ(plain.GetEnvironmentMapScale(), 1.0f);
}

TEST(Properties, LegacyShaderReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(34, 11);
    BSShaderPPLightingProperty ppLighting;
    Lighting30ShaderProperty lighting30;
    // Lighting30 is checked through its BSShaderPPLightingProperty base and exposes the same two
    // refs.
    for (BSShaderPPLightingProperty* pp : {&ppLighting, static_cast<BSShaderPPLightingProperty*>(&lighting30)}) {
        fixture::ExpectHooks(*pp, v, {{&pp->controller.index, &pp->textureSetRef.index}, {}, {&pp->name}});
    }
    SkyShaderProperty sky;
    // The sky shader's only child hook is its controller.
    fixture::ExpectHooks(sky, v, {{&sky.controller.index}, {}, {&sky.name}});
}

} // namespace
