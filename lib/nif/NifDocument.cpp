#include "NifDocument.hpp"

#include "FileOutput.hpp"
#include "GeometryData.hpp"
#include "NiFactory.hpp"
#include "Nodes.hpp"
#include "PackedShapes.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <string_view>

NifDocument::NifDocument() {
    header.SetBlocksChangedHandler([this](int id, const NiObject* old) { OnBlocksChanged(id, old); });
}

void NifDocument::OnBlocksChanged(int id, const NiObject* old) {
    // Shapes point only at geometry data: unless data came or went, only the
    // block now at id can need its pointer, and a conversion replaces
    // thousands of shapes one by one.
    if (id < 0 || dynamic_cast<const NiGeometryData*>(old) || header.GetBlock<NiGeometryData>(id))
        ResolveGeometryData();
    else
        ResolveGeometryData(blocks[id].get());
}

void NifDocument::Clear() {
    loaded = false;
    hasUnknownBlocks = false;
    prefixDataFolder = false;
    blocks.clear();
    header.Clear();
}

void NifDocument::Reset() {
    Clear();
    // The header reads some fields only for some versions and never turns its
    // validity off, so only a new one owes nothing to an earlier file.
    header = NiHeader();
}

int NifDocument::FailLoad() {
    // Nothing of a rejected file stays, its version record included, so a
    // caller testing the version refuses it.
    Reset();
    return 1;
}

int NifDocument::LoadFromPath(const std::string& path, const NifLoadOptions& options) {
    // One read of the whole file; anything but a regular file is not a mesh.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return FailLoad();
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream file(path, std::ios::binary);
    if (ec || !file.is_open())
        return FailLoad();
    std::string bytes;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        FailLoad();
        throw;
    } catch (const std::exception&) {
        return FailLoad();
    }
    if (!file.read(bytes.data(), std::streamsize(size)))
        return FailLoad();
    return LoadFromBytes(bytes, options);
}

int NifDocument::LoadFromStream(std::istream& stream, const NifLoadOptions& options) {
    if (!stream.good())
        return FailLoad();
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        FailLoad();
        throw;
    } catch (const std::exception&) {
        return FailLoad();
    }
    if (stream.bad())
        return FailLoad();
    return LoadFromBytes(bytes, options);
}

