#include "QXVSharedConstants.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVDelayKeys.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVSynthKeys.h"
#include "parameters/QXVChannelLookup.h"

void initSharedConstants()
{
    // The default wavetable, which the synth's initial values name.
    QXVDefaultContent::defaultWavetableName();
    QXVDefaultContent::defaultWavetableUuid();

    moduleNumberById();
    QXVModuleIds::parameterIds();

    QXVEnvelopeKeys::get();
    QXVPreviewNodeKeys::get();
    QXVDelayKeys::get();

    QXVSynthKeys::get();
    QXVSynthOutputKeys::get();
    QXVChorusKeys::get();
    QXVCompressorKeys::get();
    QXVFilterKeys::get();
    QXVMacroKeys::get();
    QXVMidiManipulatorKeys::get();
    QXVMidiModGlidePitchKeys::get();
    QXVMidiModKeyTrackKeys::get();
    QXVMidiModLiftNoteOffKeys::get();
    QXVMidiModPressureAfterTouchKeys::get();
    QXVMidiModSlideModWheelKeys::get();
    QXVMidiModStrikeVelocityKeys::get();
    QXVEQKeys::get();
    QXVDistortionKeys::get();
    QXVFlangerKeys::get();
    QXVPhaserKeys::get();

    registerSharedChannelMaps();
}

namespace
{
// Builds the constants while the library loads, before any entry point runs.
struct SharedConstantsAtLoad
{
    SharedConstantsAtLoad() { initSharedConstants(); }
};

const SharedConstantsAtLoad sharedConstantsAtLoad;
} // namespace
