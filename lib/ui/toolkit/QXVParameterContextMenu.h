#pragma once

#include "constants/QXVModulationSources.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QXVParameterControlBase;
class QXVProcessorInterface;

// The right-click menu of a parameter-bound control: view in the mod
// matrix, add or remove a routing from any of the 47 sources, reset, lock.
// It opens asynchronously (QXVMenus) and acts only while the control's
// component still lives. Message thread.
class QXVParameterContextMenu : public juce::PopupMenu
{
public:
    enum : int
    {
        viewInModMatrixId = 1,
        resetId = 2,
        lockId = 3,
        firstAddId = 4,
        firstRemoveId = 51
    };
    static constexpr int numSources = QXVModulationSources::count;

    // Builds the items for the control's bound parameter; without modulation
    // only Reset and, when the control is lockable, the lock item.
    QXVParameterContextMenu(QXVParameterControlBase& control, bool withModulation);

    // Shows the menu at the event's position on the target (the control's
    // component) and acts on the choice while the target lives.
    void showAndApply(juce::Component& target, const juce::MouseEvent& e);
    void showAndApply(juce::Component& target, juce::Point<int> position);

    // Acts on a chosen id for the control whose component is the target.
    static void apply(int id, int parameterIndex, juce::Component& target, QXVParameterControlBase& control);

    int getParameterIndex() const noexcept { return parameterIndex; }

private:
    int parameterIndex = -1;
    QXVParameterControlBase& control;
};
