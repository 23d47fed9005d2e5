/*
 * Draws three sheets of toolkit controls in fixed states: dropdowns, switches with buttons and
 * readouts, and displays such as meters, animations and thumbnails. Each constructor creates the
 * controls, forces their state and places them by constants, and the matching paint() repeats that
 * arithmetic for the captions, so a position has to be changed in both. Popup lists and CPU meters
 * are not live children; paint() draws them through the look and feel or a static paint method.
 * Locks are kept in the processor's session and not in the controls, which is why two of the
 * destructors undo them and need the processor to be still alive.
 */
#include "ControlSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "core/QXVMenus.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVAudioThumbnail.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVCPUMeter.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLoadingAnimation.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVThreeStateButton.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int headerHeight = 24;
constexpr int nameWidth = 150;
constexpr int rowHeight = 40;
// The two sheets lock different properties of node 52, so destroying one sheet does not release
// the lock that the other one shows.
const juce::Identifier lockedProperty{"GALLERY_LOCKED_CHOICE"};
const juce::Identifier lockedReadout{"GALLERY_LOCKED_READOUT"};

void caption(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour(QXVPalette::grey5);
    g.setFont(QXVFonts::inter10());
    g.drawText(text, area, juce::Justification::centredLeft, true);
}

// Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected". Id 3 is therefore
// "Saw", and it is chosen without notifying listeners.
void fill(QXVDropdownBase& box)
{
    const char* const names[] = {"Sine", "Triangle", "Saw", "Square", "Noise"};
    for (int i = 0; i < 5; ++i)
        box.addItem(names[i], i + 1);
    box.setSelectedId(3, juce::dontSendNotification);
}

// Indexed by the same number that is cast to QXVDropdownLook::Look, so the order has to follow
// that enum and the count the loops up to 6.
const char* const styleNames[] = {"DarkPrimary",       "LightPrimary",     "FlatText",
                                  "FlatTextWithLabel", "FlatTextCentered", "DarkMini"};
} // namespace

// Makes a row for each look, with a plain dropdown on the left and one bound to the locked
// property on the right. Rows are 40 apart and start at y = 40; the columns start at x = 166 and
// 406.
DropdownSheet::DropdownSheet(QXVProcessorInterface* p) : processor(p)
{
    for (int style = 0; style < 6; ++style)
        for (int column = 0; column < 2; ++column)
        {
            auto d = std::make_unique<QXVDropdown>(processor);
            d->setStyle(static_cast<QXVDropdownLook::Look>(style));
            if (style == QXVDropdownLook::FlatTextWithLabel)
            {
                d->getStyle().labelText = "Wave";
                d->getStyle().labelColour = juce::Colour(0xff8d7aff);
                // The two label fields were written straight into the style, so the look has to be
                // told to take them up.
                d->_updateLookAndFeel();
            }
            fill(d->getDropdownBase());
            if (column == 1)
            {
                // Bound to a node property that the session locks: the text shows brackets.
                d->getDropdownBase().useItemIds = true;
                d->getDropdownBase().attachToProperty(52, lockedProperty);
                // Set after attaching, so that the locked column shows id 4, "Square", where
                // fill() had chosen 3.
                d->getDropdownBase().setSelectedId(4, juce::dontSendNotification);
                // Without a session the dropdown stays in the sheet but is not locked. The six
                // dropdowns of this column share one property.
                if (auto* session = processor->getSessionInfo())
                    setNodePropertyLocked(*session, 52, lockedProperty, true);
            }
            d->setBounds(margin + nameWidth + column * 240, margin + headerHeight + style * rowHeight,
                         style == QXVDropdownLook::DarkMini ? 120 : 200, 24);
            addAndMakeVisible(*d);
            dropdowns.push_back(std::move(d));
        }
    // Leaves 260 pixels to the right of the two columns for the popup list that paint() draws at x
    // = 646.
    setSize(2 * margin + nameWidth + 2 * 240 + 260, 2 * margin + headerHeight + 6 * rowHeight + 40);
}

// The lock would outlast the sheet in the session and show up in whatever binds this property
// later.
DropdownSheet::~DropdownSheet()
{
    if (auto* session = processor->getSessionInfo())
        setNodePropertyLocked(*session, 52, lockedProperty, false);
}

void DropdownSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    caption(g, "selected", {margin + nameWidth, margin, 200, headerHeight});
    caption(g, "property locked", {margin + nameWidth + 240, margin, 200, headerHeight});
    caption(g, "popup list", {margin + nameWidth + 480, margin, 240, headerHeight});
    for (int style = 0; style < 6; ++style)
        caption(g, juce::String(style) + " " + styleNames[style],
                {margin, margin + headerHeight + style * rowHeight, nameWidth, 24});

    // The popup of the first dropdown, item by item as the framework lists them.
    QXVLookAndFeel look;
    // Taken from the first dropdown, the plain one in style 0, so the constructor has to have made
    // at least one. Its five items give a list of 5 * 21 = 105 pixels.
    const auto items = QXVMenus::describe(*dropdowns.front()->getDropdownBase().getRootMenu());
    constexpr int itemWidth = 240, itemHeight = 21;
    const int height = static_cast<int>(items.size()) * itemHeight;
    g.saveState();
    // Moving the origin lets the items be drawn from y = 0, and the clip keeps the look and feel
    // inside the list. Both end with restoreState().
    g.setOrigin(margin + nameWidth + 480, margin + headerHeight);
    g.reduceClipRegion(0, 0, itemWidth, height);
    look.drawPopupMenuBackground(g, itemWidth, height);
    const int selected = dropdowns.front()->getDropdownBase().getSelectedId();
    int top = 0;
    for (const auto& item : items)
    {
        // The selected item is passed as highlighted and as ticked, so one row shows both marks:
        // here "Saw", the third, at top = 42.
        look.drawPopupMenuItem(g, {0, top, itemWidth, itemHeight}, item.separator, item.enabled,
                               item.id == selected, item.id == selected, item.hasSubMenu, item.text, {},
                               nullptr, nullptr);
        top += itemHeight;
    }
    g.restoreState();
}

// Places three groups from top to bottom: switches in four styles, off and on; three-state
// buttons, plain and as icons; and six readouts that differ in caption, order, background and
// lock.
SwitchSheet::SwitchSheet(QXVProcessorInterface* p) : processor(p)
{
    const char* const names[][2] = {{"LFO", "ENV"}, {"LP", "HP"}, {"Free", "Sync"}, {"Off", "On"}};
    for (int style = 0; style < 4; ++style)
        for (int on = 0; on < 2; ++on)
        {
            auto s = std::make_unique<QXVTwoOptionRadioButton>(processor);
            s->setStyle(static_cast<QXVTwoOptionLook::Look>(style));
            s->setOptionTexts(names[style][0], names[style][1]);
            s->setToggleState(on == 1, juce::dontSendNotification);
            // Styles 0 and 1 stand upright at 40 x 100 with off and on side by side, 60 apart.
            // Styles 2 and 3 lie flat at 100 x 30.
            const bool stacked = style < 2;
            s->setBounds(margin + nameWidth + style * 130 + on * 60, margin + headerHeight,
                         stacked ? 40 : 100, stacked ? 100 : 30);
            // Replaces the bounds just given to a flat switch: style 2 goes to x = 426 and style 3
            // to x = 656, with "on" 50 pixels below "off".
            if (!stacked)
                s->setBounds(margin + nameWidth + 2 * 130 + (style - 2) * 230,
                             margin + headerHeight + on * 50, 100, 30);
            addAndMakeVisible(*s);
            switches.push_back(std::move(s));
        }
    for (int icon = 0; icon < 2; ++icon)
        for (int state = 0; state < 3; ++state)
        {
            auto b = std::make_unique<QXVThreeStateButton>(processor);
            // Set on the button itself, so the three states can be shown without a property behind
            // them.
            b->localState = state;
            if (icon == 1)
            {
                b->useIcon = true;
                b->icon = QXVSvg(QXVBinaryData::FX_Power_Button_svg,
                                 static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
            }
            // Only the position is set; the button keeps the size it already has. The two rows
            // start at y = 174 and 214, level with their captions in paint().
            b->setTopLeftPosition(margin + nameWidth + state * 50,
                                  margin + 2 * headerHeight + 110 + icon * 40);
            addAndMakeVisible(*b);
            buttons.push_back(std::move(b));
        }
    const struct
    {
        const char* caption;
        bool valueFirst, background, locked;
    } looks[] = {{"", false, false, false},      {"Rate", false, false, false}, {"Hz", true, false, false},
                 {"Voices", false, true, false}, {"Rate", false, false, true},  {"", false, true, true}};
    // Advanced in the setBounds() call below, once per readout, so a second use of it in the loop
    // would leave gaps.
    int column = 0;
    for (const auto& look : looks)
    {
        auto r = std::make_unique<QXVValueReadoutSlider>(processor);
        // The range has to come before the value, as a JUCE slider holds a value to the range it
        // has at that moment. 42.5 lies on a step of 0.5 and shows in full with one decimal.
        r->getSlider().setNormalisableRange({0.0, 100.0, 0.5});
        r->setTextConverters([](float v, bool) { return juce::String(v, 1); }, {});
        r->getLookAndFeelOfSlider().caption = look.caption;
        r->getLookAndFeelOfSlider().captionColour = juce::Colour(0xff6f788a);
        r->getLookAndFeelOfSlider().valueFirst = look.valueFirst;
        r->drawBackground = look.background;
        if (look.locked)
        {
            // Two of the six readouts come here, and both bind the same property, so the
            // destructor has one lock to release.
            r->attachToProperty(52, lockedReadout);
            if (auto* session = processor->getSessionInfo())
                setNodePropertyLocked(*session, 52, lockedReadout, true);
        }
        // Set last, after a possible binding, so that the locked readouts show the same number as
        // the others.
        r->getSlider().setValue(42.5, juce::dontSendNotification);
        r->setBounds(margin + nameWidth + column++ * 110, margin + 2 * headerHeight + 200, 96, 20);
        addAndMakeVisible(*r);
        readouts.push_back(std::move(r));
    }
    setSize(2 * margin + nameWidth + 760, 2 * margin + 2 * headerHeight + 240);
}

// Releases the readout lock, which is held by the session and not by this sheet.
SwitchSheet::~SwitchSheet()
{
    if (auto* session = processor->getSessionInfo())
        setNodePropertyLocked(*session, 52, lockedReadout, false);
}

void SwitchSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    caption(g,
            "switch: 0 Vertical, 1 VerticalText (off, on); 2 Horizontal, 3 HorizontalGreyFill (off above, on "
            "below)",
            {margin, margin, 700, headerHeight});
    caption(g, "three-state", {margin, margin + 2 * headerHeight + 110, nameWidth, 24});
    caption(g, "as icon", {margin, margin + 2 * headerHeight + 150, nameWidth, 24});
    caption(g, "states 0, 1, 2", {margin + nameWidth, margin + 2 * headerHeight + 86, 200, 24});
    // Starts 2 pixels above the readouts and is 4 taller, so both are centred on y = 274.
    caption(g, "readouts", {margin, margin + 2 * headerHeight + 198, nameWidth, 24});
    caption(g, "plain, caption, value first, background, locked, locked on background",
            {margin + nameWidth, margin + 2 * headerHeight + 176, 600, 24});
}

