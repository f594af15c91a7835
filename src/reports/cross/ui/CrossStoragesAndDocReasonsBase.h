#pragma once
// The storages-and-reasons cross report, shared by the receipts and issues twins: rows are
// storages (optionally storage and document date), columns the document reasons, the cell the
// chosen price of the documents; a total per row, a totals grid, the order by storage or by
// total, printing and the user scripts of the database-wide settings.
#include "CrossReportFormUnit.h"

class QMenu;

class TCrossStoragesAndDocReasonsBase : public TCrossReportForm
{
    Q_OBJECT
public:
    // Runs the chosen script command over the result (open or not).
    void ScriptActionExecute(QAction *Sender);

    QToolButton *BtnScript = nullptr;
    QMenu *pmScripts = nullptr;
    QObject *ActionList1 = nullptr;
    QComboBox *EditPrices = nullptr, *EditDetail = nullptr, *EditOrder = nullptr;

protected:
    TCrossStoragesAndDocReasonsBase(QWidget *parent, const QString &Caption, TCrossDirection Dir, const QString &PrintGroup,
                                    const QString &ScriptsSection);
    TDBThread *CreateThread() override;
    void BuildCrossQuery(TDBThread *Thread) override;
    void ApplySort() override;
    void ReadSettings() override;

private:
    TCrossDirection FDir;
    QString FScriptsSection;
};
