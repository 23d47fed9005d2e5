// The popups of the effect views' dropdowns: the tall item height where a
// dropdown holds few large entries, the standard one elsewhere.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "nodes/QXVQuillaneCompressorNode.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "nodes/QXVVelkorEQNode.h"
#include "ui/effects/QXVQuillaneCompressorView.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/toolkit/QXVDropdown.h"

#include <functional>

using namespace tessaly::test::ui;

namespace
{
// Asks the dropdown's own look and feel for the popup options and reads the item height from them,
// so no menu has to open and no display is needed. The empty label just fills the second argument.
int popupItemHeightOf(QXVDropdown& dropdown)
{
    auto& box = dropdown.getDropdownBase();
    juce::Label label;
    return box.getLookAndFeel().getOptionsForComboBoxPopupMenu(box, label).getStandardItemHeight();
}
} // namespace

TEST(EffectDropdownPopup, FewLargeEntriesOpenTallItemsAndTheRestStandardOnes)
{
    Instance instance;
    auto* p = instance.processor.get();
    const EffectViewPlacing unconnected{false, false, 0};
    auto chorus = makeEffectView<QXVTarvoChorusView>(p, QXVTarvoChorusNode::nodeTypeNumber, 56, unconnected);
    auto compressor = makeEffectView<QXVQuillaneCompressorView>(p, QXVQuillaneCompressorNode::nodeTypeNumber,
                                                                63, unconnected);
    auto eq = makeEffectView<QXVVelkorEQView>(p, QXVVelkorEQNode::nodeTypeNumber, 59, unconnected);
    ASSERT_TRUE(chorus != nullptr && compressor != nullptr && eq != nullptr);
    // Checked before the table is built, because one of its rows already calls through this
    // pointer.
    ASSERT_NE(eq->gainScaleOption, nullptr);

    // Three dropdowns expect items 36 high. The filter mode row expects 21 and shows that the tall
    // height is not given to every dropdown.
    const struct
    {
        const char* what;
        QXVDropdown* dropdown;
        int height;
    } cases[] = {
        {"chorus voices", chorus->voicesDropdown.get(), 36},
        {"compressor band count", compressor->bandCountDropdown.get(), 36},
        {"EQ gain scale", &eq->gainScaleOption->getDropdown(), 36},
        {"chorus filter mode", chorus->filterModeDropdown.get(), 21},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The table takes the plain pointers as they are, so a missing dropdown stops the test
        // here, with its name in the trace, before it is dereferenced.
        ASSERT_NE(c.dropdown, nullptr);
        EXPECT_EQ(popupItemHeightOf(*c.dropdown), c.height);
    }
}
