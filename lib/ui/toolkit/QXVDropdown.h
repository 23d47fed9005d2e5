#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVLockStateQuery.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

class QXVButton;

// The dropdown's combo box, bound to a host parameter (item index or id as
// the plain value) or to a state property (index or id as an int). A change
// from outside selects without notification; a choice writes the binding,
// a parameter as one gesture, a property under the bound node's lock when
// onPropertyWritten is set. Right-click offers the property lock or the
// parameter context menu (asynchronously, through QXVMenus). Its text box
// shows lock brackets while its binding is locked. Message thread.
class QXVDropdownBase : public juce::ComboBox,
                        public juce::ComboBox::Listener,
                        public QXVParameterControlBase,
                        public QXVValueTreeControlBase,
                        public QXVLockStateQuery
{
public:
    enum : int
    {
        lockMenuId = 1
    };

    explicit QXVDropdownBase(QXVProcessorInterface* processorInterface);
    ~QXVDropdownBase() override;

    std::function<void()> onPropertyWritten;
    bool useItemIds = false;
    bool fadeOutputOnChange = false;
    bool dimTextOnHover = false;
    // Copied into the text box's dimWhileDisabled.
    bool dimTextWhileDisabled = false;
    bool contextMenuEnabled = true;
    bool tickSubMenuParents = true;
    std::set<int> arrowSkippedItemIds;
    juce::StringArray textsToRemove;

    // Removes every item, selects nothing (notifying asynchronously) and
    // forgets the skipped ids.
    void clearItems();
    // The arrow buttons' steps to the next or previous enabled item,
    // wrapping; skipped ids are stepped over.
    void stepNext() { step(true); }
    void stepPrevious() { step(false); }

    void mouseDown(const juce::MouseEvent& e) override;
    void showPopup() override;
    void comboBoxChanged(juce::ComboBox*) override;

    bool isBindingLocked() const override;
    bool isContextMenuEnabled() const override { return contextMenuEnabled; }

    // The top-level sub-menu entries ticked as showPopup ticks them.
    void tickParentsOfSelection();

    // Combo boxes alive in the process.
    static int getNumInstances() noexcept { return numInstances.load(); }

protected:
    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onPropertyValueChanged(const juce::Identifier& property) override;

private:
    void select(int value);
    void step(bool forward);
    void repaintText();

    static std::atomic<int> numInstances;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVDropdownBase)
    JUCE_DECLARE_NON_COPYABLE(QXVDropdownBase)
};

// The editor's drop-down selector: the bound combo box between two arrow
// buttons on a pill drawn by one of six styles. Buffered. Message thread.
class QXVDropdown : public QXVComponent
{
public:
    explicit QXVDropdown(QXVProcessorInterface* processorInterface);
    ~QXVDropdown() override;

    // Builds the look's style (a stored number outside the looks changes
    // nothing) and rebuilds the look-and-feel from it.
    void setStyle(QXVDropdownLook::Look look);
    // Rebuilds the look-and-feel and the arrow buttons from the style's
    // fields: owners call it after changing them.
    void _updateLookAndFeel();

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    QXVDropdownBase& getDropdownBase() noexcept { return *dropdownBase; }
    QXVButton& getPreviousButton() noexcept { return *previousButton; }
    QXVButton& getNextButton() noexcept { return *nextButton; }
    QXVDropdownStyleBase& getStyle() noexcept { return *style; }
    const juce::Path& getOutline() const noexcept { return outline; }
    QXVDD_LookAndFeel* getDropdownLookAndFeel() noexcept { return dropdownLookAndFeel.get(); }

    std::function<void(const juce::MouseEvent&)> onMouseDown;

private:
    std::unique_ptr<QXVDropdownBase> dropdownBase;
    std::unique_ptr<QXVButton> previousButton;
    std::unique_ptr<QXVButton> nextButton;
    juce::Path outline;
    std::unique_ptr<QXVDD_LookAndFeel> dropdownLookAndFeel;
    std::unique_ptr<QXVDropdownStyleBase> style;

    JUCE_DECLARE_NON_COPYABLE(QXVDropdown)
};
