/*
 * Stacks three live keyboards with a caption over each and puts their keys and the pointer into
 * the poses the captions describe. They share one processor, and the play view look depends on a
 * value in its session tree, so each keyboard switches that value around its own painting instead
 * of setting it once. The destructor releases the notes again.
 */
#include "KeyboardSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVTessalyKeyboard.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;

// A keyboard whose play-view look the sheet decides, whatever the session says.
struct SheetKeyboard : QXVTessalyKeyboard
{
    SheetKeyboard(QXVProcessorInterface* processor, bool playView)
        : QXVTessalyKeyboard(processor), look(playView)
    {
    }
    bool look;
    void paint(juce::Graphics& g) override
    {
        // Borrows the selected panel for one paint: 3 gives the play view look, 0 the usual one.
        // The old value goes back at once, so the next keyboard and the rest of the session do not
        // see the change.
        auto& tree = getProcessorInterface()->getSessionInfo()->tree;
        const auto key = viewKeys().SELECTED_PANEL_ID;
        // This has to be a copy, since tree[key] gives a reference to the very value overwritten
        // next.
        const auto before = tree[key];
        tree.setProperty(key, look ? 3 : 0, nullptr);
        QXVTessalyKeyboard::paint(g);
        tree.setProperty(key, before, nullptr);
    }
};
} // namespace

KeyboardSheet::KeyboardSheet(QXVProcessorInterface* processor)
{
    struct State
    {
        int height;
        bool compact, playView;
        const char* caption;
    } states[] = {
        {144, false, false, "144 high: C60 and E64 held, D62 and F#66 hovered, octave button hovered"},
        {60, true, false, "compact, 60 high: C60 and E64 held"},
        {144, false, true, "play view look: C60 and E64 held"}};
    int y = margin;
    for (const auto& s : states)
    {
        auto kb = std::make_unique<SheetKeyboard>(processor, s.playView);
        kb->compact = s.compact ? 1 : 0;
        kb->setBounds(margin, y + captionHeight, 720, s.height);
        addAndMakeVisible(*kb);
        kb->setLowestVisibleKey(53.0f);
        kb->getKeyboardState().noteOn(1, 60, 1.0f);
        if (!s.compact && !s.playView)
        {
            kb->getKeyboardState().noteOn(1, 64, 1.0f);
            // The last argument numbers the pointer. Using 0 here and 1 below lets two keys be
            // hovered at once; the second point is at y 20, up where the black keys lie.
            kb->updateNoteUnderMouse({210, 120}, false, 0);
            kb->updateNoteUnderMouse({kb->getRectangleForKey(66).getCentreX(), 20}, false, 1);
            kb->getScrollUpButton().setState(juce::Button::buttonOver);
        }
        // Polled by hand after the last noteOn, so the held keys do not have to wait for a timer.
        kb->pollHeldNotes();
        captions.push_back(s.caption);
        y += captionHeight + s.height + margin;
        keyboards.push_back(std::move(kb));
    }
    // y already includes the margin under the last keyboard: 16 + 176 + 92 + 176 = 460.
    setSize(720 + 2 * margin, y);
}

KeyboardSheet::~KeyboardSheet()
{
    for (auto& kb : keyboards)
        kb->getKeyboardState().allNotesOff(1);
}

void KeyboardSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    for (size_t i = 0; i < keyboards.size(); ++i)
        g.drawText(captions[i],
                   juce::Rectangle<int>(margin, keyboards[i]->getY() - captionHeight, 720, captionHeight),
                   juce::Justification::centredLeft, true);
}
} // namespace tessaly::gallery
