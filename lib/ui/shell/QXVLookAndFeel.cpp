#include "QXVLookAndFeel.h"

std::atomic<int> QXVLookAndFeel::numInstances{0};

QXVLookAndFeel::QXVLookAndFeel()
{
    ++numInstances;
}

QXVLookAndFeel::~QXVLookAndFeel()
{
    --numInstances;
}

int QXVLookAndFeel::getNumInstances() noexcept
{
    return numInstances.load();
}
