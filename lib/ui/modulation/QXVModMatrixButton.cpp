#include "ui/modulation/QXVModMatrixButton.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

QXVModMatrixButton::QXVModMatrixButton(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVModulationMatrixState::Listener(processorInterface)
{
    setRepaintsOnMouseActivity(true);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(19);
    listenForMessage(QXVMessageNames::CLOSE_MOD_MATRIX);
}

QXVModMatrixButton::~QXVModMatrixButton()
{
    unlistenAll();
}

void QXVModMatrixButton::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    shape.clear();
    if (w > 1.0f && h > 1.0f)
        shape.addRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, cornerSize, cornerSize, corners[0], corners[1],
                                  corners[2], corners[3]);
    getShadow().setShadowPath(shape);

    const auto font = QXVFonts::inter10().withExtraKerningFactor(0.02f);
    if (verticalCaption)
    {
        captionPath = makeUpwardTextPath(caption, font, 0.0f, 0.0f);
        const auto bounds = captionPath.getBounds();
        captionPath.applyTransform(
            juce::AffineTransform::translation(w / 2.0f - bounds.getCentreX(), h / 2.0f - bounds.getCentreY()));
    }
    else
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, caption, 0.0f, 0.0f);
        captionPath.clear();
        glyphs.createPath(captionPath);
        const auto bounds = captionPath.getBounds();
        captionPath.applyTransform(
            juce::AffineTransform::translation(w / 2.0f - bounds.getCentreX(), h / 2.0f - bounds.getCentreY()));
    }
}

void QXVModMatrixButton::paint(juce::Graphics& g)
{
    juce::Colour fill = customColour ? customFill : juce::Colour(isMouseOver(true) ? fillOverColour : fillColour);
    if (highlighted)
        fill = juce::Colour(highlightFillColour);
    g.setColour(fill);
    g.fillPath(shape);
    g.setColour(juce::Colour(highlighted ? highlightCaptionColour : captionColour));
    g.fillPath(captionPath);
}

void QXVModMatrixButton::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled() || !getLocalBounds().contains(e.getPosition()) || !e.mouseWasClicked())
        return;
    setHighlighted(true);
    if (auto* processor = getProcessorInterface())
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(QXVMessageNames::OPEN_MOD_MATRIX, {}, {}, {}, {});
}

void QXVModMatrixButton::setHighlighted(bool on)
{
    if (on == highlighted)
        return;
    highlighted = on;
    repaint();
}

void QXVModMatrixButton::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::CLOSE_MOD_MATRIX)
        setHighlighted(false);
}
