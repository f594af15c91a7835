#pragma once
// The list classes of scripts: TList (a list of script values) and TStrings / TStringList over
// the program's StringList. One script class serves an owned list (TStringList.Create), a
// list the program lends (a host's Lines, a list handed to a script) and a live view that a
// window library supplies for a control's lines (a subclass that reads its control in List()
// and writes it back in Changed()).
#include "StringList.h"
#include "Variant.h"

#include <QObject>
#include <memory>
#include <vector>

class ScriptScope;

class ScriptStrings : public QObject
{
public:
    // An owned, empty list.
    ScriptStrings();
    // A lent list; the program keeps it alive longer than this object.
    explicit ScriptStrings(StringList *lent, QObject *parent = nullptr);
    ~ScriptStrings() override;

    virtual StringList &List();
    // Called after every change made through the script.
    virtual void Changed() {}

    int UpdateCount = 0;

private:
    std::unique_ptr<StringList> FOwned;
    StringList *FList;
};

// The script object of a list the program lends to this host (one per list and host, freed with
// the host; the script's Free leaves it).
Variant ScriptStringsValue(QObject *host, StringList *list);
// Keeps a script value beside line i of the list (what Objects[i] := value does).
void ScriptSetLineObject(StringList &list, int i, const Variant &value);
// The list behind a script value (TStrings or TStringList), nullptr for nil; another class raises.
ScriptStrings *ScriptStringsOf(const Variant &value);

// The values of a script TList (or a class made from it), nullptr for another object.
std::vector<Variant> *ScriptListItems(QObject *list);

void RegisterScriptListClasses(ScriptScope &scope);
