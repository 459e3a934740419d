// Block sorting into tree order, shape ordering by name, and texture paths.

#include "NifDocument.hpp"

#include "Geometry.hpp"
#include "Shaders.hpp"
#include "Skin.hpp"
#include "TexturePath.hpp"

#include <algorithm>
#include <set>

namespace {

// Walks the scene graph from the root and gives each block it reaches the
// next target position. The walk is a loop over an explicit stack and visits
// each node's children once, so deep or cyclic graphs cannot exhaust the
// stack or loop forever.
class TreeSorter {
public:
    // Each block starts as {-1, its own index}, and counter starts at the root's index, so the
    // first block placed gets the root's index plus one while the root's own entry keeps -1.
    TreeSorter(const NiHeader& h, int root) : header(h), counter(root) {
        table.resize(h.GetNumBlocks());
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = {-1, int(i)};
    }

    // Only the first placement counts: a block reached again through another reference keeps its
    // earlier position. The unsigned cast pushes -1 and other negative refs out of range, so null
    // refs are ignored.
    void Place(int id) {
        if (uint32_t(id) < table.size() && table[id].first == -1)
            table[id] = {id, ++counter};
    }

    void VisitObject(NiAVObject& object) {
        for (const auto& ref : object.extraDataList.Refs())
            Place(ref.index);
        Place(object.controller.index);
        for (const auto& ref : object.properties.Refs()) {
            Place(ref.index);
            if (const auto* shader = header.GetBlock<NiShader>(ref.index))
                Place(shader->GetTextureSetIndex());
        }
        Place(object.collision.index);
    }

    // Shape blocks are placed in this order: geometry data, the skin instance with either its skin
    // data and partition or its bone data, the shader with its texture set, then alpha.
    void VisitShape(NiShape& shape) {
        Place(shape.GetDataRef());
        Place(shape.GetSkinInstanceRef());
        if (const auto* skin = header.GetBlock<NiSkinInstance>(shape.GetSkinInstanceRef())) {
            Place(skin->skinData.index);
            Place(skin->skinPartition.index);
        } else if (const auto* bsSkin = header.GetBlock<BSSkinInstance>(shape.GetSkinInstanceRef())) {
            Place(bsSkin->boneData.index);
        }
        Place(shape.GetShaderPropertyRef());
        if (const auto* shader = header.GetBlock<NiShader>(shape.GetShaderPropertyRef()))
            Place(shader->GetTextureSetIndex());
        Place(shape.GetAlphaPropertyRef());
    }

    // The walk is depth-first. Enter pushes a child node's frame on top, so its whole subtree is
    // placed before its later siblings. A node's effects are visited only once its frame runs out.
    void VisitTree(NiNode& root) {
        Enter(root);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.pos == frame.entries.size()) {
                NiNode* node = frame.node;
                stack.pop_back();
                for (const auto& ref : node->effects.Refs())
                    if (auto* effect = header.GetBlock<NiAVObject>(ref.index))
                        VisitObject(*effect);
                continue;
            }
            const int id = frame.entries[frame.pos++];
            if (id == -1)
                continue;
            Place(id);
            if (auto* object = header.GetBlock<NiAVObject>(id))
                VisitObject(*object);
            if (auto* node = header.GetBlock<NiNode>(id))
                Enter(*node);
            else if (auto* shape = header.GetBlock<NiShape>(id))
                VisitShape(*shape);
        }
    }

    std::vector<std::pair<int, int>> table;

private:
    struct Frame {
        NiNode* node;
        std::vector<int> entries;
        size_t pos;
    };

    // Rewrites the node's child list into its fixed order and starts on it.
    void Enter(NiNode& node) {
        // The entered set keeps a node that is reached twice, through a cycle or a shared child,
        // from being walked again.
        if (!entered.insert(&node).second)
            return;
        auto& refs = node.children.Refs();
        std::vector<int> ids;
        for (const auto& ref : refs)
            if (ref.index >= 0 && uint32_t(ref.index) < header.GetNumBlocks())
                ids.push_back(ref.index);
        // Sorting and dropping duplicates leaves each child once, in block order. The gathers
        // below then move kinds of children within that list.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        node.children.SetIndices(ids);
        if (ids.empty())
            return;

        auto isShape = [&](int id) { return header.GetBlock<NiShape>(id) != nullptr; };
        // Legacy streams bring shapes forward and then nodes that have children. Other versions
        // send shapes to the back and then bring every node forward.
        if (header.Version().IsLegacyStream()) {
            Gather(refs, isShape);
            Gather(refs, [&](int id) {
                const auto* n = header.GetBlock<NiNode>(id);
                return n && n->children.GetCount() > 0;
            });
        } else {
            GatherBackward(refs, isShape);
            Gather(refs, [&](int id) { return header.GetBlock<NiNode>(id) != nullptr; });
        }
        // The frame walks a copy of the reordered indices.
        stack.push_back({&node, node.children.GetIndices(), 0});
    }

    // This is a swap-based partition. Matching refs move to the front in their order, but the
    // others can be reordered. Example: [A,s,B,t] with s and t matching becomes [s,t,B,A].
    template <class P> static void Gather(std::vector<BlockIndexRef<NiAVObject>>& refs, P pred) {
        size_t w = 0;
        for (size_t r = 0; r < refs.size(); ++r)
            if (pred(refs[r].index))
                std::swap(refs[w++], refs[r]);
    }

    template <class P> static void GatherBackward(std::vector<BlockIndexRef<NiAVObject>>& refs, P pred) {
        // This mirrors Gather from the back. w stops at 0 instead of wrapping, and an empty list
        // never enters the loop.
        size_t w = refs.size() - 1;
        for (size_t r = refs.size(); r-- > 0;) {
            if (pred(refs[r].index)) {
                std::swap(refs[w], refs[r]);
                if (w > 0)
                    --w;
            }
        }
    }

    const NiHeader& header;
    int counter;
    std::vector<Frame> stack;
    std::set<const NiNode*> entered;
};

} // namespace

