/*
 * Shows and edits the distortion's three bands, and draws one sine cycle as the distortion would
 * shape it. In the band widget, a dragged handle reports to its owner, which turns the position
 * into a frequency or gain, writes it to the node's state tree and lays the handles out again from
 * the node's cached state; the handles' positions are thus a result of the state and not a second
 * store of it. The cycle display polls a feed of records and runs the current one through its own
 * squash and chain. Both pictures compare counters on each vertical blank and repaint only when
 * something they drew has changed.
 */
#include "ui/effects/QXVMultiJorvinDistortionDisplays.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVEffectKeys.h"
#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVTextFormatting.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVXYPad.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_MBWidgetTab.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>

namespace K = QXVDistortionKeys;
using Node = QXVMultiJorvinDistortionNode;

namespace
{
// Used when there is no node or a stored value is not finite. The double-click resets write the
// same two numbers as literals, so a change here has to be made there too.
constexpr float lowCrossoverDefault = 160.0f;
constexpr float highCrossoverDefault = 2500.0f;

// Needed ahead of std::clamp, which lets a NaN through, and ahead of casts to int, which are
// undefined for one.
float finiteOr(float v, float fallback) noexcept
{
    return std::isfinite(v) ? v : fallback;
}

// Gives null for a lacking processor or graph and for a node of another type, so callers have one
// case to check.
Node* findNode(QXVProcessorInterface* p, int module)
{
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<Node*>(graph->getNode(module)) : nullptr;
}

// A row outside the module's list gives null, the same as a lacking processor or manager.
QXVParameter* moduleParameter(QXVProcessorInterface* p, int module, int row)
{
    auto* parameters = p != nullptr ? p->getParameterManager() : nullptr;
    if (parameters == nullptr)
        return nullptr;
    const auto& list = parameters->getModuleParameters(module);
    return row >= 0 && row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)] : nullptr;
}
} // namespace

//==============================================================================
namespace QXVDistortionBandAxes
{
// Logarithmic axis from 20 Hz at the left edge to 20 kHz at the right. Since 999 / 19980 is 0.05,
// the logarithm's argument is 0.05 (f - 20) + 1, running from 1 to 1000. In a width of 300, 160 Hz
// gives log10(8) / 3 = 0.301 and lands on pixel 90; 2500 Hz gives log10(125) / 3 = 0.699 and lands
// on pixel 209. The caller must pass low no greater than high.
int frequencyToX(float f, float low, float high, int width) noexcept
{
    f = std::clamp(finiteOr(f, low), low, high);
    const float n = (f - 20.0f) / 19980.0f;
    if (!(n > 0.0f))
        return 0;
    return static_cast<int>(static_cast<float>(width) * std::log10(999.0f * n + 1.0f) / 3.0f);
}

// Inverse of frequencyToX, apart from the fraction lost to whole pixels: pixel 90 of 300 gives
// about 158.9 Hz, not 160. A width of zero gives 20 Hz. The result is not limited, so callers
// clamp it to the range of their crossover.
float xToFrequency(float x, int width) noexcept
{
    const float p = width > 0 ? x / static_cast<float>(width) : 0.0f;
    return (std::pow(1000.0f, p) - 1.0f) / 999.0f * 19980.0f + 20.0f;
}

// Linear over 36 dB, with +12 at the top and -24 at the bottom. In a height of 180, 0 dB lies at
// 180 - 180 * 24 / 36 = 60.
int gainToY(float g, int height) noexcept
{
    g = std::clamp(finiteOr(g, 0.0f), -24.0f, 12.0f);
    const auto h = static_cast<float>(height);
    return static_cast<int>(h - h * (g + 24.0f) / 36.0f);
}

// Inverse of gainToY: y = 60 of 180 gives 0 dB. The clamp is for a handle whose centre has been
// dragged past an edge; without a height there is no scale, so 0 dB is returned.
float yToGain(int centreY, int height) noexcept
{
    if (height <= 0)
        return 0.0f;
    const float g = (1.0f - static_cast<float>(centreY) / static_cast<float>(height)) * 36.0f - 24.0f;
    return std::clamp(g, -24.0f, 12.0f);
}

juce::String formatCrossoverFrequency(float f)
{
    return formatFrequencyText(finiteOr(f, lowCrossoverDefault), true);
}

// The bottom of the range, -24 dB, is shown as minus infinity; anything above it gets one decimal.
juce::String formatGain(float g)
{
    g = finiteOr(g, 0.0f);
    return (g > -24.0f ? juce::String(g, 1) : "-" + juce::String::charToString(0x221e)) + " dB";
}

// Built on first use and kept, so the returned reference stays valid for later paints.
const juce::Font& textFont()
{
    static const juce::Font font = QXVFonts::inter14().withExtraKerningFactor(0.02f);
    return font;
}
} // namespace QXVDistortionBandAxes

