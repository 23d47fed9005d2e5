#pragma once

#include "core/QXVFileChoosers.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaly::test::ui
{
// Stands in for the file chooser while it lives: records what each chooser
// asked for and keeps its answer for the test to give later, as a real dialog
// answers after the opening call returned.
struct FileChooserHook
{
    FileChooserHook()
    {
        previous = QXVFileChoosers::setFileChooserForTesting(
            [this](const QXVFileChoosers::Request& request, QXVFileChoosers::Chosen chosen)
            {
                requests.push_back(request);
                pending.push_back(std::move(chosen));
            });
    }
    ~FileChooserHook() { QXVFileChoosers::setFileChooserForTesting(std::move(previous)); }
    FileChooserHook(const FileChooserHook&) = delete;
    FileChooserHook& operator=(const FileChooserHook&) = delete;

    // Answers the last chooser with the file (the empty file: cancelled).
    void answer(const juce::File& file)
    {
        ASSERT_FALSE(pending.empty());
        auto chosen = std::move(pending.back());
        pending.pop_back();
        chosen(file);
    }

    std::vector<QXVFileChoosers::Request> requests;
    std::vector<QXVFileChoosers::Chosen> pending;
    QXVFileChoosers::Hook previous;
};

// The same for the choosers of several files or folders.
struct MultiFileChooserHook
{
    MultiFileChooserHook()
    {
        previous = QXVFileChoosers::setMultiFileChooserForTesting(
            [this](const QXVFileChoosers::Request& request, QXVFileChoosers::ChosenMany chosen)
            {
                requests.push_back(request);
                pending.push_back(std::move(chosen));
            });
    }
    ~MultiFileChooserHook() { QXVFileChoosers::setMultiFileChooserForTesting(std::move(previous)); }
    MultiFileChooserHook(const MultiFileChooserHook&) = delete;
    MultiFileChooserHook& operator=(const MultiFileChooserHook&) = delete;

    // Answers the last chooser with the entries (none: cancelled).
    void answer(const juce::Array<juce::File>& files)
    {
        ASSERT_FALSE(pending.empty());
        auto chosen = std::move(pending.back());
        pending.pop_back();
        chosen(files);
    }

    std::vector<QXVFileChoosers::Request> requests;
    std::vector<QXVFileChoosers::ChosenMany> pending;
    QXVFileChoosers::ManyHook previous;
};
} // namespace tessaly::test::ui
