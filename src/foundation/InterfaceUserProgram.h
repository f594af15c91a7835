#pragma once
// The current program user as every library sees it: its ID and group, the administrator
// test, the rights check and the registration of rights keys. The current-user object of the
// application core implements it and registers itself in the ServiceRegistry; lower libraries
// find it with GetUserProgramInterface and never name the object's class.
#include <QString>
#include <memory>

class QObject;

class IInterfaceUserProgram
{
public:
    static constexpr const char *IID = "{9C09C18F-F3B3-4667-A8E2-AF603BA2CBB1}";
    virtual ~IInterfaceUserProgram() = default;

    virtual qint64 ID() const = 0;
    // The database account every connection logs in with.
    virtual QString UserName() const = 0;
    virtual bool IsAdmin() const = 0;
    // The user's group ID; 0 when the user has none.
    virtual qint64 UserGroup() const = 0;
    // 0: no group; 1: an administrators group; 2: an ordinary group.
    virtual int UserLevel() const = 0;
    virtual bool CheckPolicyNumber(int Number) = 0;
    virtual bool CheckPolicy(const QString &Name) = 0;
    // Registers a rights key; true.
    virtual bool CreateAccess(const QString &KEYName, const QString &MSG, const QString &Hint, bool Checking,
                              bool DefaultValue, int IndexValue) = 0;
};

// With a component: the interface it implements, or null. Without one: the current-user
// object registered in the ServiceRegistry, or null when none is.
std::shared_ptr<IInterfaceUserProgram> GetUserProgramInterface(QObject *component = nullptr);
