#include "QXVModMatrixView.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVMenus.h"
#include "managers/QXVModulationManager.h"
#include "managers/QXVParameterManager.h"
#include "managers/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"

#include <QXVBinaryData.h>

namespace
{
QXVModulationMatrixState* matrixStateOf(QXVProcessorInterface* processorInterface)
{
    auto* modulation = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr;
    return modulation != nullptr ? &modulation->getMatrixState() : nullptr;
}

juce::ValueTree sessionTree(QXVProcessorInterface* processorInterface)
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    return session != nullptr ? session->tree : juce::ValueTree();
}

std::unique_ptr<QXVButton> makeFilterButton(QXVProcessorInterface* processorInterface)
{
    auto button = std::make_unique<QXVButton>(processorInterface);
    button->setStyle(12);
    auto& style = *button->style;
    style.font = QXVFonts::inter12();
    style.justification = juce::Justification::centredLeft;
    style.colourOff = juce::Colour(0xffe4e4eb);
    style.colourOffOver = juce::Colour(0xffa6aec0);
    style.colourOn = style.colourOff;
    style.colourOnOver = style.colourOffOver;
    button->setClickingTogglesState(false);
    return button;
}

constexpr int panelTop = 64;
} // namespace

//==============================================================================
QXVModMatrixPanel::Backplate::Backplate(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
}

void QXVModMatrixPanel::Backplate::paint(juce::Graphics& g)
{
    ++paintCount;
    const auto area = getLocalBounds().toFloat();
    g.setColour(juce::Colour(0xff1c1f24));
    g.fillRoundedRectangle(area, 8.0f);
    g.setColour(juce::Colour(0xff353d47));
    g.drawRoundedRectangle(area.reduced(0.5f), 8.0f, 1.0f);
    // The line under the header, and the two filters' captions.
    g.fillRect(juce::Rectangle<float>(16.0f, static_cast<float>(headerHeight) - 8.0f, area.getWidth() - 32.0f,
                                      1.0f));
    g.setColour(juce::Colour(0xff6f788a));
    g.setFont(QXVFonts::inter10());
    g.drawText("Modulator", 56, 4, 220, 14, juce::Justification::centredLeft, true);
    g.drawText("Destination", 292, 4, 260, 14, juce::Justification::centredLeft, true);
}

