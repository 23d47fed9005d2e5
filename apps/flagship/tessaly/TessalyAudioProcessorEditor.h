#pragma once

#include "ui/shell/QXVEditorBase.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <memory>

class TessalyAudioProcessor;

// The plug-in's editor window: the editor base around the product's main view,
// which is laid out at the design size and drawn scaled to the window.
class TessalyAudioProcessorEditor : public QXVEditorBase
{
public:
    static constexpr int designWidth = QXVTessalyMainView::designWidth;
    static constexpr int designHeight = QXVTessalyMainView::designHeight;

    explicit TessalyAudioProcessorEditor(TessalyAudioProcessor& processor);
    ~TessalyAudioProcessorEditor() override;

    void resized() override;

    QXVTessalyMainView* getMainView() const noexcept { return mainView.get(); }

private:
    std::unique_ptr<QXVTessalyMainView> mainView;
};
