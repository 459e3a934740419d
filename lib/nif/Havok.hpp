/*
 * Declares the collision, Havok shape and phantom blocks as plain fields laid out in disk order,
 * which the Fields templates in Havok.cpp walk. Fixed-size records carry a NiRecord assert pinning
 * their byte size, so each can be moved as one piece. Shapes point at other blocks through
 * BlockIndexRef, or through BlockRefArray for lists. Defaults give the values a newly made block
 * is written with.
 */
#pragma once

// Collision objects, the Havok shape blocks and the world objects (phantoms;
// the bodies build on them). All of it is carried, never evaluated: every
// value is kept as stored so a block writes back the bytes it was read from.

#include "BoundingSphere.hpp"
#include "NiMath.hpp"
#include "NiObject.hpp"

#include <array>
#include <vector>

// These are used only as reference targets here.
class NiAVObject;
class NiTriStripsData;
class bhkShape;
class bhkConvexShape;
class hkPackedNiTriStripsData;
class bhkCompressedMeshShapeData;

// A Havok array header stored in several blocks; never interpreted.
struct HavokObjectProperty {
    uint32_t data = 0;
    uint32_t size = 0;
    // The default has only the top bit set.
    uint32_t capacityAndFlags = 0x80000000;
};
// Three 4-byte words make 12 bytes.
static_assert(NiRecord<HavokObjectProperty, 12>);

// Bytes the format reserves and nothing here interprets.
template <size_t N> using HavokReserved = std::array<uint8_t, N>;

// --- collision objects

class NiCollisionObject : public NiObject {
    NI_BLOCK(NiCollisionObject, "NiCollisionObject")
public:
    BlockIndexRef<NiAVObject> target;
};

struct BoxBV {
    Vector3 center;
    Vector3 axes[3];
    float extents[3] = {};
};
// 15 floats: a center, three axes and three extents.
static_assert(NiRecord<BoxBV, 60>);

struct CapsuleBV {
    Vector3 center;
    Vector3 origin;
    float extent = 0.0f;
    float radius = 0.0f;
};
// Two vectors and two floats: 8 floats, 32 bytes.
static_assert(NiRecord<CapsuleBV, 32>);

// Two vectors and a scalar, carried as one piece.
struct HalfSpaceBV {
    Vector3 vector1;
    Vector3 vector2;
    float value = 0.0f;
};
static_assert(NiRecord<HalfSpaceBV, 28>);

struct BoundingVolume;

struct UnionBV {
    uint32_t numVolumes = 0;
    // The element type is still incomplete here, which std::vector allows.
    std::vector<BoundingVolume> volumes;
};

// Holds every variant; only the one that `type` selects is on disk, the others
// keep their values. The union is held by value, so copies never share it.
struct BoundingVolume {
    // Unions nest as deep as a file says; deeper than this is refused on reading.
    static constexpr int MaxNesting = 64;

    // The default matches no case in Fields, so only the type itself is stored.
    uint32_t type = 0xFFFFFFFF;
    BoundingSphere sphere;
    BoxBV box;
    CapsuleBV capsule;
    UnionBV unionBV;
    HalfSpaceBV halfSpace;

    template <class IO> void Fields(IO& io, int depth = 0);
};

class NiCollisionData : public NiCollisionObject {
    NI_BLOCK(NiCollisionData, "NiCollisionData")
public:
    uint32_t propagationMode = 0;
    uint32_t collisionMode = 0;
    uint8_t useBoundingVolume = 0;
    BoundingVolume boundingVolume;
};

// Exists as the base of the Havok collision objects; blocks of this very type
// are not registered and load raw.
class bhkNiCollisionObject : public NiCollisionObject {
    NI_BLOCK(bhkNiCollisionObject, "bhkNiCollisionObject")
public:
    // Only this default is visible here; the bits are not interpreted.
    uint16_t flags = 1;
    BlockIndexRef<NiObject> body;
};

class bhkCollisionObject : public bhkNiCollisionObject {
    // It adds no fields and uses its base's.
    NI_NAMED(bhkCollisionObject, "bhkCollisionObject")
};

class bhkNPCollisionObject : public bhkCollisionObject {
    NI_BLOCK(bhkNPCollisionObject, "bhkNPCollisionObject")
public:
    uint32_t bodyId = 0;
};

