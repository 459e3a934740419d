/*
 * References between blocks are held as BlockIndexRef indices. The Get/Set…Ref accessors read or
 * replace only that index. NiDynamicEffect and TextureRenderData hold the fields their subclasses
 * share, and the subclasses' Fields call theirs first. NiAmbientLight, NiDirectionalLight,
 * NiSourceCubeMap and NiSequenceStreamHelper declare no members of their own. Each counted list
 * sits beside its count field, which is moved first and then sizes the list.
 */
#pragma once

// Cameras, dynamic effects (lights and projected textures), texture objects,
// pixel data with its format, colour palettes, the object palette of a
// controller manager and the empty sequence stream helper. All carried
// unchanged; nothing here interprets its values.

#include "NiMath.hpp"
#include "Nodes.hpp"

#include <array>
#include <vector>

class NiSourceTexture;
class TextureRenderData;
class NiPalette;

class NiCamera : public NiAVObject {
    NI_BLOCK(NiCamera, "NiCamera")
public:
    int32_t GetSceneRef() const { return scene.index; }
    void SetSceneRef(int32_t index) { scene.index = index; }

    uint16_t cameraFlags = 0;
    float frustumLeft = 0.0f;
    float frustumRight = 0.0f;
    float frustumTop = 0.0f;
    float frustumBottom = 0.0f;
    float frustumNear = 0.0f;
    float frustumFar = 0.0f;
    uint8_t useOrthographic = 0;
    float viewportLeft = 0.0f;
    float viewportRight = 0.0f;
    float viewportTop = 0.0f;
    float viewportBottom = 0.0f;
    float lodAdjust = 0.0f;
    BlockIndexRef<NiAVObject> scene;
    // Plain numbers: no list follows them on disk.
    uint32_t numScreenPolygons = 0;
    uint32_t numScreenTextures = 0;
};

class NiDynamicEffect : public NiAVObject {
    NI_BASE_BLOCK(NiDynamicEffect)
public:
    // The pointer is to the member itself, so a caller edits this block's list in place. It is
    // valid for as long as the block lives.
    BlockRefArray<NiNode>* GetAffectedNodeList() { return &affectedNodes; }

    // This field and the node list are on disk only below stream 130.
    uint8_t switchState = 0;
    BlockRefArray<NiNode> affectedNodes;
};

class NiLight : public NiDynamicEffect {
    NI_BASE_BLOCK(NiLight)
public:
    float dimmer = 0.0f;
    Color3 ambientColor;
    Color3 diffuseColor;
    Color3 specularColor;
};

class NiAmbientLight : public NiLight {
    NI_NAMED(NiAmbientLight, "NiAmbientLight")
};

class NiDirectionalLight : public NiLight {
    NI_NAMED(NiDirectionalLight, "NiDirectionalLight")
};

class NiPointLight : public NiLight {
    NI_BLOCK(NiPointLight, "NiPointLight")
public:
    float constantAttenuation = 0.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
};

class NiSpotLight : public NiPointLight {
    NI_BLOCK(NiSpotLight, "NiSpotLight")
public:
    float outerSpotAngle = 0.0f;
    float innerSpotAngle = 0.0f;
    float exponent = 0.0f;
};

class NiTextureEffect : public NiDynamicEffect {
    NI_BLOCK(NiTextureEffect, "NiTextureEffect")
public:
    int32_t GetSourceTextureRef() const { return sourceTexture.index; }
    void SetSourceTextureRef(int32_t index) { sourceTexture.index = index; }

    Matrix3 modelProjectionMatrix;
    Vector3 modelProjectionTranslation;
    // These are the defaults for a block built in memory; reading overwrites them.
    uint32_t textureFiltering = 2;
    uint32_t textureClamping = 3;
    uint32_t textureType = 2;
    uint32_t coordinateGenerationType = 2;
    BlockIndexRef<NiSourceTexture> sourceTexture;
    uint8_t enablePlane = 0;
    Vector3 planeNormal = {1.0f, 0.0f, 0.0f};
    float planeConstant = 0.0f;
};

class NiTexture : public NiObjectNET {};

class NiSourceTexture : public NiTexture {
    NI_BLOCK(NiSourceTexture, "NiSourceTexture")
public:
    int32_t GetPixelDataRef() const { return pixelData.index; }
    void SetPixelDataRef(int32_t index) { pixelData.index = index; }

