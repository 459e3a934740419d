// Skin partitions through the document: the rebuild that cuts a shape's
// triangles into partitions whose bone palettes fit the layout's limit, a
// shape's first trivial skin, and the partition and segment accessors.

#include "NifDocument.hpp"

#include "GeometryData.hpp"
#include "PackedShapes.hpp"
#include "Shaders.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace {

// Dismember part flags that the document computes.
constexpr uint16_t PartVisible = 0x1;
constexpr uint16_t PartPaletteStart = 0x100;

// A partition's vertex, triangle and bone counts are 16 bits on disk.
constexpr size_t MaxPartitionCount = 0xFFFF;
constexpr uint32_t Unassigned = std::numeric_limits<uint32_t>::max();

// The most bones one partition may use under the layout.
constexpr uint32_t LegacyBoneLimit = 18;
constexpr uint32_t Stream100BoneLimit = 80;
uint32_t BoneLimit(const NiFileVersion& v) {
    if (v.IsLegacyStream())
        return LegacyBoneLimit;
    if (v.IsStream100())
        return Stream100BoneLimit;
    return 2147483647;
}

struct SkinBlocks {
    NiSkinInstance* instance = nullptr;
    NiSkinData* data = nullptr;
    NiSkinPartition* partition = nullptr;

    bool Complete() const { return instance && data && partition; }
};

SkinBlocks FindSkinBlocks(const NiHeader& header, const NiShape* shape) {
    SkinBlocks skin;
    if (!shape)
        return skin;
    skin.instance = header.GetBlock<NiSkinInstance>(shape->GetSkinInstanceRef());
    if (skin.instance) {
        skin.data = header.GetBlock<NiSkinData>(skin.instance->GetSkinDataRef());
        skin.partition = header.GetBlock<NiSkinPartition>(skin.instance->GetSkinPartitionRef());
    }
    return skin;
}

BSDismemberSkinInstance* FindDismember(const NiHeader& header, const NiShape* shape) {
    return shape ? header.GetBlock<BSDismemberSkinInstance>(shape->GetSkinInstanceRef()) : nullptr;
}

// The same key for the same three corners in any order.
uint64_t CornerKey(const Triangle& t) {
    uint16_t a = t.i0, b = t.i1, c = t.i2;
    if (a > b)
        std::swap(a, b);
    if (b > c)
        std::swap(b, c);
    if (a > b)
        std::swap(a, b);
    return (uint64_t(a) << 32) | (uint64_t(b) << 16) | c;
}

// A vertex's strongest weights, at most four, strongest first; of equal
// weights the one met first stays ahead (a stable sort cut to four, kept as
// the weights arrive).
struct VertexInfluence {
    uint8_t count = 0;
    std::array<uint16_t, 4> bones{};
    std::array<float, 4> weights{};

    void Add(uint16_t bone, float weight) {
        size_t at = 0;
        while (at < count && !(weight > weights[at]))
            ++at;
        if (at == weights.size())
            return;
        for (size_t i = std::min<size_t>(count, weights.size() - 1); i > at; --i) {
            bones[i] = bones[i - 1];
            weights[i] = weights[i - 1];
        }
        bones[at] = bone;
        weights[at] = weight;
        count = uint8_t(std::min<size_t>(count + 1, weights.size()));
    }
};

// Four weights and palette positions for one partition vertex, normalised.
// A weight whose bone has no one-byte position in the palette cannot be
// expressed: the vertex then keeps zero weights. Weights that sum to zero
// stay zero.
void WeighVertex(const VertexInfluence& influence, const std::vector<uint16_t>& palette, VertexBoneWeights& weights,
                 VertexBoneIndices& indices) {
    weights = {};
    indices = {};
    float sum = 0.0f;
    for (size_t i = 0; i < influence.count; ++i) {
        const auto at = std::lower_bound(palette.begin(), palette.end(), influence.bones[i]);
        const size_t position = size_t(at - palette.begin());
        if (at == palette.end() || *at != influence.bones[i] || position > 0xFF) {
            weights = {};
            indices = {};
            return;
        }
        indices[i] = uint8_t(position);
        weights[i] = influence.weights[i];
        sum += weights[i];
    }
    for (float& w : weights)
        w = sum != 0.0f ? w / sum : 0.0f;
}

// Mirrors the partition splits into the dismember list: each split puts a
// new entry at the split partition's position, with the body part of the
// entry there (0 when the list has none). Splits come at rising positions,
// so the list is rebuilt in one pass: `done` is the finished front, the rest
// is still the old list from `next` on.
class DismemberSplits {
public:
    explicit DismemberSplits(const std::vector<DismemberPartition>& list) : old(list) {}

