// The document's block queries and the edits that change its block list.

#include "NifDocument.hpp"

#include "ExtraData.hpp"
#include "GeometryData.hpp"
#include "NiFactory.hpp"
#include "Properties.hpp"
#include "Shaders.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

// Block 0 is the root when it is a node; otherwise the first node in block order; null when the
// document has no node.
NiNode* NifDocument::FindRootNode() const {
    if (auto* root = header.GetBlock<NiNode>(0))
        return root;
    for (const auto& block : blocks)
        if (auto* node = dynamic_cast<NiNode*>(block.get()))
            return node;
    return nullptr;
}

// An unread block is a raw block whose file type name has a registered factory, meaning its type
// could have been read; -1 when there is none.
int NifDocument::FindUnreadBlock() const {
    const BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (dynamic_cast<const NiUnknown*>(blocks[i].get()) && registry.Find(header.GetTypeNameOfBlock(int(i))))
            return int(i);
    return -1;
}

// The search starts at the last hit and wraps around: with 5 blocks and a hint of 3, it checks 3,
// 4, 0, 1, 2; a hint left past the end after deletions restarts at 0.
int NifDocument::IndexOfBlock(const NiObject* block) const {
    const size_t n = blocks.size();
    if (!block || n == 0)
        return -1;
    const size_t hint = indexHint.load(std::memory_order_relaxed);
    const size_t start = hint < n ? hint : 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = start + k < n ? start + k : start + k - n;
        if (blocks[i].get() == block) {
            // The hint is an atomic so that this const method can update it; relaxed order
            // suffices because the hint affects only where the search starts, never the result.
            indexHint.store(i, std::memory_order_relaxed);
            return int(i);
        }
    }
    return -1;
}

// Only children lists are searched, in block order, so a block listed under several nodes gets the
// one with the lowest index.
NiNode* NifDocument::FindParentNode(const NiObject* block) const {
    const int id = IndexOfBlock(block);
    if (id < 0)
        return nullptr;
    for (const auto& b : blocks) {
        auto* node = dynamic_cast<NiNode*>(b.get());
        if (!node)
            continue;
        for (const auto& ref : node->children.Refs())
            if (ref.index == id)
                return node;
    }
    return nullptr;
}

// Shapes come in block order, and CollectShapeNames keeps that order.
std::vector<NiShape*> NifDocument::CollectShapes() const {
    std::vector<NiShape*> shapes;
    for (const auto& block : blocks)
        if (auto* shape = dynamic_cast<NiShape*>(block.get()))
            shapes.push_back(shape);
    return shapes;
}

std::vector<std::string> NifDocument::CollectShapeNames() const {
    std::vector<std::string> names;
    for (NiShape* shape : CollectShapes())
        names.push_back(shape->GetName());
    return names;
}

namespace {

// The first entry of an object's property list that is a T.
template <class T> T* FirstProperty(const NiHeader& header, NiAVObject* object) {
    // Entries that GetBlock does not give as a T are passed over, and the first T in list order
    // wins.
    if (!object)
        return nullptr;
    for (const auto& ref : object->properties.Refs())
        if (T* t = header.GetBlock<T>(ref.index))
            return t;
    return nullptr;
}

} // namespace

// The shader reference field wins; the property list is consulted only when that field names no
// shader.
NiShader* NifDocument::FindShaderProperty(NiShape* shape) const {
    if (!shape)
        return nullptr;
    if (auto* shader = header.GetBlock<NiShader>(shape->GetShaderPropertyRef()))
        return shader;
    return FirstProperty<NiShader>(header, shape);
}

NiMaterialProperty* NifDocument::FindMaterialProperty(NiAVObject* object) const {
    return FirstProperty<NiMaterialProperty>(header, object);
}

NiStencilProperty* NifDocument::FindStencilProperty(NiAVObject* object) const {
    return FirstProperty<NiStencilProperty>(header, object);
}

NiAlphaProperty* NifDocument::FindAlphaProperty(NiShape* shape) const {
    if (!shape)
        return nullptr;
    // A set alpha reference is used alone, with no fallback to the property list; only -1 sends
    // the search there.
    if (shape->GetAlphaPropertyRef() != -1)
        return header.GetBlock<NiAlphaProperty>(shape->GetAlphaPropertyRef());
    return FirstProperty<NiAlphaProperty>(header, shape);
}

// A block that is not a node gives an empty string, and a node without a name gives "_unnamed_".
std::string NifDocument::GetNodeName(int id) const {
    const auto* node = header.GetBlock<NiNode>(id);
    if (!node)
        return {};
    const std::string name = node->GetName();
    return name.empty() ? "_unnamed_" : name;
}

