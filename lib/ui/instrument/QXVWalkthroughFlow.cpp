/*
 * Runs a guided tour over the editor: numbered steps are stored in a map, one of them is on show,
 * and buttons, the close cross and outside callers move between them. Moves to a step go through
 * showStep(), which runs the step's callback and then updateLayout(). That layout turns the step
 * into a callout rectangle, outlines and a cut-out path, and paint(), paintOverChildren() and
 * hitTest() read those results without recomputing them. Anything that alters the record on show
 * therefore needs another updateLayout() before it appears in full. Moving to a number with no
 * step ends the tour.
 */
#include "QXVWalkthroughFlow.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"

#include <QXVBinaryData.h>

namespace
{
// The callout stays this far inside the flow; without a highlight (or with no
// gap) it is centred on the editor's middle above the bottom panel.
constexpr float calloutMargin = 16.0f;
// With no anchor to point at, a callout 340 wide and 150 high starts at x = 550 - 170 = 380 and y
// = 295 - 75 = 220.
constexpr float centreX = 550.0f, centreY = 295.0f;
// Room of the logo header and of the text's margins.
constexpr float logoHeaderHeight = 158.0f;
constexpr float textSideMargin = 40.0f;
constexpr float textTopAndBottom = 40.0f;
constexpr float cornerSize = 8.0f;
// Used both as the renderer's margin in updateLayout() and to expand the card's rectangle in
// paint(); the two must agree for the shadow to line up with the card.
constexpr int shadowMargin = 40;
constexpr int shadowStyle = 21;

// Only acts on a button that carries the expected style; another style is left alone. The
// comparison keeps repeated layouts from repainting a button whose corners are already right.
void roundBottomCorners(QXVButton& button, bool left, bool right)
{
    if (auto* style = dynamic_cast<QXVBS_ActionableIssuePanelButton*>(button.style.get()))
    {
        if (style->roundBottomLeft != left || style->roundBottomRight != right)
        {
            style->roundBottomLeft = left;
            style->roundBottomRight = right;
            button.repaint();
        }
    }
}

void makeAnswerButton(QXVButton& button)
{
    // The answers are plain push buttons: a click runs onClick and leaves no toggled state behind
    // for the next step.
    button.setClickingTogglesState(false);
    button.setStyle(QXVButtonLook::ActionableIssuePanelButton);
    roundBottomCorners(button, true, true);
}

// The step's text laid out at the callout's width less its margins.
void layOutBody(juce::TextLayout& layout, const QXVWalkthroughStep& step)
{
    // The default width of 340 leaves 340 - 2 * 40 = 260 for the text. A callout of 80 or less
    // would leave nothing or a negative width, so the layout never gets less than 1.
    juce::AttributedString text;
    text.setJustification(juce::Justification::topLeft);
    text.setWordWrap(juce::AttributedString::byWord);
    text.setLineSpacing(2.5f);
    text.append(step.body, QXVFonts::inter12(), juce::Colour(QXVWalkthroughFlow::textColour));
    layout.createLayout(text,
                        juce::jmax(1.0f, static_cast<float>(step.calloutWidth) - 2.0f * textSideMargin));
}

// Layout runs on each resize as well as on each step, so an unchanged text is not set again.
void setTextIfChanged(QXVButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText(text);
}
} // namespace

QXVWalkthroughFlow::QXVWalkthroughFlow(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), nextButton(processorInterface), secondNextButton(processorInterface),
      closeButton(processorInterface)
{
    makeAnswerButton(nextButton);
    makeAnswerButton(secondNextButton);
    // Both buttons go through runButton(); the flag only selects which of the step's callbacks
    // runs first.
    nextButton.onClick = [this] { runButton(true); };
    secondNextButton.onClick = [this] { runButton(false); };

    closeButton.setClickingTogglesState(false);
    closeButton.setStyle(QXVButtonLook::FlatSVG);
    closeButton.style->icon =
        QXVSvg(QXVBinaryData::Floating_Panel_Exit_Icon_svg, QXVBinaryData::Floating_Panel_Exit_Icon_svgSize);
    closeButton.onClick = [this] { close(); };

    addAndMakeVisible(nextButton);
    addAndMakeVisible(secondNextButton);
    addAndMakeVisible(closeButton);
}