//==============================================================================
void CurveBlendLine::paint(juce::Graphics& g)
{
    juce::Path path;
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // An S-shaped curve from bottom left to top right that stays 2 pixels off both edges to leave
    // room for the stroke. The control points share the height of their ends, so the curve leaves
    // and arrives level. At 80 x 30 it runs from (0, 28) to (80, 2) by way of (24, 28) and (56,
    // 2).
    path.startNewSubPath(0.0f, h - 2.0f);
    path.cubicTo(w * 0.3f, h - 2.0f, w * 0.7f, 2.0f, w, 2.0f);
    // A negative blend means that none is fixed, and the control's own shown value is used. The
    // sheet sets 0, 0.5 and 1, so its lines do not depend on a value.
    drawBlendLine(g, path, {0.0f, h - 2.0f}, {w, 2.0f}, juce::Colour(0xfffbcb15), juce::Colour(0xff8d7aff),
                  blend < 0.0f ? getShownValue() : blend);
}

// The meter draws the load of its processor: each cell shows a fixed load.
struct DisplaySheet::Meter
{
    float load = 0.0f;
    // Not added to the sheet as a child: it lends its bounds to paint() and its menu to the
    // constructor.
    std::unique_ptr<QXVCPUMeter> meter;
};

// Creates the controls of the sheet from top to bottom, then the thumbnails on the right. Material
// that the controls read, such as the sprite strip and the sample, is kept in members because it
// is needed as long as they are.
DisplaySheet::DisplaySheet(QXVProcessorInterface* processor)
{
    const float loads[] = {0.3f, 0.875f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        auto m = std::make_unique<Meter>();
        m->load = loads[i];
        m->meter = std::make_unique<QXVCPUMeter>(processor);
        m->meter->setBounds(margin + nameWidth + i * 90, margin + headerHeight, 60, 16);
        meters.push_back(std::move(m));
    }
    // The menu as the hook records it.
    const auto previous = QXVMenus::setChooserForTesting(
        [this](std::vector<QXVMenus::Item> items, QXVMenus::Answer answer)
        {
            // Keeps only the text of each item, with "-" for a separator; paint() tells the two
            // apart by that string.
            for (const auto& item : items)
                menuTexts.push_back(item.separator ? juce::String("-") : item.text);
            // Answers with 0, the JUCE result for a menu closed without a choice, so no command is
            // run.
            answer(0);
        });
    QXVMenus::showAsync(meters.front()->meter->buildMenu(), {}, meters.front()->meter.get(), [](int) {});
    // The recording chooser captures this sheet, so the former one goes back at once and no later
    // menu can reach it.
    QXVMenus::setChooserForTesting(previous);

    // A bare component that paints nothing. The sheet draws its face in paint(), which JUCE runs
    // before the children, so the overlay comes out on top.
    panel = std::make_unique<juce::Component>();
    panel->setBounds(margin + nameWidth, margin + 2 * headerHeight + 140, 220, 80);
    addAndMakeVisible(*panel);
    overlay = std::make_unique<QXVBypassOverlay>(processor);
    overlay->setBounds(panel->getLocalBounds());
    overlay->getButton().setButtonText("Turn on");
    // Centred in the 220 x 80 panel: 70 + 80 + 70 across and 28 + 24 + 28 down.
    overlay->getButton().setBounds(70, 28, 80, 24);
    panel->addAndMakeVisible(*overlay);

    const float blends[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        auto line = std::make_unique<CurveBlendLine>(processor);
        line->blend = blends[i];
        line->setBounds(margin + nameWidth + i * 90, margin + 3 * headerHeight + 230, 80, 30);
        addAndMakeVisible(*line);
        lines.push_back(std::move(line));
    }
    // Comes to 382. paint() works out the same value again for its captions, so both expressions
    // have to change together.
    const int animationTop = margin + 4 * headerHeight + 270;
    const float phases[] = {0.0f, 250.0f, 500.0f, 750.0f};
    // Four spinners stopped a quarter of 1000 ms apart, then one light in the other mode.
    for (int i = 0; i < 5; ++i)
    {
        auto a = std::make_unique<QXVLoadingAnimation>(processor);
        if (i < 4)
        {
            a->phaseMs = phases[i];
            a->setBounds(margin + nameWidth + i * 50, animationTop, 40, 40);
        }
        else
        {
            // The light in the middle of its sweep; it shows while the frame callback runs.
            a->mode = 1;
            a->phaseMs = 400.0f;
            // The bar is 6 high and starts 17 down, which centres it on the 40-pixel spinners
            // beside it.
            a->setBounds(margin + nameWidth + 220, animationTop + 17, 160, 6);
            a->setCallVBlankCallback(true);
        }
        addAndMakeVisible(*a);
        animations.push_back(std::move(a));
    }
    loadingButton = std::make_unique<QXVLoadingButton>(processor);
    loadingButton->setBounds(margin + nameWidth, animationTop + 60, 160, 30);
    loadingButton->setText("Download", "Loading");
    loadingButton->startLoading();
    addAndMakeVisible(*loadingButton);

    // A strip of 8 frames of a growing violet bar, shown at frame 5 at half size.
    juce::Image frames(juce::Image::ARGB, 80, 8 * 40, true);
    {
        // The inner scope ends the graphics context, and with it the drawing, before the image is
        // encoded below.
        juce::Graphics g(frames);
        for (int i = 0; i < 8; ++i)
        {
            g.setColour(juce::Colour(0xff8d7aff));
            // Frame i fills the rows from i * 40. Bars grow by 9 from 8 to 71 pixels, so the
            // widest ends at 75, inside the 80. Frame 5 has a bar of 53 pixels.
            g.fillRoundedRectangle(4.0f, i * 40.0f + 12.0f, 8.0f + i * 9.0f, 16.0f, 8.0f);
        }
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(frames, out);
    // The sprite gets a bare pointer into this block, so the block has to live as long as the
    // sprite and must not be resized or refilled meanwhile.
    strip = out.getMemoryBlock();
    sprite = std::make_unique<QXVAnimatedSpriteSheet>();
    sprite->imageData = strip.getData();
    sprite->imageDataSize = static_cast<int>(strip.getSize());
    sprite->numFrames = 8;
    sprite->frameIndex = 5;
    // 60 x 30 keeps the two-to-one shape of an 80 x 40 frame.
    sprite->setBounds(margin + nameWidth + 220, animationTop + 60, 60, 30);
    addAndMakeVisible(*sprite);
    // A decaying stereo tone with a little beat, for the thumbnails.
    juce::AudioBuffer<float> audio(2, 48000);
    // One second at 48 kHz. The envelope falls from 0.7 to about a twentieth of that, with a swing
    // between 0.4 and 1 laid over it, so samples stay within -1 to 1. The factors are cycles per
    // sample: 0.01 gives 480 Hz on the left and 0.013 gives 624 Hz on the right.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
        {
            const float envelope = std::exp(-3.0f * i / 48000.0f) * (0.7f + 0.3f * std::sin(i / 2400.0f));
            audio.setSample(
                c, i, envelope * std::sin(juce::MathConstants<float>::twoPi * i * (c == 0 ? 0.01f : 0.013f)));
        }
    // Shared by both thumbnails, which therefore draw the same audio in their two styles.
    sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), 48000.0f);
    for (int style = 0; style < 2; ++style)
    {
        auto t = std::make_unique<QXVCachedAudioThumbnail>();
        t->drawStyle = style;
        t->source = sample;
        t->highlightArea = {60.0f, 0.0f, 80.0f, 70.0f};
        t->setBounds(margin + nameWidth + 290, margin + headerHeight + 200 + style * 80, 240, 70);
        // Called once style, source and bounds are set, since the cached picture depends on them.
        t->refresh();
        addAndMakeVisible(*t);
        thumbnails.push_back(std::move(t));
    }
    setSize(2 * margin + nameWidth + 560, animationTop + 110 + margin);
}

