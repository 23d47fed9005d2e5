/*
 * Lays out and paints the mod matrix window: a backplate with a title bar and column headings, the
 * filter controls, a close button and the routing list. A filter pick or bypass click writes to
 * the shared matrix state, then has the list gather its rows again and the controls read the state
 * back. A change of selection takes the same path, but first refreshes the backplate's title,
 * because an empty title is what marks the global view and decides whether the filter controls
 * show. The bypass setting is also kept in the session tree, from which the constructor restores
 * it.
 */
#include "ui/modulation/QXVModMatrixPanel.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVMenus.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
constexpr juce::uint32 panelFill = 0xff353d47;
constexpr juce::uint32 darkFill = 0xff1c1f24;
constexpr juce::uint32 separatorColour = 0xff434c5a;
constexpr juce::uint32 secondaryText = 0xffa6aec0;
constexpr juce::uint32 primaryText = 0xffe4e4eb;

// The close button's cross: one stroke through six points, drawn in 12 x 12.
const char closeCrossSvg[] =
    "<svg width=\"12\" height=\"12\" viewBox=\"0 0 12 12\" fill=\"none\" "
    "xmlns=\"http://www.w3.org/2000/svg\">"
    "<path d=\"M1 1L6 6L11 1L1 11L6 6L11 11\" stroke=\"#A3AEC2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"/></svg>";

const juce::Font& labelFont()
{
    // Built on the first call and handed out by reference, so each paint reuses one font object.
    static const juce::Font font = QXVFonts::inter10().withExtraKerningFactor(0.02f);
    return font;
}

QXVModulationMatrixState* matrixStateOf(QXVProcessorInterface* processorInterface)
{
    // Null when there is no processor interface or no modulation manager; the panel keeps this
    // pointer for its lifetime and tests it before use.
    auto* modulation = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr;
    return modulation != nullptr ? &modulation->getMatrixState() : nullptr;
}

juce::ValueTree sessionTree(QXVProcessorInterface* processorInterface)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    // A ValueTree is a handle to shared data, so a property set on the returned copy lands in the
    // session itself. Without a session the tree is invalid: reading from it yields the default
    // passed in, and a writer has to test isValid() first.
    return session != nullptr ? session->tree : juce::ValueTree();
}

std::unique_ptr<QXVButton> makeFilterButton(QXVProcessorInterface* processorInterface)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(QXVButtonLook::TextOne);
    auto& style = *button->style;
    style.font = labelFont();
    style.justification = juce::Justification::centredLeft;
    style.colourOff = juce::Colour(primaryText);
    style.colourOffOver = juce::Colour(secondaryText);
    style.colourOn = juce::Colour(primaryText);
    style.colourOnOver = juce::Colour(secondaryText);
    // A click opens a menu, so the button must not flip its own state.
    button->setClickingTogglesState(false);
    return button;
}

// A fixed caption of the filter bar: its box grows about its anchor (the left
// edge, or the centre) to the caption's width, so that it is never shortened.
void drawCaption(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                 juce::Justification justification)
{
    // Measures with the font currently set on g, so the caller must set the font first. The width
    // is rounded up with one pixel to spare: a 44.2 pixel text needs 46, so a 45 pixel box grows
    // to 46. A centred box spreads to both sides: x 134, width 53 becomes x 131, width 59.
    const int needed = static_cast<int>(std::ceil(g.getCurrentFont().getStringWidthFloat(text))) + 1;
    if (needed > box.getWidth())
        box = justification.testFlags(juce::Justification::horizontallyCentred)
                  ? box.withSizeKeepingCentre(needed, box.getHeight())
                  : box.withWidth(needed);
    g.drawText(text, box, justification, true);
}

bool drawable(const juce::Graphics& g, const juce::Path& path)
{
    // An empty path would make a useless clip or fill, as the outline is until resized() has built
    // it; callers then skip that step.
    return !g.getClipBounds().isEmpty() && !path.isEmpty();
}
} // namespace

//==============================================================================
juce::String QXVModMatrixPanel::sourceDisplayName(int k)
{
    // -1, which stands for no source, also ends up here as "ERROR", so callers turn it into the
    // \"All\" text or an empty title beforehand.
    if (k < 0 || k >= QXVParameter::numModulationSources)
        return "ERROR";
    return moduleDisplayNameForNumber(k + 3);
}

