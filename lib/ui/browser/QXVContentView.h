#pragma once

#include "constants/QXVFonts.h"
#include "ui/browser/QXVBrowserSearchControls.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The browser's view of one content kind (samples, wavetables or presets):
// its search and filter bar on the left and the browsing area beside it. The
// pack list and the record rows come with the content browser; until then the
// browsing area names the kind. Message thread.
template <typename T> class QXVContentView : public QXVComponent
{
public:
    explicit QXVContentView(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
    {
        searchControls = std::make_unique<QXVBrowserSearchControls<T>>(processorInterface);
        // The bar fills this view, which clips its shadow away: drawing that
        // shadow (stretched from its cache at the editor's scale) would cost
        // a full-page image draw for nothing on every repaint.
        searchControls->getShadow().setDrawingEnabled(false, false);
        addAndMakeVisible(*searchControls);
    }

    // Brings the view up to date with its search (the browser calls it when it shows the view).
    void refresh()
    {
        ++refreshCount;
        searchControls->refreshFromSearch();
    }
    int getRefreshCount() const noexcept { return refreshCount; }

    void paintOverChildren(juce::Graphics& g) override
    {
        g.setColour(juce::Colour(0xff6f788a));
        g.setFont(QXVFonts::inter12());
        g.drawText(kindName(), getLocalBounds().withTrimmedLeft(browsingAreaX), juce::Justification::centred,
                   true);
    }

    void resized() override { searchControls->setBounds(getLocalBounds()); }

    QXVBrowserSearchControls<T>& getSearchControls() noexcept { return *searchControls; }

    static juce::String kindName()
    {
        if constexpr (std::is_same_v<T, QXVDBSample>)
            return "Sounds";
        else if constexpr (std::is_same_v<T, QXVDBWavetable>)
            return "Wavetables";
        else
            return "Presets";
    }

    // The filter bar's column; the browsing area starts right of it.
    static constexpr int browsingAreaX = 229;

private:
    std::unique_ptr<QXVBrowserSearchControls<T>> searchControls;
    int refreshCount = 0;
};
