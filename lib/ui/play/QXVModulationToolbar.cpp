/*
 * Lays out a row of modulation displays at fixed positions and draws two upright captions over
 * them. The constructor configures each child and then subscribes to the preset and key-mode
 * messages. Layout also builds both caption paths, so painting has nothing to do but fill them.
 * Since the key caption depends on a mode read from the processor, a message runs the layout again
 * to bring the caption up to date.
 */
#include "ui/play/QXVModulationToolbar.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

namespace
{
QXVMultiModDisplayConfig slotConfig()
{
    QXVMultiModDisplayConfig config;
    config.spacing = 2;
    config.menuX = 21;
    config.roundOuterCorners = true;
    config.drawOutlines = true;
    return config;
}
} // namespace

QXVModulationToolbar::QXVModulationToolbar(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), ampEnvelopeDisplay(processorInterface, 1, true, 21),
      slotDisplays(processorInterface, numSlots, slotConfig()), keyModDisplay(processorInterface),
      modMatrixButton(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);

    ampEnvelopeDisplay.corners = {true, true, true, true};
    // The size decides which of the two middle flags is set: large gives {false, true, false,
    // true}, another size {false, false, true, true}.
    const bool largeSize = ampEnvelopeDisplay.getSize() == QXVSingleModDisplay::large;
    ampEnvelopeDisplay.getPreview().corners = {false, largeSize, !largeSize, true};
    // The amp envelope has no slot: its name stands in the header, and its
    // preview always animates (it runs with every note).
    ampEnvelopeDisplay.isAmpEnvelope = true;
    ampEnvelopeDisplay.getPreview().alwaysAnimate = true;
    ampEnvelopeDisplay.getDropdown().setVisible(false);
    ampEnvelopeDisplay.setModulator(ampEnvelopeSource);
    addAndMakeVisible(ampEnvelopeDisplay);

    // Slot i gets display group i, one to one.
    for (int i = 0; i < numSlots; ++i)
        slotDisplays.setDisplayGroup(i, i);
    addAndMakeVisible(slotDisplays);
    addAndMakeVisible(keyModDisplay);

    modMatrixButton.setTooltip("Global Modulation Matrix");
    addAndMakeVisible(modMatrixButton);
    ready = true;

    // Listening starts once the children are configured, because a message lays all of them out
    // again.
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED);
}

QXVModulationToolbar::~QXVModulationToolbar()
{
    // The members are destroyed after this body, so the subscriptions end while the children that
    // handleMessage() lays out still exist.
    unlistenAll();
}

juce::Font QXVModulationToolbar::labelFont()
{
    return QXVFonts::inter10().withExtraKerningFactor(0.02f);
}

void QXVModulationToolbar::resized()
{
    modMatrixButton.setBounds(13, 6, 16, 60);
    ampEnvelopeDisplay.setBounds(35, 6, 78, 60);
    // The slots run from 127 (35 + 78 + 14) to 845, which leaves the same 14 pixels before the key
    // displays at 859.
    slotDisplays.setBounds(ampEnvelopeDisplay.getRight() + 14, 6, 718, 60);
    keyModDisplay.setBounds(859, 6, 148, 60);

    const auto font = labelFont();
    modsLabel = makeUpwardTextPath("Mods", font, 106.0f, 39.0f);
    // The mode is read at each layout and not stored, so running resized() is enough to follow a
    // change.
    const bool mpe = QXVKeyModDisplay::isMpeMode(getProcessorInterface());
    keyModeText = mpe ? "MPE" : "Key";
    keyModeLabel = makeUpwardTextPath(keyModeText, font, mpe ? 842.0f : 843.0f, 39.0f);
}

void QXVModulationToolbar::paintOverChildren(juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;
    g.setColour(juce::Colour(labelColour));
    if (!modsLabel.isEmpty())
        g.fillPath(modsLabel);
    if (!keyModeLabel.isEmpty())
        g.fillPath(keyModeLabel);
}

void QXVModulationToolbar::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED)
    {
        // A repaint alone would fill the old path: the word becomes a path only in resized().
        resized();
        repaint();
    }
}
