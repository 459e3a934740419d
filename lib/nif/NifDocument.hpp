#pragma once

#include "NiHeader.hpp"
#include "BoundingSphere.hpp"
#include "Nodes.hpp"

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class NiShape;
class NiShader;
class NiAlphaProperty;
class NiMaterialProperty;
class NiStencilProperty;
class NiExtraData;
class NiSkinPartition;
struct DismemberPartition;
struct SubIndexSegmentTable;

struct NifLoadOptions {
    // Normalised texture paths also receive the prefix "Data\".
    bool prefixDataFolder = false;
};

// The switches of the conversion of a classic shape to a packed-vertex shape.
struct PackedConversionOptions {
    // Unsegmented shapes become dynamic shapes and may receive eye data.
    bool headPart = false;
    // Lighting shaders of the parallax type lose their parallax.
    bool removeParallax = true;
    // Skinned shapes keep the bounds computed from their vertices.
    bool calcBounds = true;
    // The library's conversion: colours that are dropped also clear the
    // shader's vertex-alpha flag.
    bool clearVertexAlpha = false;
};

// What converting one shape to the other layout changed.
struct ShapeConversionResult {
    bool colorsRemoved = false;
    bool normalsRemoved = false;
    bool partitionStripsConverted = false;
    bool tangentsAdded = false;
    bool parallaxRemoved = false;
};

// The library's conversion between the stream-83 and stream-100 layouts.
struct LayoutConversionOptions {
    NiFileVersion targetVersion;
    bool headPart = false;
    bool removeParallax = true;
    bool calcBounds = true;
};

// What the layout conversion did; the lists hold the old shapes' names.
struct LayoutConversionReport {
    bool notConverted = false;
    bool namesChanged = false;
    std::vector<std::string> colorsRemoved;
    std::vector<std::string> normalsRemoved;
    std::vector<std::string> partitionStripsConverted;
    std::vector<std::string> tangentsAdded;
    std::vector<std::string> parallaxRemoved;
};

struct NifSaveOptions {
    bool updateBounds = false;
    bool sortBlocks = false;
};

// One NIF file in memory: its header and the blocks it owns.
class NifDocument {
public:
    NifDocument();
    NifDocument(const NifDocument&) = delete;
    NifDocument& operator=(const NifDocument&) = delete;

    NiHeader& GetHeader() { return header; }
    const NiHeader& GetHeader() const { return header; }
    NiBlockList& GetBlocks() { return blocks; }
    bool IsLoaded() const { return loaded; }
    bool HasUnknownBlocks() const { return hasUnknownBlocks; }
    // The first block of a type that has a class here but that is held as raw
    // bytes because it did not read as that class; -1 when there is none.
    // Such bytes are right only in the layout they were read in.
    int FindUnreadBlock() const;

    void Clear();

    // 0 loaded; 1 unreadable, not a NIF file or malformed; 2 version refused.
    // Running out of memory throws std::bad_alloc and leaves the document empty.
    int LoadFromPath(const std::string& path, const NifLoadOptions& options = {});
    int LoadFromStream(std::istream& stream, const NifLoadOptions& options = {});
    int LoadFromBytes(const std::string& bytes, const NifLoadOptions& options = {});

    // 0 saved; 1 the output could not be written (nothing is left behind).
    int SaveToPath(const std::string& path, const NifSaveOptions& options = {});
    int SaveToStream(std::ostream& stream, const NifSaveOptions& options = {});
    // The whole file as it would be written.
    std::string SaveToBytes(const NifSaveOptions& options = {});
    // The same bytes in pieces (the header, each block, the footer), which
    // together need no more memory than the file.
    std::vector<std::string> SaveToPieces(const NifSaveOptions& options = {});

    void CopyFrom(const NifDocument& other);
    // An empty document of the given version with one node, "Scene Root"; returns its index.
    int CreateNew(const NiFileVersion& version);

    // False when the file must be refused.
    bool FinishLoad();
    void PrepareSave();
    // Hands every classic shape its data block (null when its reference names none);
    // runs after every change of the block list, so no shape keeps a stale pointer.
    void ResolveGeometryData();
    // Drops every triangle (and triangle-strip point) with a vertex index not
    // below the vertex count; false when some strips could not all be kept.
    bool RemoveInvalidTriangles();
    // The save option: every shape's bounds computed anew, then unreferenced blocks pruned.
    bool UpdateBoundsAndPrune();

