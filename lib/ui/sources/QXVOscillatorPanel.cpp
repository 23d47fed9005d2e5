#include "QXVOscillatorPanel.h"

void QXVOscillatorPanel::setOscillatorIndex(int index)
{
    if (index != 1 && index != 2)
        return;
    oscillatorIndex = index;
    setTitle(index == 1 ? "Osc A" : "Osc B");
}
