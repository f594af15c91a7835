/*
 * Shows a summary's totals in a grid window, at most one per summary. ShowSummary makes the window
 * and stores it as a QPointer in the summary's dynamic property "TaxSummaryForm", where
 * SummaryForm looks it up; later calls refill the same dataset. Lifetimes are tied both ways: a
 * destroyed summary deletes its window, and a destroyed window starts a timer that frees a summary
 * with FreeOnClose.
 */
#include "TaxSummaryForm.h"

#include "RepoManagerService.h"
#include "zvDBGridControl.h"

#include <QToolButton>
#include <QVBoxLayout>

TTaxSummaryForm::TTaxSummaryForm(TSummary *owner) : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TaxSummaryForm"));
    // Closing destroys the window, and the destroyed signal is what leads to windowRemoved.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumHeight(116);
    // the summary owns its window: it goes with the summary
    if (owner)
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    SpButtonPrint = new QToolButton(this);
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpButtonPrint->setToolTip(QStringLiteral("Печать.."));
    SpButtonPrint->setText(QStringLiteral("Печать"));
    connect(SpButtonPrint, &QToolButton::clicked, this, &TTaxSummaryForm::Print);
    lay->addWidget(SpButtonPrint);
    zvDBGrid1 = new TzvDBGrid(this);
    zvDBGrid1->setObjectName(QStringLiteral("zvDBGrid1"));
    const std::pair<const char *, const char *> columns[] = {
        {"Name", "Параметр"},
        {"SummaryOut", "В стоимости продажи|Сумма"},
        {"SummaryNDSOut", "В стоимости продажи|НДС"},
        {"SummaryOutWONDS", "В стоимости продажи|За товар"},
        {"SummarySup", "В стоимости закупки|Сумма"},
        {"SummaryNDSSup", "В стоимости закупки|НДС"},
        {"SummarySupWONDS", "В стоимости закупки|За товар"},
        {"SummaryMargin", "Наценка|Сумма"},
        {"SummaryNDSMargin", "Наценка|НДС"}};
    for (const auto &c : columns) {
        TzvColumn *col = zvDBGrid1->Columns().Add();
        col->SetFieldName(QString::fromLatin1(c.first));
        col->SetTitleCaption(QString::fromUtf8(c.second));
    }
    // Bold goes by the name in the dataset's current record, in either letter case.
    zvDBGrid1->OnGetCellParams = [this](QObject *, Field *, CellFont &AFont, TColor &, bool) {
        if (CDS.Active() && CDS.FieldByName("name")->AsString().toUpper().contains(QStringLiteral("ИТОГО")))
            AFont.Font.setBold(true);
    };
    zvDBGrid1->SetDataSource(&FSource);
    lay->addWidget(zvDBGrid1);
}

void TTaxSummaryForm::Print()
{
    std::unique_ptr<IRepoManager> m = GetRepoManagerFactory()->create(this);
    m->SetGroupName(QStringLiteral("Итоговые суммы"));
    m->SetDataSet(&CDS);
    m->SetVariable(QStringLiteral("VARCaption"), windowTitle());
    m->Execute(0);
}

TTaxSummaryForm *SummaryForm(TSummary *summary)
{
    if (!summary)
        return nullptr;
    // A property that was not set gives an empty QPointer and a destroyed window a cleared one, so
    // both come back as null.
    return qobject_cast<TTaxSummaryForm *>(summary->property("TaxSummaryForm").value<QPointer<QWidget>>().data());
}

std::function<QTimer *()> SummaryFreeTimerFactory = [] {
    auto *t = new QTimer;
    t->setInterval(1000);
    return t;
};

namespace {
// The window is gone: a summary with FreeOnClose goes at the first tick without a window.
void windowRemoved(QPointer<TSummary> summary)
{
    if (!summary || !summary->FreeOnClose)
        return;
    QTimer *t = SummaryFreeTimerFactory();
    // A window opened again before the tick keeps the summary; the timer runs on and looks again
    // at the next tick. The timer frees itself also when the summary is already gone.
    QObject::connect(t, &QTimer::timeout, t, [t, summary] {
        if (summary && SummaryForm(summary))
            return;
        t->deleteLater();
        if (summary)
            summary->deleteLater();
    });
    t->start();
}
} // namespace

void ShowSummary(TSummary *summary, bool Value)
{
    TTaxSummaryForm *form = SummaryForm(summary);
    if (!Value) {
        // Deleting null does nothing; deleting a real window emits destroyed, so hiding it also
        // starts the timer of a summary with FreeOnClose.
        delete form;
        return;
    }
    if (!form) {
        form = new TTaxSummaryForm(summary);
        summary->setProperty("TaxSummaryForm", QVariant::fromValue(QPointer<QWidget>(form)));
        // The window may outlive the summary, so the handler holds a guarded pointer.
        QPointer<TSummary> owner(summary);
        QObject::connect(form, &QObject::destroyed, [owner] { windowRemoved(owner); });
    }
    form->setWindowTitle(QStringLiteral("Итого: ") + summary->Caption());
    summary->FillSummaryDataSet(form->CDS);
    if (!form->isVisible())
        form->show();
}