    void Split(size_t position) {
        while (done.size() < position && next < old.size())
            done.push_back(old[next++]);
        done.push_back({1, next < old.size() ? old[next].bodyPart : uint16_t(0)});
    }

    std::vector<DismemberPartition> Finish() {
        done.insert(done.end(), old.begin() + long(next), old.end());
        return std::move(done);
    }

private:
    const std::vector<DismemberPartition>& old;
    std::vector<DismemberPartition> done;
    size_t next = 0;
};

// The partition rebuild of one shape: the shape's triangles (rotated
// smallest-first), its vertices' strongest weights, and which new partition
// took each triangle.
class PartitionRebuild {
public:
    PartitionRebuild(std::vector<Triangle> shapeTriangles, uint16_t vertexCount, uint32_t limit, bool packed)
        : triangles(std::move(shapeTriangles)), influence(vertexCount), boneLimit(limit), packedShape(packed) {
        for (Triangle& t : triangles)
            t.RotateSmallestFirst();
    }

    void TakeWeights(const NiSkinData& data) {
        // A palette entry is 16 bits; weights of vertices the shape lacks go nowhere.
        boneCount = std::min<size_t>(data.bones.size(), 0xFFFF);
        for (size_t b = 0; b < boneCount; ++b)
            for (const SkinVertexWeight& w : data.bones[b].vertexWeights)
                if (w.index < influence.size())
                    influence[w.index].Add(uint16_t(b), w.weight);
    }

    // Walks the old partitions in order and hands their triangles to new
    // ones; a partition that would outgrow the bone limit splits, and the
    // rest of its triangles form the next partition.
    void Assign(const std::vector<SkinPartitionRecord>& records, DismemberSplits* dismember) {
        // Each triangle is looked up as the first shape triangle with its corners.
        firstWithCorners.reserve(triangles.size());
        for (size_t i = 0; i < triangles.size(); ++i)
            firstWithCorners.try_emplace(CornerKey(triangles[i]), uint32_t(i));
        owner.assign(triangles.size(), Unassigned);
        inPalette.assign(boneCount, Unassigned);

        for (const SkinPartitionRecord& record : records) {
            for (size_t start = 0;;) {
                const size_t split = Walk(record, start);
                std::sort(palettes.back().begin(), palettes.back().end());
                if (split == NoSplit)
                    break;
                if (dismember)
                    dismember->Split(palettes.size() - 1);
                // The split partition would take the triangles from its
                // assigned count on, but those before `split` can change
                // nothing there: each is assigned already or never will be,
                // and without bones in its palette no triangle (12 bones at
                // most) reaches a limit of 18 or more. So its walk starts at
                // `split`, which keeps the whole rebuild linear.
                start = split;
            }
        }
    }

    // The new records, each built from the triangles it took, in shape order.
    std::vector<SkinPartitionRecord> Build(const BSTriShape* packed) const {
        const size_t count = palettes.size();
        std::vector<uint32_t> first(count + 1, 0);
        for (const uint32_t k : owner)
            if (k != Unassigned)
                ++first[k + 1];
        std::partial_sum(first.begin(), first.end(), first.begin());
        std::vector<uint32_t> byPartition(first.back());
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (size_t i = 0; i < owner.size(); ++i)
            if (owner[i] != Unassigned)
                byPartition[fill[owner[i]]++] = uint32_t(i);

        std::vector<SkinPartitionRecord> records(count);
        std::vector<uint32_t> localOf(influence.size(), Unassigned);
        std::vector<uint16_t> local(influence.size());
        for (size_t k = 0; k < count; ++k) {
            SkinPartitionRecord& r = records[k];
            r.numWeightsPerVertex = 4;
            r.hasVertexMap = r.hasVertexWeights = r.hasFaces = r.hasBoneIndices = 1;
            for (uint32_t p = first[k]; p < first[k + 1]; ++p) {
                const Triangle& t = triangles[byPartition[p]];
                for (const uint16_t v : {t.i0, t.i1, t.i2}) {
                    if (localOf[v] == k)
                        continue;
                    localOf[v] = uint32_t(k);
                    local[v] = uint16_t(r.vertexMap.size());
                    r.vertexMap.push_back(v);
                }
                if (packed) {
                    r.triangles.push_back(t);
                    r.shapeTriangles.push_back(t);
                } else {
                    Triangle inPartition(local[t.i0], local[t.i1], local[t.i2]);
                    inPartition.RotateSmallestFirst();
                    r.triangles.push_back(inPartition);
                }
            }
            r.numVertices = uint16_t(r.vertexMap.size());
            r.numTriangles = uint16_t(r.triangles.size());
            if (packed)
                r.vertexDesc = packed->vertexDesc;
            r.bones = palettes[k];
            r.numBones = uint16_t(r.bones.size());
            r.vertexWeights.resize(r.vertexMap.size());
            r.boneIndices.resize(r.vertexMap.size());
            for (size_t j = 0; j < r.vertexMap.size(); ++j)
                WeighVertex(influence[r.vertexMap[j]], r.bones, r.vertexWeights[j], r.boneIndices[j]);
        }
        return records;
    }

private:
    static constexpr size_t NoSplit = std::numeric_limits<size_t>::max();

