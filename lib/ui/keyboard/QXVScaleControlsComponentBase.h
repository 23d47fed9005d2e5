#pragma once

#include "dsp/midi/QXVScale.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QXVButton;
class QXVDropdown;

// The scale controls: a root-note dropdown (C to B), a button that shows the
// scale's name and opens the scale-type menu, and a lock button that keeps
// the scale across preset loads. The owner binds the control to the property
// that holds the scale type and the dropdown to the root; subclasses lay the
// three children out and decide what a choice does. The type menu opens
// asynchronously, so a control deleted while it is open is never called.
// Message thread.
class QXVScaleControlsComponentBase : public QXVComponent, public QXVValueTreeControlBase
{
public:
    // Menu item id of a scale type: type + 2 (Chromatic is 1).
    static constexpr int menuIdForType(int type) noexcept { return type + 2; }

    explicit QXVScaleControlsComponentBase(QXVProcessorInterface* processorInterface);
    ~QXVScaleControlsComponentBase() override;

    // Stores a type chosen in the menu.
    virtual void applyScaleType(int type);
    // Applies a root chosen in the dropdown (its binding already stored it).
    virtual void applyRootNote();
    // Locks or unlocks the stored scale.
    virtual void setScaleLocked(bool locked);
    // Whether the menu leaves out Chromatic and the five- and six-note scales.
    virtual bool isLimitedToSevenNoteScales() const { return true; }
    // The type button's text for a scale name: the first of "Harmonic",
    // "Pentatonic", "Dominant" and "Hungarian" found is shortened.
    virtual juce::String getDisplayName(const juce::String& name) const;
    // The twelve steps of types 0 to 18, all twelve for -1, none otherwise.
    static QXVScale::Settings getScaleMask(int type) noexcept;
    // The stored name of a type ("Chromatic" for -1, empty outside -1..18).
    static juce::String getScaleName(int type);

    // Binds the dropdown's combo box to a host parameter, then refreshes the lock button.
    void attachParameter(int parameterIndex);
    // The scale and the type button's text from the dropdown and the present type.
    void _updateScaleDisplay();
    // The lock button from the stored lock state of both bindings.
    void _updateScaleLockButton();

    // The type menu as the type button's click builds it, and the handling of its answer.
    juce::PopupMenu buildScaleTypeMenu() const;
    void handleScaleTypeMenuResult(int result);

    // A stored "ScaleType" as the present type (negative: Chromatic, at most
    // 18), then the display.
    void scaleTypeFromStored(int stored);

    const QXVScale& getScale() const noexcept { return scale; }
    int getScaleType() const noexcept { return scale.type; }
    QXVDropdown& getRootNoteDropdown() noexcept { return *rootNoteDropdown; }
    QXVButton& getScaleTypeButton() noexcept { return *scaleTypeButton; }
    QXVButton& getScaleLockButton() noexcept { return *scaleLockButton; }

    void resized() override = 0;

protected:
    void onPropertyValueChanged(const juce::Identifier& property) override;
    void postScaleChanged();

    std::unique_ptr<QXVDropdown> rootNoteDropdown;
    std::unique_ptr<QXVButton> scaleTypeButton;
    std::unique_ptr<QXVButton> scaleLockButton;
    QXVScale scale;

private:
    void showScaleTypeMenu();
    void rootChanged();
    void lockClicked();

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVScaleControlsComponentBase)
    JUCE_DECLARE_NON_COPYABLE(QXVScaleControlsComponentBase)
};