namespace {

// The path field of an effect shader without texture set that a slot names.
NiSizedString* EffectShaderSlot(BSEffectShaderProperty& effect, int slot) {
    // Slot 2 and any other number have no field in an effect shader.
    switch (slot) {
    case 0:
        return &effect.sourceTexture;
    case 1:
        return &effect.normalTexture;
    case 3:
        return &effect.greyscaleTexture;
    case 4:
        return &effect.envMapTexture;
    case 5:
        return &effect.envMaskTexture;
    default:
        return nullptr;
    }
}

} // namespace

// Returns 0 when nothing is found, 1 for a path from the texture set, and 2 for an effect shader
// without a set, even when the slot has no field and out stays empty.
int NifDocument::GetTexturePath(NiShader* shader, std::string& out, int slot) const {
    out.clear();
    if (!shader)
        return 0;
    if (shader->GetTextureSetIndex() == -1) {
        auto* effect = dynamic_cast<BSEffectShaderProperty*>(shader);
        if (!effect)
            return 0;
        if (const NiSizedString* path = EffectShaderSlot(*effect, slot))
            out = path->GetString();
        return 2;
    }
    const auto* set = header.GetBlock<BSShaderTextureSet>(shader->GetTextureSetIndex());
    // The slot must lie both within the declared texture count and within the list held.
    if (!set || slot < 0 || set->numTextures < slot + 1 || size_t(slot) >= set->textures.size())
        return 0;
    out = set->textures[slot].GetString();
    return 1;
}

// An index that names no node is ignored.
void NifDocument::SetNodeName(int id, const std::string& name) {
    if (auto* node = header.GetBlock<NiNode>(id))
        node->SetName(name);
}

// Always succeeds for a non-null object.
bool NifDocument::RenameObject(NiObjectNET* object, const std::string& name) {
    if (!object)
        return false;
    object->SetName(name);
    return true;
}

// Returns -1 without adding anything when there is no root; the node is linked under the root only
// when AddBlock gave it an index.
int NifDocument::AddNodeUnderRoot(const std::string& name, const MatTransform& transform) {
    NiNode* root = FindRootNode();
    if (!root)
        return -1;
    auto node = std::make_unique<NiNode>();
    node->SetName(name);
    node->transform = transform;
    const int id = header.AddBlock(std::move(node));
    if (id != -1)
        root->children.AddBlockRef(id);
    return id;
}

// The header takes ownership of the extra data; the returned index is the one added to the
// object's list.
int NifDocument::AttachExtraData(NiObjectNET* object, std::unique_ptr<NiExtraData> extra) {
    if (!object || !extra)
        return -1;
    const int id = header.AddBlock(std::move(extra));
    object->extraDataList.AddBlockRef(id);
    return id;
}

void NifDocument::DeleteNodeByName(const std::string& name) {
    // A missing name gives an index of -1, which reaches DeleteBlock as it is.
    DeleteBlock(IndexOfBlock(FindBlockByName<NiNode>(name)));
}

// The same bounds as GetTexturePath apply; a slot out of range, or an effect-shader slot without a
// field, writes nothing.
void NifDocument::SetTexturePath(NiShader* shader, const std::string& path, int slot) {
    if (!shader)
        return;
    if (shader->GetTextureSetIndex() == -1) {
        if (auto* effect = dynamic_cast<BSEffectShaderProperty*>(shader))
            if (NiSizedString* field = EffectShaderSlot(*effect, slot))
                field->SetString(path);
        return;
    }
    auto* set = header.GetBlock<BSShaderTextureSet>(shader->GetTextureSetIndex());
    if (set && slot >= 0 && set->numTextures >= slot + 1 && size_t(slot) < set->textures.size())
        set->textures[slot].SetString(path);
}

void NifDocument::RemoveAlphaProperty(NiShape* shape) {
    if (!shape)
        return;
    // The alpha block named by the reference field is deleted first, and the field is then
    // cleared.
    if (header.GetBlock<NiAlphaProperty>(shape->GetAlphaPropertyRef())) {
        DeleteBlock(shape->GetAlphaPropertyRef());
        shape->SetAlphaPropertyRef(-1);
    }
    // A deletion turns the entry into -1, so each position is looked at once more.
    for (size_t pos = 0; pos < shape->properties.Refs().size(); ++pos) {
        const int id = shape->properties.Refs()[pos].index;
        if (header.GetBlock<NiAlphaProperty>(id)) {
            DeleteBlock(id);
            // At position 0 the decrement wraps size_t to its largest value, and the loop
            // increment brings it back to 0, which is defined for unsigned types.
            --pos;
        }
    }
}

