/*
 * Shows one imported sample as a waveform with start, end and loop markers, and provides builders
 * and state helpers for the strip around it. A file chosen through the browse menu goes to
 * onSampleLoaded, which marks the engine active and queues an install on the synth node; the
 * waveform changes only when showSample is called. The view and its thumbnail share ownership of
 * the shown sample, and both let go before the old one passes to the node's content handler. After
 * construction, addBrowseButton must run once the other children are in place.
 */
#include "ui/sources/QXVSampleDisplay.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "nodes/QXVTessalyNode.h"
#include "ui/sources/QXVSampleSourcePanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
constexpr juce::uint32 browseColour = 0xffe4e4eb;
constexpr juce::uint32 browseOverColour = 0xffa6aec0;
constexpr juce::uint32 toggleOnColour = 0xfff2f2f5;
constexpr juce::uint32 toggleOffColour = 0xffc9c9d2;

// A loaded sample of length 0 or with a rate of 0 counts as no sample, just like a null pointer.
// The null test comes first because the other tests dereference the pointer.
bool sampleHasData(const std::shared_ptr<QXVInMemorySample>& sample)
{
    return sample != nullptr && sample->isLoaded() && sample->getLength() > 0 &&
           sample->getSampleRate() > 0.0f;
}
} // namespace

QXVSampleDisplay::QXVSampleDisplay(QXVProcessorInterface* processorInterface, const Engine& engine)
    : QXVComponent(processorInterface), QXVSampleDropTarget(processorInterface, this)
{
    setRepaintsOnMouseActivity(false);
    synthNode = QXVSampleImport::findSynthNode(processorInterface);

    thumbnail = std::make_unique<QXVCachedAudioThumbnail>();
    // Clicks on the waveform fall through to this view, so mouseDown sees them as its own.
    thumbnail->setInterceptsMouseClicks(false, false);
    addChildComponent(*thumbnail);

    dropIcon.setData(QXVBinaryData::Load_Drop_Icon_svg,
                     static_cast<size_t>(QXVBinaryData::Load_Drop_Icon_svgSize));
    dropIcon.setColour(juce::Colour(dropIconColour));

    markerGroup = std::make_unique<QXVStartEndMarkerGroup>(processorInterface);
    markerGroup->connectToParameters(engine.startLocal, engine.endLocal, engine.loopStartLocal,
                                     engine.syncProperty);
    markerGroup->waveformView = this;
    addChildComponent(*markerGroup);

    // Built here but not yet a child; addBrowseButton adds it later.
    browseButton = std::make_unique<QXVButton>(processorInterface);
    browseButton->setStyle(QXVButtonLook::FlatSVG);
    if (auto* style = browseButton->style.get())
    {
        style->icon.setData(QXVBinaryData::Folder_Icon_svg,
                            static_cast<size_t>(QXVBinaryData::Folder_Icon_svgSize));
        style->colourOff = style->colourOn = juce::Colour(browseColour);
        style->colourOffOver = style->colourOnOver = juce::Colour(browseOverColour);
    }
    browseButton->setTooltip(QXVHelpTexts::samplerSource().sampleImport);
    browseButton->onClick = [this] { showBrowseMenu(); };

    // One install per imported file; the callback outlives the view.
    const auto target = engine.granular ? QXVTessalyNode_ContentHandler::SampleTarget::granular
                                        : QXVTessalyNode_ContentHandler::SampleTarget::sampler;
    const juce::Identifier activeProperty(engine.activeProperty);
    // Captures only copied values and the processor pointer, never this view, and looks the node
    // up again on each call instead of using synthNode.
    onSampleLoaded = [processorInterface, target, activeProperty](const QXVDBSample& record)
    {
        auto* node = QXVSampleImport::findSynthNode(processorInterface);
        if (node == nullptr)
            return;
        // The property is set before the install is queued and is not set back if the install
        // fails. The null argument means that no undo step is recorded.
        if (node->nodeState.isValid())
            node->nodeState.setProperty(activeProperty, true, nullptr);
        // The inner callback keeps its own copy of the record, because the reference passed in may
        // be gone when a queued install reports back.
        node->getContentHandler().installSampleQueued(
            target, record, true,
            [processorInterface, record](bool installed)
            {
                if (!installed)
                    QXVSampleImport::raiseImportFailure(
                        processorInterface, juce::File(juce::String::fromUTF8(record.path.c_str())));
            });
    };
}

QXVSampleDisplay::~QXVSampleDisplay()
{
    browseButton->onClick = nullptr;
    for (auto* child : getChildren())
        child->removeMouseListener(this);
    letGoOfShownSample();
}

// Adding the button last puts it above the children already present. The listener loop reaches
// only children that exist at this moment; one added later would not report its mouse events here.
// The true argument includes nested children.
void QXVSampleDisplay::addBrowseButton()
{
    addChildComponent(*browseButton);
    for (auto* child : getChildren())
        child->addMouseListener(this, true);
}

bool QXVSampleDisplay::hasSample() const
{
    return sampleHasData(shownSample);
}

void QXVSampleDisplay::letGoOfShownSample()
{
    // The thumbnail lets go first, so that the reference handed over below is the last one this
    // view holds. Without a node, that reference is simply dropped when the function returns.
    if (thumbnail != nullptr)
        thumbnail->source.reset();
    auto held = std::move(shownSample);
    shownSample.reset();
    if (synthNode != nullptr)
        synthNode->getContentHandler().freeOnPool(std::move(held));
}

