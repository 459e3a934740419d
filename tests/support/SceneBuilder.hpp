#pragma once

// Small scenes built in memory through the library's own blocks, for tests
// of document operations.

#include "BlockTest.hpp"
#include "GeometryData.hpp"
#include "NifDocument.hpp"
#include "PackedShapes.hpp"
#include "Properties.hpp"
#include "Shaders.hpp"
#include "Skin.hpp"

#include <map>
#include <set>

namespace fixture {

// Strips over eight vertices that draw exactly `triangles` triangles, none
// degenerate, each strip as long as a strip can be.
inline std::vector<std::vector<uint16_t>> StripsDrawing(size_t triangles) {
    std::vector<std::vector<uint16_t>> strips;
    for (size_t left = triangles; left > 0;) {
        const size_t steps = std::min<size_t>(left, 0xFFFF - 2);
        std::vector<uint16_t>& strip = strips.emplace_back();
        for (size_t i = 0; i < steps + 2; ++i)
            strip.push_back(uint16_t(i % 8));
        left -= steps;
    }
    return strips;
}

class Scene {
public:
    explicit Scene(uint32_t stream = 83) { doc.CreateNew(Skyrim(stream)); }

    NiHeader& header() { return doc.GetHeader(); }
    template <class T> T* at(int id) { return header().GetBlock<T>(id); }

    template <class T> int Add(std::unique_ptr<T> block) { return header().AddBlock(std::move(block)); }

    int AddNode(const std::string& name, int parent = 0) {
        auto node = std::make_unique<NiNode>();
        node->SetName(name);
        const int id = Add(std::move(node));
        Attach(parent, id);
        return id;
    }

    // A triangle shape with its data: three vertices, one triangle.
    int AddShape(const std::string& name, int parent = 0) {
        auto data = std::make_unique<NiTriShapeData>();
        const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const std::vector<Triangle> triangles = {{0, 1, 2}};
        data->Create(&vertices, &triangles, nullptr, nullptr);
        const int dataId = Add(std::move(data));
        auto shape = std::make_unique<NiTriShape>();
        shape->SetName(name);
        shape->SetDataRef(dataId);
        const int id = Add(std::move(shape));
        Attach(parent, id);
        doc.ResolveGeometryData();
        return id;
    }

    // A strip shape over `vertices` vertices at the origin, its data holding the strips as given.
    int AddStrips(const std::string& name, const std::vector<std::vector<uint16_t>>& strips, size_t vertices = 8,
                  int parent = 0) {
        auto data = std::make_unique<NiTriStripsData>();
        const std::vector<Vector3> positions(vertices);
        data->Create(&positions, nullptr, nullptr, nullptr);
        data->points = strips;
        for (const auto& strip : strips)
            data->stripLengths.push_back(uint16_t(strip.size()));
        data->numStrips = uint16_t(strips.size());
        data->hasPoints = 1;
        auto shape = std::make_unique<NiTriStrips>();
        shape->SetName(name);
        shape->SetDataRef(Add(std::move(data)));
        const int id = Add(std::move(shape));
        Attach(parent, id);
        doc.ResolveGeometryData();
        return id;
    }

    // A packed-vertex shape: three vertices with normals facing +z, one triangle.
    int AddPackedShape(const std::string& name, int parent = 0) {
        auto shape = std::make_unique<BSTriShape>();
        shape->SetName(name);
        const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const std::vector<Vector3> normals(3, Vector3{0, 0, 1});
        const std::vector<Vector2> uvs = {{0, 0}, {1, 0}, {0, 1}};
        const std::vector<Triangle> triangles = {{0, 1, 2}};
        shape->Create(&vertices, &triangles, &uvs, &normals);
        const int id = Add(std::move(shape));
        Attach(parent, id);
        return id;
    }

    // A shape over the given mesh: packed-vertex (positions only) or classic.
    int AddMesh(const std::string& name, const std::vector<Vector3>& vertices, const std::vector<Triangle>& triangles,
                bool packed, int parent = 0) {
        int id = -1;
        if (packed) {
            auto shape = std::make_unique<BSTriShape>();
            shape->SetName(name);
            shape->Create(&vertices, &triangles, nullptr, nullptr);
            id = Add(std::move(shape));
        } else {
            auto data = std::make_unique<NiTriShapeData>();
            data->Create(&vertices, &triangles, nullptr, nullptr);
            auto shape = std::make_unique<NiTriShape>();
            shape->SetName(name);
            shape->SetDataRef(Add(std::move(data)));
            id = Add(std::move(shape));
        }
        Attach(parent, id);
        doc.ResolveGeometryData();
        return id;
    }

