#pragma once

#include "NiBlockStream.hpp"

#include <cstdint>
#include <set>
#include <vector>

// A reference to another block: its index in the block list, -1 for none.
struct BlockIndexRefBase {
    int32_t index = -1;

    BlockIndexRefBase() = default;
    // Implicit, so a plain int converts to a reference; SetIndices relies on this to build
    // BlockIndexRef<T> entries from a vector of ints.
    BlockIndexRefBase(int i) : index(i) {}

    int32_t GetIndex() const { return index; }
    void SetIndex(int32_t i) { index = i; }
    void Clear() { index = -1; }
    bool IsEmpty() const { return index == -1; }

    // The index is read and written as a raw 4-byte value with no range check; a bad index shows
    // up only later, for example as GetBlock returning null.
    NiBlockStream& Read(NiBlockStream& stream) { return stream.ReadValue(index); }
    NiBlockStream& Write(NiBlockStream& stream) { return stream.WriteValue(index); }
};

// T documents the class the target should have; reading does not test it.
template <class T> struct BlockIndexRef : BlockIndexRefBase {
    using BlockIndexRefBase::BlockIndexRefBase;
};

// The lists read and write their reference vectors as one run of 4-byte integers, which is correct
// only while a reference is exactly its int32_t index.
static_assert(sizeof(BlockIndexRefBase) == 4);

// Base of every list of block references.
class RefArray {
public:
    virtual void Read(NiBlockStream& stream) = 0;
    virtual void Write(NiBlockStream& stream, int newCount) = 0;
    virtual void Write(NiBlockStream& stream) = 0;
    virtual void AddBlockRef(int index) = 0;
    virtual int GetBlockRef(int pos) const = 0;
    virtual void SetBlockRef(int pos, int index) = 0;
    virtual void RemoveBlockRef(int pos) = 0;
    virtual std::vector<int> GetIndices() const = 0;
    virtual void CollectRefs(std::set<int*>& refs) = 0;
    virtual void SetIndices(const std::vector<int>& indices) = 0;

    int32_t GetCount() const { return count; }
    virtual ~RefArray() = default;

protected:
    RefArray() = default;
    RefArray(const RefArray&) = default;
    RefArray& operator=(const RefArray&) = default;

    // Kept equal to the list's size after each edit; Write with an explicit count sets it first
    // and then resizes the list to match.
    int32_t count = 0;
};