QXVWalkthroughFlow::~QXVWalkthroughFlow() = default;

void QXVWalkthroughFlow::addStep(int number, const QXVWalkthroughStep& step)
{
    // insert_or_assign reports true only for a new key, so replacing a step keeps its place in
    // stepNumbers and never lists it twice. Adding 3, 1, 3 gives the order 3, 1.
    if (steps.insert_or_assign(number, step).second)
        stepNumbers.push_back(number);
}

QXVWalkthroughStep& QXVWalkthroughFlow::stepAt(int number)
{
    // try_emplace leaves an existing record untouched. The returned reference survives later
    // additions, because an unordered_map does not move its elements when it rehashes; a later
    // addStep() with the same number overwrites the record behind it.
    const auto [where, added] = steps.try_emplace(number);
    if (added)
        stepNumbers.push_back(number);
    return where->second;
}

const QXVWalkthroughStep* QXVWalkthroughFlow::findStep(int number) const
{
    const auto found = steps.find(number);
    return found != steps.end() ? &found->second : nullptr;
}

QXVWalkthroughStep* QXVWalkthroughFlow::findStep(int number)
{
    const auto found = steps.find(number);
    return found != steps.end() ? &found->second : nullptr;
}

const QXVWalkthroughStep& QXVWalkthroughFlow::shownOrDefault() const
{
    // Stands in when the number on show has no record. Its nextStep is -1, so showNextStep() then
    // does nothing, and layout gets usable default values.
    static const QXVWalkthroughStep none;
    const auto* step = findStep(shownStep);
    return step != nullptr ? *step : none;
}

// Switches the record on show but never makes the flow visible; after finish() has hidden it,
// something else has to show it again.
void QXVWalkthroughFlow::showStep(int number)
{
    if (number < 0)
        return;
    if (findStep(number) == nullptr)
    {
        // shownStep is left as it was, so after the tour ends getShownStep() still names the last
        // step that was on show.
        finish();
        return;
    }
    // Set before onShow runs, so a callback that asks for the step on show, or moves on from it,
    // sees the new number.
    shownStep = number;
    for (auto* button : {&nextButton, &secondNextButton, &closeButton})
        button->setState(juce::Button::buttonNormal);
    // The record is copied out: its onShow may post messages that replace steps.
    const auto step = *findStep(number);
    if (step.onShow)
        step.onShow();
    // If onShow itself moved to another step, that nested call has already laid it out, and this
    // outer call has nothing left to do.
    if (shownStep == number)
        updateLayout();
}

void QXVWalkthroughFlow::showNextStep()
{
    showStep(shownOrDefault().nextStep);
}

void QXVWalkthroughFlow::advanceFromStep(int number)
{
    // Lets an outside event complete one particular step: if the user has already moved on, the
    // late event changes nothing.
    if (shownStep != number)
        return;
    showNextStep();
    // Read after the move, so it holds where the flow really ended up. Going from 4 to 5 records
    // 5; if step 4 has nextStep -1, shownStep does not change and 4 is recorded.
    exitStep = shownStep;
}

void QXVWalkthroughFlow::close()
{
    // Compares numbers, not the chain of nextStep links. With finishStep 9, closing at 3 shows
    // step 9 and closing at 9 ends the tour. With the initial finishStep of 0 every close ends it
    // at once.
    if (shownStep < finishStep)
        showStep(finishStep);
    else
        finish();
}

void QXVWalkthroughFlow::finish()
{
    // Hidden before the callback, so a callback that shows the flow again has the last word. The
    // repaint after it still uses this object, so the callback must leave the flow itself alive.
    setVisible(false);
    // A copy: the callback may replace itself or delete the onboarding view's steps.
    if (const auto callback = onFinish)
        callback();
    repaint();
}

void QXVWalkthroughFlow::runButton(bool primary)
{
    const auto* step = findStep(shownStep);
    // Copied out of the record, because the action may replace the very step it belongs to while
    // it runs.
    const auto action = step == nullptr ? std::function<void()>()
                        : primary       ? step->onPrimary
                                        : step->onSecondary;
    if (action)
        action();
    // The next step is looked up only after the action has run, so an action can steer the move by
    // changing nextStep through stepAt(). With nextStep -1 the callout stays where it is.
    showNextStep();
}

