#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVLookAndFeel;

namespace tessaly::gallery
{
// The editor-wide look: a popup menu window with a section header, plain,
// inactive, highlighted, ticked, icon, shortcut and submenu items and a
// separator; tooltips of one and three lines; scroll bars vertical and
// horizontal, at rest and under the mouse; a text field's pill and a lasso.
class EditorLookSheet : public juce::Component
{
public:
    EditorLookSheet();
    ~EditorLookSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVLookAndFeel> look;
    std::unique_ptr<juce::ScrollBar> scrollBar;
    std::unique_ptr<juce::TextEditor> textEditor;
    std::unique_ptr<juce::Component> lasso;
    std::unique_ptr<juce::Drawable> icon;
};
} // namespace tessaly::gallery
