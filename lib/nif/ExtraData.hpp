/*
 * Declares the extra-data block types, each pairing plain fields with a Fields template, plus
 * small record types for their list entries. Most list-bearing blocks keep a separate count field
 * next to a vector. Their setters go through AssignCounted so the two agree, while their getters
 * return copies. Several blocks share the count-then-values layout through the NiValuesExtraData
 * template and differ only in element type and registered name. Named blocks derive from
 * NiExtraData and carry its name handle; the cloth data derives from the field-less BSExtraData
 * instead.
 */
#pragma once

// Extra data: small named blocks on a scene object's extra-data list, each
// carrying one value or one list of values, and the unnamed cloth data.

#include "BoundingSphere.hpp"
#include "HalfFloat.hpp"
#include "Keys.hpp"
#include "NiMath.hpp"
#include "NiObject.hpp"
#include "PackedVertex.hpp"

#include <string>
#include <vector>

// Replaces a counted list and keeps its count in step.
template <class Count, class T> void AssignCounted(Count& count, std::vector<T>& list, const std::vector<T>& values) {
    // The list is replaced before the count is taken from its new size; an empty input leaves the
    // count at 0.
    list = values;
    count = Count(values.size());
}

// Root of every named extra-data block; its one field, the name, is the first thing each
// subclass's Fields handles.
class NiExtraData : public NiObject {
    NI_BASE_BLOCK(NiExtraData)
public:
    std::string GetName() const { return name.GetString(); }
    void SetName(const std::string& text) { name.SetString(text); }

    // A string handle, not inline text; GetName and SetName go through the handle's own GetString
    // and SetString.
    NiStringHandle name;
};

// Extra data holding one counted list of plain values.
template <NiPlainValue T> class NiValuesExtraData : public NiExtraData {
public:
    // Defined inline because the template is instantiated per element type: name, then count, then
    // count plain values.
    template <class IO> void Fields(IO& io) {
        NiExtraData::Fields(io);
        io.Value(count);
        io.Array(values, count);
    }
    NI_FIELDS_INLINE

    uint32_t count = 0;
    std::vector<T> values;
};

class NiBinaryExtraData : public NiExtraData {
    NI_BLOCK(NiBinaryExtraData, "NiBinaryExtraData")
public:
    // Returns a copy, so editing the result changes nothing until it is passed to SetData.
    std::vector<uint8_t> GetData() const { return data; }
    void SetData(const std::vector<uint8_t>& bytes) { AssignCounted(size, data, bytes); }

    // Byte count of data, kept in step by SetData.
    uint32_t size = 0;
    std::vector<uint8_t> data;
};

class NiFloatExtraData : public NiExtraData {
    NI_BLOCK(NiFloatExtraData, "NiFloatExtraData")
public:
    float GetFloatData() const { return value; }
    void SetFloatData(float v) { value = v; }

    float value = 0.0f;
};

class NiFloatsExtraData : public NiValuesExtraData<float> {
    NI_NAMED(NiFloatsExtraData, "NiFloatsExtraData")
public:
    std::vector<float> GetFloatsData() const { return values; }
    void SetFloatsData(const std::vector<float>& v) { AssignCounted(count, values, v); }
};

class NiStringExtraData : public NiExtraData {
    NI_BLOCK(NiStringExtraData, "NiStringExtraData")
public:
    std::string GetStringValue() const { return stringData.GetString(); }
    void SetStringValue(const std::string& text) { stringData.SetString(text); }

    NiStringHandle stringData;
};

class NiStringsExtraData : public NiExtraData {
    NI_BLOCK(NiStringsExtraData, "NiStringsExtraData")
public:
    std::vector<NiSizedString> GetStrings() const { return strings; }
    void SetStrings(const std::vector<NiSizedString>& v) { AssignCounted(count, strings, v); }

    uint32_t count = 0;
    std::vector<NiSizedString> strings;
};

class NiBooleanExtraData : public NiExtraData {
    NI_BLOCK(NiBooleanExtraData, "NiBooleanExtraData")
public:
    // Any non-zero stored byte reads as true, and the setter stores only 0 or 1.
    bool GetBooleanData() const { return value != 0; }
    void SetBooleanData(bool v) { value = v ? 1 : 0; }

    uint8_t value = 0;
};

class NiIntegerExtraData : public NiExtraData {
    NI_BLOCK(NiIntegerExtraData, "NiIntegerExtraData")
public:
    uint32_t GetIntegerData() const { return value; }
    void SetIntegerData(uint32_t v) { value = v; }

    uint32_t value = 0;
};

class BSXFlags : public NiIntegerExtraData {
    NI_NAMED(BSXFlags, "BSXFlags")
};

class NiIntegersExtraData : public NiValuesExtraData<uint32_t> {
    NI_NAMED(NiIntegersExtraData, "NiIntegersExtraData")
public:
    std::vector<uint32_t> GetIntegersData() const { return values; }
    void SetIntegersData(const std::vector<uint32_t>& v) { AssignCounted(count, values, v); }
};

