/*
 * Provides the common base of the browser's lists, with the row components, pack artwork and
 * preview control they share. The base owns the list box and acts as its model, but a derived
 * class supplies the rows, so the list box stays hidden until showListBox is called. The scroll
 * position is kept in the session tree as a fraction. It is restored once, when results exist and
 * the component has a height, and is saved only after that. The free functions reach the session,
 * message bus and audio graph through the processor interface, and tolerate a null at each step.
 */
#include "QXVBrowserListBox.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <QXVBinaryData.h>

#include <cmath>

namespace
{
constexpr int previewNodeModule = 173;
} // namespace

// A ValueTree is a handle to shared data, so a property set on the result lands in the session
// itself. Without a session the result is an invalid tree, whose properties read as void.
juce::ValueTree browserSessionTree(QXVProcessorInterface* processorInterface)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}

void postAudioPreviewStop(QXVProcessorInterface* processorInterface)
{
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STOP, {}, {}, {}, {});
}

bool isAudioPreviewPlaying(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    // A missing node and a node of another type both give null here, which counts as not playing.
    auto* node =
        graph != nullptr ? dynamic_cast<QXVAudioPreviewNode*>(graph->getNode(previewNodeModule)) : nullptr;
    return node != nullptr && node->isPlaying();
}

void drawPackImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, bool)
{
    if (area.isEmpty())
        return;
    if (image.isValid())
    {
        // The image keeps its proportions and covers the whole area, so one of a different shape
        // reaches past two of the area's edges.
        g.drawImage(image, area, juce::RectanglePlacement::fillDestination);
        return;
    }
    // The default cover is fetched on first use and then kept for all later calls.
    static const juce::Image cover = QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                                            QXVBinaryData::default_pack_cover_pngSize);
    // The inset is taken from the shorter side: an area of 100 by 100 loses 14 px on each side,
    // leaving 72 by 72 for the cover.
    const float inset = 0.14f * juce::jmin(area.getWidth(), area.getHeight());
    g.drawImage(cover, area.reduced(inset), juce::RectanglePlacement::centred);
}

//==============================================================================
QXVFinalRowComponent::QXVFinalRowComponent(QXVProcessorInterface* processorInterface, int rowNumber)
    : QXVComponent(processorInterface), number(rowNumber)
{
    // Clicks pass through to whatever lies beneath, as this row only shows text.
    setInterceptsMouseClicks(false, false);
}

QXVFinalRowComponent::~QXVFinalRowComponent() = default;

