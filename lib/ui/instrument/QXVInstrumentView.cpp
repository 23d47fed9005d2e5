#include "QXVInstrumentView.h"

QXVInstrumentView::QXVInstrumentView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    tabBar = std::make_unique<QXVInstrumentTabBar>(processorInterface);
    addAndMakeVisible(*tabBar);
    engineArea = std::make_unique<QXVEngineArea>(processorInterface);
    addAndMakeVisible(*engineArea);
    filterModArea = std::make_unique<QXVFilterModArea>(processorInterface);
    addAndMakeVisible(*filterModArea);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(20);
}

QXVInstrumentView::~QXVInstrumentView() = default;

void QXVInstrumentView::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff1c1f24));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
}

void QXVInstrumentView::resized()
{
    auto area = getLocalBounds().reduced(gap);
    tabBar->processingGroupX = engineAreaWidth + gap;
    tabBar->setBounds(area.removeFromTop(QXVInstrumentTab::tabHeight));
    area.removeFromTop(gap);
    engineArea->setBounds(area.removeFromLeft(engineAreaWidth));
    area.removeFromLeft(gap);
    filterModArea->setBounds(area);
}
