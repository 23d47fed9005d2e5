/*
 * Connects the controls of one follower editor to its node and turns the node's level history into
 * a moving curve. bindToModule finds the node, attaches knobs, menu and Invert to it and hands it
 * to the display, which until then has nothing to read. From there each frame callback pulls the
 * waiting values into the trace, and paint draws that trace over a grid shifted by the same scroll
 * count. Sync takes its own path: syncClicked writes two node properties, and refreshSync reads
 * one back after binding and after a preset load. The container also passes on its visibility
 * changes, so that frames run only while the display can show.
 */
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVDisplayFillGradient.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <cmath>

namespace
{
const juce::Identifier attackMappingId{"AttackTessalyMapping"};
const juce::Identifier releaseMappingId{"ReleaseTessalyMapping"};
const juce::Identifier invertId{"InvertLevel"};
const juce::Identifier sourceId{"FollowerSource"};
constexpr int displayHistory = 1;
} // namespace

const juce::Colour QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::majorGridColour{
    QXVPalette::envelopeFollower::majorGrid};
const juce::Colour QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::minorGridColour{
    QXVPalette::envelopeFollower::minorGrid};
const juce::Colour QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::traceColour{
    QXVPalette::envelopeFollower::trace};

//==============================================================================
QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::QXVWaveformDisplay(QXVProcessorInterface* p)
    : QXVComponent(p)
{
    // The display only shows: mouse clicks fall through to what lies behind it.
    getShadow().setDrawingEnabled(false, false);
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::~QXVWaveformDisplay()
{
    // Frames stop before the trace and paths are destroyed, so no callback can reach a
    // half-destroyed display.
    setCallVBlankCallback(false);
}

void QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::setNode(QXVProcessorNodeBase* newNode)
{
    // The node is only borrowed, and null is allowed: takeNewValues then finds no history. The
    // trace itself is kept, so columns from an earlier node scroll out as new values arrive.
    node = newNode;
    // A fresh reader starts at the oldest value the node still holds.
    reader = {};
}

float QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::valueToY(float value) const noexcept
{
    // Maps 0..1 to rows h - 1 up to 1. At height 140, value 0 gives 139, 0.5 gives 70 and 1 gives
    // 1. Values outside the range are clamped, and a NaN or infinite one lands on the bottom row
    // instead of spoiling the path.
    const float h = static_cast<float>(getHeight());
    const float c = std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.0f;
    return (h - 1.0f) - c * (h - 2.0f);
}

int QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::takeNewValues()
{
    // Fetched afresh each frame: a prepare replaces the rings; no pointer is kept.
    auto* history = node != nullptr ? node->getLevelHistory(displayHistory) : nullptr;
    // The trace is empty until the first resized, and pop_front on an empty deque is undefined, so
    // nothing is read before then.
    if (history == nullptr || trace.empty())
        return 0;
    int waiting = history->getUnreadCount(reader);
    if (waiting <= 0)
        return 0;
    // Only the newest columns can still show: older ones scroll out unread.
    const int columns = static_cast<int>(trace.size());
    int taken = 0;
    if (waiting > columns)
    {
        // With 567 columns and 700 values waiting, 133 are skipped and 567 read. The skipped ones
        // still count as scrolled, which keeps the grid in step with the audio, but they do not
        // reach onValueTaken or the returned count.
        history->skip(reader, waiting - columns);
        scrollCount += static_cast<std::uint64_t>(waiting - columns);
        waiting = columns;
    }
    for (; taken < waiting; ++taken)
    {
        // The reader may yield less than the count promised; the loop then ends and reports just
        // what it took.
        const auto value = history->readNext(reader);
        if (!value.has_value())
            break;
        // One column leaves on the left for each that enters on the right, so the length set in
        // resized holds.
        trace.pop_front();
        trace.push_back(valueToY(*value));
        ++scrollCount;
        if (onValueTaken)
            onValueTaken(*value);
    }
    return taken;
}

void QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::vBlankCallback(double)
{
    // takeNewValues stands first so that the history is drained even when this component is
    // hidden; only the repaint depends on visibility.
    if (takeNewValues() > 0 && isVisible())
        repaint();
}

void QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    // The four flags round just the two right-hand corners; the left edge stays square.
    clipOutline.clear();
    clipOutline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f, 8.0f,
                                    false, true, false, true);
    // One column more than the width: 566 pixels give 567 points, so the line reaches x = 566, the
    // right edge. A width of 0 still leaves one point.
    const size_t n = static_cast<size_t>(juce::jmax(0, w + 1));
    // A grown trace continues on the right at the bottom row; a shrunk one loses its newest columns.
    while (trace.size() < n)
        trace.push_back(static_cast<float>(h - 1));
    while (trace.size() > n)
        trace.pop_back();
    gridMarks.assign(n, false);
    // Major lines stand divisions / 2 to a width. With n = 567 and 8 divisions the step is
    // round(141.75) = 142, marking columns 0, 142, 284 and 426. The lower limit of 1 keeps the
    // modulo below from dividing by zero on tiny widths.
    const int step = juce::jmax(1, juce::roundToInt(static_cast<double>(n) / (divisions * 0.5)));
    for (size_t i = 0; i < n; ++i)
        gridMarks[i] = static_cast<int>(i) % step == 0;
    // Three slots for each of the n points; the 16 leave room for the four extra corners and the
    // close that paint adds, so painting need not grow the path.
    tracePath.preallocateSpace(static_cast<int>(3 * n + 16));
}

void QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::paint(juce::Graphics& g)
{
    ++paintCount;
    const int w = getWidth(), h = getHeight();
    const size_t n = trace.size();
    // An empty trace must stop here, since the scroll offset is taken modulo n.
    if (w <= 0 || h <= 0 || n == 0)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(clipOutline);

    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    g.setColour(minorGridColour);
    // Horizontal lines, snapped to whole pixels: rows 35, 105 and 70 at height 140.
    for (float q : {0.25f, 0.75f, 0.5f})
        g.fillRect(0.0f, std::floor(fh * q), fw, 1.0f);

    // Adding the scroll count to the column moves the marks left by one pixel per value, exactly
    // as the trace moves. After 10 values the mark at 142 is drawn at column 132.
    const auto offset = static_cast<size_t>(scrollCount % n);
    // Minor lines reuse the major marks, displaced by an eighth of the width: with n = 567 the
    // shift is 70, so mark 142 also gives a minor line at 72, about midway between 0 and 142.
    const size_t shift = n / static_cast<size_t>(divisions);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t l = i + offset;
        if (gridMarks[l % n])
        {
            g.setColour(majorGridColour);
            g.fillRect(static_cast<float>(i), 0.0f, 1.0f, fh);
        }
        if (gridMarks[(l + shift) % n])
        {
            g.setColour(minorGridColour);
            g.fillRect(static_cast<float>(i), 0.0f, 1.0f, fh);
        }
    }

    tracePath.clear();
    tracePath.startNewSubPath(0.0f, trace.front());
    for (size_t i = 1; i < n; ++i)
        tracePath.lineTo(static_cast<float>(i), trace[i]);
    g.setColour(traceColour);
    // Stroked before the path is closed, so the outline follows the values only and not the
    // corners added next.
    g.strokePath(tracePath, juce::PathStrokeType(2.0f));

    // Closes the area under the curve through points 5 pixels outside the display; the clip cuts
    // the excess off, leaving no gap at the edges.
    tracePath.lineTo(fw + 5.0f, trace.back());
    tracePath.lineTo(fw + 5.0f, fh + 5.0f);
    tracePath.lineTo(-5.0f, fh + 5.0f);
    tracePath.lineTo(-5.0f, trace.front());
    tracePath.closeSubPath();
    g.setGradientFill(makeDisplayFillGradient({0, getY()}, {0, getY() + h}));
    g.fillPath(tracePath);
}

void QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::updateFrameCallback()
{
    // isVisible answers for one component alone, so the whole parent chain is walked: one hidden
    // ancestor stops the frames. The result stands until the next call, so it has to be called
    // again whenever visibility in the chain changes.
    bool shown = true;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        shown = shown && c->isVisible();
    setCallVBlankCallback(shown);
}

void QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::visibilityChanged()
{
    updateFrameCallback();
}

void QXVSynthEnvelopeFollowerContainer::QXVWaveformDisplay::parentHierarchyChanged()
{
    updateFrameCallback();
}

//==============================================================================
QXVSynthEnvelopeFollowerContainer::QXVSynthEnvelopeFollowerContainer(QXVProcessorInterface* p)
    : QXVComponent(p)
{
    const auto& texts = QXVHelpTexts::envelopeFollower();
    display = std::make_unique<QXVWaveformDisplay>(p);
    addAndMakeVisible(*display);

    // Adding a child does not pass ownership to the parent in JUCE; the returned pointer must be
    // kept in a member.
    auto makeKnob = [this, p](const juce::String& tooltip)
    {
        auto knob = std::make_unique<QXVKnobContainer>(p);
        knob->setStyle(QXVKnobLook::Gear);
        knob->getKnob().setTooltip(tooltip);
        addAndMakeVisible(*knob);
        return knob;
    };
    attackKnob = makeKnob(texts.attackTime);
    releaseKnob = makeKnob(texts.releaseTime);
    levelKnob = makeKnob(QXVHelpTexts::modulationControls().followerLevel);

    auto makeToggle = [this, p](const juce::String& text, const juce::String& tooltip)
    {
        auto button = std::make_unique<QXVButton>(p);
        button->setStyle(QXVButtonLook::TextOne);
        // The click flips the state before onClick runs, so syncClicked reads the new state.
        button->setClickingTogglesState(true);
        button->setButtonText(text);
        if (auto* style = button->style.get())
            style->font = QXVFonts::inter10();
        button->setTooltip(tooltip);
        addAndMakeVisible(*button);
        return button;
    };
    invertButton = makeToggle("Invert", texts.invertLevel);
    syncButton = makeToggle("Sync", texts.followerSync);
    syncButton->onClick = [this] { syncClicked(); };

    sourceMenu = std::make_unique<QXVDropdown>(p);
    sourceMenu->setStyle(QXVDropdownLook::FlatTextCentered);
    sourceMenu->getStyle().font = QXVFonts::inter10();
    sourceMenu->_updateLookAndFeel();
    auto& box = sourceMenu->getDropdownBase();
    auto& menu = *box.getRootMenu();
    // Ids are unique across the root menu and both submenus, with 12 left out. JUCE reserves 0 for
    // a menu closed without a choice.
    menu.addItem(1, "Engine out");
    menu.addSeparator();
    juce::PopupMenu post, pre;
    post.addItem(2, "  Osc A Post");
    post.addItem(3, "  Osc B Post");
    post.addItem(4, "  Grains Post");
    post.addItem(5, "  Sub Post");
    post.addItem(6, "  Sampler Post");
    pre.addItem(7, "Osc A Pre");
    pre.addItem(8, "Osc B Pre");
    pre.addItem(9, "Grains Pre");
    pre.addItem(10, "Sub Pre");
    pre.addItem(11, "Sampler Pre");
    // A submenu is passed by value, so it has to be filled before it is added.
    menu.addSubMenu("Post Level", post);
    menu.addSubMenu("Pre Level", pre);
    menu.addSeparator();
    menu.addItem(13, "Sidechain");
    box.setTooltip(texts.followerSource);
    addAndMakeVisible(*sourceMenu);

    // Sync is not attached to a property as Invert is, so a loaded preset shows on it only through
    // this message.
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVSynthEnvelopeFollowerContainer::~QXVSynthEnvelopeFollowerContainer()
{
    // The children go in the reverse order of their creation, while the container they refer to is
    // still whole.
    sourceMenu.reset();
    syncButton.reset();
    invertButton.reset();
    levelKnob.reset();
    releaseKnob.reset();
    attackKnob.reset();
    display.reset();
}

void QXVSynthEnvelopeFollowerContainer::bindToModule(int moduleNumber)
{
    auto* p = getProcessorInterface();
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    // A missing processor, graph or node and a node of another type all end as null here.
    node = graph != nullptr ? dynamic_cast<QXVSynthEnvelopeFollowerNode*>(graph->getNode(moduleNumber))
                            : nullptr;
    if (node == nullptr)
        return;
    module = moduleNumber;
    const auto& parameters = node->parameterHandler->parameters;
    // Knobs and parameters are matched by position: 0 attack, 1 release, 2 level. A shorter list
    // or a null entry leaves that knob unattached, so the node's parameter order must not change
    // alone.
    QXVKnobContainer* knobs[] = {attackKnob.get(), releaseKnob.get(), levelKnob.get()};
    for (size_t i = 0; i < 3 && i < parameters.size(); ++i)
        if (parameters[i] != nullptr)
            knobs[i]->attachToParameter(parameters[i]->getGlobalIndex());
    invertButton->attachToProperty(moduleNumber, invertId);
    sourceMenu->getDropdownBase().attachToProperty(moduleNumber, sourceId);
    display->setNode(node);
    refreshSync();
}

void QXVSynthEnvelopeFollowerContainer::refreshSync()
{
    // Reading the attack mapping is enough because syncClicked writes both alike; a missing
    // property counts as off. No notification is sent, so showing the state does not count as a
    // click and write it back.
    if (node != nullptr)
        syncButton->setToggleState(static_cast<bool>(node->nodeState.getProperty(attackMappingId, false)),
                                   juce::dontSendNotification);
}

void QXVSynthEnvelopeFollowerContainer::syncClicked()
{
    if (node == nullptr)
        return;
    // The mapping properties hold a range index: written as the int 0 or 1.
    const int range = syncButton->getToggleState() ? 1 : 0;
    // Attack and release change together to keep the single button truthful. The null undo manager
    // leaves the change out of any undo history.
    node->nodeState.setProperty(attackMappingId, range, nullptr);
    node->nodeState.setProperty(releaseMappingId, range, nullptr);
}

void QXVSynthEnvelopeFollowerContainer::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        refreshSync();
}

