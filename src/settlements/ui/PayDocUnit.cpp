/*
 * Spreads an incoming payment over a counterparty's documents and keeps three totals below the
 * grid. Open detaches the grid and starts a query thread; openTerminate prepares the model, hooks
 * into its posts and attaches the grid again. Row actions and typed amounts change Model, after
 * which ShowSummary recalculates and redraws. SpButtonApplyClick either hands the whole window to
 * a parent payment dialog or saves through Model itself. Model has to be filled before Open, which
 * asks it whether loading is possible and takes the statement from it.
 */
#include "PayDocUnit.h"

#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DataSource.h"
#include "EditInPayUnit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "StringList.h"
#include "ToolbarHelperUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Ties the colour rule registered in the constructor to its lookup in OnGetCellParams; both must
// use the same key.
const QString BalanceRule = QStringLiteral("DOC_BALANCE");
}

TPayDocForm::TPayDocForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Привязка документов к оплате"));
    resize(900, 450);
    auto *layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("контрагент"), this));
    EditORG = new TzvComboEdit(this);
    EditORG->setObjectName(QStringLiteral("EditORG"));
    // The user cannot change the counterparty here. It comes through SetOrg, which keeps this
    // field and Model.IdOrg equal.
    EditORG->setEnabled(false);
    top->addWidget(EditORG, 1);
    layout->addLayout(top);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    layout->addWidget(Grid, 1);
    auto *totals = new QHBoxLayout;
    // Adds a caption and a bold value label to the totals row. Only the value label is returned,
    // since the caption never changes.
    auto label = [&](const QString &caption, const QString &hint, const char *name) {
        totals->addWidget(new QLabel(caption, this));
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(hint);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        totals->addWidget(l);
        return l;
    };
    LabSumma = label(QStringLiteral("Остаток:"), QStringLiteral("Остаток неоплаченного товара"), "LabSumma");
    LabSummaThis = label(QStringLiteral("Привязано здесь:"), QStringLiteral("Сумма привязок товаров, договоров, услуг"), "LabSummaThis");
    LabSummaFull = label(QStringLiteral("Оплата здесь:"), QStringLiteral("Сейчас будет оплачено товара:"), "LabSummaFull");
    totals->addStretch(1);
    ButtonOk = new QPushButton(QStringLiteral("Принять"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setToolTip(QStringLiteral("Сохранить изменения и закрыть"));
    Button1 = new QPushButton(QStringLiteral("Отмена"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    totals->addWidget(ButtonOk);
    totals->addWidget(Button1);
    layout->addLayout(totals);

    SpButtonOpen = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonOpen->setObjectName(QStringLiteral("SpButtonOpen"));
    SpButtonOpen->setToolTip(QStringLiteral("Открыть/Обновить"));
    SpButtonApply = ToolBar->addAction(QStringLiteral("Сохранить"), this, [this] { SpButtonApplyClick(false); });
    SpButtonApply->setObjectName(QStringLiteral("SpButtonApply"));
    SpButtonApply->setToolTip(QStringLiteral("Сохранить изменения в базе данных"));
    ActionPayDoc = new QAction(QStringLiteral("Оплатить документ/снять оплату"), this);
    ActionPayDoc->setObjectName(QStringLiteral("ActionPayDoc"));
    ActionPayAllDocs = new QAction(QStringLiteral("Оплатить все документы"), this);
    ActionPayAllDocs->setObjectName(QStringLiteral("ActionPayAllDocs"));
    ActionUnpayAllDocs = new QAction(QStringLiteral("Снять оплату со всех документов"), this);
    ActionUnpayAllDocs->setObjectName(QStringLiteral("ActionUnpayAllDocs"));
    connect(ActionPayDoc, &QAction::triggered, this, &TPayDocForm::ActionPayDocExecute);
    connect(ActionPayAllDocs, &QAction::triggered, this, [this] { ActionPayAllDocsExecute(1); });
    connect(ActionUnpayAllDocs, &QAction::triggered, this, [this] { ActionPayAllDocsExecute(-1); });
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu"));
    // The toolbar and the popup menu share the same action objects, so disabling one covers both
    // places. The right is read once here; the execute methods ask again, because a double click
    // in the grid calls ActionPayDocExecute directly.
    for (QAction *a : {ActionPayDoc, ActionPayAllDocs, ActionUnpayAllDocs}) {
        ToolBar->addAction(a);
        popup->addAction(a);
        a->setEnabled(HasPayRight());
    }
    popup->setDefaultAction(ActionPayDoc);
    Grid->SetPopupMenu(popup);
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, &TPayDocForm::SpButtonPrintClick);
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpButtonPrint->setToolTip(QStringLiteral("Печать"));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { SpButtonApplyClick(true); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    RepoManager1 = new TRepoManager(this);
    RepoManager1->setObjectName(QStringLiteral("RepoManager1"));
    RepoManager1->GroupName = QStringLiteral("ПривязкаНакладныхКОплате");
    RepoManager1->VarList().Add(QStringLiteral("ID_ORG=Контрагент"));

    // Columns appear in the order of this table. The titles are narrow UTF-8 literals, which is
    // why the loop converts them with fromUtf8 while the plain ASCII field names use
    // QLatin1String.
    const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {{"ID", "ID", 60},
                   {"TYPE_DOC_NAME", "Документ", 150},
                   {"DATE_DOC", "Дата документа", 80},
                   {"NUMBER_DOC", "Номер документа", 80},
                   {"NAME_STORAGE", "Склад", 120},
                   {"SUMMARY_DOC", "Сумма", 90},
                   {"STATUS", "Статус", 40},
                   {"SUMMARY_PAY", "Оплачено", 90},
                   {"SUMMARY_PAY_OTHER", "Оплачено не здесь", 90},
                   {"SUMMARY_THIS", "Оплачено здесь", 90},
                   {"SUMMARY_BALANCE", "Остаток", 90},
                   {"COMMENTS", "Комментарий к документу", 150},
                   {"PAY_DEADLINE", "Срок оплаты", 80}};
    int pos = 0;
    for (const auto &c : columns) {
        TzvColumn *col = AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
        col->SetReadOnly(QLatin1String(c.field) != QLatin1String("SUMMARY_THIS"));
    }
    // An error in this block becomes a hint and the constructor goes on, so the cell and double
    // click handlers below are still set.
    try {
        new TToolbarHelper(ToolBar, true);
        BindComboEditToElement(EditORG, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOrgs"));
        // Colours hold red in the lowest byte, so the default text colour 0x000000FF is pure red.
        Grid->SetShowColumnProperty(BalanceRule, QStringLiteral("SUMMARY_BALANCE"),
                                    TColor(IniColorValue(QStringLiteral("ColorMinusOstat"), 0x000000FFu)),
                                    TColor(IniColorValue(QStringLiteral("ColorMinusOstatBG"), 0x1FFFFFFFu)), true);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        DataSet &t = Model.Table;
        // Without an open table and a row there are no field values to compare.
        if (!t.Active() || t.IsEmpty())
            return;
        // Bold marks a row whose amount here differs from SUMMARY_THIS_OLD, for example 500
        // against 300.
        if (t.FieldByName(QStringLiteral("SUMMARY_THIS"))->AsCurrency() != t.FieldByName(QStringLiteral("SUMMARY_THIS_OLD"))->AsCurrency())
            font.Font.setBold(true);
        // Currency() is zero, so only a negative balance gets the rule's colours; a balance of
        // exactly 0 looks normal.
        if (t.FieldByName(QStringLiteral("SUMMARY_BALANCE"))->AsCurrency() < Currency())
            Grid->GetShowColumnProperty(BalanceRule, f, font, bg);
    };
    Grid->OnDblClick = [this] { ActionPayDocExecute(); };
    ShowSummary();
}

TPayDocForm::~TPayDocForm()
{
    // The thread fills Model.Table, so it has to end first. DS is a child widget's source that Qt
    // deletes only after the members, Model included, are gone; detaching it keeps it from
    // pointing at a destroyed table.
    StopPaymentQuery(FThread.data());
    DS->SetDataSet(nullptr);
}

void TPayDocForm::SetSeeReadOnly(bool v)
{
    // ButtonOk stays enabled, so SpButtonApplyClick tests this flag again before it calls
    // SaveChanges.
    FReadOnly = v;
    SpButtonApply->setEnabled(!v);
}

void TPayDocForm::SetOrg(qint64 id)
{
    // The model's value goes into the query and the field only displays it, so both are set
    // together. An id of 0 empties the field.
    Model.IdOrg = id;
    SetComboID(EditORG, id);
}

void TPayDocForm::Open(bool WaitFor)
{
    if (FThread)
        return;
    DS->SetDataSet(nullptr);
    Model.Table.Close();
    // If the model refuses, the grid stays detached from a closed table and only the labels are
    // refreshed. No thread starts, so a caller with WaitFor returns at once.
    if (!Model.CanOpen()) {
        ShowSummary();
        return;
    }
    std::vector<Variant> params;
    QStringList names;
    // LoadSQL fills names and params in parallel; StartPaymentQuery pairs them by index.
    const QString sql = Model.LoadSQL(params, names);
    FThread = StartPaymentQuery(this, &Model.Table, QStringLiteral("Просмотр данных по привязкам"), sql, names, params,
                                QStringLiteral("Ошибка при генерации запроса по связям оплаты с документами или услугами"),
                                [this](TDBThread *t) { openTerminate(t); });
    // The wait must let events run, because openTerminate, which clears FThread, is called on this
    // same main thread. If the start failed, FThread is already null and the wait ends
    // immediately.
    if (WaitFor)
        WaitPaymentQuery([this] { return !FThread.isNull(); });
}

void TPayDocForm::openTerminate(TDBThread *Sender)
{
    // Cleared first, so that a waiting Open returns and a new one is possible even if a later step
    // throws.
    FThread = nullptr;
    try {
        if (!PaymentQueryShown(Sender, &Model.Table)) {
            Model.Table.Close();
            ShowSummary();
            return;
        }
        Model.AfterOpen();
        // A manual edit posted in the grid refreshes the labels after the model's totals.
        QPointer<TPayDocForm> self(this);
        // The model's handler is kept and called first. Replacing it outright would drop the
        // model's own work after a post, and the labels would show totals from before the edit.
        auto modelAfterPost = Model.Table.AfterPost;
        Model.Table.AfterPost = [self, modelAfterPost](DataSet &ds) {
            if (modelAfterPost)
                modelAfterPost(ds);
            // During a batch the labels are left alone; ActionPayAllDocsExecute refreshes them
            // once after PayAll.
            if (self && !self->Model.InBatch())
                self->ShowSummary();
        };
        // Attached last, so the grid does not show rows before the model has prepared them.
        DS->SetDataSet(&Model.Table);
        ShowSummary();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по связям оплат с документами"));
    }
}

void TPayDocForm::ShowSummary()
{
    // With a closed table or during a batch nothing is recalculated, and the labels show the sums
    // Model holds at that moment.
    if (Model.Table.Active() && !Model.InBatch())
        Model.ShowSummary();
    LabSumma->setText(MoneyText(Model.Summa));
    LabSummaThis->setText(MoneyText(Model.SummaThis));
    LabSummaFull->setText(MoneyText(Model.SummaFull));
    // The palette is copied from LabSummaThis, which is never coloured. LabSummaFull therefore
    // loses its green again as soon as FullDiffers returns false.
    QPalette pal = LabSummaThis->palette();
    if (Model.FullDiffers())
        pal.setColor(QPalette::WindowText, Qt::darkGreen);
    LabSummaFull->setPalette(pal);
    // Bold type and colours depend on other fields of the row, so all visible cells are repainted.
    Grid->viewport()->update();
}

void TPayDocForm::ActionPayDocExecute()
{
    if (!HasPayRight())
        return;
    Model.PayDoc(0);
    ShowSummary();
}

void TPayDocForm::ActionPayAllDocsExecute(int PayType)
{
    if (!HasPayRight())
        return;
    // PayType is 1 for paying all documents and -1 for taking the payment off them, as connected
    // in the constructor.
    Model.PayAll(PayType);
    ShowSummary();
}

void TPayDocForm::SpButtonApplyClick(bool closing)
{
    if (!Model.Table.Active()) {
        CreateHintE(QStringLiteral("Не открыта таблица!"));
        return;
    }
    // Recalculates first, so that the question in AskSaveSummary rests on the current amounts.
    ShowSummary();
    // A negative answer stops here with the window still open. The answer 1 also carries the bound
    // sum over to the payment; other answers go on without that.
    const int save = Model.AskSaveSummary();
    if (save < 0)
        return;
    // Under a payment dialog nothing is saved here. The dialog keeps this window with its Model,
    // and both buttons close it, whatever closing says.
    if (auto *editor = qobject_cast<TEditInPayForm *>(parent())) {
        // An earlier kept window is released before this one takes its place. The comparison
        // protects this window when it is opened and accepted a second time.
        if (editor->thPayForm && editor->thPayForm != this)
            editor->thPayForm->deleteLater();
        if (save == 1) {
            // The dialog's model and its edit are set together: with 1500 bound, Summa becomes
            // 1500 and the text "1 500,00".
            editor->Model.Summa = Model.SummaThis;
            editor->EditSumma->setText(MoneyText(Model.SummaThis));
        }
        editor->thPayForm = this;
        accept();
        return;
    }
    if (FReadOnly)
        return;
    // An exception from SaveChanges skips the lines below, so the window stays open with its
    // edits. After a save without closing, Open reads the stored state back.
    Model.SaveChanges(save == 1, nullptr);
    if (closing)
        accept();
    else
        Open(false);
}

void TPayDocForm::SpButtonPrintClick()
{
    // The name must match the one declared in VarList in the constructor. The variable and the
    // table are set before Execute, which runs the report with them.
    RepoManager1->SetVariable(QStringLiteral("ID_ORG"), Variant(Model.IdOrg));
    RepoManager1->SetDataSet(&Model.Table);
    RepoManager1->Execute(0);
}