namespace {

// Where a footer at `at` ends: at least one root, each root -1 or a block
// index. Nothing when none fits there.
std::optional<uint64_t> FooterEnd(const std::string& bytes, uint64_t at, uint32_t numBlocks) {
    if (at > bytes.size() || bytes.size() - at < 4)
        return std::nullopt;
    uint32_t roots = 0;
    std::memcpy(&roots, bytes.data() + at, 4);
    if (roots == 0 || (bytes.size() - at - 4) / 4 < roots)
        return std::nullopt;
    for (uint32_t r = 0; r < roots; ++r) {
        int32_t root = 0;
        std::memcpy(&root, bytes.data() + at + 4 + 4 * uint64_t(r), 4);
        if (root != -1 && (root < 0 || uint32_t(root) >= numBlocks))
            return std::nullopt;
    }
    return at + 4 + 4 * uint64_t(roots);
}

// A typed block read from [begin, end); null when its read fails. `end` may
// be the file's end, and then `consumed` tells where the block ended.
std::unique_ptr<NiObject> ReadTyped(NiFactory& factory, const std::string& bytes, NiFileVersion* version,
                                    size_t begin, size_t end, size_t& consumed) {
    NiBlockStream stream(bytes.data(), bytes.size(), version);
    stream.SetWindow(begin, end);
    try {
        auto block = factory.CreateFromStream(stream);
        consumed = stream.Tell();
        return stream.Failed() ? nullptr : std::move(block);
    } catch (const std::bad_alloc&) {
        // Not a fault of the block: a raw copy would change the output.
        throw;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// True when every reference the block holds is -1 or a block index, and
// every string handle -1 or an entry of the table.
bool NamesOnlyWhatExists(NiObject& block, const NiHeader& header) {
    std::set<int*> refs;
    std::vector<NiStringHandle*> handles;
    block.CollectRefs(header.Version(), {&refs, &refs, &handles});
    const auto inRange = [](int index, int count) { return index == -1 || (index >= 0 && index < count); };
    return std::all_of(refs.begin(), refs.end(),
                       [&](const int* ref) { return inRange(*ref, int(header.GetNumBlocks())); }) &&
           std::all_of(handles.begin(), handles.end(), [&](const NiStringHandle* handle) {
               return inRange(handle->GetIndex(), header.GetNumStringEntries());
           });
}

// True when the block writes back exactly the bytes it was read from, and
// names only what exists: the load repairs a string name past the table,
// which would save the block changed.
bool SavesAsRead(NiObject& block, std::string_view read, NiHeader& header) {
    if (!NamesOnlyWhatExists(block, header))
        return false;
    std::string written;
    NiBlockStream stream(&written, header.GetVersion());
    block.Write(stream);
    return written == read;
}

} // namespace

bool NifDocument::ReadBlocks(const std::string& bytes, size_t begin) {
    const uint32_t n = header.GetNumBlocks();
    // Without blocks there is no table to doubt (and an empty file's own
    // footer names block 0).
    if (n == 0)
        return true;
    uint64_t sizesEnd = begin;
    for (uint32_t i = 0; i < n; ++i)
        sizesEnd += header.GetBlockSize(i);
    const std::optional<uint64_t> footerEnd = FooterEnd(bytes, sizesEnd, n);
    const bool sizesCloseFile = footerEnd == bytes.size();
    // Bytes after the footer pass for stale ones only behind a typed last
    // block, whose layout vouches for where it ends: behind a raw one they
    // may be its own tail, cut off by a lowered size.
    const bool lastTyped = BlockFactoryRegistry::Instance().Find(header.GetTypeNameOfBlock(int(n - 1))) != nullptr;
    if ((sizesCloseFile || (footerEnd && lastTyped)) && ReadBlocksBySize(bytes, begin, false))
        return true;
    if (ReadBlocksByLayout(bytes, begin))
        return true;
    return sizesCloseFile && ReadBlocksBySize(bytes, begin, true);
}

bool NifDocument::ReadBlocksBySize(const std::string& bytes, size_t begin, bool tableInDoubt) {
    // Every block starts where the size table says, so a block that is read
    // wrongly can never shift the ones after it.
    BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    bool raw = false;
    for (uint32_t i = 0; i < blocks.size(); ++i) {
        const size_t end = begin + header.GetBlockSize(i);
        blocks[i] = nullptr;
        if (const auto factory = registry.Find(header.GetTypeNameOfBlock(int(i)))) {
            size_t consumed = 0;
            auto block = ReadTyped(*factory, bytes, header.GetVersion(), begin, end, consumed);
            const bool exact = block && consumed == end;
            // A typed block that does not fill its window exactly is the one
            // sign of a damaged table; real files never show it.
            if (!exact && !tableInDoubt)
                return false;
            // From a doubted table, misplaced bytes can read as a block by
            // chance and then be saved changed; raw, they cannot.
            const std::string_view window = std::string_view(bytes).substr(begin, end - begin);
            if (exact && (!tableInDoubt || SavesAsRead(*block, window, header)))
                blocks[i] = std::move(block);
        }
        if (!blocks[i]) {
            // Unknown type, or bytes this library does not take as the file
            // holds them: keep them exactly.
            NiBlockStream stream(bytes.data(), bytes.size(), header.GetVersion());
            stream.SetWindow(begin, end);
            blocks[i] = std::make_unique<NiUnknown>(stream, uint32_t(end - begin));
            raw = true;
        }
        begin = end;
    }
    hasUnknownBlocks = raw;
    return true;
}

bool NifDocument::ReadBlocksByLayout(const std::string& bytes, size_t begin) {
    // Each block ends where its own layout says. A block of unknown type, one
    // that does not read, or blocks that do not end at a footer closing the
    // file make this reading fail; nothing is kept raw, so no block can be
    // saved with fewer bytes than it held.
    BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    for (uint32_t i = 0; i < blocks.size(); ++i) {
        const auto factory = registry.Find(header.GetTypeNameOfBlock(int(i)));
        if (!factory)
            return false;
        blocks[i] = ReadTyped(*factory, bytes, header.GetVersion(), begin, bytes.size(), begin);
        // Bytes that the damage moved can read as a block by chance, but then
        // rarely name only blocks and strings that exist.
        if (!blocks[i] || !NamesOnlyWhatExists(*blocks[i], header))
            return false;
    }
    return FooterEnd(bytes, begin, header.GetNumBlocks()) == bytes.size();
}

int NifDocument::LoadFromBytes(const std::string& bytes, const NifLoadOptions& options) {
    Reset();
    prefixDataFolder = options.prefixDataFolder;
    try {
        NiBlockStream stream(bytes.data(), bytes.size(), header.GetVersion());
        header.Read(stream);
        if (!header.IsValid())
            return FailLoad();
        const NiFileVersion& v = header.Version();
        if (v.GetFileVersion() < NiVersion::V20_2_0_7 || (v.GetUserVersion() != 11 && v.GetUserVersion() != 12)) {
            Clear();
            return 2;
        }

        const uint32_t n = header.GetNumBlocks();
        for (uint32_t i = 0; i < n; ++i)
            if (header.GetBlockTypeIndex(int(i)) >= header.GetBlockTypes().size())
                return FailLoad();
        blocks.resize(n);
        if (!ReadBlocks(bytes, stream.Tell()))
            return FailLoad();
        header.SetBlockList(&blocks);
        if (!FinishLoad())
            return FailLoad();
    } catch (const std::bad_alloc&) {
        FailLoad();
        throw;
    } catch (const std::exception&) {
        return FailLoad();
    }
    loaded = true;
    return 0;
}

bool NifDocument::FinishLoad() {
    header.FillStringHandles();
    ResolveGeometryData();
    TrimTexturePaths();
    TakePackedVertices();
    return RemoveInvalidTriangles();
}

bool NifDocument::PartitionsCarryVertices() const {
    return header.Version().GetUserVersion() > 11 && header.Version().GetStreamVersion() == 100;
}

NiSkinPartition* NifDocument::FindPartition(NiShape* shape) const {
    const auto* skin = header.GetBlock<NiSkinInstance>(shape->GetSkinInstanceRef());
    return skin ? header.GetBlock<NiSkinPartition>(skin->skinPartition.index) : nullptr;
}

void NifDocument::TakePackedVertices() {
    for (NiShape* s : CollectShapes()) {
        auto* shape = dynamic_cast<BSTriShape*>(s);
        if (!shape)
            continue;
        // Only a shape flagged skinned leaves its geometry to the partition;
        // one that is not writes its own, which the partition must not replace.
        NiSkinPartition* partition = PartitionsCarryVertices() && shape->IsSkinned() ? FindPartition(shape) : nullptr;
        if (partition) {
            shape->SetVertexData(partition->GetVertexData());
            shape->SetTriangles(partition->GetAllTriangles());
        }
        // A dynamic shape's positions live in its dynamic array, skinned or
        // not: without them the save would rebuild that array from nothing.
        if (auto* dynamic = dynamic_cast<BSDynamicTriShape*>(shape))
            dynamic->TakeDynamicPositions();
    }
}

void NifDocument::ResolveGeometryData() {
    for (auto& block : blocks)
        ResolveGeometryData(block.get());
}

void NifDocument::ResolveGeometryData(NiObject* block) {
    auto* shape = dynamic_cast<NiGeometry*>(block);
    if (!shape)
        return;
    shape->SetGeometryData(nullptr);
    if (NiGeometryData* data = header.GetBlock<NiGeometryData>(shape->GetDataRef()))
        shape->SetGeometryData(data);
}

bool NifDocument::RemoveInvalidTriangles() {
    std::vector<Triangle> triangles;
    for (auto& block : blocks) {
        auto* shape = dynamic_cast<NiShape*>(block.get());
        if (!shape)
            continue;
        // Strip points are the strips' triangles: an out-of-range one goes as well.
        auto* strips = dynamic_cast<NiTriStripsData*>(shape->GetGeometryData());
        if (strips && !strips->RemoveInvalidPoints())
            return false;
        triangles.clear();
        if (!shape->GetTriangles(triangles))
            continue;
        const uint16_t n = shape->GetNumVertices();
        std::erase_if(triangles, [n](const Triangle& t) { return t.i0 >= n || t.i1 >= n || t.i2 >= n; });
        shape->SetTriangles(triangles);
    }
    return true;
}

void NifDocument::PrepareSave() {
    for (NiShape* s : CollectShapes()) {
        auto* shape = dynamic_cast<BSTriShape*>(s);
        if (!shape)
            continue;
        if (auto* dynamic = dynamic_cast<BSDynamicTriShape*>(shape))
            dynamic->CalcDynamicData();
        shape->CalcDataSizes(header.Version());
        // The partition carries the shape's vertices in this layout.
        if (NiSkinPartition* partition = PartitionsCarryVertices() ? FindPartition(shape) : nullptr)
            partition->SetVertexData(shape->GetVertexData(), shape->vertexDesc, shape->vertexSize, shape->dataSize);
    }
    // Raw blocks may hold string indices that cannot be renumbered.
    header.RebuildStringTable(hasUnknownBlocks);
}

bool NifDocument::UpdateBoundsAndPrune() {
    // Of several shapes sharing a name only the first is updated, once per occurrence.
    for (const std::string& name : CollectShapeNames())
        if (NiShape* shape = FindBlockByName<NiShape>(name))
            shape->UpdateBounds();
    return PruneUnreferencedBlocks();
}

std::vector<std::string> NifDocument::SaveToPieces(const NifSaveOptions& options) {
    header.SetBlockList(&blocks);
    PrepareSave();
    if (options.updateBounds)
        UpdateBoundsAndPrune();
    if (options.sortBlocks)
        PrettySortBlocks();

    // One piece per block: no piece ever grows by copying the whole file, so
    // the save needs the output's size once, not three times.
    std::vector<std::string> pieces(1);
    std::string head;
    NiBlockStream headerStream(&head, header.GetVersion());
    header.Write(headerStream);
    std::vector<uint32_t> sizes(header.GetNumBlocks());
    for (size_t i = 0; i < sizes.size() && i < blocks.size(); ++i) {
        std::string& piece = pieces.emplace_back();
        NiBlockStream stream(&piece, header.GetVersion());
        blocks[i]->Write(stream);
        sizes[i] = stream.GetByteCount();
        // A grown piece holds up to twice its bytes; only its own copy is paid here.
        if (piece.capacity() > piece.size() + piece.size() / 8)
            piece.shrink_to_fit();
    }
    NiBlockStream footer(&pieces.emplace_back(), header.GetVersion());
    footer.WriteValue(uint32_t(1));
    footer.WriteValue(uint32_t(0));

    if (header.GetBlockSizeTablePos() != 0) {
        headerStream.Overwrite(header.GetBlockSizeTablePos(), sizes.data(), sizes.size() * sizeof(uint32_t));
        header.ClearBlockSizeTablePos();
    }
    pieces[0] = std::move(head);
    return pieces;
}

std::string NifDocument::SaveToBytes(const NifSaveOptions& options) {
    const std::vector<std::string> pieces = SaveToPieces(options);
    size_t size = 0;
    for (const std::string& piece : pieces)
        size += piece.size();
    std::string out;
    out.reserve(size);
    for (const std::string& piece : pieces)
        out += piece;
    return out;
}

int NifDocument::SaveToStream(std::ostream& stream, const NifSaveOptions& options) {
    if (!stream.good())
        return 1;
    for (const std::string& piece : SaveToPieces(options))
        stream.write(piece.data(), std::streamsize(piece.size()));
    stream.flush();
    return stream.good() ? 0 : 1;
}

int NifDocument::SaveToPath(const std::string& path, const NifSaveOptions& options) {
    // The bytes exist before the output is touched: a failure while building
    // them leaves no trace on disk.
    const FilePieces pieces = SaveToPieces(options);
    return WriteFileReplacing(path, pieces) ? 0 : 1;
}

void NifDocument::CopyFrom(const NifDocument& other) {
    if (loaded)
        Clear();
    loaded = other.loaded;
    hasUnknownBlocks = other.hasUnknownBlocks;
    prefixDataFolder = other.prefixDataFolder;
    header = other.header;
    blocks.clear();
    blocks.reserve(other.blocks.size());
    for (const auto& block : other.blocks)
        blocks.push_back(block ? block->Clone() : nullptr);
    header.SetBlockList(&blocks);
    ResolveGeometryData();
}

int NifDocument::CreateNew(const NiFileVersion& version) {
    Clear();
    header.SetVersion(version);
    header.SetBlockList(&blocks);
    auto root = std::make_unique<NiNode>();
    root->SetName("Scene Root");
    const int id = header.AddBlock(std::move(root));
    loaded = true;
    return id;
}
