/*
 * Builds the strip's children, places them and keeps tabs, toggles and the open panel in step. Tab
 * clicks, the close button and each resize go through setSelectedKeyboardPanel, which applies the
 * whole state again from the number it gets; toggle clicks and messages may lead there too. Each
 * generator's on/off state is read from its tab's power button, bound to the manipulator node, and
 * passed on to the panels. resized has to set panelArea and tabSlots first, because the later
 * steps place everything by them.
 */
#include "ui/keyboard/QXVBottomPanel.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVGlideAndScalePanel.h"
#include "ui/keyboard/QXVTessalyKeyboard.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
constexpr juce::uint32 tabOutlineColour = 0xff4e5765u;
constexpr juce::uint32 separatorColour = 0xff6f788au;
constexpr int shadowStyle = 20;
} // namespace

QXVBottomPanel::QXVBottomPanel(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    keyboard = std::make_unique<QXVTessalyKeyboard>(processorInterface);
    // Buffered: a paint of the panel blits the keys drawn last time, and a
    // key that changes redraws only its own rectangle.
    QXVComponent::setCachedImageEnabled(*keyboard, true);
    addAndMakeVisible(*keyboard);

    // Both panels start hidden, and setSelectedKeyboardPanel shows at most one of them. They are
    // built before the tabs because the tabs' toggle handlers call into them.
    arpPanel = std::make_unique<QXVArpeggiatorPanel>(processorInterface);
    addChildComponent(*arpPanel);
    chordPanel = std::make_unique<QXVChordGenPanel>(processorInterface);
    addChildComponent(*chordPanel);
    // Their backplates and grids are redrawn only where something changed.
    QXVComponent::setCachedImageEnabled(*arpPanel, true);
    QXVComponent::setCachedImageEnabled(*chordPanel, true);

    glideAndScalePanel = std::make_unique<QXVGlideAndScalePanel>(processorInterface);
    addAndMakeVisible(*glideAndScalePanel);

    modWheelPanel = std::make_unique<QXVModWheelPanel>(processorInterface);
    addAndMakeVisible(*modWheelPanel);

    const auto makeTab = [&](int kind, const char* text, const char* tooltip, const char* powerName,
                             const char* property, int panelNumber)
    {
        auto tab = std::make_unique<QXVKeyboardTab>(processorInterface);
        tab->tabKind = kind;
        tab->text = text;
        tab->setTooltip(tooltip);
        tab->powerButton->setTooltip(QXVNumberedHelpTexts::appendBypassSuffix(powerName));
        tab->onClick = [this, panelNumber] { setSelectedKeyboardPanel(panelNumber); };
        // Attached before onClick is set, so a toggle change made while attaching cannot reach
        // onGeneratorToggled, which needs tabs and a close button that do not exist yet.
        tab->powerButton->attachToProperty(manipulatorModule, property);
        tab->powerButton->onClick = [this, t = tab.get(), panelNumber]
        { onGeneratorToggled(*t, panelNumber); };
        // Added after the wheel panel, whose bounds also start at x 1, so the tabs lie in front of
        // it.
        addAndMakeVisible(*tab);
        return tab;
    };
    arpTab = makeTab(0, "Arp",
                     "Arpeggiator\n\nClick on the tab to view the arpeggiator. \n\nThe Arp and Chord can be "
                     "reordered by dragging\neither of their tabs.",
                     "Arpeggiator", "ArpActive", arpeggiatorPanel);
    chordTab =
        makeTab(1, "Chord",
                "Chord Generator\n\nClick on the tab to view the chord generator.\n\nThe Arp and Chord can "
                "be reordered by dragging\neither of their tabs.",
                "Chord Gen", "ChordActive", chordGeneratorPanel);

    closeButton = std::make_unique<QXVButton>(processorInterface);
    closeButton->setStyle(QXVButtonLook::FlatSVG);
    closeButton->style->icon =
        QXVSvg(QXVBinaryData::bottom_close_icon_svg, QXVBinaryData::bottom_close_icon_svgSize);
    closeButton->setClickingTogglesState(false);
    closeButton->onClick = [this] { setSelectedKeyboardPanel(noPanel); };
    addChildComponent(*closeButton);

    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SELECTED_PANEL_ID_CHANGED);

    // Taken into effect by the first layout. The number comes from a stored
    // session: one that names no panel opens none.
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    const auto stored = session != nullptr ? session->tree[SELECTED_KEYBOARD_PANEL()] : juce::var();
    const int storedPanel = stored.isVoid() ? noPanel : static_cast<int>(stored);
    // Accepts 0 to 2; a stored 7, for example, becomes noPanel and is logged. Setting the member
    // directly also means that the first layout sees no change and reports no "panel_opened"
    // event.
    selectedKeyboardPanel = storedPanel >= noPanel && storedPanel <= arpeggiatorPanel ? storedPanel : noPanel;
    if (selectedKeyboardPanel != storedPanel && processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN
                                  << ("Bottom panel: stored keyboard panel " + stored.toString() +
                                      " names no panel; none is opened");

    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(shadowStyle);
}

