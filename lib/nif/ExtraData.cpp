/*
 * Lays out the fields of each extra-data block in their on-disk order against a generic IO object,
 * and moves cloth data bytes to and from a plain file. Each Fields method first runs its base's
 * Fields, so a block's name handle comes before its own fields. For the decal block the base float
 * comes before them too. Every count is handled before the list it sizes. List calls pass, as the
 * third argument, the fewest bytes one entry can take, and the per-entry sums below bear those
 * figures out. The cloth data alone has no name and so starts directly with its byte count.
 */
#include "ExtraData.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>

template <class IO> void NiExtraData::Fields(IO& io) {
    // Every named block begins here; io.String handles a string handle, while inline texts
    // elsewhere go through io.Sized.
    io.String(name);
}
NI_FIELDS_IMPL(NiExtraData)

template <class IO> void NiBinaryExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    // The byte count precedes the bytes, as every count in this file precedes the list it sizes.
    io.Value(size);
    io.Array(data, size);
}
NI_FIELDS_IMPL(NiBinaryExtraData)

template <class IO> void NiFloatExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiFloatExtraData)

template <class IO> void NiStringExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.String(stringData);
}
NI_FIELDS_IMPL(NiStringExtraData)

template <class IO> void NiStringsExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(count);
    // Each entry takes at least 4 bytes: the length prefix of an empty inline string.
    io.List(strings, count, sizeof(uint32_t), [&](NiSizedString& s) { io.Sized(s, 4); });
}
NI_FIELDS_IMPL(NiStringsExtraData)

template <class IO> void NiBooleanExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiBooleanExtraData)

template <class IO> void NiIntegerExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiIntegerExtraData)

template <class IO> void NiVectorExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiVectorExtraData)

template <class IO> void NiColorExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(value);
}
NI_FIELDS_IMPL(NiColorExtraData)

template <class IO> void NiTextKeyExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(count);
    // At least eight bytes per key: the 4-byte float time and 4 bytes for the key's string.
    io.List(keys, count, sizeof(float) + sizeof(int32_t), [&](TextKey& k) {
        io.Value(k.time);
        io.String(k.value);
    });
}
NI_FIELDS_IMPL(NiTextKeyExtraData)

template <class IO> void BSPackedCombinedSharedGeomDataExtra::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(vertexDesc);
    io.Value(numVertices);
    io.Value(numTriangles);
    io.Value(flags1);
    io.Value(flags2);
    io.Value(numData);
    // The object pairs and the data entries are both numData long, so one count sizes two lists.
    io.Array(objects, numData);
    // Three counts and two trailing values at the least.
    io.List(data, numData, 20, [&](PackedGeomData& d) {
        io.Value(d.numVertices);
        io.Value(d.lodLevels);
        io.Array(d.lods, d.lodLevels);
        io.Value(d.numCombined);
        io.Array(d.combined, d.numCombined);
        io.Value(d.unknownInt1);
        io.Value(d.unknownInt2);
    });
}
NI_FIELDS_IMPL(BSPackedCombinedSharedGeomDataExtra)

template <class IO> void BSInvMarker::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(rotationX);
    io.Value(rotationY);
    io.Value(rotationZ);
    io.Value(zoom);
}
NI_FIELDS_IMPL(BSInvMarker)

template <class IO> void FurniturePosition::Fields(IO& io) {
    io.Value(offset);
    // The user version picks which of the two field sets is on disk; 11 or below takes orientation
    // and the two position bytes, anything higher takes heading and the two 16-bit values.
    if (io.Version().GetUserVersion() <= 11) {
        io.Value(orientation);
        io.Value(positionRef1);
        io.Value(positionRef2);
    } else {
        io.Value(heading);
        io.Value(animationType);
        io.Value(entryProperties);
    }
}

template <class IO> void BSFurnitureMarker::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(count);
    // Offset and the shorter (older) set of fields.
    io.List(positions, count, sizeof(Vector3) + 4, [&](FurniturePosition& p) { p.Fields(io); });
}
NI_FIELDS_IMPL(BSFurnitureMarker)

template <class IO> void DecalVectorArray::Fields(IO& io) {
    io.Value(vectorCount);
    io.Array(points, vectorCount);
    io.Array(normals, vectorCount);
}