class bhkBlendCollisionObject : public bhkCollisionObject {
    NI_BLOCK(bhkBlendCollisionObject, "bhkBlendCollisionObject")
public:
    float heirGain = 0.0f;
    float velGain = 0.0f;
};

class bhkPCollisionObject : public bhkNiCollisionObject {
    NI_NAMED(bhkPCollisionObject, "bhkPCollisionObject")
};

class bhkSPCollisionObject : public bhkPCollisionObject {
    NI_NAMED(bhkSPCollisionObject, "bhkSPCollisionObject")
};

// --- abstract Havok bases

class bhkRefObject : public NiObject {};
class bhkSerializable : public bhkRefObject {};
class bhkShape : public bhkSerializable {};

class bhkSphereRepShape : public bhkShape {
    NI_BASE_BLOCK(bhkSphereRepShape)
public:
    uint32_t material = 0;
    float radius = 0.0f;
};

class bhkConvexShape : public bhkSphereRepShape {};
class bhkHeightFieldShape : public bhkShape {};
class bhkBvTreeShape : public bhkShape {};
class bhkShapeCollection : public bhkShape {};

// --- primitive shapes

class bhkSphereShape : public bhkConvexShape {
    NI_NAMED(bhkSphereShape, "bhkSphereShape")
};

class bhkBoxShape : public bhkConvexShape {
    NI_BLOCK(bhkBoxShape, "bhkBoxShape")
public:
    // Zero-filled by default.
    HavokReserved<8> reserved8{};
    Vector3 dimensions;
    float reservedFloat = 0.0f;
};

class bhkCapsuleShape : public bhkConvexShape {
    NI_BLOCK(bhkCapsuleShape, "bhkCapsuleShape")
public:
    HavokReserved<8> reserved8{};
    Vector3 firstPoint;
    float radius1 = 0.0f;
    Vector3 secondPoint;
    float radius2 = 0.0f;
};

class bhkConvexVerticesShape : public bhkConvexShape {
    NI_BLOCK(bhkConvexVerticesShape, "bhkConvexVerticesShape")
public:
    HavokObjectProperty verticesProperty;
    HavokObjectProperty normalsProperty;
    uint32_t numVertices = 0;
    // Each vertex is stored as four floats.
    std::vector<Vector4> vertices;
    uint32_t numNormals = 0;
    std::vector<Vector4> normals;
};

class bhkMultiSphereShape : public bhkSphereRepShape {
    NI_BLOCK(bhkMultiSphereShape, "bhkMultiSphereShape")
public:
    float extraFloat1 = 0.0f;
    float extraFloat2 = 0.0f;
    uint32_t numSpheres = 0;
    std::vector<BoundingSphere> spheres;
};

class bhkPlaneShape : public bhkHeightFieldShape {
    NI_BLOCK(bhkPlaneShape, "bhkPlaneShape")
public:
    uint32_t material = 0;
    Vector3 reserved12;
    Vector3 planeNormal;
    float planeConstant = 0.0f;
    Vector4 extents;
    Vector4 center;
};

// --- transform, list and tree shapes

class bhkTransformShape : public bhkShape {
    NI_BLOCK(bhkTransformShape, "bhkTransformShape")
public:
    BlockIndexRef<bhkShape> shape;
    uint32_t material = 0;
    float radius = 0.0f;
    HavokReserved<8> reserved8{};
    Matrix4 transform;
};

class bhkConvexTransformShape : public bhkTransformShape {
    NI_NAMED(bhkConvexTransformShape, "bhkConvexTransformShape")
};

class bhkConvexListShape : public bhkShape {
    NI_BLOCK(bhkConvexListShape, "bhkConvexListShape")
public:
    // This returns the member itself, so changes through it change the block.
    BlockRefArray<bhkConvexShape>* GetSubShapes() { return &subShapes; }

    BlockRefArray<bhkConvexShape> subShapes;
    uint32_t material = 0;
    float radius = 0.0f;
    uint32_t extraInt1 = 0;
    float extraFloat1 = 0.0f;
    HavokObjectProperty childShapeProperty;
    uint8_t useCachedAabb = 0;
    float closestPointMinDistance = 0.0f;
};

class bhkListShape : public bhkShapeCollection {
    NI_BLOCK(bhkListShape, "bhkListShape")
public:
    BlockRefArray<bhkShape>* GetSubShapes() { return &subShapes; }