class NiVectorExtraData : public NiExtraData {
    NI_BLOCK(NiVectorExtraData, "NiVectorExtraData")
public:
    Vector4 GetVectorData() const { return value; }
    void SetVectorData(const Vector4& v) { value = v; }

    Vector4 value;
};

class NiColorExtraData : public NiExtraData {
    NI_BLOCK(NiColorExtraData, "NiColorExtraData")
public:
    Color4 GetColorData() const { return value; }
    void SetColorData(const Color4& v) { value = v; }

    Color4 value;
};

// Only the time and the value of a text key are on disk.
using TextKey = Key<NiStringHandle>;

class NiTextKeyExtraData : public NiExtraData {
    NI_BLOCK(NiTextKeyExtraData, "NiTextKeyExtraData")
public:
    std::vector<TextKey> GetTextKeys() const { return keys; }
    void SetTextKeys(const std::vector<TextKey>& v) { AssignCounted(count, keys, v); }

    uint32_t count = 0;
    std::vector<TextKey> keys;
};

class BSWArray : public NiValuesExtraData<int32_t> {
    NI_NAMED(BSWArray, "BSWArray")
public:
    std::vector<int32_t> GetData() const { return values; }
    void SetData(const std::vector<int32_t>& v) { AssignCounted(count, values, v); }
};

class BSPositionData : public NiValuesExtraData<HalfFloat> {
    NI_NAMED(BSPositionData, "BSPositionData")
public:
    std::vector<HalfFloat> GetData() const { return values; }
    void SetData(const std::vector<HalfFloat>& v) { AssignCounted(count, values, v); }
};

class BSEyeCenterExtraData : public NiValuesExtraData<float> {
    NI_NAMED(BSEyeCenterExtraData, "BSEyeCenterExtraData")
public:
    std::vector<float> GetData() const { return values; }
    void SetData(const std::vector<float>& v) { AssignCounted(count, values, v); }
};

// Two uint32 values carried as one 8-byte piece, never interpreted.
struct PackedGeomPair {
    uint32_t first = 0;
    uint32_t second = 0;
};
// Checked as an 8-byte record, the two 4-byte members side by side.
static_assert(NiRecord<PackedGeomPair, 8>);

struct PackedGeomCombined {
    float unknownFloat = 1.0f;
    Matrix3 rotation;
    Vector3 translation;
    float scale = 1.0f;
    BoundingSphere bound;
};
// 72 bytes tallies as unknownFloat 4, rotation 36, translation 12, scale 4 and bound 16, taking
// the matrix as nine floats and the sphere as centre and radius.
static_assert(NiRecord<PackedGeomCombined, 72>);

struct PackedGeomData {
    uint32_t numVertices = 0;
    // No setter keeps this record's counts in step: Fields sizes lods by lodLevels and combined by
    // numCombined, so each count must match its list.
    uint32_t lodLevels = 0;
    std::vector<PackedGeomPair> lods;
    uint32_t numCombined = 0;
    std::vector<PackedGeomCombined> combined;
    uint32_t unknownInt1 = 0;
    uint32_t unknownInt2 = 0;
};

class BSPackedCombinedSharedGeomDataExtra : public NiExtraData {
    NI_BLOCK(BSPackedCombinedSharedGeomDataExtra, "BSPackedCombinedSharedGeomDataExtra")
public:
    VertexDescriptor vertexDesc;
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t flags1 = 0;
    uint32_t flags2 = 0;
    // Counts both lists.
    uint32_t numData = 0;
    // Both objects and data are sized by numData and must stay the same length.
    std::vector<PackedGeomPair> objects;
    std::vector<PackedGeomData> data;
};

class BSInvMarker : public NiExtraData {
    NI_BLOCK(BSInvMarker, "BSInvMarker")
public:
    uint16_t rotationX = 4712;
    uint16_t rotationY = 6283;
    uint16_t rotationZ = 0;
    float zoom = 1.0f;
};

// Holds both the older and the newer set of fields; only one set is on disk.
struct FurniturePosition {
    Vector3 offset;
    // Older field set, on disk when the user version is at most 11.
    uint16_t orientation = 0;
    uint8_t positionRef1 = 0;
    uint8_t positionRef2 = 0;
    // Newer field set, on disk for higher user versions; the older three are then left untouched.
    float heading = 0.0f;
    uint16_t animationType = 0;
    uint16_t entryProperties = 0;

    template <class IO> void Fields(IO& io);
};

class BSFurnitureMarker : public NiExtraData {
    NI_BLOCK(BSFurnitureMarker, "BSFurnitureMarker")
public:
    std::vector<FurniturePosition> GetPositions() const { return positions; }
    void SetPositions(const std::vector<FurniturePosition>& v) { AssignCounted(count, positions, v); }

