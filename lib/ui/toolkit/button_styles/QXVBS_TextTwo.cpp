#include "QXVBS_TextTwo.h"

QXVBS_TextTwo::QXVBS_TextTwo(QXVButton* o) : QXVBS_TextOne(o)
{
    setColours(0xffa6aec0, 0xff4e5765, 0xffe4e4eb, 0xffa6aec0);
}

QXVBS_TextTwo::~QXVBS_TextTwo() = default;