namespace BandAxes = QXVDistortionBandAxes;

//==============================================================================
QXVMultiJorvinDistortion_MBWidgetHandle::QXVMultiJorvinDistortion_MBWidgetHandle(
    QXVMultiJorvinDistortion_MBWidget& widget, bool crossover, int handleIndex)
    : QXVEffectDragHandle(
          widget.getProcessorInterface(),
          crossover ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::DraggingHandCursor, true),
      owner(widget), isCrossover(crossover), index(handleIndex)
{
}

// Looks through the input sources for one that is over this handle. Touch or pen contact counts as
// holding straight away, while a mouse has to be dragging, since it can also just hover.
bool QXVMultiJorvinDistortion_MBWidgetHandle::isHeld() const
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        if (source.getComponentUnderMouse() != this)
            continue;
        if (source.isTouch() || source.isPen() || source.isDragging())
            return true;
    }
    return false;
}

void QXVMultiJorvinDistortion_MBWidgetHandle::hoverStarted()
{
    repaint();
    owner.showReadout(this);
}

void QXVMultiJorvinDistortion_MBWidgetHandle::hoverEnded()
{
    repaint();
    owner.hideReadout();
}

// The owner paints the handle's line and grip, with a colour that depends on isHeld, so the owner
// is what has to be repainted.
void QXVMultiJorvinDistortion_MBWidgetHandle::dragStarted()
{
    owner.showReadout(this);
    owner.repaint();
}

// The owner reads the new value from the handle's own bounds, so these must already be at the
// dragged position when this runs.
void QXVMultiJorvinDistortion_MBWidgetHandle::draggedTo()
{
    if (isCrossover)
        owner.crossoverDragged(*this);
    else
        owner.gainDragged(*this);
}

// Brings the line back to its unheld colour. The readout stays until the hover ends.
void QXVMultiJorvinDistortion_MBWidgetHandle::dragEnded()
{
    owner.repaint();
}

//==============================================================================
QXVMultiJorvinDistortion_MBWidget::QXVMultiJorvinDistortion_MBWidget(QXVProcessorInterface* p, int module)
    : QXVComponent(p), moduleNumber(module)
{
    // The node is looked up once, here. If it is not found, the getters return their defaults and
    // the handles stay hidden.
    distortionNode = findNode(p, module);
    using Handle = QXVMultiJorvinDistortion_MBWidgetHandle;
    // Handle numbers start at 1 and are the same numbers getCrossover and getGain expect.
    crossoverHandle1 = std::make_unique<Handle>(*this, true, 1);
    crossoverHandle2 = std::make_unique<Handle>(*this, true, 2);
    gainHandle1 = std::make_unique<Handle>(*this, false, 1);
    gainHandle2 = std::make_unique<Handle>(*this, false, 2);
    gainHandle3 = std::make_unique<Handle>(*this, false, 3);

    // Resets the lower crossover and keeps the upper one at least an octave above it. With the
    // upper at 200 Hz, half of it is 100, which is below 160, so it moves to 320.
    crossoverHandle1->onDoubleClick = [this]
    {
        writeProperty("MultibandCrossover1", 160.0);
        if (0.5f * getCrossover(2) < 160.0f)
            writeProperty("MultibandCrossover2", 320.0);
        updateLayout();
    };
    // The mirror case: with the lower crossover at 2000 Hz, twice that exceeds 2500, so it drops
    // to 1250.
    crossoverHandle2->onDoubleClick = [this]
    {
        writeProperty("MultibandCrossover2", 2500.0);
        if (2.0f * getCrossover(1) > 2500.0f)
            writeProperty("MultibandCrossover1", 1250.0);
        updateLayout();
    };
    const std::array<const char*, 3> gains{"MultibandGain1", "MultibandGain2", "MultibandGain3"};
    int i = 0;
    for (auto* handle : {gainHandle1.get(), gainHandle2.get(), gainHandle3.get()})
    {
        const char* name = gains[static_cast<size_t>(i++)];
        // The name is captured as a pointer by value. The array ends with the constructor, but the
        // string literals it points to do not.
        handle->onDoubleClick = [this, name]
        {
            writeProperty(name, 0);
            updateLayout();
        };
    }
    // Children added later lie on top, so where a gain handle crosses a crossover handle, the gain
    // handle gets the mouse.
    for (auto* handle : {crossoverHandle1.get(), crossoverHandle2.get(), gainHandle1.get(), gainHandle2.get(),
                         gainHandle3.get()})
        addAndMakeVisible(*handle);
    setCallVBlankCallback(true);
}

