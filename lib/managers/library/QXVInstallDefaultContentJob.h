#pragma once

#include "managers/requests/QXVRequestBase.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

// Asks the back-end which packs make up the product's factory content:
// GET "/api/v2/products/tessaly/content/factory" with the bearer token. Its
// outcome never changes the connection state.
class QXVFactoryContentRequest : public QXVAuthenticatedRequestBase
{
public:
    explicit QXVFactoryContentRequest(QXVProcessorInterface* processorInterface);
};

// Installs the factory content: one download-all job per pack the back-end
// names, preset packs first, then wavetable packs, then sample packs, and
// waits (pool 0) until they have finished. Known to be offline, it only tells
// the user to go online; while the connection state is not yet known it
// tries, and tells the user when the back-end could not be reached.
class QXVInstallDefaultContentJob : public QXVProcessorAccess, public QXVThreadPoolJobBase
{
public:
    explicit QXVInstallDefaultContentJob(QXVProcessorInterface* processorInterface);
    ~QXVInstallDefaultContentJob() override;

    JobStatus runJob() override;

    bool waitForJobs = true;
    std::vector<std::shared_ptr<QXVThreadPoolJobBase>> startedJobs;
    // The factory list of an earlier successful run of this job object.
    std::optional<nlohmann::json> factoryContent;

private:
    void _notifyOffline();
    template <typename T> void _startJobs(const nlohmann::json& answer, const char* member);
};
