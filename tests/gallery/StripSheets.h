#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVLeftBarNavigator;
class QXVModulationToolbar;

namespace tessaly::gallery
{
// The left navigation bar on the engine page (muted palette, macros shown)
// beside the bar on the play page (light palette, macros hidden).
class LeftBarSheet : public juce::Component
{
public:
    explicit LeftBarSheet(QXVProcessorInterface* processor);
    ~LeftBarSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVLeftBarNavigator> engineBar, playBar;
};

// The modulation toolbar in standard key mode, or in MPE key mode with a key
// source's popup open (the grid selected).
class ToolbarSheet : public juce::Component
{
public:
    ToolbarSheet(QXVProcessorInterface* processor, bool mpe);
    ~ToolbarSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVModulationToolbar> toolbar;
};
} // namespace tessaly::gallery