void QXVSynthEnvelopeFollowerContainer::resized()
{
    const int h = getHeight();
    // Moves the knob without changing its size: one 80 high in a height of 142 goes to y = 71 - 40
    // = 31.
    auto centred = [h](QXVKnobContainer& knob, int x)
    { knob.setTopLeftPosition(x, h / 2 - knob.getHeight() / 2); };
    centred(*attackKnob, 13);
    centred(*releaseKnob, 159);
    centred(*levelKnob, 305);
    sourceMenu->setBounds(170, 4, 87, 15);
    // The two toggles are centred on their knobs, so the knobs must be placed first. An attack
    // knob 60 wide at x = 13 has its centre at 43, and the toggle spans 3 to 83.
    syncButton->setBounds(attackKnob->getX() + attackKnob->getWidth() / 2 - 40, 4, 80, 15);
    invertButton->setBounds(levelKnob->getX() + levelKnob->getWidth() / 2 - 40, 4, 80, 15);
    display->setBounds(427, 1, 566, 140);
}

void QXVSynthEnvelopeFollowerContainer::visibilityChanged()
{
    // JUCE tells only the component whose own flag changed, so the display would not learn that
    // its parent was hidden or shown.
    display->updateFrameCallback();
}

void QXVSynthEnvelopeFollowerContainer::parentHierarchyChanged()
{
    display->updateFrameCallback();
}
