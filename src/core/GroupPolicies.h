#pragma once
// One group's rights rules as committed when read, for a caller that may not decide from the
// current-user object's cached copies (FBUserProgram.h): a request of the HTTP JSON service
// runs on a thread and an attachment of its own, and a rule an administrator has just ticked on
// another workstation counts at its next call. The decision itself is PolicyAllowed's, the one
// the windows ask through CheckPolicy.
#include <QString>

#include <map>

namespace fb {
class Transaction;
}

struct TGroupPolicies
{
    qint64 Group = 0;
    bool Found = false;    // the group exists
    bool Admins = false;
    bool Disabled = false;
    std::map<QString, bool> Rules; // upper-cased key -> enabled
};

// Reads the group's row and its rules on the transaction (group 0: nothing to read).
TGroupPolicies ReadGroupPolicies(fb::Transaction *tr, qint64 Group);
// The decision of PolicyAllowed (Name, Group), from the rules read by ReadGroupPolicies.
bool PolicyAllowed(const QString &Name, const TGroupPolicies &Group);
