/*
 * Checks the lighting, effect and texture-set shader blocks against hand-built bytes for each
 * stream and user-version layout. Late decides which layouts hold the stream-130 fields, and
 * LightingBody and EffectBytes write the body for a given layout. Tails gives each shader type's
 * trailing bytes in an early and a late form, and ShaderLayouts lists the layouts the loops cover.
 * The tests round-trip every type under every layout, check decoded fields and defaults, and write
 * a block read under one layout into another. They also exercise the named flag bits and typed
 * getters through the NiShader interface by pointer to member, and end with each block's hook
 * lists.
 */
#include "BlockChecks.hpp"
#include "BlockTest.hpp"
#include "NifBytes.hpp"
#include "NifDocument.hpp"
#include "PropertyBytes.hpp"
#include "Shaders.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using fixture::Bytes;

// The layout of stream 130 on (user version 12).
bool Late(const NiFileVersion& v) {
    // For example, streams 130 and 155 at user version 12 count as late, while stream 83 at user
    // version 11 and stream 100 at user version 13 do not.
    return v.GetUserVersion() == 12 && v.GetStreamVersion() >= 130;
}

// A lighting shader up to its type-specific tail.
Bytes LightingBody(const NiFileVersion& v, uint32_t type) {
    // ShaderPart lays down the shared shader prefix carrying the type and both flag words, and the
    // fields below follow in disk order.
    Bytes b = fixture::ShaderPart(v, type, 0x80400203, 0x81);
    b.i32(4).floats({0.1f, 0.2f, 0.3f}).f32(1.5f);           // texture set, emissive colour and multiple
    if (Late(v))
        b.i32(6);                                           // material name
    b.u32(2).f32(0.5f).f32(0.25f).f32(80.0f);               // clamp mode, alpha, refraction, glossiness
    b.floats({0.9f, 0.8f, 0.7f}).f32(2.0f);                 // specular colour and strength
    // Only layouts at user version 12 or below and before stream 130 carry these. The user-13,
    // stream-100 layout therefore has neither these nor the late material fields.
    if (v.GetUserVersion() <= 12 && v.GetStreamVersion() < 130)
        b.floats({0.4f, 2.5f});                             // lighting effects
    if (Late(v))
        b.floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});      // material floats
    return b;
}

// The bytes that follow the body for one shader type: early for layouts Late rejects, late for
// those it accepts.
struct Tail {
    uint32_t type;
    Bytes early;
    Bytes late;
};

// Every shader type with a tail, and a selection without one.
const std::vector<Tail>& Tails() {
    // Built once on first call. Type 1 gains a u16 in its late form and type 5 a leading float,
    // while the other tails keep the same bytes in both forms.
    static const std::vector<Tail> tails = [] {
        std::vector<Tail> t = {
            {1, Bytes().f32(0.5f), Bytes().f32(0.5f).u16(1)},
            {5, Bytes().floats({0.1f, 0.2f, 0.3f}), Bytes().f32(0.9f).floats({0.1f, 0.2f, 0.3f})},
            {6, Bytes().floats({0.4f, 0.5f, 0.6f}), Bytes().floats({0.4f, 0.5f, 0.6f})},
            {7, Bytes().floats({8.0f, 0.05f}), Bytes().floats({8.0f, 0.05f})},
            {11, Bytes().floats({0.1f, 2, 3, 4, 0.5f}), Bytes().floats({0.1f, 2, 3, 4, 0.5f})},
            {14, Bytes().floats({1, 2, 3, 4}), Bytes().floats({1, 2, 3, 4})},
            {16, Bytes().floats({1.5f, 1, 2, 3, 4, 5, 6}), Bytes().floats({1.5f, 1, 2, 3, 4, 5, 6})},
        };
        // These types end at the body, so both of their tails are empty.
        for (uint32_t none : {0u, 2u, 3u, 4u, 8u, 9u, 10u, 12u, 13u, 15u, 17u, 100u})
            t.push_back({none, {}, {}});
        return t;
    }();
    return tails;
}

const std::vector<NiFileVersion>& ShaderLayouts() {
    // Four streams at user version 12, one stream-100 layout at user version 13, and stream 83 at
    // user version 11, which stores no shader type.
    static const std::vector<NiFileVersion> layouts = {
        fixture::Skyrim(83),
        fixture::Skyrim(100),
        fixture::Skyrim(130),
        fixture::Skyrim(155),
        fixture::Version(NiVersion::V20_2_0_7, 13, 100),
        fixture::Skyrim(83, 11),
    };
    return layouts;
}

