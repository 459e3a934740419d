/*
 * Declares the property classes and the defaults a new block holds before any read, which are also
 * what a write emits for fields never set. The flag properties share one 16-bit word and differ
 * only by their constructor default. Several classes add nothing and reuse their base's layout.
 * NiTexturingProperty keeps all twelve slots in fixed arrays and mirrors the file's count and
 * presence bytes beside them. The legacy shader properties build on BSShaderProperty, some of them
 * through BSShaderLightingProperty for its clamp mode.
 */
#pragma once

// The rendering state of older files: the classic properties in a shape's
// property list, and the legacy shader properties on the shader base. They
// are carried as read; only the shader lookup looks at them.

#include "NiMath.hpp"
#include "Shaders.hpp"

#include <array>
#include <vector>

// Named only through a descriptor's reference, so a declaration is enough.
class NiSourceTexture;

// The properties whose first field is a 16-bit flag word.
class NiFlagsProperty : public NiProperty {
    NI_BASE_BLOCK(NiFlagsProperty)
public:
    // Each subclass passes its own default word. The word is carried as read and never tested in
    // this code.
    explicit NiFlagsProperty(uint16_t defaultFlags = 0) : flags(defaultFlags) {}

    uint16_t flags;
};

class NiAlphaProperty : public NiFlagsProperty {
    NI_BLOCK(NiAlphaProperty, "NiAlphaProperty")
public:
    // Starts from its own default flag word, with the threshold at 128.
    NiAlphaProperty() : NiFlagsProperty(0x12EC) {}

    uint8_t threshold = 128;
};

class NiStencilProperty : public NiFlagsProperty {
    NI_BLOCK(NiStencilProperty, "NiStencilProperty")
public:
    NiStencilProperty() : NiFlagsProperty(0x4D80) {}

    uint32_t stencilRef = 0;
    // Every mask bit is set by default.
    uint32_t stencilMask = 0xFFFFFFFF;
};

// Adds no fields, so its layout is the flag word alone, which defaults to 3.
class NiZBufferProperty : public NiFlagsProperty {
    NI_NAMED(NiZBufferProperty, "NiZBufferProperty")
public:
    NiZBufferProperty() : NiFlagsProperty(3) {}
};

// This class and the next three add nothing; their layout is the flag word and their flags default
// to 0.
class NiVertexColorProperty : public NiFlagsProperty {
    NI_NAMED(NiVertexColorProperty, "NiVertexColorProperty")
};

class NiWireframeProperty : public NiFlagsProperty {
    NI_NAMED(NiWireframeProperty, "NiWireframeProperty")
};

class NiDitherProperty : public NiFlagsProperty {
    NI_NAMED(NiDitherProperty, "NiDitherProperty")
};

class NiShadeProperty : public NiFlagsProperty {
    NI_NAMED(NiShadeProperty, "NiShadeProperty")
};

class NiSpecularProperty : public NiFlagsProperty {
    NI_NAMED(NiSpecularProperty, "NiSpecularProperty")
};

class NiFogProperty : public NiFlagsProperty {
    NI_BLOCK(NiFogProperty, "NiFogProperty")
public:
    float fogDepth = 1.0f;
    Color3 fogColor;
};

class NiMaterialProperty : public NiProperty {
    NI_BLOCK(NiMaterialProperty, "NiMaterialProperty")
public:
    // Not a shader. These accessors share names with NiShader's queries but are plain members, not
    // overrides.
    Color3 GetSpecularColor() const { return specularColor; }
    void SetSpecularColor(const Color3& color) { specularColor = color; }
    void SetGlossiness(float value) { glossiness = value; }
    // Only three channels are stored. The getter returns alpha 0 and the setter drops the alpha it
    // is given.
    Color4 GetEmissiveColor() const { return {emissiveColor.r, emissiveColor.g, emissiveColor.b, 0.0f}; }
    void SetEmissiveColor(const Color4& color) { emissiveColor = {color.r, color.g, color.b}; }
    void SetEmissiveMultiple(float value) { emissiveMultiple = value; }
    // Always true, as no flag field stands behind it.
    bool GetSpecularFlag() const { return true; }

    Color3 ambientColor;
    Color3 diffuseColor;
    Color3 specularColor;
    Color3 emissiveColor;
    float glossiness = 1.0f;
    float alpha = 1.0f;
    // Walked only from stream 22 on; older files leave it at 1.
    float emissiveMultiple = 1.0f;
};

// Placement of a texture on its shape, moved as one piece.
struct TexTransform {
    Vector2 translation;
    Vector2 tiling;
    float wRotation = 0.0f;
    uint32_t transformType = 0;
    Vector2 center;
};
// With two-float vectors the fields come to 8 + 8 + 4 + 4 + 8 = 32, the size the assertion names,
// so the transform is walked as one value.
static_assert(NiRecord<TexTransform, 32>);

