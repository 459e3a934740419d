/*
 * Declares the material classes and their defaults. NiShader answers every material query with a
 * fallback. BSShaderProperty overrides the flag queries by testing bits of its two flag words, and
 * the lighting and effect shaders override the value queries with their own fields. A caller
 * holding any shader therefore gets an answer without checking its class. The lighting shader
 * reports its own shaderType, while the base reports the legacy one.
 */
#pragma once

// Materials: the property base, the shader interface that the document and
// the layout conversions talk to, the two shader flag words, the lighting and
// effect shaders of the Skyrim layouts and the texture set a lighting shader
// names.

#include "NiMath.hpp"
#include "Nodes.hpp"

#include <array>
#include <limits>
#include <string>
#include <vector>

class BSShaderTextureSet;

// Base of everything a shape can list as its rendering state.
class NiProperty : public NiObjectNET {};

// The named bits of shader flags 1; every other bit is carried unchanged.
enum class ShaderFlags1 : uint32_t {
    Specular = 1u << 0,
    Skinned = 1u << 1,
    // VertexAlpha is bit 3, the bit GetFlags1Bit3 also tests.
    VertexAlpha = 1u << 3,
    EnvironmentMapping = 1u << 7,
    Parallax = 1u << 11,
    ModelSpaceNormals = 1u << 12,
    EyeEnvironmentMapping = 1u << 17,
    OwnEmit = 1u << 22,
};

// The named bits of shader flags 2.
enum class ShaderFlags2 : uint32_t {
    // These are masks for the second word; HasFlag tests them against shaderFlags2.
    DoubleSided = 1u << 4,
    VertexColors = 1u << 5,
    GlowMap = 1u << 6,
    SoftLighting = 1u << 25,
    RimLighting = 1u << 26,
    BackLighting = 1u << 27,
    TreeAnimation = 1u << 29,
};

// Lighting shader types that change the layout or the answers below.
namespace LightingShaderType {
// Plain constants rather than an enum, so they compare directly with the uint32_t shaderType.
constexpr uint32_t EnvironmentMap = 1;
constexpr uint32_t GlowMap = 2;
constexpr uint32_t Parallax = 3;
constexpr uint32_t FaceTint = 4;
constexpr uint32_t SkinTint = 5;
constexpr uint32_t HairTint = 6;
constexpr uint32_t ParallaxWithPasses = 7;
constexpr uint32_t MultiLayerParallax = 11;
// Sparkle shares 14 with LegacySkinType, but the two are compared against different fields.
constexpr uint32_t Sparkle = 14;
constexpr uint32_t EyeEnvironmentMap = 16;
} // namespace LightingShaderType

// A material whatever its class. The defaults answer like a default lighting
// shader would, so a caller need not know which class it holds.
class NiShader : public NiProperty {
public:
    // Each query here returns a fixed answer, and setters without an override discard their value.
    virtual bool IsSkinTintType() const { return false; }
    virtual bool IsFaceTintType() const { return false; }
    virtual bool GetSkinnedFlag() const { return false; }
    virtual void SetSkinnedFlag(bool) {}
    virtual bool GetDoubleSidedFlag() const { return false; }
    virtual bool GetModelSpaceNormalsFlag() const { return false; }
    virtual bool GetOwnEmitFlag() const { return false; }
    // The only flag query that defaults to true.
    virtual bool GetSpecularFlag() const { return true; }
    virtual bool GetVertexColorsFlag() const { return false; }
    virtual void SetVertexColorsFlag(bool) {}
    virtual bool GetVertexAlphaFlag() const { return false; }
    virtual void SetVertexAlphaFlag(bool) {}
    virtual bool GetBackLightingFlag() const { return false; }
    virtual bool GetRimLightingFlag() const { return false; }
    virtual bool GetSoftLightingFlag() const { return false; }
    virtual bool GetGlowMapFlag() const { return false; }
    virtual bool GetFlags1Bit3() const { return false; }
    virtual bool GetEnvironmentMappingFlag() const { return false; }
    virtual uint32_t GetShaderType() const { return 0; }
    virtual void SetShaderType(uint32_t) {}
    virtual Vector2 GetUVOffset() const { return {0.0f, 0.0f}; }
    virtual Vector2 GetUVScale() const { return {1.0f, 1.0f}; }
    virtual Color3 GetSpecularColor() const { return {}; }
    virtual void SetSpecularColor(Color3) {}
    virtual float GetSpecularStrength() const { return 0.0f; }
    virtual void SetSpecularStrength(float) {}
    virtual float GetGlossiness() const { return 0.0f; }
    virtual void SetGlossiness(float) {}
    virtual float GetEnvironmentMapScale() const { return 0.0f; }
    // Returns -1 when the class links no texture set.
    virtual int32_t GetTextureSetIndex() const { return -1; }
    virtual void SetTextureSetIndex(int32_t) {}
    virtual Color4 GetEmissiveColor() const { return {}; }
    virtual void SetEmissiveColor(Color4) {}
    virtual float GetEmissiveMultiple() const { return 0.0f; }
    virtual void SetEmissiveMultiple(float) {}
    virtual float GetAlpha() const { return 1.0f; }
    // The fallbacks from here to Float5 equal the lighting shader's field defaults.
    virtual float GetMaterialFloat3() const { return 0.0f; }
    virtual float GetLightingEffect2() const { return 2.0f; }
    virtual float GetLightingEffect1() const { return 0.3f; }
    virtual float GetMaterialFloat1() const { return 0.3f; }
    virtual float GetMaterialFloat4() const { return 1.0f; }
    virtual float GetMaterialFloat5() const { return 5.0f; }
    // Empty, as only the lighting shader carries a material name.
    virtual std::string GetMaterialName() const { return {}; }
    virtual void SetMaterialName(std::string) {}
};

