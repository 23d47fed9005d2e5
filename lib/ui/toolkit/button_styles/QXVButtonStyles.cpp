#include "QXVButtonStyles.h"

#include "ui/toolkit/button_styles/QXVBSStrovane_MBWidgetTab.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_ContentPopupRow.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_CurveCursorModeButton.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_DistortionTabLeft.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_DistortionTabRight.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_InstrumentPowerButton.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_InstrumentTabButton.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_LeftBarNavButton.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_MBWidgetTab.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_OnlineOfflineButton.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_TagChoicePresetPopup.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_TextAndSVGCentered.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"
#include "ui/toolkit/button_styles/QXVBS_CheckBox.h"
#include "ui/toolkit/button_styles/QXVBS_EngineTabs.h"
#include "ui/toolkit/button_styles/QXVBS_FlatDualSVG.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVG.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGAlt.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGBackplate.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGFill.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGText.h"
#include "ui/toolkit/button_styles/QXVBS_FlatStroke.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicSVG.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicSVGAlt1.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicText.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicTextAlt1.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicV2.h"
#include "ui/toolkit/button_styles/QXVBS_PackBrowserRow.h"
#include "ui/toolkit/button_styles/QXVBS_PresetBrowserRow.h"
#include "ui/toolkit/button_styles/QXVBS_PresetBrowserTag.h"
#include "ui/toolkit/button_styles/QXVBS_TamselCollabPrimary.h"
#include "ui/toolkit/button_styles/QXVBS_TamselCollabTab.h"
#include "ui/toolkit/button_styles/QXVBS_TamselCollabText.h"
#include "ui/toolkit/button_styles/QXVBS_TextOne.h"
#include "ui/toolkit/button_styles/QXVBS_TextOneLabelled.h"
#include "ui/toolkit/button_styles/QXVBS_TextTwo.h"

namespace
{
struct StyleEntry
{
    const char* name;
    std::unique_ptr<QXVButtonStyleBase> (*make)(QXVButton&);
};

template <typename Style> std::unique_ptr<QXVButtonStyleBase> make(QXVButton& owner)
{
    return std::make_unique<Style>(&owner);
}

// clang-format off
const StyleEntry styles[numButtonStyles] = {
    /*  0 */ {"QXVBS_NeumorphicText", make<QXVBS_NeumorphicText>},
    /*  1 */ {"QXVBS_NeumorphicTextAlt1", make<QXVBS_NeumorphicTextAlt1>},
    /*  2 */ {"QXVBS_NeumorphicV2", make<QXVBS_NeumorphicV2>},
    /*  3 */ {"QXVBS_FlatSVG", make<QXVBS_FlatSVG>},
    /*  4 */ {"QXVBS_FlatSVGAlt", make<QXVBS_FlatSVGAlt>},
    /*  5 */ {"QXVBS_FlatSVGFill", make<QXVBS_FlatSVGFill>},
    /*  6 */ {"QXVBS_FlatSVGBackplate", make<QXVBS_FlatSVGBackplate>},
    /*  7 */ {"QXVBS_FlatDualSVG", make<QXVBS_FlatDualSVG>},
    /*  8 */ {"QXVBS_FlatSVGText", make<QXVBS_FlatSVGText>},
    /*  9 */ {"QXVBS_FlatStroke", make<QXVBS_FlatStroke>},
    /* 10 */ {"QXVBS_NeumorphicSVG", make<QXVBS_NeumorphicSVG>},
    /* 11 */ {"QXVBS_NeumorphicSVGAlt1", make<QXVBS_NeumorphicSVGAlt1>},
    /* 12 */ {"QXVBS_TextOne", make<QXVBS_TextOne>},
    /* 13 */ {"QXVBS_TextOneLabelled", make<QXVBS_TextOneLabelled>},
    /* 14 */ {"QXVBS_TextTwo", make<QXVBS_TextTwo>},
    /* 15 */ {"QXVBS_ActionableIssuePanelButton", make<QXVBS_ActionableIssuePanelButton>},
    /* 16 */ {"QXVBS_CheckBox", make<QXVBS_CheckBox>},
    /* 17 */ {"QXVBS_PresetBrowserTag", make<QXVBS_PresetBrowserTag>},
    /* 18 */ {"QXVBS_PresetBrowserRow", make<QXVBS_PresetBrowserRow>},
    /* 19 */ {"QXVBS_PackBrowserRow", make<QXVBS_PackBrowserRow>},
    /* 20 */ {"QXVBS_EngineTabs", make<QXVBS_EngineTabs>},
    /* 21 */ {"QXVBSStrovane_MBWidgetTab", make<QXVBSStrovane_MBWidgetTab>},
    /* 22 */ {"QXVBSTessaly_InstrumentTabButton", make<QXVBSTessaly_InstrumentTabButton>},
    /* 23 */ {"QXVBSTessaly_LeftBarNavButton", make<QXVBSTessaly_LeftBarNavButton>},
    /* 24 */ {"QXVBSTessaly_InstrumentPowerButton", make<QXVBSTessaly_InstrumentPowerButton>},
    /* 25 */ {"QXVBSTessaly_CurveCursorModeButton", make<QXVBSTessaly_CurveCursorModeButton>},
    /* 26 */ {"QXVBSTessaly_MBWidgetTab", make<QXVBSTessaly_MBWidgetTab>},
    /* 27 */ {"QXVBSTessaly_DistortionTabLeft", make<QXVBSTessaly_DistortionTabLeft>},
    /* 28 */ {"QXVBSTessaly_DistortionTabRight", make<QXVBSTessaly_DistortionTabRight>},
    /* 29 */ {"QXVBSTessaly_TextAndSVGCentered", make<QXVBSTessaly_TextAndSVGCentered>},
    /* 30 */ {"QXVBSTessaly_OnlineOfflineButton", make<QXVBSTessaly_OnlineOfflineButton>},
    /* 31 */ {"QXVBSTessaly_ContentPopupRow", make<QXVBSTessaly_ContentPopupRow>},
    /* 32 */ {"QXVBSTessaly_TagChoicePresetPopup", make<QXVBSTessaly_TagChoicePresetPopup>},
    /* 33 */ {"QXVBS_TamselCollabTab", make<QXVBS_TamselCollabTab>},
    /* 34 */ {"QXVBS_TamselCollabText", make<QXVBS_TamselCollabText>},
    /* 35 */ {"QXVBS_TamselCollabPrimary", make<QXVBS_TamselCollabPrimary>},
};
// clang-format on
} // namespace

std::unique_ptr<QXVButtonStyleBase> makeButtonStyle(int number, QXVButton& owner)
{
    if (number < 0 || number >= numButtonStyles)
        return nullptr;
    return styles[number].make(owner);
}

const char* buttonStyleName(int number)
{
    return number >= 0 && number < numButtonStyles ? styles[number].name : "";
}