struct TextureDescriptor {
    BlockIndexRef<NiSourceTexture> source;
    uint16_t flags = 0;
    uint8_t hasTransform = 0;
    TexTransform transform;

    template <class IO> void Fields(IO& io);
};

struct ShaderTextureMap {
    uint8_t hasMap = 0;
    TextureDescriptor texture;
    // Walked only when hasMap is set.
    uint32_t mapId = 0;
};

class NiTexturingProperty : public NiProperty {
    NI_BLOCK(NiTexturingProperty, "NiTexturingProperty")
public:
    // The slot count is fixed. A larger textureCount is kept as read but walks no extra slots.
    static constexpr uint32_t SlotCount = 12;
    // The slots with values of their own after the descriptor.
    static constexpr uint32_t BumpSlot = 5;
    static constexpr uint32_t ParallaxSlot = 7;

    uint16_t flags = 0;
    uint32_t textureCount = 0;
    // One presence byte per slot; a slot's descriptor is on disk only when its byte is set.
    std::array<uint8_t, SlotCount> hasTexture = {};
    std::array<TextureDescriptor, SlotCount> textures;
    float bumpMapLumaScale = 1.0f;
    float bumpMapLumaOffset = 0.0f;
    Vector4 bumpMapMatrix;
    float parallaxOffset = 0.0f;
    // The on-disk count that sizes shaderMaps; the two are walked together.
    uint32_t numShaderMaps = 0;
    std::vector<ShaderTextureMap> shaderMaps;
};

// The legacy shader properties.

class BSShaderLightingProperty : public BSShaderProperty {
    NI_BASE_BLOCK(BSShaderLightingProperty)
public:
    // Layouts without the field keep 3.
    uint32_t textureClampMode = 3;
};

class BSShaderPPLightingProperty : public BSShaderLightingProperty {
    NI_BLOCK(BSShaderPPLightingProperty, "BSShaderPPLightingProperty")
public:
    // Exposes the raw block index behind textureSetRef through the shader interface.
    int32_t GetTextureSetIndex() const override { return textureSetRef.index; }
    void SetTextureSetIndex(int32_t index) override { textureSetRef.index = index; }

    BlockIndexRef<BSShaderTextureSet> textureSetRef;
    float refractionStrength = 0.0f;
    int32_t refractionFirePeriod = 0;
    float parallaxMaxPasses = 4.0f;
    float parallaxScale = 1.0f;
    // Four channels, unlike the lighting shader's three.
    Color4 emissiveColor;
};

// Adds nothing, so it shares the per-pixel lighting layout.
class Lighting30ShaderProperty : public BSShaderPPLightingProperty {
    NI_NAMED(Lighting30ShaderProperty, "Lighting30ShaderProperty")
};

class SkyShaderProperty : public BSShaderLightingProperty {
    NI_BLOCK(SkyShaderProperty, "SkyShaderProperty")
public:
    NiSizedString fileName;
    uint32_t skyObjectType = 0;
};

class TileShaderProperty : public BSShaderLightingProperty {
    NI_BLOCK(TileShaderProperty, "TileShaderProperty")
public:
    NiSizedString fileName;
};

// Derives from BSShaderProperty directly, so it has no clamp mode; the same holds for the sky and
// water shaders below.
class TallGrassShaderProperty : public BSShaderProperty {
    NI_BLOCK(TallGrassShaderProperty, "TallGrassShaderProperty")
public:
    NiSizedString fileName;
};

class BSSkyShaderProperty : public BSShaderProperty {
    NI_BLOCK(BSSkyShaderProperty, "BSSkyShaderProperty")
public:
    NiSizedString sourceTexture;
    uint32_t skyObjectType = 0;
};

class BSWaterShaderProperty : public BSShaderProperty {
    NI_BLOCK(BSWaterShaderProperty, "BSWaterShaderProperty")
public:
    uint32_t waterFlags = 0;
};

// The classes from here on add no fields, so their layout ends with BSShaderProperty's.
class WaterShaderProperty : public BSShaderProperty {
    NI_NAMED(WaterShaderProperty, "WaterShaderProperty")
};

class HairShaderProperty : public BSShaderProperty {
    NI_NAMED(HairShaderProperty, "HairShaderProperty")
};

class DistantLODShaderProperty : public BSShaderProperty {
    NI_NAMED(DistantLODShaderProperty, "DistantLODShaderProperty")
};

class BSDistantTreeShaderProperty : public BSShaderProperty {
    NI_NAMED(BSDistantTreeShaderProperty, "BSDistantTreeShaderProperty")
};

class VolumetricFogShaderProperty : public BSShaderProperty {
    NI_NAMED(VolumetricFogShaderProperty, "VolumetricFogShaderProperty")
};
