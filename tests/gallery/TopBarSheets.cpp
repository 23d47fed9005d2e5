#include "TopBarSheets.h"

#include "GallerySheets.h"
#include "constants/QXVMessageNames.h"
#include "managers/QXVActionableIssueManager.h"
#include "managers/QXVMessageManager.h"
#include "managers/QXVUpdateIssues.h"
#include "services/QXVProcessorInterface.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVControlFactories.h"

#include <QXVBinaryData.h>

namespace tessaly::gallery
{
namespace
{
constexpr int barWidth = 1100;
constexpr int rowTop = 2 * 36 + 24;

// An animated button that is always busy, to show the animation in place.
class BusyButton : public QXVTopBarAnimatedButton
{
public:
    explicit BusyButton(QXVProcessorInterface* p) : QXVTopBarAnimatedButton(p)
    {
        setStyle(3);
        setButtonIcon(*this, QXVBinaryData::Tessaly_TopBar_Notification_Bell_svg,
                      static_cast<size_t>(QXVBinaryData::Tessaly_TopBar_Notification_Bell_svgSize));
        setSize(24, 24);
        tick();
        getLoadingAnimation().phaseMs = 300.0f;
    }
    bool isBusy() override { return true; }
};
} // namespace

TopBarSheet::TopBarSheet(QXVProcessorInterface* processorInterface)
{
    engineBar = std::make_unique<QXVTessalyTopBar>(processorInterface);
    playBar = std::make_unique<QXVTessalyTopBar>(processorInterface);
    engineBar->setBounds(0, 0, barWidth, 36);
    playBar->setBounds(0, 48, barWidth, 36);
    addAndMakeVisible(*engineBar);
    addAndMakeVisible(*playBar);
    // The Play view's colours on the second bar only (its line stays as the
    // session's view says).
    QXVMessage play{QXVMessageNames::SHOW_VIEW, 3, {}, {}, {}};
    playBar->handleMessage(&play);

    if (auto* issues = processorInterface->getActionableIssueManager())
        issues->addIssue(std::make_shared<QXVIssues::ForcedVersionDownloadNotification>(processorInterface), false,
                         false);
    auto add = [&](std::unique_ptr<juce::Component> button)
    {
        button->setTopLeftPosition(16 + static_cast<int>(buttons.size()) * 40, rowTop);
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
    };
    for (const int variant : {1, 0})
    {
        add(std::make_unique<QXVTopBarTooltipButton>(processorInterface, variant));
        add(std::make_unique<QXVTopBarUserAccountButton>(processorInterface, variant));
        add(std::make_unique<QXVTopBarSaveButton>(processorInterface, variant));
        add(std::make_unique<QXVTopBarSettingsButton>(processorInterface, variant));
    }
    add(std::make_unique<QXVTopBarNotificationButton>(processorInterface)); // with its dot
    add(std::make_unique<QXVTopBarCloudStatusButton>(processorInterface));
    add(std::make_unique<QXVTopBarRandomPresetButton>(processorInterface));
    add(std::make_unique<BusyButton>(processorInterface));
    auto toggled = std::make_unique<QXVTopBarTooltipButton>(processorInterface, 1);
    toggled->setToggleState(true, juce::dontSendNotification);
    add(std::move(toggled));
    setSize(barWidth, rowTop + 40);
}

TopBarSheet::~TopBarSheet() = default;

void TopBarSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
