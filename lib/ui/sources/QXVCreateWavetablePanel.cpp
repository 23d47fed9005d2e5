#include "ui/sources/QXVCreateWavetablePanel.h"

#include "constants/QXVMessageNames.h"

QXVCreateWavetablePanel::QXVCreateWavetablePanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
}

QXVCreateWavetablePanel::~QXVCreateWavetablePanel() = default;

void QXVCreateWavetablePanel::setOscillatorIndex(int n)
{
    if ((n != 1 && n != 2) || oscillatorIndex != -1)
        return;
    oscillatorIndex = n;
    messageNames = {QXVMessageNames::newWavetableLoaded(n), QXVMessageNames::wavesliceSuggestedPitchComputed(n),
                    QXVMessageNames::createWavetablePanelExitView(n)};
    for (const auto& name : messageNames)
        listenForMessage(name);
}

void QXVCreateWavetablePanel::exitView()
{
    ++exitCount;
    setVisible(false);
}

void QXVCreateWavetablePanel::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::createWavetablePanelExitView(oscillatorIndex))
        exitView();
}

void QXVCreateWavetablePanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xf01c1f24));
}