// A list of references with a 32-bit count on disk; writing drops -1 entries.
template <class T> class BlockRefArray : public RefArray {
public:
    BlockRefArray() = default;
    BlockRefArray(const BlockRefArray&) = default;
    BlockRefArray& operator=(const BlockRefArray&) = default;
    // Leaves the source with an empty list.
    BlockRefArray(BlockRefArray&& o) noexcept : RefArray(o), refs(std::move(o.refs)) { o.refs.clear(); }
    BlockRefArray& operator=(BlockRefArray&& o) noexcept {
        count = o.count;
        refs = std::move(o.refs);
        return *this;
    }

    void Read(NiBlockStream& stream) override {
        uint32_t n = 0;
        ReadCount(stream, n);
        ReadElements(stream, n);
    }
    // Drops -1 entries, then forces the list to newCount, cutting extra entries or padding with
    // -1. Example: {3, -1, 5} with newCount 4 becomes {3, 5, -1, -1}, and 4 is written as the
    // count. A negative newCount writes an empty list.
    void Write(NiBlockStream& stream, int newCount) override {
        RemoveInvalid();
        count = newCount < 0 ? 0 : newCount;
        refs.resize(count);
        WriteCount(stream);
        WriteElements(stream);
    }
    // Compacts before writing, so the array itself changes: {3, -1, 5} is written, and kept, as
    // count 2 followed by 3 and 5.
    void Write(NiBlockStream& stream) override {
        RemoveInvalid();
        WriteCount(stream);
        WriteElements(stream);
    }
    void AddBlockRef(int index) override {
        refs.emplace_back(index);
        count = int32_t(refs.size());
    }
    // An out-of-range position reads as -1, the same as an empty reference.
    int GetBlockRef(int pos) const override { return InRange(pos) ? refs[pos].index : -1; }
    void SetBlockRef(int pos, int index) override {
        if (InRange(pos))
            refs[pos].index = index;
    }
    // Later entries move down one position, so positions taken before the call no longer match.
    void RemoveBlockRef(int pos) override {
        if (!InRange(pos))
            return;
        refs.erase(refs.begin() + pos);
        count = int32_t(refs.size());
    }
    std::vector<int> GetIndices() const override {
        std::vector<int> out;
        out.reserve(refs.size());
        for (const auto& r : refs)
            out.push_back(r.index);
        return out;
    }
    // The addresses point into the vector; Read, Write, AddBlockRef, RemoveBlockRef, SetIndices or
    // RemoveInvalid can make them dangle or point at other entries.
    void CollectRefs(std::set<int*>& out) override {
        for (auto& r : refs)
            out.insert(&r.index);
    }
    void SetIndices(const std::vector<int>& indices) override {
        refs.assign(indices.begin(), indices.end());
        count = int32_t(refs.size());
    }

    // Only -1 counts as empty here; other negative indices stay.
    void RemoveInvalid() {
        std::erase_if(refs, [](const BlockIndexRef<T>& r) { return r.index == -1; });
        count = int32_t(refs.size());
    }
    void Clear() {
        refs.clear();
        count = 0;
    }

    std::vector<BlockIndexRef<T>>& Refs() { return refs; }
    const std::vector<BlockIndexRef<T>>& Refs() const { return refs; }

protected:
    virtual void ReadCount(NiBlockStream& stream, uint32_t& n) { stream.ReadValue(n); }
    virtual void WriteCount(NiBlockStream& stream) { stream.WriteValue(uint32_t(count)); }

private:
    bool InRange(int pos) const { return pos >= 0 && size_t(pos) < refs.size(); }
    void ReadElements(NiBlockStream& stream, uint32_t n) {
        // If the stream rejects n elements of 4 bytes, the list keeps its earlier contents and
        // count.
        if (!stream.CheckCount(n, sizeof(int32_t)))
            return;
        refs.resize(n);
        count = int32_t(refs.size());
        // Reads straight into the vector's storage, which the size check on BlockIndexRefBase
        // allows.
        stream.ReadBytes(refs.data(), n * sizeof(int32_t));
    }
    // Writes refs.size() entries, so count must agree with the size first, as both Write methods
    // ensure.
    void WriteElements(NiBlockStream& stream) { stream.WriteBytes(refs.data(), refs.size() * sizeof(int32_t)); }

    std::vector<BlockIndexRef<T>> refs;
};

// A list of references whose count is 16 bits on disk.
template <class T> class BlockRefShortArray : public BlockRefArray<T> {
protected:
    // The 16-bit count is widened, and reading then goes on as for the 32-bit list.
    void ReadCount(NiBlockStream& stream, uint32_t& n) override {
        uint16_t n16 = 0;
        stream.ReadValue(n16);
        n = n16;
    }
    void WriteCount(NiBlockStream& stream) override {
        // More than 65535 references cannot be counted in 16 bits: keep the
        // count and the references written in agreement.
        if (this->count > 0xFFFF) {
            // Entries past the first 65535 are removed from the list itself and not only from the
            // output: 70000 references become 65535.
            this->Refs().resize(0xFFFF);
            this->count = 0xFFFF;
        }
        stream.WriteValue(uint16_t(this->count));
    }
};

// A block's reference to a header string; before 20.1.0.1 the text stands in place.
struct NiStringHandle {
    int32_t index = -1;
    NiSizedString text;

    // Only the form that applies to the stream's version is read; the other field keeps whatever
    // it held before.
    void Read(NiBlockStream& stream) {
        if (stream.GetVersion()->AtLeast(NiVersion::V20_1_0_1))
            stream.ReadValue(index);
        else
            text.Read(stream, 4);
    }
    void Write(NiBlockStream& stream) {
        if (stream.GetVersion()->AtLeast(NiVersion::V20_1_0_1))
            stream.WriteValue(index);
        else
            text.Write(stream, 4, false);
    }

    std::string GetString() const { return text.GetString(); }
    const std::string& Text() const { return text.Text(); }
    void SetString(const std::string& s) { text.SetString(s); }
    int32_t GetIndex() const { return index; }
    // Returns the handle so that calls can be chained.
    NiStringHandle& SetIndex(int32_t i) {
        index = i;
        return *this;
    }
    // Resets both forms, so the handle is empty under any version.
    void Clear() {
        index = -1;
        text.Clear();
    }
};
