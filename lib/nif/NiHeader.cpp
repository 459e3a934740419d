/*
 * Reads and writes the file header: the version line, version numbers, export info or metadata,
 * the block-type table, each block's type index and size, the string table and the groups. It also
 * keeps those tables in step with the block list, reached through blockList, as blocks are added,
 * replaced, deleted, swapped or reordered. Each edit that removes or moves blocks rewrites the
 * references inside every block, found through the blocks' collecting walks, so indices keep
 * naming the same blocks. After a read FillStringHandles turns string indices into text; before a
 * write RebuildStringTable turns text back into indices.
 */
#include "NiHeader.hpp"

#include <algorithm>
#include <numeric>
#include <regex>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* NdsMagic = "NDSNIF....@....@....";
constexpr size_t LineBufferSize = 128;
// The longest piece of a zero-terminated text behind a 1-byte prefix.
constexpr size_t ExportPieceLength = 254;

// The version numbers after ", Version ": up to four decimal parts of 0..255.
uint32_t ParseVersionText(const std::string& line) {
    // Without the marker the result is 0xFFFFFFFF; parts not found stay 0, so "Version 3.1" gives
    // 3.1.0.0.
    const size_t at = line.find(", Version ");
    if (at == std::string::npos)
        return 0xFFFFFFFF;
    static const std::regex part("25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9]", std::regex::ECMAScript);
    // The ten characters of ", Version " are skipped.
    std::string rest = line.substr(at + 10);
    uint32_t p[4] = {};
    std::smatch m;
    // regex_search skips the text between parts, such as the dots, so each pass takes the next
    // number.
    for (int i = 0; i < 4 && std::regex_search(rest, m, part); ++i) {
        p[i] = uint32_t(std::stoul(m.str()));
        rest = m.suffix().str();
    }
    return PackVersion(p[0], p[1], p[2], p[3]);
}

// Reads `count` values; a count that cannot fit is zeroed so the header stays consistent.
template <class T, class C> bool ReadCounted(NiBlockStream& s, std::vector<T>& v, C& count) {
    // Array checks the count against the bytes left before allocating.
    NiReader(s).Array(v, count);
    if (s.Failed())
        count = 0;
    return !s.Failed();
}

} // namespace

void NiHeader::Read(NiBlockStream& s) {
    char line[LineBufferSize] = {};
    // The version line must fit in 127 characters plus its zero, or the stream fails.
    if (!s.ReadLine(line, sizeof line))
        return;
    const std::string text(line);
    // A line with none of the three markers ends the read without setting valid.
    const bool nds = text.find(NdsMagic) != std::string::npos;
    if (!nds && text.find("NetImmerse File Format") == std::string::npos &&
        text.find("Gamebryo File Format") == std::string::npos)
        return;

    uint32_t v = ParseVersionText(text);
    // Three layouts follow the line: a binary version after 3.1, an NDS version (the text's
    // version is then kept), or, for 3.1 and earlier, the legacy text lines.
    if (v > NiVersion::V3_1 && !nds) {
        s.ReadValue(v);
    } else if (nds) {
        uint32_t nv = 0;
        s.ReadValue(nv);
        version.SetNdsVersion(nv);
    } else {
        for (auto& legacy : legacyHeaderLines) {
            char buf[LineBufferSize] = {};
            if (!s.ReadLine(buf, sizeof buf))
                return;
            legacy = buf;
        }
    }
    // The text line is rebuilt from v, not kept as read.
    version.SetFileVersion(v);

    if (v >= NiVersion::V20_0_0_3)
        s.ReadValue(endianType);
    else
        endianType = 1;
    // The user version must be read before HasExportInfo, which depends on it.
    if (v >= NiVersion::V10_0_1_8) {
        uint32_t user = version.GetUserVersion();
        s.ReadValue(user);
        version.SetUserVersion(user);
    }
    s.ReadValue(numBlocks);

    if (version.HasExportInfo()) {
        uint32_t stream = version.GetStreamVersion();
        s.ReadValue(stream);
        version.SetStreamVersion(stream);
        creator.Read(s, 1);
        exportInfo1.Read(s, 1);
        exportInfo2.Read(s, 1);
        // From stream version 130 a third export piece follows.
        if (stream >= 130)
            exportInfo3.Read(s, 1);
    } else if (v >= NiVersion::V30_0_0_2) {
        s.ReadValue(metadataSize);
        if (!ReadCounted(s, metadata, metadataSize))
            return;
    }

    if (v >= NiVersion::V5_0_0_1) {
        s.ReadValue(numBlockTypes);
        // Each type name takes at least its 4-byte prefix, so a count that cannot fit fails before
        // allocation.
        NiReader(s).List(blockTypes, numBlockTypes, sizeof(uint32_t), [&](NiSizedString& t) { t.Read(s, 4); });
        if (s.Failed()) {
            // On failure the count is made to match the list, so later code that checks both stays
            // in range.
            numBlockTypes = uint16_t(blockTypes.size());
            return;
        }
        // One type index per block.
        if (!ReadCounted(s, blockTypeIndices, numBlocks))
            return;
    }
    if (v >= NiVersion::V20_2_0_5 && !ReadCounted(s, blockSizes, numBlocks))
        return;
    if (v >= NiVersion::V20_1_0_1) {
        s.ReadValue(numStrings);
        s.ReadValue(maxStringLength);
        NiReader(s).List(strings, numStrings, sizeof(uint32_t), [&](NiSizedString& t) { t.Read(s, 4); });
        if (s.Failed()) {
            numStrings = uint32_t(strings.size());
            return;
        }
    }
    if (v >= NiVersion::V5_0_0_6) {
        s.ReadValue(numGroups);
        if (!ReadCounted(s, groups, numGroups))
            return;
    }
    // Only a read that got through every field sets valid; each early return leaves it unset.
    valid = !s.Failed();
}

