/*
 * Places two account views edge to edge, one with the credits from buildCreditsList() and one with
 * a long list from the test fixtures. Both use the same processor and logo. The opening message is
 * posted once, after both views have been built, sized and shown.
 */
#include "ShellSheets.h"

#include "GallerySheets.h"
#include "constants/QXVMessageNames.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"
#include "support/CreditsFixtures.h"
#include "ui/instrument/QXVAccountView.h"

#include <QXVBinaryData.h>

namespace tessaly::gallery
{
namespace
{
constexpr int viewWidth = 440;
constexpr int viewHeight = 440;
} // namespace

AccountViewSheet::AccountViewSheet(QXVProcessorInterface* processorInterface)
{
    QXVCredits::CreditsList credits;
    QXVCredits::buildCreditsList(credits);
    product = std::make_unique<QXVAccountView>(processorInterface, QXVViewSizeDefines::Large, credits,
                                               QXVBinaryData::Tessaly_Logo_No_Icon_svg,
                                               QXVBinaryData::Tessaly_Logo_No_Icon_svgSize);
    longList = std::make_unique<QXVAccountView>(
        processorInterface, QXVViewSizeDefines::Large, tessaly::test::sixtyCreditNames(),
        QXVBinaryData::Tessaly_Logo_No_Icon_svg, QXVBinaryData::Tessaly_Logo_No_Icon_svgSize);
    product->setBounds(0, 0, viewWidth, viewHeight);
    longList->setBounds(viewWidth, 0, viewWidth, viewHeight);
    addAndMakeVisible(*product);
    addAndMakeVisible(*longList);
    // There is no margin, so the sheet is 880 by 440 and the views cover it fully.
    setSize(2 * viewWidth, viewHeight);
    // As the main view opens it: the version row is read then.
    processorInterface->getMessageManager()->postMessage(QXVMessageNames::OPEN_ACCOUNT_VIEW, {}, {}, {}, {});
}

// Defined here because the header only forward-declares the view, and deleting it through
// unique_ptr needs the complete type.
AccountViewSheet::~AccountViewSheet() = default;

void AccountViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
