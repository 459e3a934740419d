/*
 * Walks controller sequences and the controller manager in file order, each subclass extending its
 * base's walk. The stream version decides which form of the notes link a sequence holds.
 */
#include "Sequences.hpp"

template <class IO> void NiSequence::Fields(IO& io) {
    io.String(name);
    io.Value(numControlledBlocks);
    io.Value(arrayGrowBy);
    io.List(controlledBlocks, numControlledBlocks, ControlledBlock::MinSize, [&](ControlledBlock& b) { b.Fields(io); });
}
NI_FIELDS_IMPL(NiSequence)

template <class IO> void NiControllerSequence::Fields(IO& io) {
    NiSequence::Fields(io);
    io.Value(weight);
    io.Ref(textKeys);
    io.Value(cycleType);
    io.Value(frequency);
    io.Value(startTime);
    io.Value(stopTime);
    io.Ptr(manager);
    io.String(accumRootName);
    // One notes reference in streams 24 to 28, a list of them after; both are
    // reported whatever the stream holds.
    const uint32_t stream = io.Version().GetStreamVersion();
    // Stream 26 walks animNotes only, stream 30 only the list, and stream 20 neither.
    if (CollectingWalk<IO> || (stream >= 24 && stream <= 28))
        io.Ref(animNotes);
    if (CollectingWalk<IO> || stream > 28)
        io.Refs(animNoteArrays);
}
NI_FIELDS_IMPL(NiControllerSequence)

template <class IO> void NiControllerManager::Fields(IO& io) {
    NiTimeController::Fields(io);
    io.Value(cumulative);
    io.Refs(controllerSequences);
    io.Ref(objectPalette);
}
NI_FIELDS_IMPL(NiControllerManager)
