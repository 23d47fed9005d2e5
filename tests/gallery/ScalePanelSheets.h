#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVGlideAndScalePanel;
class QXVScaleDegreePanel;

namespace tessaly::gallery
{
// The glide and scale panel in both looks: compact (the play view's stacked
// scale) and normal (scale on one line, pitch, glide, voices, legato), with
// the scale F sharp Lydian Dominant stored in the MIDI manipulator.
class GlideAndScaleSheet : public juce::Component
{
public:
    explicit GlideAndScaleSheet(QXVProcessorInterface* processorInterface);
    ~GlideAndScaleSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVGlideAndScalePanel> compactPanel, normalPanel;
};

// The scale-degree buttons in D minor with V selected and III under a drag.
class ScaleDegreeSheet : public juce::Component
{
public:
    explicit ScaleDegreeSheet(QXVProcessorInterface* processorInterface);
    ~ScaleDegreeSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<QXVScaleDegreePanel> panel;
};
} // namespace tessaly::gallery