// Null or empty input clears the view. The previous sample is kept in a local until the thumbnail
// points elsewhere, and only then handed over.
void QXVSampleDisplay::showSample(std::shared_ptr<QXVInMemorySample> sample)
{
    auto previous = std::move(shownSample);
    shownSample.reset();
    if (sampleHasData(sample))
    {
        shownSample = std::move(sample);
        thumbnail->source = shownSample;
        thumbnail->startSample = 0;
        thumbnail->endSample = -1;
        thumbnail->refresh();
        thumbnail->repaint();
    }
    else
        thumbnail->source.reset();
    if (synthNode != nullptr)
        synthNode->getContentHandler().freeOnPool(std::move(previous));
}

void QXVSampleDisplay::mouseEnter(const juce::MouseEvent&)
{
    if (inactive)
        return;
    if (!browseButton->isVisible())
        browseButton->setVisible(true);
    dropIcon.setColour(juce::Colour(dropIconOverColour));
    if (!hasSample())
        repaint();
}

void QXVSampleDisplay::mouseExit(const juce::MouseEvent&)
{
    if (inactive)
        return;
    // Moving from the view onto the button also triggers an exit. Testing the children too keeps
    // the button visible in that case, so it can still be clicked.
    if (!isMouseOver(true))
        browseButton->setVisible(false);
    dropIcon.setColour(juce::Colour(dropIconColour));
    if (!hasSample())
        repaint();
}

void QXVSampleDisplay::mouseDown(const juce::MouseEvent& e)
{
    // Child events arrive here through the listeners, so a click on the browse button must not
    // open the picker as well.
    if (inactive || hasSample() || e.eventComponent != this)
        return;
    // The view sits in its strip, the strip in the panel.
    auto* strip = getParentComponent();
    // With no parent, or a grandparent of another type, the cast gives null and the click does
    // nothing.
    if (auto* panel =
            dynamic_cast<QXVSampleSourcePanel*>(strip != nullptr ? strip->getParentComponent() : nullptr))
        panel->getPicker().setBrowserOpen(true);
}

void QXVSampleDisplay::showBrowseMenu()
{
    // The chosen files may arrive after this view is deleted; the pointer is then null and the
    // choice is ignored.
    juce::Component::SafePointer<QXVSampleDisplay> self(this);
    QXVSampleImport::showBrowseMenu(getProcessorInterface(), *this, browseButton.get(), fileChooser,
                                    [self](const juce::Array<juce::File>& files)
                                    {
                                        if (self != nullptr)
                                            self->importChosenAudioFiles(files);
                                    });
}

void QXVSampleDisplay::importChosenAudioFiles(const juce::Array<juce::File>& files)
{
    QXVSampleImport::importChosenAudioFiles(getProcessorInterface(), files, onSampleLoaded);
}

void QXVSampleDisplay::applyInactive(bool isInactive)
{
    setEnabled(!isInactive);
    inactive = isInactive;
    for (auto* child : getChildren())
        child->setVisible(!isInactive);
    // These two lines must follow the loop, which shows every child when active. They hide the
    // thumbnail again if there is no sample, and the button if the pointer is elsewhere.
    thumbnail->setVisible(!isInactive && hasSample());
    browseButton->setVisible(!isInactive && isMouseOver(true));
}

void QXVSampleDisplay::setReversed(bool reversed)
{
    if (thumbnail->reversed != reversed)
    {
        thumbnail->reversed = reversed;
        thumbnail->refresh();
        thumbnail->repaint();
    }
}

void QXVSampleDisplay::layOutSampleChildren()
{
    // Leaves a 5 pixel margin at the right: in a view 200 wide the button spans 177 to 195.
    browseButton->setBounds(getWidth() - 23, 5, 18, 18);
    thumbnail->setBounds(getLocalBounds());
    markerGroup->setBounds(getLocalBounds());
}

//==============================================================================
std::unique_ptr<QXVValueReadoutSlider> QXVSampleStrip::makeReadout(QXVProcessorInterface* processorInterface,
                                                                   const juce::String& caption,
                                                                   juce::uint32 colour)
{
    auto readout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
    readout->setFont(QXVFonts::inter10());
    auto& look = readout->getLookAndFeelOfSlider();
    look.caption = caption;
    look.captionColour = juce::Colour(colour);
    return readout;
}

std::unique_ptr<QXVButton> QXVSampleStrip::makeTextToggle(QXVProcessorInterface* processorInterface,
                                                          const juce::String& label)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::TextOneLabelled);
    if (auto* style = button->style.get())
    {
        style->setLabel(label, juce::Colour(QXVSampleStrip::captionColour));
        style->colourOff = juce::Colour(toggleOffColour);
        style->colourOn = juce::Colour(toggleOnColour);
        style->font = QXVFonts::inter10();
    }
    button->setClickingTogglesState(true);
    return button;
}

// Toggling does not change the text by itself, so this has to be called after a state change. It
// repaints only if the text differs.
void QXVSampleStrip::showToggleText(QXVButton& toggle)
{
    const juce::String text = toggle.getToggleState() ? "On" : "Off";
    if (toggle.getButtonText() != text)
    {
        toggle.setButtonText(text);
        toggle.repaint();
    }
}

// The mode is the position in the list: with three readouts, mode 1 shows the second and hides the
// others. A negative mode, or one past the end, hides them all.
void QXVSampleStrip::showTuningReadout(int mode, std::initializer_list<juce::Component*> readouts)
{
    int index = 0;
    for (auto* readout : readouts)
        readout->setVisible(mode == index++);
}

// Fades the children individually and leaves the strip's own alpha alone; passing false restores
// them to 1.
void QXVSampleStrip::dimChildren(juce::Component& strip, bool inactive)
{
    const float alpha = inactive ? inactiveChildAlpha : 1.0f;
    for (auto* child : strip.getChildren())
        if (child->getAlpha() != alpha)
            child->setAlpha(alpha);
}