void QXVFinalRowComponent::paint(juce::Graphics& g)
{
    g.setColour(QXVPalette::grey4);
    g.setFont(QXVFonts::inter14());
    g.drawText(text, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
QXVBrowserTextRow::QXVBrowserTextRow()
{
    setInterceptsMouseClicks(false, false);
    setOpaque(false);
}

void QXVBrowserTextRow::setTexts(const juce::String& newTitle, const juce::String& newDetail,
                                 bool nowSelected, bool nowHeader)
{
    // Setting the same contents again costs no repaint.
    if (newTitle == title && newDetail == detail && nowSelected == selected && nowHeader == header)
        return;
    title = newTitle;
    detail = newDetail;
    selected = nowSelected;
    header = nowHeader;
    repaint();
}

void QXVBrowserTextRow::paint(juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    // The heading is cut off the top of the area, so the card below is laid out in what remains. A
    // row no taller than headerHeight is drawn without the heading, since nothing would be left
    // for the card.
    if (header && area.getHeight() > headerHeight)
    {
        auto top = area.removeFromTop(static_cast<float>(headerHeight)).reduced(4.0f, 3.0f);
        g.setColour(QXVPalette::grey9);
        g.fillRoundedRectangle(top, 6.0f);
        g.setColour(QXVPalette::grey2);
        g.setFont(QXVFonts::inter14());
        g.drawText("Pack", top.reduced(16.0f, 12.0f).removeFromTop(20.0f), juce::Justification::centredLeft,
                   false);
    }
    const auto card = area.reduced(4.0f, 3.0f);
    g.setColour(selected ? juce::Colour(0xff3d3280) : juce::Colour(0xff22262c));
    g.fillRoundedRectangle(card, 6.0f);
    auto text = card.reduced(16.0f, 0.0f);
    const float lines = detail.isEmpty() ? 1.0f : 2.0f;
    // The block is 18 px high for a title alone and 36 px with a detail, centred in the card. The
    // title removes its 18 px from the top, and the detail is drawn in the rest.
    auto block = text.withSizeKeepingCentre(text.getWidth(), 18.0f * lines);
    g.setColour(QXVPalette::grey2);
    g.setFont(QXVFonts::inter14());
    g.drawText(title, block.removeFromTop(18.0f), juce::Justification::centredLeft, true);
    if (detail.isNotEmpty())
    {
        g.setColour(juce::Colour(0xff8c93a3));
        g.setFont(QXVFonts::inter12());
        g.drawText(detail, block, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
QXVBrowserListBox::QXVBrowserListBox(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    listBox = std::make_unique<QXVListBox>(*this);
    listBox->getSelectionHandler().wrapMode = 0;
    auto& viewport = listBox->getViewport();
    viewport.setScrollBarsShown(true, false);
    viewport.setScrollBarThickness(6);
    viewport.rowWidthInset = 7;
    // The scroll bar does not own this look, so it has to be detached again before scrollBarLook
    // is destroyed; destroyListBox does that.
    viewport.getVerticalScrollBar().setLookAndFeel(&scrollBarLook);
    // Shown by the derived list once it can answer as the model.
    addChildComponent(*listBox);
}

void QXVBrowserListBox::showListBox()
{
    listBox->setVisible(true);
}

QXVBrowserListBox::~QXVBrowserListBox()
{
    destroyListBox();
}

void QXVBrowserListBox::destroyListBox()
{
    // The check makes a second call harmless: a derived class can drop the list box while its own
    // model methods still exist, and the base destructor then finds nothing to do.
    if (listBox == nullptr)
        return;
    listBox->getViewport().getVerticalScrollBar().setLookAndFeel(nullptr);
    listBox.reset();
}

void QXVBrowserListBox::resized()
{
    listBox->setBounds(getLocalBounds());
    // The bounds must be set first, because a waiting restore needs the visible height to turn its
    // fraction into pixels.
    applyPendingRestore();
}

double QXVBrowserListBox::getScrollFraction()
{
    auto& viewport = listBox->getViewport();
    const auto* content = viewport.getViewedComponent();
    // This is the distance the view can travel. Content of 1000 px in a 400 px view gives 600, so
    // a position of 150 is the fraction 0.25; content that fits gives 0 and avoids a division by
    // zero.
    const int scrollable = content != nullptr ? content->getHeight() - viewport.getMaximumVisibleHeight() : 0;
    if (scrollable <= 0)
        return 0.0;
    return juce::jlimit(0.0, 1.0, viewport.getViewPositionY() / static_cast<double>(scrollable));
}

void QXVBrowserListBox::setScrollFraction(double fraction)
{
    // The rows are brought up to date first; otherwise the fraction would be applied to the
    // content height of the previous rows.
    listBox->updateContent();
    auto& viewport = listBox->getViewport();
    const auto* content = viewport.getViewedComponent();
    const int scrollable = content != nullptr ? content->getHeight() - viewport.getMaximumVisibleHeight() : 0;
    if (!std::isfinite(fraction))
        fraction = 0.0;
    viewport.setViewPosition(viewport.getViewPositionX(),
                             juce::roundToInt(juce::jlimit(0.0, 1.0, fraction) * juce::jmax(0, scrollable)));
}

bool QXVBrowserListBox::restoreScrollPosition()
{
    // Without results the call changes nothing and can be repeated later. Once it has succeeded,
    // further calls return false, so new results do not move the view back to the stored position.
    if (scrollRestored || !hasResults())
        return false;
    scrollRestored = true;
    const auto stored = browserSessionTree(getProcessorInterface()).getProperty(getScrollPositionStateKey());
    // A stored value from a project is outside input: numbers only, kept in 0 .. 1.
    pendingFraction =
        stored.isDouble() || stored.isInt() || stored.isInt64() ? static_cast<double>(stored) : 0.0;
    if (!std::isfinite(pendingFraction))
        pendingFraction = 0.0;
    pendingFraction = juce::jlimit(0.0, 1.0, pendingFraction);
    restorePending = true;
    applyPendingRestore();
    return true;
}

void QXVBrowserListBox::applyPendingRestore()
{
    if (!restorePending || getHeight() <= 0)
        return;
    // The flag is cleared before scrolling, so a nested call from a layout change returns at once.
    restorePending = false;
    setScrollFraction(pendingFraction);
}

void QXVBrowserListBox::saveScrollPosition()
{
    // Until the stored position has been applied, the view's own position means nothing, and
    // saving it would overwrite the stored one.
    if (!scrollRestored || restorePending)
        return;
    if (auto tree = browserSessionTree(getProcessorInterface()); tree.isValid())
        tree.setProperty(getScrollPositionStateKey(), getScrollFraction(), nullptr);
}

void QXVBrowserListBox::deselectAndScrollToTop()
{
    listBox->selectRow(-1);
    auto& viewport = listBox->getViewport();
    // Only the vertical position is reset; the horizontal one is passed back unchanged.
    viewport.setViewPosition(viewport.getViewPositionX(), 0);
}

bool QXVBrowserListBox::spaceKeyPressed()
{
    // The key counts as handled only when a preview was playing and its stop has been posted;
    // otherwise false leaves it to the caller.
    if (!isAudioPreviewPlaying(getProcessorInterface()))
        return false;
    postAudioPreviewStop(getProcessorInterface());
    return true;
}
