#pragma once

// Comparing a real mesh with the same mesh loaded and saved again.

#include "NifDocument.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fixture {

// The texts of every string handle of every block, in block and field order.
inline std::vector<std::string> HandleTexts(NifDocument& doc) {
    std::vector<std::string> texts;
    for (auto& block : doc.GetBlocks()) {
        std::vector<NiStringHandle*> handles;
        block->CollectStringRefs(handles, doc.GetHeader().Version());
        for (const NiStringHandle* h : handles)
            texts.push_back(h->GetString());
    }
    return texts;
}

// Every block written with its string handles numbered by text alone, so
// that two files which order their string tables differently compare equal.
inline std::vector<std::string> BlocksByText(NifDocument& doc) {
    std::set<std::string> all;
    for (const auto& text : HandleTexts(doc))
        all.insert(text);
    std::map<std::string, int> number;
    for (const auto& text : all)
        number.emplace(text, int(number.size()));
    std::vector<std::string> out;
    NiFileVersion v = doc.GetHeader().Version();
    for (auto& block : doc.GetBlocks()) {
        std::vector<NiStringHandle*> handles;
        block->CollectStringRefs(handles, v);
        for (NiStringHandle* h : handles)
            h->SetIndex(h->GetIndex() == -1 && h->GetString().empty() ? -1 : number[h->GetString()]);
        std::string bytes;
        NiBlockStream s(&bytes, &v);
        block->Write(s);
        out.push_back(bytes);
    }
    return out;
}

// `saved` is `original` written again unchanged: byte for byte, except that a
// document without raw blocks rebuilds its string table before saving, in the
// order in which the blocks use the strings and without strings that no block
// uses. Then the blocks are the same but for the string numbers: the same
// texts in the same handles, every other byte equal.
inline ::testing::AssertionResult SameMesh(const std::string& original, const std::string& saved) {
    if (saved == original)
        return ::testing::AssertionSuccess();
    NifDocument before;
    NifDocument after;
    if (before.LoadFromBytes(original) != 0 || after.LoadFromBytes(saved) != 0)
        return ::testing::AssertionFailure() << "bytes differ, and one of the files does not load";
    if (before.HasUnknownBlocks())
        return ::testing::AssertionFailure() << "bytes differ although raw blocks keep the string table";
    if (HandleTexts(before) != HandleTexts(after))
        return ::testing::AssertionFailure() << "the blocks name other strings";
    const std::vector<std::string> a = BlocksByText(before);
    const std::vector<std::string> b = BlocksByText(after);
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "the block count differs";
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] || before.GetHeader().GetTypeNameOfBlock(int(i)) != after.GetHeader().GetTypeNameOfBlock(int(i)))
            return ::testing::AssertionFailure() << "block " << i << " differs";
    return ::testing::AssertionSuccess();
}

} // namespace fixture