    // A partition triangle in shape vertex indices: a packed shape's
    // partitions hold them already, others hold positions in the vertex map.
    bool InShapeIndices(const SkinPartitionRecord& record, const Triangle& t, Triangle& out) const {
        if (packedShape) {
            out = t;
            return true;
        }
        const std::vector<uint16_t>& map = record.vertexMap;
        if (t.i0 >= map.size() || t.i1 >= map.size() || t.i2 >= map.size())
            return false;
        out.Set(map[t.i0], map[t.i1], map[t.i2]);
        return true;
    }

    // The distinct bones of the triangle's corners.
    size_t TriangleBones(const Triangle& t, std::array<uint16_t, 12>& out) const {
        size_t n = 0;
        for (const uint16_t v : {t.i0, t.i1, t.i2}) {
            if (v >= influence.size())
                continue;
            const VertexInfluence& vi = influence[v];
            for (size_t i = 0; i < vi.count; ++i)
                if (std::find(out.begin(), out.begin() + long(n), vi.bones[i]) == out.begin() + long(n))
                    out[n++] = vi.bones[i];
        }
        return n;
    }

    // One new partition takes the record's triangles from `start` on;
    // returns the position at which it splits, or NoSplit.
    size_t Walk(const SkinPartitionRecord& record, size_t start) {
        const uint32_t k = uint32_t(palettes.size());
        std::vector<uint16_t>& palette = palettes.emplace_back();
        size_t taken = 0;
        std::array<uint16_t, 12> bones{};
        for (size_t j = start; j < record.triangles.size(); ++j) {
            Triangle t;
            if (!InShapeIndices(record, record.triangles[j], t))
                continue;
            // The first shape triangle with these corners; when another
            // partition has it, this partition triangle is passed over.
            const auto found = firstWithCorners.find(CornerKey(t));
            if (found == firstWithCorners.end() || owner[found->second] != Unassigned)
                continue;
            const Triangle& shapeTriangle = triangles[found->second];
            const size_t boneCountHere = TriangleBones(shapeTriangle, bones);
            size_t added = 0;
            for (size_t i = 0; i < boneCountHere; ++i)
                added += inPalette[bones[i]] != k;
            if (palette.size() + added > boneLimit || taken == MaxPartitionCount)
                return j;
            // A triangle naming a vertex the shape lacks may split, but is never taken.
            const size_t n = influence.size();
            if (shapeTriangle.i0 >= n || shapeTriangle.i1 >= n || shapeTriangle.i2 >= n)
                continue;
            owner[found->second] = k;
            ++taken;
            for (size_t i = 0; i < boneCountHere; ++i) {
                if (inPalette[bones[i]] == k)
                    continue;
                inPalette[bones[i]] = k;
                palette.push_back(bones[i]);
            }
        }
        return NoSplit;
    }

    std::vector<Triangle> triangles;
    std::vector<VertexInfluence> influence;
    size_t boneLimit;
    bool packedShape;
    size_t boneCount = 0;
    std::unordered_map<uint64_t, uint32_t> firstWithCorners;
    // The new partition of each shape triangle.
    std::vector<uint32_t> owner;
    // Per bone, the last new partition whose palette took it.
    std::vector<uint32_t> inPalette;
    std::vector<std::vector<uint16_t>> palettes;
};

static_assert(LegacyBoneLimit >= 12 && Stream100BoneLimit >= 12, "a split partition restarts at the split");

} // namespace