TEST(Shaders, LightingShaderEveryTypeUnderEveryLayout) {
    for (const NiFileVersion& v : ShaderLayouts()) {
        for (const Tail& t : Tails()) {
            SCOPED_TRACE(v.GetInfoText() + ", shader type " + std::to_string(t.type));
            // Up to user version 11 the type is not on disk, so a read block has none and no tail.
            const bool typed = v.GetUserVersion() >= 12;
            Bytes b = LightingBody(v, t.type);
            // The tail form follows Late, so streams 83 and 100 and the user-13 layout take the
            // early bytes.
            if (typed)
                b.append(Late(v) ? t.late : t.early);
            const auto shader = fixture::RoundTrip<BSLightingShaderProperty>(b, v);
            // Untyped layouts read back type 0, whatever type ShaderPart was given.
            EXPECT_EQ(shader->GetShaderType(), typed ? t.type : 0u);
            // A clone must also write the original bytes.
            EXPECT_EQ(fixture::Write(*shader->Clone(), v), b.str());
        }
    }
}

TEST(Shaders, LightingShaderFieldsAfterRead) {
    const NiFileVersion late = fixture::Skyrim(130);
    auto eye = fixture::RoundTrip<BSLightingShaderProperty>(
        LightingBody(late, 16).floats({1.5f, 1, 2, 3, 4, 5, 6}), late);
    EXPECT_EQ(eye->shaderType, 16u);
    EXPECT_EQ(eye->name.GetIndex(), 3);
    EXPECT_EQ(eye->GetControllerIndex(), 9);
    EXPECT_EQ(eye->shaderFlags1, 0x80400203u);
    EXPECT_EQ(eye->shaderFlags2, 0x81u);
    EXPECT_EQ(eye->uvOffset.v, 0.5f);
    EXPECT_EQ(eye->uvScale.u, 2.0f);
    EXPECT_EQ(eye->textureSetRef.index, 4);
    EXPECT_EQ(eye->emissiveColor.b, 0.3f);
    EXPECT_EQ(eye->emissiveMultiple, 1.5f);
    EXPECT_EQ(eye->materialName.GetIndex(), 6);
    EXPECT_EQ(eye->textureClampMode, 2u);
    EXPECT_EQ(eye->alpha, 0.5f);
    EXPECT_EQ(eye->refractionStrength, 0.25f);
    EXPECT_EQ(eye->glossiness, 80.0f);
    EXPECT_EQ(eye->specularColor.g, 0.8f);
    EXPECT_EQ(eye->specularStrength, 2.0f);
    // The eleventh material float is the last of the values 1 to 11 that LightingBody writes on
    // late layouts.
    EXPECT_EQ(eye->materialFloats[10], 11.0f);
    // The value 0.3 is the in-memory default, left in place because nothing overwrote it.
    EXPECT_EQ(eye->lightingEffect1, 0.3f) << "not on disk from stream 130";
    EXPECT_EQ(eye->eyeCubemapScale, 1.5f);
    EXPECT_EQ(eye->eyeLeftReflectionCenter.z, 3.0f);
    EXPECT_EQ(eye->eyeRightReflectionCenter.x, 4.0f);

    const NiFileVersion se = fixture::Skyrim(100);
    // Stream 100 carries the lighting effects 0.4 and 2.5, and type 5's early tail, the skin tint
    // 0.1, 0.2, 0.3.
    auto skin = fixture::RoundTrip<BSLightingShaderProperty>(LightingBody(se, 5).floats({0.1f, 0.2f, 0.3f}), se);
    EXPECT_EQ(skin->lightingEffect1, 0.4f);
    EXPECT_EQ(skin->lightingEffect2, 2.5f);
    EXPECT_EQ(skin->materialName.GetIndex(), -1) << "not on disk before stream 130";
    EXPECT_EQ(skin->skinTintColor.g, 0.2f);

    const NiFileVersion fo = fixture::Skyrim(83, 11);
    auto legacy = fixture::RoundTrip<BSLightingShaderProperty>(LightingBody(fo, 0), fo);
    // Type 0 adds no tail and LightingBody adds nothing at user version 11, so these three values
    // come from ShaderPart's user-11 prefix.
    EXPECT_EQ(legacy->legacyFlags, 5);
    EXPECT_EQ(legacy->legacyShaderType, 14u);
    EXPECT_EQ(legacy->environmentMapScale, 0.75f);
}

