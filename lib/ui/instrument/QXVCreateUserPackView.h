#pragma once

#include "ui/instrument/QXVFloatingPanelBase.h"

// The dialog that creates a user preset pack. Opened by
// OPEN_CREATE_USER_PACK_POPUP. Message thread only.
class QXVCreateUserPackView : public QXVFloatingPanelBase
{
public:
    explicit QXVCreateUserPackView(QXVProcessorInterface* processorInterface);
    ~QXVCreateUserPackView() override;

    JUCE_DECLARE_NON_COPYABLE(QXVCreateUserPackView)
};
