/*
 * Lays out toolkit widgets in captioned cells: buttons by style and state, labels in their display
 * modes, and text fields. The constructors create the widgets, bring them into the state to be
 * shown and work out the sheet's size; paint draws only the background, lines and captions from
 * the same geometry. The label sheet also changes parameters, a modulation route and a lock in the
 * processor, because its labels read their text and look from there. The destructors detach the
 * widgets before they free them.
 */
#include "WidgetSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "support/ButtonStates.h"
#include "support/ParameterShapes.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLockStateQuery.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVRandomizationSlider.h"
#include "ui/toolkit/QXVTextEditor.h"
#include "ui/toolkit/button_styles/QXVBSStrovane_MBWidgetTab.h"
#include "ui/toolkit/button_styles/QXVBSTessaly_MBWidgetTab.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGText.h"
#include "ui/toolkit/button_styles/QXVBS_TextOneLabelled.h"
#include "ui/toolkit/button_styles/QXVButtonStyles.h"

#include <QXVBinaryData.h>

namespace tessaly::gallery
{
namespace
{
// Shared by the button sheet's constructor and its paint, so the row names and lines stay aligned
// with the buttons.
constexpr int nameColumnWidth = 250;
constexpr int cellWidth = 224;
constexpr int cellHeight = 58;
constexpr int headerHeight = 36;
constexpr int sheetMargin = 16;

QXVSvg icon(const char* data, int size)
{
    return QXVSvg(data, static_cast<size_t>(size));
}

// Text too long for the area is shortened with an ellipsis.
void drawCaption(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                 juce::Justification justification = juce::Justification::centred)
{
    g.setColour(QXVPalette::grey5);
    g.setFont(QXVFonts::inter10());
    g.drawText(text, area, justification, true);
}
} // namespace

// Gives a button the text, icons and size that suit its style. A style without a case of its own,
// such as 0, keeps the text "Button" and the size 110 x 30.
void ButtonSheet::configure(QXVButton& button, int style)
{
    using namespace QXVBinaryData;
    button.setStyle(style);
    // Taken after setStyle, so it refers to the style object that belongs to the new number.
    auto& s = *button.style;
    const auto gear = icon(Small_Knob_Gear_svg, Small_Knob_Gear_svgSize);
    const auto magnifier = icon(Search_Magnify_svg, Search_Magnify_svgSize);
    const auto power = icon(FX_Power_Button_svg, FX_Power_Button_svgSize);
    juce::String text = "Button";
    int w = 110, h = 30;
    switch (style)
    {
    case 1:
        s.useAccidentalGlyphs = true;
        text = "C" + QXVGlyphs::sharp() + " minor";
        break;
    case 2:
        s.icon = magnifier;
        text = "Search";
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        // Styles 3 to 6 share a square, text-free layout; only 6 takes the gear.
        s.icon = style == 6 ? gear : magnifier;
        text = {};
        w = h = 30;
        break;
    case 7:
        // This style gets two icons, one for the off and one for the on state.
        s.icon = icon(Favorite_Off_Icon_24x24_svg, Favorite_Off_Icon_24x24_svgSize);
        s.secondIcon = icon(Favorite_On_Icon_24x24_svg, Favorite_On_Icon_24x24_svgSize);
        text = {};
        w = h = 30;
        break;
    case 8:
        s.icon = magnifier;
        text = "Search";
        break;
    case 9:
        s.icon = power;
        text = "Power";
        h = 28;
        break;
    case 10:
    case 11:
        s.icon = power;
        text = {};
        // Style 10 is a 36-pixel square, style 11 a wider 56 x 36.
        w = style == 10 ? 36 : 56;
        h = 36;
        break;
    case 12:
        text = "Text";
        break;
    case 13:
        s.setLabel("Rate", QXVPalette::violet2);
        text = "1/4";
        break;
    case 14:
        text = "Text two";
        break;
    case 15:
        // The cast to a reference throws std::bad_cast if this number stops belonging to this
        // class, so a renumbering shows up at once instead of writing into the wrong object. The
        // same holds for styles 21 and 26.
        dynamic_cast<QXVBS_ActionableIssuePanelButton&>(s).roundBottomLeft = true;
        text = "Retry";
        w = 140;
        h = 34;
        break;
    case 16:
        text = "Check box";
        h = 24;
        break;
    case 17:
        text = "Bass";
        w = 70;
        h = 22;
        break;
    case 18:
        text = "Glass Bells";
        w = 200;
        h = 28;
        break;
    case 19:
        s.icon = gear;
        text = "mp - deep BASS";
        w = 200;
        h = 42;
        break;
    case 20:
        s.icon = power;
        text = "Wavetable";
        w = 130;
        h = 28;
        break;
    case 21:
        dynamic_cast<QXVBSStrovane_MBWidgetTab&>(s).position = 4;
        s.icon = power;
        text = "Band";
        break;
    case 22:
        s.icon = power;
        text = "Filter";
        w = 120;
        h = 44;
        break;
    case 23:
        s.icon = power;
        text = "Play";
        w = 60;
        h = 52;
        break;
    case 24:
        s.icon = power;
        text = "Engine";
        w = 90;
        h = 22;
        break;
    case 25:
        s.icon = magnifier;
        text = {};
        w = h = 28;
        break;
    case 26:
        dynamic_cast<QXVBSTessaly_MBWidgetTab&>(s).position = 1;
        text = "Mid";
        w = 80;
        break;
    case 27:
    case 28:
        s.icon = power;
        text = {};
        w = 100;
        h = 28;
        break;
    case 29:
        s.icon = magnifier;
        text = "Browse";
        w = 120;
        break;
    case 30:
        // Changes only the size; the default text stays.
        w = 212;
        h = 22;
        break;
    case 31:
        s.icon = magnifier;
        text = "Content row";
        w = 200;
        h = 26;
        break;
    case 32:
        text = "All tags";
        w = 124;
        break;
    case 33:
    case 34:
    case 35:
        // Of these three styles only 35 has an icon.
        if (style == 35)
            s.icon = magnifier;
        text = "Collab";
        h = 28;
        break;
    default:
        break;
    }
    button.setButtonText(text);
    button.setSize(w, h);
}

ButtonSheet::ButtonSheet(QXVProcessorInterface* processor)
{
    // Styles on the outside and states on the inside give the order that buttonAt counts on.
    for (int style = 0; style < numButtonStyles; ++style)
        for (int state = 0; state < numStates; ++state)
        {
            auto button = std::make_unique<QXVButton>(processor);
            configure(*button, style);
            // Style 2 in state 1 gets the cell at x = 250 + 224 = 474 and y = 36 + 116 = 152, with
            // its centre at (586, 181).
            const juce::Rectangle<int> cell(nameColumnWidth + state * cellWidth,
                                            headerHeight + style * cellHeight, cellWidth, cellHeight);
            addAndMakeVisible(*button);
            // Centring works from the current size, so configure has to come first.
            button->setCentrePosition(cell.getCentre());
            // Applied last, to a button that is already styled, sized and part of the sheet.
            tessaly::test::applyButtonState(*button, state);
            buttons.push_back(std::move(button));
        }
    setSize(nameColumnWidth + numStates * cellWidth + sheetMargin,
            headerHeight + numButtonStyles * cellHeight + sheetMargin);
}

ButtonSheet::~ButtonSheet()
{
    // The buttons (and their styles' shadows) leave before the sheet goes.
    removeAllChildren();
    buttons.clear();
}

// Finds the button by row and column in the flat list. Neither number is checked: a state equal to
// numStates would return the next style's first button, and an index past the end is undefined
// behaviour.
QXVButton& ButtonSheet::buttonAt(int style, int state) const
{
    return *buttons[static_cast<size_t>(style * numStates + state)];
}

void ButtonSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    for (int state = 0; state < numStates; ++state)
        drawCaption(g, tessaly::test::buttonStateName(state),
                    {nameColumnWidth + state * cellWidth, 8, cellWidth, 20});
    for (int style = 0; style < numButtonStyles; ++style)
    {
        const int y = headerHeight + style * cellHeight;
        g.setColour(QXVPalette::grey9);
        g.drawHorizontalLine(y, static_cast<float>(sheetMargin),
                             static_cast<float>(getWidth() - sheetMargin));
        drawCaption(g, juce::String(style).paddedLeft(' ', 2) + "  " + buttonStyleName(style),
                    {sheetMargin, y, nameColumnWidth - sheetMargin, cellHeight},
                    juce::Justification::centredLeft);
    }
}

