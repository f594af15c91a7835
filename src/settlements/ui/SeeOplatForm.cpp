#include "SeeOplatForm.h"

#include "AppDataFolderUnit.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MyWaitOpening.h"
#include "PaymentFormsCommon.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TSeeOplatForm::TSeeOplatForm(QWidget *parent) : TForm(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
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
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
    }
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
        new TzvFormSaver(this);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    ShowSummary();
}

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
        NeedNewRefresh = true;
        return;
    }
    TDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    try {
        ++LoadsStarted;
        th = new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        EnableChildControls(this, emRememberDisable, true);
        DS->SetDataSet(nullptr);
        Links.Query.Close();
        th->SetReturnData(&Links.Query);
        wait = new TMyWaitOpening(WaitText(), this, this, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        std::vector<Variant> params;
        th->SQLText = BuildSQL(params);
        // The statements give their one parameter in every part of them.
        if (!params.empty())
            th->SetParam(ParamName(), params.front());
        QPointer<TSeeOplatForm> self(this);
        th->OnTerminate = [self](TDBThread *t) {
            if (self)
                self->openTerminate(t);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(QString::fromLatin1(metaObject()->className()));
        FThread = th;
        th->start();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по оплатам к данному документу"));
        FThread = nullptr;
        delete th;
        delete wait.data();
        EnableChildControls(this, emRestore, true);
    }
}

void TSeeOplatForm::openTerminate(TDBThread *Sender)
{
    FThread = nullptr;
    try {
        EnableChildControls(this, emRestore, true);
        if (!Sender->Terminated() && Sender->ExceptionMessage().isEmpty() && Links.Query.Active()) {
            for (int i = 0; i < Links.Query.FieldCount(); ++i) {
                Field *f = Links.Query.Fields(i);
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
