#pragma once

// The named looks, modes and pages of the editor's controls. The numbers are
// the ones stored state, messages and tests use: a new entry goes at the end.
// Each is a plain enum in a namespace of its own; the setters take it, and a
// stored or counted number is cast to it where it is read.

// QXVKnobContainer::setStyle: the knob and slider looks.
namespace QXVKnobLook
{
enum Look : int
{
    MacroSmall = 0,
    MacroLarge = 1,
    MacroMini = 2,
    Gear = 3,
    LightSteelMini = 4,
    DarkSteelMini = 5,
    HorizontalSmall = 6,
    VerticalSmall = 7,
    VerticalMini = 8,
    HorizontalLarge = 9,
    HorizontalMeterLarge = 10,
    VerticalMeterLarge = 11,
    HorizontalTiny = 12,
    HorizontalDryWet = 13,
    HorizontalGlide = 14
};
} // namespace QXVKnobLook

// QXVButton::setStyle: the button styles, named after their style classes
// (button_styles/QXVButtonStyles.cpp).
namespace QXVButtonLook
{
enum Look : int
{
    NeumorphicText = 0,
    NeumorphicTextAlt1 = 1,
    NeumorphicV2 = 2,
    FlatSVG = 3,
    FlatSVGAlt = 4,
    FlatSVGFill = 5,
    FlatSVGBackplate = 6,
    FlatDualSVG = 7,
    FlatSVGText = 8,
    FlatStroke = 9,
    NeumorphicSVG = 10,
    NeumorphicSVGAlt1 = 11,
    TextOne = 12,
    TextOneLabelled = 13,
    TextTwo = 14,
    ActionableIssuePanelButton = 15,
    CheckBox = 16,
    PresetBrowserTag = 17,
    PresetBrowserRow = 18,
    PackBrowserRow = 19,
    EngineTabs = 20,
    StrovaneMBWidgetTab = 21,
    InstrumentTabButton = 22,
    LeftBarNavButton = 23,
    InstrumentPowerButton = 24,
    CurveCursorModeButton = 25,
    MBWidgetTab = 26,
    DistortionTabLeft = 27,
    DistortionTabRight = 28,
    TextAndSVGCentered = 29,
    OnlineOfflineButton = 30,
    ContentPopupRow = 31,
    TagChoicePresetPopup = 32,
    TamselCollabTab = 33,
    TamselCollabText = 34,
    TamselCollabPrimary = 35
};
} // namespace QXVButtonLook

// QXVShadowRenderer::setStyle and QXVComponentShadow::setStyle: the layered
// shadows (their layers are the table in QXVShadowRenderer.cpp). "Grey" and
// "Black" name the main layer's colour, the number after "Elevation" its
// offset below the outline.
namespace QXVShadowLook
{
enum Look : int
{
    NeumorphicRaised = 0,
    NeumorphicRaisedSmall = 1,
    InsetGrey = 2,
    ElevationGrey1 = 3,
    ElevationGrey2 = 4,
    ElevationGrey4 = 5,
    ElevationGrey8 = 6,
    ElevationGrey16 = 7,
    ElevationGrey20 = 8,
    SteelRaised = 9,
    SteelRaisedLarge = 10,
    SteelFloating = 11,
    SlateRaised = 12,
    SlateRaisedLarge = 13,
    SlateFloating = 14,
    SoftRaised = 15,
    InsetBlack = 16,
    InsetBlackThin = 17,
    ElevationBlack1 = 18,
    ElevationBlack2 = 19,
    ElevationBlack4 = 20,
    ElevationBlack8 = 21,
    ElevationBlack16 = 22,
    ElevationBlack20 = 23,
    AboveAndBelow = 24,
    RightSide = 25,
    InsetAboveAndBelow = 26,
    SlateKnob = 27,
    SlateKnobSoft = 28,
    SlateButton = 29,
    SlateButtonSoft = 30,
    HairlineBlack = 31,
    NoShadow = 32 // draws nothing
};
} // namespace QXVShadowLook

// QXVDropdown::setStyle: the drop-down selector's looks
// (QXVDropdownStyles.cpp).
namespace QXVDropdownLook
{
enum Look : int
{
    DarkPrimary = 0,
    LightPrimary = 1,
    FlatText = 2,
    FlatTextWithLabel = 3,
    FlatTextCentered = 4,
    DarkMini = 5
};
} // namespace QXVDropdownLook

// QXVTwoOptionRadioButton::setStyle: the two-segment switch's looks.
namespace QXVTwoOptionLook
{
enum Look : int
{
    Vertical = 0,
    VerticalText = 1,
    Horizontal = 2,
    HorizontalGreyFill = 3
};
} // namespace QXVTwoOptionLook

// QXVParameterLabel::updateText and QXVKnobContainer::setLabelMode: what a
// parameter's label shows.
namespace QXVLabelMode
{
enum Mode : int
{
    Name = 0,
    Value = 1,
    ModulationAmount = 2,
    ScaledModulationAmount = 3,
    RandomisationAmount = 4
};
} // namespace QXVLabelMode

// The main view's pages: SHOW_VIEW's value and the session's SELECTED_PANEL_ID.
namespace QXVMainPage
{
enum Page : int
{
    Engine = 0,
    Effects = 1,
    Explore = 2,
    Play = 3
};
} // namespace QXVMainPage