juce::String QXVModMatrixPanel::parameterDisplayName(int p) const
{
    auto* parameters =
        getProcessorInterface() != nullptr ? getProcessorInterface()->getParameterManager() : nullptr;
    // p is the plain parameter index, not a menu id, which is 2 higher. A negative index or a
    // missing parameter gives an empty string.
    auto* parameter = p >= 0 && parameters != nullptr ? parameters->getParameter(p) : nullptr;
    return parameter != nullptr ? parameter->getDefinition().displayName : juce::String();
}

QXVModMatrixPanel::IconData QXVModMatrixPanel::iconForSourceName(const juce::String& name)
{
    using namespace QXVBinaryData;
    // The first match wins and case matters. The order counts: a name holding both "Follow" and
    // "Env" gets the follower icon because that test comes first. Names that match nothing fall
    // through to the key icon. The returned pointers refer to embedded binary data, so nobody
    // frees them.
    if (name.contains("Follow"))
        return {mod_matrix_follower_icon_svg, mod_matrix_follower_icon_svgSize};
    if (name.contains("Env"))
        return {mod_matrix_envelope_icon_svg, mod_matrix_envelope_icon_svgSize};
    if (name.contains("Curve"))
        return {mod_matrix_curve_icon_svg, mod_matrix_curve_icon_svgSize};
    if (name.contains("LFO"))
        return {mod_matrix_lfo_icon_svg, mod_matrix_lfo_icon_svgSize};
    if (name.contains("Macro"))
        return {mod_matrix_knob_icon_svg, mod_matrix_knob_icon_svgSize};
    return {mod_matrix_key_mods_icon_svg, mod_matrix_key_mods_icon_svgSize};
}

//==============================================================================
QXVModMatrixPanel::Backplate::Backplate(QXVProcessorInterface* processorInterface, QXVModMatrixPanel& owner)
    : QXVComponent(processorInterface), panel(owner)
{
    icon.recolourMode = QXVSvg::fillAndStroke;
}

void QXVModMatrixPanel::Backplate::resized()
{
    // Cleared first, since adding to the old path would leave the previous size's rectangle in it.
    // The same outline serves as clip, border and shadow shape, which keeps the three in step.
    outline.clear();
    outline.addRoundedRectangle(getLocalBounds().toFloat(), 9.0f);
    getShadow().setShadowPath(outline);
}

void QXVModMatrixPanel::Backplate::refreshTitle()
{
    // The backplate is drawn from a cached image, which has to be discarded for paint() to run
    // again. The repaint is carried out later on the message thread, so it sees the title and icon
    // set further down.
    if (auto* cached = getCachedComponentImage())
        cached->invalidateAll();
    repaint();
    auto* state = panel.getMatrixState();
    const int m = state != nullptr ? state->getSelectedModulator() : -1;
    const int p = state != nullptr ? state->getSelectedParameter() : -1;
    bool iconSet = false;
    // A selected source takes precedence over a selected destination: with source 2 and parameter
    // 10 both chosen, the title names source 2. With neither, the title stays empty and the icon
    // is left as it was.
    if (m < 0 && p < 0)
    {
        title.clear();
    }
    else if (m < 0)
    {
        icon.setData(QXVBinaryData::mod_matrix_knob_icon_svg,
                     static_cast<size_t>(QXVBinaryData::mod_matrix_knob_icon_svgSize));
        title = panel.parameterDisplayName(p);
        iconSet = true;
    }
    else
    {
        title = sourceDisplayName(m);
        const auto data = iconForSourceName(title);
        icon.setData(data.data, static_cast<size_t>(data.size));
        iconSet = true;
    }
    if (iconSet)
        icon.setColour(juce::Colour(secondaryText));
}