// A block read under one layout gains the later tail fields, from memory, when written under another.
TEST(Shaders, LightingShaderWrittenUnderTheLaterLayoutGainsTailFields) {
    const NiFileVersion classic = fixture::Skyrim(83);
    const NiFileVersion late = fixture::Skyrim(130);
    // The block is read under stream 83 with type 1's early tail, the single float 0.5.
    auto env = fixture::Read<BSLightingShaderProperty>(LightingBody(classic, 1).f32(0.5f), classic);
    const std::string envBytes = fixture::Write(*env, late);
    // Under stream 130 its last six bytes are that float plus the u16 of type 1's late tail. The
    // u16 is written as 0 because stream 83 never held it.
    EXPECT_EQ(envBytes.substr(envBytes.size() - 6), Bytes().f32(0.5f).u16(0).str());
    auto skin = fixture::Read<BSLightingShaderProperty>(LightingBody(classic, 5).floats({1, 2, 3}), classic);
    const std::string skinBytes = fixture::Write(*skin, late);
    // Type 5's late tail starts with a float the classic read never saw, so it is written as 0,
    // followed by the skin tint 1, 2, 3.
    EXPECT_EQ(skinBytes.substr(skinBytes.size() - 16), Bytes().f32(0).floats({1, 2, 3}).str());
    // The rest of the later layout: material name and floats, no lighting effects.
    EXPECT_EQ(skinBytes.size(), LightingBody(late, 5).size() + 16);
}

// Every layout gets the source texture, clamp mode, four falloff values, RGBA emissive colour,
// emissive multiple, soft falloff depth and greyscale texture. Late layouts append three more
// textures and the environment-map scale.
Bytes EffectBytes(const NiFileVersion& v) {
    Bytes b = fixture::ShaderPart(v);
    b.str4("fx/source.dds").u32(0x01020304).floats({0.5f, 0.6f, 0.7f, 0.8f}).floats({0.1f, 0.2f, 0.3f, 0.4f});
    b.f32(3.0f).f32(50.0f).str4("fx/grey.dds");
    if (Late(v))
        b.str4("fx/env.dds").str4("fx/normal.dds").str4("fx/mask.dds").f32(0.6f);
    return b;
}

TEST(Shaders, EffectShaderLayouts) {
    for (const NiFileVersion& v : ShaderLayouts()) {
        SCOPED_TRACE(v.GetInfoText());
        // The block is round-tripped under every layout, and the field checks below then use the
        // late bytes.
        fixture::RoundTrip<BSEffectShaderProperty>(EffectBytes(v), v);
    }
    const NiFileVersion late = fixture::Skyrim(130);
    const auto fx = fixture::RoundTrip<BSEffectShaderProperty>(EffectBytes(late), late);
    EXPECT_EQ(fx->sourceTexture.GetString(), "fx/source.dds");
    EXPECT_EQ(fx->textureClampMode, 0x01020304u);
    EXPECT_EQ(fx->falloffStartAngle, 0.5f);
    EXPECT_EQ(fx->falloffStopOpacity, 0.8f);
    EXPECT_EQ(fx->emissiveColor.a, 0.4f);
    EXPECT_EQ(fx->emissiveMultiple, 3.0f);
    EXPECT_EQ(fx->softFalloffDepth, 50.0f);
    EXPECT_EQ(fx->greyscaleTexture.GetString(), "fx/grey.dds");
    EXPECT_EQ(fx->envMapTexture.GetString(), "fx/env.dds");
    EXPECT_EQ(fx->normalTexture.GetString(), "fx/normal.dds");
    EXPECT_EQ(fx->envMaskTexture.GetString(), "fx/mask.dds");
    // The scale comes from the final float 0.6, which only late layouts write.
    EXPECT_EQ(fx->GetEnvironmentMapScale(), 0.6f);
    // An effect shader carries no shader type, unlike a default lighting shader.
    EXPECT_FALSE(fx->hasShaderType);
}

