#pragma once

// Skinning: the classic skin instance (and its dismember variant) with its
// bone weights (skin data) and its cut into partitions with small bone
// palettes, and the newer instance whose weights live in the shape's packed
// vertices, with its per-bone bounds and transforms.

#include "BoneContainer.hpp"
#include "BoundingSphere.hpp"
#include "NiMath.hpp"
#include "PackedVertex.hpp"

#include <array>
#include <vector>

class NiNode;
class NiAVObject;
class NiSkinData;
class NiSkinPartition;
class BSSkinBoneData;

class NiSkinInstance : public NiBoneContainer {
    NI_BLOCK(NiSkinInstance, "NiSkinInstance")
public:
    int32_t GetSkinDataRef() const { return skinData.index; }
    void SetSkinDataRef(int32_t index) { skinData.index = index; }
    int32_t GetSkinPartitionRef() const { return skinPartition.index; }
    void SetSkinPartitionRef(int32_t index) { skinPartition.index = index; }
    int32_t GetSkeletonRootRef() const { return skeletonRoot.index; }
    void SetSkeletonRootRef(int32_t index) { skeletonRoot.index = index; }

    BlockIndexRef<NiSkinData> skinData;
    BlockIndexRef<NiSkinPartition> skinPartition;
    BlockIndexRef<NiNode> skeletonRoot;
};

struct DismemberPartition {
    uint16_t partFlags = 0;
    // Always assigned by whoever makes an entry; 0 keeps a fresh one defined.
    uint16_t bodyPart = 0;
};
static_assert(NiRecord<DismemberPartition, 4>);

class BSDismemberSkinInstance : public NiSkinInstance {
    NI_BLOCK(BSDismemberSkinInstance, "BSDismemberSkinInstance")
public:
    std::vector<DismemberPartition> GetPartitions() const { return partitions; }
    void AddPartition(const DismemberPartition& partition);
    // An index outside the list changes nothing; the others keep their order.
    void RemovePartition(int index);
    void ClearPartitions();
    void SetPartitions(const std::vector<DismemberPartition>& list);

    int32_t numPartitions = 0;
    std::vector<DismemberPartition> partitions;
};

class BSSkinInstance : public NiBoneContainer {
    NI_BLOCK(BSSkinInstance, "BSSkin::Instance")
public:
    int32_t GetSkeletonRootRef() const { return skeletonRoot.index; }
    void SetSkeletonRootRef(int32_t index) { skeletonRoot.index = index; }
    int32_t GetBoneDataRef() const { return boneData.index; }
    void SetBoneDataRef(int32_t index) { boneData.index = index; }

    BlockIndexRef<NiAVObject> skeletonRoot;
    BlockIndexRef<BSSkinBoneData> boneData;
    uint32_t numScales = 0;
    std::vector<Vector3> scales;
};

// One vertex's weight for one bone; 6 bytes on disk, so packed to move as one piece.
#pragma pack(push, 1)
struct SkinVertexWeight {
    uint16_t index = 0;
    float weight = 0.0f;
};
#pragma pack(pop)
static_assert(NiRecord<SkinVertexWeight, 6>);

struct SkinBoneRecord {
    MatTransform boneTransform;
    BoundingSphere bounds;
    uint16_t numVertices = 0;
    std::vector<SkinVertexWeight> vertexWeights;
};

class NiSkinData : public NiObject {
    NI_BLOCK(NiSkinData, "NiSkinData")
public:
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    MatTransform skinTransform;
    uint32_t numBones = 0;
    uint8_t hasVertexWeights = 1;
    std::vector<SkinBoneRecord> bones;
};

struct BSSkinBoneRecord {
    BoundingSphere bounds;
    MatTransform transform;
};

class BSSkinBoneData : public NiObject {
    NI_BLOCK(BSSkinBoneData, "BSSkin::BoneData")
public:
    uint32_t numBones = 0;
    std::vector<BSSkinBoneRecord> bones;
};

// Four weights and four palette positions for every partition vertex, whatever
// its weights-per-vertex field says.
using VertexBoneWeights = std::array<float, 4>;
using VertexBoneIndices = std::array<uint8_t, 4>;
static_assert(NiRecord<VertexBoneWeights, 16>);
static_assert(NiRecord<VertexBoneIndices, 4>);

struct SkinPartitionRecord {
    template <class IO> void Fields(IO& io);

    // The triangles the strips describe, in strip order: even steps keep the
    // winding, odd steps swap the last two corners, and a triangle with two
    // equal corners is skipped (its step still counts).
    std::vector<Triangle> GetStripTriangles() const;
    // Replaces strips with the triangles they describe; false when there were none.
    bool ConvertStripsToTriangles();
    // Every triangle list and strip draws its triangles inside out.
    void ReverseWinding();
    // Before writing: every triangle list that goes on disk holds as many
    // triangles as the count says (withShapeTriangles: under the layout that
    // stores the shape triangles).
    void FitTrianglesForWrite(bool withShapeTriangles);

    uint16_t numVertices = 0;
    uint16_t numTriangles = 0;
    uint16_t numBones = 0;
    uint16_t numStrips = 0;
    uint16_t numWeightsPerVertex = 0;
    std::vector<uint16_t> bones;
    uint8_t hasVertexMap = 0;
    std::vector<uint16_t> vertexMap;
    uint8_t hasVertexWeights = 0;
    std::vector<VertexBoneWeights> vertexWeights;
    std::vector<uint16_t> stripLengths;
    uint8_t hasFaces = 0;
    std::vector<std::vector<uint16_t>> strips;
    std::vector<Triangle> triangles;
    uint8_t hasBoneIndices = 0;
    std::vector<VertexBoneIndices> boneIndices;
    // Carried through; nothing here interprets it.
    uint16_t unknownShort = 0;
    VertexDescriptor vertexDesc;
    std::vector<Triangle> shapeTriangles;
};

class NiSkinPartition : public NiObject {
    NI_BLOCK(NiSkinPartition, "NiSkinPartition")
public:
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    // Erases the partitions without vertices; `removed` gets their indices,
    // highest first. Returns how many went.
    int RemoveEmptyPartitions(std::vector<int>& removed);
    // The flag test of the block's own descriptor; its vertices always carry
    // full-precision positions.
    bool HasVertexFlag(uint16_t flag) const;

    // The packed vertices a stream-100 shape shares with its partition.
    const std::vector<PackedVertex>& GetVertexData() const { return vertexData; }
    // Takes a shape's vertices and layout; the vertex count follows the list.
    void SetVertexData(const std::vector<PackedVertex>& vertices, VertexDescriptor desc, uint32_t vertSize,
                       uint32_t dataBytes);
    // The triangles of every partition, partition by partition in record order.
    std::vector<Triangle> GetAllTriangles() const;
    void ReverseWinding();

    uint32_t numPartitions = 0;
    uint32_t dataSize = 0;
    uint32_t vertexSize = 0;
    VertexDescriptor vertexDesc;
    // In memory only: data size / vertex size when read.
    uint32_t numVertices = 0;
    std::vector<PackedVertex> vertexData;
    std::vector<SkinPartitionRecord> partitions;
};