void QXVModMatrixPanel::Backplate::paint(juce::Graphics& g)
{
    ++paintCount;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const int rows = panel.visibleRows;
    {
        // Confines the rounded clip to this block, so the captions, the well and the border below
        // are drawn without it.
        juce::Graphics::ScopedSaveState saved(g);
        if (drawable(g, outline))
            g.reduceClipRegion(outline);
        g.fillAll(juce::Colour(panelFill));
        g.setColour(juce::Colour(darkFill));
        g.fillRect(juce::Rectangle<float>(0.0f, 1.0f, w, 25.0f));
        if (title.isEmpty())
        {
            g.setColour(juce::Colour(separatorColour));
            g.drawLine(115.0f, 7.0f, 115.0f, 20.0f, 1.0f);
            g.drawLine(290.0f, 7.0f, 290.0f, 20.0f, 1.0f);
        }
    }

    // Must come before the captions, because drawCaption() measures their text with this font.
    g.setFont(labelFont());
    g.setColour(juce::Colour(secondaryText));
    auto* state = panel.getMatrixState();
    if (state != nullptr && state->isGlobalMatrixSelected())
    {
        // Positions are relative to the backplate, which sits 20 pixels inside the panel.
        // "Modulator" ends at 134 + 53 = 187 and its button starts at 212 - 20 = 192;
        // "Destination" ends at 369 with its button at 374. Moving a caption or a button in
        // resized() means moving its partner too.
        drawCaption(g, "Filter by:", {53, 1, 45, 25}, juce::Justification::centredLeft);
        drawCaption(g, "Modulator", {134, 1, 53, 25}, juce::Justification::centred);
        drawCaption(g, "Destination", {310, 1, 59, 25}, juce::Justification::centred);
    }
    else
    {
        g.drawText(title, 53, 1, 200, 25, juce::Justification::centredLeft, true);
        if (icon.hasData())
            icon.drawAt(g, {23.5f, 3.5f, 20.0f, 20.0f}, juce::Justification::horizontallyCentred);
    }

    // The list's well: 26 pixels of titles and 49 per row.
    const float listHeight = static_cast<float>(juce::jmax(320 - rowHeight * (maxRows - rows), 0));
    juce::Path well;
    well.addRoundedRectangle(8.5f, 34.5f, 786.0f, listHeight, 9.0f);
    if (drawable(g, well))
    {
        g.setColour(juce::Colour(darkFill));
        g.fillPath(well);
        g.setGradientFill(juce::ColourGradient(QXVPalette::grey5, 8.0f, 34.0f, juce::Colour(separatorColour),
                                               8.0f, std::floor(34.5f + listHeight), false));
        g.strokePath(well, juce::PathStrokeType(1.0f));
    }

    g.setColour(juce::Colour(separatorColour));
    // The half-pixel positions make each one-pixel line fill a single pixel column. The last four
    // match the heading boxes below, whose edges meet at 232, 387, 535 and 641, so a column has to
    // be changed in both places.
    for (const float x : {49.5f, 232.5f, 387.5f, 535.5f, 641.5f})
        g.drawLine(x, 40.0f, x, 53.0f, 1.0f);

    g.setColour(juce::Colour(primaryText));
    g.drawText("Source", 50, 34, 182, 25, juce::Justification::centred, true);
    g.drawText("Destination", 232, 34, 155, 25, juce::Justification::centred, true);
    g.drawText("Amount", 387, 34, 148, 25, juce::Justification::centred, true);
    g.drawText("Depth Mod", 535, 34, 106, 25, juce::Justification::centred, true);
    g.drawText("Depth Amount", 641, 34, 146, 25, juce::Justification::centred, true);

    // Drawn last so that the border lies over the fill. The stroke is centred on the component's
    // edge, so along the straight sides just its inner pixel shows.
    if (drawable(g, outline))
    {
        g.setGradientFill(
            juce::ColourGradient(QXVPalette::grey6, 0.0f, 0.0f, juce::Colour(panelFill), 0.0f, h, false));
        g.strokePath(outline, juce::PathStrokeType(2.0f));
    }
}

