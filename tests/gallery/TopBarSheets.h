#pragma once

#include "core/QXVMenus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVTessalyTopBar;

namespace tessaly::gallery
{
// The top bar in the Engine and the Play view, and below them every top-bar
// button at rest, the animated ones busy, and the notification button with
// its dot.
class TopBarSheet : public juce::Component
{
public:
    explicit TopBarSheet(QXVProcessorInterface* processorInterface);
    ~TopBarSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVTessalyTopBar> engineBar, playBar;
    std::vector<std::unique_ptr<juce::Component>> buttons;
};

// The settings menu as the top bar opens it (its ticks fresh from the
// settings), with the "Presets and content", "Audio engine", "Engine control
// rate", "Support" and "Log settings" sub-menus open beside it, drawn by the
// editor's look-and-feel.
class SettingsMenuSheet : public juce::Component
{
public:
    explicit SettingsMenuSheet(QXVProcessorInterface* processorInterface);
    ~SettingsMenuSheet() override;
    void paint(juce::Graphics& g) override;

    struct Column
    {
        juce::String title;
        std::vector<QXVMenus::Item> items;
        juce::String open; // the entry whose sub-menu is shown next
    };

private:
    std::unique_ptr<juce::LookAndFeel_V4> look;
    std::vector<Column> columns;
};
} // namespace tessaly::gallery
