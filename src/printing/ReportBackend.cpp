/*
 * Keeps one shared back end per report kind in a map that lives in the service registry and is
 * created on first use; registering and finding both fetch it through backends() and then take its
 * own Lock.
 */
#include "ReportBackend.h"

#include "ServiceRegistry.h"

#include <map>
#include <mutex>

namespace {
// The service of the registry that holds the back ends by kind.
class ReportBackends
{
public:
    std::mutex Lock;
    std::map<int, std::shared_ptr<IReportBackend>> Items;
};

std::shared_ptr<ReportBackends> backends()
{
    static std::mutex lock;
    std::lock_guard g(lock);
    auto s = GetService<ReportBackends>();
    // Checking and registering under one lock keeps two first callers from each making a map.
    if (!s) {
        s = std::make_shared<ReportBackends>();
        RegisterService<ReportBackends>(s);
    }
    return s;
}
} // namespace

void RegisterReportBackend(TReportTypes kind, std::shared_ptr<IReportBackend> backend)
{
    auto s = backends();
    std::lock_guard g(s->Lock);
    if (backend)
        s->Items[int(kind)] = std::move(backend);
    else
        s->Items.erase(int(kind));
}

std::shared_ptr<IReportBackend> FindReportBackend(TReportTypes kind)
{
    auto s = backends();
    std::lock_guard g(s->Lock);
    auto it = s->Items.find(int(kind));
    // The returned copy keeps the back end alive even if it is replaced during a run.
    return it == s->Items.end() ? nullptr : it->second;
}