template <class IO> void BSDecalPlacementVectorExtraData::Fields(IO& io) {
    // Runs the float block's fields, so the name and a float come before the decal lists.
    NiFloatExtraData::Fields(io);
    io.Value(blockCount);
    // An empty array is just its 2-byte vector count; points and normals then share that one
    // count.
    io.List(blocks, blockCount, sizeof(uint16_t), [&](DecalVectorArray& b) { b.Fields(io); });
}
NI_FIELDS_IMPL(BSDecalPlacementVectorExtraData)

template <class IO> void BSBehaviorGraphExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.String(behaviorGraphFile);
    io.Value(controlsBaseSkeleton);
}
NI_FIELDS_IMPL(BSBehaviorGraphExtraData)

template <class IO> void BSBound::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(center);
    io.Value(dimensions);
}
NI_FIELDS_IMPL(BSBound)

template <class IO> void BoneLOD::Fields(IO& io) {
    io.Value(distance);
    io.String(boneName);
}

template <class IO> void BSBoneLODExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(count);
    // At least 4 bytes of distance and 4 for the bone name per entry.
    io.List(boneLODs, count, sizeof(uint32_t) + sizeof(int32_t), [&](BoneLOD& b) { b.Fields(io); });
}
NI_FIELDS_IMPL(BSBoneLODExtraData)

template <class IO> void BSDistantObjectLargeRefExtraData::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(largeRef);
}
NI_FIELDS_IMPL(BSDistantObjectLargeRefExtraData)

template <class IO> void ConnectPoint::Fields(IO& io) {
    // Both names are inline texts with a 4-byte length, so an empty pair takes the 8 bytes counted
    // in the parents' list.
    io.Sized(parent, 4);
    io.Sized(name, 4);
    io.Value(rotation);
    io.Value(translation);
    io.Value(scale);
}

template <class IO> void BSConnectPointParents::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(count);
    // Two empty names, rotation, translation and scale.
    io.List(connectPoints, count, 8 + sizeof(Quaternion) + sizeof(Vector3) + sizeof(float),
            [&](ConnectPoint& c) { c.Fields(io); });
}
NI_FIELDS_IMPL(BSConnectPointParents)

template <class IO> void BSConnectPointChildren::Fields(IO& io) {
    NiExtraData::Fields(io);
    io.Value(skinned);
    io.Value(count);
    io.List(targets, count, sizeof(uint32_t), [&](NiSizedString& s) { io.Sized(s, 4); });
}
NI_FIELDS_IMPL(BSConnectPointChildren)

template <class IO> void BSClothExtraData::Fields(IO& io) {
    // No NiExtraData::Fields call: the cloth block has no name, so its byte count comes first.
    io.Value(size);
    io.Array(data, size);
}
NI_FIELDS_IMPL(BSClothExtraData)

bool BSClothExtraData::ToFile(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // The same bytes the block writes: a list shorter than its size is padded
    // with zeros rather than read past.
    const size_t have = std::min<size_t>(size, data.size());
    // Example: size 10 with 6 stored bytes writes those 6 and then 4 zeros; with 12 stored bytes
    // only the first 10 go out.
    file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(have));
    // Stops padding early once a write fails; the failure then shows in the final check.
    for (size_t i = have; i < size && file; ++i)
        file.put('\0');
    // Closing flushes the buffer, so a write error that only appears on flush still makes the
    // result false.
    file.close();
    return !file.fail();
}

bool BSClothExtraData::FromFile(const std::string& path) {
    // Opened at the end so that tellg gives the file length in bytes.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff end = file.tellg();
    // A negative position means the length could not be taken; more than UINT32_MAX bytes cannot
    // be counted by the 32-bit size.
    if (end < 0 || uint64_t(end) > UINT32_MAX)
        return false;
    // Read into a separate buffer so that a failed read leaves size and data as they were.
    std::vector<uint8_t> bytes(size_t(end), 0);
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(end)))
        return false;
    // Size and data are set together only after the full read succeeds, which keeps the count in
    // step with the list.
    size = uint32_t(end);
    data = std::move(bytes);
    return true;
}