//==============================================================================
namespace
{
// A label drawn as while the pointer is over it.
struct HoveredLabel : QXVLabel
{
    using QXVLabel::QXVLabel;
    // Makes the hover look independent of where the real pointer is.
    bool isPointerOver() const override { return true; }
};

// A label showing its in-place editor's look (no focus is needed for it).
struct EditingLookLabel : QXVLabel
{
    EditingLookLabel(QXVProcessorInterface* p, const juce::String& text) : QXVLabel(p)
    {
        setText(text, juce::dontSendNotification);
        // The label's own factory makes the editor, so it looks like the one used for real
        // editing. The caller owns the returned pointer, hence the reset.
        look.reset(createEditorComponent());
        look->setJustification(juce::Justification::centred);
        // The false keeps the editor from sending a change message.
        look->setText(text, false);
        addAndMakeVisible(*look);
    }
    // Frees the editor while the label, its parent, is still whole.
    ~EditingLookLabel() override { look.reset(); }
    // Left empty so that the label's own text does not show behind the editor's.
    void paint(juce::Graphics&) override {}
    // Uses the editor without a null check, which holds because the constructor creates it before
    // the label is given any bounds.
    void resized() override
    {
        styleInPlaceEditor(*look, getFont());
        look->setBounds(getLocalBounds());
    }
    std::unique_ptr<juce::TextEditor> look;
};

// A parent control whose binding is locked and whose menu offers the lock.
struct LockedHolder : juce::Component, QXVLockStateQuery
{
    // Fixed answers, so a label can be shown inside a locked control without a real binding.
    bool isBindingLocked() const override { return true; }
    bool isContextMenuEnabled() const override { return true; }
};

constexpr int labelCellWidth = 220;
constexpr int labelCellHeight = 56;
constexpr int labelColumns = 4;
} // namespace

