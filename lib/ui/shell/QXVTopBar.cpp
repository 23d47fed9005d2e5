/*
 * Builds, lays out and recolours the strip across the top of the editor, in three layers: a base
 * with the shared buttons, logo, meter and settings menu, a version that adds a cloud status
 * button, and the product's version with output gain and limiter. Layout, colouring and separators
 * go through the two virtual button groups, so a subclass changes the bar by returning other
 * buttons, and null marks an empty slot. The settings menu is made on the first click through a
 * create and fill pair of overrides, then kept. In the product's bar a SHOW_VIEW message swaps the
 * resting and hover colours, while the bottom line reads the selected view from the session at
 * each paint.
 */
#include "QXVTopBar.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVMenus.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/shell/QXVTessalyGlobalSettingsPopupMenu.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVSliderLooks.h"

#include <QXVBinaryData.h>

namespace
{
// In the order setButtonColours takes them: off, off under the pointer, on, on under the pointer.
constexpr juce::uint32 firstColour = QXVTopBarColours::off;
constexpr juce::uint32 secondColour = QXVTopBarColours::offOver;
constexpr juce::uint32 thirdColour = QXVTopBarColours::on;
constexpr juce::uint32 fourthColour = QXVTopBarColours::onOver;

// The parent gets no ownership here: the bars keep each child in a unique_ptr member.
void addShown(juce::Component& parent, juce::Component& child)
{
    child.setVisible(true);
    parent.addAndMakeVisible(child);
}
} // namespace

//==============================================================================
QXVTopBarBase::QXVTopBarBase(QXVProcessorInterface* processorInterface, const void* logoData, size_t logoSize,
                             bool)
    : QXVComponent(processorInterface), logo(logoData, logoSize)
{
    // Clicks that land between the children pass through to whatever lies behind the bar.
    setInterceptsMouseClicks(false, true);
    tooltipButton = std::make_unique<QXVTopBarTooltipButton>(processorInterface, 1);
    addShown(*this, *tooltipButton);
    userAccountButton = std::make_unique<QXVTopBarUserAccountButton>(processorInterface, 1);
    addShown(*this, *userAccountButton);
    notificationButton = std::make_unique<QXVTopBarNotificationButton>(processorInterface);
    addShown(*this, *notificationButton);
    saveButton = std::make_unique<QXVTopBarSaveButton>(processorInterface, 1);
    addShown(*this, *saveButton);
    settingsButton = std::make_unique<QXVTopBarSettingsButton>(processorInterface, 1);
    addShown(*this, *settingsButton);
    // Virtual calls made during base construction reach the base's own groups, so a subclass's
    // extra button is not among those coloured here. The buttons must already exist, since null
    // entries are passed over.
    setButtonColours(firstColour, secondColour, thirdColour, fourthColour);
    logo.setColour(juce::Colour(firstColour));
    settingsButton->onClick = [this] { _showSettingsMenu(); };
    cpuMeter = std::make_unique<QXVCPUMeter>(processorInterface);
    addShown(*this, *cpuMeter);
}

QXVTopBarBase::~QXVTopBarBase() = default;

void QXVTopBarBase::setButtonColours(juce::uint32 c1, juce::uint32 c2, juce::uint32 c3, juce::uint32 c4)
{
    const auto colour = [](QXVButton& button, juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d)
    {
        if (button.style == nullptr)
            return;
        // The colours are written straight into the button's style, so the repaint has to be
        // requested by hand.
        button.style->colourOff = juce::Colour(a);
        button.style->colourOffOver = juce::Colour(b);
        button.style->colourOn = juce::Colour(c);
        button.style->colourOnOver = juce::Colour(d);
        button.repaint();
    };
    for (const auto& group : {getLeftButtons(), getRightButtons()})
        for (auto* button : group)
            if (button != nullptr)
            {
                // A button that doesn't toggle gets the off pair in its on slots too, so it looks
                // the same whatever its toggle state.
                if (button->getClickingTogglesState())
                    colour(*button, c1, c2, c3, c4);
                else
                    colour(*button, c1, c2, c1, c2);
            }
}

