/*
 * Moves the particle system, the master particle system and the particle data blocks through
 * templated Fields routines. NiParticleSystem picks its layout from two version tests and mirrors
 * its two data references on load, so either getter returns the data block whichever layout held
 * it; NiParticlesData widens or narrows its subtexture offset count by user version. The data
 * blocks chain by inheritance, each running its base's Fields first.
 */
#include "Particles.hpp"

#include "Controllers.hpp"

#include <algorithm>

template <class IO> void NiParticleSystem::Fields(IO& io) {
    NiAVObject::Fields(io);
    // Stream version 100 or later selects the layout with bounds and a vertex descriptor; user
    // version 12 or later adds the four distance values, the late data link and, in the classic
    // layout, the two property links.
    const bool special = io.Version().GetStreamVersion() >= 100;
    const bool bethesda = io.Version().GetUserVersion() >= 12;
    if (special) {
        io.Value(bounds);
        io.Ref(skinInstanceRef);
        io.Ref(shaderPropertyRef);
        io.Ref(alphaPropertyRef);
        io.Value(vertexDescriptor);
    } else {
        io.Ref(dataRef);
        // Copied at once so particleDataRef, which this layout never stores, names the same block
        // as dataRef.
        if constexpr (IO::Reading)
            particleDataRef.index = dataRef.index;
        io.Ref(skinInstanceRef);
        io.Value(numMaterials);
        io.List(materialNames, numMaterials, sizeof(int32_t), [&](NiStringHandle& h) { io.String(h); });
        // One extra-data value per material, so numMaterials sizes both lists.
        io.Array(materialExtraData, numMaterials);
        io.Value(activeMaterial);
        io.Value(materialNeedsUpdate);
        if (bethesda) {
            io.Ref(shaderPropertyRef);
            io.Ref(alphaPropertyRef);
        }
    }
    if (bethesda) {
        io.Value(farBegin);
        io.Value(farEnd);
        io.Value(nearBegin);
        io.Value(nearEnd);
        if (special) {
            io.Ref(particleDataRef);
            // The reverse mirror: the special layout stores only particleDataRef, so dataRef is
            // filled from it.
            if constexpr (IO::Reading)
                dataRef.index = particleDataRef.index;
        }
    }
    io.Value(worldSpace);
    io.Refs(modifiers);
    // Both data references and both property references are renumbered
    // whatever this layout stores, so a save under the other layout stays right.
    if constexpr (CollectingWalk<IO>) {
        io.Ref(dataRef);
        io.Ref(shaderPropertyRef);
        io.Ref(alphaPropertyRef);
        io.Ref(particleDataRef);
    }
}
NI_FIELDS_IMPL(NiParticleSystem)

template <class IO> void BSMasterParticleSystem::Fields(IO& io) {
    NiNode::Fields(io);
    io.Value(maxEmitterObjects);
    io.Refs(particleSystems);
}
NI_FIELDS_IMPL(BSMasterParticleSystem)

template <class IO> void NiParticlesData::Fields(IO& io) {
    NiGeometryData::Fields(io);
    io.Value(hasRadii);
    io.Value(numActive);
    io.Value(hasSizes);
    io.Value(hasRotations);
    io.Value(hasRotationAngles);
    io.Value(hasRotationAxes);
    io.Value(hasTextureIndices);
    const bool bethesda = io.Version().GetUserVersion() >= 12;
    uint32_t numOffsets = numSubtextureOffsets;
    if (bethesda) {
        io.Value(numSubtextureOffsets);
        numOffsets = numSubtextureOffsets;
    } else {
        // One byte on disk: a longer list writes its first 255 offsets.
        uint8_t narrow = uint8_t(std::min<uint32_t>(numSubtextureOffsets, 0xFF));
        io.Value(narrow);
        // Only a read takes the byte back into numSubtextureOffsets; on save a count of 300 goes
        // out as 255 and the member keeps 300.
        if constexpr (IO::Reading)
            numSubtextureOffsets = narrow;
        numOffsets = narrow;
    }
    // Sized by numOffsets, which both branches set to the count as it stands in the stream.
    io.Array(subtextureOffsets, numOffsets);
    if (bethesda) {
        io.Value(aspectRatio);
        io.Value(aspectFlags);
        io.Value(speedToAspectAspect2);
        io.Value(speedToAspectSpeed1);
        io.Value(speedToAspectSpeed2);
    }
}
NI_FIELDS_IMPL(NiParticlesData)

template <class IO> void NiParticleMeshesData::Fields(IO& io) {
    NiRotatingParticlesData::Fields(io);
    io.Ref(particleMeshesRef);
}
NI_FIELDS_IMPL(NiParticleMeshesData)

template <class IO> void NiPSysData::Fields(IO& io) {
    NiRotatingParticlesData::Fields(io);
    io.Value(hasRotationSpeeds);
}
NI_FIELDS_IMPL(NiPSysData)

template <class IO> void NiMeshPSysData::Fields(IO& io) {
    NiPSysData::Fields(io);
    io.Value(defaultPoolSize);
    io.Value(fillPoolsOnLoad);
    io.Value(numGenerations);
    // numGenerations, moved just before, sizes the generation list.
    io.Array(generations, numGenerations);
    io.Ref(particleMeshesRef);
}
NI_FIELDS_IMPL(NiMeshPSysData)

template <class IO> void BSStripPSysData::Fields(IO& io) {
    NiPSysData::Fields(io);
    io.Value(maxPointCount);
    io.Value(startCapSize);
    io.Value(endCapSize);
    io.Value(doZPrepass);
}
NI_FIELDS_IMPL(BSStripPSysData)