TEST(Shaders, TextureSet) {
    const NiFileVersion v = fixture::Skyrim(100);
    Bytes b;
    // Path count 9, then nine length-prefixed paths, with the fourth left empty to show that an
    // empty path survives.
    b.i32(9);
    for (int i = 0; i < 9; ++i)
        b.str4(i == 3 ? "" : "textures\\t" + std::to_string(i) + ".dds");
    const auto set = fixture::RoundTrip<BSShaderTextureSet>(b, v);
    ASSERT_EQ(set->textures.size(), 9u);
    EXPECT_EQ(set->numTextures, 9);
    EXPECT_EQ(set->textures[8].GetString(), "textures\\t8.dds");
    EXPECT_EQ(set->textures[3].GetString(), "");

    // A count of 0 reads no paths.
    const auto empty = fixture::RoundTrip<BSShaderTextureSet>(Bytes().i32(0), v);
    EXPECT_TRUE(empty->textures.empty());

    // Default construction gives ten paths.
    BSShaderTextureSet fresh{};
    EXPECT_EQ(fresh.numTextures, 10);
    EXPECT_EQ(fresh.textures.size(), 10u);
    // The version constructor sizes the list from the layout: ten at stream 130, nine at stream
    // 100, and six at user version 11.
    for (const auto& [version, count] : {std::pair{fixture::Skyrim(130), 10}, std::pair{fixture::Skyrim(100), 9},
                                         std::pair{fixture::Skyrim(83, 11), 6}}) {
        const BSShaderTextureSet made(version);
        EXPECT_EQ(made.numTextures, count);
        EXPECT_EQ(made.textures.size(), size_t(count));
    }
}

// A negative path count cannot size the list: the read fails and the document keeps the block raw.
TEST(Shaders, TextureSetWithNegativeCountIsMalformed) {
    const std::string bad = Bytes().i32(-1).str4("x");
    BSShaderTextureSet set;
    // The count -1 is read before any path, so it fails the read.
    fixture::ExpectReadFails(set, bad, fixture::Skyrim(100));

    fixture::File file;
    // Wrapped in a one-block file, the malformed block must not fail the load. LoadFromBytes
    // returns 0 and SaveToBytes gives back the exact bytes.
    file.Add("BSShaderTextureSet", bad);
    const std::string bytes = file.Data();
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(bytes), 0);
    EXPECT_TRUE(doc.GetBlocks()[0]->HasType<NiUnknown>());
    EXPECT_TRUE(doc.SaveToBytes() == bytes);
}

TEST(Shaders, DefaultsAndVersionConstructors) {
    const BSLightingShaderProperty made{};
    EXPECT_TRUE(made.hasShaderType);
    EXPECT_EQ(made.shaderType, 0u);
    EXPECT_EQ(made.shaderFlags1, 0x80400203u);
    EXPECT_EQ(made.shaderFlags2, 0x81u);
    EXPECT_EQ(made.glossiness, 1.0f);
    // The second material float defaults to the largest finite float.
    EXPECT_EQ(made.materialFloats[1], std::numeric_limits<float>::max());
    EXPECT_TRUE(made.Clone()->HasType<BSLightingShaderProperty>());
    // The flag is still set on the clone when it is seen through NiObjectNET.
    EXPECT_TRUE(static_cast<const NiObjectNET&>(*made.Clone()).hasShaderType);

    struct Case {
        NiFileVersion v;
        uint32_t flags1, flags2;
        float glossiness;
    };
    // Streams 120 and 130 at user version 12 take the later defaults. Stream 100, and user version
    // 11 even at stream 130, take 0x82400303, 0x8001 and glossiness 20. The switch therefore lies
    // between streams 100 and 120, below the 130 that Late needs.
    for (const Case& c : {Case{fixture::Skyrim(130), 0x80400203, 0x81, 1.0f},
                          Case{fixture::Skyrim(120), 0x80400203, 0x81, 1.0f},
                          Case{fixture::Skyrim(100), 0x82400303, 0x8001, 20.0f},
                          Case{fixture::Version(NiVersion::V20_2_0_7, 11, 130), 0x82400303, 0x8001, 20.0f}}) {
        SCOPED_TRACE(c.v.GetInfoText());
        const BSLightingShaderProperty shader(c.v);
        EXPECT_TRUE(shader.hasShaderType);
        EXPECT_EQ(shader.shaderFlags1, c.flags1);
        EXPECT_EQ(shader.shaderFlags2, c.flags2);
        EXPECT_EQ(shader.glossiness, c.glossiness);
    }

    const BSEffectShaderProperty fx{};
    // Both flag words of an effect shader default differently from those of a lighting shader.
    EXPECT_EQ(fx.shaderFlags1, 0x82000000u);
    EXPECT_EQ(fx.shaderFlags2, 1u);
    EXPECT_EQ(fx.falloffStartAngle, 1.0f);
    EXPECT_EQ(fx.uvScale.v, 1.0f);
}

