#pragma once

#include "NiHeader.hpp"

#include <iosfwd>
#include <string>

struct NifLoadOptions {
    // Normalised texture paths also receive the prefix "Data\".
    bool prefixDataFolder = false;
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

    void Clear();

    // 0 loaded; 1 unreadable, not a NIF file or malformed; 2 version refused.
    int LoadFromPath(const std::string& path, const NifLoadOptions& options = {});
    int LoadFromStream(std::istream& stream, const NifLoadOptions& options = {});
    int LoadFromBytes(const std::string& bytes, const NifLoadOptions& options = {});

    // 0 saved; 1 the output could not be written (nothing is left behind).
    int SaveToPath(const std::string& path, const NifSaveOptions& options = {});
    int SaveToStream(std::ostream& stream, const NifSaveOptions& options = {});
    // The whole file as it would be written.
    std::string SaveToBytes(const NifSaveOptions& options = {});

    void CopyFrom(const NifDocument& other);
    // An empty document of the given version with one node, "Scene Root"; returns its index.
    int CreateNew(const NiFileVersion& version);

    void FinishLoad();
    void PrepareSave();
    // Hands every classic shape its data block (null when its reference names none);
    // runs after every change of the block list, so no shape keeps a stale pointer.
    void ResolveGeometryData();
    // Drops every triangle (and triangle-strip point) with a vertex index not below the vertex count.
    void RemoveInvalidTriangles();

private:
    int FailLoad();

    NiHeader header;
    NiBlockList blocks;
    bool loaded = false;
    bool hasUnknownBlocks = false;
    bool prefixDataFolder = false;
};
