// Copying shapes and nodes (also out of another document) and deleting single
// vertices from a shape together with its skin.

#include "NifDocument.hpp"

#include "GeometryData.hpp"
#include "PackedShapes.hpp"
#include "Shaders.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

// A raw block copied out of a file keeps the type name the file gave it, so
// that the copy is written under that name and not as "NiUnknown".
class NamedRawBlock : public NiUnknown {
public:
    NamedRawBlock(const NiUnknown& raw, std::string type) : NiUnknown(raw), typeName(std::move(type)) {}
    const char* GetBlockTypeName() const override { return typeName.c_str(); }
    std::unique_ptr<NiObject> Clone() const override { return std::make_unique<NamedRawBlock>(*this); }

private:
    std::string typeName;
};

// The references of one kind a block holds under either version (the copy's
// values are the source's, it is written under this document's version),
// ordered by the index they hold so that copies are appended in a fixed order.
std::vector<int*> RefsOf(NiObject& block, bool children, const NiFileVersion& a, const NiFileVersion& b) {
    std::set<int*> refs;
    for (const NiFileVersion* v : {&a, &b}) {
        if (children)
            block.CollectChildRefs(refs, *v);
        else
            block.CollectPointerRefs(refs, *v);
    }
    std::vector<int*> out(refs.begin(), refs.end());
    std::stable_sort(out.begin(), out.end(), [](const int* x, const int* y) { return *x < *y; });
    return out;
}

// Gives every string handle of a block the index of its text in this header's table.
void IndexStrings(NiHeader& header, NiObject& block) {
    std::vector<NiStringHandle*> handles;
    block.CollectStringRefs(handles, header.Version());
    for (NiStringHandle* handle : handles)
        handle->SetIndex(header.FindOrAddString(handle->Text(), false));
}

// One pass that copies into the target every block reachable through child
// references from a start block whose references name blocks of the source.
// Each source block is copied at most once, and a later reference to it names
// that copy, so shared and cyclic graphs end; the walk keeps its own stack, so
// no file decides the depth of the call stack.
class ChildCloner {
public:
    ChildCloner(NiHeader& target, const NifDocument& source, bool sameDocument)
        : target(target), source(source.GetHeader()), sameDocument(sameDocument),
          sourceCount(source.GetHeader().GetNumBlocks()) {}

    // A source block whose counterpart here exists already.
    void Seed(int from, int to) {
        if (from >= 0 && to >= 0)
            copies.emplace(from, to);
    }

    // True when a raw block was copied.
    bool Run(NiObject& start) {
        struct Frame {
            NiObject* block;
            std::vector<int*> refs;
            size_t next;
            // The first-level block this one descends from: source index, copy's index.
            int oldIndex;
            int newIndex;
        };
        std::vector<NiObject*> made{&start};
        bool raw = false;
        std::vector<Frame> stack;
        stack.push_back({&start, ChildRefs(start), 0, -1, -1});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.refs.size()) {
                stack.pop_back();
                continue;
            }
            int& ref = *frame.refs[frame.next++];
            const bool firstLevel = stack.size() == 1;
            const int from = ref;
            const NiObject* original =
                from >= 0 && uint32_t(from) < sourceCount ? source.GetBlock<NiObject>(from) : nullptr;
            if (!original) {
                // An index of another file names nothing of this one.
                if (!sameDocument)
                    ref = -1;
                continue;
            }
            if (const auto it = copies.find(from); it != copies.end()) {
                ref = it->second;
                continue;
            }
            std::unique_ptr<NiObject> copy = CopyOf(*original, from);
            NiObject* block = copy.get();
            const int to = target.AddBlock(std::move(copy));
            if (to < 0)
                break;
            copies.emplace(from, to);
            ref = to;
            IndexStrings(target, *block);
            raw |= block->HasType<NiUnknown>();
            made.push_back(block);

            const int oldIndex = firstLevel ? from : frame.oldIndex;
            const int newIndex = firstLevel ? to : frame.newIndex;
            // Below the first level, back-pointers at the first-level block follow its copy.
            if (!firstLevel && sameDocument)
                for (int* pointer : RefsOf(*block, false, source.Version(), target.Version()))
                    if (*pointer == oldIndex)
                        *pointer = newIndex;
            stack.push_back({block, ChildRefs(*block), 0, oldIndex, newIndex});
        }
        // Pointers into another file name its blocks: they follow the copies,
        // and what was not copied is not here.
        if (!sameDocument)
            for (NiObject* block : made)
                for (int* pointer : RefsOf(*block, false, source.Version(), target.Version())) {
                    const auto it = copies.find(*pointer);
                    *pointer = it != copies.end() ? it->second : -1;
                }
        return raw;
    }

