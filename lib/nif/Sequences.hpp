/*
 * Declares the sequence blocks walked in Sequences.cpp, with the defaults a new block starts from.
 * A sequence holds its controlled blocks by value. Each block names an interpolator and a
 * controller by block index and its targets by string handle. The manager holds its sequences and
 * its palette by reference, and each sequence links back to a manager. The accessors expose those
 * raw indices.
 */
#pragma once

// Controller sequences and the controller manager that owns them, with the
// object palette that resolves their object names. Carried, never played.

#include "Controllers.hpp"

#include <vector>

class NiTextKeyExtraData;
class BSAnimNotes;
class NiControllerManager;
class NiControllerSequence;
class NiDefaultAVObjectPalette;

struct ControlledBlock {
    // Two references, the priority byte and five string handles as indices.
    static constexpr size_t MinSize = 29;

    BlockIndexRef<NiInterpolator> interpolator;
    BlockIndexRef<NiTimeController> controller;
    uint8_t priority = 0;
    NiStringHandle nodeName;
    NiStringHandle propertyType;
    NiStringHandle controllerType;
    NiStringHandle controllerID;
    NiStringHandle interpolatorID;

    template <class IO> void Fields(IO& io) {
        io.Ref(interpolator);
        io.Ref(controller);
        io.Value(priority);
        io.String(nodeName);
        io.String(propertyType);
        io.String(controllerType);
        io.String(controllerID);
        io.String(interpolatorID);
    }
};

class NiSequence : public NiObject {
    NI_BLOCK(NiSequence, "NiSequence")
public:
    NiStringHandle name;
    // The on-disk count that sizes controlledBlocks.
    uint32_t numControlledBlocks = 0;
    uint32_t arrayGrowBy = 0;
    std::vector<ControlledBlock> controlledBlocks;
};

class NiControllerSequence : public NiSequence {
    NI_BLOCK(NiControllerSequence, "NiControllerSequence")
public:
    int32_t GetAnimNotesRef() const { return animNotes.index; }
    void SetAnimNotesRef(int32_t index) { animNotes.index = index; }
    BlockRefShortArray<BSAnimNotes>& GetAnimNoteArrays() { return animNoteArrays; }

    float weight = 1.0f;
    BlockIndexRef<NiTextKeyExtraData> textKeys;
    uint32_t cycleType = 0;
    float frequency = 0.0f;
    float startTime = 0.0f;
    float stopTime = 0.0f;
    BlockIndexRef<NiControllerManager> manager;
    NiStringHandle accumRootName;
    // Filled only by streams 24 to 28; from stream 29 on the notes are in animNoteArrays.
    BlockIndexRef<BSAnimNotes> animNotes;
    BlockRefShortArray<BSAnimNotes> animNoteArrays;
};

class NiControllerManager : public NiTimeController {
    NI_BLOCK(NiControllerManager, "NiControllerManager")
public:
    BlockRefArray<NiControllerSequence>& GetControllerSequences() { return controllerSequences; }
    int32_t GetObjectPaletteRef() const { return objectPalette.index; }
    void SetObjectPaletteRef(int32_t index) { objectPalette.index = index; }

    uint8_t cumulative = 0;
    BlockRefArray<NiControllerSequence> controllerSequences;
    BlockIndexRef<NiDefaultAVObjectPalette> objectPalette;
};
