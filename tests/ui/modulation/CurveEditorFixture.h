/*
 * Lets tests edit a curve with synthetic mouse events and read the outcome from the editor, the
 * node's curve and the message bus. Setup prepares the processor, finds the curve node, makes it
 * the active member of its slot, then builds the editor and lastly the recorder. An edit passes
 * from the event helpers into the editor, which commits it to the curve; a curve set directly
 * reaches the editor as well. Positions are normalised with y growing downwards, and one helper
 * turns them into editor pixels. The editor and recorder must go before the processor they use.
 */
#pragma once

// A curve editor bound to slot 1's drawn-curve node (module 10) of a real
// processor prepared at 48 kHz, 512 samples, as the curve container places
// it (476 x 142, point size 7), with a recorder of its bus messages.
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "ui/modulation/QXVClickableWavetableComponent.h"

#include <memory>
#include <vector>

namespace tessaly::test::ui::curve
{
constexpr int curveModule = 10;
constexpr int curveModulator = curveModule - 3;

// Every custom-modulation message, in order.
class BusRecorder : public QXVMessageListener
{
public:
    explicit BusRecorder(QXVProcessorInterface* pi) : QXVMessageListener(pi)
    {
        listenForMessage(QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES);
        listenForMessage(QXVMessageNames::CUSTOM_MOD_CHANGED);
        listenForMessage(QXVMessageNames::END_CUSTOM_MOD_CHANGES);
    }
    // Copies the message, as the pointer is only relied on during the call.
    void handleMessage(const QXVMessage* message) override { messages.push_back(*message); }
    std::vector<QXVMessage> messages;
    int count(const juce::String& name) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.name == name ? 1 : 0;
        return n;
    }
};

class CurveEditorFixture : public ::testing::Test
{
protected:
    using Points = QXVClickableWavetable::Points;

    // The recorder comes last, so messages delivered while the editor is built are not counted. A
    // failed assertion here makes the framework skip the test body but still run TearDown, which
    // copes with members that are still empty.
    void SetUp() override
    {
        host = std::make_unique<tessaly::test::HostSimulator>(*instance.processor, 48000.0, 512);
        host->prepare();
        node =
            dynamic_cast<QXVSynthClickableEnvelopeNode*>(pi()->getAudioGraphManager()->getNode(curveModule));
        ASSERT_NE(node, nullptr);
        // Slot 1 plays its curve.
        auto& slot = *pi()->getAudioGraphManager()->getProcessorGroup(0);
        // Found by module number, so the test does not depend on the order of the slot's members.
        for (int i = 0; i < slot.members.size(); ++i)
            if (slot.members[i]->moduleNumber == curveModule)
                slot.setActiveSlot(i);
        slot.setBypassed(false);
        makeEditor();
        bus = std::make_unique<BusRecorder>(pi());
    }
    void TearDown() override
    {
        bus.reset();
        editor.reset();
        host.reset();
    }
    void makeEditor()
    {
        // Destroyed first, so the old and the new editor are never registered with the curve at
        // the same time.
        editor.reset();
        editor = std::make_unique<QXVClickableWavetableComponent>(pi(), &curve(), curveModulator);
        editor->pointSize = 7.0f;
        editor->setSize(476, 142);
        editor->setVisible(true);
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVClickableWavetable& curve() { return node->getCurve(); }

    // Replaces the curve (and so the editor's points) by these points.
    void setCurve(const Points& points)
    {
        ASSERT_TRUE(curve().setPoints(points));
        // The editor is not told directly; matching sizes show that it followed the curve's change
        // by the time setPoints returned.
        ASSERT_EQ(editor->points.size(), points.size());
    }
    static Points flat(std::initializer_list<juce::Point<float>> positions)
    {
        Points points;
        // The control point sits on the segment's own end, which still draws a straight line. It
        // is not the midpoint that the editor gives a straightened segment.
        for (auto p : positions)
            points.add({p.x, p.y, p.x, p.y, 0});
        return points;
    }
    // Screen position of a normalised point (area (6, 6, 464, 130)).
    static juce::Point<float> screen(float x, float y) { return {6.0f + 464.0f * x, 6.0f + 130.0f * y}; }

    juce::MouseEvent event(juce::Point<float> at, juce::Point<float> downAt, juce::ModifierKeys mods = {},
                           int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // The last argument marks the mouse as dragged once the position differs from the press.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, editor.get(), editor.get(), now, downAt, now, clicks,
                                at != downAt);
    }
    // Press at `from`, drag through `steps`, release at the last one.
    void dragThrough(juce::Point<float> from, std::initializer_list<juce::Point<float>> steps,
                     juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        // Each event keeps the original press position. With no steps, the release falls on the
        // press, which makes a plain click.
        editor->mouseDown(event(from, from, mods));
        auto last = from;
        for (auto step : steps)
        {
            editor->mouseDrag(event(step, from, mods));
            last = step;
        }
        editor->mouseUp(event(last, from, mods));
    }
    void click(juce::Point<float> at,
               juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        dragThrough(at, {}, mods);
    }
    void doubleClick(juce::Point<float> at)
    {
        // Only the double-click callback is sent, without the presses and releases that come
        // before it on a desktop.
        editor->mouseDoubleClick(
            event(at, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2));
    }
    juce::Image snapshot(float scale = 1.0f)
    {
        return editor->createComponentSnapshot(editor->getLocalBounds(), true, scale);
    }

    tessaly::test::ScopedTestFolders folders; // settings and presets of this test only
    Instance instance;
    std::unique_ptr<tessaly::test::HostSimulator> host;
    QXVSynthClickableEnvelopeNode* node = nullptr;
    std::unique_ptr<QXVClickableWavetableComponent> editor;
    std::unique_ptr<BusRecorder> bus;
};
} // namespace tessaly::test::ui::curve
