/*
 * Looks up an SGTIN or SSCC at the marking service and shows the answer as a grid and as raw text.
 * ActionRefreshExecute checks the input, runs the query into CDS and fills both tabs. From a row
 * of the grid, the popup menu starts another lookup by its SSCC.
 */
#include "MDLPQuery210SGTINUnit.h"

#include "DataSource.h"
#include "MDLPLookups.h"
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

TMDLPQuery210SGTINForm::TMDLPQuery210SGTINForm(QWidget *parent)
    : TMDLPLookupForm(QStringLiteral("Поиск SGTIN или SSCC в МДЛП"), QStringLiteral("-введите SGTIN или SSCC"),
                      QStringLiteral("- наша организация"), parent)
{
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    TabAnswer = new QWidget;
    TabAnswer->setObjectName(QStringLiteral("TabAnswer"));
    auto *l = new QVBoxLayout(TabAnswer);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Grid = AddGrid(TabAnswer, "Grid", CDS, FDS));
    TabRaw = new QWidget;
    TabRaw->setObjectName(QStringLiteral("TabRaw"));
    auto *r = new QVBoxLayout(TabRaw);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(MemoRaw = AddRawText(TabRaw));
    PageControl->addTab(TabAnswer, QStringLiteral("Ответ"));
    PageControl->addTab(TabRaw, QStringLiteral("Ответ (исходные данные)"));
    FLayout->addWidget(PageControl, 1);
    auto *popup = new QMenu(Grid);
    NSSCC = AddItem(popup, "NSSCC", QStringLiteral("Поиск по выбранному SSCC"));
    Grid->SetPopupMenu(popup);
    // The new lookup keeps the organisation of this form, and a row without an SSCC gives a hint
    // instead of an empty search.
    connect(NSSCC, &QAction::triggered, this, [this] {
        if (!CDS.Active() || CDS.IsEmpty())
            return;
        const QString sscc = MarksCell(CDS, QStringLiteral("SSCC"));
        if (sscc.isEmpty())
            CreateHintW(QStringLiteral("SSCC не указан в выбранной позиции"));
        else
            ShowMDLPQuery210SGTINForm(sscc, OrgID());
    });
}

TMDLPQuery210SGTINForm::~TMDLPQuery210SGTINForm()
{
    // The handler and the data source are detached before the base class takes the form apart.
    CDS.AfterScroll = nullptr;
    FDS->SetDataSet(nullptr);
}

void TMDLPQuery210SGTINForm::ActionRefreshExecute()
{
    // Input that fails the check stops here, so the previous answer stays on screen.
    const QString warning = MDLPCheck210Input(EditCode->text());
    if (!warning.isEmpty()) {
        CreateHintW(warning);
        return;
    }
    // The grid is detached while the query refills CDS.
    FDS->SetDataSet(nullptr);
    {
        TMyWait wait(QStringLiteral("Идет запрос данных в МДЛП"), this, this, true, true);
        wait.SHOW();
        TMDLP210Query query;
        query.Run(EditCode->text(), OrgID(), CDS, &wait);
        MemoRaw->setPlainText(query.Answer);
    }
    FDS->SetDataSet(&CDS);
    // If the query left no open dataset, the current tab stays as it was.
    if (CDS.Active()) {
        CDS.First();
        PageControl->setCurrentWidget(TabAnswer);
        if (isVisible())
            Grid->setFocus();
    }
}

void ShowMDLPQuery210SGTINForm(const QString &Code, qint64 IdOrg)
{
    // The form is chosen by its class name as text, so renaming the class means changing this
    // string too.
    ShowMDLPLookupForm(QStringLiteral("TMDLPQuery210SGTINForm"), Code, IdOrg);
}
