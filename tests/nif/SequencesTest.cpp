/*
 * Builds sequence blocks byte by byte with the fixture's Bytes builder, then checks that
 * NiSequence, NiControllerSequence and NiControllerManager read those bytes and write them back
 * unchanged. SequencePart gives the shared prefix with one controlled block.
 * ControllerSequencePart extends that prefix up to the accumulation root name, so each case
 * appends only its notes tail. The other tests check decoded field values, check that a block
 * count larger than the data fails the read, and check which fields each block lists in its three
 * hook groups.
 */
#include "Sequences.hpp"
#include "BlockChecks.hpp"
#include "PartBytes.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

// Name 1, one controlled block (interpolator 2, controller 3, priority 4,
// strings 5 to 9), array grow-by 1.
Bytes SequencePart() { return Bytes().i32(1).u32(1).u32(1).i32(2).i32(3).u8(4).i32(5).i32(6).i32(7).i32(8).i32(9); }

// The controller-sequence fields up to the accumulation root name 11.
Bytes ControllerSequencePart() { return SequencePart().f32(0.5f).i32(10).u32(2).f32(1).floats({0, 3}).i32(0).i32(11); }

// The notes tail depends on the stream. Streams 83 and 100 hold a u16 count and that many
// references, streams 24, 25 and 28 hold one reference, and stream 20 holds nothing. The seven
// cases cover each form, including an empty list and a null reference of -1.
TEST(Sequences, ControllerSequenceLayoutsRoundTrip) {
    struct Case {
        const char* name;
        uint32_t stream;
        Bytes notes;
    };
    const std::vector<Case> cases = {
        {"stream 83: a notes list", 83, Bytes().u16(2).i32(12).i32(13)},
        {"stream 83: an empty notes list", 83, Bytes().u16(0)},
        {"stream 100: a notes list", 100, Bytes().u16(1).i32(12)},
        {"stream 25: one notes reference", 25, Bytes().i32(12)},
        {"stream 28: one notes reference", 28, Bytes().i32(12)},
        {"stream 24: one notes reference", 24, Bytes().i32(-1)},
        {"stream 20: no notes", 20, Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NiFileVersion v = fixture::Skyrim(c.stream);
        // Each case appends its notes tail directly after the accumulation root name 11.
        fixture::RoundTrip<NiControllerSequence>(ControllerSequencePart().append(c.notes), v);
    }
    // Before 20.1.0.1 the strings stand in place.
    const NiFileVersion old = fixture::Version(PackVersion(20, 0, 0, 5), 11, 0);
    fixture::RoundTrip<NiSequence>(Bytes()
                                       .str4("Idle")
                                       .u32(1)
                                       .u32(0)
                                       .i32(2)
                                       .i32(3)
                                       .u8(4)
                                       .str4("Node")
                                       .str4("")
                                       .str4("NiTransformController")
                                       .str4("")
                                       .str4(""),
                                   old);
}

TEST(Sequences, FieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(100);
    // Name index 1, zero blocks and grow-by 0 make the smallest sequence, which leaves
    // controlledBlocks empty.
    const auto empty = fixture::RoundTrip<NiSequence>(Bytes().i32(1).u32(0).u32(0), v);
    EXPECT_EQ(empty->name.GetIndex(), 1);
    EXPECT_TRUE(empty->controlledBlocks.empty());

    const auto seq = fixture::RoundTrip<NiControllerSequence>(ControllerSequencePart().u16(1).i32(12), v);
    EXPECT_EQ(seq->name.GetIndex(), 1);
    EXPECT_EQ(seq->arrayGrowBy, 1u);
    ASSERT_EQ(seq->controlledBlocks.size(), 1u);
    const ControlledBlock& block = seq->controlledBlocks[0];
    EXPECT_EQ(block.interpolator.index, 2);
    EXPECT_EQ(block.controller.index, 3);
    EXPECT_EQ(block.priority, 4);
    EXPECT_EQ(block.nodeName.GetIndex(), 5);
    // The five block strings are indices 5 to 9 in order, so interpolatorID, the last of them, is
    // 9.
    EXPECT_EQ(block.interpolatorID.GetIndex(), 9);
    EXPECT_EQ(seq->weight, 0.5f);
    EXPECT_EQ(seq->textKeys.index, 10);
    EXPECT_EQ(seq->cycleType, 2u);
    // After the cycle type come a float 1 and then the pair 0, 3, so the stop time is the second
    // float of that pair.
    EXPECT_EQ(seq->stopTime, 3.0f);
    EXPECT_EQ(seq->manager.index, 0);
    EXPECT_EQ(seq->accumRootName.GetIndex(), 11);
    EXPECT_EQ(seq->animNoteArrays.GetIndices(), (std::vector<int>{12}));
    // Stream 100 stores notes as a list, so the single notes reference stays at -1.
    EXPECT_EQ(seq->GetAnimNotesRef(), -1);
    // A clone must serialise to the same bytes as the block it was copied from.
    EXPECT_EQ(fixture::Write(*seq->Clone(), v), fixture::Write(*seq, v));

    // After the controller prefix come cumulative 1, a sequence count of 3 with references 7, -1
    // and 8, and then the object palette 9. The target index 6 comes from that prefix.
    const auto manager = fixture::Read<NiControllerManager>(
        Bytes(fixture::ControllerPart()).u8(1).u32(3).i32(7).i32(-1).i32(8).i32(9), v);
    EXPECT_EQ(manager->cumulative, 1);
    EXPECT_EQ(manager->target.index, 6);
    EXPECT_EQ(manager->GetObjectPaletteRef(), 9);
    // Writing keeps 7 and 8 in their order, ahead of the palette 9.
    EXPECT_EQ(fixture::Write(*manager, v), Bytes(fixture::ControllerPart()).u8(1).u32(2).i32(7).i32(8).i32(9).str())
        << "an empty sequence entry is dropped and the count lowered";
    // A default-built sequence has weight 1.0, unlike the 0.5 read above.
    EXPECT_EQ(NiControllerSequence{}.weight, 1.0f);
}

TEST(Sequences, ACountBeyondTheBytesFailsTheRead) {
    NiSequence seq;
    // The count claims two controlled blocks, but after grow-by only SequencePart's 41 bytes
    // follow. That covers one 29-byte block with 12 bytes to spare, so the second block runs out
    // of data.
    fixture::ExpectReadFails(seq, Bytes().i32(1).u32(2).u32(0).append(SequencePart()), fixture::Skyrim(100));
}

TEST(Sequences, ReferenceHooks) {
    using fixture::ExpectHooks;
    NiControllerSequence seq;
    seq.controlledBlocks.resize(1);
    seq.animNoteArrays.SetIndices({4});
    ControlledBlock& b = seq.controlledBlocks[0];
    // The three lists hold the reference indices, the manager link, and the header-string handles,
    // in that order.
    const fixture::Hooks expected = {{&b.interpolator.index, &b.controller.index, &seq.textKeys.index,
                                      &seq.animNotes.index, &seq.animNoteArrays.Refs()[0].index},
                                     {&seq.manager.index},
                                     {&seq.name, &b.nodeName, &b.propertyType, &b.controllerType, &b.controllerID,
                                      &b.interpolatorID, &seq.accumRootName}};
    // Both kinds of notes whatever the stream holds.
    for (uint32_t stream : {20u, 25u, 83u, 100u}) {
        SCOPED_TRACE(stream);
        // The same hook lists are expected for every stream from 20 to 100.
        ExpectHooks(seq, fixture::Skyrim(stream), expected);
    }

    NiControllerManager manager;
    manager.controllerSequences.SetIndices({1, 2});
    // The sequence entries sit between nextController and objectPalette in the first list, target
    // goes in the second, and the manager has no header strings.
    ExpectHooks(manager, fixture::Skyrim(100),
                {{&manager.nextController.index, &manager.controllerSequences.Refs()[0].index,
                  &manager.controllerSequences.Refs()[1].index, &manager.objectPalette.index},
                 {&manager.target.index},
                 {}});
}

} // namespace