    BlockRefArray<bhkShape> subShapes;
    uint32_t material = 0;
    HavokObjectProperty childShapeProperty;
    HavokObjectProperty childFilterProperty;
    uint32_t numExtraInts = 0;
    std::vector<uint32_t> extraInts;
};

class bhkMoppBvTreeShape : public bhkBvTreeShape {
    NI_BLOCK(bhkMoppBvTreeShape, "bhkMoppBvTreeShape")
public:
    BlockIndexRef<bhkShape> shape;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;
    float shapeScale = 0.0f;
    uint32_t moppDataSize = 0;
    Vector4 origin;
    // Kept in memory for versions that do not store it.
    uint8_t buildType = 2;
    std::vector<uint8_t> moppData;
};

// --- triangle-strip shapes

class bhkNiTriStripsShape : public bhkShape {
    NI_BLOCK(bhkNiTriStripsShape, "bhkNiTriStripsShape")
public:
    BlockRefArray<NiTriStripsData>* GetStripsData() { return &stripsData; }

    uint32_t material = 0;
    // This default differs from the other shapes' 0.
    float radius = 0.1f;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;
    uint32_t reserved4 = 0;
    uint32_t reserved5 = 0;
    uint32_t growBy = 1;
    Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    BlockRefArray<NiTriStripsData> stripsData;
    uint32_t numDataLayers = 0;
    std::vector<uint32_t> dataLayers;
};

struct PackedTriangle {
    Triangle triangle;
    uint16_t weldingInfo = 0;
};
// Two bytes of welding info leave 6 for the triangle.
static_assert(NiRecord<PackedTriangle, 8>);

struct PackedTriangleWithNormal {
    Triangle triangle;
    uint16_t weldingInfo = 0;
    Vector3 normal;
};
// 6 + 2 + a 12-byte normal = 20.
static_assert(NiRecord<PackedTriangleWithNormal, 20>);

struct PackedSubShape {
    CollisionFilter filter;
    uint32_t numVertices = 0;
    uint32_t material = 0;
};
// Two 4-byte counts leave 4 for the filter.
static_assert(NiRecord<PackedSubShape, 12>);

class hkPackedNiTriStripsData : public bhkShapeCollection {
    NI_BLOCK(hkPackedNiTriStripsData, "hkPackedNiTriStripsData")
public:
    uint32_t numTriangles = 0;
    std::vector<PackedTriangle> triangles;
    // Only one of these two arrays is read or written for a given stream version.
    std::vector<PackedTriangleWithNormal> trianglesWithNormals;
    uint32_t numVertices = 0;
    uint8_t compressed = 0;
    std::vector<Vector3> vertices;
    uint16_t numSubShapes = 0;
    std::vector<PackedSubShape> subShapes;
};

class bhkPackedNiTriStripsShape : public bhkShapeCollection {
    NI_BLOCK(bhkPackedNiTriStripsShape, "bhkPackedNiTriStripsShape")
public:
    // Stored here only up to stream 11.
    uint16_t numSubShapes = 0;
    std::vector<PackedSubShape> subShapes;
    uint32_t userData = 0;
    uint32_t reserved1 = 0;
    float radius = 0.0f;
    uint32_t reserved2 = 0;
    Vector4 scale;
    float radiusCopy = 0.0f;
    Vector4 scaleCopy;
    BlockIndexRef<hkPackedNiTriStripsData> data;
};

// --- compressed mesh

class bhkCompressedMeshShape : public bhkShape {
    NI_BLOCK(bhkCompressedMeshShape, "bhkCompressedMeshShape")
public:
    BlockIndexRef<NiAVObject> target;
    uint32_t userData = 0;
    // radiusCopy shares this default.
    float radius = 0.005f;
    float extraFloat1 = 0.0f;
    Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    float radiusCopy = 0.005f;
    Vector4 scaleCopy{1.0f, 1.0f, 1.0f, 1.0f};
    BlockIndexRef<bhkCompressedMeshShapeData> data;
};

struct CompressedMeshMaterial {
    uint32_t material = 0;
    CollisionFilter filter;
};
static_assert(NiRecord<CompressedMeshMaterial, 8>);

