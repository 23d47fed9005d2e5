/*
 * Builds the browser's category toggles, paints them and keeps their on/off states consistent with
 * each other and with a search query. The container makes one button per name, and each button
 * takes its icon and shown text from a fixed table. A click flips the button first, then
 * buttonClicked switches off those that may not stay on and calls onSelectionChanged once. The
 * owner reads the result through getSelectedCategories; in the other direction, setFromQuery
 * writes a query into the buttons silently. The pack mode flag, fixed at construction, selects the
 * exclusion rule, the query flags that count and the layout direction.
 */
#include "QXVBrowserCategories.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
struct CategoryArt
{
    const char* name;
    const char* data;
    int size;
    const char* displayText; // null: the name
};

// The table is built on the first call and then shared by all buttons. Its entries only point at
// the embedded artwork, so nothing is copied or freed. Names are looked up by exact match, which
// is why "Vocal-Chop" and "Vocal" each need an entry although they look the same on screen.
const std::vector<CategoryArt>& categoryArt()
{
    using namespace QXVBinaryData;
    static const std::vector<CategoryArt> table{
        {"Analog", analog_category_icon_svg, analog_category_icon_svgSize, nullptr},
        {"Digital", digital_category_icon_svg, digital_category_icon_svgSize, nullptr},
        {"One-Shot", oneshot_category_icon_svg, oneshot_category_icon_svgSize, nullptr},
        {"Texture", texture_category_icon_svg, texture_category_icon_svgSize, nullptr},
        {"SFX", sfx_category_icon_svg, sfx_category_icon_svgSize, nullptr},
        {"Instrument", instrument_category_icon_svg, instrument_category_icon_svgSize, nullptr},
        {"Vocal-Chop", vocal_category_icon_svg, vocal_category_icon_svgSize, "Vocal"},
        {"Vocal", vocal_category_icon_svg, vocal_category_icon_svgSize, "Vocal"},
        {"Loop", loop_category_icon_svg, loop_category_icon_svgSize, nullptr},
        {"Drum", drums_category_icon_svg, drums_category_icon_svgSize, "Drums"},
        {"Bass", bass_category_icon_svg, bass_category_icon_svgSize, nullptr},
        {"Pad", pad_category_icon_svg, pad_category_icon_svgSize, nullptr},
        {"Lead", lead_category_icon_svg, lead_category_icon_svgSize, nullptr},
        {"Spectral", spectral_category_icon_svg, spectral_category_icon_svgSize, nullptr},
        {"Aggressive", aggressive_category_icon_svg, aggressive_category_icon_svgSize, nullptr},
        {"Sequence", sequence_category_icon_svg, sequence_category_icon_svgSize, nullptr},
        {"Granular", granular_category_icon_svg, granular_category_icon_svgSize, nullptr},
        {"Chord", chord_category_icon_svg, chord_category_icon_svgSize, "Chord"},
        {"Basic Osc", basic_category_icon_svg, basic_category_icon_svgSize, "Basic"},
        {"New", new_packs_icon_svg, new_packs_icon_svgSize, nullptr},
        {"Favorites", Favorite_On_Icon_32x32_svg, Favorite_On_Icon_32x32_svgSize, nullptr},
        {"Popular", popular_packs_icon_svg, popular_packs_icon_svgSize, nullptr},
        {"User", user_packs_icon_svg, user_packs_icon_svgSize, nullptr},
        {"Synth", synth_category_icon_svg, synth_category_icon_svgSize, nullptr},
    };
    return table;
}
} // namespace

QXVBrowserCategoryButton::QXVBrowserCategoryButton(QXVProcessorInterface* processorInterface,
                                                   const juce::String& name, bool isPackMode)
    : juce::Button("Browser Category Button"), QXVProcessorAccess(processorInterface),
      shadow(processorInterface), packMode(isPackMode), categoryName(name)
{
    // The button flips its own state before onClick runs, so buttonClicked already sees the new
    // state.
    setClickingTogglesState(true);
    shadow.attachTo(*this);
    shadow.setDrawingEnabled(true, false);
    shadow.setStyle(QXVShadowLook::ElevationBlack2);
    displayText = name;
    QXVBrowserCategories::describeCategory(name, icon, displayText);
}

QXVBrowserCategoryButton::~QXVBrowserCategoryButton() = default;

juce::Colour QXVBrowserCategoryButton::accentColour(bool on, bool hovered)
{
    if (on)
        return juce::Colour(hovered ? 0xffa68bfau : 0xff8d7affu);
    return juce::Colour(hovered ? 0xffe4e4ebu : 0xffa6aec0u);
}

void QXVBrowserCategoryButton::paintButton(juce::Graphics& g, bool hovered, bool)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    juce::Path path;
    // The half-pixel inset keeps the 1 px outline, which is centred on the path, inside the
    // bounds. The lower limit of 0 prevents a negative size before the button has been laid out.
    path.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 5.0f);
    g.setColour(QXVPalette::grey10);
    g.fillPath(path);

    const bool on = getToggleState();
    const auto accent = accentColour(on, hovered);
    // Only the resting outline uses the gradient; the icon and text below take the accent in every
    // state.
    if (on || hovered)
        g.setColour(accent);
    else
        g.setGradientFill(juce::ColourGradient::vertical(QXVPalette::grey7, 0.0f, QXVPalette::grey5, h));
    g.strokePath(path, juce::PathStrokeType(1.0f));

    icon.setColour(accent);
    const float iconY = h / 2.0f - 9.0f;
    // The rectangle is centred on the point (w / 2, h / 2 - 9) and is far larger than the button,
    // so its edges play no part in placing the icon. With a height of 60 the centre lies at y =
    // 21.
    icon.drawAt(g, {w / 2.0f - 10000.0f, iconY - 10000.0f, 20000.0f, 20000.0f}, juce::Justification::centred);

    const int half = getHeight() / 2;
    // The text box starts just below the middle: with a height of 60, at y = 32 for packs and y =
    // 34 for content.
    const float textY = static_cast<float>(half + (packMode ? 2 : 4));
    g.setColour(accent);
    g.setFont(QXVFonts::inter10());
    g.drawText(displayText, juce::Rectangle<float>(0.0f, textY, w, 18.0f), juce::Justification::centred,
               true);
}