// Stops the frame callbacks while the animations still exist. Only the light had its callback
// switched on; for the spinners the call changes nothing they were given here.
DisplaySheet::~DisplaySheet()
{
    for (auto& a : animations)
        a->setCallVBlankCallback(false);
}

void DisplaySheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    caption(g, "CPU meter", {margin, margin + headerHeight, nameWidth, 16});
    caption(g, "0.3, 0.875, 1.0", {margin + nameWidth, margin, 270, headerHeight});
    // Each meter's drawing at its load, as profiling shows it.
    for (const auto& m : meters)
    {
        g.saveState();
        g.setOrigin(m->meter->getPosition());
        // Draws the load stored beside the meter and not the processor's, so the cells look the
        // same on each run.
        QXVCPUMeter::paintLoad(g, m->meter->getWidth(), m->meter->getHeight(), m->load, false);
        g.restoreState();
    }
    caption(g, "menu", {margin + nameWidth + 290, margin, 200, headerHeight});
    QXVLookAndFeel look;
    int height = 0;
    // Separators count 8 pixels and texts 21, so three texts and one separator give 71. The loop
    // below has to use the same heights or the clip would cut the list. There are 176 pixels down
    // to the thumbnail caption, enough for eight texts.
    for (const auto& text : menuTexts)
        height += text == "-" ? 8 : 21;
    g.saveState();
    g.setOrigin(margin + nameWidth + 290, margin + headerHeight);
    g.reduceClipRegion(0, 0, 240, height);
    look.drawPopupMenuBackground(g, 240, height);
    int top = 0;
    for (const auto& text : menuTexts)
    {
        const bool separator = text == "-";
        const int h = separator ? 8 : 21;
        look.drawPopupMenuItem(g, {0, top, 240, h}, separator, false, false, false, false, text, {}, nullptr,
                               nullptr);
        top += h;
    }
    g.restoreState();

    caption(g, "bypass overlay", {margin, margin + 2 * headerHeight + 140, nameWidth, 24});
    // The switched-off panel under the overlay: a knob face and a caption.
    const auto area = panel->getBounds();
    g.setColour(juce::Colour(0xff353d47));
    g.fillRoundedRectangle(area.toFloat(), 6.0f);
    g.setColour(juce::Colour(0xff8d7aff));
    // A circle of 40 that starts 20 down is centred in the panel's height of 80.
    g.fillEllipse(area.getX() + 12.0f, area.getY() + 20.0f, 40.0f, 40.0f);
    caption(g, "Sampler", area.withTrimmedLeft(170).withHeight(20));
    caption(g, "blend lines", {margin, margin + 3 * headerHeight + 230, nameWidth, 30});
    caption(g, "0, 0.5, 1", {margin + nameWidth, margin + 3 * headerHeight + 206, 270, headerHeight});
    const int animationTop = margin + 4 * headerHeight + 270;
    caption(g, "spinner at 0, 250, 500, 750 ms; light",
            {margin + nameWidth, animationTop - 24, 400, headerHeight});
    caption(g, "loading", {margin, animationTop, nameWidth, 40});
    caption(g, "loading button; sprite frame 5", {margin, animationTop + 60, nameWidth, 30});
    caption(g, "thumbnail: outline with highlight, bars",
            {margin + nameWidth + 290, margin + headerHeight + 176, 270, headerHeight});
}
} // namespace tessaly::gallery