// Puts a label into the next free cell, going left to right and then down, and takes ownership of
// it. The parent, if given, stays owned by the caller and must live as long as the label is its
// child. The returned reference survives later calls, since the vector moves only pointers.
QXVLabel& LabelSheet::add(std::unique_ptr<QXVLabel> label, const juce::String& caption,
                          juce::Component* parent)
{
    // Read before the push, so it is the new cell's index. Index 5 is column 1, row 1: x = 16 +
    // 220 = 236, y = 16 + 56 = 72.
    const int index = static_cast<int>(cells.size());
    const juce::Rectangle<int> area(sheetMargin + (index % labelColumns) * labelCellWidth,
                                    sheetMargin + (index / labelColumns) * labelCellHeight, labelCellWidth,
                                    labelCellHeight);
    cells.push_back({caption, area});
    const juce::Rectangle<int> place(area.getX() + 10, area.getY() + 6, labelCellWidth - 20, 22);
    if (parent != nullptr)
    {
        addAndMakeVisible(*parent);
        // The parent needs its bounds first; the label copies its size from them and would
        // otherwise be empty.
        parent->setBounds(place);
        parent->addAndMakeVisible(*label);
        label->setBounds(parent->getLocalBounds());
    }
    else
    {
        addAndMakeVisible(*label);
        label->setBounds(place);
    }
    labels.push_back(std::move(label));
    return *labels.back();
}

LabelSheet::LabelSheet(QXVProcessorInterface* processor)
{
    // The shapes name parameters by what they can do, so the sheet does not depend on particular
    // ids.
    const auto& shapes = tessaly::test::parameterShapes();
    auto* parameters = processor->getParameterManager();
    auto* modulation = processor->getModulationManager();
    constexpr int modulator = 3;
    parameters->getParameter(shapes.modulatable)->setValue(0.5f);
    // Adds the route only where the manager allows it; the amount is set in either case, so the
    // labels show the same depth.
    if (modulation->canAddModulation(shapes.modulatable, modulator))
        modulation->addModulation(shapes.modulatable, modulator, true);
    modulation->setModAmount(shapes.modulatable, modulator, 0.25f);
    parameters->getParameter(shapes.another)->setValue(0.125f);
    // Not added as a child, so it is never visible: it only serves the labels as their source for
    // randomisation. The destructor clears the labels in its body, before this member goes, so
    // their raw pointer stays valid.
    randomisation = std::make_unique<QXVRandomizationSlider>(processor);
    randomisation->attachToParameter(shapes.another);

    const auto parameterLabel = [&](int mode, float factor, const juce::String& caption)
    {
        auto label = std::make_unique<QXVParameterLabel>(processor);
        label->attachToParameter(shapes.modulatable);
        label->randomisationSource = randomisation.get();
        label->textColour = QXVPalette::grey2;
        // Only modes 2 and 3 show a routing and get the modulator; the others get -1. The factor
        // scales the routing, so mode 3 shows half of it.
        label->updateText(mode, mode == 2 || mode == 3 ? modulator : -1, factor);
        add(std::move(label), caption);
    };
    parameterLabel(0, 1.0f, "mode 0: short name");
    parameterLabel(1, 1.0f, "mode 1: value");
    parameterLabel(2, 1.0f, "mode 2: value + routing");
    parameterLabel(3, 0.5f, "mode 3: value + half the routing");
    parameterLabel(4, 1.0f, "mode 4: randomisation");

    const auto plain = [&](const juce::String& text)
    {
        auto label = std::make_unique<QXVLabel>(processor);
        label->setText(text, juce::dontSendNotification);
        return label;
    };
    {
        auto label = plain("Rate");
        label->prefixText = "LFO";
        label->prefixColour = QXVPalette::violet2;
        label->textColour = QXVPalette::grey2;
        add(std::move(label), "prefix");
    }
    {
        auto label = plain("wave");
        label->prefixText = "osc a";
        label->prefixColour = QXVPalette::yellow1;
        label->upperCase = true;
        add(std::move(label), "upper case with prefix");
    }
    {
        auto label = plain("Sub level");
        label->textColour = QXVPalette::grey2;
        add(std::move(label), "not hovered");
    }
    {
        auto label = std::make_unique<HoveredLabel>(processor);
        // Same text and colour as the label before it, so the two cells differ only in the hover
        // effect.
        label->setText("Sub level", juce::dontSendNotification);
        label->textColour = QXVPalette::grey2;
        label->dimOnHover = true;
        add(std::move(label), "dimmed while hovered");
    }
    {
        // Stored before use, because the label is placed inside it. Later growth of the vector
        // moves the pointer, not the holder.
        holders.push_back(std::make_unique<LockedHolder>());
        auto label = plain("Filter Mode");
        label->textColour = QXVPalette::grey2;
        add(std::move(label), "locked (in a locked control)", holders.back().get());
    }
    {
        auto label = std::make_unique<QXVParameterLabel>(processor);
        label->attachToParameter(shapes.decibels);
        label->textColour = QXVPalette::grey2;
        // Needs the attachment above, which gives the label its parameter id, and comes before
        // updateText so that the refresh already meets the lock.
        setParameterLocked(*processor->getSessionInfo(), label->getOwnParameterId(), true);
        label->updateText(1);
        add(std::move(label), "locked parameter, mode 1");
    }
    {
        auto label = plain("C" + QXVGlyphs::sharp() + " minor  B" + QXVGlyphs::flat() + " major");
        label->textColour = QXVPalette::grey2;
        label->setFont(QXVFonts::inter12());
        add(std::move(label), "sharps and flats");
    }
    {
        auto label = plain("a-b-c--d");
        label->textsToRemove = {"-"};
        add(std::move(label), "\"-\" removed");
    }
    add(std::make_unique<EditingLookLabel>(processor, "Cutoff"), "editing");
    {
        auto label = plain("Long label text that is cut");
        label->setJustificationType(juce::Justification::centredLeft);
        label->textColour = QXVPalette::grey3;
        add(std::move(label), "left justified");
    }

    // Rounds up to whole rows: the 15 labels added above give (15 + 3) / 4 = 4 rows and a sheet of
    // 912 x 256.
    const int rows = (static_cast<int>(cells.size()) + labelColumns - 1) / labelColumns;
    setSize(2 * sheetMargin + labelColumns * labelCellWidth, 2 * sheetMargin + rows * labelCellHeight);
}

