#pragma once

// The two geometry interfaces, NiShape (every renderable block) and
// NiGeometryData (vertex arrays kept in a block of their own), and the
// classic shapes that keep their vertices in such a data block.

#include "BoundingSphere.hpp"
#include "NiMath.hpp"
#include "Nodes.hpp"

#include <string>
#include <utility>
#include <vector>

class NiHeader;
class NiGeometryData;
class NiTriShapeData;
class NiTriStripsData;
class NiLinesData;
class NiScreenElementsData;
class NiSkinInstance;
class NiProperty;
class AdditionalGeomData;

// Vertex deletion, shared by every geometry family. The map has one entry
// per vertex: -1 for a deleted one, else how many deleted ones lie below it;
// indices that never match (out of range or order) are ignored.
std::vector<int> VertexCollapseMap(size_t count, const std::vector<uint16_t>& indices);

// Removes the entries whose vertex the map marks deleted, keeping the order.
template <class T> void EraseMarked(std::vector<T>& list, const std::vector<int>& map) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (i >= map.size() || map[i] != -1)
            list[kept++] = std::move(list[i]);
    list.resize(kept);
}

// A corner survives when the map keeps its vertex; it then moves down past the deleted ones.
inline bool RemapCorner(uint16_t& corner, const std::vector<int>& map) {
    if (corner >= map.size() || map[corner] < 0)
        return false;
    corner = uint16_t(corner - map[corner]);
    return true;
}

// The shape interface. Without a data block (GetGeometryData null) every
// operation that forwards to the data answers its default.
class NiShape : public NiAVObject {
public:
    virtual NiGeometryData* GetGeometryData() const { return nullptr; }
    // Keeps the block only when it is of the shape's own data class; null clears.
    virtual void SetGeometryData(NiGeometryData*) {}
    virtual int32_t GetDataRef() const { return -1; }
    virtual void SetDataRef(int32_t) {}
    virtual int32_t GetSkinInstanceRef() const { return -1; }
    virtual void SetSkinInstanceRef(int32_t) {}
    virtual int32_t GetShaderPropertyRef() const { return -1; }
    virtual void SetShaderPropertyRef(int32_t) {}
    virtual int32_t GetAlphaPropertyRef() const { return -1; }
    virtual void SetAlphaPropertyRef(int32_t) {}
    virtual uint16_t GetNumVertices() const;
    virtual void SetVertices(bool on);
    virtual bool HasVertices() const;
    virtual void SetUVs(bool on);
    virtual bool HasUVs() const;
    virtual void SetNormals(bool on);
    virtual bool HasNormals() const;
    virtual void SetTangents(bool on);
    virtual bool HasTangents() const;
    virtual void SetVertexColors(bool on);
    virtual bool HasVertexColors() const;
    virtual void SetSkinned(bool) {}
    virtual bool IsSkinned() const { return false; }
    virtual uint32_t GetNumTriangles() const;
    virtual bool GetTriangles(std::vector<Triangle>& triangles) const;
    virtual void SetTriangles(const std::vector<Triangle>& triangles);
    virtual void SetBounds(const BoundingSphere& bounds);
    virtual BoundingSphere GetBounds() const;
    virtual void UpdateBounds();

    // Position of the named bone in the skin's bone list; -1 without skin or match.
    int GetBoneIndex(const NiHeader& header, const std::string& boneName) const;
};

// The geometry-data interface and the fields every data block shares.
class NiGeometryData : public NiObject {
    NI_BASE_BLOCK(NiGeometryData)
public:
    static constexpr uint16_t UVFlag = 0x0001;
    static constexpr uint16_t TangentFlag = 0x1000;
    // Any of these bits puts tangents and bitangents on disk.
    static constexpr uint16_t TangentBits = 0xF000;

    virtual uint32_t GetNumTriangles() const { return 0; }
    virtual bool GetTriangles(std::vector<Triangle>&) const { return false; }
    virtual void SetTriangles(const std::vector<Triangle>&) {}
    // Each list is optional (null); UVs and normals count only when they hold
    // one entry per vertex; a count that does not fit 16 bits becomes 0.
    virtual void Create(const std::vector<Vector3>* vertices, const std::vector<Triangle>* triangles,
                        const std::vector<Vector2>* uvs, const std::vector<Vector3>* normals);
    virtual void RecalcNormals(bool smooth, float smoothingAngle);
    virtual void CalcTangentSpace();

    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    uint16_t GetNumVertices() const { return numVertices; }
    void SetVertices(bool on);
    bool HasVertices() const { return hasVertices != 0; }
    void SetNormals(bool on);
    bool HasNormals() const { return hasNormals != 0; }
    void SetVertexColors(bool on);
    bool HasVertexColors() const { return hasVertexColors != 0; }
    void SetUVs(bool on);
    bool HasUVs() const { return (dataFlags & UVFlag) != 0; }
    void SetTangents(bool on);
    bool HasTangents() const { return (dataFlags & TangentFlag) != 0; }
    const BoundingSphere& GetBounds() const { return bounds; }
    void SetBounds(const BoundingSphere& b) { bounds = b; }
    void UpdateBounds();
    int32_t GetAdditionalDataRef() const { return additionalData.index; }
    void SetAdditionalDataRef(int32_t index) { additionalData.index = index; }
    // How many UV sets the data flags put on disk under version v.
    uint32_t GetNumUVSets(const NiFileVersion& v) const;