struct FlagCase {
    const char* name;
    bool second;             // flags 2, else flags 1
    uint32_t mask;           // the mask the format gives the bit
    uint32_t named;          // the library's name for it
    // Null where the case has no getter to check.
    bool (NiShader::*get)() const;
    // Null where the case has no setter, in which case the setter round trip is skipped.
    void (NiShader::*set)(bool);
    uint32_t lightingType;   // a lighting shader answers only with this type (0: any)
};

const std::vector<FlagCase>& FlagCases() {
    // Vertex alpha and flags 1 bit 3 share mask 0x8, so two getters are checked against one bit.
    // Environment mapping answers only for lighting type 1, and glow map only for type 2.
    static const std::vector<FlagCase> cases = {
        {"specular", false, 0x1, uint32_t(ShaderFlags1::Specular), &NiShader::GetSpecularFlag, nullptr, 0},
        {"skinned", false, 0x2, uint32_t(ShaderFlags1::Skinned), &NiShader::GetSkinnedFlag, &NiShader::SetSkinnedFlag,
         0},
        {"vertex alpha", false, 0x8, uint32_t(ShaderFlags1::VertexAlpha), &NiShader::GetVertexAlphaFlag,
         &NiShader::SetVertexAlphaFlag, 0},
        {"flags 1 bit 3", false, 0x8, uint32_t(ShaderFlags1::VertexAlpha), &NiShader::GetFlags1Bit3, nullptr, 0},
        {"environment mapping", false, 0x80, uint32_t(ShaderFlags1::EnvironmentMapping),
         &NiShader::GetEnvironmentMappingFlag, nullptr, 1},
        {"parallax", false, 0x800, uint32_t(ShaderFlags1::Parallax), nullptr, nullptr, 0},
        {"model-space normals", false, 0x1000, uint32_t(ShaderFlags1::ModelSpaceNormals),
         &NiShader::GetModelSpaceNormalsFlag, nullptr, 0},
        {"eye environment mapping", false, 0x20000, uint32_t(ShaderFlags1::EyeEnvironmentMapping), nullptr, nullptr, 0},
        {"own emit", false, 0x400000, uint32_t(ShaderFlags1::OwnEmit), &NiShader::GetOwnEmitFlag, nullptr, 0},
        {"double-sided", true, 0x10, uint32_t(ShaderFlags2::DoubleSided), &NiShader::GetDoubleSidedFlag, nullptr, 0},
        {"vertex colours", true, 0x20, uint32_t(ShaderFlags2::VertexColors), &NiShader::GetVertexColorsFlag,
         &NiShader::SetVertexColorsFlag, 0},
        {"glow map", true, 0x40, uint32_t(ShaderFlags2::GlowMap), &NiShader::GetGlowMapFlag, nullptr, 2},
        {"soft lighting", true, 0x2000000, uint32_t(ShaderFlags2::SoftLighting), &NiShader::GetSoftLightingFlag,
         nullptr, 0},
        {"rim lighting", true, 0x4000000, uint32_t(ShaderFlags2::RimLighting), &NiShader::GetRimLightingFlag, nullptr,
         0},
        {"back lighting", true, 0x8000000, uint32_t(ShaderFlags2::BackLighting), &NiShader::GetBackLightingFlag,
         nullptr, 0},
        {"tree animation", true, 0x20000000, uint32_t(ShaderFlags2::TreeAnimation), nullptr, nullptr, 0},
    };
    return cases;
}

// Overwrites the whole flag word that the case names.
void SetWord(BSShaderProperty& s, const FlagCase& c, uint32_t word) {
    (c.second ? s.shaderFlags2 : s.shaderFlags1) = word;
}

uint32_t Word(const BSShaderProperty& s, const FlagCase& c) {
    return c.second ? s.shaderFlags2 : s.shaderFlags1;
}

// Queries the bit through HasFlag, using the enum that matches the word.
bool HasNamed(const BSShaderProperty& s, const FlagCase& c) {
    return c.second ? s.HasFlag(ShaderFlags2(c.named)) : s.HasFlag(ShaderFlags1(c.named));
}

