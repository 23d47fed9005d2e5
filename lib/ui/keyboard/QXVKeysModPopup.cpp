/*
 * Builds a row of six modulation views beside two upright mode buttons and keeps the titles in
 * step with the mode. The constructor makes the views, then the buttons, and only then calls
 * updateModeNames, which reads the mpe button. A click on either button and the end of a preset
 * load both lead to that method, which retitles the views and then posts the mode on the message
 * bus.
 */
#include "ui/keyboard/QXVKeysModPopup.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "parameters/QXVTextToValue.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
// Both tables are indexed by view, so entry i names module firstModule + i; entry 0 is the same in
// both.
const char* const mpeTitles[] = {"Keytrack", "Strike", "Glide", "Slide", "Press", "Lift"};
const char* const standardTitles[] = {"Keytrack",  "Velocity",   "Pitch Bend",
                                      "Mod Wheel", "Aftertouch", "Note Off"};
constexpr char modeProperty[] = "MPEKeyModsActive";

// Each lambda holds its own copy of the converter, so nothing refers to the local one after the
// return.
template <typename Converter> void setInputConverters(QXVSingleKeyModView& view)
{
    const Converter converter(juce::NormalisableRange<double>(0.0, 127.0));
    view.setInputTextConverters([converter](float value, bool withUnit)
                                { return converter(value, withUnit); },
                                [converter](const juce::String& text) { return converter(text); });
}
} // namespace

QXVKeysModPopup::QXVKeysModPopup(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Tessaly_Key_Mod_Panel_Backplate_png,
                                               QXVBinaryData::Tessaly_Key_Mod_Panel_Backplate_pngSize));
    for (int i = 0; i < numViews; ++i)
    {
        auto& view = views[static_cast<size_t>(i)];
        view = std::make_unique<QXVSingleKeyModView>(processorInterface);
        view->setModule(firstModule + i);
        addAndMakeVisible(*view);
    }
    views[0]->setTitle(mpeTitles[0]);
    // Key track reads as note names, glide (pitch bend) as bipolar percent.
    setInputConverters<QXVTextToValue_NoteNameToMidiNote>(*views[0]);
    setInputConverters<QXVTextToValue_PercentScaledBipolar>(*views[2]);

    const auto& tooltip = QXVHelpTexts::keyModulator().keyModMode;
    // Both buttons are bound to the same property, one of them inverted, so a single stored value
    // drives the pair in opposite senses.
    const auto makeButton = [&](const juce::String& text, bool inverted)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::TextOne);
        button->style->font = QXVFonts::inter10();
        button->setButtonText(text);
        button->setClickingTogglesState(true);
        button->invertValue = inverted;
        button->attachToProperty(synthModule, modeProperty);
        button->onClick = [this] { updateModeNames(); };
        button->setTooltip(tooltip);
        addAndMakeVisible(*button);
        return button;
    };
    mpeButton = makeButton("MPE", false);
    standardButton = makeButton("Standard", true);
    standardButton->setToggleState(!mpeButton->getToggleState(), juce::dontSendNotification);

    updateModeNames();
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVKeysModPopup::~QXVKeysModPopup()
{
    // The callbacks read mpeButton through this, so they are cleared before either button goes
    // away.
    for (auto* button : {standardButton.get(), mpeButton.get()})
        button->onClick = nullptr;
    standardButton.reset();
    mpeButton.reset();
    for (auto i = views.size(); i-- > 0;)
        views[i].reset();
}

void QXVKeysModPopup::updateModeNames()
{
    // View 0 keeps its constructor title, so the loop starts at 1. Without a processor or bus the
    // titles still change and only the message is dropped.
    const bool mpe = mpeButton->getToggleState();
    for (int i = 1; i < numViews; ++i)
        views[static_cast<size_t>(i)]->setTitle(mpe ? mpeTitles[i] : standardTitles[i]);
    if (auto* p = getProcessorInterface())
        if (auto* bus = p->getMessageManager())
            bus->postMessage(QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED, mpe, {}, {}, {});
}

void QXVKeysModPopup::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        updateModeNames();
}

void QXVKeysModPopup::visibilityChanged()
{
    // JUCE reports a visibility change only to the component whose own flag changed, so the popup
    // passes it on to the curves.
    for (auto& view : views)
        view->getCurve().followVisibility();
}

void QXVKeysModPopup::paint(juce::Graphics& g)
{
    backplate.draw(g, getLocalBounds().toFloat(), this);
}

void QXVKeysModPopup::resized()
{
    // A step of 161 for a width of 160 leaves a one pixel gap; the sixth view spans 806 to 966,
    // short of the buttons at 973.
    for (int i = 0; i < numViews; ++i)
        views[static_cast<size_t>(i)]->setBounds(1 + 161 * i, 0, 160, 142);
    // Both buttons stand upright, their text running downwards.
    const auto quarterTurn = juce::MathConstants<float>::halfPi;
    mpeButton->setTransform({});
    mpeButton->setBounds(973, 15, 24, 14);
    // The pivot is the bottom left corner of the unrotated bounds, so 973..997 by 15..29 turns
    // into 973..987 by 29..53. The standard button lands at 65..141 in the same column.
    mpeButton->setTransform(juce::AffineTransform::rotation(quarterTurn, 973.0f, 29.0f));
    standardButton->setTransform({});
    standardButton->setBounds(973, 51, 76, 14);
    standardButton->setTransform(juce::AffineTransform::rotation(quarterTurn, 973.0f, 65.0f));
}