QXVBottomPanel::~QXVBottomPanel()
{
    // Stops messages before the members go, since handleMessage uses the tabs, panels and
    // keyboard.
    unlistenAll();
}

// False when there is no processor or graph, or when the property is not set, which puts the chord
// tab on top.
bool QXVBottomPanel::routeArpIntoChord() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr &&
           static_cast<bool>(graph->getNodeStateTree(manipulatorModule)["RouteArpIntoChord"]);
}

void QXVBottomPanel::showTabSelected(QXVKeyboardTab& tab, bool selected)
{
    tab.isSelected = selected;
    tab.applyIconColours(selected ? tab.selectedIconColours : tab.normalIconColours);
    tab.repaint();
}

// Any number other than arpeggiatorPanel goes to the chord generator, so callers must not pass
// noPanel.
void QXVBottomPanel::setGeneratorActive(int panelNumber, bool active)
{
    if (panelNumber == arpeggiatorPanel)
        arpPanel->setArpeggiatorActive(active);
    else
        chordPanel->setChordGeneratorActive(active);
}

// Runs after the toggle has changed. Switching a generator on opens its panel, replacing the other
// one without switching that generator off. Switching it off closes its own panel only; if that
// panel is not shown, just the enabled state changes.
void QXVBottomPanel::onGeneratorToggled(QXVKeyboardTab& tab, int panelNumber)
{
    const bool on = tab.powerButton->getToggleState();
    setGeneratorActive(panelNumber, on);
    const bool shown = panelNumber == arpeggiatorPanel ? arpPanel->isVisible() : chordPanel->isVisible();
    if (on && !shown)
    {
        showTabSelected(tab, false);
        setSelectedKeyboardPanel(panelNumber);
    }
    else if (!on && shown)
    {
        setSelectedKeyboardPanel(noPanel);
    }
}

