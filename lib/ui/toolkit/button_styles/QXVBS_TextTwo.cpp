#include "QXVBS_TextTwo.h"

#include "constants/QXVButtonStyleColours.h"

QXVBS_TextTwo::QXVBS_TextTwo(QXVButton* o) : QXVBS_TextOne(o)
{
    setColours(QXVPalette::textTwoButton::off, QXVPalette::textTwoButton::offOver,
               QXVPalette::textTwoButton::on, QXVPalette::textTwoButton::onOver);
}

QXVBS_TextTwo::~QXVBS_TextTwo() = default;