// The shader base with the two flag words; the legacy shader properties
// derive from it too.
class BSShaderProperty : public NiShader {
    NI_BASE_BLOCK(BSShaderProperty)
public:
    // The legacy shader type that answers both tint queries.
    static constexpr uint32_t LegacySkinType = 14;

    // Each overload tests its own word, so a ShaderFlags1 mask never reads shaderFlags2.
    bool HasFlag(ShaderFlags1 bit) const { return (shaderFlags1 & uint32_t(bit)) != 0; }
    bool HasFlag(ShaderFlags2 bit) const { return (shaderFlags2 & uint32_t(bit)) != 0; }
    void SetFlag(ShaderFlags1 bit, bool on) { SetBit(shaderFlags1, uint32_t(bit), on); }
    void SetFlag(ShaderFlags2 bit, bool on) { SetBit(shaderFlags2, uint32_t(bit), on); }

    // Both tint queries answer true for legacy type 14 alone; the lighting shader splits them by
    // its own type.
    bool IsSkinTintType() const override { return legacyShaderType == LegacySkinType; }
    bool IsFaceTintType() const override { return legacyShaderType == LegacySkinType; }
    bool GetSkinnedFlag() const override { return HasFlag(ShaderFlags1::Skinned); }
    void SetSkinnedFlag(bool on) override { SetFlag(ShaderFlags1::Skinned, on); }
    bool GetDoubleSidedFlag() const override { return HasFlag(ShaderFlags2::DoubleSided); }
    bool GetModelSpaceNormalsFlag() const override { return HasFlag(ShaderFlags1::ModelSpaceNormals); }
    bool GetOwnEmitFlag() const override { return HasFlag(ShaderFlags1::OwnEmit); }
    bool GetSpecularFlag() const override { return HasFlag(ShaderFlags1::Specular); }
    bool GetVertexColorsFlag() const override { return HasFlag(ShaderFlags2::VertexColors); }
    void SetVertexColorsFlag(bool on) override { SetFlag(ShaderFlags2::VertexColors, on); }
    bool GetVertexAlphaFlag() const override { return HasFlag(ShaderFlags1::VertexAlpha); }
    void SetVertexAlphaFlag(bool on) override { SetFlag(ShaderFlags1::VertexAlpha, on); }
    bool GetBackLightingFlag() const override { return HasFlag(ShaderFlags2::BackLighting); }
    bool GetRimLightingFlag() const override { return HasFlag(ShaderFlags2::RimLighting); }
    bool GetSoftLightingFlag() const override { return HasFlag(ShaderFlags2::SoftLighting); }
    bool GetGlowMapFlag() const override { return HasFlag(ShaderFlags2::GlowMap); }
    bool GetFlags1Bit3() const override { return HasFlag(ShaderFlags1::VertexAlpha); }
    bool GetEnvironmentMappingFlag() const override { return HasFlag(ShaderFlags1::EnvironmentMapping); }
    // Reports the legacy type. Only user 11 and below store it, so later files report the default
    // 1.
    uint32_t GetShaderType() const override { return legacyShaderType; }
    void SetShaderType(uint32_t type) override { legacyShaderType = type; }
    // The UV offset and scale are walked only after user 11; older files report the defaults.
    Vector2 GetUVOffset() const override { return uvOffset; }
    Vector2 GetUVScale() const override { return uvScale; }
    // Stored by the base walk only up to user 11. The lighting shader's environment map tail
    // writes this same field.
    float GetEnvironmentMapScale() const override { return environmentMapScale; }