// Any alpha already on the shape is removed first; without a shader, -1 is returned after that
// removal, and the new alpha is dropped.
int NifDocument::AssignAlphaProperty(NiShape* shape, std::unique_ptr<NiAlphaProperty> alpha) {
    if (!shape || !alpha)
        return -1;
    RemoveAlphaProperty(shape);
    NiShader* shader = FindShaderProperty(shape);
    if (!shader)
        return -1;
    // An older per-pixel lighting shader takes alpha through the property list; every other shader
    // takes it through the alpha reference field.
    const bool legacy = shader->HasType<BSShaderPPLightingProperty>();
    const int id = header.AddBlock(std::move(alpha));
    if (legacy)
        shape->properties.AddBlockRef(id);
    else
        shape->SetAlphaPropertyRef(id);
    return id;
}

namespace {

// A shader's own blocks in deletion order: its texture set, its controller, itself.
void AddShaderBlocks(const NiHeader& header, int shaderId, std::vector<int>& out) {
    // The indices are pushed as held, so -1 appears for a shader without a texture set or
    // controller; nothing is added for an index that is not a shader.
    if (const auto* shader = header.GetBlock<NiShader>(shaderId)) {
        out.push_back(shader->GetTextureSetIndex());
        out.push_back(shader->GetControllerIndex());
        out.push_back(shaderId);
    }
}

// A skin instance's own blocks: its data and partition (or bone data), itself.
void CollectSkinBlocks(const NiHeader& header, int skinId, std::vector<int>& out) {
    // A classic skin instance brings its skin data and partition, a BSSkinInstance its bone data;
    // anything else adds nothing.
    if (const auto* skin = header.GetBlock<NiSkinInstance>(skinId)) {
        out.push_back(skin->skinData.index);
        out.push_back(skin->skinPartition.index);
        out.push_back(skinId);
    } else if (const auto* bsSkin = header.GetBlock<BSSkinInstance>(skinId)) {
        out.push_back(bsSkin->boneData.index);
        out.push_back(skinId);
    }
}

} // namespace

// The shader in the reference field goes with its texture set and controller, then any alpha, then
// every older per-pixel lighting shader found in the property list.
void NifDocument::DeleteShapeShader(NiShape* shape) {
    if (!shape)
        return;
    if (shape->GetShaderPropertyRef() != -1 && header.GetBlock<NiShader>(shape->GetShaderPropertyRef())) {
        std::vector<int> ids;
        AddShaderBlocks(header, shape->GetShaderPropertyRef(), ids);
        DeleteBlocks(ids);
        shape->SetShaderPropertyRef(-1);
    }
    RemoveAlphaProperty(shape);
    for (size_t pos = 0; pos < shape->properties.Refs().size(); ++pos) {
        const int id = shape->properties.Refs()[pos].index;
        if (header.GetBlock<BSShaderPPLightingProperty>(id)) {
            std::vector<int> ids;
            AddShaderBlocks(header, id, ids);
            DeleteBlocks(ids);
            --pos;
        }
    }
}

void NifDocument::DeleteShapeSkin(NiShape* shape) {
    if (!shape)
        return;
    // The skinned flags on the shape and its shader are cleared even when no skin block was found.
    if (header.GetBlock<NiBoneContainer>(shape->GetSkinInstanceRef())) {
        std::vector<int> ids;
        CollectSkinBlocks(header, shape->GetSkinInstanceRef(), ids);
        DeleteBlocks(ids);
        shape->SetSkinInstanceRef(-1);
    }
    shape->SetSkinned(false);
    if (NiShader* shader = FindShaderProperty(shape))
        shader->SetSkinnedFlag(false);
}

void NifDocument::DeleteShape(NiShape* shape) {
    DeleteShapes({shape});
}