TEST(Shaders, NamedFlagBitsOnBothShaderClasses) {
    for (const FlagCase& c : FlagCases()) {
        SCOPED_TRACE(c.name);
        // The library's enum value must equal the mask the format gives the bit.
        EXPECT_EQ(c.named, c.mask);
        BSLightingShaderProperty lighting;
        // Gives the lighting shader the type its typed getter needs, so that getter answers at
        // all.
        lighting.shaderType = c.lightingType;
        BSEffectShaderProperty effect;
        for (BSShaderProperty* s :
             {static_cast<BSShaderProperty*>(&lighting), static_cast<BSShaderProperty*>(&effect)}) {
            SCOPED_TRACE(s->GetBlockTypeName());
            NiShader& shader = *s;
            // With only this bit set, both the named query and the getter must be true.
            SetWord(*s, c, c.mask);
            EXPECT_TRUE(HasNamed(*s, c));
            if (c.get) {
                EXPECT_TRUE((shader.*c.get)());
            }
            // With every bit but this one set, both must be false, so neither reads a neighbouring
            // bit.
            SetWord(*s, c, ~c.mask);
            EXPECT_FALSE(HasNamed(*s, c));
            if (c.get) {
                EXPECT_FALSE((shader.*c.get)());
            }

            // Setters change their bit alone.
            if (c.second)
                s->SetFlag(ShaderFlags2(c.named), true);
            else
                s->SetFlag(ShaderFlags1(c.named), true);
            // From ~mask, setting one bit reaches all ones only if no other bit changed.
            EXPECT_EQ(Word(*s, c), 0xFFFFFFFFu);
            if (c.set) {
                (shader.*c.set)(false);
                EXPECT_EQ(Word(*s, c), ~c.mask);
                (shader.*c.set)(true);
                EXPECT_EQ(Word(*s, c), 0xFFFFFFFFu);
            }
        }
        // The typed answers of a lighting shader need their shader type.
        if (c.lightingType != 0) {
            SetWord(lighting, c, c.mask);
            // The bit is set but the type is one past the required one, for example 2 for
            // environment mapping or 3 for glow map, so the getter must answer false.
            lighting.shaderType = c.lightingType + 1;
            EXPECT_FALSE((lighting.*c.get)());
        }
    }
}