    // Walked only for user 11 and below; later layouts keep these defaults.
    uint16_t legacyFlags = 1;
    uint32_t legacyShaderType = 1;
    uint32_t shaderFlags1 = 0x82000000;
    uint32_t shaderFlags2 = 1;
    float environmentMapScale = 1.0f;
    Vector2 uvOffset;
    Vector2 uvScale{1.0f, 1.0f};

private:
    // Sets or clears just the mask bits. Word 0x5 with mask 0x4 cleared becomes 0x1, and other
    // bits are left alone.
    static void SetBit(uint32_t& word, uint32_t mask, bool on) { word = on ? (word | mask) : (word & ~mask); }
};

// Its walk adds a texture set link and material values after the base fields, then a tail chosen
// by shaderType.
class BSLightingShaderProperty : public BSShaderProperty {
    NI_BLOCK(BSLightingShaderProperty, "BSLightingShaderProperty")
public:
    // Plain construction gives the later-layout flags; the version overload switches to the older
    // ones where needed.
    BSLightingShaderProperty();
    // The flags and glossiness a new shader gets for the given layout.
    explicit BSLightingShaderProperty(const NiFileVersion& version);

    // Face tint and skin tint are separate types here, 4 and 5, unlike the base's shared legacy
    // test.
    bool IsSkinTintType() const override { return shaderType == LightingShaderType::SkinTint; }
    bool IsFaceTintType() const override { return shaderType == LightingShaderType::FaceTint; }
    // Needs both the type and the bit: type 2 with the GlowMap bit answers true, while type 1 with
    // the bit answers false.
    bool GetGlowMapFlag() const override {
        return shaderType == LightingShaderType::GlowMap && HasFlag(ShaderFlags2::GlowMap);
    }
    // The same pairing for environment maps: type 1 together with the EnvironmentMapping bit.
    bool GetEnvironmentMappingFlag() const override {
        return shaderType == LightingShaderType::EnvironmentMap && HasFlag(ShaderFlags1::EnvironmentMapping);
    }
    uint32_t GetShaderType() const override { return shaderType; }
    void SetShaderType(uint32_t type) override { shaderType = type; }
    Color3 GetSpecularColor() const override { return specularColor; }
    void SetSpecularColor(Color3 color) override { specularColor = color; }
    float GetSpecularStrength() const override { return specularStrength; }
    void SetSpecularStrength(float strength) override { specularStrength = strength; }
    float GetGlossiness() const override { return glossiness; }
    void SetGlossiness(float value) override { glossiness = value; }
    int32_t GetTextureSetIndex() const override { return textureSetRef.index; }
    void SetTextureSetIndex(int32_t index) override { textureSetRef.index = index; }
    // The emissive colour has no alpha here.
    Color4 GetEmissiveColor() const override { return {emissiveColor.r, emissiveColor.g, emissiveColor.b, 0.0f}; }
    // Setting alpha 0.5 and reading it back gives 0.
    void SetEmissiveColor(Color4 color) override { emissiveColor = {color.r, color.g, color.b}; }
    float GetEmissiveMultiple() const override { return emissiveMultiple; }
    void SetEmissiveMultiple(float value) override { emissiveMultiple = value; }
    float GetAlpha() const override { return alpha; }
    // Each index is one less than the float's number; float 3 is materialFloats[2].
    float GetMaterialFloat3() const override { return materialFloats[2]; }
    float GetLightingEffect2() const override { return lightingEffect2; }
    float GetLightingEffect1() const override { return lightingEffect1; }
    float GetMaterialFloat1() const override { return materialFloats[0]; }
    float GetMaterialFloat4() const override { return materialFloats[3]; }
    float GetMaterialFloat5() const override { return materialFloats[4]; }
    std::string GetMaterialName() const override { return materialName.GetString(); }
    void SetMaterialName(std::string text) override { materialName.SetString(text); }