// Works as a pair with fillSettingsMenu: an override that returns another menu type needs a
// matching fill override, because each fill casts to its own type and leaves a menu of a different
// type empty.
std::unique_ptr<QXVGlobalSettingsPopupMenuBase> QXVTopBarBase::createSettingsMenu()
{
    return std::make_unique<QXVGlobalSettingsPopupMenu>(processorInterface);
}

void QXVTopBarBase::fillSettingsMenu(QXVGlobalSettingsPopupMenuBase& menu)
{
    if (auto* general = dynamic_cast<QXVGlobalSettingsPopupMenu*>(&menu))
        general->fillGeneral();
}

std::array<QXVButton*, 3> QXVTopBarBase::getLeftButtons()
{
    return {tooltipButton.get(), userAccountButton.get(), notificationButton.get()};
}

std::array<QXVButton*, 3> QXVTopBarBase::getRightButtons()
{
    // The null middle slot is where the cloud bar puts its button. Layout closes the gap rather
    // than reserving it.
    return {saveButton.get(), nullptr, settingsButton.get()};
}

void QXVTopBarBase::paint(juce::Graphics& g)
{
    if (logo.hasData())
    {
        const float inset = getLogoInset();
        // The area starts at the inset and takes the remaining width, held at zero when the bar is
        // narrower than the inset: a width of 10 with an inset of 14 would otherwise give -4.
        logo.drawAt(g,
                    {inset, 0.0f, juce::jmax(static_cast<float>(getWidth()) - inset, 0.0f),
                     static_cast<float>(getHeight())},
                    juce::Justification::left);
    }
    paintBottomLine(g);
}

void QXVTopBarBase::paintOverChildren(juce::Graphics& g)
{
    g.setColour(juce::Colour(lineColour));
    // Centres the 18-pixel separators vertically: in a 36-pixel bar they start at 9. They are
    // painted after the children and so stay visible over them.
    const float top = (static_cast<float>(getHeight()) - 18.0f) * 0.5f;
    for (const int x : separatorPositions)
        g.fillRect(static_cast<float>(x), top, 1.0f, 18.0f);
}

void QXVTopBarBase::paintBottomLine(juce::Graphics& g)
{
    _drawBottomLine(static_cast<float>(getWidth()), static_cast<float>(getHeight()), g, true);
}

void QXVTopBarBase::_drawBottomLine(float width, float height, juce::Graphics& g, bool withGradient) const
{
    const juce::Colour line(lineColour);
    if (withGradient)
    {
        // Both ends are fully transparent and the line has its full colour between 40% and 60% of
        // the width, so a 1000-pixel bar shows it solid from 400 to 600 and fading outwards from
        // there.
        juce::ColourGradient gradient(line.withAlpha(0.0f), 0.0f, 0.0f, line.withAlpha(0.0f), width, 0.0f,
                                      false);
        gradient.addColour(0.4, line);
        gradient.addColour(0.6, line);
        g.setGradientFill(gradient);
    }
    else
    {
        g.setColour(line);
    }
    // Half a pixel up from the edge, a one-pixel line fills exactly the last pixel row; drawn at
    // the height itself, half of it would fall outside the bar.
    g.drawLine(0.0f, height - 0.5f, width, height - 0.5f, 1.0f);
}

void QXVTopBarBase::_layoutButtonGroup(int group)
{
    // Both groups hang from the bar's centre, not its edges, which keeps the middle free at any
    // width. At 1000 wide the left group starts at 220 and the right at 698.
    int x = group == 0 ? getWidth() / 2 - 280 : getWidth() / 2 + 198;
    for (auto* button : group == 0 ? getLeftButtons() : getRightButtons())
        if (button != nullptr)
        {
            button->setBounds(x, 6, buttonSize, buttonSize);
            // Only a button that exists moves x on. From 220 the three left buttons sit at 220,
            // 249 and 278; a right group with a null middle puts its second button directly at
            // 727, not 756.
            x = button->getX() + button->getWidth() + buttonGap;
        }
}