void NiHeader::Write(NiBlockStream& s) {
    NiWriter io(s);
    // Mirrors Read in field order and conditions; NiWriter pads or cuts each list to its stored
    // count.
    const std::string text = version.GetText();
    s.WriteLine(text.data(), text.size());
    const uint32_t v = version.GetFileVersion();
    if (v > NiVersion::V3_1 && version.GetNdsVersion() == 0) {
        s.WriteValue(v);
    } else if (version.GetNdsVersion() != 0) {
        s.WriteValue(version.GetNdsVersion());
    } else {
        for (const auto& legacy : legacyHeaderLines)
            s.WriteLine(legacy.data(), legacy.size());
    }

    if (v >= NiVersion::V20_0_0_3)
        s.WriteValue(endianType);
    if (v >= NiVersion::V10_0_1_8)
        s.WriteValue(version.GetUserVersion());
    s.WriteValue(numBlocks);

    if (version.HasExportInfo()) {
        s.WriteValue(version.GetStreamVersion());
        // The 1-byte prefix counts the zero; Read copies into a zero-filled buffer and takes it as
        // a C string, so the stored zero ends the text there.
        creator.Write(s, 1, true);
        exportInfo1.Write(s, 1, true);
        exportInfo2.Write(s, 1, true);
        if (version.GetStreamVersion() >= 130)
            exportInfo3.Write(s, 1, true);
    } else if (v >= NiVersion::V30_0_0_2) {
        s.WriteValue(metadataSize);
        io.Array(metadata, metadataSize);
    }

    if (v >= NiVersion::V5_0_0_1) {
        s.WriteValue(numBlockTypes);
        io.List(blockTypes, numBlockTypes, 0, [&](NiSizedString& t) { t.Write(s, 4, false); });
        io.Array(blockTypeIndices, numBlocks);
    }
    if (v >= NiVersion::V20_2_0_5) {
        // The table's offset is kept so the sizes can later be patched in with Overwrite.
        blockSizeTablePos = s.TellWrite();
        io.Array(blockSizes, numBlocks);
    }
    if (v >= NiVersion::V20_1_0_1) {
        s.WriteValue(numStrings);
        s.WriteValue(maxStringLength);
        io.List(strings, numStrings, 0, [&](NiSizedString& t) { t.Write(s, 4, false); });
    }
    if (v >= NiVersion::V5_0_0_6) {
        s.WriteValue(numGroups);
        io.Array(groups, numGroups);
    }
}

