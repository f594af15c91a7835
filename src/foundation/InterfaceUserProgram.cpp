#include "InterfaceUserProgram.h"

#include "ServiceRegistry.h"

#include <QObject>

std::shared_ptr<IInterfaceUserProgram> GetUserProgramInterface(QObject *component)
{
    if (component) {
        if (auto *i = dynamic_cast<IInterfaceUserProgram *>(component))
            return std::shared_ptr<IInterfaceUserProgram>(i, [](IInterfaceUserProgram *) {});
        return nullptr;
    }
    return GetService<IInterfaceUserProgram>();
}
