/*
 * Walks the fields of the classic properties and the legacy shader properties in file order. Each
 * class first calls its base's Fields and then adds its own values. One template serves every IO
 * kind, and the file version taken from io decides which optional fields exist. These checks must
 * match the stored layouts exactly, or every later field is read from the wrong place.
 */
#include "Properties.hpp"

#include <algorithm>

template <class IO> void NiFlagsProperty::Fields(IO& io) {
    NiObjectNET::Fields(io);
    io.Value(flags);
}
NI_FIELDS_IMPL(NiFlagsProperty)

template <class IO> void NiAlphaProperty::Fields(IO& io) {
    NiFlagsProperty::Fields(io);
    io.Value(threshold);
}
NI_FIELDS_IMPL(NiAlphaProperty)

template <class IO> void NiStencilProperty::Fields(IO& io) {
    NiFlagsProperty::Fields(io);
    io.Value(stencilRef);
    io.Value(stencilMask);
}
NI_FIELDS_IMPL(NiStencilProperty)

template <class IO> void NiFogProperty::Fields(IO& io) {
    NiFlagsProperty::Fields(io);
    io.Value(fogDepth);
    io.Value(fogColor);
}
NI_FIELDS_IMPL(NiFogProperty)

template <class IO> void NiMaterialProperty::Fields(IO& io) {
    // Derives from NiProperty rather than NiFlagsProperty, so no flag word comes before the
    // colours.
    NiObjectNET::Fields(io);
    const uint32_t stream = io.Version().GetStreamVersion();
    // Stream 24 walks ambient, diffuse and the multiple below. Stream 30 drops the first two
    // colours. Stream 20 keeps them but has no multiple.
    if (stream < 26) {
        io.Value(ambientColor);
        io.Value(diffuseColor);
    }
    io.Value(specularColor);
    io.Value(emissiveColor);
    io.Value(glossiness);
    io.Value(alpha);
    if (stream >= 22)
        io.Value(emissiveMultiple);
}
NI_FIELDS_IMPL(NiMaterialProperty)

template <class IO> void TextureDescriptor::Fields(IO& io) {
    io.Ref(source);
    io.Value(flags);
    io.Value(hasTransform);
    // The transform is on disk only when the byte before it is nonzero; otherwise the field keeps
    // the value it already had.
    if (hasTransform)
        io.Value(transform);
}

template <class IO> void NiTexturingProperty::Fields(IO& io) {
    NiObjectNET::Fields(io);
    io.Value(flags);
    io.Value(textureCount);
    // A walk that neither reads nor writes touches only the block references, so it returns before
    // the presence bytes and per-slot extras are walked.
    if constexpr (!IO::Reading && !IO::Writing) {
        // Every slot's source is renumbered whether or not it is on disk, so
        // a slot switched on later still names the right block.
        for (auto& texture : textures)
            io.Ref(texture.source);
        for (auto& map : shaderMaps)
            io.Ref(map.texture.source);
        return;
    }
    // A textureCount of 3 walks slots 0 to 2, and any count above 12 walks all 12. Slots at or
    // past the count keep their defaults.
    const uint32_t slots = std::min(textureCount, SlotCount);
    for (uint32_t i = 0; i < slots; ++i) {
        io.Value(hasTexture[i]);
        if (!hasTexture[i])
            continue;
        textures[i].Fields(io);
        // Only the bump and parallax slots carry values after their descriptor. They are stored
        // once on the property, since each slot appears once.
        if (i == BumpSlot) {
            io.Value(bumpMapLumaScale);
            io.Value(bumpMapLumaOffset);
            io.Value(bumpMapMatrix);
        } else if (i == ParallaxSlot) {
            io.Value(parallaxOffset);
        }
    }
    io.Value(numShaderMaps);
    // Each map takes at least its hasMap byte, the minimum passed per element. The descriptor and
    // id follow only when that byte is set.
    io.List(shaderMaps, numShaderMaps, sizeof(uint8_t), [&](ShaderTextureMap& map) {
        io.Value(map.hasMap);
        if (map.hasMap) {
            map.texture.Fields(io);
            io.Value(map.mapId);
        }
    });
}
NI_FIELDS_IMPL(NiTexturingProperty)

template <class IO> void BSShaderLightingProperty::Fields(IO& io) {
    BSShaderProperty::Fields(io);
    // User version 11 and below carry the clamp mode; later ones keep the default.
    if (io.Version().GetUserVersion() <= 11)
        io.Value(textureClampMode);
}
NI_FIELDS_IMPL(BSShaderLightingProperty)

template <class IO> void BSShaderPPLightingProperty::Fields(IO& io) {
    BSShaderLightingProperty::Fields(io);
    io.Ref(textureSetRef);
    const uint32_t user = io.Version().GetUserVersion();
    const uint32_t stream = io.Version().GetStreamVersion();
    // User 11 at stream 34 walks both pairs below, at stream 20 only the refraction pair, and at
    // stream 14 neither.
    if (user == 11 && stream > 14) {
        io.Value(refractionStrength);
        io.Value(refractionFirePeriod);
    }
    if (user == 11 && stream > 24) {
        io.Value(parallaxMaxPasses);
        io.Value(parallaxScale);
    }
    // Only user versions from 12 on store the emissive colour.
    if (user >= 12)
        io.Value(emissiveColor);
}
NI_FIELDS_IMPL(BSShaderPPLightingProperty)

template <class IO> void SkyShaderProperty::Fields(IO& io) {
    BSShaderLightingProperty::Fields(io);
    io.Sized(fileName, 4);
    io.Value(skyObjectType);
}
NI_FIELDS_IMPL(SkyShaderProperty)

template <class IO> void TileShaderProperty::Fields(IO& io) {
    BSShaderLightingProperty::Fields(io);
    io.Sized(fileName, 4);
}
NI_FIELDS_IMPL(TileShaderProperty)

template <class IO> void TallGrassShaderProperty::Fields(IO& io) {
    BSShaderProperty::Fields(io);
    io.Sized(fileName, 4);
}
NI_FIELDS_IMPL(TallGrassShaderProperty)

template <class IO> void BSSkyShaderProperty::Fields(IO& io) {
    // The texture path and sky type follow the base fields directly, with no clamp mode before
    // them.
    BSShaderProperty::Fields(io);
    io.Sized(sourceTexture, 4);
    io.Value(skyObjectType);
}
NI_FIELDS_IMPL(BSSkyShaderProperty)

template <class IO> void BSWaterShaderProperty::Fields(IO& io) {
    BSShaderProperty::Fields(io);
    io.Value(waterFlags);
}
NI_FIELDS_IMPL(BSWaterShaderProperty)
