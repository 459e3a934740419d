#pragma once

// Comparing a real mesh with the same mesh loaded and saved again.

#include "NifDocument.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace fixture {

// The string-table entries that some block's handle names, in table order.
inline std::vector<std::string> UsedStrings(NifDocument& doc) {
    const NiHeader& header = doc.GetHeader();
    std::set<int> used;
    for (auto& block : doc.GetBlocks()) {
        std::vector<NiStringHandle*> handles;
        block->CollectStringRefs(handles, header.Version());
        for (const NiStringHandle* h : handles)
            used.insert(h->GetIndex());
    }
    std::vector<std::string> texts;
    for (int i = 0; i < header.GetNumStringEntries(); ++i)
        if (used.count(i))
            texts.push_back(header.GetString(i));
    return texts;
}

// `saved` is `original` written again unchanged: byte for byte, except that
// a document without raw blocks rebuilds its string table before saving, so
// strings of the original that no block uses are not written again. Then
// the new table holds exactly the used strings and the blocks (and footer)
// are the same bytes.
inline ::testing::AssertionResult SameMesh(const std::string& original, const std::string& saved) {
    if (saved == original)
        return ::testing::AssertionSuccess();
    NifDocument doc;
    if (doc.LoadFromBytes(original) != 0)
        return ::testing::AssertionFailure() << "bytes differ; the original does not load";
    const NiHeader& header = doc.GetHeader();
    const std::vector<std::string> used = UsedStrings(doc);
    if (doc.HasUnknownBlocks() || used.size() == size_t(header.GetNumStringEntries()))
        return ::testing::AssertionFailure() << "bytes differ";

    NifDocument back;
    if (back.LoadFromBytes(saved) != 0)
        return ::testing::AssertionFailure() << "the saved file does not load";
    std::vector<std::string> table;
    for (int i = 0; i < back.GetHeader().GetNumStringEntries(); ++i)
        table.push_back(back.GetHeader().GetString(i));
    if (table != used)
        return ::testing::AssertionFailure() << "the rebuilt string table is not the used strings";
    size_t blockBytes = 8; // the footer
    for (uint32_t i = 0; i < header.GetNumBlocks(); ++i)
        blockBytes += header.GetBlockSize(i);
    if (saved.size() < blockBytes || saved.compare(saved.size() - blockBytes, blockBytes, original,
                                                   original.size() - blockBytes, blockBytes) != 0)
        return ::testing::AssertionFailure() << "blocks differ";
    return ::testing::AssertionSuccess();
}

} // namespace fixture
