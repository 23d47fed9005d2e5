#include "ui/sources/QXVWavetableContentPopup.h"

QXVWavetableContentPopup::QXVWavetableContentPopup(QXVProcessorInterface* processorInterface, int oscillator)
    : QXVContentPopupBase<QXVDBWavetable>(processorInterface), oscillatorIndex(oscillator)
{
}

QXVWavetableContentPopup::~QXVWavetableContentPopup() = default;

QXVDBWavetable QXVWavetableContentPopup::getLoadedContent()
{
    return {};
}

bool QXVWavetableContentPopup::loadContent(const QXVDBWavetable&)
{
    return false;
}

std::vector<std::string> QXVWavetableContentPopup::getTagCategoryTypes(int)
{
    return {};
}