// Takes back the registration that vBlankCallback makes by passing this to the analyser, which
// would otherwise keep a pointer to a deleted widget.
QXVMultiJorvinDistortion_MBWidget::~QXVMultiJorvinDistortion_MBWidget()
{
    if (distortionNode != nullptr)
        distortionNode->getAnalyser().removeViewer(this);
}

// The stored pair may be in either order. Index 1 gets the smaller and any other index the larger,
// so stored values of 3000 and 500 read as 500 and 3000, and the layout can rely on the first not
// exceeding the second.
float QXVMultiJorvinDistortion_MBWidget::getCrossover(int index) const
{
    if (distortionNode == nullptr)
        return index == 1 ? lowCrossoverDefault : highCrossoverDefault;
    const auto& state = distortionNode->getCachedState();
    const float a = finiteOr(state.getFloat(K::MultibandCrossover1), lowCrossoverDefault);
    const float b = finiteOr(state.getFloat(K::MultibandCrossover2), highCrossoverDefault);
    return index == 1 ? std::min(a, b) : std::max(a, b);
}

float QXVMultiJorvinDistortion_MBWidget::getGain(int index) const
{
    if (distortionNode == nullptr)
        return 0.0f;
    const int row = index == 1 ? K::MultibandGain1 : index == 2 ? K::MultibandGain2 : K::MultibandGain3;
    return std::clamp(finiteOr(distortionNode->getCachedState().getFloat(row), 0.0f), -24.0f, 12.0f);
}

// Writes to the state tree without an undo manager, so these edits add no undo step of their own.
// Without a graph or a valid tree nothing is written, and the following updateLayout puts the
// handle back where the state says.
void QXVMultiJorvinDistortion_MBWidget::writeProperty(const char* name, const juce::var& value)
{
    auto* p = getProcessorInterface();
    auto* graph = p != nullptr ? p->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return;
    auto tree = graph->getNodeStateTree(moduleNumber);
    if (tree.isValid())
        tree.setProperty(name, value, nullptr);
}

// The one place that positions the handles, called after every write, resize or load. It reads the
// state back, so a dragged handle snaps to the value that was actually kept.
void QXVMultiJorvinDistortion_MBWidget::updateLayout()
{
    const int w = getWidth(), h = getHeight();
    // The two ranges are an octave apart, 20 to 10000 and 40 to 20000, which leaves room for the
    // factor of two that dragging keeps between the crossovers.
    const int x1 = BandAxes::frequencyToX(getCrossover(1), 20.0f, 10000.0f, w);
    const int x2 = BandAxes::frequencyToX(getCrossover(2), 40.0f, 20000.0f, w);
    crossoverHandle1->setBounds(x1 - 5, 0, 10, h);
    crossoverHandle2->setBounds(x2 - 5, 0, 10, h);
    // Each gain handle spans its whole band and is 10 pixels high around its level. In a width of
    // 300 with crossovers at 160 and 2500 Hz, the bands are 90, 119 and 91 pixels wide.
    gainHandle1->setBounds(0, BandAxes::gainToY(getGain(1), h) - 5, std::max(0, x1), 10);
    gainHandle2->setBounds(x1, BandAxes::gainToY(getGain(2), h) - 5, std::max(0, x2 - x1), 10);
    gainHandle3->setBounds(x2, BandAxes::gainToY(getGain(3), h) - 5, std::max(0, w - x2), 10);
    // Kept in a member because paint uses it too: with the bands off, the handles are hidden and
    // only the spectrum is drawn.
    multiBandActive =
        distortionNode != nullptr && distortionNode->getCachedState().getBool(K::MultiBandActive);
    for (auto* handle : {crossoverHandle1.get(), crossoverHandle2.get(), gainHandle1.get(), gainHandle2.get(),
                         gainHandle3.get()})
        handle->setVisible(multiBandActive);
    repaint();
}

