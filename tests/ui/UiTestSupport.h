#pragma once

#include "TessalyAudioProcessor.h"
#include "TessalyAudioProcessorEditor.h"
#include "core/QXVSupportFolders.h"
#include "managers/QXVGlobalInfo.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace tessaly::test::ui
{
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

// A plug-in instance whose editor the test opens and closes the way a host
// does (the processor keeps track of its active editor).
struct Instance
{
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

// The colour of a pixel as 0xAARRGGBB.
inline juce::uint32 pixelAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

// The smallest rectangle holding every pixel whose alpha is above the threshold.
inline juce::Rectangle<int> paintedBounds(const juce::Image& image, int alphaThreshold = 0)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > alphaThreshold)
            {
                left = juce::jmin(left, x);
                top = juce::jmin(top, y);
                right = juce::jmax(right, x);
                bottom = juce::jmax(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}
} // namespace tessaly::test::ui
