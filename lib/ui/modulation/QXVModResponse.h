#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <array>

// The response preview inside a modulator display. This form draws the
// display's caption only (the response curve comes with the modulation
// editors); it takes no clicks. Message thread.
class QXVModResponse : public QXVComponent
{
public:
    static constexpr juce::uint32 defaultCaptionColour = 0xffe4e4ebu;

    explicit QXVModResponse(QXVProcessorInterface* processorInterface);
    ~QXVModResponse() override;

    // Stores the caption it draws and repaints (the same text changes nothing).
    void setCaption(const juce::String& text);
    const juce::String& getCaption() const noexcept { return caption; }
    void setCaptionColour(juce::Colour colour);
    juce::Colour getCaptionColour() const noexcept { return captionColour; }

    // The modulator it previews: its source index and the node type of its module (-1 without).
    void setSource(int sourceIndex, int nodeType);
    int getSourceIndex() const noexcept { return sourceIndex; }
    int getNodeKind() const noexcept { return nodeKind; }

    // Rounded corners: top-left, bottom-left, top-right, bottom-right.
    std::array<bool, 4> corners{};
    bool fixedTitle = false;

    void paint(juce::Graphics& g) override;

private:
    juce::String caption;
    juce::Colour captionColour{defaultCaptionColour};
    int sourceIndex = -1;
    int nodeKind = -1;

    JUCE_DECLARE_NON_COPYABLE(QXVModResponse)
};
