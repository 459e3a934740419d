#pragma once

#include "NiObject.hpp"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using NiBlockList = std::vector<std::unique_ptr<NiObject>>;

// The file header: versions, block types, per-block type index and size,
// the string table and groups. It edits the document's block list (which it
// does not own) and keeps every reference consistent while doing so.
class NiHeader : public NiObject {
public:
    static constexpr const char* BlockTypeName = "NiHeader";
    const char* GetBlockTypeName() const override { return BlockTypeName; }

    void Read(NiBlockStream& stream) override;
    void Write(NiBlockStream& stream) override;

    bool IsValid() const { return valid; }
    NiFileVersion* GetVersion() { return &version; }
    const NiFileVersion& Version() const { return version; }
    void SetVersion(const NiFileVersion& v) { version = v; }
    void SetBlockList(NiBlockList* list) { blockList = list; }

    uint32_t GetNumBlocks() const { return numBlocks; }
    template <class T> T* GetBlock(int id) const {
        if (id < 0 || uint32_t(id) >= numBlocks || !blockList || size_t(id) >= blockList->size())
            return nullptr;
        return dynamic_cast<T*>((*blockList)[id].get());
    }
    template <class T> T* GetBlock(const BlockIndexRefBase& ref) const { return GetBlock<T>(ref.index); }
    std::string GetTypeNameOfBlock(int id) const;
    uint16_t GetBlockTypeIndex(int id) const;
    uint32_t GetBlockSize(uint32_t id) const;
    size_t GetBlockSizeTablePos() const { return blockSizeTablePos; }
    void ClearBlockSizeTablePos() { blockSizeTablePos = 0; }
    const std::vector<NiSizedString>& GetBlockTypes() const { return blockTypes; }

    void Clear();

    std::string GetCreatorInfo() const { return creator.GetString(); }
    void SetCreatorInfo(const std::string& text) { creator.SetString(text); }
    std::string GetExportInfo() const;
    void SetExportInfo(const std::string& text);

    // --- block list editing; every operation keeps references right
    int AddBlock(std::unique_ptr<NiObject> block);
    int ReplaceBlock(int id, std::unique_ptr<NiObject> block);
    void DeleteBlock(int id);
    // Deletes several blocks at once, with the result of deleting them one by one.
    void DeleteBlocks(const std::vector<int>& ids);
    void DeleteBlocksOfType(const std::string& typeName, bool keepReferenced = false);
    bool IsBlockReferenced(int id) const;
    void DeleteUnreferencedBlocks(int rootId, bool* deleted = nullptr);
    void SwapBlocks(uint32_t a, uint32_t b);
    void ReorderBlocks(std::vector<std::pair<int, int>>& order);
    uint16_t FindOrAddBlockType(const std::string& name);
    void FixRefsAfterDelete(NiObject* block, int id) const;
    void SwapRefs(NiObject* block, int a, int b) const;
    // Called after blocks were deleted (id -1, old null) or after block id was
    // replaced (old is the replaced block, destroyed right after the call), so
    // that the owner can drop anything that pointed at them.
    using BlocksChangedHandler = std::function<void(int id, const NiObject* old)>;
    void SetBlocksChangedHandler(BlocksChangedHandler handler) { blocksChanged.handler = std::move(handler); }

    // --- string table
    int FindOrAddString(const std::string& text, bool addEmpty = false);
    int FindString(const std::string& text) const;
    std::string GetString(int index) const;
    void SetString(int index, const std::string& text);
    int GetNumStringEntries() const { return int(strings.size()); }
    uint32_t GetMaxStringLength() const { return maxStringLength; }
    void ClearStrings();
    void UpdateMaxStringLength();
    void FillStringHandles();
    void RebuildStringTable(bool keepExisting);

private:
    std::set<int*> CollectAllRefs(NiObject* block) const;
    void DropTypeIfLast(int id);
    // Removes the marked blocks at once: references to them become -1 and
    // higher references move down, exactly as deleting them one by one would.
    void DeleteMarked(const std::vector<bool>& doomed);
    // The block indices (in range) that the block holds as children.
    std::vector<int> ChildTargets(NiObject* block) const;
    void ApplyPermutation(const std::vector<int>& newPos);
    bool ReorderIsPermutation(const std::vector<std::pair<int, int>>& order) const;

    bool valid = false;
    size_t blockSizeTablePos = 0;
    NiFileVersion version;
    uint8_t endianType = 1;
    NiSizedString creator;
    NiSizedString exportInfo1;
    NiSizedString exportInfo2;
    NiSizedString exportInfo3;
    std::array<std::string, 3> legacyHeaderLines;
    uint32_t metadataSize = 0;
    std::vector<uint8_t> metadata;
    NiBlockList* blockList = nullptr;
    uint32_t numBlocks = 0;
    uint16_t numBlockTypes = 0;
    std::vector<NiSizedString> blockTypes;
    std::vector<uint16_t> blockTypeIndices;
    std::vector<uint32_t> blockSizes;
    uint32_t numStrings = 0;
    uint32_t maxStringLength = 0;
    std::vector<NiSizedString> strings;
    uint32_t numGroups = 0;
    std::vector<uint32_t> groups;

    // Belongs to the header's owner: a copied header does not take it along.
    struct Handler {
        BlocksChangedHandler handler;
        Handler() = default;
        Handler(const Handler&) {}
        Handler& operator=(const Handler&) { return *this; }
        void operator()(int id, const NiObject* old) const {
            if (handler)
                handler(id, old);
        }
    } blocksChanged;
};
