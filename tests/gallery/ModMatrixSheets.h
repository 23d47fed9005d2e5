#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVModMatrixButton;
class QXVTessalyMainView;
class TessalyAudioProcessor;
class TessalyAudioProcessorEditor;

namespace tessaly::gallery
{
// The open editor on its Engine page with a few routings, and the mod matrix
// opened as its senders open it: from the matrix button (global), from a
// modulator tile and from a knob. The highlight is shown at rest.
class ModMatrixEditor
{
public:
    enum class Mode
    {
        global,
        modulator,
        parameter
    };

    explicit ModMatrixEditor(TessalyAudioProcessor& processor);
    ~ModMatrixEditor();

    void open(Mode mode);
    void close();
    // Clicks the filter-bypass toggle of the open global matrix.
    void toggleFilterBypass();
    QXVTessalyMainView& getMainView();

private:
    void settle();

    TessalyAudioProcessor& processor;
    TessalyAudioProcessorEditor* editor = nullptr;
};

// The matrix button closed, open and hovered-looking (custom outline), side by side.
class ModMatrixButtonSheet : public juce::Component
{
public:
    explicit ModMatrixButtonSheet(TessalyAudioProcessor& processor);
    ~ModMatrixButtonSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVModMatrixButton> closed, open, custom;
};
} // namespace tessaly::gallery
