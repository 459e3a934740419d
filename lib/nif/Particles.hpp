#pragma once

// Particle effects: the particle system objects, the node that groups them,
// the older particle geometry and the particle data blocks. They are carried,
// never simulated.

#include "Geometry.hpp"

#include <array>
#include <vector>

class NiPSysModifier;
class NiPSysData;

// The older particle geometry: classic shapes without fields of their own.
// They resolve no data block of their own class, so they answer the shape
// defaults.
class NiParticles : public NiGeometry {
    NI_NAMED(NiParticles, "NiParticles")
};

class NiAutoNormalParticles : public NiParticles {
    NI_NAMED(NiAutoNormalParticles, "NiAutoNormalParticles")
};

class NiRotatingParticles : public NiParticles {
    NI_NAMED(NiRotatingParticles, "NiRotatingParticles")
};

class NiParticleMeshes : public NiParticles {
    NI_NAMED(NiParticleMeshes, "NiParticleMeshes")
};

// A scene object that holds its geometry references itself, in one of two
// layouts: the Special Edition one (stream 100 on) keeps bounds and a vertex
// descriptor and its data reference late, the classic one keeps materials.
class NiParticleSystem : public NiAVObject {
    NI_BLOCK(NiParticleSystem, "NiParticleSystem")
public:
    int32_t GetDataRef() const { return dataRef.index; }
    void SetDataRef(int32_t index) { dataRef.index = index; }
    int32_t GetSkinInstanceRef() const { return skinInstanceRef.index; }
    void SetSkinInstanceRef(int32_t index) { skinInstanceRef.index = index; }
    int32_t GetShaderPropertyRef() const { return shaderPropertyRef.index; }
    void SetShaderPropertyRef(int32_t index) { shaderPropertyRef.index = index; }
    int32_t GetAlphaPropertyRef() const { return alphaPropertyRef.index; }
    void SetAlphaPropertyRef(int32_t index) { alphaPropertyRef.index = index; }
    int32_t GetParticleDataRef() const { return particleDataRef.index; }
    void SetParticleDataRef(int32_t index) { particleDataRef.index = index; }
    BlockRefArray<NiPSysModifier>& GetModifiers() { return modifiers; }

    BlockIndexRef<NiGeometryData> dataRef;
    BlockIndexRef<NiObject> skinInstanceRef;
    BlockIndexRef<NiProperty> shaderPropertyRef;
    BlockIndexRef<NiProperty> alphaPropertyRef;
    uint32_t numMaterials = 0;
    std::vector<NiStringHandle> materialNames;
    std::vector<uint32_t> materialExtraData;
    uint32_t activeMaterial = 0;
    uint8_t materialNeedsUpdate = 0;
    BoundingSphere bounds;
    std::array<uint8_t, 8> vertexDescriptor = {0x51, 0x00, 0x00, 0x04, 0x00, 0x20, 0x40, 0x08};
    uint16_t farBegin = 0;
    uint16_t farEnd = 0;
    uint16_t nearBegin = 0;
    uint16_t nearEnd = 0;
    BlockIndexRef<NiPSysData> particleDataRef;
    uint8_t worldSpace = 0;
    BlockRefArray<NiPSysModifier> modifiers;
};

class NiMeshParticleSystem : public NiParticleSystem {
    NI_NAMED(NiMeshParticleSystem, "NiMeshParticleSystem")
};

class BSStripParticleSystem : public NiParticleSystem {
    NI_NAMED(BSStripParticleSystem, "BSStripParticleSystem")
};

class BSMasterParticleSystem : public NiNode {
    NI_BLOCK(BSMasterParticleSystem, "BSMasterParticleSystem")
public:
    BlockRefArray<NiAVObject>& GetParticleSystems() { return particleSystems; }

    uint16_t maxEmitterObjects = 0;
    BlockRefArray<NiAVObject> particleSystems;
};

// Particle data: the geometry-data part keeps its counts, flags and bounds
// but never its per-vertex lists.
class NiParticlesData : public NiGeometryData {
    NI_BLOCK(NiParticlesData, "NiParticlesData")
public:
    NiParticlesData() { isParticleData = true; }

    uint8_t hasRadii = 0;
    uint16_t numActive = 0;
    uint8_t hasSizes = 0;
    uint8_t hasRotations = 0;
    uint8_t hasRotationAngles = 0;
    uint8_t hasRotationAxes = 0;
    uint8_t hasTextureIndices = 0;
    // One byte on disk before user version 12.
    uint32_t numSubtextureOffsets = 0;
    std::vector<Vector4> subtextureOffsets;
    float aspectRatio = 0.0f;
    uint16_t aspectFlags = 0;
    float speedToAspectAspect2 = 0.0f;
    float speedToAspectSpeed1 = 0.0f;
    float speedToAspectSpeed2 = 0.0f;
};

class NiAutoNormalParticlesData : public NiParticlesData {
    NI_NAMED(NiAutoNormalParticlesData, "NiAutoNormalParticlesData")
};

class NiRotatingParticlesData : public NiParticlesData {
    NI_NAMED(NiRotatingParticlesData, "NiRotatingParticlesData")
};

class NiParticleMeshesData : public NiRotatingParticlesData {
    NI_BLOCK(NiParticleMeshesData, "NiParticleMeshesData")
public:
    BlockIndexRef<NiAVObject> particleMeshesRef;
};

class NiPSysData : public NiRotatingParticlesData {
    NI_BLOCK(NiPSysData, "NiPSysData")
public:
    uint8_t hasRotationSpeeds = 0;
};

class NiMeshPSysData : public NiPSysData {
    NI_BLOCK(NiMeshPSysData, "NiMeshPSysData")
public:
    uint32_t defaultPoolSize = 0;
    uint8_t fillPoolsOnLoad = 0;
    uint32_t numGenerations = 0;
    std::vector<uint32_t> generations;
    BlockIndexRef<NiNode> particleMeshesRef;
};

class BSStripPSysData : public NiPSysData {
    NI_BLOCK(BSStripPSysData, "BSStripPSysData")
public:
    uint16_t maxPointCount = 0;
    // Carried as their four bytes.
    uint32_t startCapSize = 0;
    uint32_t endCapSize = 0;
    uint8_t doZPrepass = 0;
};
