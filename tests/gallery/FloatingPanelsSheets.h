#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVProcessorInterface;
class QXVTessalyMainView;

namespace tessaly::gallery
{
// The main view at 1100 x 720 on the Engine page with one floating panel
// over it.
class FloatingPanelsSheet : public juce::Component
{
public:
    enum class Panel
    {
        baseCard,        // the floating panel base with a 340 x 220 card
        presetSaveView,  // the floating preset view with the save view open
        presetPicker,    // the floating preset view with the picker open
        createPack,      // the create-pack dialog, empty
        createPackNamed, // the create-pack dialog with a name typed
    };

    FloatingPanelsSheet(QXVProcessorInterface* processor, Panel panel);
    ~FloatingPanelsSheet() override;

    QXVTessalyMainView& getMainView() noexcept { return *view; }

private:
    std::unique_ptr<QXVTessalyMainView> view;
    std::unique_ptr<juce::Component> extra;
};

// Seeds the database with tags and a tagged loaded preset, so that the save
// view shows chips and categories.
void seedSaveViewContent(QXVProcessorInterface* processor);
} // namespace tessaly::gallery
