#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVAccountView;
class QXVProcessorInterface;

namespace tessaly::gallery
{
// The account view twice, each over its own backdrop: with the product's
// credits, and with a list of 60 names that scrolls.
class AccountViewSheet : public juce::Component
{
public:
    explicit AccountViewSheet(QXVProcessorInterface* processorInterface);
    ~AccountViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVAccountView> product, longList;
};
} // namespace tessaly::gallery