// Turns the handle's centre into a frequency and stops it at the other crossover. If the two then
// lie less than an octave apart, the other one is pushed: the lower dragged to 1500 Hz with the
// upper at 2500 moves the upper to 3000.
void QXVMultiJorvinDistortion_MBWidget::crossoverDragged(QXVMultiJorvinDistortion_MBWidgetHandle& handle)
{
    const int w = getWidth();
    const int cx = handle.getX() + handle.getWidth() / 2;
    if (handle.index == 1)
    {
        const int limit = crossoverHandle2->getX() + crossoverHandle2->getWidth() / 2;
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow.
        const int x = std::clamp(cx, 0, std::max(0, limit));
        const float f = std::clamp(BandAxes::xToFrequency(static_cast<float>(x), w), 20.0f, 10000.0f);
        writeProperty("MultibandCrossover1", static_cast<double>(f));
        if (f > 0.5f * getCrossover(2))
            writeProperty("MultibandCrossover2", static_cast<double>(std::clamp(2.0f * f, 40.0f, 20000.0f)));
    }
    else
    {
        const int limit = crossoverHandle1->getX() + crossoverHandle1->getWidth() / 2;
        // Here the min keeps the lower bound within the width, for the same reason.
        const int x = std::clamp(cx, std::min(limit, w), w);
        const float f = std::clamp(BandAxes::xToFrequency(static_cast<float>(x), w), 40.0f, 20000.0f);
        writeProperty("MultibandCrossover2", static_cast<double>(f));
        // The lower crossover gives way in this direction: the upper dragged down to 3000 Hz with
        // the lower at 2000 moves the lower to 1500.
        if (f < 2.0f * getCrossover(1))
            writeProperty("MultibandCrossover1", static_cast<double>(std::clamp(f / 2.0f, 20.0f, 10000.0f)));
    }
    updateLayout();
    // The readout holds ready-made text, so it has to be built again after every change, and after
    // the write so that it shows the stored value.
    showReadout(&handle);
}

// Only the vertical centre counts. updateLayout then restores the horizontal bounds from the
// crossovers, so a sideways movement has no lasting effect.
void QXVMultiJorvinDistortion_MBWidget::gainDragged(QXVMultiJorvinDistortion_MBWidgetHandle& handle)
{
    const float g = BandAxes::yToGain(handle.getY() + handle.getHeight() / 2, getHeight());
    const char* name = handle.index == 1   ? "MultibandGain1"
                       : handle.index == 2 ? "MultibandGain2"
                                           : "MultibandGain3";
    writeProperty(name, static_cast<double>(g));
    updateLayout();
    showReadout(&handle);
}

// A component that is not one of the handles leaves the text and its visibility alone; only the
// repaint happens.
void QXVMultiJorvinDistortion_MBWidget::showReadout(const juce::Component* component)
{
    if (auto* handle = dynamic_cast<const QXVMultiJorvinDistortion_MBWidgetHandle*>(component))
    {
        readoutText = handle->isCrossover ? BandAxes::formatCrossoverFrequency(getCrossover(handle->index))
                                          : BandAxes::formatGain(getGain(handle->index));
        readoutVisible = true;
    }
    repaint();
}

void QXVMultiJorvinDistortion_MBWidget::hideReadout()
{
    readoutVisible = false;
    repaint();
}

// Only the bottom corners are rounded, as the row of tabs sits on the top edge. The maxima keep
// the path from getting negative sizes in a tiny widget.
void QXVMultiJorvinDistortion_MBWidget::resized()
{
    outline.clear();
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    outline.addRoundedRectangle(1.0f, 0.0f, std::max(0.0f, w - 2.0f), std::max(0.0f, h - 1.0f), 17.0f, 17.0f,
                                false, false, true, true);
    updateLayout();
}