void QXVTopBarBase::resized()
{
    _layoutButtonGroup(0);
    _layoutButtonGroup(1);
    // Both are null in the base and cloud bars. The limiter goes first because the gain slider is
    // placed from its left edge: at 1000 wide the limiter starts at 958 and the slider ends at
    // 950.
    if (limiterButton != nullptr && outputGainSlider != nullptr)
    {
        limiterButton->setSize(buttonSize, buttonSize);
        limiterButton->setTopLeftPosition(getWidth() - limiterButton->getWidth() - 18, 6);
        outputGainSlider->setTopLeftPosition(limiterButton->getX() - outputGainSlider->getWidth() - 8,
                                             getHeight() / 2 - outputGainSlider->getHeight() / 2);
    }
    // The meter ends 8 pixels before the first left button: with that button at 220 it spans 152
    // to 212. The floor of 76 stops it at x = 8 on narrow bars, where it may then reach under the
    // buttons.
    if (auto* first = getLeftButtons()[0])
        cpuMeter->setBounds(juce::jmax(first->getX(), 76) - 68, 10, 60, 16);

    // Rebuilt on each layout; without the clear, separators from earlier sizes would stay on
    // screen.
    separatorPositions.clear();
    for (const auto& group : {getLeftButtons(), getRightButtons()})
    {
        QXVButton* first = nullptr;
        QXVButton* last = nullptr;
        for (auto* button : group)
            if (button != nullptr)
            {
                if (first == nullptr)
                    first = button;
                last = button;
            }
        if (first == nullptr)
            continue;
        // One line follows the group's first button and one precedes its last, setting the middle
        // button apart: with buttons at 220, 249 and 278 the lines fall at 246 and 276.
        separatorPositions.add(first->getRight() + 2);
        separatorPositions.add(last->getX() - 2);
    }
}

void QXVTopBarBase::_showSettingsMenu()
{
    if (settingsMenu == nullptr)
    {
        settingsMenu = createSettingsMenu();
        // With no menu made the click does nothing, and the next click tries again.
        if (settingsMenu == nullptr)
            return;
        // Choosers the items open live no longer than the bar.
        settingsMenu->setOwnerComponent(this);
        fillSettingsMenu(*settingsMenu);
    }
    // Items are filled in once, but their ticks can go stale between clicks, so they are refreshed
    // before each showing.
    settingsMenu->_updateTickedItems();
    // Asynchronous: the click returns at once; the answer runs the chosen
    // item's action while the bar (which owns the menu) still lives.
    juce::Component::SafePointer<QXVTopBarBase> self(this);
    QXVMenus::showAsync(*settingsMenu, juce::PopupMenu::Options().withTargetComponent(settingsButton.get()),
                        settingsButton.get(),
                        [self](int chosen)
                        {
                            // A menu dismissed without a choice answers 0, which runs nothing. The
                            // safe pointer turns null if the bar is deleted while the menu is
                            // open.
                            if (self != nullptr && self->settingsMenu != nullptr && chosen > 0)
                                self->settingsMenu->runItem(chosen);
                        });
}

//==============================================================================
QXVCloudTopBar::QXVCloudTopBar(QXVProcessorInterface* processorInterface, const void* logoData,
                               size_t logoSize, bool flag)
    : QXVTopBarBase(processorInterface, logoData, logoSize, flag)
{
    cloudStatusButton = std::make_unique<QXVTopBarCloudStatusButton>(processorInterface);
    addShown(*this, *cloudStatusButton);
}

QXVCloudTopBar::~QXVCloudTopBar()
{
    cloudStatusButton.reset();
}

std::array<QXVButton*, 3> QXVCloudTopBar::getRightButtons()
{
    return {saveButton.get(), cloudStatusButton.get(), settingsButton.get()};
}

