/*
 * Declares the node hierarchy and its data blocks as plain field holders; the matching Fields
 * functions decide what reaches the file. Links to other blocks are held as indices in
 * BlockIndexRef or as BlockRefArray lists, and the accessors hand back the raw index or a pointer
 * to the member list, resolving nothing. Classes declared with NI_NAMED declare no fields, so they
 * carry exactly their parent's data. BSMultiBoundData and NiLODData are empty bases whose
 * subclasses are the concrete shapes a multi-bound or LOD link can point at.
 */
#pragma once

// The scene-graph bases every named object shares, the node classes, and the
// multi-bound and level-of-detail data blocks that nodes refer to.

#include "NiMath.hpp"
#include "NiObject.hpp"

#include <string>

// Declared only, so the link templates below can name their target types without pulling in those
// headers.
class NiTimeController;
class NiExtraData;
class NiProperty;
class NiCollisionObject;
class NiDynamicEffect;
class NiAVObject;
class NiNode;
class BSMultiBound;
class BSMultiBoundData;
class NiLODData;

class NiObjectNET : public NiObject {
    NI_BASE_BLOCK(NiObjectNET)
public:
    std::string GetName() const { return name.GetString(); }
    void SetName(const std::string& text) { name.SetString(text); }
    void ClearName() { name.Clear(); }
    // The controller link as a raw block index; nothing here checks what block that index names.
    int32_t GetControllerIndex() const { return controller.index; }
    void SetControllerIndex(int32_t index) { controller.index = index; }
    // A pointer to the member list itself, so callers edit the object's list in place; it lives as
    // long as this object.
    BlockRefArray<NiExtraData>* GetExtraDataList() { return &extraDataList; }

    NiStringHandle name;
    BlockIndexRef<NiTimeController> controller;
    BlockRefArray<NiExtraData> extraDataList;
    // Stays 0 unless hasShaderType is set and the file's user version is 12 or more.
    uint32_t shaderType = 0;
    // Only the lighting shader property carries its shader type on disk.
    bool hasShaderType = false;
};

class NiAVObject : public NiObjectNET {
    NI_BASE_BLOCK(NiAVObject)
public:
    BlockRefArray<NiProperty>* GetPropertyList() { return &properties; }
    int32_t GetCollisionRef() const { return collision.index; }
    void SetCollisionRef(int32_t index) { collision.index = index; }

    BlockRefArray<NiProperty> properties;
    BlockIndexRef<NiCollisionObject> collision;
    // Streams at 26 and below carry only the low 16 bits, so higher bits such as the 0x80000 in
    // this default do not reach those files.
    uint32_t flags = 0x8000E;
    // Streamed as translation, then rotation, then scale.
    MatTransform transform;
};

class NiNode : public NiAVObject {
    NI_BLOCK(NiNode, "NiNode")
public:
    BlockRefArray<NiAVObject>* GetChildList() { return &children; }
    BlockRefArray<NiDynamicEffect>* GetEffectList() { return &effects; }

    BlockRefArray<NiAVObject> children;
    // Only files with user version 12 or less and stream below 130 carry this list.
    BlockRefArray<NiDynamicEffect> effects;
};

// No fields of its own: on disk and in memory it is a plain NiNode.
class BSFadeNode : public NiNode {
    NI_NAMED(BSFadeNode, "BSFadeNode")
};

class BSLeafAnimNode : public NiNode {
    NI_NAMED(BSLeafAnimNode, "BSLeafAnimNode")
};

class NiBone : public NiNode {
    NI_NAMED(NiBone, "NiBone")
};

class BSTreeNode : public NiNode {
    NI_BLOCK(BSTreeNode, "BSTreeNode")
public:
    BlockRefArray<NiNode>* GetBones1List() { return &bones1; }
    BlockRefArray<NiNode>* GetBones2List() { return &bones2; }

    // Streamed after the node's children and effects, bones1 before bones2.
    BlockRefArray<NiNode> bones1;
    BlockRefArray<NiNode> bones2;
};

class BSOrderedNode : public NiNode {
    NI_BLOCK(BSOrderedNode, "BSOrderedNode")
public:
    Vector4 alphaSortBound;
    uint8_t isStaticBound = 0;
};

class BSValueNode : public NiNode {
    NI_BLOCK(BSValueNode, "BSValueNode")
public:
    int32_t value = 0;
    uint8_t valueFlags = 0;
};

