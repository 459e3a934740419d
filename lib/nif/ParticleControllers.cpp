/*
 * Moves the particle controllers' fields through one templated Fields routine per block, each
 * running its base's Fields first so inherited fields precede its own.
 */
#include "ParticleControllers.hpp"

template <class IO> void NiPSysModifierCtlr::Fields(IO& io) {
    NiSingleInterpController::Fields(io);
    io.String(modifierName);
}
NI_FIELDS_IMPL(NiPSysModifierCtlr)

template <class IO> void NiPSysEmitterCtlr::Fields(IO& io) {
    NiPSysModifierCtlr::Fields(io);
    io.Ref(visibilityInterpolator);
}
NI_FIELDS_IMPL(NiPSysEmitterCtlr)

template <class IO> void BSPSysMultiTargetEmitterCtlr::Fields(IO& io) {
    NiPSysEmitterCtlr::Fields(io);
    io.Value(maxEmitters);
    io.Ptr(masterParticleSystem);
}
NI_FIELDS_IMPL(BSPSysMultiTargetEmitterCtlr)

template <class IO> void NiPSysEmitterCtlrData::Fields(IO& io) {
    floatKeys.Fields(io);
    // The count goes first because MoveKeys sizes the key list from it.
    io.Value(numVisibilityKeys);
    MoveKeys(io, visibilityKeys, numVisibilityKeys, KeyLayout::TimeValue);
}
NI_FIELDS_IMPL(NiPSysEmitterCtlrData)