//==============================================================================
QXVModMatrixPanel::QXVModMatrixPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVModulationMatrixState::Listener(processorInterface),
      bypassKey(viewKeys().MOD_MATRIX_FILTER_BYPASS)
{
    setInterceptsMouseClicks(false, true);
    matrixState = matrixStateOf(processorInterface);

    backplate = std::make_unique<Backplate>(processorInterface);
    QXVComponent::setCachedImageEnabled(*backplate, true);
    backplate->getShadow().setStyle(21);
    backplate->getShadow().setDrawingEnabled(true, false);
    addAndMakeVisible(*backplate);

    bypassButton = std::make_unique<QXVButton>(processorInterface);
    bypassButton->setStyle(3);
    setButtonIcon(*bypassButton, QXVBinaryData::FX_Power_Button_svg,
                  static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
    bypassButton->iconRotationOff = juce::MathConstants<float>::halfPi;
    bypassButton->iconRotationOn = juce::MathConstants<float>::halfPi;
    bypassButton->style->icon.rotation = juce::MathConstants<float>::halfPi;
    {
        auto& style = *bypassButton->style;
        style.colourOff = juce::Colour(0xff8d7aff);
        style.colourOffOver = juce::Colour(0xffa68bfa);
        style.colourOn = juce::Colour(0xff6f788a);
        style.colourOnOver = juce::Colour(0xff434c5a);
    }
    bypassButton->setTooltip("Bypass Filters");
    bypassButton->onClick = [this] { bypassClicked(); };
    addAndMakeVisible(*bypassButton);

    modulatorFilterButton = makeFilterButton(processorInterface);
    modulatorFilterButton->onClick = [this] { modulatorFilterClicked(); };
    addAndMakeVisible(*modulatorFilterButton);

    parameterFilterButton = makeFilterButton(processorInterface);
    parameterFilterButton->setButtonText(allText);
    parameterFilterButton->onClick = [this] { parameterFilterClicked(); };
    addAndMakeVisible(*parameterFilterButton);

    closeButton = std::make_unique<QXVButton>(processorInterface);
    closeButton->setClickingTogglesState(false);
    closeButton->setStyle(3);
    setButtonIcon(*closeButton, QXVBinaryData::Mod_Matrix_Exit_svg,
                  static_cast<size_t>(QXVBinaryData::Mod_Matrix_Exit_svgSize));
    closeButton->setTooltip("Close Modulation Matrix");
    closeButton->onClick = [this]
    {
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
            bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
    };
    addAndMakeVisible(*closeButton);

    listBox = std::make_unique<QXVModMatrixListBox>(processorInterface);
    addChildComponent(*listBox);
    listBox->setVisible(true);

    const auto stored = sessionTree(processorInterface).getProperty(bypassKey);
    bypassButton->setToggleState(QXVSettingRules::boolValue(stored, false), juce::dontSendNotification);
    _updateFilterControls();
}

QXVModMatrixPanel::~QXVModMatrixPanel() = default;

void QXVModMatrixPanel::resized()
{
    backplate->setBounds(getLocalBounds());
    bypassButton->setBounds(16, 18, 24, 24);
    modulatorFilterButton->setBounds(56, 18, 220, 24);
    parameterFilterButton->setBounds(292, 18, 260, 24);
    closeButton->setBounds(getWidth() - 40, 18, 24, 24);
    listBox->setBounds(16, headerHeight, getWidth() - 32, visibleRows * QXVModMatrixListBox::rowHeight);
}

void QXVModMatrixPanel::_updateFilterControls()
{
    const bool bypassed = bypassButton->getToggleState();
    modulatorFilterButton->setEnabled(!bypassed);
    parameterFilterButton->setEnabled(!bypassed);
    const int k = matrixState != nullptr ? matrixState->getModulatorIDFilter() : -1;
    modulatorFilterButton->setButtonText(
        k < 0 ? allText : QXVModMatrixModulatorMenu::sourceName(getProcessorInterface(), k));
    const int p = matrixState != nullptr ? matrixState->getParameterIDFilter() : -1;
    auto* parameters =
        getProcessorInterface() != nullptr ? getProcessorInterface()->getParameterManager() : nullptr;
    auto* parameter = p >= 0 && parameters != nullptr ? parameters->getParameter(p) : nullptr;
    parameterFilterButton->setButtonText(parameter != nullptr ? parameter->getName(256) : allText);
}

void QXVModMatrixPanel::rowsChanged()
{
    listBox->dropCachedRows();
    listBox->rebuildRows();
}

void QXVModMatrixPanel::bypassClicked()
{
    const bool on = bypassButton->getToggleState();
    if (matrixState == nullptr || on == matrixState->isFilterBypassed())
        return;
    matrixState->setFilterBypass(on);
    rowsChanged();
    if (auto tree = sessionTree(getProcessorInterface()); tree.isValid())
        tree.setProperty(bypassKey, on, nullptr);
    _updateFilterControls();
}

void QXVModMatrixPanel::showFilterMenu(QXVButton& button, const juce::PopupMenu& menu, int tickedId,
                                       std::function<void(int)> picked)
{
    juce::PopupMenu shown(menu);
    for (juce::PopupMenu::MenuItemIterator it(shown, true); it.next();)
    {
        auto& item = it.getItem();
        item.isTicked = item.itemID != 0 && item.itemID == tickedId;
    }
    juce::WeakReference<QXVModMatrixPanel> weak(this);
    QXVMenus::showAsync(shown, juce::PopupMenu::Options().withTargetComponent(&button), this,
                        [weak, tickedId, picked = std::move(picked)](int id)
                        {
                            if (weak == nullptr || id == 0 || id == tickedId)
                                return;
                            picked(id);
                        });
}

void QXVModMatrixPanel::modulatorFilterClicked()
{
    if (matrixState == nullptr)
        return;
    // The menu lists what the rows offer: rebuilt with them.
    if (listBox->getRebuildCount() == 0)
        listBox->rebuildRows();
    const int filter = matrixState->getModulatorIDFilter();
    showFilterMenu(*modulatorFilterButton, listBox->getModulatorMenu().getMenu(), filter < 0 ? 1 : filter + 2,
                   [this](int id)
                   {
                       matrixState->setModulatorIDFilter(id - 2);
                       rowsChanged();
                       _updateFilterControls();
                   });
}

void QXVModMatrixPanel::parameterFilterClicked()
{
    if (matrixState == nullptr)
        return;
    if (listBox->getRebuildCount() == 0)
        listBox->rebuildRows();
    const int filter = matrixState->getParameterIDFilter();
    showFilterMenu(*parameterFilterButton, listBox->getDestinationMenu().getMenu(),
                   filter < 0 ? 1 : filter + 2,
                   [this](int id)
                   {
                       // A destination filter and a modulator filter are never both set.
                       if (id != QXVModMatrixDestinationMenu::allId)
                           matrixState->setModulatorIDFilter(-1);
                       matrixState->setParameterIDFilter(id - 2);
                       rowsChanged();
                       _updateFilterControls();
                   });
}

//==============================================================================
QXVModMatrixAnimatedHighlight::QXVModMatrixAnimatedHighlight(QXVProcessorInterface* processorInterface,
                                                             QXVModMatrixSelectionOverlay* o)
    : QXVComponent(processorInterface), owner(o)
{
    setInterceptsMouseClicks(false, false);
    juce::ignoreUnused(owner);
}

//==============================================================================
QXVModMatrixSelectionOverlay::QXVModMatrixSelectionOverlay(QXVProcessorInterface* processorInterface,
                                                           QXVModMatrixPanel* p)
    : QXVComponent(processorInterface), QXVModulationMatrixState::Listener(processorInterface),
      QXVModulationHighlightState::Listener(processorInterface), panel(p)
{
    // Presses on the overlay itself close the matrix; its children take none.
    setInterceptsMouseClicks(true, false);
    matrixState = matrixStateOf(processorInterface);
    highlight = std::make_unique<QXVModMatrixAnimatedHighlight>(processorInterface, this);
    addAndMakeVisible(*highlight);
}

QXVModMatrixSelectionOverlay::~QXVModMatrixSelectionOverlay() = default;

juce::Rectangle<int> QXVModMatrixSelectionOverlay::getBoxArea() const
{
    const auto offset = panel != nullptr ? panel->highlightOffset : juce::Point<int>();
    const int height = panel != nullptr ? panel->getPreferredHeight() : 0;
    return {(getWidth() - QXVModMatrixPanel::panelWidth) / 2 + offset.x, panelTop + offset.y,
            QXVModMatrixPanel::panelWidth, height};
}

bool QXVModMatrixSelectionOverlay::hitTest(int x, int y)
{
    const juce::Point<int> point(x, y);
    for (const auto& free : freeRectangles)
        if (free.contains(point))
            return false;
    if (panel != nullptr && panel->getBounds().contains(point))
        return false;
    return true;
}

void QXVModMatrixSelectionOverlay::mouseDown(const juce::MouseEvent&)
{
    if (auto* bus =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
}

void QXVModMatrixSelectionOverlay::paint(juce::Graphics& g)
{
    juce::RectangleList<int> veiled(getLocalBounds());
    veiled.subtract(getBoxArea());
    for (const auto& free : freeRectangles)
        veiled.subtract(free);
    g.setColour(juce::Colour(veilColour));
    g.fillRectList(veiled);
}

void QXVModMatrixSelectionOverlay::resized()
{
    highlight->setBounds(getBoxArea());
}

//==============================================================================
QXVModMatrixView::QXVModMatrixView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, true);
    panel = std::make_unique<QXVModMatrixPanel>(processorInterface);
    addAndMakeVisible(*panel);
    selectionOverlay = std::make_unique<QXVModMatrixSelectionOverlay>(processorInterface, panel.get());
    addAndMakeVisible(*selectionOverlay);

    for (const char* name :
         {QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::CLOSE_MOD_MATRIX,
          QXVMessageNames::PRESET_LOAD_STARTED, QXVMessageNames::HIDE_ALL_FLOATING_PANELS,
          QXVMessageNames::SELECTED_PROCESSOR_CHANGED, QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED})
        listenForMessage(name);
    panel->highlightOffset = {40, 0};
}

QXVModMatrixView::~QXVModMatrixView() = default;

void QXVModMatrixView::resized()
{
    selectionOverlay->setBounds(getLocalBounds());
    panel->setBounds(selectionOverlay->getBoxArea());
    selectionOverlay->resized();
}

void QXVModMatrixView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::OPEN_MOD_MATRIX)
    {
        panel->getListBox().dropCachedRows();
        panel->getListBox().rebuildRows();
        setVisible(true);
    }
    else if (name == QXVMessageNames::CLOSE_MOD_MATRIX || name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS)
    {
        setVisible(false);
    }
    else
    {
        // The routings changed under the list (a preset, a swapped slot).
        panel->getListBox().dropCachedRows();
        if (isVisible())
            panel->getListBox().rebuildRows();
    }
}