    // ---- queries (several threads may ask at once, while none edits)
    NiNode* FindRootNode() const;
    // Searches from the last block found, so a walk in block order is linear.
    int IndexOfBlock(const NiObject* block) const;
    // The first block in block order that is a T bearing exactly that name.
    template <class T> T* FindBlockByName(const std::string& name) const {
        for (const auto& block : blocks)
            if (auto* t = dynamic_cast<T*>(block.get()); t && t->GetName() == name)
                return t;
        return nullptr;
    }
    NiNode* FindParentNode(const NiObject* block) const;
    std::vector<NiShape*> CollectShapes() const;
    std::vector<std::string> CollectShapeNames() const;
    // The node's children that are T (null: the root's), then, when asked, its extra data that are T.
    template <class T> std::vector<T*> GetChildren(NiNode* node, bool alsoExtraData = false) const {
        std::vector<T*> out;
        if (!node)
            node = FindRootNode();
        if (!node)
            return out;
        for (const int id : node->children.GetIndices())
            if (T* t = header.GetBlock<T>(id))
                out.push_back(t);
        if (alsoExtraData)
            for (const int id : node->extraDataList.GetIndices())
                if (T* t = header.GetBlock<T>(id))
                    out.push_back(t);
        return out;
    }
    NiShader* FindShaderProperty(NiShape* shape) const;
    NiMaterialProperty* FindMaterialProperty(NiAVObject* object) const;
    NiStencilProperty* FindStencilProperty(NiAVObject* object) const;
    NiAlphaProperty* FindAlphaProperty(NiShape* shape) const;
    std::string GetNodeName(int id) const;
    // 1: read from the texture set; 2: answered by an effect shader without one; 0: nothing.
    int GetTexturePath(NiShader* shader, std::string& out, int slot) const;

    // ---- edits
    void SetNodeName(int id, const std::string& name);
    bool RenameObject(NiObjectNET* object, const std::string& name);
    int AddNodeUnderRoot(const std::string& name, const MatTransform& transform);
    int AttachExtraData(NiObjectNET* object, std::unique_ptr<NiExtraData> extra);
    void DeleteNodeByName(const std::string& name);
    void SetTexturePath(NiShader* shader, const std::string& path, int slot);
    int AssignAlphaProperty(NiShape* shape, std::unique_ptr<NiAlphaProperty> alpha);
    void RemoveAlphaProperty(NiShape* shape);
    // Deletes the shape with what hangs off it; what another block still uses stays.
    void DeleteShape(NiShape* shape);
    // Deletes several shapes at once, as deleting them one after the other would.
    void DeleteShapes(const std::vector<NiShape*>& shapes);
    void DeleteShapeShader(NiShape* shape);
    void DeleteShapeSkin(NiShape* shape);
    bool PruneUnreferencedBlocks();
    void ConvertStripsToTriShape(NiShape* shape);
    // Deletes a block; while raw blocks are held (their references cannot be
    // renumbered) it detaches the block instead: references to it become -1.
    void DeleteBlock(int id);
    void DeleteBlocks(const std::vector<int>& ids);

    // ---- block order and texture paths
    // Puts the blocks reached from the root into depth-first tree order.
    void PrettySortBlocks();
    // Moves the shape blocks into the order of the given names.
    void ApplyShapeOrder(const std::vector<std::string>& names);
    // Normalises every texture path of every shape's shader.
    void TrimTexturePaths();

    // ---- shape transforms (angles in degrees; mask: vertex -> share of the change withheld)
    // A map that turns a shape inside out (an odd number of mirrored axes or
    // negative factors) also reverses every triangle list and strip that draws
    // it, its skin partition's included.
    using VertexMask = std::unordered_map<uint16_t, float>;
    // The blocks one pass over many shapes has moved: data and partitions
    // that several shapes share move once. Null: no pass, the shape moves.
    using MovedBlocks = std::unordered_set<const NiObject*>;
    void MirrorShape(NiShape* shape, bool x, bool y, bool z, MovedBlocks* moved = nullptr);
    void OffsetShape(NiShape* shape, const Vector3& offset, const VertexMask* mask = nullptr,
                     MovedBlocks* moved = nullptr);
    void ScaleShape(NiShape* shape, const Vector3& factors, const VertexMask* mask = nullptr,
                    MovedBlocks* moved = nullptr);
    void RotateShape(NiShape* shape, const Vector3& angles, const VertexMask* mask = nullptr,
                     MovedBlocks* moved = nullptr);
    void GetRootTranslation(Vector3& out) const;
    bool GetNodeTransform(const std::string& name, MatTransform& out) const;
    bool GetNodeTransformToRoot(const std::string& name, MatTransform& out) const;
    bool SetNodeTransform(const std::string& name, const MatTransform& transform, bool rootChildrenOnly = false);