    // Counts positions; SetPositions keeps it in step.
    uint32_t count = 0;
    std::vector<FurniturePosition> positions;
};

class BSFurnitureMarkerNode : public BSFurnitureMarker {
    NI_NAMED(BSFurnitureMarkerNode, "BSFurnitureMarkerNode")
};

struct DecalVectorArray {
    // One count for both points and normals, so the two lists must have equal length.
    uint16_t vectorCount = 0;
    std::vector<Vector3> points;
    std::vector<Vector3> normals;

    template <class IO> void Fields(IO& io);
};

class BSDecalPlacementVectorExtraData : public NiFloatExtraData {
    NI_BLOCK(BSDecalPlacementVectorExtraData, "BSDecalPlacementVectorExtraData")
public:
    std::vector<DecalVectorArray> GetDecalData() const { return blocks; }
    // The count is 16 bits on disk: a longer list keeps its first 65535 entries on disk.
    void SetDecalData(const std::vector<DecalVectorArray>& v) { AssignCounted(blockCount, blocks, v); }

    // 16 bits on disk, unlike the 32-bit counts of the other blocks here.
    uint16_t blockCount = 0;
    std::vector<DecalVectorArray> blocks;
};

class BSBehaviorGraphExtraData : public NiExtraData {
    NI_BLOCK(BSBehaviorGraphExtraData, "BSBehaviorGraphExtraData")
public:
    NiStringHandle behaviorGraphFile;
    // A single byte, not a bool.
    uint8_t controlsBaseSkeleton = 0;
};

class BSBound : public NiExtraData {
    NI_BLOCK(BSBound, "BSBound")
public:
    Vector3 center;
    Vector3 dimensions;
};

struct BoneLOD {
    uint32_t distance = 0;
    // A string handle, unlike the inline names of connect points.
    NiStringHandle boneName;

    template <class IO> void Fields(IO& io);
};

class BSBoneLODExtraData : public NiExtraData {
    NI_BLOCK(BSBoneLODExtraData, "BSBoneLODExtraData")
public:
    std::vector<BoneLOD> GetBoneLODs() const { return boneLODs; }
    void SetBoneLODs(const std::vector<BoneLOD>& v) { AssignCounted(count, boneLODs, v); }

    uint32_t count = 0;
    std::vector<BoneLOD> boneLODs;
};

class BSDistantObjectLargeRefExtraData : public NiExtraData {
    NI_BLOCK(BSDistantObjectLargeRefExtraData, "BSDistantObjectLargeRefExtraData")
public:
    uint8_t largeRef = 1;
};

// The two names are inline texts, not header strings.
struct ConnectPoint {
    NiSizedString parent;
    NiSizedString name;
    Quaternion rotation;
    Vector3 translation;
    float scale = 1.0f;

    template <class IO> void Fields(IO& io);
};

class BSConnectPointParents : public NiExtraData {
    NI_BLOCK(BSConnectPointParents, "BSConnectPoint::Parents")
public:
    std::vector<ConnectPoint> GetConnectPoints() const { return connectPoints; }
    void SetConnectPoints(const std::vector<ConnectPoint>& v) { AssignCounted(count, connectPoints, v); }

    uint32_t count = 0;
    std::vector<ConnectPoint> connectPoints;
};

class BSConnectPointChildren : public NiExtraData {
    NI_BLOCK(BSConnectPointChildren, "BSConnectPoint::Children")
public:
    std::vector<NiSizedString> GetTargets() const { return targets; }
    void SetTargets(const std::vector<NiSizedString>& v) { AssignCounted(count, targets, v); }

    // One byte, handled before the count.
    uint8_t skinned = 1;
    uint32_t count = 0;
    // Inline texts, not header strings.
    std::vector<NiSizedString> targets;
};

// Base of the unnamed extra data: no fields at all.
class BSExtraData : public NiObject {};

class BSClothExtraData : public BSExtraData {
    NI_BLOCK(BSClothExtraData, "BSClothExtraData")
public:
    BSClothExtraData() = default;
    // Starts with byteCount zero bytes and a matching size, so the count and list agree from the
    // start.
    explicit BSClothExtraData(uint32_t byteCount) : size(byteCount), data(byteCount) {}

    std::vector<uint8_t> GetData() const { return data; }
    void SetData(const std::vector<uint8_t>& bytes) { AssignCounted(size, data, bytes); }

    // Writes the `size` stored bytes to a new or emptied file; false when the
    // file cannot be opened or not every byte was written.
    bool ToFile(const std::string& path) const;
    // Takes the whole file as the stored bytes; false (block unchanged) when
    // the file cannot be opened or read in full, or is too long to count.
    bool FromFile(const std::string& path);

    // Number of bytes the block and ToFile use; ToFile pads data with zeros or cuts it to this
    // length.
    uint32_t size = 0;
    std::vector<uint8_t> data;
};
