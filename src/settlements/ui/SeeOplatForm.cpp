/*
 * Loads a list of payment links on a query thread and shows it in a read-only grid with two
 * totals. A derived class calls InitColumns from its constructor and supplies the statement, its
 * parameter name and the wait text. Open starts the query; openTerminate, run at its end, attaches
 * the rows and refreshes the totals. Links.Query is the target of the query as well as the source
 * of the grid, so the grid is detached from it for the length of a load.
 */
#include "SeeOplatForm.h"

#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "PaymentFormsCommon.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TSeeOplatForm::TSeeOplatForm(QWidget *parent) : TForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    // Closing frees the window, so whoever keeps it must hold a QPointer and not a plain pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 300);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Сумма документа:"), this));
    LabSummaryDoc = new QLabel(this);
    LabSummaryDoc->setObjectName(QStringLiteral("LabSummaryDoc"));
    top->addWidget(LabSummaryDoc);
    top->addStretch(1);
    layout->addLayout(top);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    layout->addWidget(Grid, 1);
    auto *totals = new QHBoxLayout;
    FPayCaption = new QLabel(this);
    LabSummaryPay = new QLabel(this);
    LabSummaryPay->setObjectName(QStringLiteral("LabSummaryPay"));
    FAllCaption = new QLabel(this);
    LabSummary = new QLabel(this);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    for (QWidget *w : {static_cast<QWidget *>(FPayCaption), static_cast<QWidget *>(LabSummaryPay), static_cast<QWidget *>(FAllCaption),
                       static_cast<QWidget *>(LabSummary)})
        totals->addWidget(w);
    totals->addStretch(1);
    layout->addLayout(totals);
    ActionCancel = new QAction(QStringLiteral("Закрыть"), this);
    ActionCancel->setObjectName(QStringLiteral("ActionCancel"));
    ActionCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionCancel->setShortcutContext(Qt::WindowShortcut);
    addAction(ActionCancel);
    connect(ActionCancel, &QAction::triggered, this, &QWidget::close);
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (RowIsForeign()) {
            font.Color = clRed;
            font.Font.setBold(true);
        } else if (font.Font.bold()) {
            font.Font.setBold(false);
        }
    };
}

TSeeOplatForm::~TSeeOplatForm()
{
    // The query fills a member of this window, so it is stopped first. DS is a child object that
    // the QObject destructor deletes only after Links is gone, so it has to let go of the dataset
    // here.
    StopPaymentQuery(FThread.data());
    DS->SetDataSet(nullptr);
}

void TSeeOplatForm::InitColumns(const QList<QPair<QString, QString>> &columns, const QString &boldField, const QString &payCaption,
                                const QString &allCaption)
{
    int pos = 0;
    for (const auto &[field, title] : columns) {
        TzvColumn *c = AddGridColumn(Grid, field, title, 100, pos++);
        if (field.compare(boldField, Qt::CaseInsensitive) == 0) {
            QFont f = Grid->font();
            f.setBold(true);
            c->SetFont(f);
        }
    }
    FBoldField = boldField;
    FPayCaption->setText(payCaption);
    FAllCaption->setText(allCaption);
    try {
        // An Exception from the saver ends as a hint, so the window still opens with its default
        // size.
        new TzvFormSaver(this);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    ShowSummary();
}

// Red needs a known CurrID_Org and a filled ID_ORGS that differs from it: with CurrID_Org 15 a row
// of 20 is foreign, while a row of 15 or a null one is not.
bool TSeeOplatForm::RowIsForeign() const
{
    MemDataSet &q = const_cast<MemDataSet &>(Links.Query);
    if (CurrID_Org == 0 || !q.Active() || q.IsEmpty())
        return false;
    Field *org = q.FindField(QStringLiteral("ID_ORGS"));
    return org && !org->IsNull() && org->AsLargeInt() != CurrID_Org;
}

void TSeeOplatForm::Open()
{
    // A load is running: one more follows it.
    if (FThread) {
        // Requests made during a load collapse into one: three quick calls of Open give two
        // queries, not three.
        NeedNewRefresh = true;
        return;
    }
    ++LoadsStarted;
    DS->SetDataSet(nullptr);
    std::vector<Variant> params;
    const QString sql = BuildSQL(params);
    // The statements give their one parameter in every part of them.
    const QStringList names = params.empty() ? QStringList() : QStringList{ParamName()};
    FThread = StartPaymentQuery(this, &Links.Query, WaitText(), sql, names, params,
                                QStringLiteral("Ошибка при генерации запроса по оплатам к данному документу"),
                                [this](TDBThread *t) { openTerminate(t); });
}

void TSeeOplatForm::openTerminate(TDBThread *Sender)
{
    // Cleared first, because the Open at the end would otherwise take the finished load for a
    // running one and only set the flag again.
    FThread = nullptr;
    try {
        if (PaymentQueryShown(Sender, &Links.Query)) {
            for (int i = 0; i < Links.Query.FieldCount(); ++i) {
                Field *f = Links.Query.Fields(i);
                // The match is by part of the name, so SUMMARY_ALL and SUMMARY_PAY both get the
                // format.
                if (f->FieldName().toUpper().contains(QLatin1String("SUMMARY")))
                    f->DisplayFormat = QStringLiteral(",0.00##;; ;");
            }
            DS->SetDataSet(&Links.Query);
        } else {
            Links.Query.Close();
        }
        ShowSummary();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по оплатам для документа"));
    }
    // The flag falls before the call, so a request made during the new load is remembered afresh.
    if (NeedNewRefresh) {
        NeedNewRefresh = false;
        Open();
    }
}

void TSeeOplatForm::ShowSummary()
{
    Links.ShowSummary();
    LabSummaryPay->setText(MoneyText(Links.SummaryPay));
    LabSummary->setText(MoneyText(Links.Summary));
}