void QXVWalkthroughFlow::resized()
{
    updateLayout();
}

// Rebuilds all geometry from the step on show. The height comes first because the centred, above,
// left and right placements depend on it; the buttons come last because they hang on the final
// callout.
void QXVWalkthroughFlow::updateLayout()
{
    const auto& step = shownOrDefault();

    layOutBody(bodyLayout, step);
    // A body 30 high with a title and a button row gives 30 + 40 + 40 + 40 = 150. An empty body
    // counts as 0 whatever the text layout reports.
    float height = (step.body.isEmpty() ? 0.0f : bodyLayout.getHeight()) + textTopAndBottom;
    if (step.headerKind == 0 && step.title.isNotEmpty())
        height += static_cast<float>(buttonRowHeight); // the title row
    else if (step.headerKind == 1)
        height += logoHeaderHeight;
    if (step.showPrimaryButton)
        height += static_cast<float>(buttonRowHeight);
    const float width = static_cast<float>(step.calloutWidth);

    // The paths are appended to below, so shapes from the previous layout have to go first.
    highlightOutline.clear();
    cutOut.clear();
    extraOutlines.clear();
    const auto addRounded =
        [](juce::Path& path, juce::Rectangle<float> area, float corner, bool tl, bool tr, bool bl, bool br)
    {
        path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner, corner,
                                 tl, tr, bl, br);
    };
    for (const auto& extra : step.extraHighlights)
    {
        // An area without width or height gets neither a ring nor a hole in the dimming.
        if (extra.area.getWidth() <= 0.0f || extra.area.getHeight() <= 0.0f)
            continue;
        juce::Path outline;
        addRounded(outline, extra.area, extra.cornerSize, extra.topLeft, extra.topRight, extra.bottomLeft,
                   extra.bottomRight);
        cutOut.addPath(outline);
        extraOutlines.push_back(std::move(outline));
    }

    juce::Point<float> origin(centreX - width / 2.0f, centreY - height / 2.0f);
    const auto area = step.highlightArea;
    // A full dim still keeps the cut-out: clicks there reach the control.
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
    {
        // The same shape goes into two paths: this one is only stroked and may gain the connector
        // line, while cutOut is filled and hit-tested and must stay a pure area.
        addRounded(highlightOutline, area, step.highlightCornerSize, step.highlightTopLeft,
                   step.highlightTopRight, step.highlightBottomLeft, step.highlightBottomRight);
        addRounded(cutOut, area, step.highlightCornerSize, step.highlightTopLeft, step.highlightTopRight,
                   step.highlightBottomLeft, step.highlightBottomRight);
        const float gap = step.calloutGap;
        // A gap of zero or less keeps the ring but leaves the callout centred, without a
        // connector.
        if (gap > 0.0f)
        {
            const float f = step.calloutAnchor;
            juce::Line<float> connector;
            switch (step.calloutSide)
            {
            case QXVWalkthroughStep::below:
            {
                // For a highlight at x 100, 200 wide with its bottom at 80, anchor 0.25 gives ax =
                // 150. A 340 wide callout then starts at x = -20, which is moved to 16 below, and
                // with a gap of 60 its top is at 140. The connector still runs from (150, 80) to
                // (150, 140).
                const float ax = area.getX() + area.getWidth() * f;
                origin = {ax - width / 2.0f, area.getBottom() + gap};
                connector = {ax, area.getBottom(), ax, area.getBottom() + gap};
                break;
            }
            case QXVWalkthroughStep::above:
            {
                const float ax = area.getX() + area.getWidth() * f;
                // The height is taken off as well, so it is the callout's bottom edge that ends up
                // one gap above the highlight.
                origin = {ax - width / 2.0f, area.getY() - gap - height};
                connector = {ax, area.getY(), ax, area.getY() - gap};
                break;
            }
            case QXVWalkthroughStep::right:
            {
                const float ay = area.getY() + area.getHeight() * f;
                origin = {area.getRight() + gap, ay - height / 2.0f};
                connector = {area.getRight() + gap, ay, area.getRight(), ay};
                break;
            }
            case QXVWalkthroughStep::left:
            {
                const float ay = area.getY() + area.getHeight() * f;
                origin = {area.getX() - gap - width, ay - height / 2.0f};
                connector = {area.getX() - gap, ay, area.getX(), ay};
                break;
            }
            default:
                // calloutSide is a plain int, so other values can arrive here. The callout keeps
                // its previous position, and the connector has zero length and is not added.
                origin = callout.getPosition();
                break;
            }
            // Inside the flow, with a margin; the connector keeps its points.
            const float flowWidth = static_cast<float>(getWidth()),
                        flowHeight = static_cast<float>(getHeight());
            // Only a negative origin is moved; a callout at 5 stays at 5. The right and bottom
            // limits come later and win when the callout is too big to fit.
            if (origin.x < 0.0f)
                origin.x = calloutMargin;
            if (origin.y < 0.0f)
                origin.y = calloutMargin;
            // In a flow 1100 wide, a 340 wide callout at 760 just touches the edge and is moved to
            // 1100 - 16 - 340 = 744.
            if (origin.x + width >= flowWidth)
                origin.x = flowWidth - calloutMargin - width;
            if (origin.y + height >= flowHeight)
                origin.y = flowHeight - calloutMargin - height;
            if (connector.getLength() > 0.0f)
            {
                highlightOutline.startNewSubPath(connector.getStart());
                highlightOutline.lineTo(connector.getEnd());
            }
        }
    }
    callout = {origin.x, origin.y, width, height};

    nextButton.setVisible(step.showPrimaryButton);
    setTextIfChanged(nextButton, step.primaryButtonText);
    secondNextButton.setVisible(step.showSecondaryButton);
    setTextIfChanged(secondNextButton, step.secondaryButtonText);
    const int x = static_cast<int>(callout.getX());
    const int rowY = static_cast<int>(callout.getBottom()) - buttonRowHeight;
    const int w = static_cast<int>(callout.getWidth());
    if (step.showPrimaryButton && step.showSecondaryButton)
    {
        // The halves leave a slit of two pixels: at x 100 and width 340 the first spans 100 to 269
        // and the second 271 to 440.
        nextButton.setBounds(x, rowY, w / 2 - 1, buttonRowHeight);
        secondNextButton.setBounds(static_cast<int>(callout.getX() + callout.getWidth() * 0.5f) + 1, rowY,
                                   w / 2 - 1, buttonRowHeight);
        roundBottomCorners(nextButton, true, false);
        roundBottomCorners(secondNextButton, false, true);
    }
    else
    {
        // Both take the whole row, and the visibility set above decides which one is seen.
        nextButton.setBounds(x, rowY, w, buttonRowHeight);
        secondNextButton.setBounds(x, rowY, w, buttonRowHeight);
        roundBottomCorners(nextButton, true, true);
        roundBottomCorners(secondNextButton, true, true);
    }
    closeButton.setVisible(step.showCloseButton);
    closeButton.setBounds(static_cast<int>(callout.getRight()) - 30, static_cast<int>(callout.getY()) + 10,
                          20, 20);

    calloutOutline.clear();
    // Built at the origin rather than at the callout's place; paint() supplies the position when
    // it renders the shadow.
    calloutOutline.addRoundedRectangle(0.0f, 0.0f, callout.getWidth(), callout.getHeight(), cornerSize);
    shadow.setMargin(shadowMargin, shadowMargin);
    shadow.markStale();
    shadow.setStyle(shadowStyle);
    repaint();
}

