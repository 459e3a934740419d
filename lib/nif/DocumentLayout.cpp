// The library's conversion of a whole document between the stream-83 layout
// (classic shapes with data blocks) and the stream-100 layout (packed-vertex
// shapes), in either direction, and the unique shape names it starts with.

#include "ConversionRules.hpp"
#include "NifDocument.hpp"

#include "GeometryData.hpp"
#include "PackedShapes.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

void Note(LayoutConversionReport& report, const std::string& name, const ShapeConversionResult& done) {
    if (done.colorsRemoved)
        report.colorsRemoved.push_back(name);
    if (done.normalsRemoved)
        report.normalsRemoved.push_back(name);
    if (done.partitionStripsConverted)
        report.partitionStripsConverted.push_back(name);
    if (done.tangentsAdded)
        report.tangentsAdded.push_back(name);
    if (done.parallaxRemoved)
        report.parallaxRemoved.push_back(name);
}

template <class T> std::vector<T> CopyOrNone(const std::vector<T>* list) {
    return list ? *list : std::vector<T>{};
}

// A packed partition names shape vertices; a classic one names positions in
// its vertex map. Each corner becomes the first position holding its vertex
// (0 when the map lacks it); the shape triangles go with the packed layout.
void MovePartitionsIntoVertexMaps(NiSkinPartition& partition) {
    for (SkinPartitionRecord& record : partition.partitions) {
        const std::vector<uint16_t>& map = record.vertexMap;
        const size_t positions = std::min<size_t>(map.size(), 0x10000);
        std::vector<int32_t> firstAt;
        for (size_t j = positions; j-- > 0;) {
            if (map[j] >= firstAt.size())
                firstAt.resize(size_t(map[j]) + 1, -1);
            firstAt[map[j]] = int32_t(j);
        }
        auto position = [&](uint16_t v) {
            return v < firstAt.size() && firstAt[v] >= 0 ? uint16_t(firstAt[v]) : uint16_t(0);
        };
        for (Triangle& t : record.triangles) {
            t.Set(position(t.i0), position(t.i1), position(t.i2));
            t.RotateSmallestFirst();
        }
        record.numTriangles = uint16_t(std::min<size_t>(record.triangles.size(), 0xFFFF));
        record.triangles.resize(record.numTriangles);
        record.shapeTriangles.clear();
    }
}

// Replaces a packed-vertex shape by a classic shape with its own data block,
// at the same block index.
ShapeConversionResult ConvertShapeToClassic(NifDocument& doc, BSTriShape& old, const LayoutConversionOptions& options) {
    NiHeader& header = doc.GetHeader();
    const int index = doc.IndexOfBlock(&old);
    const std::vector<Vector3> positions = CopyOrNone(old.UpdateRawVertices());
    std::vector<Vector3> normals = CopyOrNone(old.UpdateRawNormals(false));
    const std::vector<Color4> colors = CopyOrNone(old.UpdateRawColors());
    const std::vector<Vector2> uvs = CopyOrNone(old.UpdateRawUvs());
    std::vector<Triangle> triangles;
    old.GetTriangles(triangles);

    bool dropColors = AllOpaqueWhite(colors);
    const ShaderRules rules =
        ApplyShaderRules(header, doc.FindShaderProperty(&old), dropColors, options.removeParallax, true);
    ShapeConversionResult done;
    done.colorsRemoved = dropColors && !colors.empty();
    done.normalsRemoved = !rules.keepNormals && !normals.empty();
    done.parallaxRemoved = rules.parallaxRemoved;
    if (!rules.keepNormals)
        normals.clear();

    auto dataBlock = std::make_unique<NiTriShapeData>();
    NiTriShapeData* data = dataBlock.get();
    const int dataId = header.AddBlock(std::move(dataBlock));
    auto* subIndex = dynamic_cast<BSSubIndexTriShape*>(&old);
    std::unique_ptr<NiTriShape> shape;
    if (subIndex)
        shape = std::make_unique<BSSegmentedTriShape>();
    else
        shape = std::make_unique<NiTriShape>();
    shape->SetDataRef(dataId);
    shape->SetGeometryData(data);
    data->Create(&positions, &triangles, uvs.empty() ? nullptr : &uvs, normals.empty() ? nullptr : &normals);

    TakeShapeLinks(old, *shape);
    shape->flags = old.flags;
    if (subIndex) {
        auto* segmented = static_cast<BSSegmentedTriShape*>(shape.get());
        segmented->numSegments = subIndex->numSegments;
        segmented->segments = subIndex->segments;
    }
    if (!(old.IsSkinned() && options.calcBounds))
        shape->SetBounds(old.GetBounds());

    if (shape->GetNumVertices() != 0) {
        if (!dropColors && !colors.empty()) {
            shape->SetVertexColors(true);
            std::copy_n(colors.begin(), std::min(colors.size(), data->vertexColors.size()), data->vertexColors.begin());
        }
        // Not only when the shape says it is skinned: the classic shape is
        // skinned by its reference alone, and the rebuild below must find
        // its partitions in vertex-map positions.
        const auto* skin = header.GetBlock<NiSkinInstance>(old.GetSkinInstanceRef());
        if (auto* partition = skin ? header.GetBlock<NiSkinPartition>(skin->GetSkinPartitionRef()) : nullptr) {
            done.partitionStripsConverted = doc.ConvertPartitionStripsToTriangles(&old);
            MovePartitionsIntoVertexMaps(*partition);
        }
    } else {
        shape->SetVertices(false);
    }
    done.tangentsAdded = !old.HasTangents() && shape->HasTangents();

    NiTriShape* converted = shape.get();
    header.ReplaceBlock(index, std::move(shape));
    doc.RebuildSkinPartitions(converted);
    return done;
}

} // namespace

