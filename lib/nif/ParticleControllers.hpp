#pragma once

// The controllers of particle systems: those that drive one modifier, found
// by its name, and those that run the whole system, with the key data of the
// emitter controller. Carried, never run.

#include "Controllers.hpp"
#include "Keys.hpp"

#include <vector>

class BSMasterParticleSystem;

class NiPSysModifierCtlr : public NiSingleInterpController {
    NI_BASE_BLOCK(NiPSysModifierCtlr)
public:
    // The name of the driven modifier within the controlled system.
    NiStringHandle modifierName;
};

class NiPSysModifierBoolCtlr : public NiPSysModifierCtlr {};

class NiPSysModifierActiveCtlr : public NiPSysModifierBoolCtlr {
    NI_NAMED(NiPSysModifierActiveCtlr, "NiPSysModifierActiveCtlr")
};

class NiPSysModifierFloatCtlr : public NiPSysModifierCtlr {};

// The float controllers differ in what they drive, not in their layout.
#define NI_PSYS_FLOAT_CTLR(Class)                                                                                      \
    class Class : public NiPSysModifierFloatCtlr {                                                                     \
        NI_NAMED(Class, #Class)                                                                                        \
    };

NI_PSYS_FLOAT_CTLR(NiPSysEmitterLifeSpanCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysEmitterSpeedCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysEmitterInitialRadiusCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysEmitterDeclinationCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysEmitterDeclinationVarCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysEmitterPlanarAngleCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysEmitterPlanarAngleVarCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysGravityStrengthCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysFieldMagnitudeCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysFieldAttenuationCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysFieldMaxDistanceCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysAirFieldAirFrictionCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysAirFieldInheritVelocityCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysAirFieldSpreadCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysInitialRotSpeedCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysInitialRotSpeedVarCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysInitialRotAngleCtlr)
NI_PSYS_FLOAT_CTLR(NiPSysInitialRotAngleVarCtlr)

#undef NI_PSYS_FLOAT_CTLR

class NiPSysEmitterCtlr : public NiPSysModifierCtlr {
    NI_BLOCK(NiPSysEmitterCtlr, "NiPSysEmitterCtlr")
public:
    BlockIndexRef<NiInterpolator> visibilityInterpolator;
};

class BSPSysMultiTargetEmitterCtlr : public NiPSysEmitterCtlr {
    NI_BLOCK(BSPSysMultiTargetEmitterCtlr, "BSPSysMultiTargetEmitterCtlr")
public:
    uint16_t maxEmitters = 0;
    BlockIndexRef<BSMasterParticleSystem> masterParticleSystem;
};

class NiPSysResetOnLoopCtlr : public NiTimeController {
    NI_NAMED(NiPSysResetOnLoopCtlr, "NiPSysResetOnLoopCtlr")
};

class NiPSysUpdateCtlr : public NiTimeController {
    NI_NAMED(NiPSysUpdateCtlr, "NiPSysUpdateCtlr")
};

class NiPSysEmitterCtlrData : public NiObject {
    NI_BLOCK(NiPSysEmitterCtlrData, "NiPSysEmitterCtlrData")
public:
    KeyGroup<float> floatKeys;
    uint32_t numVisibilityKeys = 0;
    // Time and value only on disk, 5 bytes a key.
    std::vector<Key<uint8_t>> visibilityKeys;
};
