/*
 * Checks which view the rack's factory makes for a node type and what state that view is in before
 * it is connected to a module. Types 3 to 12 each give a view of the expected class, and the other
 * numbers tried give null. The remaining tests cover what the factory adds to the flanger, and the
 * option word and preset messages of each view.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/effects/QXVGraddoShifterView.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVNimbrelDelayView.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/effects/QXVPlenthReverbView.h"
#include "ui/effects/QXVQuillaneCompressorView.h"
#include "ui/effects/QXVSarnetFlangerView.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <functional>

using namespace tessaly::test::ui;

namespace
{
// One processor for the suite: the factory and the constructions only read it.
class EffectViewFactory : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { instance = new Instance(); }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    static Instance* instance;
};
Instance* EffectViewFactory::instance = nullptr;

// Works on the base pointer so that each instantiation has the same signature and fits into the
// table of checks below. A null view gives false.
template <typename View> bool isA(const QXVEffectPanelBase* view)
{
    return dynamic_cast<const View*>(view) != nullptr;
}
} // namespace

TEST_F(EffectViewFactory, EachEffectTypeGivesItsViewAndNothingElseGivesOne)
{
    const std::vector<std::pair<int, std::function<bool(const QXVEffectPanelBase*)>>> cases{
        {3, isA<QXVPlenthReverbView>},  {4, isA<QXVTarvoChorusView>},
        {5, isA<QXVSarnetFlangerView>}, {6, isA<QXVMultiJorvinDistortionView>},
        {7, isA<QXVPardunePhaserView>}, {8, isA<QXVNimbrelDelayView>},
        {9, isA<QXVGraddoShifterView>}, {10, isA<QXVQuillaneCompressorView>},
        {11, isA<QXVVelkorEQView>},     {12, isA<QXVDorrelFilterView>},
    };
    for (const auto& [type, check] : cases)
    {
        auto view = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), type);
        // An assertion, because the lines below dereference the view.
        ASSERT_NE(view, nullptr) << type;
        EXPECT_TRUE(check(view.get())) << type;
        // Unbound until the rack stores a module and connects it.
        EXPECT_EQ(view->nodeId, -1) << type;
        EXPECT_FALSE(view->getEffectName().isEmpty()) << type;
        EXPECT_TRUE(view->getBackplate().getPicture().isValid()) << type;
    }
    // 2 and 13 are the direct neighbours of the valid range; the others lie further out on both
    // sides.
    for (int type : {-1, 0, 1, 2, 13, 14, 26, 1000})
        EXPECT_EQ(QXVTessalyEffectPanel::_createEffectPanelForType(pi(), type), nullptr) << type;
}

TEST_F(EffectViewFactory, TheFlangerFollowsTheManipulatorsScale)
{
    auto view = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), 5);
    auto* flanger = dynamic_cast<QXVSarnetFlangerView*>(view.get());
    ASSERT_NE(flanger, nullptr);
    // These three values come from the factory, not from the constructor, as the view built
    // directly below shows.
    EXPECT_EQ(flanger->scaleModuleNumber, 51);
    EXPECT_EQ(flanger->scaleRootProperty.toString(), "ScaleRoot");
    EXPECT_EQ(flanger->scaleTypeProperty.toString(), "ScaleType");

    // Built alone, the flanger has no scale source yet.
    QXVSarnetFlangerView bare(pi(), QXVEffectPanelType::standard);
    EXPECT_EQ(bare.scaleModuleNumber, -1);
    // A default-constructed Identifier is invalid, which is how an unset scale source can be told
    // from a set one.
    EXPECT_FALSE(bare.scaleRootProperty.isValid());
    EXPECT_FALSE(bare.scaleTypeProperty.isValid());
}

TEST_F(EffectViewFactory, OptionWordsAndPresetMessages)
{
    // type, option word, whether the view listens for the two preset messages
    const std::vector<std::tuple<int, int, bool>> cases{
        {3, 0x0101, false}, {4, 0x0101, true},  {5, 0x0100, false}, {6, 0x0000, true},  {7, 0x0100, true},
        {8, 0x0101, false}, {9, 0x0101, false}, {10, 0x0000, true}, {11, 0x0000, true}, {12, 0x0000, true},
    };
    for (const auto& [type, word, listens] : cases)
    {
        auto view = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), type);
        ASSERT_NE(view, nullptr);
        // Compared for all ten types, before the views that don't listen are skipped.
        EXPECT_EQ(view->getOptionWord(), word) << type;
        if (!listens)
            continue;
        const auto& names = view->getListenedNames();
        // The size is asserted first because the names are then read by index. Their order counts
        // as well: the full preset's message comes before the sub-preset's.
        ASSERT_EQ(names.size(), 2) << type;
        EXPECT_EQ(names[0], QXVMessageNames::PRESET_LOAD_FINISHED) << type;
        EXPECT_EQ(names[1], QXVMessageNames::SUB_PRESET_LOAD_FINISHED) << type;
    }
}
