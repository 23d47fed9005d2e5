#include "QXVSharedConstants.h"

#include "QXVNodeStateIds.h"

#include "constants/QXVConverterNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVDelayKeys.h"
#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVEditorGrids.h"
#include "constants/QXVEffectDescriptions.h"
#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVEffectKeys.h"
#include "constants/QXVEnvelopeKeys.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVModulatorKeys.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVNotePatterns.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVSynthKeys.h"
#include "constants/QXVUnitConstants.h"

void initSharedConstants()
{
    // Glyphs, then the option lists and help texts built from them, then the
    // converter names.
    QXVGlyphs::bullet();
    QXVNodeStateIds::bypassed();
    QXVNodeStateIds::subPresetName();
    QXVNodeStateIds::nodeStatePropertyNames();
    QXVNodeStateIds::legacyVoiceModeKey();
    QXVNodeStateIds::legacyGlideKey();
    QXVOptionLists::mainViewPanelBounds();
    QXVHelpTexts::initHelpTexts();
    // The editor's grids and texts, after the glyphs and the catalogue: the
    // display grids, the effect descriptions, the effect views' help texts.
    // The fonts wait for their first use (QXVFonts).
    QXVEditorGrids::eqLevelsSmall();
    QXVEffectDescriptions::effectDescriptions();
    QXVEffectHelpTexts::initEffectHelpTexts();
    QXVConverterNames::converterNameKeys();
    QXVNotePatterns::noteNameWithOctavePattern();
    QXVNotePatterns::noteNamePattern();
    initDspUnitConstants();

    // The default wavetable, which the synth's initial values name, the
    // content file names, the table names, the preset sections and record keys.
    QXVDefaultContent::defaultWavetableName();
    viewKeys();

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

    initUnitConstants();

    // The program-wide session constants come after every other group.
    sessionInfoKey();
    browserSortTypeKey();
    sortKeyByBrowserSortType();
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