LabelSheet::~LabelSheet()
{
    removeAllChildren();
    // A label inside a holder is not a direct child of the sheet, so the call above does not
    // detach it.
    for (auto& holder : holders)
        holder->removeAllChildren();
    // Labels go before the holders that contained them.
    labels.clear();
    holders.clear();
}

void LabelSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    for (const auto& cell : cells)
    {
        g.setColour(QXVPalette::grey9);
        g.drawRect(cell.area.reduced(2), 1);
        // The label takes up the cell's rows 6 to 28, so the caption starts below it, at 32.
        drawCaption(g, cell.caption, cell.area.withTrimmedTop(30).reduced(6, 2));
    }
}

//==============================================================================
TextFieldSheet::TextFieldSheet(QXVProcessorInterface* processor)
{
    // Appends a field and its caption together, which keeps both lists the same length for paint.
    // The returned pointer is owned by the list and is meant only for finishing the setup.
    const auto add = [&](const juce::String& caption)
    {
        fields.push_back(std::make_unique<QXVTextEditor>(processor));
        captions.push_back(caption);
        auto& field = *fields.back();
        addAndMakeVisible(field);
        // The field is already in the list, so its index is size - 1: the third one starts at 40 +
        // 2 * 220 = 480.
        field.setBounds(40 + (static_cast<int>(fields.size()) - 1) * 220, 40, 180, 28);
        return &field;
    };
    add("idle")->editor.setText("Glass Bells", false);
    add("idle, empty")->editor.setTextToShowWhenEmpty("Search presets", QXVPalette::grey7);
    auto* focused = add("focused, its text selected");
    focused->editor.setText("Glass Bells", false);
    // Comes after setText, because the range is measured from the text: 11 characters here.
    focused->editor.setHighlightedRegion({0, focused->editor.getTotalNumChars()});
    setSize(40 + 3 * 220, 120);
}

TextFieldSheet::~TextFieldSheet()
{
    removeAllChildren();
    fields.clear();
}

void TextFieldSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    // Each caption is 20 pixels wider than its field and starts 10 earlier, so both share the same
    // centre.
    for (size_t i = 0; i < captions.size(); ++i)
        drawCaption(g, captions[i], {40 + static_cast<int>(i) * 220 - 10, 78, 200, 20});
}
} // namespace tessaly::gallery