void QXVMultiJorvinDistortion_MBWidget::paint(juce::Graphics& g)
{
    ++paints;
    g.saveState();
    g.reduceClipRegion(outline);
    if (distortionNode != nullptr && distortionNode->isPreparedForPlayback())
    {
        // Noted before the drawing, so a hop that arrives meanwhile differs from this count and
        // leads to another repaint.
        drawnHops = distortionNode->getAnalyser().getNumHops();
        distortionNode->getAnalyser().drawSpectrum(g, QXVPalette::blue1);
    }
    if (multiBandActive)
    {
        const int h = getHeight();
        // The shaded middle band is taken from the handles' bounds and not from the frequencies,
        // so it meets the lines drawn below.
        const float left = crossoverHandle1->getBounds().toFloat().getCentreX();
        const float right = crossoverHandle2->getBounds().toFloat().getCentreX();
        g.setColour(juce::Colour(QXVPalette::distortion::bandRange));
        g.fillRect(juce::Rectangle<float>(left, 0.0f, std::max(0.0f, right - left), static_cast<float>(h)));

        const auto lineColour = [](const QXVMultiJorvinDistortion_MBWidgetHandle& handle)
        { return handle.isHeld() ? QXVPalette::grey1 : QXVPalette::grey2; };
        for (auto* handle : {gainHandle1.get(), gainHandle2.get(), gainHandle3.get()})
        {
            if (!handle->isVisible())
                continue;
            const auto b = handle->getBounds();
            // At -24 dB the centre equals the height, one pixel below the last row; the clamp
            // keeps the line visible, at 179 for a height of 180.
            const int yc = std::clamp(b.getY() + b.getHeight() / 2, 0, h - 1);
            g.setColour(lineColour(*handle));
            g.fillRect(b.getX(), yc, b.getWidth(), 1);
            // The half pixel centres the grip on the one-pixel line.
            g.fillRoundedRectangle(juce::Rectangle<float>(22.0f, 5.0f)
                                       .withCentre({static_cast<float>(b.getX()) + b.getWidth() / 2.0f,
                                                    static_cast<float>(yc) + 0.5f}),
                                   5.0f);
        }
        for (auto* handle : {crossoverHandle1.get(), crossoverHandle2.get()})
        {
            if (!handle->isVisible())
                continue;
            const auto b = handle->getBounds();
            int x = b.getX() + b.getWidth() / 2;
            // Keeps the line off the outermost left pixel and inside the right edge: in a width of
            // 300, 0 becomes 1 and 300 becomes 299.
            x = x < 1 ? 1 : std::min(x, getWidth() - 1);
            g.setColour(lineColour(*handle));
            g.fillRect(x, b.getY(), 1, b.getHeight());
            g.fillRoundedRectangle(juce::Rectangle<float>(5.0f, 22.0f)
                                       .withCentre({static_cast<float>(x) + 0.5f,
                                                    static_cast<float>(b.getY()) + b.getHeight() / 2.0f}),
                                   5.0f);
        }
    }
    g.restoreState();
}

// Draws the readout here so that it lies above the handles. Only its left corners are rounded,
// since its right side touches the widget's edge.
void QXVMultiJorvinDistortion_MBWidget::paintOverChildren(juce::Graphics& g)
{
    if (!readoutVisible)
        return;
    g.saveState();
    g.reduceClipRegion(outline);
    const auto tab = juce::Rectangle<float>(static_cast<float>(getWidth() - 80),
                                            static_cast<float>(getHeight() - 36), 80.0f, 18.0f);
    juce::Path path;
    path.addRoundedRectangle(tab.getX(), tab.getY(), tab.getWidth(), tab.getHeight(), 8.0f, 8.0f, true, false,
                             true, false);
    g.setColour(QXVPalette::grey1);
    g.fillPath(path);
    g.setColour(QXVPalette::grey9);
    g.setFont(QXVDistortionBandAxes::textFont());
    g.drawText(readoutText, tab, juce::Justification::centred, true);
    g.restoreState();
}

void QXVMultiJorvinDistortion_MBWidget::vBlankCallback(double)
{
    if (distortionNode == nullptr || !distortionNode->isPreparedForPlayback())
        return;
    const bool showing = isShownInWindow(*this);
    auto& analyser = distortionNode->getAnalyser();
    // Called while hidden as well, so that the analyser is told when this viewer stops showing.
    // Only the repaint below depends on being visible.
    analyser.setDisplayArea(this, getLocalBounds(), showing);
    if (showing && analyser.getNumHops() != drawnHops)
        repaint();
}

