/*
 * Holds the one table behind GetService and RegisterService.
 */
#include "ServiceRegistry.h"

ServiceRegistry &ServiceRegistry::instance()
{
    // Built on first call, thread-safely, even during static initialisation.
    static ServiceRegistry registry;
    return registry;
}
