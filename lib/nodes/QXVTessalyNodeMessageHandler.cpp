#include "QXVTessalyNodeMessageHandler.h"

#include "constants/QXVMessageNames.h"

QXVTessalyNode_MessageHandler::QXVTessalyNode_MessageHandler(QXVProcessorInterface* processor,
                                                             QXVTessalyNode* owner)
    : QXVMessageListener(processor), QXVProcessorAccess(processor), node(owner)
{
    for (const auto& name : messageNames())
        listenForMessage(name);
}

QXVTessalyNode_MessageHandler::~QXVTessalyNode_MessageHandler()
{
    unlistenAll();
}

const juce::StringArray& QXVTessalyNode_MessageHandler::messageNames()
{
    namespace names = QXVMessageNames;
    static const juce::StringArray list{
        names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR,
        names::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER,
        names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1,
        names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2,
        names::BROWSER_DISPATCH_GLOBAL_PRESET,
        names::PRESET_DISPATCH_SAMPLE_TO_GRANULAR,
        names::PRESET_DISPATCH_SAMPLE_TO_SAMPLER,
        names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_1,
        names::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_2,
        names::CONTENT_DOWNLOAD_FAILED,
        names::CONTENT_REMOVED_FROM_LIBRARY,
        names::PACK_REMOVED_FROM_LIBRARY,
        names::PERFORM_PRESET_LOAD_STATE_VALIDATIONS,
        names::FACTORY_CONTENT_FOLDER_LOCATED,
    };
    return list;
}

void QXVTessalyNode_MessageHandler::handleMessage(const QXVMessage*)
{
    received.fetch_add(1, std::memory_order_relaxed);
}
