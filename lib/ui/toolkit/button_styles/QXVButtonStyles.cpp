/*
 * Turns a look number into a new style object or a class name through one constexpr table. A row
 * pairs a look with its class name and with the make instance that builds that class. The table is
 * indexed directly by the number, so it works only while row n holds look n; the static_asserts
 * check this at compile time, and the two public functions are left with a range check. A new
 * style therefore needs its look, its include, a row at the matching place and a matching
 * numButtonStyles.
 */
#include "QXVButtonStyles.h"

#include "ui/toolkit/QXVLooks.h"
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

#include <iterator>

namespace
{
// One row of the table. An enumerator, a literal and a function pointer are all constant
// expressions, which lets the table be constexpr and its order be checked by static_assert.
struct StyleEntry
{
    // Not read when a style is made or named; it is there for entriesFollowLooks, which compares
    // it with the row's index.
    QXVButtonLook::Look look;
    // Spelled out because it does not follow from the look: MBWidgetTab goes with
    // QXVBSTessaly_MBWidgetTab, StrovaneMBWidgetTab with QXVBSStrovane_MBWidgetTab. No assert ties
    // it to the class in make<...>, so change the two together.
    const char* name;
    std::unique_ptr<QXVButtonStyleBase> (*make)(QXVButton&);
};

// Gives the style classes one common function signature, so that their constructors fit in
// StyleEntry::make. Style must derive from QXVButtonStyleBase and be constructible from a
// QXVButton pointer, or its row does not compile.
template <typename Style> std::unique_ptr<QXVButtonStyleBase> make(QXVButton& owner)
{
    // The pointer converts to the base type on return, and the object is later deleted as a
    // QXVButtonStyleBase, so that base needs a virtual destructor.
    return std::make_unique<Style>(&owner);
}

// clang-format off
constexpr StyleEntry styles[] = {
    {QXVButtonLook::NeumorphicText, "QXVBS_NeumorphicText", make<QXVBS_NeumorphicText>},
    {QXVButtonLook::NeumorphicTextAlt1, "QXVBS_NeumorphicTextAlt1", make<QXVBS_NeumorphicTextAlt1>},
    {QXVButtonLook::NeumorphicV2, "QXVBS_NeumorphicV2", make<QXVBS_NeumorphicV2>},
    {QXVButtonLook::FlatSVG, "QXVBS_FlatSVG", make<QXVBS_FlatSVG>},
    {QXVButtonLook::FlatSVGAlt, "QXVBS_FlatSVGAlt", make<QXVBS_FlatSVGAlt>},
    {QXVButtonLook::FlatSVGFill, "QXVBS_FlatSVGFill", make<QXVBS_FlatSVGFill>},
    {QXVButtonLook::FlatSVGBackplate, "QXVBS_FlatSVGBackplate", make<QXVBS_FlatSVGBackplate>},
    {QXVButtonLook::FlatDualSVG, "QXVBS_FlatDualSVG", make<QXVBS_FlatDualSVG>},
    {QXVButtonLook::FlatSVGText, "QXVBS_FlatSVGText", make<QXVBS_FlatSVGText>},
    {QXVButtonLook::FlatStroke, "QXVBS_FlatStroke", make<QXVBS_FlatStroke>},
    {QXVButtonLook::NeumorphicSVG, "QXVBS_NeumorphicSVG", make<QXVBS_NeumorphicSVG>},
    {QXVButtonLook::NeumorphicSVGAlt1, "QXVBS_NeumorphicSVGAlt1", make<QXVBS_NeumorphicSVGAlt1>},
    {QXVButtonLook::TextOne, "QXVBS_TextOne", make<QXVBS_TextOne>},
    {QXVButtonLook::TextOneLabelled, "QXVBS_TextOneLabelled", make<QXVBS_TextOneLabelled>},
    {QXVButtonLook::TextTwo, "QXVBS_TextTwo", make<QXVBS_TextTwo>},
    {QXVButtonLook::ActionableIssuePanelButton, "QXVBS_ActionableIssuePanelButton", make<QXVBS_ActionableIssuePanelButton>},
    {QXVButtonLook::CheckBox, "QXVBS_CheckBox", make<QXVBS_CheckBox>},
    {QXVButtonLook::PresetBrowserTag, "QXVBS_PresetBrowserTag", make<QXVBS_PresetBrowserTag>},
    {QXVButtonLook::PresetBrowserRow, "QXVBS_PresetBrowserRow", make<QXVBS_PresetBrowserRow>},
    {QXVButtonLook::PackBrowserRow, "QXVBS_PackBrowserRow", make<QXVBS_PackBrowserRow>},
    {QXVButtonLook::EngineTabs, "QXVBS_EngineTabs", make<QXVBS_EngineTabs>},
    {QXVButtonLook::StrovaneMBWidgetTab, "QXVBSStrovane_MBWidgetTab", make<QXVBSStrovane_MBWidgetTab>},
    {QXVButtonLook::InstrumentTabButton, "QXVBSTessaly_InstrumentTabButton", make<QXVBSTessaly_InstrumentTabButton>},
    {QXVButtonLook::LeftBarNavButton, "QXVBSTessaly_LeftBarNavButton", make<QXVBSTessaly_LeftBarNavButton>},
    {QXVButtonLook::InstrumentPowerButton, "QXVBSTessaly_InstrumentPowerButton", make<QXVBSTessaly_InstrumentPowerButton>},
    {QXVButtonLook::CurveCursorModeButton, "QXVBSTessaly_CurveCursorModeButton", make<QXVBSTessaly_CurveCursorModeButton>},
    {QXVButtonLook::MBWidgetTab, "QXVBSTessaly_MBWidgetTab", make<QXVBSTessaly_MBWidgetTab>},
    {QXVButtonLook::DistortionTabLeft, "QXVBSTessaly_DistortionTabLeft", make<QXVBSTessaly_DistortionTabLeft>},
    {QXVButtonLook::DistortionTabRight, "QXVBSTessaly_DistortionTabRight", make<QXVBSTessaly_DistortionTabRight>},
    {QXVButtonLook::TextAndSVGCentered, "QXVBSTessaly_TextAndSVGCentered", make<QXVBSTessaly_TextAndSVGCentered>},
    {QXVButtonLook::OnlineOfflineButton, "QXVBSTessaly_OnlineOfflineButton", make<QXVBSTessaly_OnlineOfflineButton>},
    {QXVButtonLook::ContentPopupRow, "QXVBSTessaly_ContentPopupRow", make<QXVBSTessaly_ContentPopupRow>},
    {QXVButtonLook::TagChoicePresetPopup, "QXVBSTessaly_TagChoicePresetPopup", make<QXVBSTessaly_TagChoicePresetPopup>},
    {QXVButtonLook::TamselCollabTab, "QXVBS_TamselCollabTab", make<QXVBS_TamselCollabTab>},
    {QXVButtonLook::TamselCollabText, "QXVBS_TamselCollabText", make<QXVBS_TamselCollabText>},
    {QXVButtonLook::TamselCollabPrimary, "QXVBS_TamselCollabPrimary", make<QXVBS_TamselCollabPrimary>},
};
// clang-format on

// Entry n is look n, one entry per look.
constexpr bool entriesFollowLooks()
{
    // With rows 3 and 4 swapped, styles[3].look would be FlatSVGAlt, which is 4, and the result
    // false.
    for (int i = 0; i < static_cast<int>(std::size(styles)); ++i)
        if (styles[i].look != i)
            return false;
    return true;
}
// The array takes its length from its rows, but the lookups check against numButtonStyles; with a
// row too few they would read past the end.
static_assert(std::size(styles) == numButtonStyles, "one entry per button look");
// TamselCollabPrimary is 35, and 35 + 1 = 36. A look added at the end must replace it here,
// together with a new row and numButtonStyles at 37.
static_assert(numButtonStyles == QXVButtonLook::TamselCollabPrimary + 1, "the last look ends the table");
// Catches swapped rows, which keep the count right but would build another style than the number
// asks for.
static_assert(entriesFollowLooks(), "the button table's entries are in look order");
} // namespace

std::unique_ptr<QXVButtonStyleBase> makeButtonStyle(int number, QXVButton& owner)
{
    // Has to come before the table access: -1 and 36 give null, while 0 and 35 reach the first and
    // last rows. Callers must test the result.
    if (number < 0 || number >= numButtonStyles)
        return nullptr;
    // For 16 this runs make<QXVBS_CheckBox>. Nothing is cached, so a second call with the same
    // number builds a second object, again owned by the caller.
    return styles[number].make(owner);
}

// The result points at a string literal, so it stays valid for the whole run and must not be
// freed. Unlike makeButtonStyle it never returns null.
const char* buttonStyleName(int number)
{
    return number >= 0 && number < numButtonStyles ? styles[number].name : "";
}
