#include "ui/shell/QXVTessalyOnboardingView.h"

QXVTessalyOnboardingView::QXVTessalyOnboardingView(QXVProcessorInterface* processorInterface)
    : QXVOnboardingViewBase(processorInterface)
{
    setInterceptsMouseClicks(false, true);
}

QXVTessalyOnboardingView::~QXVTessalyOnboardingView() = default;

void QXVTessalyOnboardingView::startWalkthrough(int)
{
    setVisible(true);
}
