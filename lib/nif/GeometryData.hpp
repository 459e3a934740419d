#pragma once

// The classic geometry data blocks (triangle lists, triangle strips, lines,
// screen elements) and the additional geometry data they may refer to.

#include "Geometry.hpp"

#include <array>

class NiTriBasedGeomData : public NiGeometryData {
    NI_BASE_BLOCK(NiTriBasedGeomData)
public:
    void Create(const std::vector<Vector3>* vertices, const std::vector<Triangle>* triangles,
                const std::vector<Vector2>* uvs, const std::vector<Vector3>* normals) override;
    // Both need normals switched on (tangents also UVs), else they do nothing.
    void RecalcNormals(bool smooth, float smoothingAngle) override;
    void CalcTangentSpace() override;

    uint16_t numTriangles = 0;

protected:
    // The triangle part of Create, after the vertices and the triangle count
    // and before the tangents, so that the tangents see the new triangles.
    virtual void StoreTriangles(const std::vector<Triangle>*) {}
};

// Vertices that share a position (on disk: a uint16 count, then the indices).
struct VertexMatchGroup {
    uint16_t count = 0;
    std::vector<uint16_t> vertexIndices;
};

class NiTriShapeData : public NiTriBasedGeomData {
    NI_BLOCK(NiTriShapeData, "NiTriShapeData")
public:
    uint32_t GetNumTriangles() const override { return numTriangles; }
    bool GetTriangles(std::vector<Triangle>& out) const override;
    void SetTriangles(const std::vector<Triangle>& list) override;
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    uint32_t numTriPoints = 0;
    uint8_t hasTriangles = 0;
    std::vector<Triangle> triangles;
    uint16_t numMatchGroups = 0;
    std::vector<VertexMatchGroup> matchGroups;

protected:
    void StoreTriangles(const std::vector<Triangle>* list) override;
};

class NiTriStripsData : public NiTriBasedGeomData {
    NI_BLOCK(NiTriStripsData, "NiTriStripsData")
public:
    uint32_t GetNumTriangles() const override;
    bool GetTriangles(std::vector<Triangle>& out) const override;
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    // Appends the strips' triangles (alternating winding, degenerate ones skipped).
    void StripsToTriangles(std::vector<Triangle>& out) const;
    // Drops every point that is not below the vertex count with the triangles
    // that use it; the rest of its strip is joined up by degenerate steps, in
    // the winding it had. A strip that would grow past 65,535 points goes on
    // as a new strip. False, with nothing changed, when the strips would then
    // be more than their 16-bit count can hold.
    bool RemoveInvalidPoints();
    // Every strip draws its triangles inside out.
    void ReverseWinding();

    uint16_t numStrips = 0;
    std::vector<uint16_t> stripLengths;
    uint8_t hasPoints = 0;
    std::vector<std::vector<uint16_t>> points;

private:
    template <class F> void ForEachTriangle(F&& each) const;
    // Keeps the points for which keep(point) is true (it may renumber the point);
    // every strip length follows. True when any was dropped.
    template <class F> bool FilterPoints(F&& keep);
    // The stored count of the triangles the strip lengths make.
    void UpdateTriangleCount();
};

class NiLinesData : public NiGeometryData {
    NI_BLOCK(NiLinesData, "NiLinesData")
public:
    void Create(const std::vector<Vector3>* vertices, const std::vector<Triangle>* triangles,
                const std::vector<Vector2>* uvs, const std::vector<Vector3>* normals) override;
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    // One per vertex.
    std::vector<uint8_t> lineFlags;
};

class NiScreenElementsData : public NiTriShapeData {
    NI_BLOCK(NiScreenElementsData, "NiScreenElementsData")
public:
    void DeleteVertices(const std::vector<uint16_t>& indices) override;

    uint16_t maxPolygons = 0;
    // Carried as stored, not interpreted.
    std::vector<std::array<uint8_t, 8>> polygons;
    std::vector<uint16_t> polygonIndices;
    std::array<uint16_t, 6> trailer = {1, 0, 0, 1, 0, 1};
};

class AdditionalGeomData : public NiObject {};

// One channel of additional geometry data (25 bytes on disk).
struct AdditionalDataInfo {
    int32_t dataType = 0;
    uint32_t unitSize = 0;
    uint32_t totalSize = 0;
    uint32_t stride = 0;
    uint32_t blockIndex = 0;
    uint32_t blockOffset = 0;
    uint8_t flags = 2;
};

struct AdditionalDataBlock {
    uint8_t hasData = 0;
    uint32_t blockSize = 0;
    uint32_t numBlocks = 0;
    std::vector<uint32_t> blockOffsets;
    uint32_t numData = 0;
    std::vector<uint32_t> dataSizes;
    // numData runs of blockSize bytes (NiAdditionalGeometryData) or a single run (packed).
    std::vector<uint8_t> data;
};

struct BSPackedAdditionalDataBlock : AdditionalDataBlock {
    uint32_t shaderIndex = 0;
    uint32_t totalSize = 0;
};

// The layout both additional-data classes share; they differ in their data-block records.
template <class Block> class AdditionalGeomLayout : public AdditionalGeomData {
public:
    uint16_t numVertices = 0;
    uint32_t numChannels = 0;
    std::vector<AdditionalDataInfo> channels;
    uint32_t numBlocks = 0;
    std::vector<Block> blocks;
};

class NiAdditionalGeometryData : public AdditionalGeomLayout<AdditionalDataBlock> {
    NI_BLOCK(NiAdditionalGeometryData, "NiAdditionalGeometryData")
};

class BSPackedAdditionalGeometryData : public AdditionalGeomLayout<BSPackedAdditionalDataBlock> {
    NI_BLOCK(BSPackedAdditionalGeometryData, "BSPackedAdditionalGeometryData")
};