    BlockIndexRef<BSShaderTextureSet> textureSetRef;
    Color3 emissiveColor;
    float emissiveMultiple = 1.0f;
    // Walked only at user 12 from stream 130 on.
    NiStringHandle materialName;
    uint32_t textureClampMode = 3;
    float alpha = 1.0f;
    float refractionStrength = 0.0f;
    float glossiness = 1.0f;
    Color3 specularColor{1.0f, 1.0f, 1.0f};
    float specularStrength = 1.0f;
    // The two lighting effects exist only at user 12 or below and before stream 130.
    float lightingEffect1 = 0.3f;
    float lightingEffect2 = 2.0f;
    // Material floats 1 to 11 of the layout from stream 130 on.
    std::array<float, 11> materialFloats = {0.3f, std::numeric_limits<float>::max(), 0.0f, 1.0f, 5.0f, 0.6f,
                                            1.4f, 0.2f, 1.0f, 1.6f, 0.0f};

    // The tail chosen by the shader type.
    uint16_t environmentMapExtra = 0;
    // Walked only for SkinTint in the later layout; the colour below is walked in every layout.
    float skinTintAlpha = 0.0f;
    Color3 skinTintColor{1.0f, 1.0f, 1.0f};
    Color3 hairTintColor{1.0f, 1.0f, 1.0f};
    // The passes and scale go with ParallaxWithPasses and the next four with MultiLayerParallax.
    // For other types these fields stay untouched.
    float parallaxMaxPasses = 1.0f;
    float parallaxScale = 1.0f;
    float parallaxInnerLayerThickness = 0.0f;
    float parallaxRefractionScale = 1.0f;
    Vector2 parallaxInnerLayerTextureScale{1.0f, 1.0f};
    float parallaxEnvMapStrength = 1.0f;
    Color4 sparkleParameters;
    float eyeCubemapScale = 1.0f;
    Vector3 eyeLeftReflectionCenter;
    Vector3 eyeRightReflectionCenter;
};

// Holds a texture path, falloff values and a four-channel emissive colour; the later layout adds
// three more paths and its own environment scale.
class BSEffectShaderProperty : public BSShaderProperty {
    NI_BLOCK(BSEffectShaderProperty, "BSEffectShaderProperty")
public:
    // Reports its own scale, not the base's environmentMapScale, which only the legacy base walk
    // stores.
    float GetEnvironmentMapScale() const override { return effectEnvironmentMapScale; }
    Color4 GetEmissiveColor() const override { return emissiveColor; }
    void SetEmissiveColor(Color4 color) override { emissiveColor = color; }
    float GetEmissiveMultiple() const override { return emissiveMultiple; }
    void SetEmissiveMultiple(float value) override { emissiveMultiple = value; }

    NiSizedString sourceTexture;
    // Defaults to 0, where the lighting shader's clamp mode defaults to 3.
    uint32_t textureClampMode = 0;
    float falloffStartAngle = 1.0f;
    float falloffStopAngle = 1.0f;
    float falloffStartOpacity = 0.0f;
    float falloffStopOpacity = 0.0f;
    Color4 emissiveColor;
    float emissiveMultiple = 0.0f;
    float softFalloffDepth = 0.0f;
    NiSizedString greyscaleTexture;
    NiSizedString envMapTexture;
    NiSizedString normalTexture;
    NiSizedString envMaskTexture;
    float effectEnvironmentMapScale = 1.0f;
};

class BSShaderTextureSet : public NiObject {
    NI_BLOCK(BSShaderTextureSet, "BSShaderTextureSet")
public:
    // Ten slots, matching user 12 at stream 130.
    BSShaderTextureSet() = default;
    // As many slots as the layout's shaders use.
    explicit BSShaderTextureSet(const NiFileVersion& version);

    // Signed on disk, and a negative count fails a read. The default 10 matches the ten empty
    // paths below, the largest count the version constructor picks.
    int32_t numTextures = 10;
    std::vector<NiSizedString> textures = std::vector<NiSizedString>(10);
};