private:
    std::vector<int*> ChildRefs(NiObject& block) const {
        return RefsOf(block, true, source.Version(), target.Version());
    }

    // Raw blocks come as bytes; references inside them are not seen and keep their values.
    std::unique_ptr<NiObject> CopyOf(const NiObject& original, int from) const {
        if (const auto* raw = dynamic_cast<const NiUnknown*>(&original)) {
            std::string type = source.GetTypeNameOfBlock(from);
            if (!type.empty())
                return std::make_unique<NamedRawBlock>(*raw, std::move(type));
        }
        return original.Clone();
    }

    NiHeader& target;
    const NiHeader& source;
    const bool sameDocument;
    const uint32_t sourceCount;
    std::unordered_map<int, int> copies;
};

// Whether the target is the node itself or lies below it.
bool IsWithin(const NiHeader& header, const NiNode& node, const NiNode* target) {
    std::set<const NiNode*> seen;
    std::vector<const NiNode*> pending{&node};
    while (!pending.empty()) {
        const NiNode* current = pending.back();
        pending.pop_back();
        if (current == target)
            return true;
        if (!seen.insert(current).second)
            continue;
        for (const int id : current->children.GetIndices())
            if (const auto* child = header.GetBlock<NiNode>(id))
                pending.push_back(child);
    }
    return false;
}

// Merges the source's node tree into the document: each node under the
// source's root, parents first, is looked for by name and, when missing,
// copied under its parent's namesake here (or the root). An existing node
// whose parent here differs from that namesake moves under it, unless that
// would put it below itself.
void MergeNodeTree(NifDocument& doc, const NifDocument& from, const NifDocument* source, NiNode* rootThis,
                   NiNode* rootSource) {
    const NiHeader& sourceHeader = from.GetHeader();
    std::set<const NiNode*> seen{rootSource};
    std::vector<const NiNode*> pending;
    const auto addChildren = [&](const NiNode& node) {
        const std::vector<int> ids = node.children.GetIndices();
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (const auto* child = sourceHeader.GetBlock<NiNode>(*it))
                pending.push_back(child);
    };
    addChildren(*rootSource);
    while (!pending.empty()) {
        const NiNode* node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second)
            continue;
        const std::string name = node->GetName();
        NiNode* target = rootThis;
        if (const NiNode* parent = from.FindParentNode(node); parent && !parent->GetName().empty())
            if (NiNode* namesake = doc.FindBlockByName<NiNode>(parent->GetName()))
                target = namesake;

        if (NiNode* existing = doc.FindBlockByName<NiNode>(name)) {
            NiNode* oldParent = doc.FindParentNode(existing);
            if (oldParent && oldParent != target && target != rootThis &&
                !IsWithin(doc.GetHeader(), *existing, target)) {
                const int id = doc.IndexOfBlock(existing);
                std::set<int*> refs;
                oldParent->CollectChildRefs(refs, doc.GetHeader().Version());
                // Such entries disappear when the list is written.
                for (int* ref : refs)
                    if (*ref == id)
                        *ref = -1;
                target->children.AddBlockRef(id);
                MatTransform transform;
                if (from.GetNodeTransform(name, transform))
                    doc.SetNodeTransform(name, transform);
            }
        } else if (const int id = doc.CloneNamedNode(name, source); id >= 0) {
            target->children.AddBlockRef(id);
        }
        addChildren(*node);
    }
}

int32_t* SkeletonRootOf(NiObject* skin) {
    if (auto* classic = dynamic_cast<NiSkinInstance*>(skin))
        return &classic->skeletonRoot.index;
    if (auto* packed = dynamic_cast<BSSkinInstance*>(skin))
        return &packed->skeletonRoot.index;
    return nullptr;
}

} // namespace

void NifDocument::CloneChildBlocks(NiObject* block, const NifDocument* source) {
    if (!block)
        return;
    const NifDocument& from = source ? *source : *this;
    ChildCloner cloner(header, from, &from == this);
    // A way back to the start block leads to the start block.
    if (&from == this)
        cloner.Seed(IndexOfBlock(block), IndexOfBlock(block));
    if (cloner.Run(*block))
        hasUnknownBlocks = true;
    ResolveGeometryData();
}

int NifDocument::CloneNamedNode(const std::string& name, const NifDocument* source) {
    const NifDocument& from = source ? *source : *this;
    const NiNode* original = from.FindBlockByName<NiNode>(name);
    if (!original)
        return -1;
    std::unique_ptr<NiObject> made = original->Clone();
    auto* node = dynamic_cast<NiNode*>(made.get());
    if (!node)
        return -1;
    node->collision.index = -1;
    node->controller.index = -1;
    node->children.Clear();
    node->effects.Clear();
    IndexStrings(header, *node);
    const int id = header.AddBlock(std::move(made));
    if (id < 0 || &from == this)
        return id;
    // The references the copy keeps (properties, extra data) name blocks of
    // the other file: they come along.
    ChildCloner cloner(header, from, false);
    cloner.Seed(from.IndexOfBlock(original), id);
    if (cloner.Run(*node))
        hasUnknownBlocks = true;
    ResolveGeometryData();
    return id;
}

