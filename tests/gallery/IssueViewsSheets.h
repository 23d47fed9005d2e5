#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// One floating panel over a stand-in editor plate of 1100 x 720: the issue
// pop-up's cards (the plain ones and ones grown for long texts with paths), a walkthrough step of each layout
// kind, the account view.
class IssueViewsSheet : public juce::Component
{
public:
    enum class Content
    {
        defaultCard,
        noticeCard,
        questionCard,
        updateCard,
        supportFolderCard,
        writeAccessCard,
        keptFilesCard,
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
