#pragma once

// A fixture whose editor is on the desktop in a window of its own, shown, with
// the processor prepared; skipped without a display.

#include "ui/UiTestSupport.h"

#include "support/MessageLoop.h"

namespace tessaly::test::ui
{
class EditorOnDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        instance.processor->prepareToPlay(48000.0, 512);
        editor = &instance.openEditor();
        editor->setTopLeftPosition(40, 30);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        ASSERT_TRUE(dispatchUntil([&] { return editor->isShowing(); }, 3000));
        runMessageLoopFor(100);
    }

    void TearDown() override
    {
        QXVEditorBase::setViewableProbeForTesting({});
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        instance.closeEditor();
        instance.processor->releaseResources();
        runMessageLoopFor(50);
    }

    ScopedTestFolders folders;
    Instance instance;
    TessalyAudioProcessorEditor* editor = nullptr;
};
} // namespace tessaly::test::ui
