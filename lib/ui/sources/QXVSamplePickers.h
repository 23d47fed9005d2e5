#pragma once

#include "constants/QXVViewColours.h"
#include "ui/browser/QXVContentPopupBase.h"
#include "ui/toolkit/QXVTimer.h"

#include <functional>

#include <string>
#include <vector>

// The compact sample pickers of the sampler and the granular engine. Both
// say where their content goes: the loaded sample (the record of the uuid in
// the node state, looked up only when that uuid changed), the synchronous
// install of a picked sample with its state written, the clear, and the tag
// categories of their menus. The look-up never waits for the database's lock:
// while another thread holds it, the name in the state stands in and the
// picker asks again a moment later. Message thread.
template <bool Granular> class QXVSamplePickerBase : public QXVContentPopupBase<QXVDBSample>
{
public:
    explicit QXVSamplePickerBase(QXVProcessorInterface* processorInterface);
    ~QXVSamplePickerBase() override;

    QXVDBSample getLoadedContent() override;
    bool loadContent(const QXVDBSample& record) override;
    std::vector<std::string> getTagCategoryTypes(int level) override;
    void clearLoadedContent() override;

    // The tag-category keys of menu n (one list for both pickers).
    static std::vector<std::string> tagCategoryKeys(int level);
    // Database look-ups made for the loaded record (tests).
    int getLoadedContentLookups() const noexcept { return lookups; }

private:
    // Asks again for a record the database's lock kept from the picker.
    QXVOneShotTimer lookupRetry{this};
    std::string cachedUuid;
    QXVDBSample cachedRecord;
    bool cacheSeeded = false;
    int lookups = 0;
};

class QXVSamplerContentPopup : public QXVSamplePickerBase<false>
{
public:
    static constexpr juce::uint32 dividerColour = QXVPalette::samplePickers::divider;

    explicit QXVSamplerContentPopup(QXVProcessorInterface* processorInterface);
    ~QXVSamplerContentPopup() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
};

class QXVGranularSamplerContentPopup : public QXVSamplePickerBase<true>
{
public:
    explicit QXVGranularSamplerContentPopup(QXVProcessorInterface* processorInterface);
    ~QXVGranularSamplerContentPopup() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void resized() override;
    void updateBrowserArea() override;
    void browserOpenStateChanged() override;
};

extern template class QXVSamplePickerBase<false>;
extern template class QXVSamplePickerBase<true>;