std::string NiHeader::GetTypeNameOfBlock(int id) const {
    // Both the stored count and the vector size are checked, so an id inside one but not the other
    // gives an empty name.
    if (id < 0 || uint32_t(id) >= numBlocks || size_t(id) >= blockTypeIndices.size())
        return {};
    const uint16_t t = blockTypeIndices[id];
    if (t >= numBlockTypes || t >= blockTypes.size())
        return {};
    return blockTypes[t].GetString();
}

uint16_t NiHeader::GetBlockTypeIndex(int id) const {
    if (id < 0 || uint32_t(id) >= numBlocks || size_t(id) >= blockTypeIndices.size())
        return 0xFFFF;
    return blockTypeIndices[id];
}

uint32_t NiHeader::GetBlockSize(uint32_t id) const {
    if (id >= numBlocks || id >= blockSizes.size())
        return 0xFFFFFFFF;
    return blockSizes[id];
}

// Version, groups, metadata and export strings are left as they are.
void NiHeader::Clear() {
    numBlockTypes = 0;
    numStrings = 0;
    numBlocks = 0;
    blockList = nullptr;
    blockTypes.clear();
    blockTypeIndices.clear();
    blockSizes.clear();
    strings.clear();
}

// Pieces are joined with line feeds; empty later pieces are left out.
std::string NiHeader::GetExportInfo() const {
    std::string info = exportInfo1.GetString();
    if (exportInfo2.Length() > 0)
        info += "\n" + exportInfo2.GetString();
    if (exportInfo3.Length() > 0)
        info += "\n" + exportInfo3.GetString();
    return info;
}

// Three pieces of up to 254 characters, the most a terminated 1-byte prefix allows: a
// 600-character text gives 254, 254 and 92; anything past 762 characters is dropped.
void NiHeader::SetExportInfo(const std::string& text) {
    NiSizedString* pieces[] = {&exportInfo1, &exportInfo2, &exportInfo3};
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = i * ExportPieceLength;
        pieces[i]->SetString(at < text.size() ? text.substr(at, ExportPieceLength) : std::string());
    }
}

// ---------------------------------------------------------------- block list

std::set<int*> NiHeader::CollectAllRefs(NiObject* block) const {
    // Child and pointer references go into one set; strings are not collected.
    std::set<int*> refs;
    if (block)
        block->CollectRefs(version, {&refs, &refs, nullptr});
    return refs;
}

// With id 3 removed, a reference to 3 becomes -1, to 5 becomes 4, and to 2 stays.
void NiHeader::FixRefsAfterDelete(NiObject* block, int id) const {
    for (int* ref : CollectAllRefs(block)) {
        if (*ref == id)
            *ref = -1;
        else if (*ref > id)
            --*ref;
    }
}

void NiHeader::SwapRefs(NiObject* block, int a, int b) const {
    for (int* ref : CollectAllRefs(block)) {
        if (*ref == a)
            *ref = b;
        else if (*ref == b)
            *ref = a;
    }
}

// Linear search; an unknown name is appended and numBlockTypes follows the table.
uint16_t NiHeader::FindOrAddBlockType(const std::string& name) {
    for (size_t i = 0; i < blockTypes.size(); ++i)
        if (blockTypes[i].Text() == name)
            return uint16_t(i);
    blockTypes.emplace_back(name);
    numBlockTypes = uint16_t(blockTypes.size());
    return uint16_t(blockTypes.size() - 1);
}

// The new block gets size 0 and the last id; without a block or list the result is -1.
int NiHeader::AddBlock(std::unique_ptr<NiObject> block) {
    if (!block || !blockList)
        return -1;
    blockTypeIndices.push_back(FindOrAddBlockType(block->GetBlockTypeName()));
    blockSizes.push_back(0);
    blockList->push_back(std::move(block));
    numBlocks = uint32_t(blockList->size());
    return int(numBlocks) - 1;
}

