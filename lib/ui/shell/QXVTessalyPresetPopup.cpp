/*
 * Shows the current preset's name between two arrow buttons in a header strip and unfolds into a
 * panel below it. A click on the name goes through setOpen, which switches bounds, mouse handling
 * and shadow together and then tells the owner. Bus messages keep the strip current: a page switch
 * recolours the buttons, and a finished load or a save refreshes the name. resized builds a single
 * outline that both paint and the shadow use, so panel and shadow keep the same shape.
 */
#include "QXVTessalyPresetPopup.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/QXVPresetManager.h"
#include "services/QXVProcessorInterface.h"

#include <QXVBinaryData.h>

namespace
{
constexpr int selectorWidth = 280;
constexpr int arrowWidth = 20;
constexpr int textStyle = 12;
constexpr int flatIconStyle = 3;
constexpr float panelCorner = 8.0f;
// Compared with the value of SHOW_VIEW, so it has to stay equal to QXVMainPage::Play.
constexpr int playViewNumber = 3;
} // namespace

QXVTessalyPresetPopup::QXVTessalyPresetPopup(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), selector(processorInterface), previous(processorInterface),
      next(processorInterface)
{
    // A click must not flip the button's own toggle state, as openFlag alone says whether the
    // panel is open.
    selector.setClickingTogglesState(false);
    selector.setStyle(textStyle);
    selector.style->font = QXVFonts::inter14();
    selector.onClick = [this]
    {
        setOpen(!openFlag);
        // this-> is required: the constructor parameter of the same name hides the member, and the
        // lambda does not capture it. Both messages go out on closing as well as on opening.
        if (auto* bus = this->processorInterface != nullptr ? this->processorInterface->getMessageManager() : nullptr)
        {
            bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
            bus->postMessage(QXVMessageNames::HIDE_PRESET_SAVE_VIEW, {}, {}, {}, {});
        }
    };
    for (auto* arrow : {&previous, &next})
    {
        arrow->setClickingTogglesState(false);
        arrow->setStyle(flatIconStyle);
    }
    previous.style->icon = QXVSvg(QXVBinaryData::Arrow_Icon_Left_Thin_svg,
                                  static_cast<size_t>(QXVBinaryData::Arrow_Icon_Left_Thin_svgSize));
    next.style->icon = QXVSvg(QXVBinaryData::Arrow_Icon_Right_Thin_svg,
                              static_cast<size_t>(QXVBinaryData::Arrow_Icon_Right_Thin_svgSize));
    // Starts with the colours for pages other than Play; the next SHOW_VIEW sets them to suit its
    // page.
    setHeaderColours(false);
    for (auto* button : {&selector, &previous, &next})
        addAndMakeVisible(*button);

    // Open, it shadows its panel; the owner's outline rule is this one.
    auto& shadow = getShadow();
    shadow.setStyle(21);
    shadow.setDrawingEnabled(false, false);

    for (const auto* name : {QXVMessageNames::SHOW_VIEW, QXVMessageNames::PRESET_LOAD_FINISHED,
                             QXVMessageNames::PRESET_SAVED})
        listenForMessage(name);
}

QXVTessalyPresetPopup::~QXVTessalyPresetPopup()
{
    // Runs while the buttons still exist, so no message can reach handleMessage once they are
    // destroyed.
    unlistenAll();
}

void QXVTessalyPresetPopup::setOpen(bool open)
{
    // Asking for the current state does nothing, so new openBounds or closedBounds are not applied
    // by calling this again with the same value.
    if (open == openFlag)
        return;
    openFlag = open;
    setBounds(open ? openBounds : closedBounds);
    // Closed, the strip lets clicks through between its buttons.
    setInterceptsMouseClicks(open, true);
    getShadow().setDrawingEnabled(open, false);
    repaint();
    // Comes last, so the owner's callback finds the flag, bounds and shadow already switched.
    if (onOpenStateChanged)
        onOpenStateChanged();
}

void QXVTessalyPresetPopup::updateSelectorText()
{
    auto* presets = processorInterface != nullptr ? processorInterface->getPresetManager() : nullptr;
    // "Default" stays when there is no preset manager or the preset's uid is "NA".
    juce::String text = "Default";
    if (presets != nullptr && presets->getPresetMeta().uid != "NA")
        text = presets->getPresetMeta().name.trim();
    if (selector.getButtonText() != text)
        selector.setButtonText(text);
    selector.repaint();
}

// The two colours swap roles: on Play the buttons rest bright and dim under the mouse, elsewhere
// they rest dim and brighten.
void QXVTessalyPresetPopup::setHeaderColours(bool playView)
{
    const auto first = juce::Colour(playView ? brightColour : dimColour);
    const auto second = juce::Colour(playView ? dimColour : brightColour);
    for (auto* button : {&selector, &previous, &next})
    {
        button->style->colourOff = first;
        button->style->colourOffOver = second;
    }
    // The arrows also take the selector's colours when on.
    for (auto* arrow : {&previous, &next})
    {
        arrow->style->colourOn = selector.style->colourOn;
        arrow->style->colourOnOver = selector.style->colourOnOver;
    }
    for (auto* button : {&selector, &previous, &next})
        button->repaint();
}

void QXVTessalyPresetPopup::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::SHOW_VIEW)
        setHeaderColours(static_cast<int>(message->value1) == playViewNumber);
    else if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED || message->name == QXVMessageNames::PRESET_SAVED)
        updateSelectorText();
}

void QXVTessalyPresetPopup::resized()
{
    // The selector is centred with an arrow against each side. At width 400 the middle is 200, so
    // previous covers 40 to 60, the selector 60 to 340 and next 340 to 360. Below 320 the arrows
    // reach past the edges.
    const int middle = getWidth() / 2;
    selector.setBounds(middle - selectorWidth / 2, 0, selectorWidth, stripHeight);
    previous.setBounds(middle - selectorWidth / 2 - arrowWidth, 0, arrowWidth, stripHeight);
    next.setBounds(middle + selectorWidth / 2, 0, arrowWidth, stripHeight);

    const auto area = getContentArea().toFloat();
    backgroundOutline.clear();
    // The half-unit inset lets the 1-unit border, centred on the path, fill whole units: a 320
    // wide area at x 0 gives a path from 0.5 to 319.5 and a border from 0 to 320. jmax stops an
    // empty area from giving a negative size.
    backgroundOutline.addRoundedRectangle(area.getX() + 0.5f, area.getY() + 0.5f,
                                          juce::jmax(area.getWidth() - 1.0f, 0.0f),
                                          juce::jmax(area.getHeight() - 1.0f, 0.0f), panelCorner);
    getShadow().setShadowPath(backgroundOutline);
}

void QXVTessalyPresetPopup::paint(juce::Graphics& g)
{
    // Closed, the strip draws nothing of its own (the top bar lies behind it).
    if (!openFlag || backgroundOutline.isEmpty())
        return;
    const auto area = getContentArea().toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4e5765), 0.0f, area.getY(), juce::Colour(0xff353d47),
                                           0.0f, area.getBottom(), false));
    g.fillPath(backgroundOutline);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff6f788a), 0.0f, area.getY(), juce::Colour(0xff434c5a),
                                           0.0f, area.getBottom(), false));
    // Drawn after the fill, which would otherwise cover the inner half of the border.
    g.strokePath(backgroundOutline, juce::PathStrokeType(1.0f));
}