void NifDocument::RebuildSkinPartitions(NiShape* shape) {
    const SkinBlocks skin = FindSkinBlocks(header, shape);
    if (!skin.Complete())
        return;
    std::vector<Triangle> triangles;
    if (!shape->GetTriangles(triangles))
        return;
    const uint16_t vertexCount = shape->GetNumVertices();
    ConvertPartitionStripsToTriangles(shape);

    auto* dismember = dynamic_cast<BSDismemberSkinInstance*>(skin.instance);
    auto* packed = dynamic_cast<BSTriShape*>(shape);
    if (packed)
        packed->CalcDataSizes(header.Version());

    PartitionRebuild rebuild(std::move(triangles), vertexCount, BoneLimit(header.Version()), packed != nullptr);
    rebuild.TakeWeights(*skin.data);
    const std::vector<DismemberPartition> entries = dismember ? dismember->partitions : std::vector<DismemberPartition>{};
    DismemberSplits splits(entries);
    rebuild.Assign(skin.partition->partitions, dismember ? &splits : nullptr);

    skin.partition->partitions = rebuild.Build(packed);
    skin.partition->numPartitions = uint32_t(skin.partition->partitions.size());
    if (dismember)
        dismember->SetPartitions(splits.Finish());
    if (packed)
        skin.partition->SetVertexData(packed->GetVertexData(), packed->vertexDesc, packed->vertexSize,
                                      packed->dataSize);
    RefreshPartitionFlags(shape);
}

bool NifDocument::ConvertPartitionStripsToTriangles(NiShape* shape) {
    const SkinBlocks skin = FindSkinBlocks(header, shape);
    if (!skin.Complete())
        return false;
    bool converted = false;
    for (SkinPartitionRecord& record : skin.partition->partitions)
        converted |= record.ConvertStripsToTriangles();
    return converted;
}

void NifDocument::RefreshPartitionFlags(NiShape* shape) {
    BSDismemberSkinInstance* dismember = FindDismember(header, shape);
    const auto* partition = dismember ? header.GetBlock<NiSkinPartition>(dismember->GetSkinPartitionRef()) : nullptr;
    if (!partition)
        return;
    const std::vector<SkinPartitionRecord>& records = partition->partitions;
    const bool legacy = header.Version().IsLegacyStream();
    std::vector<DismemberPartition> entries = dismember->GetPartitions();
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint16_t bodyPart = entries[i].bodyPart;
        uint16_t flags = legacy && bodyPart >= 100 && bodyPart <= 999 ? 0 : PartVisible;
        // An entry beyond the records has no palette to compare.
        if (i == 0 || (i < records.size() && records[i].bones != records[i - 1].bones))
            flags |= PartPaletteStart;
        entries[i].partFlags = flags;
    }
    dismember->SetPartitions(entries);
}

void NifDocument::MakeSinglePartition(NiShape* shape) {
    if (!shape)
        return;
    size_t vertexCount = 0;
    if (shape->HasType<NiTriShape>() || shape->HasType<NiTriStrips>()) {
        const auto* data = header.GetBlock<NiGeometryData>(shape->GetDataRef());
        if (!data)
            return;
        vertexCount = data->vertices.size();
    } else if (shape->HasType<BSTriShape>()) {
        vertexCount = shape->GetNumVertices();
    } else {
        return;
    }
    std::vector<Triangle> triangles;
    shape->GetTriangles(triangles);

    if (BSDismemberSkinInstance* dismember = FindDismember(header, shape))
        dismember->SetPartitions({{PartVisible, uint16_t(header.Version().GetUserVersion() < 12 ? 0 : 32)}});

    const SkinBlocks skin = FindSkinBlocks(header, shape);
    if (!skin.instance || !skin.partition)
        return;
    SkinPartitionRecord record;
    if (vertexCount != 0) {
        record.hasVertexMap = 1;
        record.vertexMap.resize(std::min(vertexCount, MaxPartitionCount));
        std::iota(record.vertexMap.begin(), record.vertexMap.end(), uint16_t(0));
        record.numVertices = uint16_t(record.vertexMap.size());
    }
    if (!triangles.empty()) {
        triangles.resize(std::min(triangles.size(), MaxPartitionCount));
        record.triangles = std::move(triangles);
        record.numTriangles = uint16_t(record.triangles.size());
        // Without it the triangles would not reach the file.
        record.hasFaces = 1;
    }
    skin.partition->partitions.assign(1, record);
    skin.partition->numPartitions = 1;
}

