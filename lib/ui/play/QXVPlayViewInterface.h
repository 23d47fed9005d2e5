#pragma once

#include "constants/QXVViewColours.h"
#include "managers/records/QXVContentRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// One dominant colour of a pack's artwork and the share of the sampled
// pixels it stands for (0 to 1).
struct QXVPackPaletteEntry
{
    juce::Colour colour;
    double weight = 0.0;
};

// What the play view's children reach of the values the play view holds for
// all of them: the colours taken from the pack art, the XY pad under the
// pointer (0 none, 1 or 2), the XY pad group and the pack. The children hold
// the pointer without owning it. Message thread only.
class QXVPlayViewInterface
{
public:
    virtual ~QXVPlayViewInterface() = default;

    // The first palette colour; the default accent with an empty palette.
    virtual const juce::Colour& getPrimaryColour() const = 0;
    // The second palette colour; the primary one with fewer than two entries.
    virtual juce::Colour getSecondaryColour() const = 0;
    // The tint the pack-art analysis derives; transparent black until then.
    virtual juce::Colour& getDerivedColour() = 0;
    // A new number is stored and repaints both macro groups and the XY pad
    // group; the held number does nothing.
    virtual void setActiveXYPad(int number) = 0;
    virtual bool isActiveXYPad(int number) const = 0;
    virtual juce::Component* getXYPadGroup() = 0;
    virtual juce::Image& getPackImage() = 0;
    virtual QXVDBPresetPack& getPackRecord() = 0;
};

// The values behind the interface, for the play view (and test stand-ins) to
// derive from: the palette, the derived colour, the pack, the active pad and
// the components that repaint when the active pad changes.
class QXVPlayViewState : public QXVPlayViewInterface
{
public:
    static constexpr juce::uint32 defaultAccent = QXVPalette::playPage::defaultAccent;

    const juce::Colour& getPrimaryColour() const override;
    juce::Colour getSecondaryColour() const override;
    juce::Colour& getDerivedColour() override { return derivedColour; }
    void setActiveXYPad(int number) override;
    bool isActiveXYPad(int number) const override { return number == activeXYPad; }
    juce::Component* getXYPadGroup() override { return xyPadGroup; }
    juce::Image& getPackImage() override { return packImage; }
    QXVDBPresetPack& getPackRecord() override { return packRecord; }

    int getActiveXYPad() const noexcept { return activeXYPad; }

    std::vector<QXVPackPaletteEntry> palette;
    juce::Colour derivedColour{QXVPalette::playPage::noDerivedColour};
    // The play view's backdrop, 1100 x 720 RGB.
    juce::Image backgroundImage{juce::Image::RGB, 1100, 720, true};
    juce::Image packImage;
    QXVDBPresetPack packRecord;
    // Not owned; any may be null. The macro groups and the pad group repaint
    // when the active pad changes.
    juce::Component* xyPadGroup = nullptr;
    juce::Component* macroGroups[2] = {nullptr, nullptr};

private:
    int activeXYPad = 0;
    const juce::Colour defaultAccentColour{defaultAccent};
};
