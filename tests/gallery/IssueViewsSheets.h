#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// One floating panel over a stand-in editor plate of 1100 x 720: the issue
// pop-up's cards (the version card as the instance's own update check left it,
// with no server set, and as a check that failed or was answered leaves it;
// the plain cards and ones grown for long texts with paths), a walkthrough
// step of each layout kind, the account view.
class IssueViewsSheet : public juce::Component
{
public:
    enum class Content
    {
        defaultCard,
        defaultCardCouldNotCheck,
        defaultCardUpToDate,
        noticeCard,
        questionCard,
        updateCard,
        supportFolderCard,
        writeAccessCard,
        keptFilesCard,
        damagedLibraryCard,
        presetNotListedCard,
        noServerCard,
        factoryFolderCard,
        walkthroughTitled,
        walkthroughLogo,
        walkthroughPlain,
        accountView
    };

    IssueViewsSheet(QXVProcessorInterface* processorInterface, Content content);
    ~IssueViewsSheet() override;

    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Component> panel;
};
} // namespace tessaly::gallery
