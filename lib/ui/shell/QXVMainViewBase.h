#pragma once

#include "ui/instrument/QXVAccountView.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/instrument/QXVCredits.h"
#include "ui/toolkit/QXVComponent.h"

#include <vector>

// The base of the editor's main view: it owns the floating panels every
// product has (the account view with the credits and the notices' pop-up),
// keeps them above all other children and as large as the view, opens and
// closes the account view on the bus and starts the walkthrough on request.
// Laid out at the design size; message thread only.
class QXVMainViewBase : public QXVComponent
{
public:
    // The header image's bytes must outlive the view (embedded resources do).
    QXVMainViewBase(QXVProcessorInterface* processorInterface, const void* headerImageData,
                    size_t headerImageSize, const QXVCredits::CreditsList& credits);
    ~QXVMainViewBase() override;

    // A derived view that overrides these calls them first.
    void handleMessage(const QXVMessage* message) override;
    void resized() override;

    // Posts HIDE_ALL_FLOATING_PANELS (four empty values) on the bus.
    static void _hideAllFloatingPanels(QXVProcessorInterface* processorInterface);

    QXVAccountView& getAccountView() noexcept { return accountView; }
    QXVActionableIssueView& getActionableIssueView() noexcept { return actionableIssueView; }
    const std::vector<QXVFloatingPanelBase*>& getFloatingPanels() const noexcept { return floatingPanels; }

protected:
    // Puts each floating panel, in list order, back on top of the children,
    // keeping its visibility. A derived view calls it again once it has
    // added its own children.
    void bringFloatingPanelsToFront();

private:
    QXVAccountView accountView;
    QXVActionableIssueView actionableIssueView;
    std::vector<QXVFloatingPanelBase*> floatingPanels; // lowest first

    JUCE_DECLARE_NON_COPYABLE(QXVMainViewBase)
};