//==============================================================================
QXVMultiJorvinSingleCycleDisplay::QXVMultiJorvinSingleCycleDisplay(QXVProcessorInterface* p, int module)
    : QXVComponent(p)
{
    distortionNode = findNode(p, module);
    setCallVBlankCallback(true);

    // The pad is there for the mouse: it covers the display, has a parameter on its vertical axis
    // only and draws no handle. The blend line itself is drawn in paintOverChildren.
    blendPad = std::make_unique<QXVXYPad>(p);
    blendPad->setParameters(nullptr, moduleParameter(p, module, Node::blendPosition), nullptr);
    blendPad->handleStyle = QXVXYPad::NoHandle;
    blendPad->yMin = -1.0f;
    blendPad->yMax = 1.0f;
    blendPad->jumpToClick = false;
    blendPad->wheelEnabled = false;
    blendPad->valueLabelWidth = 0.0f;
    blendPad->cursor = juce::MouseCursor::UpDownResizeCursor;
    addAndMakeVisible(*blendPad);

    // Every picture prepares these again at the rate the node processes at (from its record).
    const auto rate = static_cast<float>(Node::targetRate);
    chain.prepare(rate, 512.0f);
    chain.setSmoothingEnabled(false);
    squash.prepare(rate, 512.0f);
}

// Undoes the registration made with setViewerActive in vBlankCallback.
QXVMultiJorvinSingleCycleDisplay::~QXVMultiJorvinSingleCycleDisplay()
{
    if (distortionNode != nullptr)
        distortionNode->getOscilloscope().removeViewer(this);
}

void QXVMultiJorvinSingleCycleDisplay::resized()
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    outline.clear();
    outline.setUsingNonZeroWinding(true);
    outline.addRoundedRectangle(1.0f, 1.0f, std::max(0.0f, w - 2.0f), std::max(0.0f, h - 2.0f), 16.0f);
    blendPad->setBounds(getLocalBounds());
    blendPad->outline = outline;
    blendPad->handleWidth = w;
    blendPad->handleHeight = 16.0f;
    // setBounds may already have run the pad's resized, but with the old outline and handle size,
    // so it is run again once the new ones are in place, and the handle is placed last.
    blendPad->resized();
    blendPad->placeHandle();
}

// The value runs upwards, so at a height of 100 a value of 0.5 gives 50, and 0 and 1 are held at
// 99 and 1 to keep the line inside. Without a parameter or a finite value the line sits in the
// middle.
float QXVMultiJorvinSingleCycleDisplay::blendLineY() const
{
    auto* parameter = blendPad->getYParameter();
    const float v = parameter != nullptr ? finiteOr(parameter->getValue(), 0.5f) : 0.5f;
    const auto h = static_cast<float>(getHeight());
    return std::clamp(h * (1.0f - v), 1.0f, std::max(1.0f, h - 1.0f));
}

// Uses the node unchecked, so callers test it first. It also hands the feed a way to build a
// record from the node's settings.
void QXVMultiJorvinSingleCycleDisplay::pollFeed()
{
    displayFeed.poll(distortionNode->getDisplaySnapshot(), distortionNode->getSettingsStamp(),
                     [this](Node::DisplayRecord& record)
                     { return distortionNode->buildDisplayFromSettings(record); });
}

void QXVMultiJorvinSingleCycleDisplay::evaluate(const Node::DisplayRecord& r)
{
    const int w = referenceCycle.getNumSamples();
    // The loop below works in place, so each picture starts from a fresh copy of the sine and not
    // from the last result.
    processedCycle.copyFrom(0, 0, referenceCycle, 0, 0, w);
    float* s = processedCycle.getWritePointer(0);

    // Cleared states for every picture, at the rate the node's squash and
    // stages run at (the host's times its oversampling): the holds and
    // resampling of the stateful types count their steps in those samples.
    const float rate = r.processingRate > 0.0f ? r.processingRate : static_cast<float>(Node::targetRate);
    chain.prepare(rate, 512.0f);
    chain.setSmoothingEnabled(false);
    chain.setParameters(r.positiveAmount, r.negativeAmount, r.blendPosition, r.positiveAlgorithm,
                        r.negativeAlgorithm, r.stageCount, r.smoothBlend, true);
    squash.prepare(rate, 512.0f);
    squash.setParameters(QXVDynamicsHQ::upward, 0.0f, 0.005f, r.squash.threshold, r.squash.ratio,
                         r.squash.link, 48.0f, r.squash.knee, 2, true);

    // A factor that is not finite counts as 1, leaving the level as it is instead of spoiling the
    // whole cycle.
    const float drive = finiteOr(r.driveGain, 1.0f);
    const float autoGain = r.autoGainActive ? finiteOr(r.autoGain, 1.0f) : 1.0f;
    for (int i = 0; i < w; ++i)
    {
        float x = s[i] * drive;
        float gL = 0.0f, gR = 0.0f;
        // One channel is fed to both inputs, and only the left gain is used. It is in decibels, so
        // the next line converts it: a gL of 6 multiplies by about 2.
        squash.process(x, x, gL, gR);
        x *= std::pow(10.0f, gL * 0.05f);
        // The chain takes two channels. y fills the second and is dropped; x is changed in place
        // and carries the result.
        float y = x;
        chain.processSample(x, y);
        x *= autoGain;
        // The path below needs finite points, so a sample that blew up is drawn as zero.
        s[i] = std::isfinite(x) ? x : 0.0f;
    }
}

