#include "Skin.hpp"

#include <algorithm>

namespace {

// The index collapse of a deletion: a deleted index maps to -1, any other
// moves down by the number of deleted indices below it (so an index above the
// highest deleted one moves down by all of them). Any index may be asked,
// whatever a file holds.
class IndexCollapse {
public:
    template <class T> explicit IndexCollapse(const std::vector<T>& indices) : removed(indices.begin(), indices.end()) {
        std::sort(removed.begin(), removed.end());
        removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    }

    bool Empty() const { return removed.empty(); }
    size_t Count() const { return removed.size(); }
    int64_t Map(uint32_t index) const {
        const auto at = std::lower_bound(removed.begin(), removed.end(), index);
        if (at != removed.end() && *at == index)
            return -1;
        return int64_t(index) - (at - removed.begin());
    }
    // Moves the index down; false when it is deleted (it is then left as it was).
    bool Remap(uint16_t& index) const {
        const int64_t to = Map(index);
        if (to < 0)
            return false;
        index = uint16_t(to);
        return true;
    }
    // Removes the entries at deleted positions, keeping the order of the rest.
    template <class T> void EraseFrom(std::vector<T>& list) const {
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (Map(uint32_t(i)) >= 0)
                list[kept++] = std::move(list[i]);
        list.resize(kept);
    }

private:
    std::vector<uint32_t> removed;
};

// Drops the triangles with a deleted corner and moves the other corners down;
// returns how many were dropped.
size_t CollapseTriangles(std::vector<Triangle>& triangles, const IndexCollapse& map) {
    const size_t before = triangles.size();
    std::erase_if(triangles, [&](Triangle& t) {
        Triangle moved = t;
        if (!(map.Remap(moved.i0) && map.Remap(moved.i1) && map.Remap(moved.i2)))
            return true;
        t = moved;
        return false;
    });
    return before - triangles.size();
}

// Lowers a count with its list, never below zero.
void Lower(uint16_t& count, size_t by) {
    count = uint16_t(count > by ? count - by : 0);
}

// Disk order of a transform: rotation, translation, scale.
template <class IO> void TransformFields(IO& io, MatTransform& t) {
    io.Value(t.rotation);
    io.Value(t.translation);
    io.Value(t.scale);
}

// Shape triangles and the global packed vertices exist only in this layout.
bool HasPackedData(const NiFileVersion& v) {
    return v.GetUserVersion() >= 12 && v.GetStreamVersion() == 100;
}

} // namespace

// --- skin instances

template <class IO> void NiSkinInstance::Fields(IO& io) {
    io.Ref(skinData);
    io.Ref(skinPartition);
    // The skeleton root and the bones point up the tree.
    io.Ptr(skeletonRoot);
    io.Ptrs(bones);
}
NI_FIELDS_IMPL(NiSkinInstance)

template <class IO> void BSDismemberSkinInstance::Fields(IO& io) {
    NiSkinInstance::Fields(io);
    io.Value(numPartitions);
    if constexpr (IO::Reading) {
        if (numPartitions < 0) {
            io.Stream().Fail();
            return;
        }
    }
    io.Array(partitions, uint32_t(std::max(numPartitions, 0)));
}
NI_FIELDS_IMPL(BSDismemberSkinInstance)

void BSDismemberSkinInstance::AddPartition(const DismemberPartition& partition) {
    partitions.push_back(partition);
    numPartitions = int32_t(partitions.size());
}

void BSDismemberSkinInstance::RemovePartition(int index) {
    if (index < 0 || index >= numPartitions || size_t(index) >= partitions.size())
        return;
    partitions.erase(partitions.begin() + index);
    numPartitions = int32_t(partitions.size());
}

void BSDismemberSkinInstance::ClearPartitions() {
    partitions.clear();
    numPartitions = 0;
}

void BSDismemberSkinInstance::SetPartitions(const std::vector<DismemberPartition>& list) {
    partitions = list;
    numPartitions = int32_t(partitions.size());
}

template <class IO> void BSSkinInstance::Fields(IO& io) {
    io.Ptr(skeletonRoot);
    io.Ref(boneData);
    io.Ptrs(bones);
    io.Value(numScales);
    io.Array(scales, numScales);
}
NI_FIELDS_IMPL(BSSkinInstance)

// --- skin data

