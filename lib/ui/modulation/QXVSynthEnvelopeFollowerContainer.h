#pragma once

#include "graph/QXVProcessorNodeBase.h"
#include "ui/toolkit/QXVComponent.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVSynthEnvelopeFollowerNode;

// The editor of one envelope follower: attack, release and level knobs, the
// source menu, Sync and Invert, and a scrolling trace of the follower's
// output that the node's audio thread feeds through its second level
// history. Message thread.
class QXVSynthEnvelopeFollowerContainer : public QXVComponent
{
public:
    // The trace: one column per value the node delivers (one per 10 ms of
    // audio), oldest on the left, over a grid that scrolls with it. It reads
    // the history through a reader of its own, fetching the ring afresh each
    // frame; a frame with no new value repaints nothing.
    class QXVWaveformDisplay : public QXVComponent
    {
    public:
        static const juce::Colour majorGridColour, minorGridColour, traceColour;

        explicit QXVWaveformDisplay(QXVProcessorInterface* processorInterface);
        ~QXVWaveformDisplay() override;

        void setNode(QXVProcessorNodeBase* node);
        // Takes what waits in the node's history into the trace; returns how
        // many values were taken.
        int takeNewValues();
        float valueToY(float value) const noexcept;

        const std::deque<float>& getTrace() const noexcept { return trace; }
        std::uint64_t getScrollCount() const noexcept { return scrollCount; }
        const std::vector<bool>& getGridMarks() const noexcept { return gridMarks; }
        int getPaintCount() const noexcept { return paintCount; }
        // Called with every value taken, oldest first (for observers such as tests).
        std::function<void(float)> onValueTaken;

        void resized() override;
        void paint(juce::Graphics& g) override;
        void vBlankCallback(double timestampSeconds) override;
        void visibilityChanged() override;
        void parentHierarchyChanged() override;
        void updateFrameCallback();

    private:
        juce::Path clipOutline, tracePath;
        std::deque<float> trace;
        QXVProcessorNodeBase* node = nullptr;
        std::uint64_t scrollCount = 0;
        std::vector<bool> gridMarks;
        int divisions = 8;
        QXVLevelHistory::Reader reader;
        int paintCount = 0;

        JUCE_DECLARE_NON_COPYABLE(QXVWaveformDisplay)
    };

    explicit QXVSynthEnvelopeFollowerContainer(QXVProcessorInterface* processorInterface);
    ~QXVSynthEnvelopeFollowerContainer() override;

    // Binds the controls and the trace to the follower node of a module
    // number; one without a follower leaves the editor unbound.
    void bindToModule(int moduleNumber);
    void refreshSync();

    void handleMessage(const QXVMessage* message) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    QXVWaveformDisplay& getDisplay() noexcept { return *display; }
    QXVKnobContainer& getAttackKnob() noexcept { return *attackKnob; }
    QXVKnobContainer& getReleaseKnob() noexcept { return *releaseKnob; }
    QXVKnobContainer& getLevelKnob() noexcept { return *levelKnob; }
    QXVButton& getInvertButton() noexcept { return *invertButton; }
    QXVButton& getSyncButton() noexcept { return *syncButton; }
    QXVDropdown& getSourceMenu() noexcept { return *sourceMenu; }
    QXVSynthEnvelopeFollowerNode* getNode() const noexcept { return node; }

    void syncClicked();

private:
    QXVSynthEnvelopeFollowerNode* node = nullptr;
    int module = -1;
    std::unique_ptr<QXVWaveformDisplay> display;
    std::unique_ptr<QXVKnobContainer> attackKnob, releaseKnob, levelKnob;
    std::unique_ptr<QXVButton> invertButton, syncButton;
    std::unique_ptr<QXVDropdown> sourceMenu;

    JUCE_DECLARE_NON_COPYABLE(QXVSynthEnvelopeFollowerContainer)
};
