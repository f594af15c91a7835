#include "CompHelpersUi.h"

QWidget *FindControlWithHelper(QWidget *Sender, const QString &pName, bool CompareValue, qint64 pValue)
{
    if (!Sender)
        return nullptr;
    for (QWidget *child : Sender->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (TCompHelperInt64::HasHelper(child, pName, CompareValue, pValue))
            return child;
        if (QWidget *found = FindControlWithHelper(child, pName, CompareValue, pValue))
            return found;
    }
    return nullptr;
}

void BeepBySoundIndex(int)
{
    QApplication::beep();
}