// Painted over the children so that the curve lies above the pad. The order is curve, fills,
// oscilloscope trace and then the blend line on top.
void QXVMultiJorvinSingleCycleDisplay::paintOverChildren(juce::Graphics& g)
{
    if (distortionNode == nullptr || !distortionNode->isPreparedForPlayback())
        return;
    ++paints;
    const int w = getWidth();
    const auto h = static_cast<float>(getHeight());
    if (w < 1)
        return;
    g.saveState();
    g.reduceClipRegion(outline);

    // One sample per pixel, so the sine is rebuilt only when the width changes. In a width of 200,
    // sample 50 is the positive peak. Both buffers are resized together because evaluate copies
    // one into the other.
    if (referenceCycle.getNumSamples() != w)
    {
        referenceCycle.setSize(1, w);
        processedCycle.setSize(1, w);
        for (int i = 0; i < w; ++i)
            referenceCycle.setSample(
                0, i,
                std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(i) / static_cast<float>(w)));
    }
    // Polled again here, so a repaint that did not come from vBlankCallback also shows the latest
    // record. Its number is kept for the comparison there.
    pollFeed();
    drawnPublication = displayFeed.getNumber();
    if (displayFeed.hasRecord())
        evaluate(displayFeed.get());
    else
        processedCycle.copyFrom(0, 0, referenceCycle, 0, 0, w);

    const float* s = processedCycle.getReadPointer(0);
    // Full scale fills the height: 1 maps to 0, 0 to the middle and -1 to h. Values up to 2 either
    // way are kept, so an overdriven curve runs out past the edge and is cut by the clip instead
    // of flattening along it.
    juce::Path curve;
    curve.startNewSubPath(0.0f, h / 2.0f);
    for (int i = 0; i < w; ++i)
        curve.lineTo(static_cast<float>(i), h - (std::clamp(s[i], -2.0f, 2.0f) + 1.0f) * h / 2.0f);
    curve.lineTo(static_cast<float>(w), h / 2.0f);
    g.setColour(QXVPalette::violet2);
    g.strokePath(curve, juce::PathStrokeType(1.0f));
    // Closed only after the stroke, so the middle line bounds the fill without being drawn itself.
    curve.closeSubPath();
    const auto edge = QXVPalette::violet2.withAlpha(static_cast<juce::uint8>(0x80));
    const auto centre = juce::Colour(QXVPalette::distortion::curveFillCentre);
    // The shape is filled twice, clipped to the upper and then the lower half, so that each
    // gradient runs from its outer edge to the same centre colour.
    g.saveState();
    g.reduceClipRegion(juce::Rectangle<int>(0, 0, w, juce::roundToInt(h / 2.0f)));
    g.setGradientFill(juce::ColourGradient(edge, 0.0f, 0.0f, centre, 0.0f, h / 2.0f, false));
    g.fillPath(curve);
    g.restoreState();
    g.saveState();
    g.reduceClipRegion(juce::Rectangle<int>(0, juce::roundToInt(h / 2.0f), w, getHeight()));
    g.setGradientFill(juce::ColourGradient(edge, 0.0f, h, centre, 0.0f, h / 2.0f, false));
    g.fillPath(curve);
    g.restoreState();

    auto& scope = distortionNode->getOscilloscope();
    // Counted before the samples are read, so points written during the drawing cause another
    // repaint.
    drawnScopePoints = scope.getNumPointsWritten();
    scope.readSamples(getLocalBounds());
    g.setColour(QXVPalette::grey1);
    g.fillPath(scope.path);

    // What is drawn is remembered together with the hover state, so that vBlankCallback can tell
    // when either has changed. The line is twice as thick under the mouse.
    drawnBlend = blendLineY();
    drawnHover = blendPad->isMouseOverOrDragging();
    g.setColour(QXVPalette::violet2);
    const float thickness = drawnHover ? 2.0f : 1.0f;
    g.fillRect(juce::Rectangle<float>(0.0f, drawnBlend - thickness / 2.0f, static_cast<float>(w), thickness));
    everDrawn = true;
    g.restoreState();
}