    uint8_t useExternal = 1;
    NiStringHandle fileName;
    BlockIndexRef<TextureRenderData> pixelData;
    uint32_t pixelLayout = 5;
    uint32_t useMipmaps = 2;
    uint32_t alphaFormat = 3;
    uint8_t isStatic = 1;
    uint8_t directRender = 1;
    uint8_t persistRenderData = 0;
};

class NiSourceCubeMap : public NiSourceTexture {
    NI_NAMED(NiSourceCubeMap, "NiSourceCubeMap")
};

// 10 bytes on disk, moved member by member (the struct is padded).
struct PixelChannel {
    // Two 4-byte fields plus two single bytes.
    static constexpr size_t MinSize = 10;

    uint32_t type = 19;
    uint32_t convention = 5;
    uint8_t bitsPerChannel = 0;
    uint8_t isSigned = 0;

    template <class IO> void Fields(IO& io) {
        io.Value(type);
        io.Value(convention);
        io.Value(bitsPerChannel);
        io.Value(isSigned);
    }
};

struct MipMapInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offset = 0;
};
// Three 4-byte fields with no padding.
static_assert(NiRecord<MipMapInfo, 12>);

class TextureRenderData : public NiObject {
    NI_BASE_BLOCK(TextureRenderData)
public:
    int32_t GetPaletteRef() const { return palette.index; }
    void SetPaletteRef(int32_t index) { palette.index = index; }

    uint32_t pixelFormat = 0;
    uint8_t bitsPerPixel = 0;
    int32_t rendererHint = -1;
    uint32_t extraData = 0;
    uint8_t flags = 0;
    uint32_t tiling = 0;
    // A fixed four, since no channel count is stored.
    std::array<PixelChannel, 4> channels;
    BlockIndexRef<NiPalette> palette;
    // This count sizes mipmaps when reading and when writing.
    uint32_t numMipmaps = 0;
    uint32_t bytesPerPixel = 0;
    std::vector<MipMapInfo> mipmaps;
};

class NiPixelData : public TextureRenderData {
    NI_BLOCK(NiPixelData, "NiPixelData")
public:
    // Each face holds this many bytes. A value of 0 with more than six faces fails the read.
    uint32_t numPixels = 0;
    uint32_t numFaces = 0;
    // numFaces faces of numPixels bytes each.
    std::vector<std::vector<uint8_t>> pixels;
};

class NiPersistentSrcTextureRendererData : public TextureRenderData {
    NI_BLOCK(NiPersistentSrcTextureRendererData, "NiPersistentSrcTextureRendererData")
public:
    uint32_t numPixels = 0;
    // Read and written, but it sizes nothing.
    uint32_t padNumPixels = 0;
    uint32_t numFaces = 0;
    uint32_t platform = 0;
    // numFaces faces of numPixels bytes each.
    std::vector<std::vector<uint8_t>> pixels;
};

// r, g, b, a bytes.
struct ByteColor4 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};
static_assert(NiRecord<ByteColor4, 4>);

class NiPalette : public NiObject {
    NI_BLOCK(NiPalette, "NiPalette")
public:
    uint8_t hasAlpha = 0;
    // The default of 256 entries matches the list below. Writing rounds this count to 16 or 256
    // and resizes the list to match.
    uint32_t numEntries = 256;
    std::vector<ByteColor4> palette = std::vector<ByteColor4>(256);
};

class NiAVObjectPalette : public NiObject {};

struct AVObjectEntry {
    // A 4-byte name length and the object reference.
    static constexpr size_t MinSize = 8;

    NiSizedString name;
    BlockIndexRef<NiAVObject> object;
};

class NiDefaultAVObjectPalette : public NiAVObjectPalette {
    NI_BLOCK(NiDefaultAVObjectPalette, "NiDefaultAVObjectPalette")
public:
    BlockIndexRef<NiAVObject> scene;
    // This count sizes objects in both directions.
    uint32_t numObjects = 0;
    std::vector<AVObjectEntry> objects;
};

class NiSequenceStreamHelper : public NiObjectNET {
    NI_NAMED(NiSequenceStreamHelper, "NiSequenceStreamHelper")
};
