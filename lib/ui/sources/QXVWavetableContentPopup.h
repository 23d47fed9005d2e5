#pragma once

#include "ui/browser/QXVContentPopupBase.h"

// The wavetable picker of one wavetable oscillator panel. For now it knows its
// oscillator and shows no loaded wavetable; picking installs nothing yet
// (loading into the oscillator and the tag columns are still to come).
// Message thread.
class QXVWavetableContentPopup : public QXVContentPopupBase<QXVDBWavetable>
{
public:
    QXVWavetableContentPopup(QXVProcessorInterface* processorInterface, int oscillator);
    ~QXVWavetableContentPopup() override;

    QXVDBWavetable getLoadedContent() override;
    bool loadContent(const QXVDBWavetable& record) override;
    std::vector<std::string> getTagCategoryTypes(int level) override;

    // 1 or 2; -1 until the panel names it.
    int oscillatorIndex = -1;
};
