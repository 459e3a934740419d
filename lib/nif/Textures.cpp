/*
 * Reads and writes the camera, effect, texture, pixel, palette and object-palette blocks through
 * one templated Fields per block, so a single member order serves both directions. Each derived
 * block calls its base Fields first: a spot light goes on disk as AV object, dynamic effect,
 * light, point attenuation, then spot angles. Version checks decide which fields exist at all. The
 * two pixel-data blocks share the face helper below. NiPalette is the only block here that changes
 * its own members before writing.
 */
#include "Textures.hpp"

namespace {

// A texture has at most six faces (a cube map). Faces of no bytes are not
// bounded by the bytes on disk, so more of them than that is refused rather
// than letting the count alone size the list.
constexpr uint32_t MaxEmptyFaces = 6;

// Each face is an exact numPixels bytes, and numPixels is passed to List as the smallest size of
// one entry. With numPixels 0 that minimum is zero, so only the check at the top limits the count.
// For example, numFaces 7 with numPixels 0 fails the stream, while numFaces 6 reads six empty
// faces.
template <class IO>
void PixelFaces(IO& io, std::vector<std::vector<uint8_t>>& faces, uint32_t numFaces, uint32_t numPixels) {
    if constexpr (IO::Reading) {
        if (numPixels == 0 && numFaces > MaxEmptyFaces) {
            io.Stream().Fail();
            return;
        }
    }
    io.List(faces, numFaces, numPixels, [&](std::vector<uint8_t>& face) { io.Array(face, numPixels); });
}

} // namespace

// Every camera field follows the AV object fields in one fixed order. The two screen counts at the
// end are read and written as plain values.
template <class IO> void NiCamera::Fields(IO& io) {
    NiAVObject::Fields(io);
    io.Value(cameraFlags);
    io.Value(frustumLeft);
    io.Value(frustumRight);
    io.Value(frustumTop);
    io.Value(frustumBottom);
    io.Value(frustumNear);
    io.Value(frustumFar);
    io.Value(useOrthographic);
    io.Value(viewportLeft);
    io.Value(viewportRight);
    io.Value(viewportTop);
    io.Value(viewportBottom);
    io.Value(lodAdjust);
    io.Ref(scene);
    io.Value(numScreenPolygons);
    io.Value(numScreenTextures);
}
NI_FIELDS_IMPL(NiCamera)

template <class IO> void NiDynamicEffect::Fields(IO& io) {
    NiAVObject::Fields(io);
    // Files below stream 130 store the switch state and the affected-node refs. From stream 130
    // they are neither read nor written, so a loaded block keeps their defaults.
    if (io.Version().GetStreamVersion() < 130) {
        io.Value(switchState);
        io.Refs(affectedNodes);
    }
}
NI_FIELDS_IMPL(NiDynamicEffect)

template <class IO> void NiLight::Fields(IO& io) {
    NiDynamicEffect::Fields(io);
    io.Value(dimmer);
    io.Value(ambientColor);
    io.Value(diffuseColor);
    io.Value(specularColor);
}
NI_FIELDS_IMPL(NiLight)

template <class IO> void NiPointLight::Fields(IO& io) {
    NiLight::Fields(io);
    io.Value(constantAttenuation);
    io.Value(linearAttenuation);
    io.Value(quadraticAttenuation);
}
NI_FIELDS_IMPL(NiPointLight)

template <class IO> void NiSpotLight::Fields(IO& io) {
    NiPointLight::Fields(io);
    io.Value(outerSpotAngle);
    io.Value(innerSpotAngle);
    io.Value(exponent);
}
NI_FIELDS_IMPL(NiSpotLight)

template <class IO> void NiTextureEffect::Fields(IO& io) {
    // A texture effect skips NiLight and goes straight from the dynamic-effect fields to its
    // projection fields.
    NiDynamicEffect::Fields(io);
    io.Value(modelProjectionMatrix);
    io.Value(modelProjectionTranslation);
    io.Value(textureFiltering);
    io.Value(textureClamping);
    io.Value(textureType);
    io.Value(coordinateGenerationType);
    io.Ref(sourceTexture);
    io.Value(enablePlane);
    io.Value(planeNormal);
    io.Value(planeConstant);
}
NI_FIELDS_IMPL(NiTextureEffect)

template <class IO> void NiSourceTexture::Fields(IO& io) {
    NiObjectNET::Fields(io);
    // The file name and the pixel data are both stored whatever useExternal says.
    io.Value(useExternal);
    io.String(fileName);
    io.Ref(pixelData);
    io.Value(pixelLayout);
    io.Value(useMipmaps);
    io.Value(alphaFormat);
    io.Value(isStatic);
    // Older versions do not store directRender and persistRenderData, so on those files they keep
    // the defaults the header gives them.
    if (io.Version().AtLeast(NiVersion::V10_1_0_103))
        io.Value(directRender);
    if (io.Version().AtLeast(NiVersion::V20_2_0_4))
        io.Value(persistRenderData);
}
NI_FIELDS_IMPL(NiSourceTexture)

template <class IO> void TextureRenderData::Fields(IO& io) {
    io.Value(pixelFormat);
    io.Value(bitsPerPixel);
    io.Value(rendererHint);
    io.Value(extraData);
    io.Value(flags);
    io.Value(tiling);
    // The four channels have no count on disk. Each is moved member by member through
    // PixelChannel::Fields, so its struct padding never reaches the stream.
    for (PixelChannel& c : channels)
        c.Fields(io);
    io.Ref(palette);
    io.Value(numMipmaps);
    io.Value(bytesPerPixel);
    // numMipmaps sizes the mipmap list in both directions.
    io.Array(mipmaps, numMipmaps);
}
NI_FIELDS_IMPL(TextureRenderData)

template <class IO> void NiPixelData::Fields(IO& io) {
    TextureRenderData::Fields(io);
    io.Value(numPixels);
    io.Value(numFaces);
    // Both counts come before the faces, because the helper needs them to size the list.
    PixelFaces(io, pixels, numFaces, numPixels);
}
NI_FIELDS_IMPL(NiPixelData)

template <class IO> void NiPersistentSrcTextureRendererData::Fields(IO& io) {
    TextureRenderData::Fields(io);
    io.Value(numPixels);
    io.Value(padNumPixels);
    io.Value(numFaces);
    io.Value(platform);
    PixelFaces(io, pixels, numFaces, numPixels);
}
NI_FIELDS_IMPL(NiPersistentSrcTextureRendererData)

template <class IO> void NiPalette::Fields(IO& io) {
    // For example, a numEntries of 100 becomes 16 and the palette is cut to 16 entries. A value of
    // 200 becomes 256, and the palette grows with zeroed entries. Reading takes the stored count
    // as it is.
    if constexpr (IO::Writing) {
        // A palette holds 16 or 256 entries: the count is rounded to one of
        // them before writing, and the block keeps the result.
        numEntries = numEntries < 128 ? 16 : 256;
        palette.resize(numEntries);
    }
    io.Value(hasAlpha);
    io.Value(numEntries);
    io.Array(palette, numEntries);
}
NI_FIELDS_IMPL(NiPalette)

template <class IO> void NiDefaultAVObjectPalette::Fields(IO& io) {
    io.Ptr(scene);
    io.Value(numObjects);
    // Each entry is a name with a 4-byte length, then a pointer. MinSize is the least one entry
    // can take.
    io.List(objects, numObjects, AVObjectEntry::MinSize, [&](AVObjectEntry& e) {
        io.Sized(e.name, 4);
        io.Ptr(e.object);
    });
}
NI_FIELDS_IMPL(NiDefaultAVObjectPalette)
