// A full repaint of the open editor on each page draws from what the first
// one cached: no shadow renders its layers again, no plate is resampled, no
// buffered control redraws, and the covered shadows leave their inside out.
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/ScopedTestFolders.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVComponentShadow.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVShadowCover.h"

#include <map>
#include <typeinfo>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
bool visibleWithin(const juce::Component* c, const juce::Component* top)
{
    for (; c != nullptr && c != top; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return c == top;
}

struct Counts
{
    std::map<const QXVShadowRenderer*, int> renders;
    std::map<juce::Component*, int> redraws;
    int plateBuilds = 0;
};

Counts countsOf(juce::Component& editor, QXVTessalyMainView& main)
{
    Counts counts;
    for (auto* c : collectDescendants(editor))
    {
        if (auto* shadow = dynamic_cast<QXVComponentShadow*>(c))
            counts.renders[&shadow->getRenderer()] = shadow->getRenderer().getRenderCount();
        if (auto* cached = dynamic_cast<QXVCachedComponent*>(c->getCachedComponentImage()))
            counts.redraws[c] = cached->getBufferRedrawCount();
    }
    counts.plateBuilds = main.getBackground().getBuildCount();
    return counts;
}
} // namespace

TEST(EditorRepaint, RepeatedFullRepaintsDrawFromTheCachesOnEveryPage)
{
    tessaly::test::ScopedTestFolders folders;
    Instance instance;
    auto& editor = instance.openEditor();
    auto& main = *editor.getMainView();
    for (int page = 0; page < 4; ++page)
    {
        SCOPED_TRACE(page);
        instance.processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, page, {}, {}, {});
        ASSERT_TRUE(
            dispatchUntil([&] { return main.getPages()[static_cast<size_t>(page)]->isVisible(); }, 3000));
        runMessageLoopFor(30);
        for (const float scale : {1.0f, 2.0f})
        {
            // The first paint at another scale draws the buffered controls
            // straight (a zoom may be under way); the second fills the caches.
            snapshotOf(editor, scale);
            snapshotOf(editor, scale);
            const auto before = countsOf(editor, main);
            snapshotOf(editor, scale);
            snapshotOf(editor, scale);
            const auto after = countsOf(editor, main);
            EXPECT_EQ(after.plateBuilds, before.plateBuilds) << "scale " << scale;
            for (const auto& [renderer, renders] : after.renders)
                EXPECT_EQ(renders, before.renders.at(renderer))
                    << "scale " << scale << ": a shadow rendered again";
            for (const auto& [owner, redraws] : after.redraws)
                EXPECT_EQ(redraws, before.redraws.at(owner))
                    << "scale " << scale << ": " << typeid(*owner).name() << " redrew";
        }

        // The big opaque panels' shadows leave their covered inside out.
        int leftOut = 0;
        for (auto* c : collectDescendants(editor))
            if (auto* shadow = dynamic_cast<QXVComponentShadow*>(c))
                if (visibleWithin(shadow, &editor) && shadow->isDrawingEnabled() &&
                    shadow->getTarget() != nullptr &&
                    !QXVShadowCover::getCoveredArea(*shadow->getTarget()).isEmpty() &&
                    !shadow->getRenderer().getInterior().isEmpty())
                    ++leftOut;
        if (page != 3)
        {
            EXPECT_GT(leftOut, 0);
        }
    }
}
