#pragma once

// The three ways a block's field walk is driven. Every block class writes one
// `template <class IO> void Fields(IO& io)` that names its fields in file
// order under their version conditions; reading, writing and the collection
// of references and string handles all run that one walk, so they cannot
// drift apart. The few asymmetries of the format live here, once.

#include "NiBlockStream.hpp"
#include "NiRef.hpp"

#include <algorithm>
#include <set>
#include <type_traits>
#include <vector>

template <class T>
concept NiPlainValue = std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool> && !std::is_pointer_v<T>;

class NiReader {
public:
    static constexpr bool Reading = true;
    static constexpr bool Writing = false;

    explicit NiReader(NiBlockStream& s) : stream(s) {}
    const NiFileVersion& Version() const { return *stream.GetVersion(); }
    NiBlockStream& Stream() { return stream; }

    template <NiPlainValue T> void Value(T& v) { stream.ReadValue(v); }
    // A member wider than its on-disk form: read as Disk, then widened.
    template <NiPlainValue Disk, class T> void As(T& v) {
        Disk d{};
        stream.ReadValue(d);
        v = T(d);
    }

    // `count` plain values moved in one piece; the count is checked against
    // the bytes that remain before anything is allocated.
    template <NiPlainValue T> void Array(std::vector<T>& v, uint64_t count) {
        if (!stream.CheckCount(count, sizeof(T)))
            return;
        v.resize(count);
        stream.ReadBytes(v.data(), count * sizeof(T));
    }

    // `count` records with fields of their own, each at least minSize bytes on disk.
    template <class T, class F> void List(std::vector<T>& v, uint64_t count, size_t minSize, F&& each) {
        if (!stream.CheckCount(count, minSize))
            return;
        v.resize(count);
        for (auto& e : v) {
            if (stream.Failed())
                return;
            each(e);
        }
    }

    void Ref(BlockIndexRefBase& r) { r.Read(stream); }
    void Ptr(BlockIndexRefBase& r) { r.Read(stream); }
    void Refs(RefArray& a) { a.Read(stream); }
    void Ptrs(RefArray& a) { a.Read(stream); }
    void String(NiStringHandle& h) { h.Read(stream); }
    void Sized(NiSizedString& s, int prefixWidth) { s.Read(stream, prefixWidth); }

private:
    NiBlockStream& stream;
};

class NiWriter {
public:
    static constexpr bool Reading = false;
    static constexpr bool Writing = true;

    explicit NiWriter(NiBlockStream& s) : stream(s) {}
    const NiFileVersion& Version() const { return *stream.GetVersion(); }
    NiBlockStream& Stream() { return stream; }

    template <NiPlainValue T> void Value(T& v) { stream.WriteValue(v); }
    template <NiPlainValue Disk, class T> void As(T& v) { stream.WriteValue(Disk(v)); }

    // Writes exactly `count` values, so the stored count and the bytes agree;
    // a list shorter than its count is padded with default values, never read past.
    template <NiPlainValue T> void Array(std::vector<T>& v, uint64_t count) {
        const size_t have = size_t(std::min<uint64_t>(count, v.size()));
        stream.WriteBytes(v.data(), have * sizeof(T));
        for (uint64_t i = have; i < count; ++i)
            stream.WriteValue(T{});
    }

    template <class T, class F> void List(std::vector<T>& v, uint64_t count, size_t, F&& each) {
        for (uint64_t i = 0; i < count; ++i) {
            if (i < v.size()) {
                each(v[size_t(i)]);
            } else {
                T pad{};
                each(pad);
            }
        }
    }

    void Ref(BlockIndexRefBase& r) { r.Write(stream); }
    void Ptr(BlockIndexRefBase& r) { r.Write(stream); }
    void Refs(RefArray& a) { a.Write(stream); }
    void Ptrs(RefArray& a) { a.Write(stream); }
    void String(NiStringHandle& h) { h.Write(stream); }
    void Sized(NiSizedString& s, int prefixWidth) { s.Write(stream, prefixWidth, false); }

private:
    NiBlockStream& stream;
};

// What the collecting hooks hand out: child references (along ownership),
// pointer references (back or across the tree) and string handles, the
// latter in field order without duplicates.
struct NiRefSets {
    std::set<int*>* children = nullptr;
    std::set<int*>* pointers = nullptr;
    std::vector<NiStringHandle*>* strings = nullptr;
};

class NiCollector {
public:
    static constexpr bool Reading = false;
    static constexpr bool Writing = false;

    NiCollector(const NiFileVersion& v, const NiRefSets& s) : version(v), sets(s) {}
    const NiFileVersion& Version() const { return version; }

    template <NiPlainValue T> void Value(T&) {}
    template <NiPlainValue Disk, class T> void As(T&) {}
    template <NiPlainValue T> void Array(std::vector<T>&, uint64_t) {}
    template <class T, class F> void List(std::vector<T>& v, uint64_t, size_t, F&& each) {
        for (auto& e : v)
            each(e);
    }

    void Ref(BlockIndexRefBase& r) {
        if (sets.children)
            sets.children->insert(&r.index);
    }
    void Ptr(BlockIndexRefBase& r) {
        if (sets.pointers)
            sets.pointers->insert(&r.index);
    }
    void Refs(RefArray& a) {
        if (sets.children)
            a.CollectRefs(*sets.children);
    }
    void Ptrs(RefArray& a) {
        if (sets.pointers)
            a.CollectRefs(*sets.pointers);
    }
    void String(NiStringHandle& h) {
        if (sets.strings && std::find(sets.strings->begin(), sets.strings->end(), &h) == sets.strings->end())
            sets.strings->push_back(&h);
    }
    void Sized(NiSizedString&, int) {}

private:
    const NiFileVersion& version;
    NiRefSets sets;
};
