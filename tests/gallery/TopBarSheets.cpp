/*
 * Shows the top bar with its buttons, and the settings menu with its sub-menus, without opening a
 * real menu. The first sheet holds live components, so its paint only fills the background. The
 * second captures the menu's items once in its constructor, by clicking the settings button of a
 * temporary bar, and its paint then lays them out as columns through the look-and-feel.
 */
#include "TopBarSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <QXVBinaryData.h>

namespace tessaly::gallery
{
namespace
{
constexpr int barWidth = 1100;
// Comes to 96: the second bar ends at 48 + 36 = 84, which leaves 12 pixels above the buttons.
constexpr int rowTop = 2 * 36 + 24;

// An animated button that is always busy, to show the animation in place.
class BusyButton : public QXVTopBarAnimatedButton
{
public:
    explicit BusyButton(QXVProcessorInterface* p) : QXVTopBarAnimatedButton(p)
    {
        setStyle(QXVButtonLook::FlatSVG);
        setButtonIcon(*this, QXVBinaryData::Tessaly_TopBar_Notification_Bell_svg,
                      static_cast<size_t>(QXVBinaryData::Tessaly_TopBar_Notification_Bell_svgSize));
        setSize(24, 24);
        tick();
        // Set after tick(), so the animation is drawn from this phase whatever the tick left
        // there.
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

    // Added before the notification button is built below, so the issue is already there when the
    // button first looks for one.
    if (auto* issues = processorInterface->getActionableIssueManager())
        issues->addIssue(std::make_shared<QXVIssues::ForcedVersionDownloadNotification>(processorInterface),
                         false, false);
    auto add = [&](std::unique_ptr<juce::Component> button)
    {
        // The size is read before the push, so it is the new button's index: the first lands at x
        // = 16, the ninth at 16 + 8 * 40 = 336.
        button->setTopLeftPosition(16 + static_cast<int>(buttons.size()) * 40, rowTop);
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
    };
    // Variant 1 fills the first four places and variant 0 the next four.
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

//==============================================================================
SettingsMenuSheet::SettingsMenuSheet(QXVProcessorInterface* processorInterface)
    : look(std::make_unique<QXVLookAndFeel>())
{
    // The menu as the bar shows it, recorded instead of opened.
    std::vector<QXVMenus::Item> top;
    // The chooser is shared state and this one writes to a local by reference, so the previous one
    // must be back before the constructor returns. The answer callback is dropped, so no entry is
    // ever chosen.
    const auto previous = QXVMenus::setChooserForTesting(
        [&top](std::vector<QXVMenus::Item> items, QXVMenus::Answer) { top = std::move(items); });
    {
        QXVTessalyTopBar bar(processorInterface);
        // Calls the handler directly. The items are read right after this block, so the click has
        // to reach the chooser before it returns.
        bar.getSettingsButton().onClick();
    }
    QXVMenus::setChooserForTesting(previous);

    // Looks each name up from the top level, also for menus that open from another sub-menu. An
    // unknown name gives an empty list, which paint shows as an empty box of the minimum size.
    const auto subMenu = [&](const juce::String& name)
    {
        const auto* item = QXVMenus::findItem(top, name);
        return item != nullptr ? item->subMenu : std::vector<QXVMenus::Item>();
    };
    // The third value names the entry drawn highlighted, as if its sub-menu, the next column, were
    // open.
    columns = {{"settings menu", top, "Audio engine"},
               {"Presets and content", subMenu("Presets and content"), {}},
               {"Audio engine", subMenu("Audio engine"), "Engine control rate"},
               {"Engine control rate", subMenu("Engine control rate"), {}},
               {"Support", subMenu("Support"), "Log settings"},
               {"Log settings", subMenu("Log settings"), {}}};
    setSize(1280, 372);
}

SettingsMenuSheet::~SettingsMenuSheet() = default;

// Measures each column before drawing it, because the background needs the full width and height
// before the first item goes on top. The measuring calls must pass the same arguments as the
// drawing loop, or the items would not fit the box.
void SettingsMenuSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    int x = 16;
    for (const auto& column : columns)
    {
        int width = 120;
        for (const auto& item : column.items)
        {
            int w = 0, h = 0;
            look->getIdealPopupMenuItemSize(item.text, item.separator, 21, w, h);
            width = juce::jmax(width, w + 16);
        }
        g.setColour(QXVPalette::grey4);
        g.setFont(QXVFonts::inter10());
        g.drawText(column.title, x, 6, width, 14, juce::Justification::centredLeft, false);

        // Starts with 4 pixels of padding above and 4 below the items; y starts at 4 to match.
        // Three items of height 21 would give 8 + 63 = 71.
        int height = 8;
        for (const auto& item : column.items)
        {
            int w = 0, h = 0;
            look->getIdealPopupMenuItemSize(item.text, item.separator, 21, w, h);
            height += h;
        }
        // Restores the origin at the end of each pass. Without it the offsets would add up from
        // column to column, since x is counted from the sheet's edge.
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(x, 24);
        look->drawPopupMenuBackground(g, width, height);
        int y = 4;
        for (const auto& item : column.items)
        {
            int w = 0, h = 0;
            look->getIdealPopupMenuItemSize(item.text, item.separator, 21, w, h);
            look->drawPopupMenuItem(g, {0, y, width, h}, item.separator, item.enabled,
                                    item.hasSubMenu && item.text == column.open, item.ticked, item.hasSubMenu,
                                    item.text, {}, nullptr, nullptr);
            y += h;
        }
        x += width + 12;
    }
}
} // namespace tessaly::gallery
