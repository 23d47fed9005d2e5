#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace QXVIssues
{
// An icon: SVG text and its length in bytes.
struct Icon
{
    const char* svg = nullptr;
    size_t size = 0;
};

Icon warningTriangleIcon();
Icon bellIcon();

// A user-facing issue: a title, texts, an icon and one button per answer.
class IssueBase : public QXVProcessorAccess
{
public:
    struct ButtonDescription
    {
        juce::String label;
        std::function<bool()> action; // true when the issue is settled
    };

    explicit IssueBase(QXVProcessorInterface* processorInterface) : QXVProcessorAccess(processorInterface) {}
    ~IssueBase() override = default;

    virtual std::vector<ButtonDescription> getButtonDescriptions() = 0;
    virtual juce::String getTitle() = 0;
    virtual juce::String getDescription() { return {}; }
    virtual juce::String getQuestion() { return "What would you like to do?"; }
    virtual std::string getUniqueIdentifier() { return (getTitle() + getDescription()).toStdString(); }
    virtual Icon getIcon() { return warningTriangleIcon(); }
    virtual bool shouldShowAsPopup() { return false; }
    virtual bool shouldNotify() { return true; }
    virtual bool shouldShowChangelog() { return false; }

    juce::String dispatchMessage;
    juce::uint64 identityHash = 0;
};

// A plain notification with a title, a message and a detail text.
class Notification : public IssueBase
{
public:
    explicit Notification(QXVProcessorInterface* processorInterface) : IssueBase(processorInterface) {}

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return title; }
    juce::String getDescription() override { return message; }
    Icon getIcon() override { return icon; }

    Icon icon = warningTriangleIcon();
    juce::String title, message, detail;
};

// Raised at start when the maker's support folder cannot be created.
class NoDiskAccess : public IssueBase
{
public:
    explicit NoDiskAccess(QXVProcessorInterface* processorInterface) : IssueBase(processorInterface) {}

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Missing support directory"; }
    juce::String getDescription() override { return "The required support directory is unavailable."; }
    juce::String getQuestion() override { return "Please quit and re-install the plugin."; }
    std::string getUniqueIdentifier() override { return "NO_DISK_ACCESS"; }
    bool shouldShowAsPopup() override { return true; }

    // The account page of the maker's web site, where the installer is offered;
    // TESSALY_INSTALLER_URL replaces it.
    static juce::String installerDownloadUrl();
};
} // namespace QXVIssues
