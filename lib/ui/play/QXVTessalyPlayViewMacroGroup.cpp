/*
 * Lays out and draws two rows of macro controls beside a pad, and keeps the play view's active pad
 * in step with the pointer. The constructor builds the rows and ties them to parameters and macro
 * nodes, resized() computes the geometry and gradients, and paint() draws from those stored
 * values, so a new size must pass through resized() first. Hover state travels through the play
 * view: the mouse callbacks set its active pad and ask for a repaint, and paint() reads the answer
 * back and recolours the readouts when it has changed.
 */
#include "ui/play/QXVTessalyPlayViewMacroGroup.h"

#include "constants/QXVFonts.h"
#include "constants/QXVNumberedHelpTexts.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

QXVTessalyPlayViewMacroGroup::QXVTessalyPlayViewMacroGroup(QXVProcessorInterface* processorInterface,
                                                           QXVPlayViewInterface* view, int number)
    : QXVComponent(processorInterface), playView(view), groupNumber(number)
{
    setRepaintsOnMouseActivity(true);
    // Another group number still gets its labels and readouts, so later code may dereference them,
    // but they stay without parameter, name or tooltip.
    const bool bound = groupNumber == 1 || groupNumber == 2;
    for (size_t row = 0; row < 2; ++row)
    {
        auto label = std::make_unique<QXVPropertyLabel>(processorInterface);
        if (label->getFont() != QXVFonts::inter12())
        {
            label->setFont(QXVFonts::inter12());
            label->repaint();
        }
        label->setJustificationType(juce::Justification::centredLeft);
        label->textColour = juce::Colour(labelColour);
        label->setTextCase();
        addAndMakeVisible(*label);

        auto readout = std::make_unique<QXVValueReadoutSlider>(processorInterface);
        readout->setFont(QXVFonts::inter12());
        readout->getLookAndFeelOfSlider().justification = juce::Justification::centredRight;
        readout->getLookAndFeelOfSlider().textColour = juce::Colour(readoutColour);
        readout->getLookAndFeelOfSlider().normalTextColour = juce::Colour(readoutColour);
        addAndMakeVisible(*readout);

        if (bound)
        {
            // Macro k (0 to 3) is parameter k and macro node k + 3; the first row moves the pad's horizontal
            // axis.
            const int macro = (groupNumber - 1) * 2 + static_cast<int>(row);
            const juce::String arrow = row == 0 ? juce::String::fromUTF8("\xe2\x86\x94")  // ↔
                                                : juce::String::fromUTF8("\xe2\x86\x95"); // ↕
            // The help text counts from 1 while the parameter counts from 0: group 2, second row
            // gives macro 3, so the help is for "4 ↕", the readout takes parameter 3 and the label
            // node 6.
            const auto tip = QXVNumberedHelpTexts::getMacroHelpText(juce::String(macro + 1) + " " + arrow);
            readout->getSlider().setTooltip(tip);
            readout->getLabel().setTooltip(tip);
            readout->attachToParameter(macro);
            label->attachToProperty(macro + 3, "MacroName");
        }
        // Listening with nested children included brings moves over a row's inner components to
        // this group's mouseEnter and mouseExit as well.
        readout->addMouseListener(this, true);
        label->addMouseListener(this, true);
        readouts[row] = std::move(readout);
        labels[row] = std::move(label);
    }
}

QXVTessalyPlayViewMacroGroup::~QXVTessalyPlayViewMacroGroup()
{
    // The listeners go while the rows still exist; the members are destroyed after this body.
    for (size_t row = 0; row < 2; ++row)
    {
        readouts[row]->removeMouseListener(this);
        labels[row]->removeMouseListener(this);
    }
}

void QXVTessalyPlayViewMacroGroup::mouseEnter(const juce::MouseEvent&)
{
    // The view is told before the repaint, because paint() asks it which pad is active.
    if (playView != nullptr)
        playView->setActiveXYPad(groupNumber);
    repaint();
}

void QXVTessalyPlayViewMacroGroup::mouseExit(const juce::MouseEvent&)
{
    // Pad 0 stands for no active pad. Moving from the group onto one of its rows also brings an
    // exit, and paint() then claims the pad again if the pointer is still inside.
    if (playView != nullptr)
        playView->setActiveXYPad(0);
    repaint();
}