void QXVBottomPanel::setSelectedKeyboardPanel(int n)
{
    const int previous = selectedKeyboardPanel;
    // Stored before the toggles are touched: a nested call through onGeneratorToggled then finds
    // previous equal to n and sends no second analytics event. Going from 0 to 2 with the
    // arpeggiator off reports one event, from the outer call.
    selectedKeyboardPanel = n;

    // Opening a panel switches its generator on as a click on its toggle does
    // (the binding writes the state, the toggle's handler runs; it may come
    // back here, finds n already chosen and lays out the same state).
    juce::Component::SafePointer<QXVBottomPanel> self(this);
    if (n == arpeggiatorPanel)
    {
        arpTab->powerButton->setToggleState(true, juce::sendNotification);
        closeButton->setTooltip("Close Arpeggiator");
    }
    else if (n == chordGeneratorPanel)
    {
        chordTab->powerButton->setToggleState(true, juce::sendNotification);
        closeButton->setTooltip("Close Chord Generator");
    }
    else if (n == noPanel)
    {
        // No toggle is touched here, so a generator keeps running after its panel is closed.
        closeButton->setTooltip({});
    }
    // The toggle's handlers can run other code, so the members are used again only if this
    // component still exists.
    if (self == nullptr)
        return;

    const int strip = juce::jmin(panelArea.getHeight(), stripHeight);
    // One pixel is left free on each side of the strip: a panel area at x 145, 720 wide, gives x
    // 146, width 718 and, at full strip height, 82 high.
    const juce::Rectangle<int> panelBounds(panelArea.getX() + 1, panelArea.getY() + 1,
                                           juce::jmax(0, panelArea.getWidth() - 2), juce::jmax(0, strip - 2));

    showTabSelected(*arpTab, n == arpeggiatorPanel);
    arpPanel->setVisible(n == arpeggiatorPanel);
    arpPanel->setArpeggiatorActive(arpTab->powerButton->getToggleState());
    arpPanel->setBounds(panelBounds);

    showTabSelected(*chordTab, n == chordGeneratorPanel);
    chordPanel->setVisible(n == chordGeneratorPanel);
    chordPanel->setChordGeneratorActive(chordTab->powerButton->getToggleState());
    chordPanel->setBounds(panelBounds);

    closeButton->setVisible(n != noPanel);

    // Mode and bounds are both set before refreshKeyImages, so the key images are renewed for the
    // final state. With a panel open and a height of 143, the keyboard starts at y 84 and is 59
    // high.
    keyboard->compact = n != noPanel ? 1 : 0;
    if (n == noPanel)
        keyboard->setBounds(panelArea);
    else
        keyboard->setBounds(panelArea.getX(), panelArea.getY() + strip, panelArea.getWidth(),
                            juce::jmax(0, panelArea.getHeight() - strip));
    keyboard->refreshKeyImages();

    auto* processor = getProcessorInterface();
    if (auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr)
        session->tree.setProperty(SELECTED_KEYBOARD_PANEL(), n, nullptr);

    // A layout pass repeats the current number, so only a real change to an open panel is
    // reported.
    if (n != previous && (n == arpeggiatorPanel || n == chordGeneratorPanel))
        if (auto* analytics = processor != nullptr ? processor->getAnalyticsManager() : nullptr)
            analytics->trackInterfaceEvent("panel_opened",
                                           {{"name", n == arpeggiatorPanel ? "Arp" : "Chord"}});
    // The line drawn by paintOverChildren depends on which tab is selected.
    repaint();
}

void QXVBottomPanel::layoutKeyboardTabs()
{
    const bool arpOnTop = routeArpIntoChord();
    auto& top = arpOnTop ? *arpTab : *chordTab;
    auto& bottom = arpOnTop ? *chordTab : *arpTab;
    top.setBounds(tabSlots[0]);
    bottom.setBounds(tabSlots[1]);
    // The slots overlap by two pixels, y 71 and 72, and the upper tab covers the lower one there.
    // The false keeps keyboard focus where it is.
    top.toFront(false);

    top.curveTopLeft = true;
    top.curveTopRight = top.curveBottomLeft = top.curveBottomRight = false;
    bottom.curveBottomLeft = true;
    bottom.curveTopLeft = bottom.curveTopRight = bottom.curveBottomRight = false;

    for (auto* tab : {arpTab.get(), chordTab.get()})
    {
        const auto y = static_cast<float>(tab->getY());
        // The end points are shifted by the tab's y, so in the tab's own coordinates they mark the
        // panel's top and bottom: at y 71 and height 143 they are -71 and 72.
        tab->outlineFill =
            juce::ColourGradient(juce::Colour(tabOutlineColour), 0.0f, -y, juce::Colour(tabOutlineColour),
                                 0.0f, static_cast<float>(getHeight()) - y, false);
        tab->repaint();
    }
}

void QXVBottomPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    outline.clear();
    outline.setUsingNonZeroWinding(true);
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(0, w - 1)),
                                static_cast<float>(juce::jmax(0, h - 1)), 9.0f);
    getShadow().setShadowPath(outline);

    // Widths are handed out from left to right, each limited to what is left, so a narrow panel
    // cuts the rightmost parts first and no width goes negative. At 995 pixels all fit: 1 + 143 +
    // 1 + 720 + 1 + 129.
    const int left = w > 0 ? 1 : w;
    int rest = w - left;
    const int wheels = juce::jmax(0, juce::jmin(rest, wheelsWidth));
    modWheelPanel->setBounds(left, 1, wheels, juce::jmax(0, h - 2));
    rest -= wheels;

    int gap = rest > 0 ? 1 : rest;
    panelArea = {left + wheels + gap, 0, juce::jmax(0, juce::jmin(rest - gap, panelAreaWidth)),
                 juce::jmax(0, h)};
    rest -= gap + panelArea.getWidth();

    gap = rest > 0 ? 1 : rest;
    glideAndScalePanel->setBounds(panelArea.getRight() + gap, 1,
                                  juce::jmax(0, juce::jmin(rest - gap, glideWidth)), juce::jmax(0, h - 2));

    tabSlots = {juce::Rectangle<int>(1, 1, 25, 72), juce::Rectangle<int>(1, 71, 25, 72)};
    closeButton->setBounds(panelArea.getRight() - 21, 1, 20, 20);
    layoutKeyboardTabs();

    // Swapping the tabs leaves this union unchanged, so it is worked out only here: y 1 to 143,
    // 142 high.
    tabColumn = {};
    for (auto* tab : {arpTab.get(), chordTab.get()})
        if (!tab->getBounds().isEmpty())
            tabColumn = tabColumn.isEmpty() ? tab->getBounds() : tabColumn.getUnion(tab->getBounds());

    // Comes last because it places the keyboard and panels inside the new panelArea.
    setSelectedKeyboardPanel(selectedKeyboardPanel);
}

void QXVBottomPanel::paintOverChildren(juce::Graphics& g)
{
    if (arpTab->isSelected || chordTab->isSelected || !arpTab->isVisible())
        return;
    g.setColour(juce::Colour(separatorColour));
    g.drawLine(2.0f, 72.5f, 25.0f, 72.5f, 1.0f);
}

void QXVBottomPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        // The preset may have changed the routing, and with it the tab order.
        layoutKeyboardTabs();
        const bool arpOn = arpTab->powerButton->getToggleState();
        const bool chordOn = chordTab->powerButton->getToggleState();
        // Closes a panel whose generator the preset switched off. That call also passes both
        // on/off states on, hence the return. A generator the preset switched on does not open its
        // panel.
        if ((arpPanel->isVisible() && !arpOn) || (chordPanel->isVisible() && !chordOn))
        {
            setSelectedKeyboardPanel(noPanel);
            return;
        }
        arpPanel->setArpeggiatorActive(arpOn);
        chordPanel->setChordGeneratorActive(chordOn);
        return;
    }
    if (message->name != QXVMessageNames::SELECTED_PANEL_ID_CHANGED)
        return;

    const int view = keyboard->getSelectedPanelId();
    glideAndScalePanel->setCompactMode(view == playView);
    if (view == playView)
    {
        // Saved first, because the next call overwrites the selection with noPanel.
        savedKeyboardPanel = selectedKeyboardPanel;
        setSelectedKeyboardPanel(noPanel);
        getShadow().setVisible(false);
        arpTab->setVisible(false);
        chordTab->setVisible(false);
    }
    else
    {
        // Coming back from the play view brings back the panel that was open there.
        if (!arpTab->isVisible())
            setSelectedKeyboardPanel(savedKeyboardPanel);
        getShadow().setVisible(isVisible());
        // Hidden tabs are the sign of the play view, so they may be shown again only after the
        // check above.
        arpTab->setVisible(true);
        chordTab->setVisible(true);
    }
    keyboard->repaint();
    repaint();
}

bool QXVBottomPanel::isInterestedInDragSource(const SourceDetails& details)
{
    return QXVKeyboardTab::isTabDragDescription(details.description);
}

void QXVBottomPanel::itemDragEnter(const SourceDetails& details)
{
    dragEntryPosition = details.localPosition;
}

void QXVBottomPanel::itemDropped(const SourceDetails& details)
{
    const int middle = tabColumn.getHeight() / 2;
    // Only a drag that ends in the other half swaps the tabs. With the middle at 71, entering at y
    // 30 and dropping at y 100 swaps them; dropping at y 60 does nothing.
    if ((dragEntryPosition.y < middle) == (details.localPosition.y < middle))
        return;
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return;
    auto tree = graph->getNodeStateTree(manipulatorModule);
    if (!tree.isValid())
        return;
    // Written without an undo manager, so the swap is not an undo step. The tabs are then placed
    // from the new value.
    tree.setProperty("RouteArpIntoChord", !static_cast<bool>(tree["RouteArpIntoChord"]), nullptr);
    layoutKeyboardTabs();
    repaint();
}
