#include "TessalyAudioProcessorEditor.h"

#include "TessalyAudioProcessor.h"

TessalyAudioProcessorEditor::TessalyAudioProcessorEditor(TessalyAudioProcessor& processor)
    : QXVEditorBase(processor, &processor)
{
    mainView = std::make_unique<QXVTessalyMainView>(processorInterface);
    mainView->setBounds(0, 0, designWidth, designHeight);
    addAndMakeVisible(*mainView);

    setBaseSize(designWidth, designHeight);
    setScaledSize(getScaleFactor());
    fitToDisplay();
    finishCreation();
}

TessalyAudioProcessorEditor::~TessalyAudioProcessorEditor()
{
    // The views go with the processor already told that the editor is closed.
    beginClosing();
    mainView.reset();
}

void TessalyAudioProcessorEditor::resized()
{
    QXVEditorBase::resized();
    if (mainView == nullptr || getBaseWidth() <= 0)
        return;
    // The transform follows the window: a host may give any size, even one
    // off the aspect ratio, so the whole view is fitted and centred on the
    // background.
    mainView->setTransform(getFittedTransform());
    mainView->setBounds(0, 0, designWidth, designHeight);
}