void NifDocument::DeleteShapes(const std::vector<NiShape*>& shapes) {
    // The pointer-to-index map is built once, so each shape is found without a scan of the blocks.
    std::unordered_map<const NiObject*, int> index;
    for (size_t i = 0; i < blocks.size(); ++i)
        index.emplace(blocks[i].get(), int(i));

    // Everything that would go with the shapes.
    std::set<int> shapeIds;
    std::vector<int> ids;
    // Null shapes and shapes of another document are skipped; ids listed twice collapse in the set
    // below.
    for (NiShape* shape : shapes) {
        const auto found = index.find(shape);
        if (!shape || found == index.end())
            continue;
        shapeIds.insert(found->second);
        ids.push_back(shape->GetDataRef());
        AddShaderBlocks(header, shape->GetShaderPropertyRef(), ids);
        if (header.GetBlock<NiAlphaProperty>(shape->GetAlphaPropertyRef()))
            ids.push_back(shape->GetAlphaPropertyRef());
        for (const auto& ref : shape->properties.Refs())
            if (header.GetBlock<BSShaderPPLightingProperty>(ref.index))
                AddShaderBlocks(header, ref.index, ids);
        CollectSkinBlocks(header, shape->GetSkinInstanceRef(), ids);
        for (const auto& ref : shape->properties.Refs())
            ids.push_back(ref.index);
        for (const auto& ref : shape->extraDataList.Refs())
            ids.push_back(ref.index);
    }

    // A block that some block outside this set still holds as a child stays:
    // deleting it would strip that other block of its material or geometry.
    std::set<int> doomed;
    // Negative and out-of-range ids are dropped, and the shapes themselves are kept apart here and
    // added back once the loop is done.
    for (const int id : ids)
        if (id >= 0 && size_t(id) < blocks.size() && !shapeIds.count(id))
            doomed.insert(id);
    // Repeats until nothing more is released: if a doomed shader is also held by a shape that
    // stays, the shader is kept, and on the next pass its texture set and controller are seen as
    // held and kept too.
    for (bool changed = true; changed;) {
        changed = false;
        std::set<int> held;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (shapeIds.count(int(i)) || doomed.count(int(i)))
                continue;
            std::set<int*> refs;
            blocks[i]->CollectChildRefs(refs, header.Version());
            for (const int* ref : refs)
                held.insert(*ref);
        }
        for (auto it = doomed.begin(); it != doomed.end();) {
            if (held.count(*it)) {
                it = doomed.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
    }
    // The shapes are deleted even when a node still lists them as children.
    doomed.insert(shapeIds.begin(), shapeIds.end());
    DeleteBlocks(std::vector<int>(doomed.begin(), doomed.end()));
}

// With raw blocks nothing is pruned and false is returned; a document without a node hands the
// header a root index of -1.
bool NifDocument::PruneUnreferencedBlocks() {
    if (hasUnknownBlocks)
        return false;
    const int root = IndexOfBlock(FindRootNode());
    bool deleted = false;
    header.DeleteUnreferencedBlocks(root, &deleted);
    return deleted;
}

// Only triangle strips whose data yields at least one triangle are converted.
void NifDocument::ConvertStripsToTriShape(NiShape* shape) {
    auto* strips = dynamic_cast<NiTriStrips*>(shape);
    if (!strips)
        return;
    const int dataId = strips->GetDataRef();
    auto* stripsData = header.GetBlock<NiTriStripsData>(dataId);
    if (!stripsData)
        return;
    std::vector<Triangle> triangles;
    stripsData->StripsToTriangles(triangles);
    if (triangles.empty())
        return;

    auto triShape = std::make_unique<NiTriShape>();
    // Assigning through the shared base classes carries over every field the strips and the new
    // shape have in common.
    static_cast<NiTriBasedGeom&>(*triShape) = static_cast<const NiTriBasedGeom&>(*strips);
    auto triData = std::make_unique<NiTriShapeData>();
    static_cast<NiTriBasedGeomData&>(*triData) = static_cast<const NiTriBasedGeomData&>(*stripsData);
    triData->SetTriangles(triangles);
    // The index of the strips block is looked up before it is replaced; both new blocks take the
    // old indices, so references to the shape and its data keep their values.
    header.ReplaceBlock(IndexOfBlock(strips), std::move(triShape));
    header.ReplaceBlock(dataId, std::move(triData));
}

void NifDocument::DeleteBlock(int id) {
    DeleteBlocks({id});
}

// Without raw blocks the header deletes the blocks; with raw blocks they stay where they are, and
// only the child and pointer references that name them become -1, so no index held inside raw
// bytes shifts.
void NifDocument::DeleteBlocks(const std::vector<int>& ids) {
    if (!hasUnknownBlocks) {
        header.DeleteBlocks(ids);
        return;
    }
    const std::set<int> doomed(ids.begin(), ids.end());
    for (const auto& block : blocks) {
        std::set<int*> refs;
        block->CollectChildRefs(refs, header.Version());
        block->CollectPointerRefs(refs, header.Version());
        for (int* ref : refs)
            if (doomed.count(*ref))
                *ref = -1;
    }
}
