#pragma once
// "Выбор складов": the copy kind ("Копировать все", "Только группы", "Только индивидуальные
// коды", kept under "copytypes") and a check tree of storages whose column widths come back
// from the last use. The caller reads the checked storages after "Принять".
#include "AssortPlans.h"

#include <QDialog>
#include <QList>

class CheckTreeView;
class QComboBox;
class TTreeViewHelperStorages;

class TGetAssortGroupsStoragesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetAssortGroupsStoragesForm(QWidget *parent = nullptr);
    ~TGetAssortGroupsStoragesForm() override;

    TAssortCopyKind CopyKind() const;
    QList<qint64> CheckedIDs() const;

    QComboBox *EditCopyTypes = nullptr;
    CheckTreeView *ListStorages = nullptr;
    TTreeViewHelperStorages *Helper = nullptr;
};
