/*
 * Defines the root block class and the macros that give each block class its disk operations from
 * a single Fields walk. A class lists its members in disk order in a templated Fields.
 * NI_FIELDS_IMPL or NI_FIELDS_INLINE then make Read run that walk with an NiReader, Write with an
 * NiWriter and CollectRefs with an NiCollector, so all three follow the same field order. The
 * three Collect helpers pass CollectRefs a NiRefSets with only one target filled, so one walk
 * gathers one kind of reference. Blocks live in the header's list as unique_ptr<NiObject>, so the
 * destructor is virtual and Clone is the way to copy one. NiUnknown keeps the raw bytes of a type
 * with no class so that they survive a read and write unchanged.
 */
#pragma once

#include "NiFields.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

// Root of every block class.
class NiObject {
public:
    // Name reported by any class that neither overrides GetBlockTypeName nor inherits an override.
    static constexpr const char* BlockTypeName = "NiUnknown";

    NiObject() = default;
    NiObject(const NiObject&) = default;
    NiObject& operator=(const NiObject&) = default;
    // Virtual so that destroying a unique_ptr<NiObject> in the block list runs the derived
    // destructor; the defaulted copy members are what Clone overrides use through
    // make_unique<Class>(*this).
    virtual ~NiObject() = default;

    virtual const char* GetBlockTypeName() const { return BlockTypeName; }
    // Removes the vertices at the given ascending indices.
    virtual void DeleteVertices(const std::vector<uint16_t>&) {}
    // The defaults read and write nothing; classes built with the field macros override both, and
    // NiUnknown copies raw bytes.
    virtual void Read(NiBlockStream&) {}
    virtual void Write(NiBlockStream&) {}
    // Hands out the addresses of the block's references and string handles
    // that are on disk under version v.
    virtual void CollectRefs(const NiFileVersion&, const NiRefSets&) {}
    // Copies only the NiObject part; classes built with NI_NAMED or NI_BLOCK override it to copy
    // their full type, so a copied block keeps its class.
    virtual std::unique_ptr<NiObject> Clone() const { return std::make_unique<NiObject>(*this); }

    // Each helper fills one target of NiRefSets and leaves the others null, so one walk gathers
    // only string handles, only child references or only pointer references.
    void CollectStringRefs(std::vector<NiStringHandle*>& refs, const NiFileVersion& v) {
        CollectRefs(v, {nullptr, nullptr, &refs});
    }
    // Results go into a set of addresses, so a field reached twice is held once, and the caller
    // can renumber references in place by writing through them.
    void CollectChildRefs(std::set<int*>& refs, const NiFileVersion& v) { CollectRefs(v, {&refs, nullptr, nullptr}); }
    void CollectPointerRefs(std::set<int*>& refs, const NiFileVersion& v) { CollectRefs(v, {nullptr, &refs, nullptr}); }

    // True for T and for any class derived from it, since the test is a dynamic_cast.
    template <class T> bool HasType() const { return dynamic_cast<const T*>(this) != nullptr; }

    // The empty base of every field walk.
    template <class IO> void Fields(IO&) {}

protected:
    // Byte size of the block's raw data; NiUnknown sets it to its buffer length and reads and
    // writes exactly that many bytes.
    uint32_t rawSize = 0;
};

// Declares the walk-driven operations of a block class; NI_FIELDS_IMPL in the
// family's source file defines them once the class's Fields is written.
#define NI_FIELDS_DECL                                                                                                 \
public:                                                                                                                \
    template <class IO> void Fields(IO& io);                                                                           \
    void Read(NiBlockStream& stream) override;                                                                         \
    void Write(NiBlockStream& stream) override;                                                                        \
    void CollectRefs(const NiFileVersion& version, const NiRefSets& sets) override;

// A block class with a name of its own in files but no fields beyond its base's.
#define NI_NAMED(Class, Name)                                                                                          \
public:                                                                                                                \
    static constexpr const char* BlockTypeName = Name;                                                                 \
    const char* GetBlockTypeName() const override { return BlockTypeName; }                                            \
    std::unique_ptr<NiObject> Clone() const override { return std::make_unique<Class>(*this); }

// A block class with a name of its own in files.
#define NI_BLOCK(Class, Name)                                                                                          \
    NI_FIELDS_DECL                                                                                                     \
    NI_NAMED(Class, Name)

// An abstract base: it has fields but reports NiObject's name.
#define NI_BASE_BLOCK(Class) NI_FIELDS_DECL

// Explicitly instantiates Fields for the three walkers so that classes in other source files can
// call this class's Fields from their own. It then defines Read, Write and CollectRefs by building
// the matching walker and running Fields through it.
#define NI_FIELDS_IMPL(Class)                                                                                          \
    template void Class::Fields(NiReader&);                                                                            \
    template void Class::Fields(NiWriter&);                                                                            \
    template void Class::Fields(NiCollector&);                                                                         \
    void Class::Read(NiBlockStream& stream) {                                                                          \
        NiReader io(stream);                                                                                           \
        Fields(io);                                                                                                    \
    }                                                                                                                  \
    void Class::Write(NiBlockStream& stream) {                                                                         \
        NiWriter io(stream);                                                                                           \
        Fields(io);                                                                                                    \
    }                                                                                                                  \
    void Class::CollectRefs(const NiFileVersion& version, const NiRefSets& sets) {                                     \
        NiCollector io(version, sets);                                                                                 \
        Fields(io);                                                                                                    \
    }

// The walk-driven operations of a class template, defined in its body after
// its inline Fields.
#define NI_FIELDS_INLINE                                                                                               \
public:                                                                                                                \
    void Read(NiBlockStream& stream) override {                                                                        \
        NiReader io(stream);                                                                                           \
        Fields(io);                                                                                                    \
    }                                                                                                                  \
    void Write(NiBlockStream& stream) override {                                                                       \
        NiWriter io(stream);                                                                                           \
        Fields(io);                                                                                                    \
    }                                                                                                                  \
    void CollectRefs(const NiFileVersion& version, const NiRefSets& sets) override {                                   \
        NiCollector io(version, sets);                                                                                 \
        Fields(io);                                                                                                    \
    }

// A block whose type has no class here: its bytes, kept and written back unchanged.
class NiUnknown : public NiObject {
public:
    // Sizes the buffer to size zero-filled bytes and records size in rawSize, which Read and Write
    // use as the byte count.
    explicit NiUnknown(uint32_t size) : data(size) { rawSize = size; }
    // Delegates the sizing, then reads the bytes at once; a size of 0 reads nothing.
    NiUnknown(NiBlockStream& stream, uint32_t size) : NiUnknown(size) { Read(stream); }

    // The empty check skips the stream call for size 0, where data.data() need not point to any
    // storage.
    void Read(NiBlockStream& stream) override {
        if (!data.empty())
            stream.ReadBytes(data.data(), rawSize);
    }
    void Write(NiBlockStream& stream) override {
        if (!data.empty())
            stream.WriteBytes(data.data(), rawSize);
    }
    // Copies the byte buffer together with rawSize.
    std::unique_ptr<NiObject> Clone() const override { return std::make_unique<NiUnknown>(*this); }

    uint32_t GetSize() const { return rawSize; }
    // The raw bytes as read; nothing here parses them.
    const std::vector<char>& GetData() const { return data; }

private:
    std::vector<char> data;
};
