#pragma once
// The process-wide table of services, looked up by the interface they implement.
// Registering a service replaces the previous one of that interface (a minimal implementation
// is registered early and replaced by the real one later). Safe to read from any thread.
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

class ServiceRegistry
{
public:
    static ServiceRegistry &instance();

    // Registers (or replaces) the service of interface I; a null pointer removes it.
    template <class I>
    void Register(std::shared_ptr<I> service)
    {
        std::unique_lock lock(FLock);
        if (service)
            FServices[std::type_index(typeid(I))] = std::shared_ptr<void>(service, service.get());
        else
            FServices.erase(std::type_index(typeid(I)));
    }

    // Registers a service whose lifetime its owner keeps; the owner unregisters it before it dies.
    template <class I>
    void RegisterUnowned(I *service)
    {
        Register<I>(std::shared_ptr<I>(service, [](I *) {}));
    }

    template <class I>
    void Unregister() { Register<I>(std::shared_ptr<I>()); }

    // The service of interface I, or null when none is registered.
    template <class I>
    std::shared_ptr<I> Get() const
    {
        std::shared_lock lock(FLock);
        auto it = FServices.find(std::type_index(typeid(I)));
        if (it == FServices.end())
            return nullptr;
        return std::static_pointer_cast<I>(it->second);
    }

    template <class I>
    bool Has() const { return Get<I>() != nullptr; }

private:
    ServiceRegistry() = default;
    mutable std::shared_mutex FLock;
    std::unordered_map<std::type_index, std::shared_ptr<void>> FServices;
};

template <class I>
std::shared_ptr<I> GetService() { return ServiceRegistry::instance().Get<I>(); }

template <class I>
void RegisterService(std::shared_ptr<I> service) { ServiceRegistry::instance().Register<I>(std::move(service)); }