    // ---- shape data and skin, for both geometry families
    std::vector<Vector3>* GetShapePositions(NiShape* shape);
    std::vector<Vector3>* GetShapeNormals(NiShape* shape, bool swap = false);
    std::vector<Vector2>* GetShapeUvs(NiShape* shape);
    std::vector<Color4>* GetShapeColors(const std::string& shapeName);
    bool CopyShapePositions(NiShape* shape, std::vector<Vector3>& out);
    bool CopyShapeUvs(NiShape* shape, std::vector<Vector2>& out);
    void SetShapePositions(NiShape* shape, const std::vector<Vector3>& positions);
    void SetShapeVertexPosition(NiShape* shape, const Vector3& position, int index);
    void SetShapeUvs(NiShape* shape, const std::vector<Vector2>& uvs);
    void SetShapeNormals(NiShape* shape, const std::vector<Vector3>& normals);
    void SetShapeColors(const std::string& shapeName, const std::vector<Color4>& colors);
    void InvertShapeUvs(NiShape* shape, bool u, bool v);
    bool ReorderShapeTriangles(NiShape* shape, const std::vector<uint32_t>& order);
    void RecalcShapeNormals(NiShape* shape, bool smooth = true, float smoothingAngle = 60.0f);
    void RecalcShapeTangents(NiShape* shape);
    void UpdateShapeBoundsByName(const std::string& shapeName);
    void ResetConsistencyFlags(const std::string& shapeName);
    // 0, or 1 without positions, 2 without target, 3 when the lengths differ.
    int ComputePositionDiff(NiShape* shape, const std::vector<Vector3>* target,
                            std::unordered_map<uint16_t, Vector3>& out, float scale = 1.0f);
    int ComputeUvDiff(NiShape* shape, const std::vector<Vector2>* target, std::unordered_map<uint16_t, Vector3>& out,
                      float scale = 1.0f);

    int GetShapeBoneNames(NiShape* shape, std::vector<std::string>& out) const;
    int GetShapeBoneIndices(NiShape* shape, std::vector<int>& out) const;
    void SetShapeBoneIndices(NiShape* shape, const std::vector<int>& indices);
    void ReplaceShapeBoneRef(const std::string& shapeName, int from, int to);
    bool GetShapeBoneTransform(NiShape* shape, int bone, MatTransform& out);
    bool SetShapeBoneTransform(NiShape* shape, int bone, const MatTransform& transform);
    bool GetBoneTransformByName(NiShape* shape, const std::string& boneName, MatTransform& out);
    bool GetShapeBoneBounds(NiShape* shape, int bone, BoundingSphere& out);
    bool SetShapeBoneBounds(const std::string& shapeName, int bone, const BoundingSphere& bounds);
    int GetBoneVertexWeights(NiShape* shape, int bone, std::unordered_map<uint16_t, float>& out);
    int SetBoneVertexWeights(const std::string& shapeName, int bone, const std::unordered_map<uint16_t, float>& weights);
    int SetVertexBoneWeights(const std::string& shapeName, uint16_t vertex, const std::vector<uint8_t>& boneIndices,
                             const std::vector<float>& weights);
    void ClearVertexBoneWeights(const std::string& shapeName);

    // ---- skin partitions
    // Recomputes the shape's partitions from its skin data's weights: every
    // partition within the bone limit of the document's layout (18 legacy, 80
    // stream 100, else none), four normalised weights per vertex.
    void RebuildSkinPartitions(NiShape* shape);
    // Turns every partition's strips into a triangle list; true when any had strips.
    bool ConvertPartitionStripsToTriangles(NiShape* shape);
    // Recomputes the dismember part flags: bit 0 (visible) and bit 8 (palette starts).
    void RefreshPartitionFlags(NiShape* shape);
    // One partition holding every vertex and triangle of the shape.
    void MakeSinglePartition(NiShape* shape);
    // Gives an unskinned shape the skin blocks of its layout and one partition;
    // the shape's shader is marked skinned in every case.
    void AddSkinBlocks(NiShape* shape);
    // Appends each partition's vertex map and triangles to the lists (which
    // are not cleared first); the dismember list is replaced.
    bool GetShapePartitions(NiShape* shape, std::vector<DismemberPartition>& dismember,
                            std::vector<std::vector<uint16_t>>& vertexMaps,
                            std::vector<std::vector<Triangle>>& triangles) const;
    // Partitions that end up without vertices are removed, with their dismember entries.
    void SetShapePartitions(NiShape* shape, const std::vector<DismemberPartition>& dismember,
                            const std::vector<std::vector<uint16_t>>& vertexMaps,
                            const std::vector<std::vector<Triangle>>& triangles);
    // Only a BSSubIndexTriShape has a segmentation.
    bool GetShapeSegmentation(NiShape* shape, SubIndexSegmentTable& out) const;
    void SetShapeSegmentation(NiShape* shape, const SubIndexSegmentTable& table);

