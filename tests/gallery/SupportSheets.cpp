/*
 * Shows a queued notice in the pop-up view and draws the notice's icon once more in a frame to the
 * right. The notice is queued before the view is built, and the icon comes from the issue that the
 * manager then presents. Without a manager or a present issue the frame stays empty.
 */
#include "SupportSheets.h"

#include "GallerySheets.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/support/QXVSupportPackage.h"
#include "services/QXVProcessorInterface.h"
#include "ui/instrument/QXVActionableIssueView.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
// The pop-up centres its cards on the main view's (550, 295): it gets the whole view.
constexpr int viewWidth = 1100, viewHeight = 720;
} // namespace

SupportNoticeSheet::SupportNoticeSheet(QXVProcessorInterface* processorInterface)
{
    // The notice as the finished job queues it.
    QXVSupportPackage::queueCollectedNotice(processorInterface);
    view = std::make_unique<QXVActionableIssueView>(processorInterface);
    view->setBounds(margin, margin, viewWidth, viewHeight);
    addAndMakeVisible(*view);

    if (auto* issues = processorInterface->getActionableIssueManager())
        if (auto present = issues->getPresentIssue())
        {
            const auto icon = present->getIcon();
            // Parsed once here, so paint only draws; the result is null if the data cannot be read
            // as an image, which paint checks.
            bell = juce::Drawable::createFromImageData(icon.svg, icon.size);
        }
    // The width is 72 + 1100 + 330 = 1502: the frame spans 1148 to 1478 and leaves one margin.
    setSize(3 * margin + viewWidth + 330, 2 * margin + viewHeight);
}

SupportNoticeSheet::~SupportNoticeSheet() = default;

void SupportNoticeSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    const juce::Rectangle<float> frame(static_cast<float>(2 * margin + viewWidth), static_cast<float>(margin),
                                       330.0f, 70.0f);
    g.setColour(juce::Colour(0xff282c33));
    g.fillRect(frame);
    if (bell != nullptr)
        bell->draw(g, 1.0f, juce::AffineTransform::translation(frame.getX(), frame.getY()));
}
} // namespace tessaly::gallery