template <class IO> void NiSkinData::Fields(IO& io) {
    TransformFields(io, skinTransform);
    io.Value(numBones);
    io.Value(hasVertexWeights);
    if constexpr (IO::Reading)
        hasVertexWeights = std::min<uint8_t>(hasVertexWeights, 1);
    constexpr size_t minBoneSize = sizeof(Matrix3) + sizeof(Vector3) + sizeof(float) + sizeof(BoundingSphere) + 2;
    io.List(bones, numBones, minBoneSize, [&](SkinBoneRecord& b) {
        TransformFields(io, b.boneTransform);
        io.Value(b.bounds);
        // Without weights the count is on disk as 0 and read as 0.
        uint16_t count = hasVertexWeights ? b.numVertices : 0;
        io.Value(count);
        if constexpr (IO::Reading)
            b.numVertices = hasVertexWeights ? count : 0;
        if (hasVertexWeights)
            io.Array(b.vertexWeights, b.numVertices);
    });
}
NI_FIELDS_IMPL(NiSkinData)

void NiSkinData::DeleteVertices(const std::vector<uint16_t>& indices) {
    const IndexCollapse map(indices);
    if (map.Empty())
        return;
    for (auto& bone : bones) {
        const size_t before = bone.vertexWeights.size();
        std::erase_if(bone.vertexWeights, [&](SkinVertexWeight& w) {
            uint16_t index = w.index;
            if (!map.Remap(index))
                return true;
            w.index = index;
            return false;
        });
        Lower(bone.numVertices, before - bone.vertexWeights.size());
    }
}

template <class IO> void BSSkinBoneData::Fields(IO& io) {
    io.Value(numBones);
    constexpr size_t boneSize = sizeof(BoundingSphere) + sizeof(Matrix3) + sizeof(Vector3) + sizeof(float);
    io.List(bones, numBones, boneSize, [&](BSSkinBoneRecord& b) {
        io.Value(b.bounds);
        TransformFields(io, b.transform);
    });
}
NI_FIELDS_IMPL(BSSkinBoneData)

// --- skin partition

std::vector<Triangle> SkinPartitionRecord::GetStripTriangles() const {
    std::vector<Triangle> out;
    const size_t count = std::min({size_t(numStrips), stripLengths.size(), strips.size()});
    for (size_t i = 0; i < count; ++i)
        ForEachStripTriangle(strips[i], stripLengths[i], [&](const Triangle& t) { out.push_back(t); });
    // The count is 16 bits on disk.
    if (out.size() > 0xFFFF)
        out.resize(0xFFFF);
    return out;
}

bool SkinPartitionRecord::ConvertStripsToTriangles() {
    if (numStrips == 0)
        return false;
    triangles = GetStripTriangles();
    numTriangles = uint16_t(triangles.size());
    hasFaces = 1;
    numStrips = 0;
    strips.clear();
    stripLengths.clear();
    return true;
}

void SkinPartitionRecord::ReverseWinding() {
    ::ReverseWinding(triangles);
    ::ReverseWinding(shapeTriangles);
    // The triangle count stays: the strips draw the same triangles, only
    // their degenerate steps come or go.
    for (size_t i = 0; i < strips.size() && i < stripLengths.size(); ++i) {
        ReverseStripWinding(strips[i]);
        stripLengths[i] = uint16_t(strips[i].size());
    }
}

void SkinPartitionRecord::FitTrianglesForWrite(bool withShapeTriangles) {
    if (withShapeTriangles && shapeTriangles.size() != numTriangles) {
        shapeTriangles = triangles;
        // Strips hold the triangles that the list lacks.
        if (shapeTriangles.size() < numTriangles && numStrips != 0) {
            shapeTriangles = GetStripTriangles();
            numTriangles = uint16_t(shapeTriangles.size());
        }
    }
    // Whatever is still short lowers the count: Write never goes past a list.
    size_t have = numTriangles;
    if (numStrips == 0 && hasFaces)
        have = std::min(have, triangles.size());
    if (withShapeTriangles)
        have = std::min(have, shapeTriangles.size());
    numTriangles = uint16_t(have);
}