void NiHeader::DropTypeIfLast(int id) {
    // Must run before the type index at id is overwritten, or the block would count as another
    // user of its own type.
    const uint16_t t = blockTypeIndices[id];
    if (t >= blockTypes.size())
        return;
    // Searched outward from id: a conversion replaces blocks in order, and the
    // next block of the same type is then close by.
    const int n = int(blockTypeIndices.size());
    // Steps outward until both ends are passed; any other block of type t keeps the type.
    for (int d = 1; id - d >= 0 || id + d < n; ++d)
        if ((id - d >= 0 && blockTypeIndices[id - d] == t) || (id + d < n && blockTypeIndices[id + d] == t))
            return;
    blockTypes.erase(blockTypes.begin() + t);
    numBlockTypes = uint16_t(blockTypes.size());
    for (auto& index : blockTypeIndices)
        if (index > t)
            --index;
}

int NiHeader::ReplaceBlock(int id, std::unique_ptr<NiObject> block) {
    if (!block || !blockList || id < 0 || uint32_t(id) >= numBlocks)
        return -1;
    // If the new block has the same type and the old one was its only user, the type is erased
    // here and appended again at the end.
    DropTypeIfLast(id);
    blockTypeIndices[id] = FindOrAddBlockType(block->GetBlockTypeName());
    blockSizes[id] = 0;
    // The old block stays alive until blocksChanged has seen it.
    const std::unique_ptr<NiObject> old = std::exchange((*blockList)[id], std::move(block));
    blocksChanged(id, old.get());
    return id;
}

void NiHeader::DeleteBlock(int id) {
    if (!blockList || id < 0 || uint32_t(id) >= numBlocks)
        return;
    std::vector<bool> doomed(numBlocks, false);
    doomed[id] = true;
    DeleteMarked(doomed);
}

void NiHeader::DeleteBlocks(const std::vector<int>& ids) {
    if (!blockList)
        return;
    std::vector<bool> doomed(numBlocks, false);
    bool any = false;
    // Out-of-range ids are ignored and repeated ids mark once; nothing is done if none is valid.
    for (const int id : ids) {
        if (id >= 0 && uint32_t(id) < numBlocks)
            doomed[id] = any = true;
    }
    if (any)
        DeleteMarked(doomed);
}

void NiHeader::DeleteMarked(const std::vector<bool>& doomed) {
    // doomed holds one flag per block.
    const size_t n = numBlocks;

    // Types: one deleted after the other, a type goes with its last block.
    std::vector<bool> survives(blockTypes.size(), false);
    std::vector<bool> lost(blockTypes.size(), false);
    for (size_t i = 0; i < n; ++i) {
        const uint16_t t = blockTypeIndices[i];
        if (t < blockTypes.size()) {
            lost[t] = lost[t] || doomed[i];
            survives[t] = survives[t] || !doomed[i];
        }
    }
    // Built in increasing t, so removedTypes is sorted, as the lower_bound below needs.
    std::vector<uint16_t> removedTypes;
    for (size_t t = 0; t < blockTypes.size(); ++t)
        if (lost[t] && !survives[t])
            removedTypes.push_back(uint16_t(t));

    // New index of every old index: deleted ones become -1, the rest move down.
    std::vector<int> newIndex(n);
    int deletedBelow = 0;
    for (size_t i = 0; i < n; ++i) {
        // With doomed = {no, yes, no, yes, no}, newIndex becomes {0, -1, 1, -1, 2} and
        // deletedBelow ends at 2.
        newIndex[i] = doomed[i] ? -1 : int(i) - deletedBelow;
        deletedBelow += doomed[i] ? 1 : 0;
    }

    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        if (doomed[i])
            continue;
        (*blockList)[w] = std::move((*blockList)[i]);
        uint16_t t = blockTypeIndices[i];
        // Lowered by the removed types below it: with types 1 and 4 removed, 5 becomes 3. A
        // surviving block's own type is never removed.
        t -= uint16_t(std::lower_bound(removedTypes.begin(), removedTypes.end(), t) - removedTypes.begin());
        blockTypeIndices[w] = t;
        // The size table may be shorter than the block list; only entries that exist are moved.
        if (i < blockSizes.size())
            blockSizes[w] = blockSizes[i];
        ++w;
    }
    blockList->resize(w);
    blockTypeIndices.resize(w);
    blockSizes.resize(std::min(blockSizes.size(), w));
    numBlocks = uint32_t(w);
    // Erased from the highest index down so the lower positions stay valid.
    for (auto it = removedTypes.rbegin(); it != removedTypes.rend(); ++it)
        blockTypes.erase(blockTypes.begin() + *it);
    numBlockTypes = uint16_t(blockTypes.size());

    for (auto& block : *blockList) {
        // References to deleted blocks become -1; references past the old count are lowered by the
        // total number deleted.
        for (int* ref : CollectAllRefs(block.get())) {
            if (*ref < 0)
                continue;
            *ref = size_t(*ref) < n ? newIndex[*ref] : *ref - deletedBelow;
        }
    }
    // -1 and null report a general change rather than one replaced block.
    blocksChanged(-1, nullptr);
}

