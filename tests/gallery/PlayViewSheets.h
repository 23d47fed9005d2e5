#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVProcessorInterface;
class QXVTessalyPlayViewEngineGroup;
class QXVTessalyPlayViewMacroGroup;
class QXVPlayViewState;
class QXVTessalyPlayViewXYPad;
class QXVTessalyPlayView;

namespace tessaly::gallery
{
// The play view's engine rows in their four states: on, on under the
// pointer, off (also under the pointer) and soloed.
class EngineRowSheet : public juce::Component
{
public:
    // The processor must be a full plug-in processor (the rows bind the synth's switches).
    explicit EngineRowSheet(QXVProcessorInterface* processor);
    ~EngineRowSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVTessalyPlayViewEngineGroup>> rows;
    std::vector<juce::String> captions;
};
// The macro groups: both at rest, then group 1 active (its pad under the pointer).
class MacroGroupSheet : public juce::Component
{
public:
    explicit MacroGroupSheet(QXVProcessorInterface* processor);
    ~MacroGroupSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVPlayViewState>> views;
    std::vector<std::unique_ptr<QXVTessalyPlayViewMacroGroup>> groups;
};
// The XY pad area in a blue pack's colours: the markers apart with pad 1
// active (merged false), or close together so that the blobs merge. The
// output node is marked prepared, as a playing host leaves it.
class XYPadGroupSheet : public juce::Component
{
public:
    XYPadGroupSheet(QXVProcessorInterface* processor, bool merged);
    ~XYPadGroupSheet() override;
    void paint(juce::Graphics& g) override;

private:
    QXVProcessorInterface* processor;
    std::unique_ptr<QXVPlayViewState> view;
    std::unique_ptr<QXVTessalyPlayViewXYPad> area;
};
// The whole play view at the editor's size: the default state, a factory
// pack with the two-colour cover, a user pack with its own cover, or a
// factory preset with both markers moved while the output plays.
class PlayViewSheet : public juce::Component
{
public:
    enum class Shown
    {
        defaultPreset,
        factoryPack,
        userPack,
        markersMoved
    };
    PlayViewSheet(QXVProcessorInterface* processor, Shown shown);
    ~PlayViewSheet() override;
    void paint(juce::Graphics& g) override;

private:
    QXVProcessorInterface* processor;
    std::unique_ptr<QXVTessalyPlayView> view;
};
} // namespace tessaly::gallery