QXVBrowserCategories::QXVBrowserCategories(QXVProcessorInterface* processorInterface, juce::StringArray names,
                                           bool isPackMode)
    : QXVComponent(processorInterface), categoryNames(std::move(names)), packMode(isPackMode)
{
    getShadow().setDrawingEnabled(false, false);
    for (const auto& name : categoryNames)
    {
        auto button = std::make_unique<QXVBrowserCategoryButton>(processorInterface, name, packMode);
        auto* raw = button.get();
        // The raw pointer stays valid for as long as the callback can run, because the button it
        // points to owns the callback.
        button->onClick = [this, raw] { buttonClicked(*raw); };
        addAndMakeVisible(*button);
        buttons.push_back(std::move(button));
    }
}

QXVBrowserCategories::~QXVBrowserCategories()
{
    // The buttons go one at a time from the back, while this component and its other members still
    // exist.
    while (!buttons.empty())
        buttons.pop_back();
}

// The comparison is case-sensitive. "Drum" is shown as "Drums", an entry without display text is
// shown under its own name, and an unlisted name gets the basic icon with the name unchanged, so
// both outputs are set on every path.
void QXVBrowserCategories::describeCategory(const juce::String& name, QXVSvg& icon, juce::String& displayText)
{
    for (const auto& art : categoryArt())
        if (name == art.name)
        {
            icon.setData(art.data, static_cast<size_t>(art.size));
            displayText = art.displayText != nullptr ? juce::String(art.displayText) : name;
            return;
        }
    icon.setData(QXVBinaryData::basic_category_icon_svg,
                 static_cast<size_t>(QXVBinaryData::basic_category_icon_svgSize));
    displayText = name;
}

void QXVBrowserCategories::buttonClicked(QXVBrowserCategoryButton& clicked)
{
    const bool on = clicked.getToggleState();
    if (!packMode)
    {
        const juce::String& name = clicked.categoryName;
        // Only "One-Shot" and "Loop" have a counterpart; for other names excluded is null and no
        // other button changes. The counterpart is switched off whichever way the click went.
        const char* excluded = name == "One-Shot" ? "Loop" : name == "Loop" ? "One-Shot" : nullptr;
        if (excluded != nullptr)
            for (auto& button : buttons)
                if (button->categoryName == excluded)
                    button->setToggleState(false, juce::dontSendNotification);
    }
    else if (on)
    {
        // Switching a pack category on clears the rest. Clicking the one that is on just turns it
        // off, which leaves no pack filter.
        for (auto& button : buttons)
            if (button.get() != &clicked)
                button->setToggleState(false, juce::dontSendNotification);
    }
    // The other buttons were changed without notification, so this is the one call per click, and
    // the listener sees the settled states.
    if (onSelectionChanged)
        onSelectionChanged();
}

juce::StringArray QXVBrowserCategories::getSelectedCategories() const
{
    juce::StringArray selected;
    for (const auto& button : buttons)
        if (button->getToggleState())
            selected.add(button->categoryName);
    return selected;
}

void QXVBrowserCategories::setFromQuery(const QXVBackendSearchQueryData& query)
{
    // Each button is set either way, so states from an earlier query do not linger. The false asks
    // for a case-sensitive match.
    for (auto& button : buttons)
        button->setToggleState(query.selectedTags.contains(button->categoryName, false),
                               juce::dontSendNotification);
    if (!packMode)
        return;
    // This must follow the tag pass: for these two names the query's flags replace whatever the
    // tags gave.
    for (auto& button : buttons)
    {
        if (button->categoryName == "Favorites")
            button->setToggleState(query.favoritesOnly, juce::dontSendNotification);
        else if (button->categoryName == "User")
            button->setToggleState(query.userOnly, juce::dontSendNotification);
    }
}

void QXVBrowserCategories::resized()
{
    juce::FlexBox box;
    box.flexDirection = packMode ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::wrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    const float margin = packMode ? packMargin : contentMargin;
    for (auto& button : buttons)
    {
        juce::FlexItem item(*button);
        item.flexGrow = 1.0f;
        item.flexShrink = 1.0f;
        // With a zero basis and equal growth, the buttons of a line share its length evenly.
        // Content buttons wrap once their minimum no longer fits: at a width of 800 the inner
        // width is 793 and each needs 103 + 2 * 3.5 = 110, so seven go on a line.
        item.flexBasis = 0.0f;
        item.minWidth = packMode ? 0.0f : contentMinimumWidth;
        item.margin = juce::FlexItem::Margin(margin);
        box.items.add(item);
    }
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The outer inset adds to each item's own margin, so the space at the edges equals the space
    // between neighbours: 8 px for packs, 7 px for content.
    box.performLayout(juce::Rectangle<float>(margin, margin, juce::jmax(w - 2.0f * margin, 0.0f),
                                             juce::jmax(h - 2.0f * margin, 0.0f)));
}
