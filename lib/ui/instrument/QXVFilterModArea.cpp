#include "QXVFilterModArea.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "ui/instrument/QXVInstrumentTabBar.h"

QXVFilterModArea::QXVFilterModArea(QXVProcessorInterface* processorInterface)
    : QXVPlaceholderPanel(processorInterface, QXVInstrumentTab::textOf(3))
{
    listenForMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED);
}

void QXVFilterModArea::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED)
        return;
    const int tab = QXVSettingRules::intValue(message->value1, -1);
    if (tab < 3 || tab > 5)
        return;
    processingTab = tab;
    setTitle(QXVInstrumentTab::textOf(tab));
}