// Painted from back to front: shadow, dimming with its rings, card, then header and text. The
// dimming thus also covers the shadow, while the card stays at full brightness.
void QXVWalkthroughFlow::paint(juce::Graphics& g)
{
    const auto* step = findStep(shownStep);
    if (step == nullptr)
        return;
    const auto card = callout.toNearestInt();
    {
        // Limits the low resampling quality to the shadow, so the logo drawn later is not
        // affected.
        const juce::Graphics::ScopedSaveState saved(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        shadow.render(g, card.expanded(shadowMargin), calloutOutline);
    }
    if (step->dimAll)
        g.fillAll(juce::Colour(dimColour));
    else
    {
        juce::Path veil;
        veil.addRectangle(getLocalBounds().toFloat());
        // Even-odd filling turns the cut-out into a hole: a point within both the full rectangle
        // and one highlight is enclosed twice and stays clear.
        veil.setUsingNonZeroWinding(false);
        veil.addPath(cutOut);
        g.setColour(juce::Colour(dimColour));
        g.fillPath(veil);
        g.setColour(juce::Colour(highlightColour));
        const juce::PathStrokeType ring(2.0f);
        g.strokePath(highlightOutline, ring);
        for (const auto& outline : extraOutlines)
            g.strokePath(outline, ring);
    }

    drawGradientPanel(g, card, cornerSize);
    const float x = callout.getX(), y = callout.getY(), w = callout.getWidth();
    const float row = static_cast<float>(buttonRowHeight);
    if (step->headerKind == 0)
    {
        // An untitled step has no title row: its text starts at the top.
        const bool titled = step->title.isNotEmpty();
        if (titled)
        {
            juce::Path bar;
            bar.addRoundedRectangle(x, y, w, row, cornerSize, cornerSize, true, true, false, false);
            g.setColour(juce::Colour(titleBarColour));
            g.fillPath(bar);
            g.setColour(juce::Colour(textColour));
            g.setFont(QXVFonts::inter14());
            g.drawText(step->title,
                       juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                            buttonRowHeight),
                       juce::Justification::centred, true);
        }
        // Half of the 40 reserved for margins goes above the text, so it starts at y + 60 under a
        // title row and at y + 20 without one.
        bodyLayout.draw(g, {x + textSideMargin, y + textTopAndBottom / 2.0f + (titled ? row : 0.0f),
                            bodyLayout.getWidth(), bodyLayout.getHeight()});
    }
    else if (step->headerKind == 1)
    {
        g.setColour(juce::Colour(textColour));
        g.setFont(QXVFonts::inter14());
        g.drawText(
            step->title,
            juce::Rectangle<int>(static_cast<int>(x), static_cast<int>(y) + 20, static_cast<int>(w), 40),
            juce::Justification::centred, true);
        drawSeparatorLine(g, y + 126.0f, x + 20.0f, x + w - 20.0f, juce::Colours::transparentBlack);
        // The logo's box spans y + 26 to y + 126, so it ends exactly at the separator line.
        if (logo.hasData())
            logo.drawAt(g, {x, y + 76.0f - 50.0f, w, 100.0f}, juce::Justification::horizontallyCentred);
        // The text starts at y + 20 + 40 + 100 = y + 160. Layout reserved 158 + 40 on top of the
        // text's own height, which leaves 38 below it before the button row.
        bodyLayout.draw(g, {x + textSideMargin, y + textTopAndBottom / 2.0f + row + 100.0f,
                            bodyLayout.getWidth(), bodyLayout.getHeight()});
    }
}

// The border is drawn after the children because the buttons reach the callout's edges and would
// otherwise cover it.
void QXVWalkthroughFlow::paintOverChildren(juce::Graphics& g)
{
    if (findStep(shownStep) == nullptr)
        return;
    juce::Path outline;
    outline.addRoundedRectangle(callout, cornerSize);
    g.setGradientFill(juce::ColourGradient(QXVPalette::grey5, callout.getX(), callout.getY(),
                                           QXVPalette::grey7, callout.getX(), callout.getBottom(), false));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

// Returning false lets the mouse through to what lies beneath. With a highlight from x 100 to 300
// and a blocked area from 200 to 300, a click at 150 passes through and one at 250 is caught here.
bool QXVWalkthroughFlow::hitTest(int x, int y)
{
    const juce::Point<float> point(static_cast<float>(x), static_cast<float>(y));
    const bool inside = cutOut.contains(point);
    const auto* step = findStep(shownStep);
    if (step == nullptr)
        return !inside;
    const bool blocked = step->blockedArea.contains(point);
    return !inside || blocked;
}