class BSMultiBoundNode : public NiNode {
    NI_BLOCK(BSMultiBoundNode, "BSMultiBoundNode")
public:
    int32_t GetMultiBoundRef() const { return multiBound.index; }
    void SetMultiBoundRef(int32_t index) { multiBound.index = index; }

    BlockIndexRef<BSMultiBound> multiBound;
    // Present on disk only from user version 12.
    uint32_t cullingMode = 0;
};

class BSRangeNode : public NiNode {
    NI_BLOCK(BSRangeNode, "BSRangeNode")
public:
    uint8_t min = 0;
    uint8_t max = 0;
    uint8_t current = 0;
};

class BSBlastNode : public BSRangeNode {
    NI_NAMED(BSBlastNode, "BSBlastNode")
};

// Derives from BSBlastNode, so it too carries just the min, max and current bytes of BSRangeNode.
class BSDamageStage : public BSBlastNode {
    NI_NAMED(BSDamageStage, "BSDamageStage")
};

class BSDebrisNode : public BSRangeNode {
    NI_NAMED(BSDebrisNode, "BSDebrisNode")
};

class NiBillboardNode : public NiNode {
    NI_BLOCK(NiBillboardNode, "NiBillboardNode")
public:
    uint16_t billboardMode = 0;
};

class NiSwitchNode : public NiNode {
    NI_BLOCK(NiSwitchNode, "NiSwitchNode")
public:
    uint16_t switchFlags = 0;
    uint32_t index = 0;
};

class NiLODNode : public NiSwitchNode {
    NI_BLOCK(NiLODNode, "NiLODNode")
public:
    int32_t GetLODDataRef() const { return lodLevelData.index; }
    void SetLODDataRef(int32_t ref) { lodLevelData.index = ref; }

    // A link to a NiLODData subclass, range or screen based, streamed after the switch fields.
    BlockIndexRef<NiLODData> lodLevelData;
};

class NiSortAdjustNode : public NiNode {
    NI_BLOCK(NiSortAdjustNode, "NiSortAdjustNode")
public:
    uint32_t sortingMode = 0;
};

class BSMultiBound : public NiObject {
    NI_BLOCK(BSMultiBound, "BSMultiBound")
public:
    int32_t GetDataRef() const { return data.index; }
    void SetDataRef(int32_t index) { data.index = index; }

    BlockIndexRef<BSMultiBoundData> data;
};

// Empty base: a BSMultiBound link can name an AABB, an OBB or a sphere through it.
class BSMultiBoundData : public NiObject {};

class BSMultiBoundAABB : public BSMultiBoundData {
    NI_BLOCK(BSMultiBoundAABB, "BSMultiBoundAABB")
public:
    Vector3 position;
    Vector3 extent;
};

class BSMultiBoundOBB : public BSMultiBoundData {
    NI_BLOCK(BSMultiBoundOBB, "BSMultiBoundOBB")
public:
    Vector3 center;
    Vector3 size;
    Matrix3 rotation;
};

class BSMultiBoundSphere : public BSMultiBoundData {
    NI_BLOCK(BSMultiBoundSphere, "BSMultiBoundSphere")
public:
    Vector3 center;
    float radius = 0.0f;
};

// Empty base for the two LOD data kinds a NiLODNode link can name.
class NiLODData : public NiObject {};

struct LODRange {
    float nearExtent = 0.0f;
    float farExtent = 0.0f;
};
// Holds the struct to an 8-byte record, two 4-byte floats, as it is laid out on disk.
static_assert(NiRecord<LODRange, 8>);

class NiRangeLODData : public NiLODData {
    NI_BLOCK(NiRangeLODData, "NiRangeLODData")
public:
    Vector3 lodCenter;
    // Kept apart from lodLevels.size(); streaming sizes the list from this count.
    uint32_t numLODLevels = 0;
    std::vector<LODRange> lodLevels;
};

class NiScreenLODData : public NiLODData {
    NI_BLOCK(NiScreenLODData, "NiScreenLODData")
public:
    Vector3 boundCenter;
    float boundRadius = 0.0f;
    Vector3 worldCenter;
    float worldRadius = 0.0f;
    // Gives the length of proportionLevels when streamed, so it must be kept equal to that list's
    // size by whoever edits it.
    uint32_t numProportions = 0;
    std::vector<float> proportionLevels;
};
