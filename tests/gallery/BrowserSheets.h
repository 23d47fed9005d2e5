#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;

namespace tessaly::gallery
{
// One captioned component per row (or cell) of a sheet, owned by the sheet.
class CaptionedSheet : public juce::Component
{
public:
    ~CaptionedSheet() override;
    void paint(juce::Graphics& g) override;

protected:
    // Places the component under its caption at (x, y) and keeps it.
    void place(std::unique_ptr<juce::Component> component, const juce::String& caption, int x, int y, int w,
               int h);
    // Sizes the sheet around what it holds.
    void fitToContent();

private:
    std::vector<std::unique_ptr<juce::Component>> parts;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
};

// A browser search-controls bar of one kind (0 samples, 1 wavetables,
// 2 presets; pack bars when `pack`) at 978 x 619, with drill-down tags, a
// text, a selected category and a selected tag row.
class SearchControlsSheet : public CaptionedSheet
{
public:
    SearchControlsSheet(QXVProcessorInterface* processor, int kind, bool pack);
};

// The browser tab bar with each tab selected in turn, the meters at three
// levels, and the bar disabled.
class BrowserTabSheet : public CaptionedSheet
{
public:
    explicit BrowserTabSheet(QXVProcessorInterface* processor);
};

// The browser search field empty and with text, the category sets of the
// three content kinds and of packs (some on), the tag-strip fixture (with a
// hovered row) and the preview volume slider at three levels.
class BrowserWidgetSheet : public CaptionedSheet
{
public:
    explicit BrowserWidgetSheet(QXVProcessorInterface* processor);
};
} // namespace tessaly::gallery
