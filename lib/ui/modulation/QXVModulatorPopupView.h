#pragma once

#include "constants/QXVModulationSources.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>
#include <optional>

// The quick view: the popup over the bottom panel that shows one modulation
// source (0 to 46) at a time: a content view that the product popup makes for
// the source's node, filling the popup, and a close cross in its top right
// corner in front of it. Opening selects the source in the highlight state
// and the quick-view state and posts MODULATOR_POPUP_OPENED; closing undoes
// that and posts MODULATOR_POPUP_CLOSED. Every setVisible records the source
// in the session's "MOD_POPUP_NODE_ID" (its module number, kept while the
// popup is only hidden; -1 once closed), from which a page switch or a new
// editor reopens it. A quick-view request for the source on show closes the
// popup, unless it asks to keep it open. It follows its slot when the slot
// swaps its modulator or a preset selects another one. Clicks go to the
// children only. Message thread.
class QXVModulatorPopupView : public QXVComponent
{
public:
    static constexpr int noModulationSource = QXVModulationSources::count;
    static constexpr int closeButtonSize = 20;
    static constexpr int numModulationSources = QXVModulationSources::count;

    explicit QXVModulatorPopupView(QXVProcessorInterface* processorInterface);
    ~QXVModulatorPopupView() override;

    // Shows source k (0 to 46) with a freshly made content view; any other
    // number changes nothing.
    void showModulator(int k);
    // While visible: forgets the shown source, hides the popup, clears the
    // selection and the quick-view entry, stores -1 and posts
    // MODULATOR_POPUP_CLOSED. While hidden it posts nothing and only forgets
    // a source kept for a page switch.
    void closePopup();

    // The source on show; 47 (no source) after construction, empty after a close.
    std::optional<int> getShownModulator() const noexcept { return shownModulator; }
    // Null until a source has been shown.
    juce::Component* getContentView() const noexcept { return contentView.get(); }
    QXVButton& getCloseButton() noexcept { return *closeButton; }

    // Writes the shown source's module number (a hidden popup keeps it), or
    // else the default module when shown and -1 when hidden, into
    // "MOD_POPUP_NODE_ID", then shows or hides the popup.
    void setVisible(bool shouldBeVisible) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // The cross's icon: a 20 x 20 inline SVG.
    static const char closeIconSvg[];

protected:
    // After the base's own handling of every message but a quick-view request
    // for the source on show.
    virtual void handleOtherMessage(const QXVMessage& message);
    // The module the popup stands for when it is shown without a source.
    virtual int getDefaultModuleNumber() = 0;
    // The content for source k: module k + 3 and that node's type (-1 when the
    // graph has none). Never null.
    virtual std::unique_ptr<juce::Component> createModulatorView(int k, int moduleNumber, int nodeType) = 0;

    // Writes the module number into the session's "MOD_POPUP_NODE_ID".
    void storePopupModule(int moduleNumber);
    // The quick-view state's shown entry (-1 for none).
    void setQuickViewEntry(int k);
    // Makes k the quick-view state's shown entry when k has a quick view.
    void rememberInQuickView(int k);

private:
    // Returns whether the request was for the source on show.
    bool showQuickView(int k, bool keepOpen);
    void followSwappedNode(int oldModule, int newModule);
    void followPresetLoad();

    std::unique_ptr<juce::Component> contentView;
    std::unique_ptr<QXVButton> closeButton;
    std::optional<int> shownModulator{noModulationSource};

    JUCE_DECLARE_NON_COPYABLE(QXVModulatorPopupView)
};