TEST(Shaders, InterfaceQueriesAndSetters) {
    // The interface's own answers, those of a default lighting shader.
    const NiShader plain;
    EXPECT_TRUE(plain.GetSpecularFlag());
    EXPECT_EQ(plain.GetTextureSetIndex(), -1);
    EXPECT_EQ(plain.GetUVScale().u, 1.0f);
    EXPECT_EQ(plain.GetAlpha(), 1.0f);
    EXPECT_EQ(plain.GetLightingEffect1(), 0.3f);
    EXPECT_EQ(plain.GetLightingEffect2(), 2.0f);
    EXPECT_EQ(plain.GetMaterialFloat1(), 0.3f);
    EXPECT_EQ(plain.GetMaterialFloat3(), 0.0f);
    EXPECT_EQ(plain.GetMaterialFloat4(), 1.0f);
    EXPECT_EQ(plain.GetMaterialFloat5(), 5.0f);
    EXPECT_EQ(plain.GetMaterialName(), "");

    BSLightingShaderProperty lighting;
    NiShader& ls = lighting;
    ls.SetShaderType(5);
    EXPECT_EQ(lighting.shaderType, 5u);
    // SetShaderType on a lighting shader writes shaderType and leaves legacyShaderType at 1.
    EXPECT_EQ(lighting.legacyShaderType, 1u) << "the legacy type is another field";
    // Type 5 counts as skin tint only, and type 4 as face tint.
    EXPECT_TRUE(ls.IsSkinTintType());
    EXPECT_FALSE(ls.IsFaceTintType());
    ls.SetShaderType(4);
    EXPECT_TRUE(ls.IsFaceTintType());
    ls.SetEmissiveColor({0.1f, 0.2f, 0.3f, 0.9f});
    // The lighting shader keeps only the RGB of the emissive colour, so the 0.9 alpha reads back
    // as 0.
    EXPECT_EQ(ls.GetEmissiveColor(), Color4(0.1f, 0.2f, 0.3f, 0.0f));
    ls.SetEmissiveMultiple(4.0f);
    EXPECT_EQ(lighting.emissiveMultiple, 4.0f);
    ls.SetTextureSetIndex(7);
    EXPECT_EQ(lighting.textureSetRef.index, 7);
    ls.SetSpecularColor({0.5f, 0.6f, 0.7f});
    EXPECT_EQ(ls.GetSpecularColor().b, 0.7f);
    ls.SetSpecularStrength(3.0f);
    EXPECT_EQ(ls.GetSpecularStrength(), 3.0f);
    ls.SetGlossiness(60.0f);
    EXPECT_EQ(lighting.glossiness, 60.0f);
    ls.SetMaterialName("materials\\skin.bgsm");
    EXPECT_EQ(lighting.materialName.GetString(), "materials\\skin.bgsm");
    // Material floats 1, 3, 4 and 5 are the first, third, fourth and fifth array entries: 11, 13,
    // 14 and 15.
    lighting.materialFloats = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    EXPECT_EQ(ls.GetMaterialFloat1(), 11.0f);
    EXPECT_EQ(ls.GetMaterialFloat3(), 13.0f);
    EXPECT_EQ(ls.GetMaterialFloat4(), 14.0f);
    EXPECT_EQ(ls.GetMaterialFloat5(), 15.0f);
    lighting.lightingEffect1 = 0.7f;
    lighting.lightingEffect2 = 0.8f;
    lighting.alpha = 0.9f;
    lighting.environmentMapScale = 2.5f;
    EXPECT_EQ(ls.GetLightingEffect1(), 0.7f);
    EXPECT_EQ(ls.GetLightingEffect2(), 0.8f);
    EXPECT_EQ(ls.GetAlpha(), 0.9f);
    EXPECT_EQ(ls.GetEnvironmentMapScale(), 2.5f);
    lighting.uvOffset = {0.1f, 0.2f};
    EXPECT_EQ(ls.GetUVOffset().v, 0.2f);

    BSEffectShaderProperty effect;
    NiShader& es = effect;
    // On an effect shader the type goes to legacyShaderType, and type 14 counts as both skin and
    // face tint.
    es.SetShaderType(14);
    EXPECT_EQ(effect.legacyShaderType, 14u);
    EXPECT_TRUE(es.IsSkinTintType());
    EXPECT_TRUE(es.IsFaceTintType());
    es.SetEmissiveColor({0.1f, 0.2f, 0.3f, 0.9f});
    // The effect shader keeps the alpha that the lighting shader drops.
    EXPECT_EQ(es.GetEmissiveColor(), Color4(0.1f, 0.2f, 0.3f, 0.9f));
    es.SetEmissiveMultiple(4.0f);
    EXPECT_EQ(effect.emissiveMultiple, 4.0f);
    effect.environmentMapScale = 9.0f;
    effect.effectEnvironmentMapScale = 0.5f;
    // The effect shader answers with effectEnvironmentMapScale and ignores environmentMapScale.
    EXPECT_EQ(es.GetEnvironmentMapScale(), 0.5f);
    es.SetTextureSetIndex(3);
    EXPECT_EQ(es.GetTextureSetIndex(), -1) << "an effect shader has no texture set";
    es.SetGlossiness(5.0f);
    // On an effect shader the glossiness setter changes nothing that the getter reports, and the
    // getter answers 0.
    EXPECT_EQ(es.GetGlossiness(), 0.0f);
}

TEST(Shaders, ReferenceHooks) {
    for (const NiFileVersion& v : {fixture::Skyrim(100), fixture::Skyrim(130)}) {
        SCOPED_TRACE(v.GetInfoText());
        BSLightingShaderProperty lighting;
        lighting.extraDataList.SetIndices({1});
        // The material name is a header string only where it is on disk.
        std::vector<NiStringHandle*> strings = {&lighting.name};
        if (Late(v))
            strings.push_back(&lighting.materialName);
        // The lighting shader's references are the extra-data entry, the controller and the
        // texture set, and it has no links in the second list.
        fixture::ExpectHooks(lighting, v,
                             {{&lighting.extraDataList.Refs()[0].index, &lighting.controller.index,
                               &lighting.textureSetRef.index},
                              {},
                              strings});
        BSEffectShaderProperty effect;
        // The effect shader's only reference is its controller, and its only string is the name.
        fixture::ExpectHooks(effect, v, {{&effect.controller.index}, {}, {&effect.name}});
        BSShaderTextureSet set;
        // Texture paths are written inline, so the set lists no hooks at all.
        fixture::ExpectHooks(set, v, {});
    }
}

} // namespace
