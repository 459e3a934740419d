#pragma once

// Reading and writing single blocks in tests.

#include "NiObject.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace fixture {

inline NiFileVersion Version(uint32_t file, uint32_t user, uint32_t stream) {
    NiFileVersion v;
    v.SetFileVersion(file);
    v.SetUserVersion(user);
    v.SetStreamVersion(stream);
    return v;
}

// Skyrim's file version with the given stream version (83 classic, 100 Special Edition).
inline NiFileVersion Skyrim(uint32_t stream, uint32_t user = 12) {
    return Version(NiVersion::V20_2_0_7, user, stream);
}

inline std::string Write(NiObject& block, NiFileVersion v) {
    std::string out;
    NiBlockStream s(&out, &v);
    block.Write(s);
    return out;
}

// Reads a T from bytes that must hold exactly one block of it.
template <class T> std::unique_ptr<T> Read(const std::string& bytes, NiFileVersion v) {
    auto block = std::make_unique<T>();
    NiBlockStream s(bytes.data(), bytes.size(), &v);
    block->Read(s);
    EXPECT_FALSE(s.Failed()) << T::BlockTypeName << ": read past the bytes";
    EXPECT_EQ(s.Tell(), bytes.size()) << T::BlockTypeName << ": bytes left over";
    return block;
}

// Reads the bytes and writes them back unchanged.
template <class T> std::unique_ptr<T> RoundTrip(const std::string& bytes, NiFileVersion v) {
    auto block = Read<T>(bytes, v);
    EXPECT_EQ(Write(*block, v), bytes) << T::BlockTypeName << ": written differently";
    return block;
}

inline std::set<int*> ChildRefs(NiObject& b, const NiFileVersion& v) {
    std::set<int*> refs;
    b.CollectChildRefs(refs, v);
    return refs;
}

inline std::set<int*> PointerRefs(NiObject& b, const NiFileVersion& v) {
    std::set<int*> refs;
    b.CollectPointerRefs(refs, v);
    return refs;
}

inline std::vector<NiStringHandle*> StringRefs(NiObject& b, const NiFileVersion& v) {
    std::vector<NiStringHandle*> refs;
    b.CollectStringRefs(refs, v);
    return refs;
}

} // namespace fixture
