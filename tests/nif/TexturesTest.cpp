/*
 * Tests lights, the camera, the texture effect, source textures, pixel data, palettes, the object
 * palette and the sequence stream helper. Bytes are built with nested part builders and
 * round-tripped under Skyrim streams 83, 100 and 130 and under older versions. The tests check
 * fields, defaults, palette resizing on write, failed reads on bad counts, and reference hooks.
 * NamedPart, AVObjectPart, EffectPart and LightPart each append one level of fields to the one
 * before, so their field order must match the blocks' own order.
 */
#include "Textures.hpp"
#include "BlockChecks.hpp"
#include "PartBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::Bytes;
using fixture::Handle;
using fixture::Trip;

const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The NiObjectNET part: name, one extra-data block 7, controller 9.
Bytes NamedPart(const NiFileVersion& v) { return Handle(v, 3, "Name").u32(1).i32(7).i32(9); }

// The NiAVObject part of a Skyrim layout (no property list).
Bytes AVObjectPart(const NiFileVersion& v) {
    // After the named part come the flags 0x8000E, the translation (1,2,3), the rotation, a scale
    // of 1 and the collision ref 5.
    return NamedPart(v).u32(0x8000E).floats({1, 2, 3}).raw(Identity, sizeof Identity).f32(1).i32(5);
}

// The dynamic-effect part: switch state and affected nodes before stream 130.
Bytes EffectPart(const NiFileVersion& v) {
    Bytes b = AVObjectPart(v);
    // From stream 130 the switch byte and the affected-node list are absent. Below it, the switch
    // is 1 and the nodes are 20 and 21.
    if (v.GetStreamVersion() < 130)
        b.u8(1).u32(2).i32(20).i32(21);
    return b;
}

// Dimmer and three colours.
Bytes LightPart(const NiFileVersion& v) { return EffectPart(v).f32(0.5f).floats({1, 0, 0, 0, 1, 0, 0, 0, 1}); }

// The render-data part with two mipmaps.
Bytes RenderDataPart() {
    Bytes b;
    // Pixel format 3, 32 bits per pixel, renderer hint -1, then two further fields (0 and 1) and
    // tiling 2.
    b.u32(3).u8(32).i32(-1).u32(0).u8(1).u32(2);
    for (int c = 0; c < 4; ++c)
        b.u32(uint32_t(c)).u32(5).u8(8).u8(0);
    // Palette ref 6, then 2 mipmaps and 4 bytes per pixel.
    b.i32(6).u32(2).u32(4);
    // The mipmaps are (4, 4, offset 0) and (2, 2, offset 64).
    return b.u32(4).u32(4).u32(0).u32(2).u32(2).u32(64);
}

TEST(Textures, EveryClassRoundTripsUnderEveryLayout) {
    struct Case {
        const char* name;
        fixture::TripFn trip;
        std::function<Bytes(const NiFileVersion&)> bytes;
    };
    // Each case pairs a round-trip function with a byte builder that takes the version, so one
    // table serves all three streams.
    const std::vector<Case> cases = {
        {"camera", Trip<NiCamera>(),
         [](auto& v) {
             return AVObjectPart(v)
                 .u16(1)
                 .floats({1, 2, 3, 4, 5, 6})
                 .u8(1)
                 .floats({7, 8, 9, 10, 11})
                 .i32(2)
                 .u32(3)
                 .u32(4);
         }},
        {"ambient light", Trip<NiAmbientLight>(), LightPart},
        {"directional light", Trip<NiDirectionalLight>(), LightPart},
        {"point light", Trip<NiPointLight>(),
         [](auto& v) {
             return LightPart(v).floats({1, 2, 3});
         }},
        {"spot light", Trip<NiSpotLight>(),
         [](auto& v) {
             return LightPart(v).floats({1, 2, 3, 4, 5, 6});
         }},
        {"texture effect", Trip<NiTextureEffect>(),
         [](auto& v) {
             return EffectPart(v)
                 .raw(Identity, sizeof Identity)
                 .floats({1, 2, 3})
                 .u32(2)
                 .u32(3)
                 .u32(2)
                 .u32(2)
                 .i32(8)
                 .u8(1)
                 .floats({0, 1, 0, 4});
         }},
        {"pixel data", Trip<NiPixelData>(),
         [](auto&) { return RenderDataPart().u32(4).u32(2).u32(0x04030201).u32(0x08070605); }},
        {"persistent pixel data", Trip<NiPersistentSrcTextureRendererData>(),
         [](auto&) { return RenderDataPart().u32(2).u32(4).u32(1).u32(9).u16(0xBEEF); }},
        {"palette of 16", Trip<NiPalette>(), [](auto&) { return Bytes().u8(1).u32(16).zeros(60).u32(0xFF102030); }},
        {"object palette", Trip<NiDefaultAVObjectPalette>(),
         [](auto&) { return Bytes().i32(0).u32(2).str4("Root").i32(0).str4("Bone 1").i32(-1); }},
        {"sequence stream helper", Trip<NiSequenceStreamHelper>(), NamedPart},
    };
    // Every case runs under each stream, because the part builders change what they emit with the
    // version.
    for (const NiFileVersion& v : {fixture::Skyrim(83), fixture::Skyrim(100), fixture::Skyrim(130)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + v.GetInfoText());
            c.trip(c.bytes(v), v);
        }
    }
}

