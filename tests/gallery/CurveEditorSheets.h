#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVClickableWavetableComponent;

namespace tessaly::gallery
{
// The curve editor of slot 1's drawn curve (476 x 142, point size 7) as the
// curve container places it: the default curve with its playhead part-way, or
// a curve stamped with shapes in several columns, one segment hovered and two
// points selected.
class CurveEditorSheet : public juce::Component
{
public:
    enum class Content
    {
        defaultCurve,
        stamped
    };

    CurveEditorSheet(QXVProcessorInterface* processorInterface, Content content);
    ~CurveEditorSheet() override;
    void paint(juce::Graphics& g) override;

    QXVClickableWavetableComponent& getEditor() noexcept { return *editor; }

private:
    std::unique_ptr<QXVClickableWavetableComponent> editor;
};
// The whole curve container of slot 1's curve (998 x 142): in the mouse tool
// with the default curve, or in the sine tool over a stamped curve.
class CurveContainerSheet : public juce::Component
{
public:
    enum class Content
    {
        mouseTool,
        shapeTool
    };

    CurveContainerSheet(QXVProcessorInterface* processorInterface, Content content);
    ~CurveContainerSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Component> container;
};
} // namespace tessaly::gallery
