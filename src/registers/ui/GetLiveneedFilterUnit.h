#pragma once
// "Фильтр по условию": the dates of the incoming documents (either may stay empty) and the
// incoming document reasons, for marking report rows by condition.
#include "DateTime.h"

#include <QDialog>
#include <QList>
#include <functional>

class CheckTreeView;
class DateEdit;
class TTreeViewHelper;

class TGetLiveneedFilterForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetLiveneedFilterForm(QWidget *parent = nullptr);
    ~TGetLiveneedFilterForm() override;
    DateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    CheckTreeView *ListReasons = nullptr;
    QList<qint64> CheckedReasons() const;
    static std::function<int(TGetLiveneedFilterForm *)> ExecHook;
    int Run() { return ExecHook ? ExecHook(this) : exec(); }

private:
    TTreeViewHelper *FReasons = nullptr;
};
