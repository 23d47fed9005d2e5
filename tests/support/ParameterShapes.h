#pragma once

#include "parameters/QXVParameterTable.h"

namespace tessaly::test
{
// Host parameters picked by shape from the parameter table (written rows only).
struct ParameterShapes
{
    int modulatable = -1; // a modulatable 0..1 parameter of module 52 (the synth node)
    int decibels = -1;    // a range in dB
    // A two-state one, 0 or 1. The written rows have none yet: until one
    // comes, a 0..1 row of another module, which a button writes with 0 and 1.
    int twoStates = -1;
    int another = -1;                  // a second modulatable 0..1 parameter of module 52
    int steppedChoice = -1;            // a choice from 0 in steps of 1, at least six values
    int shifterFeedbackFrequency = -1; // the first shifter's feedback band-pass frequency, in Hz
};

inline const ParameterShapes& parameterShapes()
{
    static const ParameterShapes shapes = []
    {
        ParameterShapes found;
        bool twoStated = false;
        for (int i = 0; i < 1533; ++i)
        {
            if (findParameterRow(i) == nullptr)
                continue;
            const auto d = getParameterDefinition(i);
            if (d.mappings.size() != 1)
                continue;
            const auto& r = d.mappings.getReference(0);
            const auto kind = r.converterName.toString();
            if (found.modulatable < 0 || found.another < 0)
                if (d.moduleNumber == 52 && d.isModulatable && r.start == 0.0f && r.end == 1.0f &&
                    r.interval == 0.0f && kind == "Percent")
                    (found.modulatable < 0 ? found.modulatable : found.another) = i;
            if (found.steppedChoice < 0 && r.start == 0.0f && r.end >= 5.0f && r.end <= 8.0f &&
                r.interval == 1.0f)
                found.steppedChoice = i;
            if (found.shifterFeedbackFrequency < 0 && d.displayName.contains("Shifter") &&
                d.displayName.endsWith("Feedback Frequency"))
                found.shifterFeedbackFrequency = i;
            if (found.decibels < 0 && kind.startsWith("Decibel"))
                found.decibels = i;
            if (!twoStated && r.start == 0.0f && r.end == 1.0f && r.interval == 1.0f)
            {
                found.twoStates = i;
                twoStated = true;
            }
            else if (found.twoStates < 0 && d.moduleNumber != 52 && r.start == 0.0f && r.end == 1.0f)
            {
                found.twoStates = i;
            }
        }
        return found;
    }();
    return shapes;
}

} // namespace tessaly::test
