#pragma once

// Table rows and reference checks shared by the Havok block tests.

#include "BlockTest.hpp"
#include "NifBytes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace havok {

using Build = std::function<fixture::Bytes(const NiFileVersion&)>;

// One block of one class, its bytes built for the layout at hand.
struct Case {
    std::string name;
    std::function<std::unique_ptr<NiObject>(const std::string&, const NiFileVersion&)> roundTrip;
    Build bytes;
};

template <class T> Case Row(Build bytes, std::string detail = "") {
    return {T::BlockTypeName + detail,
            [](const std::string& s, const NiFileVersion& v) -> std::unique_ptr<NiObject> {
                return fixture::RoundTrip<T>(s, v);
            },
            std::move(bytes)};
}

// Every case under every layout: read exactly, written back unchanged, and by a clone too.
inline void RoundTripAll(const std::vector<Case>& cases, const std::vector<NiFileVersion>& layouts) {
    for (const NiFileVersion& v : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " under " + v.GetInfoText());
            const fixture::Bytes bytes = c.bytes(v);
            const auto block = c.roundTrip(bytes, v);
            EXPECT_EQ(fixture::Write(*block->Clone(), v), bytes.str()) << "clone differs";
        }
    }
}

inline std::set<int*> Of(std::initializer_list<BlockIndexRefBase*> refs, std::initializer_list<RefArray*> arrays = {}) {
    std::set<int*> out;
    for (auto* r : refs)
        out.insert(&r->index);
    for (auto* a : arrays)
        a->CollectRefs(out);
    return out;
}

struct Hooks {
    NiObject* block;
    std::set<int*> children;
    std::set<int*> pointers;
    std::vector<NiStringHandle*> strings;
};

inline void ExpectHooks(const std::vector<Hooks>& expected, const NiFileVersion& v) {
    for (const Hooks& e : expected) {
        SCOPED_TRACE(e.block->GetBlockTypeName());
        EXPECT_EQ(fixture::ChildRefs(*e.block, v), e.children);
        EXPECT_EQ(fixture::PointerRefs(*e.block, v), e.pointers);
        EXPECT_EQ(fixture::StringRefs(*e.block, v), e.strings);
    }
}

} // namespace havok
