/*
 * Lists payment documents beside the sums joined to them, shows the totals and offers commands
 * that repair the joins of one document or of the whole list. Open copies the filters into
 * Model.Input, runs the model's statement through a query thread and finishes in a callback that
 * restores the row and the totals. The other commands work on the rows loaded in Model.Query. DS
 * links the grid to that query and is detached while the rows are reloaded or processed in bulk. A
 * set FThread means that a load is still running.
 */
#include "CheckPayTovarUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "MoneyOrgCardUnit.h"
#include "PayDocUnit.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "ToolbarHelperUnit.h"
#include "WinColors.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kCheckSection = QStringLiteral("TCheckPayTovarForm");
const QString kNotOpen = QStringLiteral("Таблица не открыта!");
constexpr quint32 CheckBadColor = 0x000000C0u, CheckWithoutTovar = 0x00808080u;

// With no user program object there is nothing to ask, so every right counts as granted.
bool CheckAllowed(const char *key)
{
    TFBUserProgram *up = UserProgram();
    return !up || up->CheckPolicy(QLatin1String(key));
}

} // namespace

TCheckPayTovarForm::TCheckPayTovarForm(QWidget *parent) : QWidget(parent)
{
    // The window deletes itself once a close is accepted, so pointers to it are valid only until
    // then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Проверка согласованности привязок в приходных или расходных платежных документах"));
    resize(1000, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    auto button = [&](const char *name, const QString &caption, const QString &hint) {
        return AddLedgerAction(ToolBar, caption, hint, name);
    };
    SpButtonOpen = button("SpButtonOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть/Обновить"));
    SpButtonkart = button("SpButtonkart", QStringLiteral("Картотека"), QStringLiteral("Картотека"));
    SpeedButtonPayInvoice = button("SpeedButtonPayInvoice", QStringLiteral("Привяз.услуги"), QStringLiteral("Привязка документов и услуг к оплате"));
    SpButtonDo = button("SpButtonDo", QStringLiteral("Привязать"),
                        QStringLiteral("Автоматически допривязать или снять лишние привязки в выбранном документе"));
    SpButtonDoAll = button("SpButtonDoAll", QStringLiteral("Привяз.все"),
                           QStringLiteral("Автоматически допривязать или снять лишние привязки во всех документах по списку"));
    ToolButton1 = button("ToolButton1", QStringLiteral("Очистить"),
                         QStringLiteral("Очистить привязки к чужим документам и услугам (или неверно привязанным услугам) по всему списку"));
    SpButtonPrint = button("SpButtonPrint", QStringLiteral("Печать"), QStringLiteral("Печать списка"));

    auto *filters = new QHBoxLayout;
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    EditPO = new QComboBox(this);
    EditPO->setObjectName(QStringLiteral("EditPO"));
    // The position in this list, not its text, goes to Model.Input.PO and to the settings.
    // Reordering the names would change what a saved choice selects.
    EditPO->addItems(TCheckPayTovar::PONames());
    EditOrg1 = new TzvComboEdit(this);
    EditOrg1->setObjectName(QStringLiteral("EditOrg1"));
    EditOrg1->setToolTip(QStringLiteral("Фильтр для контрагента, товар которого оплачен по ошибке \r\nво взаиморасчетах с другими контрагентами"));
    filters->addWidget(new QLabel(QStringLiteral("контрагент"), this));
    filters->addWidget(EditOrg, 2);
    filters->addWidget(EditPO, 1);
    filters->addWidget(new QLabel(QStringLiteral("товар контрагента"), this));
    filters->addWidget(EditOrg1, 2);
    layout->addLayout(filters);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this, &Model.Query);
    Grid->SetDataSource(DS);
    // The same eight field names are repeated in the WITHOUT_TOVAR property below, which colours
    // whole rows; keep the two lists in step when a column is added or renamed.
    const TLedgerGridColumn columns[] = {{"DATE_DOC", "Дата", 80},
                                         {"TYPE_PAY_NAME", "Тип выплаты", 130},
                                         {"SUMMARY", "Сумма оплачена", 100},
                                         {"SUMMARY_JOIN", "Оплачено в товаре или услугах", 110},
                                         {"SUMMARY_BAD", "Разница", 100},
                                         {"SUMMARY_JOIN1", "Неверные привязки", 100},
                                         {"NAME_ORG", "Контрагент", 220},
                                         {"NAME_STORAGE", "Внутр. предприятие /Склад", 160}};
    AddLedgerColumns(Grid, columns);
    layout->addWidget(Grid, 1);

    auto *totals = new QHBoxLayout;
    // The label is taken as a reference to the pointer, so the call fills the form's own member,
    // which ShowSummary later writes to.
    auto label = [&](QLabel *&l, const char *name, const QString &caption) {
        totals->addWidget(new QLabel(caption, this));
        l = new QLabel(QStringLiteral("0,00"), this);
        l->setObjectName(QLatin1String(name));
        totals->addWidget(l);
    };
    label(LabMonSumma, "LabMonSumma", QStringLiteral("Оплачено на сумму:"));
    label(LabTovSumma, "LabTovSumma", QStringLiteral("Привязки на сумму:"));
    label(LabTovSumma1, "LabTovSumma1", QStringLiteral("Неверные привязки:"));
    label(LabBadSumma, "LabBadSumma", QStringLiteral("Разница:"));
    totals->addStretch(1);
    layout->addLayout(totals);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [&](const char *name, const QString &caption) {
        QAction *a = PopupMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    NDo = item("NDo", QStringLiteral("Согласовать эту запись"));
    NDoAll = item("NDoAll", QStringLiteral("Согласовать все"));
    NDel = item("NDel", QStringLiteral("Удалить оплату"));
    NDel->setEnabled(false); // no action is defined for it
    Nkart = item("Nkart", QStringLiteral("Картотека"));
    PopupMenu->setDefaultAction(Nkart);
    Grid->SetPopupMenu(PopupMenu);
    // A double click calls the handler directly and so bypasses the enabled state of the actions;
    // that is why NkartClick checks the right again.
    Grid->OnDblClick = [this] { NkartClick(); };

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Проверка согласованности сумм в оплатах");
    // The filters are read from the controls at the moment the report asks for its variables, not
    // from Model.Input.
    RepoManager->OnNeedData = [this](QObject *) {
        RepoManager->SetVariable(QStringLiteral("VarPO"), Variant(EditPO->currentText()));
        RepoManager->SetVariable(QStringLiteral("VarOrg"), Variant(ComboID(EditOrg)));
        RepoManager->SetVariable(QStringLiteral("VarOrgName"), Variant(EditOrg->text()));
        RepoManager->SetVariable(QStringLiteral("VarOrg1"), Variant(ComboID(EditOrg1)));
        RepoManager->SetVariable(QStringLiteral("VarOrg1Name"), Variant(EditOrg1->text()));
    };

    connect(SpButtonOpen, &QAction::triggered, this, [this] { Open(0, 0); });
    connect(SpButtonDo, &QAction::triggered, this, &TCheckPayTovarForm::SpButtonDoClick);
    connect(NDo, &QAction::triggered, this, &TCheckPayTovarForm::SpButtonDoClick);
    connect(SpButtonDoAll, &QAction::triggered, this, &TCheckPayTovarForm::SpButtonDoAllClick);
    connect(NDoAll, &QAction::triggered, this, &TCheckPayTovarForm::SpButtonDoAllClick);
    connect(ToolButton1, &QAction::triggered, this, &TCheckPayTovarForm::ToolButton1Click);
    connect(SpeedButtonPayInvoice, &QAction::triggered, this, &TCheckPayTovarForm::SpeedButtonPayInvoiceClick);
    connect(SpButtonkart, &QAction::triggered, this, &TCheckPayTovarForm::NkartClick);
    connect(Nkart, &QAction::triggered, this, &TCheckPayTovarForm::NkartClick);
    connect(SpButtonPrint, &QAction::triggered, this, &TCheckPayTovarForm::SpButtonPrintClick);
    // Rows loaded for the previous choice no longer match the filter, so they are closed and the
    // totals refreshed. Nothing is loaded here: the user presses the open button for the new list.
    connect(EditPO, &QComboBox::currentIndexChanged, this, [this] {
        DS->SetDataSet(nullptr);
        Model.Query.Close();
        DS->SetDataSet(&Model.Query);
        ShowSummary();
    });

    Grid->SetShowColumnProperty(QStringLiteral("WITHOUT_TOVAR"), QStringLiteral("DATE_DOC;TYPE_PAY_NAME;SUMMARY;SUMMARY_JOIN;SUMMARY_BAD;"
                                                                               "SUMMARY_JOIN1;NAME_ORG;NAME_STORAGE"),
                                TColor(IniColorValue(QStringLiteral("ColorWithoutTovar"), CheckWithoutTovar)), TColor(clNone), zvUnassigned);
    // The state of the query is tested before FieldByName because cells can be painted while it is
    // closed or empty. A nonzero IS_WITHOUT_JOINS in the current record gives the cell the
    // WITHOUT_TOVAR look.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (f && Model.Query.Active() && !Model.Query.IsEmpty()
            && Model.Query.FieldByName(QStringLiteral("IS_WITHOUT_JOINS"))->AsInteger() != 0)
            Grid->GetShowColumnProperty(QStringLiteral("WITHOUT_TOVAR"), f, font, bg);
    };

    try {
        new TToolbarHelper(ToolBar, true);
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOrgs"));
        BindComboEditToElement(EditOrg1, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOrgs"));
        // The stored index is clamped to 0..2, so 7 becomes 2 and -1 becomes 0. The change handler
        // is already connected, so restoring an index other than the current one also runs it,
        // which is harmless while no rows are loaded. If reading the settings fails, the combo
        // keeps its initial entry and the window still opens.
        EditPO->setCurrentIndex(qBound(0, GetAppIniFile()->ReadInteger(kCheckSection, QStringLiteral("PO"), 0), 2));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    const bool card = CheckAllowed("MONEYS:CARD");
    Nkart->setEnabled(card);
    SpButtonkart->setEnabled(card);
}

TCheckPayTovarForm::~TCheckPayTovarForm()
{
    // The load is stopped first because its callback captures this form and its target is
    // Model.Query.
    StopPaymentQuery(FThread.data());
    try {
        GetAppIniFile()->WriteInteger(kCheckSection, QStringLiteral("PO"), EditPO->currentIndex());
    } catch (const Exception &) {
    }
    // DS is a child object and is destroyed after the form's members, so it has to let go of
    // Model.Query while the query still exists.
    DS->SetDataSet(nullptr);
}

void TCheckPayTovarForm::closeEvent(QCloseEvent *event)
{
    // The owner's update runs before the window goes away. If it throws, the close is refused and
    // the error shown, so the user can try again.
    if (UpdateProc) {
        try {
            UpdateProc();
        } catch (const Exception &e) {
            event->ignore();
            CreateHintE(e.message());
            return;
        }
    }
    event->accept();
}

// Changes only the filter; the rows follow at the next Open.
void TCheckPayTovarForm::SetOrg(qint64 ID) { SetComboID(EditOrg, ID); }

void TCheckPayTovarForm::Open(qint64 ID, qint64 IDRow)
{
    // A second call during a load is ignored, since both would fill the same Model.Query.
    if (FThread)
        return;
    // The row to return to is chosen before the query is closed, while CurrentID can still read
    // it. IDRow wins over ID, and ID over the current row: Open(7, 0) looks for 7, while Open(0,
    // 0) on row 42 looks for 42 again.
    const qint64 keep = IDRow != 0 ? IDRow : ID != 0 ? ID : Model.CurrentID();
    Model.Input.PO = EditPO->currentIndex();
    Model.Input.OrgID = ComboID(EditOrg);
    Model.Input.Org1ID = ComboID(EditOrg1);
    // The statement is built from Model.Input, so the three filters above must be set first.
    const TLedgerQuery q = Model.Statement();
    // The grid is detached before the rows and fields are dropped, so it does not work with a
    // query that is being rebuilt.
    DS->SetDataSet(nullptr);
    Model.Query.Close();
    Model.Query.ClearFields();
    FThread = StartPaymentQuery(this, &Model.Query, QStringLiteral("Сверка связок выплат с товарами, договорами, услугами"), q.SQL, q.Names,
                                q.Values, QStringLiteral("Ошибка при генерации запроса остаткам на счетах контрагентов"),
                                [this, keep](TDBThread *) {
                                    // Cleared before anything that can throw, so an error below
                                    // cannot leave the form looking busy, which would block later
                                    // calls of Open and keep WaitOpen waiting.
                                    FThread = nullptr;
                                    try {
                                        // ClearFields dropped the earlier fields, so the format is
                                        // set again after each load. The name is matched by part:
                                        // SUMMARY_JOIN1 gets the format, NAME_ORG does not.
                                        for (int i = 0; i < Model.Query.FieldCount(); ++i)
                                            if (Model.Query.Fields(i)->IsNumericField()
                                                && Model.Query.Fields(i)->FieldName().toUpper().contains(QLatin1String("SUMMARY")))
                                                Model.Query.Fields(i)->DisplayFormat = QStringLiteral(",0.00##;; ;");
                                        // A zero key skips the search. A document that the new
                                        // filters or a repair removed from the list is not found,
                                        // and the first row becomes current instead.
                                        if (Model.Query.Active() && (keep == 0 || !Model.Query.Locate(QStringLiteral("ID"), Variant(keep))))
                                            Model.Query.First();
                                        ShowSummary();
                                    } catch (const Exception &e) {
                                        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по приходным платежным документам"));
                                    }
                                    // Placed after the try block so that the grid is attached
                                    // again even when the steps above fail.
                                    DS->SetDataSet(&Model.Query);
                                });
    // With no thread running there may be no later callback to attach the grid, so it is done
    // here.
    if (!FThread)
        DS->SetDataSet(&Model.Query);
}

void TCheckPayTovarForm::WaitOpen()
{
    // The condition holds while a load is running; the callback in Open ends the wait by clearing
    // FThread.
    WaitPaymentQuery([this] { return FThread != nullptr; });
}

void TCheckPayTovarForm::ShowSummary()
{
    const TCheckPayTovarTotals t = Model.Totals();
    LabMonSumma->setText(MoneyText(t.MonSumma));
    LabTovSumma->setText(MoneyText(t.TovSumma));
    LabTovSumma1->setText(MoneyText(t.TovSumma1));
    LabBadSumma->setText(MoneyText(t.BadSumma()));
    // The palette is copied from a label that is never recoloured. Starting from LabBadSumma's own
    // palette would keep the warning colour after the difference has returned to zero.
    QPalette pal = LabMonSumma->palette();
    if (!t.BadSumma().isZero())
        pal.setColor(QPalette::WindowText, IniColor(QStringLiteral("ColorBadSummaryJoin"), CheckBadColor));
    LabBadSumma->setPalette(pal);
}

void TCheckPayTovarForm::SpButtonDoClick()
{
    if (!Model.IsOpened()) {
        CreateHintE(kNotOpen);
        return;
    }
    if (Model.Query.IsEmpty())
        return;
    try {
        Model.RepairOne();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // The reload also runs after a failed repair, so the grid shows what is really stored. Zero
    // arguments keep the current document selected if it is still in the list.
    Open(0, 0);
}

void TCheckPayTovarForm::SpButtonDoAllClick()
{
    if (!Model.IsOpened()) {
        CreateHintE(kNotOpen);
        return;
    }
    if (Model.Query.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    TMyWait wait(QStringLiteral("Идет согласование сумм"), this, nullptr, true);
    wait.ShowProgress();
    // The grid is detached so that it does not follow the model through the list. Errors are
    // caught below, which guarantees that it is attached again. Unlike the repair of one document,
    // this ends without a new query: only the totals are recomputed.
    DS->SetDataSet(nullptr);
    try {
        Model.RepairAll(wait);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    DS->SetDataSet(&Model.Query);
    ShowSummary();
}

void TCheckPayTovarForm::ToolButton1Click()
{
    // A closed table is passed over without a hint here, unlike in the other commands.
    if (!Model.IsOpened())
        return;
    TMyWait wait(QStringLiteral("Идет проверка всех оплат с ошибочными привязками"), this, nullptr, true);
    wait.ShowProgress();
    DS->SetDataSet(nullptr);
    Model.Clean(wait);
    DS->SetDataSet(&Model.Query);
    ShowSummary();
}

void TCheckPayTovarForm::SpeedButtonPayInvoiceClick()
{
    if (!Model.IsOpened()) {
        CreateHintE(kNotOpen);
        return;
    }
    if (Model.Query.IsEmpty())
        return;
    auto *f = new TPayDocForm(this);
    // The dialog is given the direction, organisation, document and full sum of the current row
    // before its Open runs. The list is not reloaded when it closes, so changed joins appear here
    // after the next Open.
    f->SetIsPayIn(Model.CurrentIsIn());
    f->SetOrg(Model.Query.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt());
    f->Model.ThisID = Model.CurrentID();
    f->Model.SummaFull = Model.Query.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency();
    f->Open(true);
    f->exec();
    delete f;
}

void TCheckPayTovarForm::NkartClick()
{
    if (!CheckAllowed("MONEYS:CARD")) {
        CreateHintW(QStringLiteral("Запрос картотеки контрагента закрыт для данной группы пользователей"));
        return;
    }
    if (!Model.IsOpened()) {
        CreateHintW(QStringLiteral("Таблица не открыта, выбрать неоткуда"));
        return;
    }
    if (Model.Query.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста, выбрать неоткуда"));
        return;
    }
    auto *card = qobject_cast<TMoneyOrgCardForm *>(CreateKnownForm(QStringLiteral("TMoneyOrgCardForm"), nullptr, true));
    // The form is created by its registered name, so the result is checked: the cast gives null if
    // no such form was made.
    if (!card)
        return;
    card->SetOrg(Model.Query.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt());
    card->show();
    // The card numbers its document types by direction: TYPE_DOC 3 is looked up as 203 for an
    // incoming payment and as 103 for an outgoing one. Type and ID are searched together, because
    // an ID alone need not be unique across types. The search follows Open directly, so it relies
    // on the rows being loaded by then.
    const int kind = (Model.CurrentIsIn() ? 200 : 100) + Model.Query.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger();
    card->Open(-1, true, 0);
    card->Table.Locate(QStringLiteral("TYPE_DOC;ID"), Variant::arrayOf({Variant(kind), Variant(Model.CurrentID())}));
}

void TCheckPayTovarForm::SpButtonPrintClick()
{
    if (!Model.IsOpened()) {
        CreateHintW(kNotOpen);
        return;
    }
    // The report prints the rows now loaded, and the OnNeedData handler set in the constructor
    // supplies the filter values for it.
    RepoManager->SetDataSet(&Model.Query);
    RepoManager->Execute(0);
}

TCheckPayTovarForm *OpenCheckPayTovar(QWidget *owner, qint64 org, std::function<void()> update)
{
    auto *f = new TCheckPayTovarForm(owner);
    // The organisation is set before Open, which reads it from the filter. The update function
    // runs when the window is closing, and the returned pointer must not be used after that.
    f->SetOrg(org);
    f->UpdateProc = std::move(update);
    f->show();
    f->Open(0, 0);
    return f;
}

void RegisterCheckPayTovar()
{
    RegisterPolicy(QStringLiteral("MONEYS:CHECKPAYSUMMARIES"), QStringLiteral("Проверка корректности привязок оплат к товарам, услугам, договорам"),
                   QStringLiteral("Проверка корректности привязок оплат к товарам, услугам, договорам"), true, true, 0);
    // The lookup keeps a repeated call from registering the form twice. The name must equal the
    // class name, or the check would never find it.
    if (FindKnownForm(QStringLiteral("TCheckPayTovarForm")).isEmpty())
        RegisterKnownForm<TCheckPayTovarForm>();
}
