#pragma once

#include "ui/toolkit/button_styles/QXVBS_TextOne.h"

// TextTwo: the text button in its second palette.
class QXVBS_TextTwo : public QXVBS_TextOne
{
public:
    explicit QXVBS_TextTwo(QXVButton* owner);
    ~QXVBS_TextTwo() override;
};
