#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVTessalyPresetPopup;
class QXVTessalyPresetPopupSearchBar;

namespace tessaly::gallery
{
// Seeds the instance's database with preset packs (all five kinds of icon),
// presets with instrument categories, and two back-end packs for the cards,
// the first with a picture.
void seedPresetPopup(QXVProcessorInterface* processor);

// The preset popup alone on a sheet: the closed strip for a page (0 Engine,
// 3 Play), or the open panel, its left card hovered when asked.
class PresetPopupSheet : public juce::Component
{
public:
    PresetPopupSheet(QXVProcessorInterface* processor, int page, bool open, bool hoverCard);
    ~PresetPopupSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVTessalyPresetPopup> popup;
};

// The search bar empty (its placeholder) and holding text.
class PresetSearchBarSheet : public juce::Component
{
public:
    explicit PresetSearchBarSheet(QXVProcessorInterface* processor);
    ~PresetSearchBarSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVTessalyPresetPopupSearchBar> empty, typed;
};
} // namespace tessaly::gallery
