/*
 * Function-local statics build the level keys and the exclusion list on first use; later calls
 * return a reference to the same object.
 */
#include "QXVTopBarConstants.h"

const QXVLevelKeys& levelKeys()
{
    static const QXVLevelKeys keys{"INPUT_AMP_LEFT", "INPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT",
                                   "OUTPUT_AMP_RIGHT"};
    return keys;
}

const juce::StringArray& noUpdateCheckProducts()
{
    // Two editions of one product, then two further products.
    static const juce::StringArray products{"Harlund", "Harlund SE", "Marrowfield", "Ostrel"};
    return products;
}

bool isUpdateCheckedProduct(const juce::String& productName)
{
    for (const auto& product : noUpdateCheckProducts())
        if (product == productName)
            return false;
    return true;
}

void initTopBarConstants()
{
    // Results are discarded: calling each getter is enough to construct its static before other
    // callers need it.
    levelKeys();
    noUpdateCheckProducts();
}