// The scope is told about visibility before the early return, so hiding the display also reaches
// it.
void QXVMultiJorvinSingleCycleDisplay::vBlankCallback(double)
{
    if (distortionNode == nullptr)
        return;
    const bool showing = isShownInWindow(*this);
    auto& scope = distortionNode->getOscilloscope();
    scope.setViewerActive(this, showing);
    if (!showing || !distortionNode->isPreparedForPlayback())
        return;
    pollFeed();
    const bool recordChanged = displayFeed.getNumber() != drawnPublication;
    // The exact comparison of blendLineY is sound, since an unchanged value and height give the
    // same number again. everDrawn forces the first picture even if no counter has moved.
    if (!everDrawn || recordChanged || scope.getNumPointsWritten() != drawnScopePoints ||
        blendLineY() != drawnBlend || blendPad->isMouseOverOrDragging() != drawnHover)
        repaint();
}

//==============================================================================
QXVMultiJorvinMultiBandDisplay::QXVMultiJorvinMultiBandDisplay(QXVProcessorInterface* p, int module)
    : QXVComponent(p)
{
    const auto& texts = QXVHelpTexts::distortionMultiBand();
    // Builds the three tabs alike. The position is handed on only if the style is the tab style;
    // otherwise it is skipped.
    const auto makeTab = [p](int position, const juce::String& text, const juce::String& tooltip)
    {
        auto button = std::make_unique<QXVButton>(p);
        button->setStyle(QXVButtonLook::MBWidgetTab);
        if (auto* tab = dynamic_cast<QXVBSTessaly_MBWidgetTab*>(button->style.get()))
            tab->position = position;
        button->setButtonText(text);
        button->setTooltip(tooltip);
        return button;
    };
    multiBandPowerButton = makeTab(0, {}, texts.multiBandActive);
    setButtonIcon(*multiBandPowerButton, QXVBinaryData::MB_Power_svg,
                  static_cast<size_t>(QXVBinaryData::MB_Power_svgSize));
    // The widget is created further down, which works because the handler looks it up at the
    // click. The layout has to follow, as it is what rereads whether the bands are active and
    // shows or hides the handles.
    multiBandPowerButton->onClick = [this] { widget->updateLayout(); };
    soloButton = makeTab(1, "Solo", texts.soloBand);
    refilterButton = makeTab(2, "Refilter", texts.refilterMode);
    widget = std::make_unique<QXVMultiJorvinDistortion_MBWidget>(p, module);
    for (auto* child : std::initializer_list<juce::Component*>{multiBandPowerButton.get(), soloButton.get(),
                                                               refilterButton.get(), widget.get()})
        addAndMakeVisible(*child);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
}

QXVMultiJorvinMultiBandDisplay::~QXVMultiJorvinMultiBandDisplay() = default;

void QXVMultiJorvinMultiBandDisplay::resized()
{
    // The extra pixels make up for the rounded-down third. At a width of 215, b is 71 and the tabs
    // cover 0 to 71, 71 to 143 and 142 to 215, so no gap is left at the right and the last two
    // overlap by one pixel.
    const int w = getWidth(), h = getHeight(), b = w / 3;
    multiBandPowerButton->setBounds(0, 1, b, 21);
    soloButton->setBounds(b, 1, b + 1, 21);
    refilterButton->setBounds(2 * b, 1, b + 2, 21);
    widget->setBounds(0, 22, w, std::max(0, h - 22));
    // setBounds does not call resized when the size stays the same, so the layout is asked for
    // directly.
    widget->updateLayout();
}

// A load can replace crossovers, gains and the active switch without a handle being touched, so
// the widget reads them again.
void QXVMultiJorvinMultiBandDisplay::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
                               message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED))
        widget->updateLayout();
}