LayoutConversionReport NifDocument::ConvertStreamLayout(const LayoutConversionOptions& options) {
    LayoutConversionReport report;
    const NiFileVersion& target = options.targetVersion;
    const bool forward = target.IsStream100() && header.Version().IsStream83();
    const bool backward = target.IsStream83() && header.Version().IsStream100();
    // A block kept raw would be written in the old layout into the new one,
    // and a packed shape cannot hold more triangles than its count can say.
    if ((!forward && !backward) || FindUnreadBlock() >= 0 || (forward && FindShapeTooLargeToPack() >= 0)) {
        report.notConverted = true;
        return report;
    }
    if (!prefixDataFolder)
        report.namesChanged = MakeShapeNamesUnique();
    // Every later step, the partition rebuild's bone limit included, sees the new layout.
    *header.GetVersion() = target;

    if (forward) {
        const PackedConversionOptions packed{options.headPart, options.removeParallax, options.calcBounds, true};
        for (NiShape* shape : CollectShapes()) {
            const std::string name = shape->GetName();
            ShapeConversionResult done;
            if (ConvertShapeToPacked(shape, packed, &done))
                Note(report, name, done);
        }
        PruneUnreferencedBlocks();
        DeleteUnreferencedBlocksOfType("NiTriStripsData");
        DeleteUnreferencedBlocksOfType("NiTriShapeData");
    } else {
        for (NiShape* shape : CollectShapes())
            if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
                const std::string name = packed->GetName();
                Note(report, name, ConvertShapeToClassic(*this, *packed, options));
            }
        PruneUnreferencedBlocks();
        // The appended data blocks move to their shapes.
        PrettySortBlocks();
    }
    return report;
}

bool NifDocument::MakeShapeNamesUnique() {
    NiNode* root = FindRootNode();
    if (!root)
        return false;
    std::vector<NiNode*> nodes = GetChildren<NiNode>(root);
    nodes.push_back(root);

    bool changed = false;
    for (NiNode* node : nodes) {
        // How many distinct children bear each name; a child listed twice counts once.
        std::unordered_map<std::string, int> bearers;
        std::set<int> seen;
        for (const int id : node->children.GetIndices())
            if (const auto* object = header.GetBlock<NiAVObject>(id); object && seen.insert(id).second)
                ++bearers[object->GetName()];

        auto bearing = [&](const std::string& name) {
            const auto it = bearers.find(name);
            return it == bearers.end() ? 0 : it->second;
        };

        int i = 0;
        for (const int id : node->children.GetIndices()) {
            NiShape* shape = header.GetBlock<NiShape>(id);
            if (!shape)
                continue;
            // The first shape keeps its name and starts the suffixes at 1.
            if (i == 0) {
                i = 1;
                continue;
            }
            const std::string name = shape->GetName();
            if (name.empty() || bearing(name) < 2)
                continue;
            std::string candidate = name + "_" + std::to_string(i);
            while (bearing(candidate) > 0)
                candidate = name + "_" + std::to_string(++i);
            shape->SetName(candidate);
            --bearers[name];
            ++bearers[candidate];
            ++i;
            changed = true;
        }
    }
    return changed;
}