juce::ColourGradient QXVTessalyPlayViewMacroGroup::makeIconGradient(juce::Point<float> from,
                                                                    juce::Point<float> to)
{
    // Bright at both ends, clear in the middle: the icon shows its axis.
    juce::ColourGradient gradient(juce::Colour(iconColour), from, juce::Colour(iconColour), to, false);
    for (int i = 1; i <= 11; ++i)
    {
        // Alpha is one minus a half sine wave: stop 3 of 12 gives about 0.29, stop 6 gives 0, stop
        // 9 about 0.29 again. The limits hold it in range although the sine is an approximation.
        const float alpha =
            juce::jlimit(0.0f, 1.0f,
                         1.0f - juce::dsp::FastMathApproximations::sin(juce::MathConstants<float>::pi *
                                                                       static_cast<float>(i) / 12.0f));
        gradient.addColour(i / 12.0, juce::Colour(iconColour).withAlpha(alpha));
    }
    return gradient;
}

void QXVTessalyPlayViewMacroGroup::resized()
{
    // Group 2's rows sit 11 pixels lower than group 1's.
    const int r1 = groupNumber == 2 ? 12 : 1, r2 = groupNumber == 2 ? 46 : 35;
    const int rows[2] = {r1, r2};
    for (size_t k = 0; k < 2; ++k)
    {
        labels[k]->setBounds(24, rows[k], 80, 16);
        readouts[k]->setBounds(114, rows[k], 38, 16);
        // The icon is centred on its label's height: a label at y 1, 16 high, has its centre at 9,
        // so the 12 pixel icon starts at 3.
        icons[k] = {0.5f, static_cast<float>(labels[k]->getBounds().getCentreY()) - 6.0f, 12.0f, 12.0f};
    }

    // The connector leaves midway between the rows: (17 + 35) / 2 = 26 for group 1, which then
    // bends down to 61, and (28 + 46) / 2 = 37 for group 2, which bends up to 2.
    const float m =
        (static_cast<float>(labels[0]->getBottom()) + static_cast<float>(labels[1]->getY())) / 2.0f;
    juce::Path line;
    line.startNewSubPath(0.0f, m);
    line.lineTo(170.0f, m);
    line.lineTo(238.0f, groupNumber == 2 ? m - 35.0f : m + 35.0f);
    connector = line.createPathWithRoundedCorners(8.0f);
    connector.setUsingNonZeroWinding(true);

    const float w = static_cast<float>(getWidth());
    // Clear at the left edge and at full colour from three quarters of the width on. The stops
    // depend on the width, so both gradients are rebuilt on each resize.
    const auto fade = [w](juce::uint32 colour)
    {
        juce::ColourGradient g(juce::Colour(colour).withAlpha(0.0f), 0.0f, 0.0f, juce::Colour(colour), w,
                               0.0f, false);
        g.addColour(0.75, juce::Colour(colour));
        return g;
    };
    normalGradient = fade(connectorColour);
    activeGradient = fade(activeColour);
    const auto& a = icons[0];
    const auto& b = icons[1];
    // The first icon fades along x and the second along y, each gradient reaching a pixel past its
    // icon to take in the stroke.
    firstIconGradient = makeIconGradient({a.getX() - 1.0f, 0.0f}, {a.getRight() + 1.0f, 0.0f});
    secondIconGradient = makeIconGradient({0.0f, b.getY() - 1.0f}, {0.0f, b.getBottom() + 1.0f});
}

bool QXVTessalyPlayViewMacroGroup::isPointerInGroup() const
{
    return isMouseOverOrDragging(true);
}

void QXVTessalyPlayViewMacroGroup::paint(juce::Graphics& g)
{
    if (playView != nullptr && isPointerInGroup())
        playView->setActiveXYPad(groupNumber);
    const bool nowActive = playView != nullptr && playView->isActiveXYPad(groupNumber);
    // Readouts are recoloured on a change alone; doing it in each paint would have every paint
    // request the next one.
    if (nowActive != active)
    {
        active = nowActive;
        for (auto& readout : readouts)
        {
            readout->getLookAndFeelOfSlider().textColour =
                juce::Colour(active ? activeColour : readoutColour);
            readout->getLookAndFeelOfSlider().normalTextColour = readout->getLookAndFeelOfSlider().textColour;
            readout->repaint();
            readout->getSlider().repaint();
        }
    }
    g.setGradientFill(active ? activeGradient : normalGradient);
    g.strokePath(connector,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setGradientFill(firstIconGradient);
    g.drawEllipse(icons[0], 1.0f);
    g.setGradientFill(secondIconGradient);
    g.drawEllipse(icons[1], 1.0f);
}