NiShape* NifDocument::CloneShape(NiShape* sourceShape, const std::string& newName, const NifDocument* source) {
    const NifDocument& from = source ? *source : *this;
    const bool sameDocument = &from == this;
    // A shape of another file would have its references read in the wrong one.
    const int sourceIndex = from.IndexOfBlock(sourceShape);
    if (sourceIndex < 0)
        return nullptr;
    NiNode* rootThis = FindRootNode();
    NiNode* rootSource = from.FindRootNode();

    std::unique_ptr<NiObject> made = sourceShape->Clone();
    auto* copy = dynamic_cast<NiShape*>(made.get());
    if (!copy)
        return nullptr;
    copy->SetName(newName);
    IndexStrings(header, *copy);
    const int copyIndex = header.AddBlock(std::move(made));
    if (copyIndex < 0)
        return nullptr;
    if (NiNode* parent = sameDocument ? FindParentNode(sourceShape) : rootThis)
        parent->children.AddBlockRef(copyIndex);

    ChildCloner cloner(header, from, sameDocument);
    cloner.Seed(sourceIndex, copyIndex);
    if (cloner.Run(*copy))
        hasUnknownBlocks = true;
    // Hands the copy (and any copied classic shape) its data block.
    ResolveGeometryData();

    const NiFileVersion& version = header.Version();
    NiShader* shader = FindShaderProperty(copy);
    if (shader && (version.IsStream83() || version.IsStream100()) && shader->GetModelSpaceNormalsFlag()) {
        copy->SetNormals(false);
        copy->SetTangents(false);
    }

    std::vector<std::string> boneNames;
    from.GetShapeBoneNames(sourceShape, boneNames);
    auto* bones = header.GetBlock<NiBoneContainer>(copy->GetSkinInstanceRef());
    if (bones)
        bones->bones.Clear();

    if (rootThis && rootSource)
        MergeNodeTree(*this, from, source, rootThis, rootSource);

    // The skeleton root of another file: its root is this root, another node
    // the node of the same name here.
    if (int32_t* root = SkeletonRootOf(bones); root && !sameDocument && *root == -1) {
        const NiHeader& sourceHeader = from.GetHeader();
        const int32_t* sourceRoot = SkeletonRootOf(sourceHeader.GetBlock<NiObject>(sourceShape->GetSkinInstanceRef()));
        const auto* node = sourceRoot ? sourceHeader.GetBlock<NiNode>(*sourceRoot) : nullptr;
        if (node && node == rootSource)
            *root = IndexOfBlock(rootThis);
        else if (node)
            *root = IndexOfBlock(FindBlockByName<NiNode>(node->GetName()));
    }

    if (bones) {
        for (const std::string& name : boneNames) {
            int id = IndexOfBlock(FindBlockByName<NiNode>(name));
            // A bone outside the source's node tree is not merged: it comes
            // along, so the list keeps one entry per bone of the skin data.
            if (id < 0 && !sameDocument) {
                id = CloneNamedNode(name, source);
                if (id >= 0 && rootThis)
                    rootThis->children.AddBlockRef(id);
            }
            if (id >= 0)
                bones->bones.AddBlockRef(id);
        }
    }
    return copy;
}

bool NifDocument::DeleteShapeVertices(NiShape* shape, const std::vector<uint16_t>& indices) {
    if (!shape || indices.empty() || IndexOfBlock(shape) < 0)
        return false;
    // Every block below takes exactly the same set, whatever order or repeats it came in.
    std::vector<uint16_t> doomed(indices);
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());

    const int skinRef = shape->GetSkinInstanceRef();
    if (auto* data = header.GetBlock<NiTriBasedGeomData>(shape->GetDataRef())) {
        data->DeleteVertices(doomed);
        if (data->GetNumVertices() == 0 || data->GetNumTriangles() == 0) {
            DeleteShape(shape);
            return true;
        }
    } else if (auto* packed = dynamic_cast<BSTriShape*>(shape)) {
        packed->DeleteVertices(doomed);
        if (packed->GetNumVertices() == 0 || packed->GetNumTriangles() == 0) {
            DeleteShape(shape);
            return true;
        }
    } else {
        // Geometry left as it was keeps its skin as it was.
        return false;
    }

    auto* skin = header.GetBlock<NiSkinInstance>(skinRef);
    if (!skin)
        return false;
    if (auto* skinData = header.GetBlock<NiSkinData>(skin->GetSkinDataRef()))
        skinData->DeleteVertices(doomed);
    auto* partition = header.GetBlock<NiSkinPartition>(skin->GetSkinPartitionRef());
    if (!partition)
        return false;
    // Strips become triangle lists first (also without skin data), so they follow the deletion.
    for (SkinPartitionRecord& record : partition->partitions)
        record.ConvertStripsToTriangles();
    partition->DeleteVertices(doomed);
    std::vector<int> removed;
    auto* dismember = dynamic_cast<BSDismemberSkinInstance*>(skin);
    if (partition->RemoveEmptyPartitions(removed) > 0 && dismember) {
        for (const int position : removed)
            dismember->RemovePartition(position);
        RefreshPartitionFlags(shape);
    }
    return false;
}