void NifDocument::PrettySortBlocks() {
    if (hasUnknownBlocks)
        return;
    NiNode* root = FindRootNode();
    if (!root)
        return;
    TreeSorter sorter(header, IndexOfBlock(root));
    // The root's own attachments are placed before the tree walk, so they get the positions right
    // after the root.
    sorter.VisitObject(*root);
    sorter.VisitTree(*root);
    header.ReorderBlocks(sorter.table);
}

void NifDocument::ApplyShapeOrder(const std::vector<std::string>& names) {
    if (hasUnknownBlocks)
        return;
    // Shapes that share a name can keep the passes from settling: a pass that
    // moves nothing ends them, and so does a bound far past what distinct
    // names ever need.
    const size_t shapes = CollectShapes().size();
    for (size_t pass = 0; pass <= shapes * shapes; ++pass) {
        const std::vector<std::string> current = CollectShapeNames();
        std::vector<int> ids;
        // One block is looked up per name, so shapes that share a name yield the same id, and ids
        // can be shorter than current when a name finds no shape.
        for (const auto& name : current)
            if (const int id = IndexOfBlock(FindBlockByName<NiShape>(name)); id != -1)
                ids.push_back(id);
        if (names.size() != current.size())
            return;
        // delta is each shape's target position minus its current one. A name missing from names
        // gets names.size() as its target.
        std::vector<int> delta(current.size());
        for (size_t i = 0; i < current.size(); ++i) {
            const auto at = std::find(names.begin(), names.end(), current[i]);
            delta[i] = int(at - names.begin()) - int(i);
        }
        // j is the first shape after the first one that must move earlier. If there is none, the
        // order is already reached.
        size_t j = 1;
        while (j < delta.size() && delta[j] >= 0)
            ++j;
        if (j >= delta.size() || j >= ids.size())
            return;
        bool moved = false;
        // Example: current [A,B,C], names [C,A,B] gives delta [1,1,-2] and j=2. k runs 2 then 1,
        // swapping blocks ids[2]/ids[1] and then ids[1]/ids[0], so C ends at ids[0], followed by A
        // and B.
        for (int k = int(j); k >= int(j) + delta[j] + 1 && k >= 1; --k) {
            // If every swap paired a block with itself, as duplicate-name ids can, the pass
            // changed nothing and the passes end.
            moved = moved || ids[k] != ids[k - 1];
            header.SwapBlocks(uint32_t(ids[k]), uint32_t(ids[k - 1]));
        }
        if (!moved)
            return;
    }
}

void NifDocument::TrimTexturePaths() {
    for (NiShape* shape : CollectShapes()) {
        NiShader* shader = FindShaderProperty(shape);
        if (!shader)
            continue;
        if (auto* set = header.GetBlock<BSShaderTextureSet>(shader->GetTextureSetIndex())) {
            // The loop stops at numTextures or at the number of stored strings, whichever is
            // smaller.
            for (int i = 0; i < set->numTextures && size_t(i) < set->textures.size(); ++i)
                set->textures[i].SetString(NormalizeTexturePath(set->textures[i].GetString(), prefixDataFolder));
        }
        // Effect shaders keep five more paths outside the texture set, and these are normalised
        // the same way.
        if (auto* effect = dynamic_cast<BSEffectShaderProperty*>(shader)) {
            for (NiSizedString* path : {&effect->sourceTexture, &effect->normalTexture, &effect->greyscaleTexture,
                                        &effect->envMapTexture, &effect->envMaskTexture})
                path->SetString(NormalizeTexturePath(path->GetString(), prefixDataFolder));
        }
    }
}
