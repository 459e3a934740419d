#pragma once

// Shapes that keep their geometry in the block itself as packed vertices
// (half floats and bytes, laid out by a vertex descriptor) followed by the
// triangles, and their segmented, level-of-detail and dynamic variants.

#include "BoneContainer.hpp"
#include "Geometry.hpp"
#include "PackedVertex.hpp"

#include <vector>

class BSTriShape : public NiShape {
    NI_BLOCK(BSTriShape, "BSTriShape")
public:
    // The flags of a new shape: VERTEX, UV, NORMAL, TANGENT, SKINNED.
    static constexpr uint64_t DefaultDescriptor = 0x0005B00000000000;

    int32_t GetSkinInstanceRef() const override { return skinInstanceRef.index; }
    void SetSkinInstanceRef(int32_t index) override { skinInstanceRef.index = index; }
    int32_t GetShaderPropertyRef() const override { return shaderPropertyRef.index; }
    void SetShaderPropertyRef(int32_t index) override { shaderPropertyRef.index = index; }
    int32_t GetAlphaPropertyRef() const override { return alphaPropertyRef.index; }
    void SetAlphaPropertyRef(int32_t index) override { alphaPropertyRef.index = index; }

    uint16_t GetNumVertices() const override { return numVertices; }
    void SetVertices(bool on) override;
    bool HasVertices() const override { return vertexDesc.HasFlag(VF_VERTEX); }
    void SetUVs(bool on) override { SetDescFlag(VF_UV, on); }
    bool HasUVs() const override { return vertexDesc.HasFlag(VF_UV); }
    void SetNormals(bool on) override { SetDescFlag(VF_NORMAL, on); }
    bool HasNormals() const override { return vertexDesc.HasFlag(VF_NORMAL); }
    void SetTangents(bool on) override { SetDescFlag(VF_TANGENT, on); }
    bool HasTangents() const override { return vertexDesc.HasFlag(VF_TANGENT); }
    void SetVertexColors(bool on) override;
    bool HasVertexColors() const override { return vertexDesc.HasFlag(VF_COLORS); }
    void SetSkinned(bool on) override { SetDescFlag(VF_SKINNED, on); }
    bool IsSkinned() const override { return vertexDesc.HasFlag(VF_SKINNED); }
    uint32_t GetNumTriangles() const override { return numTriangles; }
    bool GetTriangles(std::vector<Triangle>& out) const override;
    void SetTriangles(const std::vector<Triangle>& list) override;
    void SetBounds(const BoundingSphere& b) override { bounds = b; }
    BoundingSphere GetBounds() const override { return bounds; }
    void UpdateBounds() override;
    // Each list is optional (null); UVs and normals count only with one entry
    // per vertex; more than 65535 vertices give an empty shape.
    virtual void Create(const std::vector<Vector3>* vertices, const std::vector<Triangle>* triangles,
                        const std::vector<Vector2>* uvs, const std::vector<Vector3>* normals);

    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    void SetSecondUVs(bool on) { SetDescFlag(VF_UV_2, on); }
    bool HasSecondUVs() const { return vertexDesc.HasFlag(VF_UV_2); }
    void SetEyeData(bool on) { SetDescFlag(VF_EYEDATA, on); }
    bool HasEyeData() const { return vertexDesc.HasFlag(VF_EYEDATA); }
    // Only a shape with positions can hold them in full precision.
    void SetFullPrecision(bool on);
    bool IsFullPrecision() const { return vertexDesc.HasFlag(VF_FULLPREC); }
    bool IsDynamic() const;

    const std::vector<PackedVertex>& GetVertexData() const { return vertexData; }
    // Replaces the vertices; a list longer than 65535 leaves the shape without any.
    void SetVertexData(const std::vector<PackedVertex>& vertices);
    // Switches normals on and packs the given ones (one per vertex; missing ones stay as they were).
    void SetNormals(const std::vector<Vector3>& normals);

    // The raw arrays, rebuilt from the packed vertices on each call; the
    // result stays valid until the next rebuild of the same array. Null
    // when the shape lacks the attribute. Swap gives (-x, z, y).
    std::vector<Vector3>* UpdateRawVertices();
    std::vector<Vector3>* UpdateRawNormals(bool swap);
    std::vector<Vector3>* UpdateRawTangents(bool swap);
    std::vector<Vector3>* UpdateRawBitangents(bool swap);
    std::vector<Vector2>* UpdateRawUvs();
    std::vector<Color4>* UpdateRawColors();
    // Frees the raw arrays; the next update of each rebuilds it.
    void ReleaseRawArrays();

    // Lays out the attributes for version v: offsets, vertex size, data size
    // (the bytes Write then puts after the data-size field). Returns the data size.
    uint32_t CalcDataSizes(const NiFileVersion& v);

    // Recomputes the normals from the triangles (smoothing across vertices
    // that share a position when `smooth`, up to the angle in degrees).
    void RecalcNormals(bool smooth, float smoothingAngle);
    // Tangents and bitangents from positions, UVs and normals.
    void CalcTangentSpace();