//==============================================================================
QXVTessalyTopBar::QXVTessalyTopBar(QXVProcessorInterface* processorInterface)
    : QXVCloudTopBar(processorInterface, QXVBinaryData::Top_Bar_Tessaly_Logo_svg,
                     static_cast<size_t>(QXVBinaryData::Top_Bar_Tessaly_Logo_svgSize), true)
{
    outputGainSlider = std::make_unique<QXVKnobContainer>(processorInterface);
    outputGainSlider->attachToParameter(outputGainParameter);
    outputGainSlider->setStyle(QXVKnobLook::HorizontalMeterLarge);
    outputGainSlider->getKnob().setTooltip(QXVEffectHelpTexts::effectFooter().outputGain);
    addShown(*this, *outputGainSlider);

    limiterButton = std::make_unique<QXVThreeStateButton>(processorInterface);
    limiterButton->icon = QXVSvg(QXVBinaryData::Tessaly_Output_Clip_svg,
                                 static_cast<size_t>(QXVBinaryData::Tessaly_Output_Clip_svgSize));
    limiterButton->useIcon = true;
    limiterButton->attachToProperty(outputModule, "LimitingOption");
    limiterButton->setTooltip(QXVEffectHelpTexts::effectFooter().softClipLimiter);
    addShown(*this, *limiterButton);

    // The base places the slider and limiter only once both exist, so the layout is run again now
    // that they do.
    resized();
    // Comes last, so the handler finds the slider and limiter already built.
    listenForMessage(QXVMessageNames::SHOW_VIEW);
}

QXVTessalyTopBar::~QXVTessalyTopBar()
{
    unlistenAll();
}

std::unique_ptr<QXVGlobalSettingsPopupMenuBase> QXVTessalyTopBar::createSettingsMenu()
{
    return std::make_unique<QXVTessalyGlobalSettingsPopupMenu>(processorInterface);
}

void QXVTessalyTopBar::fillSettingsMenu(QXVGlobalSettingsPopupMenuBase& menu)
{
    if (auto* own = dynamic_cast<QXVTessalyGlobalSettingsPopupMenu*>(&menu))
        own->fill();
}

void QXVTessalyTopBar::paintBottomLine(juce::Graphics& g)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    // Without a session the view counts as 0, which gives the solid line; view 3 gets the fading
    // one.
    const int view = session != nullptr ? static_cast<int>(session->tree[viewKeys().SELECTED_PANEL_ID]) : 0;
    _drawBottomLine(static_cast<float>(getWidth()), static_cast<float>(getHeight()), g, view == 3);
}

// Finds the track afresh on each call and keeps no pointer to it. Null means the slider is absent,
// has another style or has layers of another kind, and callers must check for it.
QXVSliderMeterTrack* QXVTessalyTopBar::meterTrack() const
{
    if (outputGainSlider == nullptr || outputGainSlider->getStyle() != 10)
        return nullptr;
    auto* group = dynamic_cast<QXVSliderLayerGroup*>(outputGainSlider->getKnob().getLayerGroup());
    return group != nullptr ? dynamic_cast<QXVSliderMeterTrack*>(group->track) : nullptr;
}

juce::Colour QXVTessalyTopBar::getMeterTrackColour() const
{
    const auto* track = meterTrack();
    return track != nullptr ? track->wellColour : juce::Colour();
}

void QXVTessalyTopBar::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::SHOW_VIEW)
        return;
    const int view = static_cast<int>(message->value1);
    // View 3 swaps the first two colours, so buttons rest in the usual hover colour and take the
    // usual resting colour under the pointer. The on colours stay as they are. By now the virtual
    // groups include the cloud status button.
    if (view == 3)
        setButtonColours(secondColour, firstColour, thirdColour, fourthColour);
    else
        setButtonColours(firstColour, secondColour, thirdColour, fourthColour);
    // The logo follows the buttons' resting colour.
    logo.setColour(juce::Colour(view == 3 ? secondColour : firstColour));
    if (auto* track = meterTrack())
    {
        track->wellColour = juce::Colour(view == 3 ? playViewTrack : otherViewTrack);
        track->repaint();
    }
    // Redraws the logo in its new colour and lets paintBottomLine read the selected view again.
    repaint();
}
