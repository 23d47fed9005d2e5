#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

// Sub-presets: the saved state of one module (an effect, a modulator, the
// chord generator, a drawn curve), or of the whole rack when the caller builds
// its own tree. They are XML files in "SubPresets" / folder name / some
// folder, the user's own in the folder "User". The kind is the text that the
// saved and loaded messages carry, by which their listeners know their own.
//
// A module's tree: root = the node's class name, "Meta" (PRODUCT_ID and
// VERSION) first, "Node_Properties" (the node state without "Bypassed" and
// without its routings' five settings) and "Parameters" (the module's values).
//
// Message thread. Files are outside input: read through the safe XML entry
// (at most 16 MiB), written to a temporary file renamed into place.
class QXVSubPresetActions : public QXVProcessorAccess
{
public:
    // Applies a sub-preset tree; false when the tree is not for it (nothing changed).
    using LoadFunction = std::function<bool(const juce::ValueTree& subPreset)>;

    explicit QXVSubPresetActions(QXVProcessorInterface* processorInterface);
    ~QXVSubPresetActions() override;

    // Checks the target (a file in "SubPresets" / folder name / some folder,
    // write access, a name, no forbidden character: the first failure raises
    // its issue) and writes the tree, "Meta" set and moved first. False, with
    // the old file left as it was, when anything failed.
    bool saveSubPreset(juce::ValueTree& tree, const juce::File& file, const juce::String& kind);

    // Reads the file and, when it parsed, hands its tree to the load function
    // (inside the output fade when withFade). True when the function took it.
    bool loadSubPreset(const juce::File& file, const LoadFunction& load, const juce::String& kind,
                       bool withFade);
    // The file after (+1) or before (-1) the one named heldName, wrapping
    // around; the first one when heldName names none.
    bool loadAdjacentSubPreset(const juce::String& folderName, const juce::String& heldName,
                               const LoadFunction& load, const juce::String& kind, int step);
    // A random file other than the user's "Default" and the one the module
    // holds (its "SubPresetName"; none for a negative module number).
    bool loadRandomSubPreset(const juce::String& folderName, const LoadFunction& load,
                             const juce::String& kind, int moduleNumber);

    // Applies a module tree to the module's node and parameters: refuses a
    // root other than the node's class name; keeps the node's "Bypassed" and
    // its routings' amount, polarity and depth range; a tree without
    // "Node_Properties" keeps the node state; locked properties survive.
    virtual LoadFunction getStandardSubPresetLoadFunction(int moduleNumber);

    // A module tree kept under another root name (the "Node_Settings" of a
    // rack preset's slot) named after the class of the module's node again, as
    // the standard load function takes it. Invalid when nothing was kept or the
    // module has no node.
    juce::ValueTree asModuleSubPresetTree(const juce::ValueTree& kept, int moduleNumber) const;

    // Replaces output by the module's sub-preset tree and stores the name as
    // the node's "SubPresetName".
    void createSubPresetState(juce::ValueTree& output, int moduleNumber, const juce::String& name);
    // The same, returned.
    virtual juce::ValueTree createSubPresetTree(int moduleNumber, const juce::String& name);

    // The menu of a folder name under the button: its top-level files, a
    // sub-menu per folder, "Show user folder" when there is a user folder.
    // Shown without a modal loop; choosing a file loads it with the fade.
    void showSubPresetMenu(const juce::String& folderName, LoadFunction load, juce::Button* button);
    // The menu itself, with the file of each item ID and the ID of "Show user
    // folder" (0 when there is none).
    juce::PopupMenu buildSubPresetMenu(const juce::String& folderName, const juce::String& buttonText,
                                       std::map<int, juce::String>& filesById, int& showUserFolderId);
    // Carries out a menu choice (0: dismissed).
    void handleSubPresetMenuResult(int result, const juce::String& folderName, const LoadFunction& load,
                                   const std::map<int, juce::String>& filesById, int showUserFolderId);

    // The entry of a file: its name in title case, ticked when it is the button's text.
    static juce::PopupMenu::Item makeSubPresetEntry(int itemId, const juce::String& filePath,
                                                    const juce::String& buttonText);
    // Whether a folder of the list (full paths) is named "User" (any case).
    static bool hasUserFolder(const juce::StringArray& folders);
    // Shows every user folder of the list in the desktop's file browser.
    static void revealUserFolder(const juce::StringArray& folders);

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVSubPresetActions)
};

// The direct sub-folders of "SubPresets" / folder name, by name (natural
// order); hidden ones and links left out.
juce::StringArray listSubPresetFolders(const juce::String& folderName);
// The ".xml" files of every folder at any depth below "SubPresets" / folder
// name, folder by folder in name order, each folder's files in name order;
// files directly in the folder name's folder, hidden files and links are
// left out.
juce::StringArray listSubPresetFiles(const juce::String& folderName);
