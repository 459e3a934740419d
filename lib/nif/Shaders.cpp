/*
 * Walks the shader base, the lighting and effect shaders and the texture set. It also builds new
 * shaders and texture sets with the defaults of a chosen layout. Two version predicates, shared by
 * the lighting and effect walks, decide which optional groups exist. The lighting shader's type
 * then picks one extra tail. A signed texture count is checked on read, so a bad value marks the
 * stream failed instead of sizing a list.
 */
#include "Shaders.hpp"

namespace {

// Material name, material floats and the further effect textures: user
// version 12 from stream 130 on.
bool HasMaterialFloats(const NiFileVersion& v) {
    // User 12 at stream 130 holds the floats; user 12 at stream 129, or any user 11 file, does
    // not.
    return v.GetUserVersion() == 12 && v.GetStreamVersion() >= 130;
}

// The two lighting effects of the layouts before stream 130.
bool HasLightingEffects(const NiFileVersion& v) {
    // Never true together with HasMaterialFloats. User 12 at stream 100 holds these, at stream 130
    // the floats, and user 13 holds neither.
    return v.GetUserVersion() <= 12 && v.GetStreamVersion() < 130;
}

// A count stored signed. A negative one cannot size a list: the block is
// malformed, its read fails (so the document keeps it raw) and no element is
// walked in any direction.
template <class IO> uint64_t SignedCount(IO& io, int32_t& count) {
    io.Value(count);
    if constexpr (IO::Reading) {
        if (count < 0)
            io.Stream().Fail();
    }
    // A count of 6 returns 6. A count of -2 returns 0 on every walk but fails only a read.
    return count < 0 ? 0 : uint64_t(count);
}

} // namespace

template <class IO> void BSShaderProperty::Fields(IO& io) {
    NiObjectNET::Fields(io);
    // User 11 and below hold the legacy flag and type before the two words and one scale after
    // them. Later versions hold a UV offset and scale instead, and legacyShaderType keeps its
    // default.
    const bool legacy = io.Version().GetUserVersion() <= 11;
    if (legacy) {
        io.Value(legacyFlags);
        io.Value(legacyShaderType);
    }
    io.Value(shaderFlags1);
    io.Value(shaderFlags2);
    if (legacy) {
        io.Value(environmentMapScale);
    } else {
        io.Value(uvOffset);
        io.Value(uvScale);
    }
}
NI_FIELDS_IMPL(BSShaderProperty)

BSLightingShaderProperty::BSLightingShaderProperty() {
    hasShaderType = true;
    shaderFlags1 = 0x80400203;
    shaderFlags2 = 0x81;
}

BSLightingShaderProperty::BSLightingShaderProperty(const NiFileVersion& version) : BSLightingShaderProperty() {
    // User 12 at stream 120 or later keeps the defaults above. User 11, user 13, or user 12 at
    // stream 100 gets the older flag words and glossiness 20.
    if (version.GetUserVersion() == 12 && version.GetStreamVersion() >= 120)
        return; // the defaults are those of the later layouts
    shaderFlags1 = 0x82400303;
    shaderFlags2 = 0x8001;
    glossiness = 20.0f;
}

template <class IO> void BSLightingShaderProperty::Fields(IO& io) {
    BSShaderProperty::Fields(io);
    const NiFileVersion& v = io.Version();
    io.Ref(textureSetRef);
    io.Value(emissiveColor);
    io.Value(emissiveMultiple);
    if (HasMaterialFloats(v))
        io.String(materialName);
    io.Value(textureClampMode);
    io.Value(alpha);
    io.Value(refractionStrength);
    io.Value(glossiness);
    io.Value(specularColor);
    io.Value(specularStrength);
    if (HasLightingEffects(v)) {
        io.Value(lightingEffect1);
        io.Value(lightingEffect2);
    }
    if (HasMaterialFloats(v))
        io.Value(materialFloats);

    // shaderType is not walked in this method, so it must already hold its value here. Types with
    // no case, such as GlowMap, Parallax or FaceTint, have no tail.
    switch (shaderType) {
    case LightingShaderType::EnvironmentMap:
        io.Value(environmentMapScale);
        if (HasMaterialFloats(v))
            io.Value(environmentMapExtra);
        break;
    case LightingShaderType::SkinTint:
        // In the later layout the alpha comes before the colour.
        if (HasMaterialFloats(v))
            io.Value(skinTintAlpha);
        io.Value(skinTintColor);
        break;
    case LightingShaderType::HairTint:
        io.Value(hairTintColor);
        break;
    case LightingShaderType::ParallaxWithPasses:
        io.Value(parallaxMaxPasses);
        io.Value(parallaxScale);
        break;
    case LightingShaderType::MultiLayerParallax:
        io.Value(parallaxInnerLayerThickness);
        io.Value(parallaxRefractionScale);
        io.Value(parallaxInnerLayerTextureScale);
        io.Value(parallaxEnvMapStrength);
        break;
    case LightingShaderType::Sparkle:
        io.Value(sparkleParameters);
        break;
    case LightingShaderType::EyeEnvironmentMap:
        io.Value(eyeCubemapScale);
        io.Value(eyeLeftReflectionCenter);
        io.Value(eyeRightReflectionCenter);
        break;
    default:
        break; // no tail
    }
}
NI_FIELDS_IMPL(BSLightingShaderProperty)

template <class IO> void BSEffectShaderProperty::Fields(IO& io) {
    BSShaderProperty::Fields(io);
    io.Sized(sourceTexture, 4);
    io.Value(textureClampMode);
    io.Value(falloffStartAngle);
    io.Value(falloffStopAngle);
    io.Value(falloffStartOpacity);
    io.Value(falloffStopOpacity);
    io.Value(emissiveColor);
    io.Value(emissiveMultiple);
    io.Value(softFalloffDepth);
    io.Sized(greyscaleTexture, 4);
    if (HasMaterialFloats(io.Version())) {
        io.Sized(envMapTexture, 4);
        io.Sized(normalTexture, 4);
        io.Sized(envMaskTexture, 4);
        io.Value(effectEnvironmentMapScale);
    }
}
NI_FIELDS_IMPL(BSEffectShaderProperty)

BSShaderTextureSet::BSShaderTextureSet(const NiFileVersion& version) {
    // User 12 at stream 130 gets 10 slots and at stream 129 gets 9; any other user gets 6.
    if (version.GetUserVersion() == 12)
        numTextures = version.GetStreamVersion() >= 130 ? 10 : 9;
    else
        numTextures = 6;
    // Keeps the list length equal to numTextures.
    textures.assign(size_t(numTextures), NiSizedString());
}

template <class IO> void BSShaderTextureSet::Fields(IO& io) {
    const uint64_t count = SignedCount(io, numTextures);
    // Each path counts as at least four bytes toward the list's minimum.
    io.List(textures, count, sizeof(uint32_t), [&](NiSizedString& path) { io.Sized(path, 4); });
}
NI_FIELDS_IMPL(BSShaderTextureSet)
