// An editor whose window the host hides runs none of its timers or frame
// callbacks, and runs them again once the window is viewable.

#include "ui/EditorAttachments.h"
#include "ui/EditorOnDesktop.h"

#include "support/MessageLoop.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <optional>
#include <set>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
class HiddenEditorTimers : public EditorOnDesktop
{
protected:
    // The components below the editor that run a timer of their own, and how
    // many frame callbacks run.
    std::set<juce::Component*> timerOwners() const
    {
        std::set<juce::Component*> owners;
        for (const auto& a : activityBelow(*editor))
            if (a.timersRunning > 0)
                owners.insert(a.component);
        return owners;
    }
    int frameCallbacks() const
    {
        int n = 0;
        for (const auto& a : activityBelow(*editor))
            n += a.frameCallback ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(HiddenEditorTimers, AHiddenWindowStopsTheEditorsTimersAndShowingItStartsThemAgain)
{
    for (const auto page : {QXVMainPage::Play, QXVMainPage::Engine})
    {
        SCOPED_TRACE(static_cast<int>(page));
        editor->getMainView()->showView(page);
        runMessageLoopFor(300);
        const auto shown = timerOwners();
        // The keyboard's poll of held notes and the top bar's status polls, at least.
        ASSERT_GE(shown.size(), 2u);
        ASSERT_GT(frameCallbacks(), 0);

        std::optional<bool> viewable = false;
        QXVEditorBase::setViewableProbeForTesting([&](const QXVEditorBase&) { return viewable; });
        const bool stopped = dispatchUntil([&] { return timerOwners().empty(); }, 2000);
        const auto left = timerOwners();
        ASSERT_TRUE(stopped) << left.size() << " components run timers; the first "
                             << (left.empty() ? std::string() : describeComponent(**left.begin()));
        EXPECT_EQ(frameCallbacks(), 0);
        EXPECT_FALSE(editor->getTooltipWindow().isPolling());
        runMessageLoopFor(300);
        EXPECT_TRUE(timerOwners().empty()) << "nothing starts again while hidden";

        viewable = true;
        ASSERT_TRUE(dispatchUntil([&] { return timerOwners() == shown; }, 2000))
            << timerOwners().size() << " of " << shown.size() << " run again";
        EXPECT_GT(frameCallbacks(), 0);
        QXVEditorBase::setViewableProbeForTesting({});
    }
}