void NiHeader::DeleteBlocksOfType(const std::string& typeName, bool keepReferenced) {
    if (!blockList)
        return;
    const auto it = std::find_if(blockTypes.begin(), blockTypes.end(),
                                 [&](const NiSizedString& t) { return t.Text() == typeName; });
    if (it == blockTypes.end())
        return;
    const uint16_t t = uint16_t(it - blockTypes.begin());
    const size_t n = numBlocks;
    // Deleted one at a time from the highest id down, a block is referenced at
    // its turn by any block not deleted before it; counting references once
    // and dropping those of each deleted block gives the same set in one pass.
    std::vector<size_t> referrers(n, 0);
    // Every child reference in the file is counted once.
    if (keepReferenced) {
        for (const auto& block : *blockList)
            for (const int target : ChildTargets(block.get()))
                ++referrers[target];
    }
    std::vector<int> doomed;
    // Highest id first: if block 5 of the type is referenced only by block 7 of the same type, 7
    // is doomed first, its references drop 5's count to zero, and 5 goes too.
    for (size_t id = std::min(blockTypeIndices.size(), n); id-- > 0;) {
        if (blockTypeIndices[id] != t || referrers[id] > 0)
            continue;
        doomed.push_back(int(id));
        if (keepReferenced)
            for (const int target : ChildTargets((*blockList)[id].get()))
                --referrers[target];
    }
    DeleteBlocks(doomed);
}

// Only child references that name an existing block; a block naming one target twice lists it
// twice, matching the counting in both callers.
std::vector<int> NiHeader::ChildTargets(NiObject* block) const {
    std::vector<int> targets;
    if (!block)
        return targets;
    std::set<int*> refs;
    block->CollectChildRefs(refs, version);
    for (const int* ref : refs)
        if (*ref >= 0 && uint32_t(*ref) < numBlocks)
            targets.push_back(*ref);
    return targets;
}

// Only child references count; a block named only by pointers is unreferenced here.
bool NiHeader::IsBlockReferenced(int id) const {
    if (id == -1 || !blockList)
        return false;
    for (const auto& block : *blockList) {
        std::set<int*> refs;
        if (block)
            block->CollectChildRefs(refs, version);
        for (const int* ref : refs)
            if (*ref == id)
                return true;
    }
    return false;
}

void NiHeader::DeleteUnreferencedBlocks(int rootId, bool* deleted) {
    if (rootId == -1 || !blockList)
        return;
    // Deleting the lowest unreferenced block and starting over ends with the
    // largest set of blocks in which every block but the root is a child of
    // one of them; reference counting finds the same set in one pass.
    const size_t n = numBlocks;
    std::vector<std::vector<int>> targets(n);
    std::vector<size_t> referrers(n, 0);
    // targets is kept per block so a deleted block can release its children without another walk.
    for (size_t i = 0; i < n; ++i) {
        targets[i] = ChildTargets((*blockList)[i].get());
        for (const int target : targets[i])
            ++referrers[target];
    }
    std::vector<bool> doomed(n, false);
    std::vector<int> pending;
    for (size_t i = 0; i < n; ++i)
        if (referrers[i] == 0 && int(i) != rootId)
            pending.push_back(int(i));
    bool any = false;
    // Worklist: each doomed block releases its children, and a child left with no referrer joins.
    // Root 0 naming 1, and 2 naming 3: 2 is doomed, then 3. Blocks 4 and 5 naming each other keep
    // each other.
    while (!pending.empty()) {
        const int id = pending.back();
        pending.pop_back();
        doomed[id] = true;
        any = true;
        for (const int target : targets[id])
            if (--referrers[target] == 0 && target != rootId && !doomed[target])
                pending.push_back(target);
    }
    if (!any)
        return;
    DeleteMarked(doomed);
    // deleted is only ever set to true, never reset.
    if (deleted)
        *deleted = true;
}