struct CompressedMeshTransform {
    Vector4 translation;
    QuaternionXYZW rotation;
};
// Two 16-byte vectors.
static_assert(NiRecord<CompressedMeshTransform, 32>);

// The material word sits at byte 6 on disk, so the record is packed to keep
// its 12 bytes movable as one piece.
#pragma pack(push, 1)
struct CompressedMeshBigTriangle {
    // Three indices and the welding word give 8 bytes, and the material adds 4. Without packing,
    // the material would be aligned to offset 8 and the record would grow.
    uint16_t triangle1 = 0;
    uint16_t triangle2 = 0;
    uint16_t triangle3 = 0;
    uint32_t material = 0;
    uint16_t weldingInfo = 0;
};
#pragma pack(pop)
static_assert(NiRecord<CompressedMeshBigTriangle, 12>);

// The indices a chunk holds are carried only; nothing here looks anything up with them.
struct CompressedMeshChunk {
    Vector4 translation;
    uint32_t materialIndex = 0;
    uint16_t reference = 0;
    uint16_t transformIndex = 0;
    uint32_t numVertices = 0;
    std::vector<uint16_t> vertices;
    uint32_t numIndices = 0;
    std::vector<uint16_t> indices;
    uint32_t numStrips = 0;
    std::vector<uint16_t> strips;
    uint32_t numWeldingInfo = 0;
    std::vector<uint16_t> weldingInfo;

    template <class IO> void Fields(IO& io);
};

class bhkCompressedMeshShapeData : public bhkRefObject {
    NI_BLOCK(bhkCompressedMeshShapeData, "bhkCompressedMeshShapeData")
public:
    uint32_t bitsPerIndex = 0;
    uint32_t bitsPerWIndex = 0;
    uint32_t maskWIndex = 0;
    uint32_t maskIndex = 0;
    float error = 0.0f;
    Vector4 boundsMin;
    Vector4 boundsMax;
    uint8_t weldingType = 0;
    uint8_t materialType = 0;
    uint32_t numMaterials32 = 0;
    std::vector<uint32_t> materials32;
    uint32_t numMaterials16 = 0;
    std::vector<uint32_t> materials16;
    uint32_t numMaterials8 = 0;
    std::vector<uint32_t> materials8;
    uint32_t numChunkMaterials = 0;
    std::vector<CompressedMeshMaterial> chunkMaterials;
    // It has no matching array.
    uint32_t numNamedMaterials = 0;
    uint32_t numTransforms = 0;
    std::vector<CompressedMeshTransform> chunkTransforms;
    uint32_t numBigVertices = 0;
    std::vector<Vector4> bigVertices;
    uint32_t numBigTriangles = 0;
    std::vector<CompressedMeshBigTriangle> bigTriangles;
    uint32_t numChunks = 0;
    std::vector<CompressedMeshChunk> chunks;
    uint32_t numConvexPieceA = 0;
};

// --- world objects and phantoms

// Not abstract in the C++ sense: its clone (which phantoms and bodies that do
// not override it inherit) is a world object with the world-object fields.
class bhkWorldObject : public bhkSerializable {
    NI_BASE_BLOCK(bhkWorldObject)
public:
    // make_unique copies only the bhkWorldObject part of a derived object.
    std::unique_ptr<NiObject> Clone() const override { return std::make_unique<bhkWorldObject>(*this); }

    BlockIndexRef<bhkShape> shape;
    CollisionFilter havokFilter;
    int32_t reservedInt = 0;
    uint8_t broadPhaseType = 0;
    // Three bytes pad out the word after broadPhaseType.
    HavokReserved<3> reservedBytes{};
    HavokObjectProperty property;
};

class bhkPhantom : public bhkWorldObject {};
class bhkShapePhantom : public bhkPhantom {};

class bhkSimpleShapePhantom : public bhkShapePhantom {
    NI_BLOCK(bhkSimpleShapePhantom, "bhkSimpleShapePhantom")
public:
    HavokReserved<8> reserved8{};
    Matrix4 transform;
};

class bhkAabbPhantom : public bhkShapePhantom {
    NI_BLOCK(bhkAabbPhantom, "bhkAabbPhantom")
public:
    HavokReserved<8> reserved8{};
    // Both corners are 4-float vectors.
    Vector4 aabbMin;
    Vector4 aabbMax;
};