    // ---- conversion to the packed-vertex layout
    // The first classic shape whose data draws more triangles than a
    // packed-vertex shape holds (65,535); -1 when there is none.
    int FindShapeTooLargeToPack() const;
    // Replaces a classic shape (one with a geometry-data block) by a packed-vertex
    // shape built from its data, at the same block index; false, with nothing
    // changed, when the shape has no data or too many triangles. The document's
    // version should be the target layout's already.
    bool ConvertShapeToPacked(NiShape* shape, const PackedConversionOptions& options,
                              ShapeConversionResult* result = nullptr);
    // Converts the whole document from stream 83 to stream 100 or back, as the
    // target version asks; any other pair is not converted, nor is a document
    // holding a block that did not read as its type (`FindUnreadBlock`), nor,
    // forward, one with a shape too large to pack (`FindShapeTooLargeToPack`).
    LayoutConversionReport ConvertStreamLayout(const LayoutConversionOptions& options);
    // Renames later shapes that share a name under their node: "name_i".
    bool MakeShapeNamesUnique();
    // Deletes every block of the type that nothing holds as a child; while raw
    // blocks are held (whose references cannot be renumbered) nothing moves.
    void DeleteUnreferencedBlocksOfType(const std::string& typeName);

    // ---- cloning and vertex deletion (source: another document, null for this one)
    // Copies the shape with everything hanging off it, merges the source's node
    // tree into this one and points the copy's bones at this document's nodes.
    NiShape* CloneShape(NiShape* sourceShape, const std::string& newName, const NifDocument* source = nullptr);
    // Copies every block reachable through the block's child references, which
    // name blocks of the source, and points those references at the copies.
    void CloneChildBlocks(NiObject* block, const NifDocument* source = nullptr);
    // A bare copy of the source's first node of that name; its index, or -1.
    int CloneNamedNode(const std::string& name, const NifDocument* source = nullptr);
    // Removes the listed vertices (any order) from the shape, its skin data and
    // its partition; true when nothing was left and the whole shape went.
    bool DeleteShapeVertices(NiShape* shape, const std::vector<uint16_t>& indices);

private:
    // Empties the document down to the header of a new one.
    void Reset();
    int FailLoad();
    // Reads the blocks that start at `begin`; false when the file must be
    // refused. The recorded sizes are trusted when they end where a footer
    // fits (bytes after it only behind a typed last block) and every typed
    // block fills its window exactly; otherwise the blocks' own layouts are
    // tried, and last the sizes again, only when they account for every byte
    // of the file.
    bool ReadBlocks(const std::string& bytes, size_t begin);
    // Each block in the window its recorded size gives. Trusting the table,
    // a typed block that misreads its window stops the reading (false); with
    // the table in doubt such a block is kept raw, as is one that would not
    // be saved as the bytes it was read from.
    bool ReadBlocksBySize(const std::string& bytes, size_t begin, bool tableInDoubt);
    // Each block where the previous one ended; true only when every block is
    // typed, reads and names only blocks and strings that exist, and a footer
    // then closes the file.
    bool ReadBlocksByLayout(const std::string& bytes, size_t begin);
    void OnBlocksChanged(int id, const NiObject* old);
    void ResolveGeometryData(NiObject* block);
    // In stream-100 files a skinned packed shape's vertices live in its
    // partition, and a dynamic shape's positions in its dynamic array.
    bool PartitionsCarryVertices() const;
    NiSkinPartition* FindPartition(NiShape* shape) const;
    void TakePackedVertices();
    // Moves the shape's vertices with `move` (once per pass), and reverses
    // what draws it when the move turns it inside out.
    void MoveShape(NiShape* shape, MovedBlocks* moved, bool insideOut, const std::function<void(NiShape*)>& move);

    NiHeader header;
    NiBlockList blocks;
    bool loaded = false;
    bool hasUnknownBlocks = false;
    bool prefixDataFolder = false;
    // Const queries may run on several threads at once; a hint one thread
    // overwrites costs another only a longer search.
    mutable std::atomic<size_t> indexHint = 0;
};
