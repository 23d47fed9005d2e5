#pragma once

#include "ui/browser/QXVContentPopupBase.h"

// The wavetable picker of one wavetable oscillator panel: it shows the
// wavetable installed in its oscillator, installs the one picked (an
// oscillator left with none gets the default table), and offers the
// wavetable tag columns. Message thread.
class QXVWavetableContentPopup : public QXVContentPopupBase<QXVDBWavetable>
{
public:
    QXVWavetableContentPopup(QXVProcessorInterface* processorInterface, int oscillator);
    ~QXVWavetableContentPopup() override;

    // The record installed in the oscillator; an empty record while unwired.
    QXVDBWavetable getLoadedContent() override;
    // Installs the record in the oscillator; on failure an oscillator that has
    // no wavetable at all gets the default one, and false is still returned.
    bool loadContent(const QXVDBWavetable& record) override;
    // The tag-category keys of a tag-column section.
    std::vector<std::string> getTagCategoryTypes(int level) override;

    // 1 or 2; -1 until the panel names it.
    int oscillatorIndex = -1;
};