    int32_t groupId = 0;
    uint16_t numVertices = 0;
    uint8_t keepFlags = 0;
    uint8_t compressFlags = 0;
    uint8_t hasVertices = 1;
    std::vector<Vector3> vertices;
    uint16_t dataFlags = 0;
    uint32_t materialCRC = 0;
    uint8_t hasNormals = 0;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
    std::vector<Vector3> bitangents;
    BoundingSphere bounds;
    uint8_t hasVertexColors = 0;
    std::vector<Color4> vertexColors;
    std::vector<std::vector<Vector2>> uvSets;
    uint16_t consistencyFlags = 0;
    BlockIndexRef<AdditionalGeomData> additionalData;
    // In memory only: particle data keeps its per-vertex lists off the stream.
    bool isParticleData = false;

protected:
    // The vertex part of Create; true when normals were taken (tangents are due).
    bool CreateVertices(const std::vector<Vector3>* vertices, const std::vector<Vector2>* uvs,
                        const std::vector<Vector3>* normals);
    std::vector<int> CollapseMap(const std::vector<uint16_t>& indices) const {
        return VertexCollapseMap(numVertices, indices);
    }
    void EraseVertices(const std::vector<int>& map);
};

// A shape's non-owning pointer to its resolved data block. A copy starts
// without one: it may end up in another document, which resolves it again.
template <class Data> class ResolvedData {
public:
    ResolvedData() = default;
    ResolvedData(const ResolvedData&) {}
    ResolvedData& operator=(const ResolvedData&) {
        ptr = nullptr;
        return *this;
    }

    // Both need Data complete; they are used only where it is.
    NiGeometryData* Get() const { return ptr; }
    void Set(NiGeometryData* data) {
        if (!data)
            ptr = nullptr;
        else if (auto* own = dynamic_cast<Data*>(data))
            ptr = own;
    }

private:
    Data* ptr = nullptr;
};

struct GeometryMaterial {
    NiStringHandle name;
    uint32_t extraData = 0;
};

class NiGeometry : public NiShape {
    NI_BASE_BLOCK(NiGeometry)
public:
    int32_t GetDataRef() const override { return dataRef.index; }
    void SetDataRef(int32_t index) override { dataRef.index = index; }
    int32_t GetSkinInstanceRef() const override { return skinInstanceRef.index; }
    void SetSkinInstanceRef(int32_t index) override { skinInstanceRef.index = index; }
    int32_t GetShaderPropertyRef() const override { return shaderPropertyRef.index; }
    void SetShaderPropertyRef(int32_t index) override { shaderPropertyRef.index = index; }
    int32_t GetAlphaPropertyRef() const override { return alphaPropertyRef.index; }
    void SetAlphaPropertyRef(int32_t index) override { alphaPropertyRef.index = index; }
    bool IsSkinned() const override { return skinInstanceRef.index != -1; }

    BlockIndexRef<NiGeometryData> dataRef;
    BlockIndexRef<NiSkinInstance> skinInstanceRef;
    uint32_t numMaterials = 0;
    std::vector<GeometryMaterial> materials;
    int32_t activeMaterial = 0;
    uint8_t hasShader = 0;
    NiStringHandle shaderName;
    uint32_t shaderExtraData = 0;
    uint8_t materialNeedsUpdate = 0;
    BlockIndexRef<NiProperty> shaderPropertyRef;
    BlockIndexRef<NiProperty> alphaPropertyRef;
};

class NiTriBasedGeom : public NiGeometry {};

// A concrete classic shape's resolved data pointer, of its own data class
// (defined in the source with NI_RESOLVED_DATA).
#define NI_SHAPE_DATA(Data, member)                                                                                    \
public:                                                                                                                \
    NiGeometryData* GetGeometryData() const override;                                                                  \
    void SetGeometryData(NiGeometryData* data) override;                                                               \
    ResolvedData<Data> member;

class NiTriShape : public NiTriBasedGeom {
    NI_NAMED(NiTriShape, "NiTriShape")
    NI_SHAPE_DATA(NiTriShapeData, shapeData)
};

class NiTriStrips : public NiTriBasedGeom {
    NI_NAMED(NiTriStrips, "NiTriStrips")
    NI_SHAPE_DATA(NiTriStripsData, stripsData)
};

class NiLines : public NiTriBasedGeom {
    NI_NAMED(NiLines, "NiLines")
    NI_SHAPE_DATA(NiLinesData, linesData)
};

// Keeps a pointer of its own; the inherited NiTriShape one stays null.
class NiScreenElements : public NiTriShape {
    NI_NAMED(NiScreenElements, "NiScreenElements")
    NI_SHAPE_DATA(NiScreenElementsData, elementsData)
};

class BSLODTriShape : public NiTriBasedGeom {
    NI_BLOCK(BSLODTriShape, "BSLODTriShape")
    NI_SHAPE_DATA(NiTriShapeData, shapeData)
public:
    uint32_t lod0Size = 0;
    uint32_t lod1Size = 0;
    uint32_t lod2Size = 0;
};

// One segment of a segmented shape (9 bytes on disk); the start index counts
// triangle corners (3 × the first triangle's index).
struct BSGeometrySegmentData {
    uint8_t flags = 0;
    uint32_t index = 0;
    uint32_t numTriangles = 0;

    template <class IO> void Fields(IO& io) {
        io.Value(flags);
        io.Value(index);
        io.Value(numTriangles);
    }
};

class BSSegmentedTriShape : public NiTriShape {
    NI_BLOCK(BSSegmentedTriShape, "BSSegmentedTriShape")
public:
    uint32_t numSegments = 0;
    std::vector<BSGeometrySegmentData> segments;
};