void NiHeader::SwapBlocks(uint32_t a, uint32_t b) {
    if (!blockList || a == 0xFFFFFFFF || b == 0xFFFFFFFF || a >= numBlocks || b >= numBlocks || a == b)
        return;
    // Type index and size travel with the block; then every reference to a or b is exchanged.
    std::swap(blockTypeIndices[a], blockTypeIndices[b]);
    if (a < blockSizes.size() && b < blockSizes.size())
        std::swap(blockSizes[a], blockSizes[b]);
    std::swap((*blockList)[a], (*blockList)[b]);
    for (auto& block : *blockList)
        SwapRefs(block.get(), int(a), int(b));
}

// newPos[i] is the new position of block i and must cover the whole list; sizes keeps the size
// table's own length.
void NiHeader::ApplyPermutation(const std::vector<int>& newPos) {
    const size_t n = newPos.size();
    NiBlockList blocks(n);
    std::vector<uint16_t> types(n);
    std::vector<uint32_t> sizes(blockSizes.size());
    for (size_t i = 0; i < n; ++i) {
        blocks[newPos[i]] = std::move((*blockList)[i]);
        types[newPos[i]] = blockTypeIndices[i];
        if (i < sizes.size())
            sizes[newPos[i]] = blockSizes[i];
    }
    *blockList = std::move(blocks);
    blockTypeIndices = std::move(types);
    blockSizes = std::move(sizes);
    // Negative and out-of-range references are left as they are.
    for (auto& block : *blockList)
        for (int* ref : CollectAllRefs(block.get()))
            if (*ref >= 0 && size_t(*ref) < n)
                *ref = newPos[*ref];
}

// Expects order sorted by id: ids must be distinct and in range, and the size table must have one
// entry per block.
bool NiHeader::ReorderIsPermutation(const std::vector<std::pair<int, int>>& order) const {
    for (size_t j = 0; j < order.size(); ++j) {
        if (order[j].first < 0 || uint32_t(order[j].first) >= numBlocks)
            return false;
        if (j > 0 && order[j].first == order[j - 1].first)
            return false;
    }
    return blockSizes.size() == numBlocks;
}

// Each pair is a block id and its target; sorted by id, then pairs with id -1 are dropped.
void NiHeader::ReorderBlocks(std::vector<std::pair<int, int>>& order) {
    if (!blockList)
        return;
    std::sort(order.begin(), order.end());
    std::erase_if(order, [](const std::pair<int, int>& p) { return p.first == -1; });
    const size_t n = order.size();
    if (n == 0)
        return;

    if (!ReorderIsPermutation(order)) {
        // Ids that repeat or lie outside the list make some of the swaps do
        // nothing; only the literal bubble passes give that result.
        for (size_t i = 0; i + 1 < n; ++i) {
            bool exchanged = false;
            for (size_t j = 0; j + 1 < n - i; ++j) {
                if (order[j].second > order[j + 1].second) {
                    std::swap(order[j].second, order[j + 1].second);
                    // Each exchange of targets moves the two blocks with them, through SwapBlocks
                    // and its reference rewrite.
                    SwapBlocks(uint32_t(order[j].first), uint32_t(order[j + 1].first));
                    exchanged = true;
                }
            }
            if (!exchanged)
                break;
        }
        return;
    }

    // The bubble passes sort the targets stably, each block travelling with
    // its target over the sorted ids: apply that permutation once.
    std::vector<size_t> rank(n);
    std::iota(rank.begin(), rank.end(), 0);
    // Stable, so equal targets keep their id order, as the bubble passes would.
    std::stable_sort(rank.begin(), rank.end(),
                     [&](size_t a, size_t b) { return order[a].second < order[b].second; });
    std::vector<int> newPos(numBlocks);
    std::iota(newPos.begin(), newPos.end(), 0);
    std::vector<int> targets(n);
    for (size_t k = 0; k < n; ++k) {
        // The k-th sorted id receives the block with the k-th target: for {(2,9), (5,1), (7,4)}
        // block 5 moves to 2, 7 to 5 and 2 to 7.
        newPos[order[rank[k]].first] = order[k].first;
        targets[k] = order[rank[k]].second;
    }
    // Targets end sorted, as the bubble passes leave them.
    for (size_t k = 0; k < n; ++k)
        order[k].second = targets[k];
    ApplyPermutation(newPos);
}

