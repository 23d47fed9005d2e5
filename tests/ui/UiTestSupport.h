#pragma once

#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "core/QXVSupportFolders.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"
#include "support/ParameterShapes.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaly::test::ui
{
using tessaly::test::parameterShapes;

// The screen this run was started for (TESSALY_UI_SCREEN): "none" without a
// display, else "<width>x<height>"; empty when the variable is not set.
inline juce::String expectedScreen()
{
    const char* value = std::getenv("TESSALY_UI_SCREEN");
    return value != nullptr ? juce::String(value) : juce::String();
}

// The framework's displays as "<width>x<height>" of the first, or "none".
inline juce::String actualScreen()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (displays.isEmpty())
        return "none";
    const auto area = displays.getReference(0).totalArea;
    return juce::String(area.getWidth()) + "x" + juce::String(area.getHeight());
}

inline juce::File settingsFile()
{
    return getProductSupportFolderPath().getChildFile("global.settings");
}

// Replaces the settings file with one holding exactly these attributes.
inline void writeSettingsFile(const juce::String& attributes)
{
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE(settingsFile().replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GLOBAL_INFO " +
                                               attributes + "/>\r\n"));
}

// An attribute of the settings file, or nothing.
inline std::optional<juce::String> storedAttribute(const juce::String& name)
{
    if (const auto xml = juce::parseXML(settingsFile()))
        if (xml->hasAttribute(name))
            return xml->getStringAttribute(name);
    return std::nullopt;
}

// What happened, in order, as tests and the counting processor write it down.
struct Journal
{
    std::vector<juce::String> entries;
    void add(const juce::String& entry) { entries.push_back(entry); }
    juce::String joined() const
    {
        juce::StringArray all;
        for (const auto& e : entries)
            all.add(e);
        return all.joinIntoString(", ");
    }
};

// The plug-in's processor with its output fades counted (and written down in
// a journal when one is given); the fades themselves still run.
class CountingProcessor : public TessalyAudioProcessor
{
public:
    int fadeOuts = 0;
    int fadeIns = 0;
    Journal* journal = nullptr;

    void fadeOutOutput() override
    {
        ++fadeOuts;
        if (journal != nullptr)
            journal->add("fade-out");
        TessalyAudioProcessor::fadeOutOutput();
    }
    void requestOutputFadeOut() override
    {
        ++fadeOuts;
        if (journal != nullptr)
            journal->add("fade-out");
        TessalyAudioProcessor::requestOutputFadeOut();
    }
    void fadeInOutput() override
    {
        ++fadeIns;
        if (journal != nullptr)
            journal->add("fade-in");
        TessalyAudioProcessor::fadeInOutput();
    }
};

// Records what the host hears of parameters: values and gesture edges, as
// "begin i", "value i v" and "end i" (v with three decimals).
struct RecordingProcessorListener : juce::AudioProcessorListener
{
    explicit RecordingProcessorListener(juce::AudioProcessor& p, Journal* j = nullptr)
        : processor(p), journal(j)
    {
        processor.addListener(this);
    }
    ~RecordingProcessorListener() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        add("value " + juce::String(index) + " " + juce::String(value, 3));
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        add("begin " + juce::String(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        add("end " + juce::String(index));
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    void add(const juce::String& event)
    {
        events.push_back(event);
        if (journal != nullptr)
            journal->add(event);
    }

    juce::AudioProcessor& processor;
    Journal* journal = nullptr;
    std::vector<juce::String> events;
};

// Records the bus messages of the given names it receives (name and first value).
struct RecordingBusListener : QXVMessageListener
{
    RecordingBusListener(QXVProcessorInterface* processor, std::initializer_list<const char*> names)
        : QXVMessageListener(processor)
    {
        for (const auto* name : names)
            listenForMessage(name);
    }
    void handleMessage(const QXVMessage* message) override
    {
        if (message != nullptr)
            messages.push_back(*message);
        if (onMessage)
            onMessage(*message);
    }
    std::vector<QXVMessage> messages;
    std::function<void(const QXVMessage&)> onMessage;
};

// Whether two ARGB colours agree within the tolerance on every channel.
inline bool coloursMatch(juce::uint32 a, juce::uint32 b, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xffu) - static_cast<int>((b >> shift) & 0xffu)) >
            tolerance)
            return false;
    return true;
}

// EXPECT_TRUE(colourIs(actual, expected)): the colours agree within the
// tolerance per channel; the message shows both as 0xAARRGGBB.
inline ::testing::AssertionResult colourIs(juce::uint32 actual, juce::uint32 expected, int tolerance = 2)
{
    const auto hex = [](juce::uint32 c) {
        return "0x" + juce::String::toHexString(static_cast<juce::int64>(c)).paddedLeft('0', 8).toUpperCase();
    };
    if (coloursMatch(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << hex(actual) << ", expected " << hex(expected);
}

// A plug-in instance whose editor the test opens and closes the way a host
// does (the processor keeps track of its active editor).
struct Instance
{
    Instance() = default;
    explicit Instance(std::unique_ptr<TessalyAudioProcessor> p) : processor(std::move(p)) {}

    std::unique_ptr<TessalyAudioProcessor> processor = std::make_unique<TessalyAudioProcessor>();
    TessalyAudioProcessorEditor* editor = nullptr;

    ~Instance() { closeEditor(); }

    QXVGlobalInfo& settings() const { return *processor->getGlobalInfo(); }

    TessalyAudioProcessorEditor& openEditor()
    {
        editor = dynamic_cast<TessalyAudioProcessorEditor*>(processor->createEditorIfNeeded());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor->editorBeingDeleted(editor);
        delete editor;
        editor = nullptr;
    }
};

// The colour of a pixel as 0xAARRGGBB (not premultiplied).
inline juce::uint32 pixelAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

// How many pixels of two images of one size differ by more than the
// tolerance in a channel (-1 for another size).
inline int countDifferingPixels(const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += coloursMatch(pixelAt(a, x, y), pixelAt(b, x, y), tolerance) ? 0 : 1;
    return n;
}

// A snapshot of the component at the scale (1 or 2), its children included.
inline juce::Image snapshotOf(juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

// The smallest rectangle holding every pixel whose alpha is above the
// threshold and whose colour passes the test (every colour without one).
inline juce::Rectangle<int> paintedBounds(const juce::Image& image, int alphaThreshold = 0,
                                          const std::function<bool(juce::Colour)>& wanted = {})
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = image.getPixelAt(x, y);
            if (colour.getAlpha() > alphaThreshold && (!wanted || wanted(colour)))
            {
                left = juce::jmin(left, x);
                top = juce::jmin(top, y);
                right = juce::jmax(right, x);
                bottom = juce::jmax(bottom, y);
            }
        }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// A cached image that only counts the repaints that reach its owner.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}
    int repaints = 0;
};
} // namespace tessaly::test::ui
