#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVTessalyMainView;

namespace tessaly::gallery
{
// The whole editor's main view at 1100 x 720 as the bus leaves it: on one
// page (0 Engine, 1 Effects, 2 Explore, 3 Play), optionally with the mod
// matrix open over it.
class MainViewPageSheet : public juce::Component
{
public:
    MainViewPageSheet(QXVProcessorInterface* processor, int page, bool modMatrixOpen);
    ~MainViewPageSheet() override;

private:
    std::unique_ptr<QXVTessalyMainView> view;
};
} // namespace tessaly::gallery
