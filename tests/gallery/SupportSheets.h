#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVActionableIssueView;

namespace tessaly::gallery
{
// The "Support info collected" notice as the notices' pop-up shows it, and
// beside it the notice's white bell in its 330 x 70 frame on the pop-up's
// dark card colour.
class SupportNoticeSheet : public juce::Component
{
public:
    explicit SupportNoticeSheet(QXVProcessorInterface* processorInterface);
    ~SupportNoticeSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVActionableIssueView> view;
    std::unique_ptr<juce::Drawable> bell;
};
} // namespace tessaly::gallery
