#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVVelkorEQView;

namespace tessaly::gallery
{
// The EQ view of slot A as the rack shows it (746 x 431 with its sub-preset
// bar), its node prepared at 48 kHz and run a few blocks so that curves and
// spectra exist: empty, with three filters and the second selected, or with
// a three-point filter whose middle morph point was right-clicked (the
// target of the point menu, selected).
class EqViewSheet : public juce::Component
{
public:
    enum class Content
    {
        empty,
        threeFilters,
        pointMenuTarget
    };

    EqViewSheet(QXVProcessorInterface* processorInterface, Content content);
    ~EqViewSheet() override;
    void paint(juce::Graphics& g) override;

    QXVVelkorEQView& getView() noexcept { return *view; }

private:
    std::unique_ptr<QXVVelkorEQView> view;
};
} // namespace tessaly::gallery