    BoundingSphere bounds;
    BlockIndexRef<NiBoneContainer> skinInstanceRef;
    BlockIndexRef<NiProperty> shaderPropertyRef;
    BlockIndexRef<NiProperty> alphaPropertyRef;
    VertexDescriptor vertexDesc{DefaultDescriptor};
    uint32_t numTriangles = 0;
    uint16_t numVertices = 0;
    uint32_t dataSize = 0;
    // In memory only: set by CalcDataSizes (and by Read, from the descriptor).
    uint32_t vertexSize = 0;
    std::vector<PackedVertex> vertexData;
    std::vector<Triangle> triangles;
    uint32_t particleDataSize = 0;
    // Half floats on disk.
    std::vector<Vector3> particleVertices;
    std::vector<Vector3> particleNormals;
    std::vector<Triangle> particleTriangles;
    // Indices the triangles removed by the last DeleteVertices had, highest first.
    std::vector<uint32_t> deletedTriangles;

    std::vector<Vector3> rawVertices;
    std::vector<Vector3> rawNormals;
    std::vector<Vector3> rawTangents;
    std::vector<Vector3> rawBitangents;
    std::vector<Vector2> rawUvs;
    std::vector<Color4> rawColors;

protected:
    void SetDescFlag(uint16_t flag, bool on) {
        if (on)
            vertexDesc.SetFlag(flag);
        else
            vertexDesc.RemoveFlag(flag);
    }
};

// A sub-segment of the newer segment table.
struct BSSITSSubSegment {
    uint32_t startIndex = 0;
    uint32_t numPrimitives = 0;
    uint32_t arrayIndex = 0;
    uint32_t unused = 0;
};
static_assert(NiRecord<BSSITSSubSegment, 16>);

struct BSSITSSegment {
    uint32_t startIndex = 0;
    uint32_t numPrimitives = 0;
    uint32_t parentArrayIndex = 0xFFFFFFFF;
    uint32_t numSubSegments = 0;
    std::vector<BSSITSSubSegment> subSegments;
};

// Carried, not interpreted.
struct BSSITSSubSegmentDataRecord {
    uint32_t userSlotID = 0;
    uint32_t material = 0xFFFFFFFF;
    uint32_t numData = 0;
    std::vector<float> extraData;
};

struct BSSITSSubSegmentData {
    uint32_t numSegments = 0;
    uint32_t numTotalSegments = 0;
    std::vector<uint32_t> arrayIndices;
    std::vector<BSSITSSubSegmentDataRecord> dataRecords;
    NiSizedString ssfFile;
};

// The segment table of the layouts from stream 130 on.
struct SubIndexSegmentTable {
    uint32_t numPrimitives = 0;
    uint32_t numSegments = 0;
    uint32_t numTotalSegments = 0;
    std::vector<BSSITSSegment> segments;
    BSSITSSubSegmentData subSegmentData;
};

class BSSubIndexTriShape : public BSTriShape {
    NI_BLOCK(BSSubIndexTriShape, "BSSubIndexTriShape")
public:
    void Create(const std::vector<Vector3>* vertices, const std::vector<Triangle>* triangles,
                const std::vector<Vector2>* uvs, const std::vector<Vector3>* normals) override;
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    // Four segments, the last holding every triangle.
    void SetDefaultSegments();
    SubIndexSegmentTable GetSegmentation() const { return segmentation; }
    void SetSegmentation(const SubIndexSegmentTable& table) { segmentation = table; }

    SubIndexSegmentTable segmentation;
    // The stream-100 segments.
    uint32_t numSegments = 0;
    std::vector<BSGeometrySegmentData> segments;
};

class BSMeshLODTriShape : public BSTriShape {
    NI_BLOCK(BSMeshLODTriShape, "BSMeshLODTriShape")
public:
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    uint32_t lodSize0 = 0;
    uint32_t lodSize1 = 0;
    uint32_t lodSize2 = 0;
};

// Positions live in a full-precision array of its own, one entry per vertex.
class BSDynamicTriShape : public BSTriShape {
    NI_BLOCK(BSDynamicTriShape, "BSDynamicTriShape")
public:
    BSDynamicTriShape() {
        vertexDesc.RemoveFlag(VF_VERTEX);
        vertexDesc.SetFlag(VF_FULLPREC);
    }

    void Create(const std::vector<Vector3>* vertices, const std::vector<Triangle>* triangles,
                const std::vector<Vector2>* uvs, const std::vector<Vector3>* normals) override;
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    // The dynamic array from the packed positions (and eye data from it), before a save.
    void CalcDynamicData();
    // The packed positions from the dynamic array; entries it lacks leave their vertices as they are.
    void TakeDynamicPositions();

    uint32_t dynamicDataSize = 0;
    std::vector<Vector4> dynamicData;
};