// ---------------------------------------------------------------- strings

int NiHeader::FindString(const std::string& text) const {
    // Linear search; the first equal entry wins.
    for (size_t i = 0; i < strings.size(); ++i)
        if (strings[i].Text() == text)
            return int(i);
    return -1;
}

int NiHeader::FindOrAddString(const std::string& text, bool addEmpty) {
    const int found = FindString(text);
    if (found != -1)
        return found;
    // Empty text is added only on request; otherwise the result is -1.
    if (text.empty() && !addEmpty)
        return -1;
    strings.emplace_back(text);
    numStrings = uint32_t(strings.size());
    return int(strings.size()) - 1;
}

std::string NiHeader::GetString(int index) const {
    if (index < 0 || uint32_t(index) >= numStrings || size_t(index) >= strings.size())
        return {};
    return strings[index].GetString();
}

void NiHeader::SetString(int index, const std::string& text) {
    if (index >= 0 && uint32_t(index) < numStrings && size_t(index) < strings.size())
        strings[index].SetString(text);
}

void NiHeader::ClearStrings() {
    strings.clear();
    numStrings = 0;
    maxStringLength = 0;
}

void NiHeader::UpdateMaxStringLength() {
    // Length in bytes of the longest table entry, 0 for an empty table.
    maxStringLength = 0;
    for (const auto& s : strings)
        maxStringLength = std::max(maxStringLength, uint32_t(s.Length()));
}

void NiHeader::FillStringHandles() {
    if (!blockList || !version.AtLeast(NiVersion::V20_1_0_1))
        return;
    for (auto& block : *blockList) {
        std::vector<NiStringHandle*> handles;
        if (block)
            block->CollectStringRefs(handles, version);
        for (NiStringHandle* h : handles) {
            int32_t idx = h->GetIndex();
            // Some exporters count past the table; one reduction brings them back.
            if (idx != -1 && uint32_t(idx) >= numStrings) {
                // One subtraction only: with 10 strings, index 12 becomes 2, while 25 becomes 15,
                // still outside, and gets empty text.
                idx = int32_t(uint32_t(idx) - numStrings);
                h->SetIndex(idx);
            }
            h->SetString(GetString(idx));
        }
    }
}

void NiHeader::RebuildStringTable(bool keepExisting) {
    // With keepExisting the table is kept and only text not yet in it is appended.
    if (!keepExisting)
        ClearStrings();
    if (!blockList || !version.AtLeast(NiVersion::V20_1_0_1))
        return;
    std::unordered_map<std::string, int> first;
    // emplace keeps the first index of a text that appears twice.
    for (size_t i = 0; i < strings.size(); ++i)
        first.emplace(strings[i].Text(), int(i));
    for (auto& block : *blockList) {
        std::vector<NiStringHandle*> handles;
        if (block)
            block->CollectStringRefs(handles, version);
        for (NiStringHandle* h : handles) {
            const std::string& text = h->Text();
            // A handle without a string keeps none, even once an empty entry
            // stands in the table: otherwise a second save would give it one.
            if (text.empty() && h->GetIndex() == -1)
                continue;
            int index;
            if (const auto it = first.find(text); it != first.end()) {
                index = it->second;
            } else {
                // Adds even empty text, since handles with an index keep one.
                index = FindOrAddString(text, true);
                first.emplace(text, index);
            }
            h->SetIndex(index);
        }
    }
    // Recomputed over the whole table, including entries no handle uses any more.
    UpdateMaxStringLength();
}
