#include "UiPort.h"

#include "RecordingUiPort.h"

namespace {
std::shared_ptr<IUiPort> &installedPort()
{
    static std::shared_ptr<IUiPort> port;
    return port;
}
} // namespace

IUiPort &UiPort()
{
    auto &p = installedPort();
    if (!p)
        p = std::make_shared<TRecordingUiPort>();
    return *p;
}

std::shared_ptr<IUiPort> SetUiPort(std::shared_ptr<IUiPort> port)
{
    auto previous = std::move(installedPort());
    installedPort() = std::move(port);
    return previous;
}
