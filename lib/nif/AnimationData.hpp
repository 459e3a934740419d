#pragma once

// Keyframe data blocks that interpolators and controllers refer to, the
// B-spline control points, the string palette of controller sequences and
// the animation notes. All are carried as stored; nothing evaluates them.

#include "Keys.hpp"
#include "NiMath.hpp"
#include "NiObject.hpp"

#include <array>
#include <vector>

class BSAnimNote;

class NiKeyframeData : public NiObject {
    NI_BLOCK(NiKeyframeData, "NiKeyframeData")
public:
    uint32_t numRotationKeys = 0;
    KeyType rotationType = KeyType(0);
    std::vector<Key<Quaternion>> quaternionKeys;
    // X, Y and Z rotations, used in place of the quaternion keys by XYZ_ROTATION_KEY.
    std::array<KeyGroup<float>, 3> xyzRotations;
    KeyGroup<Vector3> translations;
    KeyGroup<float> scales;
};

class NiTransformData : public NiKeyframeData {
    NI_NAMED(NiTransformData, "NiTransformData")
};

// A data block that is one key group.
template <NiPlainValue T> class NiKeyGroupData : public NiObject {
public:
    template <class IO> void Fields(IO& io) { data.Fields(io); }
    NI_FIELDS_INLINE

    KeyGroup<T> data;
};

class NiFloatData : public NiKeyGroupData<float> {
    NI_NAMED(NiFloatData, "NiFloatData")
};

class NiBoolData : public NiKeyGroupData<uint8_t> {
    NI_NAMED(NiBoolData, "NiBoolData")
};

class NiPosData : public NiKeyGroupData<Vector3> {
    NI_NAMED(NiPosData, "NiPosData")
};

class NiColorData : public NiKeyGroupData<Color4> {
    NI_NAMED(NiColorData, "NiColorData")
};

class NiUVData : public NiObject {
    NI_BLOCK(NiUVData, "NiUVData")
public:
    std::array<KeyGroup<float>, 4> uvGroups;
};

class NiVisData : public NiObject {
    NI_BLOCK(NiVisData, "NiVisData")
public:
    uint32_t numKeys = 0;
    // Time and value only: no interpolation type is stored.
    std::vector<Key<uint8_t>> keys;
};

struct Morph {
    NiStringHandle frameName;
    std::vector<Vector3> vectors;

    // The vector count is the owning block's vertex count, not stored here.
    template <class IO> void Fields(IO& io, uint32_t count) {
        io.String(frameName);
        io.Array(vectors, count);
    }
    void Read(NiBlockStream& stream, uint32_t count) {
        NiReader io(stream);
        Fields(io, count);
    }
    void Write(NiBlockStream& stream, uint32_t count) {
        NiWriter io(stream);
        Fields(io, count);
    }
};

class NiMorphData : public NiObject {
    NI_BLOCK(NiMorphData, "NiMorphData")
public:
    uint32_t numMorphs = 0;
    uint32_t numVertices = 0;
    uint8_t relativeTargets = 1;
    std::vector<Morph> morphs;
};

class NiBSplineData : public NiObject {
    NI_BLOCK(NiBSplineData, "NiBSplineData")
public:
    uint32_t numFloatControlPoints = 0;
    std::vector<float> floatControlPoints;
    uint32_t numCompactControlPoints = 0;
    std::vector<int16_t> compactControlPoints;
};

class NiBSplineBasisData : public NiObject {
    NI_BLOCK(NiBSplineBasisData, "NiBSplineBasisData")
public:
    uint32_t numControlPoints = 0;
};

class NiStringPalette : public NiObject {
    NI_BLOCK(NiStringPalette, "NiStringPalette")
public:
    // Many zero-terminated names in one text; every byte is kept.
    NiSizedString palette;
    // Written as the byte length of the palette.
    uint32_t length = 0;
};

class BSAnimNote : public NiObject {
    NI_BLOCK(BSAnimNote, "BSAnimNote")
public:
    uint32_t type = 0;
    float time = 0.0f;
    uint32_t arm = 0;
    float gain = 0.0f;
    uint32_t state = 0;
};

class BSAnimNotes : public NiObject {
    NI_BLOCK(BSAnimNotes, "BSAnimNotes")
public:
    BlockRefShortArray<BSAnimNote>& GetNotes() { return notes; }

    BlockRefShortArray<BSAnimNote> notes;
};