    // Skin blocks for the shape: skin data whose bone b carries weights[b], an
    // empty partition block and an instance (a dismember one when asked) that
    // the shape then uses. Returns the instance's index.
    int AddSkin(int shape, const std::vector<std::vector<SkinVertexWeight>>& weights, bool dismember = true) {
        auto data = std::make_unique<NiSkinData>();
        for (const auto& list : weights) {
            SkinBoneRecord& bone = data->bones.emplace_back();
            bone.numVertices = uint16_t(list.size());
            bone.vertexWeights = list;
        }
        data->numBones = uint32_t(data->bones.size());
        std::unique_ptr<NiSkinInstance> instance;
        if (dismember)
            instance = std::make_unique<BSDismemberSkinInstance>();
        else
            instance = std::make_unique<NiSkinInstance>();
        instance->SetSkinDataRef(Add(std::move(data)));
        instance->SetSkinPartitionRef(Add(std::make_unique<NiSkinPartition>()));
        instance->SetSkeletonRootRef(0);
        const int id = Add(std::move(instance));
        at<NiShape>(shape)->SetSkinInstanceRef(id);
        at<NiShape>(shape)->SetSkinned(true);
        return id;
    }

    // A lighting shader with a texture set, given to the shape.
    int AddShader(int shape, const std::string& diffuse = "textures\\a.dds") {
        auto set = std::make_unique<BSShaderTextureSet>();
        set->textures[0].SetString(diffuse);
        const int setId = Add(std::move(set));
        auto shader = std::make_unique<BSLightingShaderProperty>();
        shader->SetTextureSetIndex(setId);
        const int id = Add(std::move(shader));
        at<NiShape>(shape)->SetShaderPropertyRef(id);
        return id;
    }

    void Attach(int parent, int child) {
        if (auto* node = at<NiNode>(parent))
            node->children.AddBlockRef(child);
    }

    NifDocument doc;
};

// What every block's references name, by block, whatever the order of its lists.
class RefSnapshot {
public:
    explicit RefSnapshot(NifDocument& doc) {
        for (auto& block : doc.GetBlocks())
            targets[block.get()] = Targets(doc, *block);
    }

    // Every surviving block still names the blocks it named before; a
    // reference to a block that is gone names nothing.
    ::testing::AssertionResult StillHold(NifDocument& doc) const {
        for (auto& block : doc.GetBlocks()) {
            const auto it = targets.find(block.get());
            if (it == targets.end())
                continue;
            std::multiset<const NiObject*> expected;
            for (const NiObject* t : it->second)
                expected.insert(doc.IndexOfBlock(t) == -1 ? nullptr : t);
            if (Targets(doc, *block) != expected)
                return ::testing::AssertionFailure() << block->GetBlockTypeName() << " names other blocks";
        }
        return ::testing::AssertionSuccess();
    }

private:
    static std::multiset<const NiObject*> Targets(NifDocument& doc, NiObject& block) {
        std::set<int*> refs;
        block.CollectChildRefs(refs, doc.GetHeader().Version());
        block.CollectPointerRefs(refs, doc.GetHeader().Version());
        std::multiset<const NiObject*> out;
        for (const int* ref : refs)
            out.insert(doc.GetHeader().GetBlock<NiObject>(*ref));
        return out;
    }

    std::map<const NiObject*, std::multiset<const NiObject*>> targets;
};

// The document's file with 61 bytes more in the middle of block `id` and its
// recorded size raised to match: the table stays consistent, but the block no
// longer reads as its type, so a load keeps it raw.
inline std::string SavedWithGarbledBlock(NifDocument& doc, int id) {
    std::vector<std::string> pieces = doc.SaveToPieces();
    std::vector<uint32_t> sizes;
    for (size_t i = 1; i + 1 < pieces.size(); ++i)
        sizes.push_back(uint32_t(pieces[i].size()));
    const size_t tableAt = pieces[0].find(std::string(reinterpret_cast<const char*>(sizes.data()), sizes.size() * 4));
    std::string& block = pieces[1 + size_t(id)];
    block.insert(block.size() / 2, std::string(61, '\xFF'));
    const uint32_t raised = uint32_t(block.size());
    pieces[0].replace(tableAt + 4 * size_t(id), 4, reinterpret_cast<const char*>(&raised), 4);
    std::string all;
    for (const std::string& piece : pieces)
        all += piece;
    return all;
}

} // namespace fixture