//==============================================================================
QXVModMatrixPanel::QXVModMatrixPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVModulationMatrixState::Listener(processorInterface),
      matrixState(matrixStateOf(processorInterface)),
      filterBypassProperty(viewKeys().MOD_MATRIX_FILTER_BYPASS)
{
    // The panel itself lets clicks through while its children still receive them, so a click in
    // the margin around the backplate reaches whatever lies beneath.
    setInterceptsMouseClicks(false, true);

    backplate = std::make_unique<Backplate>(processorInterface, *this);
    QXVComponent::setCachedImageEnabled(*backplate, true);
    backplate->getShadow().setStyle(QXVShadowLook::ElevationBlack8);
    backplate->getShadow().setDrawingEnabled(true, false);
    // Added before the other children, which places it behind the buttons and the list.
    addAndMakeVisible(*backplate);

    filterBypassButton = std::make_unique<QXVButton>(processorInterface);
    filterBypassButton->setStyle(QXVButtonLook::FlatSVG);
    // The ring of the editor's power buttons, turned a quarter.
    setButtonIcon(*filterBypassButton, QXVBinaryData::FX_Power_Button_svg,
                  static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
    constexpr float quarterTurn = 1.5707964f;
    filterBypassButton->iconRotationOff = quarterTurn;
    filterBypassButton->iconRotationOn = quarterTurn;
    filterBypassButton->style->icon.rotation = quarterTurn;
    {
        // On means that the filters are bypassed, so the on colours are the muted ones and violet
        // shows that filtering is active.
        auto& style = *filterBypassButton->style;
        style.colourOff = QXVPalette::violet2;
        style.colourOffOver = QXVPalette::violet1;
        style.colourOn = QXVPalette::grey5;
        style.colourOnOver = juce::Colour(separatorColour);
    }
    // The button flips before onClick runs, so filterBypassClicked() reads the new state.
    filterBypassButton->setClickingTogglesState(true);
    filterBypassButton->onClick = [this] { filterBypassClicked(); };
    addAndMakeVisible(*filterBypassButton);

    modulatorFilterButton = makeFilterButton(processorInterface);
    modulatorFilterButton->onClick = [this] { modulatorFilterClicked(); };
    addAndMakeVisible(*modulatorFilterButton);
    parameterFilterButton = makeFilterButton(processorInterface);
    parameterFilterButton->onClick = [this] { parameterFilterClicked(); };
    addAndMakeVisible(*parameterFilterButton);

    closeButton = std::make_unique<QXVButton>(processorInterface);
    closeButton->setStyle(QXVButtonLook::FlatSVG);
    closeButton->setClickingTogglesState(false);
    // The size leaves out the string's terminating zero, which is not part of the SVG text.
    setButtonIcon(*closeButton, closeCrossSvg, sizeof(closeCrossSvg) - 1);
    // The panel does not hide itself; it posts a request and leaves closing to whoever handles
    // that message. Without a message manager the click does nothing.
    closeButton->onClick = [this]
    {
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
            bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
    };
    addAndMakeVisible(*closeButton);

    listBox = std::make_unique<QXVModMatrixListBox>(processorInterface);
    addAndMakeVisible(*listBox);

    // The stored bypass, as an integer (non-zero is on).
    const bool on =
        static_cast<int>(sessionTree(processorInterface).getProperty(filterBypassProperty, 0)) != 0;
    // Set without notification so that restoring the value does not run the click handler, which
    // would rebuild the list and write to the session. The matrix state is therefore told
    // separately.
    filterBypassButton->setToggleState(on, juce::dontSendNotification);
    if (matrixState != nullptr)
        matrixState->setFilterBypass(on);
    // Reads the backplate's title and all three filter controls, so it has to follow their
    // creation.
    _updateFilterControls();
}

QXVModMatrixPanel::~QXVModMatrixPanel() = default;

void QXVModMatrixPanel::resized()
{
    // 20 pixels of margin on each side, held at 0 for a panel smaller than that. For a panel 840
    // wide, w is 800: the backplate spans 20 to 820 and the close button 794 to 819, one pixel
    // inside its right edge.
    const int w = juce::jmax(getWidth() - 40, 0), h = juce::jmax(getHeight() - 40, 0);
    backplate->setBounds(20, 20, w, h);
    modulatorFilterButton->setBounds(212, 21, 92, 25);
    parameterFilterButton->setBounds(394, 21, 184, 25);
    filterBypassButton->setBounds(41, 21, 25, 25);
    closeButton->setBounds(w - 6, 21, 25, 25);
    // The list's height follows visibleRows, so a change of that count needs another resized() to
    // take effect here.
    listBox->setBounds(21, 78, w - 2, visibleRows * rowHeight);
    listBox->getListBox().setRowHeight(rowHeight);
}

void QXVModMatrixPanel::selectionChanged()
{
    // Has to come first: _updateFilterControls() judges from the new title whether the global view
    // is showing.
    backplate->refreshTitle();
    rebuildList();
    _updateFilterControls();
    repaint();
}

void QXVModMatrixPanel::rebuildList()
{
    // rebuildRows() gathers routings from the graph when it holds none and otherwise refreshes
    // those it has, so without this step a changed filter would keep the old set of rows. While
    // the list is hidden the rebuild does nothing, and the emptied list is gathered at the next
    // one that runs.
    listBox->dropCachedRows();
    listBox->rebuildRows();
}

void QXVModMatrixPanel::_updateFilterControls()
{
    const bool on = filterBypassButton->getToggleState();
    // The filters apply to the global view, so all three controls disappear once a source or
    // destination is named in the title.
    const bool global = backplate->getTitle().isEmpty();
    for (auto* control : {filterBypassButton.get(), modulatorFilterButton.get(), parameterFilterButton.get()})
        control->setVisible(global);
    modulatorFilterButton->setEnabled(!on);
    parameterFilterButton->setEnabled(!on);

    // -1 means no filter and shows the \"All\" text. 0 is a real choice, the first source or
    // parameter, so the test is against -1 and not for zero.
    const int k = matrixState != nullptr ? matrixState->getModulatorIDFilter() : -1;
    const int p = matrixState != nullptr ? matrixState->getParameterIDFilter() : -1;
    const auto modulatorText = k == -1 ? allText : sourceDisplayName(k);
    const auto parameterText = p == -1 ? allText : parameterDisplayName(p);
    // Touches the button only when its text differs, which avoids needless repaints since this
    // runs after every selection or filter change.
    if (modulatorFilterButton->getButtonText() != modulatorText)
    {
        modulatorFilterButton->setButtonText(modulatorText);
        modulatorFilterButton->repaint();
    }
    if (parameterFilterButton->getButtonText() != parameterText)
    {
        parameterFilterButton->setButtonText(parameterText);
        parameterFilterButton->repaint();
    }
}

void QXVModMatrixPanel::filterBypassClicked()
{
    const bool on = filterBypassButton->getToggleState();
    // Stops when the state already agrees with the button, which spares a rebuild and a session
    // write.
    if (matrixState == nullptr || on == matrixState->isFilterBypassed())
        return;
    // The state changes before the rebuild because the list gathers its rows by the filters held
    // there.
    matrixState->setFilterBypass(on);
    rebuildList();
    // Stored without an undo manager, so the change is no undo step. The constructor reads the
    // value back as an integer, where true becomes 1.
    if (auto tree = sessionTree(getProcessorInterface()); tree.isValid())
        tree.setProperty(filterBypassProperty, on, nullptr);
    _updateFilterControls();
}

void QXVModMatrixPanel::showFilterMenu(QXVButton& button, const juce::PopupMenu& menu, int tickedId,
                                       std::function<void(QXVModMatrixPanel&, int)> picked)
{
    // Works on a copy, so the ticks and the renamed first entry stay out of the list's prebuilt
    // menu. The iterator also enters sub-menus, where the destination entries are.
    juce::PopupMenu shown(menu);
    for (juce::PopupMenu::MenuItemIterator it(shown, true); it.next();)
    {
        auto& item = it.getItem();
        if (item.itemID == 1)
            item.text = allText;
        // Id 0 is no choice in a JUCE menu, so entries carrying it are left unticked.
        item.isTicked = item.itemID != 0 && item.itemID == tickedId;
    }
    // The menu returns at once and answers later, when the panel may already be gone; the safe
    // pointer turns that case into a no-op. Id 0 means the menu was dismissed, and picking the
    // ticked entry again changes nothing, so neither triggers a rebuild.
    QXVMenus::showAsync(shown, juce::PopupMenu::Options().withTargetComponent(&button), this,
                        [safe = juce::Component::SafePointer<QXVModMatrixPanel>(this), tickedId,
                         picked = std::move(picked)](int id)
                        {
                            if (safe == nullptr || id == 0 || id == tickedId)
                                return;
                            picked(*safe, id);
                        });
}

void QXVModMatrixPanel::modulatorFilterClicked()
{
    if (matrixState == nullptr)
        return;
    const int filter = matrixState->getModulatorIDFilter();
    // Menu ids are the source index plus 2, with 1 for "All". Source 4 is ticked as id 6, and
    // picking id 6 stores 4 again; picking id 1 stores 1 - 2 = -1, which is exactly the value for
    // no filter.
    showFilterMenu(*modulatorFilterButton, listBox->getModulatorMenu().getMenu(), filter < 0 ? 1 : filter + 2,
                   [](QXVModMatrixPanel& self, int id)
                   {
                       // Handed the panel as an argument after the safe pointer check, rather than
                       // capturing this, which could dangle by the time the menu answers.
                       if (self.matrixState == nullptr)
                           return;
                       self.matrixState->setModulatorIDFilter(id - 2);
                       self.rebuildList();
                       self._updateFilterControls();
                   });
}

void QXVModMatrixPanel::parameterFilterClicked()
{
    if (matrixState == nullptr)
        return;
    const int filter = matrixState->getParameterIDFilter();
    // The same id scheme with parameter indices: parameter 0 is id 2. The entries are those of the
    // list's last rebuild, as the menu is not refilled here.
    showFilterMenu(*parameterFilterButton, listBox->getDestinationMenu().getMenu(),
                   filter < 0 ? 1 : filter + 2,
                   [](QXVModMatrixPanel& self, int id)
                   {
                       if (self.matrixState == nullptr)
                           return;
                       // The state is set first, then the rows are gathered by it, and last the
                       // button takes the new name from it.
                       self.matrixState->setParameterIDFilter(id - 2);
                       self.rebuildList();
                       self._updateFilterControls();
                   });
}
