/*
 * Gives each animation data block one Fields walk that serves reading, writing and the collecting
 * walk alike, instantiated by NI_FIELDS_IMPL. Each count is walked before the list it sizes, so on
 * reading the stored count decides how many items follow. A few stored values also decide which
 * fields exist: the rotation key count and type in NiKeyframeData, the note type in BSAnimNote.
 * The string palette is the one walk that splits by direction, taking its bytes raw on reading.
 */
#include "AnimationData.hpp"

#include <string>

template <class IO> void NiKeyframeData::Fields(IO& io) {
    io.Value(numRotationKeys);
    // With no rotation keys, neither the rotation type nor any rotation keys are stored.
    if (numRotationKeys != 0) {
        io.Value(rotationType);
        // XYZ rotation data is three float key groups; the rotation count then only gates them and
        // sizes nothing.
        if (rotationType == XYZ_ROTATION_KEY) {
            for (auto& group : xyzRotations)
                group.Fields(io);
        } else {
            // Quaternion keys store no tangents, only TBC parameters.
            MoveKeys(io, quaternionKeys, numRotationKeys,
                     rotationType == TBC_KEY ? KeyLayout::Tbc : KeyLayout::TimeValue);
        }
    }
    translations.Fields(io);
    scales.Fields(io);
}
NI_FIELDS_IMPL(NiKeyframeData)

template <class IO> void NiUVData::Fields(IO& io) {
    for (auto& group : uvGroups)
        group.Fields(io);
}
NI_FIELDS_IMPL(NiUVData)

template <class IO> void NiVisData::Fields(IO& io) {
    io.Value(numKeys);
    MoveKeys(io, keys, numKeys, KeyLayout::TimeValue);
}
NI_FIELDS_IMPL(NiVisData)

template <class IO> void NiMorphData::Fields(IO& io) {
    io.Value(numMorphs);
    io.Value(numVertices);
    io.Value(relativeTargets);
    // Least stored size of one morph, its 4-byte name index plus one vector per vertex; it is
    // given to List as the bytes each entry takes at the least.
    const size_t minMorphSize = sizeof(int32_t) + size_t(numVertices) * sizeof(Vector3);
    io.List(morphs, numMorphs, minMorphSize, [&](Morph& m) { m.Fields(io, numVertices); });
}
NI_FIELDS_IMPL(NiMorphData)

template <class IO> void NiBSplineData::Fields(IO& io) {
    io.Value(numFloatControlPoints);
    io.Array(floatControlPoints, numFloatControlPoints);
    io.Value(numCompactControlPoints);
    io.Array(compactControlPoints, numCompactControlPoints);
}
NI_FIELDS_IMPL(NiBSplineData)

template <class IO> void NiBSplineBasisData::Fields(IO& io) {
    io.Value(numControlPoints);
}
NI_FIELDS_IMPL(NiBSplineBasisData)

template <class IO> void NiStringPalette::Fields(IO& io) {
    if constexpr (IO::Reading) {
        // Not through the sized-string reader, which would stop at the first
        // zero and drop a long palette: every stored byte is kept.
        uint32_t size = 0;
        io.Value(size);
        std::vector<char> bytes;
        io.Array(bytes, size);
        palette.SetString(std::string(bytes.begin(), bytes.end()));
    } else {
        io.Sized(palette, 4);
        // Only a save recomputes the length, so the stored length always matches the palette
        // written; the collecting walk leaves it as it is.
        if constexpr (IO::Writing)
            length = uint32_t(palette.Length());
    }
    io.Value(length);
}
NI_FIELDS_IMPL(NiStringPalette)

template <class IO> void BSAnimNote::Fields(IO& io) {
    io.Value(type);
    io.Value(time);
    // Type 0 stores only type and time; type 1 adds arm and then gain and state; any other type
    // adds gain and state.
    if (type == 1)
        io.Value(arm);
    if (type != 0) {
        io.Value(gain);
        io.Value(state);
    }
}
NI_FIELDS_IMPL(BSAnimNote)

template <class IO> void BSAnimNotes::Fields(IO& io) {
    io.Refs(notes);
}
NI_FIELDS_IMPL(BSAnimNotes)