void NifDocument::AddSkinBlocks(NiShape* shape) {
    if (!shape)
        return;
    const bool classic = shape->HasType<NiTriShape>() || shape->HasType<NiTriStrips>();
    const bool packed = shape->HasType<BSTriShape>();
    if (shape->GetSkinInstanceRef() == -1 && (classic || packed)) {
        const int root = IndexOfBlock(FindRootNode());
        if (classic || header.Version().GetStreamVersion() == 100) {
            auto instance = std::make_unique<BSDismemberSkinInstance>();
            instance->SetSkinDataRef(header.AddBlock(std::make_unique<NiSkinData>()));
            instance->SetSkinPartitionRef(header.AddBlock(std::make_unique<NiSkinPartition>()));
            instance->SetSkeletonRootRef(root);
            shape->SetSkinInstanceRef(header.AddBlock(std::move(instance)));
            shape->SetSkinned(true);
            MakeSinglePartition(shape);
            if (packed)
                RebuildSkinPartitions(shape);
        } else {
            auto instance = std::make_unique<BSSkinInstance>();
            instance->SetBoneDataRef(header.AddBlock(std::make_unique<BSSkinBoneData>()));
            instance->SetSkeletonRootRef(root);
            shape->SetSkinInstanceRef(header.AddBlock(std::move(instance)));
            shape->SetSkinned(true);
        }
    }
    if (NiShader* shader = FindShaderProperty(shape))
        shader->SetSkinnedFlag(true);
}

bool NifDocument::GetShapePartitions(NiShape* shape, std::vector<DismemberPartition>& dismember,
                                     std::vector<std::vector<uint16_t>>& vertexMaps,
                                     std::vector<std::vector<Triangle>>& triangles) const {
    dismember.clear();
    if (const BSDismemberSkinInstance* instance = FindDismember(header, shape))
        dismember = instance->GetPartitions();
    const SkinBlocks skin = FindSkinBlocks(header, shape);
    if (!skin.instance || !skin.partition)
        return false;
    for (const SkinPartitionRecord& record : skin.partition->partitions) {
        vertexMaps.push_back(record.vertexMap);
        triangles.push_back(record.triangles);
    }
    return true;
}

void NifDocument::SetShapePartitions(NiShape* shape, const std::vector<DismemberPartition>& dismember,
                                     const std::vector<std::vector<uint16_t>>& vertexMaps,
                                     const std::vector<std::vector<Triangle>>& triangles) {
    BSDismemberSkinInstance* instance = FindDismember(header, shape);
    if (instance)
        instance->SetPartitions(dismember);
    const SkinBlocks skin = FindSkinBlocks(header, shape);
    if (!skin.instance || !skin.partition)
        return;
    std::vector<SkinPartitionRecord>& records = skin.partition->partitions;
    records.resize(vertexMaps.size());
    skin.partition->numPartitions = uint32_t(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SkinPartitionRecord& r = records[i];
        const std::vector<uint16_t>& map = vertexMaps[i];
        r.vertexMap.assign(map.begin(), map.begin() + long(std::min(map.size(), MaxPartitionCount)));
        r.numVertices = uint16_t(r.vertexMap.size());
        if (!r.vertexMap.empty())
            r.hasVertexMap = 1;
        // A partition without a triangle list of its own gets none.
        r.triangles.clear();
        if (i < triangles.size())
            r.triangles.assign(triangles[i].begin(),
                               triangles[i].begin() + long(std::min(triangles[i].size(), MaxPartitionCount)));
        r.numTriangles = uint16_t(r.triangles.size());
        // Triangles reach the file only with faces on; shape triangles kept
        // beside them must not hold the old ones.
        if (!r.triangles.empty())
            r.hasFaces = 1;
        if (!r.shapeTriangles.empty())
            r.shapeTriangles = r.triangles;
    }
    std::vector<int> removed;
    if (skin.partition->RemoveEmptyPartitions(removed) > 0 && instance) {
        for (const int position : removed)
            instance->RemovePartition(position);
        RefreshPartitionFlags(shape);
    }
}

bool NifDocument::GetShapeSegmentation(NiShape* shape, SubIndexSegmentTable& out) const {
    const auto* segmented = dynamic_cast<const BSSubIndexTriShape*>(shape);
    if (!segmented)
        return false;
    out = segmented->GetSegmentation();
    return true;
}

void NifDocument::SetShapeSegmentation(NiShape* shape, const SubIndexSegmentTable& table) {
    if (auto* segmented = dynamic_cast<BSSubIndexTriShape*>(shape))
        segmented->SetSegmentation(table);
}
