/*
 * Looks up a list of SGTINs in the public MDLP register and shows the found rows in a grid, the
 * codes that were not found in a box below it, and the unprocessed answer on a second tab. A
 * refresh checks the typed text, detaches the grid, refills CDS and Failed, and attaches the grid
 * again if there is a table to show. The grid's popup menu passes the SSCC of the current row on
 * to the public SSCC window, under the same organisation.
 */
#include "MDLPQuerySGTINPublicUnit.h"

#include "DataSource.h"
#include "MDLPLookups.h"
#include "MDLPQuerySSCCPublicUnit.h"
#include "MDLPRegisters.h"
#include "MarksListForm.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TMDLPQuerySGTINPublicForm::TMDLPQuerySGTINPublicForm(QWidget *parent)
    : TMDLPLookupForm(QStringLiteral("Поиск SGTIN в МДЛП по общедоступному реестру"), QStringLiteral("-введите SGTIN (через запятую)"),
                      QStringLiteral("- наша организация"), parent)
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    TabAnswer = new QWidget;
    TabAnswer->setObjectName(QStringLiteral("TabAnswer"));
    auto *l = new QVBoxLayout(TabAnswer);
    l->setContentsMargins(0, 0, 0, 0);
    Grid = AddGrid(TabAnswer, "Grid", CDS, FDS);
    l->addWidget(Grid, 1);
    MemoNotFound = new QPlainTextEdit(TabAnswer);
    MemoNotFound->setObjectName(QStringLiteral("MemoNotFound"));
    MemoNotFound->setReadOnly(true);
    MemoNotFound->setMaximumHeight(80);
    MemoNotFound->setVisible(false);
    l->addWidget(MemoNotFound);
    TabRaw = new QWidget;
    TabRaw->setObjectName(QStringLiteral("TabRaw"));
    auto *r = new QVBoxLayout(TabRaw);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(MemoRaw = AddRawText(TabRaw));
    PageControl->addTab(TabAnswer, QStringLiteral("Ответ"));
    PageControl->addTab(TabRaw, QStringLiteral("Ответ (исходные данные)"));
    FLayout->addWidget(PageControl, 1);
    auto *popup = new QMenu(Grid);
    NSSCCPublic = AddItem(popup, "NSSCCPublic", QStringLiteral("Поиск SSCC в общедоступом реестре"));
    Grid->SetPopupMenu(popup);
    // CDS is closed until a query has succeeded in opening it, so the menu item does nothing on an
    // empty form. A row without an SSCC gives a hint instead of an empty query.
    connect(NSSCCPublic, &QAction::triggered, this, [this] {
        if (!CDS.Active() || CDS.IsEmpty())
            return;
        const QString sscc = MarksCell(CDS, QStringLiteral("sscc"));
        if (sscc.isEmpty())
            CreateHintW(QStringLiteral("SSCC не указан в выбранной позиции"));
        else
            ShowMDLPQuerySSCCPublicForm(sscc, OrgID());
    });
}

TMDLPQuerySGTINPublicForm::~TMDLPQuerySGTINPublicForm()
{
    // CDS is a member and is destroyed before the base class deletes the child widgets. The grid
    // therefore outlives it and must be detached from it here.
    CDS.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

void TMDLPQuerySGTINPublicForm::ActionRefreshExecute()
{
    const QString warning = MDLPCheckSGTINInput(EditCode->text());
    if (!warning.isEmpty()) {
        CreateHintW(warning);
        return;
    }
    // The grid is detached while CDS is closed and refilled. The matching attach after the
    // handlers also runs when the query was stopped or failed.
    FDS->SetDataSet(nullptr);
    try {
        TMyWait wait(QStringLiteral("Идет запрос данных в МДЛП"), this, this, true, true);
        wait.SHOW();
        Failed.Close();
        CDS.Close();
        QString raw;
        MDLPGetSGTINSPublic(MDLPSplitSGTINs(EditCode->text()), &CDS, &wait, &raw, &Failed, OrgID());
        MemoRaw->setPlainText(raw);
        if (CDS.Active())
            CDS.First();
        QStringList missing;
        // Collects the codes from Failed. With an empty list the box is hidden again, so nothing
        // from the previous query stays on screen.
        if (Failed.Active())
            for (Failed.First(); !Failed.Eof(); Failed.Next())
                missing << Failed.FieldByName(QStringLiteral("sgtin"))->AsString();
        MemoNotFound->setPlainText(MDLPNotFoundText(missing));
        MemoNotFound->setVisible(!missing.isEmpty());
    } catch (const EAbort &) {
        CreateHintW(QStringLiteral("Операция остановлена пользователем"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при поиске по SGTIN в МДЛП"));
    }
    // A query that broke off before opening CDS leaves the grid without data instead of showing
    // the previous answer.
    FDS->SetDataSet(CDS.Active() ? &CDS : nullptr);
    if (isVisible() && CDS.Active())
        Grid->setFocus();
}

void ShowMDLPQuerySGTINPublicForm(const QString &Text, qint64 IdOrg)
{
    ShowMDLPLookupForm(QStringLiteral("TMDLPQuerySGTINPublicForm"), Text, IdOrg);
}