TEST(Textures, SourceTextureLayouts) {
    struct Case {
        const char* name;
        NiFileVersion v;
        Bytes tail; // after the fields every version stores
    };
    const std::vector<Case> cases = {
        {"20.2.0.7: direct render and persist", fixture::Skyrim(100), Bytes().u8(1).u8(0)},
        {"20.2.0.3: direct render only", fixture::Version(PackVersion(20, 2, 0, 3), 0, 0), Bytes().u8(1)},
        {"10.1.0.0: neither", fixture::Version(PackVersion(10, 1, 0, 0), 0, 0), Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // External flag 1, the file name, pixel data ref -1, pixel layout 6, then 1, 2 and an
        // isStatic of 0.
        const Bytes bytes = NamedPart(c.v)
                                .u8(1)
                                .append(Handle(c.v, 4, "textures\\a.dds"))
                                .i32(-1)
                                .u32(6)
                                .u32(1)
                                .u32(2)
                                .u8(0)
                                .append(c.tail);
        const auto texture = fixture::RoundTrip<NiSourceTexture>(bytes, c.v);
        EXPECT_EQ(texture->pixelLayout, 6u);
        EXPECT_EQ(texture->isStatic, 0);
        // The cube map reads the same layout.
        fixture::RoundTrip<NiSourceCubeMap>(bytes, c.v);
    }
    const auto old = fixture::Read<NiSourceTexture>(
        NamedPart(cases[2].v).u8(0).str4("a.dds").i32(2).u32(1).u32(1).u32(1).u8(1), cases[2].v);
    EXPECT_EQ(old->fileName.GetString(), "a.dds");
    EXPECT_EQ(old->GetPixelDataRef(), 2);
    EXPECT_EQ(old->directRender, 1) << "not on disk: keeps its default";
}

TEST(Textures, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    const auto spot = fixture::RoundTrip<NiSpotLight>(LightPart(v).floats({1, 2, 3, 4, 5, 6}), v);
    // Collision ref 5 comes from AVObjectPart.
    EXPECT_EQ(spot->GetCollisionRef(), 5);
    EXPECT_EQ(spot->switchState, 1);
    EXPECT_EQ(spot->affectedNodes.GetIndices(), (std::vector<int>{20, 21}));
    EXPECT_EQ(spot->dimmer, 0.5f);
    EXPECT_EQ(spot->diffuseColor.g, 1.0f);
    EXPECT_EQ(spot->quadraticAttenuation, 3.0f);
    EXPECT_EQ(spot->exponent, 6.0f);

    const NiFileVersion noEffects = fixture::Skyrim(130);
    const auto point = fixture::RoundTrip<NiPointLight>(LightPart(noEffects).floats({1, 2, 3}), noEffects);
    // Stream 130 has no affected-node list, so the count is 0.
    EXPECT_EQ(point->affectedNodes.GetCount(), 0);

    const auto camera = fixture::RoundTrip<NiCamera>(
        AVObjectPart(v).u16(1).floats({1, 2, 3, 4, 5, 6}).u8(1).floats({7, 8, 9, 10, 11}).i32(2).u32(3).u32(4), v);
    EXPECT_EQ(camera->frustumFar, 6.0f);
    EXPECT_EQ(camera->useOrthographic, 1);
    EXPECT_EQ(camera->lodAdjust, 11.0f);
    EXPECT_EQ(camera->GetSceneRef(), 2);
    EXPECT_EQ(camera->numScreenTextures, 4u);

    const auto pixels =
        fixture::RoundTrip<NiPixelData>(RenderDataPart().u32(4).u32(2).u32(0x04030201).u32(0x08070605), v);
    EXPECT_EQ(pixels->pixelFormat, 3u);
    EXPECT_EQ(pixels->bitsPerPixel, 32);
    EXPECT_EQ(pixels->rendererHint, -1);
    EXPECT_EQ(pixels->tiling, 2u);
    EXPECT_EQ(pixels->channels[3].type, 3u);
    EXPECT_EQ(pixels->channels[3].bitsPerChannel, 8);
    EXPECT_EQ(pixels->GetPaletteRef(), 6);
    EXPECT_EQ(pixels->bytesPerPixel, 4u);
    ASSERT_EQ(pixels->mipmaps.size(), 2u);
    EXPECT_EQ(pixels->mipmaps[1].offset, 64u);
    ASSERT_EQ(pixels->pixels.size(), 2u);
    EXPECT_EQ(pixels->pixels[1], (std::vector<uint8_t>{5, 6, 7, 8}));

    const auto persistent = fixture::RoundTrip<NiPersistentSrcTextureRendererData>(
        RenderDataPart().u32(2).u32(4).u32(1).u32(9).u16(0xBEEF), v);
    EXPECT_EQ(persistent->padNumPixels, 4u);
    EXPECT_EQ(persistent->platform, 9u);
    ASSERT_EQ(persistent->pixels.size(), 1u);
    // 0xBEEF is written little-endian, so the single face holds EF then BE.
    EXPECT_EQ(persistent->pixels[0], (std::vector<uint8_t>{0xEF, 0xBE}));

    const auto objects = fixture::RoundTrip<NiDefaultAVObjectPalette>(
        Bytes().i32(0).u32(2).str4("Root").i32(0).str4("Bone 1").i32(-1), v);
    ASSERT_EQ(objects->objects.size(), 2u);
    EXPECT_EQ(objects->objects[1].name.GetString(), "Bone 1");
    // "Root" points at 0; "Bone 1" has -1.
    EXPECT_EQ(objects->objects[0].object.index, 0);

    const auto effect = fixture::RoundTrip<NiTextureEffect>(EffectPart(v)
                                                                .raw(Identity, sizeof Identity)
                                                                .floats({1, 2, 3})
                                                                .u32(1)
                                                                .u32(0)
                                                                .u32(4)
                                                                .u32(5)
                                                                .i32(8)
                                                                .u8(1)
                                                                .floats({0, 1, 0, 4}),
                                                            v);
    EXPECT_EQ(effect->modelProjectionTranslation.z, 3.0f);
    EXPECT_EQ(effect->textureClamping, 0u);
    EXPECT_EQ(effect->coordinateGenerationType, 5u);
    EXPECT_EQ(effect->GetSourceTextureRef(), 8);
    EXPECT_EQ(effect->planeNormal.y, 1.0f);
    EXPECT_EQ(effect->planeConstant, 4.0f);
}

TEST(Textures, Defaults) {
    const NiTextureEffect effect{};
    EXPECT_EQ(effect.textureFiltering, 2u);
    EXPECT_EQ(effect.textureClamping, 3u);
    EXPECT_EQ(effect.textureType, 2u);
    EXPECT_EQ(effect.coordinateGenerationType, 2u);
    EXPECT_EQ(effect.planeNormal.x, 1.0f);
    EXPECT_EQ(effect.modelProjectionMatrix[1].y, 1.0f);
    const NiSourceTexture texture{};
    EXPECT_EQ(texture.pixelLayout, 5u);
    EXPECT_EQ(texture.useMipmaps, 2u);
    EXPECT_EQ(texture.alphaFormat, 3u);
    EXPECT_EQ(texture.useExternal, 1);
    EXPECT_EQ(texture.isStatic, 1);
    EXPECT_EQ(texture.directRender, 1);
    EXPECT_EQ(texture.persistRenderData, 0);
    const NiPixelData pixels{};
    // Every channel, not only the first, must start with type 19 and convention 5.
    for (const PixelChannel& c : pixels.channels) {
        EXPECT_EQ(c.type, 19u);
        EXPECT_EQ(c.convention, 5u);
    }
    EXPECT_EQ(pixels.rendererHint, -1);
    const NiPalette palette{};
    EXPECT_EQ(palette.numEntries, 256u);
    EXPECT_EQ(palette.palette.size(), 256u);
}

TEST(Textures, PaletteIsWrittenWith16Or256Entries) {
    const NiFileVersion v = fixture::Skyrim(100);
    struct Case {
        uint32_t read;
        uint32_t written;
    };
    // A count under 128 is written as 16 entries and 128 or more as 256. Entries past the read
    // count are padded with zero, and entries past 16 are dropped.
    for (const Case& c : std::vector<Case>{{16, 16}, {100, 16}, {127, 16}, {128, 256}, {200, 256}, {256, 256}}) {
        SCOPED_TRACE(c.read);
        Bytes in;
        in.u8(0).u32(c.read);
        for (uint32_t i = 0; i < c.read; ++i)
            in.u32(i + 1);
        auto palette = fixture::Read<NiPalette>(in, v);
        Bytes out;
        out.u8(0).u32(c.written);
        for (uint32_t i = 0; i < c.written; ++i)
            out.u32(i < c.read ? i + 1 : 0);
        EXPECT_EQ(fixture::Write(*palette, v), out.str());
        // The write also brings the held count and list to the written size.
        EXPECT_EQ(palette->numEntries, c.written);
        EXPECT_EQ(palette->palette.size(), c.written);
    }
}

TEST(Textures, MalformedCountsFailTheRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    struct Case {
        const char* name;
        std::unique_ptr<NiObject> block;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Four bytes per face across 3 faces needs 12 bytes, but only 4 follow.
    cases.push_back({"faces beyond the bytes", std::make_unique<NiPixelData>(), RenderDataPart().u32(4).u32(3).u32(1)});
    // 0xFFFFFFFF faces of zero bytes each: the count alone must fail the read.
    cases.push_back({"many empty faces", std::make_unique<NiPixelData>(), RenderDataPart().u32(0).u32(0xFFFFFFFF)});
    cases.push_back({"mipmaps beyond the bytes", std::make_unique<NiPixelData>(),
                     Bytes().text(RenderDataPart().str().substr(0, 62)).u32(1000)});
    // 256 entries are claimed but only one is present.
    cases.push_back({"palette entries", std::make_unique<NiPalette>(), Bytes().u8(0).u32(256).u32(1)});
    // Five objects are claimed with only four bytes behind the count.
    cases.push_back({"object entries", std::make_unique<NiDefaultAVObjectPalette>(), Bytes().i32(0).u32(5).u32(0)});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::ExpectReadFails(*c.block, c.bytes, v);
    }
    // A few empty faces are fine.
    fixture::RoundTrip<NiPixelData>(RenderDataPart().u32(0).u32(6), v);
}

TEST(Textures, ReferenceHooks) {
    using fixture::ExpectHooks;
    const NiFileVersion v = fixture::Skyrim(100);

    NiCamera camera;
    camera.extraDataList.SetIndices({1});
    // The camera's extra data, controller, collision and scene refs are followed, and its name is
    // the string field.
    ExpectHooks(camera, v,
                {{&camera.extraDataList.Refs()[0].index, &camera.controller.index, &camera.collision.index,
                  &camera.scene.index},
                 {},
                 {&camera.name}});
    NiSpotLight spot;
    spot.affectedNodes.SetIndices({2, 3});
    ExpectHooks(spot, v,
                {{&spot.controller.index, &spot.collision.index, &spot.affectedNodes.Refs()[0].index,
                  &spot.affectedNodes.Refs()[1].index},
                 {},
                 {&spot.name}});
    NiTextureEffect effect;
    ExpectHooks(effect, v,
                {{&effect.controller.index, &effect.collision.index, &effect.sourceTexture.index}, {}, {&effect.name}});
    NiSourceCubeMap cube;
    ExpectHooks(cube, v, {{&cube.controller.index, &cube.pixelData.index}, {}, {&cube.name, &cube.fileName}});
    NiPixelData pixels;
    ExpectHooks(pixels, v, {{&pixels.palette.index}, {}, {}});
    NiPersistentSrcTextureRendererData persistent;
    ExpectHooks(persistent, v, {{&persistent.palette.index}, {}, {}});
    NiPalette palette;
    ExpectHooks(palette, v, {});
    NiDefaultAVObjectPalette objects;
    objects.objects.resize(2);
    // The palette's scene and object refs sit in the group the sorter must not descend through.
    ExpectHooks(objects, v,
                {{}, {&objects.scene.index, &objects.objects[0].object.index, &objects.objects[1].object.index}, {}});
    NiSequenceStreamHelper helper;
    ExpectHooks(helper, v, {{&helper.controller.index}, {}, {&helper.name}});
}

} // namespace