template <class IO> void SkinPartitionRecord::Fields(IO& io) {
    const bool packed = HasPackedData(io.Version());
    if constexpr (IO::Writing)
        FitTrianglesForWrite(packed);
    io.Value(numVertices);
    io.Value(numTriangles);
    io.Value(numBones);
    io.Value(numStrips);
    io.Value(numWeightsPerVertex);
    io.Array(bones, numBones);
    io.Value(hasVertexMap);
    if (hasVertexMap)
        io.Array(vertexMap, numVertices);
    io.Value(hasVertexWeights);
    if (hasVertexWeights)
        io.Array(vertexWeights, numVertices);
    io.Array(stripLengths, numStrips);
    io.Value(hasFaces);
    if (hasFaces) {
        size_t strip = 0;
        io.List(strips, numStrips, 0, [&](std::vector<uint16_t>& s) {
            io.Array(s, strip < stripLengths.size() ? stripLengths[strip] : 0);
            ++strip;
        });
        if (numStrips == 0)
            io.Array(triangles, numTriangles);
    }
    io.Value(hasBoneIndices);
    if (hasBoneIndices)
        io.Array(boneIndices, numVertices);
    if (io.Version().GetUserVersion() >= 12)
        io.Value(unknownShort);
    if (packed) {
        io.Value(vertexDesc);
        io.Array(shapeTriangles, numTriangles);
    }
}

template <class IO> void NiSkinPartition::Fields(IO& io) {
    io.Value(numPartitions);
    if (HasPackedData(io.Version())) {
        // The size always follows the vertices the block holds.
        if constexpr (IO::Writing)
            dataSize = vertexSize * numVertices;
        io.Value(dataSize);
        io.Value(vertexSize);
        io.Value(vertexDesc);
        if constexpr (IO::Reading) {
            // Vertex data without a vertex size cannot be counted.
            if (dataSize != 0 && vertexSize == 0) {
                io.Stream().Fail();
                return;
            }
            numVertices = dataSize != 0 ? dataSize / vertexSize : 0;
        }
        // Always full-precision positions; each record is as long as the vertex size says.
        if (dataSize != 0)
            PackedVertices(io, vertexData, numVertices, PackedVertexLayout(vertexDesc, true, vertexSize));
    }
    // Ten bytes of counts and four flag bytes at the least.
    io.List(partitions, numPartitions, 14, [&](SkinPartitionRecord& p) { p.Fields(io); });
}
NI_FIELDS_IMPL(NiSkinPartition)

void NiSkinPartition::DeleteVertices(const std::vector<uint16_t>& indices) {
    const IndexCollapse shapeMap(indices);
    if (shapeMap.Empty())
        return;
    for (auto& p : partitions) {
        std::vector<uint32_t> removedPositions;
        for (size_t j = 0; j < p.vertexMap.size(); ++j)
            if (shapeMap.Map(p.vertexMap[j]) < 0)
                removedPositions.push_back(uint32_t(j));
        const IndexCollapse localMap(removedPositions);

        localMap.EraseFrom(p.vertexMap);
        for (auto& v : p.vertexMap)
            shapeMap.Remap(v);
        localMap.EraseFrom(p.vertexWeights);
        localMap.EraseFrom(p.boneIndices);
        Lower(p.numVertices, localMap.Count());

        // With shape triangles beside it, the triangle list holds shape
        // indices; otherwise positions in the vertex map. Strips stay.
        if (!p.shapeTriangles.empty()) {
            Lower(p.numTriangles, CollapseTriangles(p.triangles, shapeMap));
            p.shapeTriangles = p.triangles;
        } else if (p.numStrips == 0 && p.hasFaces) {
            Lower(p.numTriangles, CollapseTriangles(p.triangles, localMap));
        }
    }
    if (!vertexData.empty()) {
        shapeMap.EraseFrom(vertexData);
        numVertices = uint32_t(vertexData.size());
    }
}

int NiSkinPartition::RemoveEmptyPartitions(std::vector<int>& removed) {
    removed.clear();
    for (int i = int(partitions.size()) - 1; i >= 0; --i) {
        if (partitions[size_t(i)].numVertices != 0)
            continue;
        partitions.erase(partitions.begin() + i);
        removed.push_back(i);
        if (numPartitions > 0)
            --numPartitions;
    }
    return int(removed.size());
}

bool NiSkinPartition::HasVertexFlag(uint16_t flag) const {
    return flag == VF_FULLPREC || vertexDesc.HasFlag(flag);
}

void NiSkinPartition::SetVertexData(const std::vector<PackedVertex>& vertices, VertexDescriptor desc,
                                    uint32_t vertSize, uint32_t dataBytes) {
    vertexData = vertices;
    numVertices = uint32_t(vertexData.size());
    vertexDesc = desc;
    vertexSize = vertSize;
    dataSize = dataBytes;
}

std::vector<Triangle> NiSkinPartition::GetAllTriangles() const {
    std::vector<Triangle> out;
    for (const auto& p : partitions)
        out.insert(out.end(), p.triangles.begin(), p.triangles.end());
    return out;
}

void NiSkinPartition::ReverseWinding() {
    for (auto& p : partitions)
        p.ReverseWinding();
}
