/*
 * Shows the journal of account operations, either as a free window or, through SelectAccOper, as a
 * modal picker that returns an operation's id. Open copies the filter widgets into Journal, which
 * builds the SQL and holds the table, and starts a query thread on it. openTerminate then finishes
 * the load and switches to the data page. While FThread is set, a further Open is ignored and the
 * picker accepts no row. The period, the fix boxes and the order are restored in the constructor
 * and saved in the destructor.
 */
#include "AccOperJournalUnit.h"

#include "AccOperUnit.h"
#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "CustomIniFile.h"
#include "DMQueries.h"
#include "DBThread.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "RefElement.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Shown by the open and delete actions when Journal.CurrentID() is 0.
const QString kEmpty = QStringLiteral("Таблица не открыта или пуста");

const TLedgerGridColumn kColumns[] = {
    {"DATE_DOC", "Дата", 80},
    {"ID_DOC", "Документ", 100},
    {"SUMMARY", "Сумма", 90},
    {"OPER_ROWS_COUNT", "Строк", 50},
    {"NAME_OPER_TYPES", "Операция", 160},
    {"COMMENTS", "Содержание операции", 200},
    {"NAME_DB_USERS", "Изменил", 100},
    {"NAME_DB_USERS_CREATE", "Создал", 100},
    {"NAME_STORAGE", "Внутр.предпр./Склад", 140},
};

} // namespace

// IsDialog chooses between the two uses: it sets the window type and the lifetime, shows the
// button panel and turns opening a row into picking it.
TAccOperJournalForm::TAccOperJournalForm(QWidget *owner, bool IsDialog) : QDialog(owner), FIsDialog(IsDialog)
{
    // The picker lives on the stack in SelectAccOper, so deleting it on close would free an object
    // that was not allocated with new. The free window has no such owner and deletes itself.
    if (!IsDialog)
        setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(IsDialog ? Qt::Dialog : Qt::Window);
    setWindowTitle(QStringLiteral("Журнал операций со счетами"));
    resize(1000, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    auto action = [&](const QString &caption, const QString &hint, const char *name, QKeySequence key = {}) {
        return AddLedgerAction(ToolBar, caption, hint, name, key);
    };
    ActionOpen = action(QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить журнал документов"), "ActionOpen");
    ActionPrint = action(QStringLiteral("Печать"), QStringLiteral("Печать журнала документов"), "ActionPrint");
    ActionNewDoc = action(QStringLiteral("Новый"), QStringLiteral("Создать новый документ"), "ActionNewDoc", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    ActionOpenAccDoc = action(QStringLiteral("Документ"), QStringLiteral("Открыть документ"), "ActionOpenAccDoc", QKeySequence(Qt::Key_F2));
    ActionDeleteAccDoc = action(QStringLiteral("Удалить"), QStringLiteral("Удалить документ"), "ActionDeleteAccDoc",
                                QKeySequence(Qt::CTRL | Qt::Key_Delete));

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages, 1);
    auto *general = new QWidget(pages);
    general->setObjectName(QStringLiteral("TabGeneral"));
    auto *form = new QFormLayout(general);
    auto *period = new QHBoxLayout;
    EditMindate = new DateEdit(general);
    EditMindate->setObjectName(QStringLiteral("EditMindate"));
    EditMindate->setToolTip(QStringLiteral("Начальная дата. \r\nПо-умолчанию  текущая. \r\nМожно зафиксировать с помощью галочки фиксации."));
    CheckFixMindate = new QCheckBox(general);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    CheckFixMindate->setToolTip(QStringLiteral("Зафиксировать начальную дату. \r\nБез фиксации выводится текущая дата"));
    EditMaxDate = new DateEdit(general);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    EditMaxDate->setToolTip(QStringLiteral("Конечная дата.  По-умолчанию - не фильтруется.\r\nДату можно зафиксировать.\r\nЕсли фиксировалась дата меньше минимальной, то выводится минимальная"));
    CheckFixMaxDate = new QCheckBox(general);
    CheckFixMaxDate->setObjectName(QStringLiteral("CheckFixMaxDate"));
    CheckFixMaxDate->setToolTip(QStringLiteral("Зафиксировать конечную дату. \r\nЕсли фиксировалась дата меньше минимальной, то выводится минимальная.\r\n"));
    for (QWidget *w : std::initializer_list<QWidget *>{EditMindate, CheckFixMindate, EditMaxDate, CheckFixMaxDate})
        period->addWidget(w);
    period->addStretch(1);
    form->addRow(QStringLiteral("-период"), period);
    EditStorage = new TzvComboEdit(general);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditStorage->setToolTip(QStringLiteral("Фильтр по складу"));
    form->addRow(QStringLiteral("-склад"), EditStorage);
    EditOperType = new QComboBox(general);
    EditOperType->setObjectName(QStringLiteral("EditOperType"));
    form->addRow(QStringLiteral("-тип операции "), EditOperType);
    EditID_DOC = new QLineEdit(general);
    EditID_DOC->setObjectName(QStringLiteral("EditID_DOC"));
    form->addRow(QStringLiteral("-документ \r\n(шаблоны -через %)"), EditID_DOC);
    EditOrder = new QComboBox(general);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems(TAccOperJournal::OrderNames());
    form->addRow(QStringLiteral("-сортировка"), EditOrder);
    pages->addTab(general, QStringLiteral("Общие"));

    // Added after the filter page and therefore at index 1, the index openTerminate switches to.
    // The grid shows Journal.TaThis, the table the query thread fills.
    Grid = AddJournalDataPage(pages, this, &Journal.TaThis, DS, kColumns);
    // The total goes under the grid on the same page, so it is added to the layout of the grid's
    // parent. This relies on that layout being a QVBoxLayout.
    auto *data = Grid->parentWidget();
    auto *dl = qobject_cast<QVBoxLayout *>(data->layout());
    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("Итого:"), data));
    LabSummary = new QLabel(data);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    totals->addWidget(LabSummary);
    totals->addStretch(1);
    dl->addLayout(totals);

    PanelDialog = new QWidget(this);
    PanelDialog->setObjectName(QStringLiteral("PanelDialog"));
    auto *buttons = new QHBoxLayout(PanelDialog);
    buttons->addStretch(1);
    ButtonSelect = new QPushButton(QStringLiteral("Выбрать"), PanelDialog);
    ButtonSelect->setObjectName(QStringLiteral("ButtonSelect"));
    ButtonSelect->setDefault(true);
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), PanelDialog);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    buttons->addWidget(ButtonSelect);
    buttons->addWidget(ButtonClose);
    layout->addWidget(PanelDialog);
    PanelDialog->setVisible(IsDialog);

    connect(ActionOpen, &QAction::triggered, this, [this] { ActionOpenExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    connect(ActionNewDoc, &QAction::triggered, this, [this] { ActionNewDocExecute(); });
    connect(ActionOpenAccDoc, &QAction::triggered, this, [this] { ActionOpenAccDocExecute(); });
    connect(ActionDeleteAccDoc, &QAction::triggered, this, [this] { ActionDeleteAccDocExecute(); });
    // activated is emitted for a user's choice and not for setCurrentIndex, so restoring the saved
    // order below does not run this on an unopened table. The loaded rows are sorted again without
    // a new query, and the cursor goes to the first one.
    connect(EditOrder, &QComboBox::activated, this, [this](int i) {
        Journal.Order = i;
        Journal.ApplyOrder();
        Journal.TaThis.First();
    });
    connect(ButtonSelect, &QPushButton::clicked, this, [this] {
        // Accepts only in the picker, with no load running and a row selected, so SelectAccOper is
        // left with an id other than 0.
        if (PanelDialog->isVisible() && !FThread && Journal.CurrentID() != 0)
            accept();
    });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { reject(); });
    Grid->OnDblClick = [this] { ActionOpenAccDocExecute(); };

    // A blank first entry with id 0 stands for no chosen type. It is added before the try, so the
    // list has it even when the query for types fails.
    EditOperType->addItem(QString(), QVariant(qint64(0)));
    try {
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        const Variant rows = DMQueryValues2D(QStringLiteral("select id, name from oper_types order by name, id"));
        // The result is indexed by column first and row second: at(0, r) is the id, at(1, r) the
        // name, and count(2) the number of rows. If it is not an array, the list keeps just the
        // blank entry.
        if (rows.isArray())
            for (int r = 0; r < rows.count(2); ++r)
                EditOperType->addItem(rows.at(1, r).toString(), QVariant(rows.at(0, r).toInt64()));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // The sort order and both fix boxes come back from the local settings; a fixed start date
    // is read back (else today), a fixed end date is read back and raised to the start date.
    CustomIniFile *ini = GetAppIniFile();
    // The destructor builds the section name in the same way. Both must agree, or the saved values
    // are not found again.
    const QString section = QString::fromLatin1(metaObject()->className());
    // Keeps a stored index within the two orders 0 and 1: a stored 5 becomes 1 and a stored -1
    // becomes 0.
    EditOrder->setCurrentIndex(std::clamp(ini->ReadInteger(section, QStringLiteral("EditOrder"), 0), 0, 1));
    RestoreJournalPeriod(section, CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate);
    // Opening and deleting depend on separate rights, so a user may be able to view documents
    // without being able to delete them.
    ActionOpenAccDoc->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("ACCOUNTS:ACCOPER")));
    ActionDeleteAccDoc->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("ACCOUNTS:ACCOPER:EDIT")));
    pages->setCurrentIndex(0);
}

// The query is stopped first, as it fills Journal's table and its callback uses this form. Saving
// the settings here serves both the free window and the picker on the stack.
TAccOperJournalForm::~TAccOperJournalForm()
{
    StopPaymentQuery(FThread.data());
    CustomIniFile *ini = GetAppIniFile();
    const QString section = QString::fromLatin1(metaObject()->className());
    ini->WriteInteger(section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    SaveJournalPeriod(section, CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate);
}

// Copies the widgets into Journal, which has no access to them itself. Open calls it before both
// the single refresh and the full load, so both work with the current filters.
void TAccOperJournalForm::filtersToModel()
{
    Journal.Filter.MinDate = EditMindate->Date();
    Journal.Filter.MaxDate = EditMaxDate->Date();
    TzvRefElementBase *e = GetRefElementBase(EditStorage, false);
    // With no reference element behind the combo the storage id is 0.
    Journal.Filter.IDStorage = e ? e->IDInt() : 0;
    Journal.Filter.IDOperType = EditOperType->currentData().toLongLong();
    Journal.Filter.IDDoc = EditID_DOC->text();
    Journal.Order = EditOrder->currentIndex();
}

// Run after a load, a single refresh and a deletion, so that the label keeps up with the rows in
// the table.
void TAccOperJournalForm::showTotal()
{
    LabSummary->setText(FormatCurr(QStringLiteral(",0.00##"), Journal.Total()));
}

// Loads the journal or refreshes one record. Open(false, 42) on an open table refreshes operation
// 42 in place, without a thread; Open(true, 42) reloads the journal and passes 42 to AfterLoad;
// Open(false, 0) also reloads, as no record is named. A call during a load returns at once, even
// with WaitFor.
void TAccOperJournalForm::Open(bool RefreshFULL, qint64 ID, bool WaitFor)
{
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса журнала по операциям со счетами");
    if (FThread)
        return;
    try {
        filtersToModel();
        if (!RefreshFULL && ID != 0 && Journal.TaThis.Active()) {
            Journal.RefreshOne(ID);
            showTotal();
            return;
        }
        fb::VarArr params;
        QStringList names;
        const QString sql = Journal.BuildSQL(false, params, 0, &names);
        // The grid is detached before the fields are cleared, so it does not hold columns of a
        // table that is being rebuilt on another thread.
        DS->SetDataSet(nullptr);
        Journal.TaThis.ClearFields();
        FThread = StartPaymentQuery(this, &Journal.TaThis, QStringLiteral("Просмотр журнала операций со счетами"), sql, names, params,
                                    errorHeader, [this, ID](TDBThread *t) { openTerminate(t, ID); });
        // No thread means no completion to wait for, so the table is attached again here.
        if (!FThread)
            DS->SetDataSet(&Journal.TaThis);
        if (WaitFor)
            WaitPaymentQuery([this] { return !FThread.isNull(); });
    } catch (const Exception &e) {
        CreateHintE(e.message(), errorHeader);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), errorHeader);
    }
}

// Completion of a full load. FThread is cleared first, which ends a waiting Open and lets the
// Select button work again.
void TAccOperJournalForm::openTerminate(TDBThread *Sender, qint64 ID)
{
    FThread = nullptr;
    try {
        // Attached before the result is checked, so the grid has its table back after a failed or
        // stopped query as well.
        DS->SetDataSet(&Journal.TaThis);
        // Without a usable result the table is closed and the total refreshed, and the user stays
        // on the current page instead of being moved to an empty grid.
        if (!PaymentQueryShown(Sender, &Journal.TaThis)) {
            Journal.TaThis.Close();
            showTotal();
            return;
        }
        Journal.AfterLoad(ID);
        showTotal();
        findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса журнала по операциям со счетами"));
    }
}

// Returns the id of the picked operation, or 0 if the dialog was cancelled. The load is started
// without waiting, and its completion is handled while exec runs the event loop. The id is read
// before f, which owns the table, goes out of scope.
qint64 TAccOperJournalForm::SelectAccOper(QWidget *parent)
{
    TAccOperJournalForm f(parent, true);
    f.Open(true, 0);
    if (f.exec() != QDialog::Accepted)
        return 0;
    return f.Journal.CurrentID();
}

void TAccOperJournalForm::ActionOpenExecute() { Open(true, 0); }

void TAccOperJournalForm::ActionNewDocExecute()
{
    CreateFormWithWaitCursor([](QWidget *) { return new TAccOperForm; });
}

// In the picker, opening a row means choosing it: the click on ButtonSelect repeats the checks
// made there and accepts the dialog. In the free window the operation's own form is created
// instead.
void TAccOperJournalForm::ActionOpenAccDocExecute()
{
    const qint64 id = Journal.CurrentID();
    if (id == 0) {
        CreateHint(kEmpty);
        return;
    }
    if (FIsDialog) {
        ButtonSelect->click();
        return;
    }
    QWidget *w = CreateFormWithWaitCursor([](QWidget *) { return new TAccOperForm; });
    // The id is passed through an interface, so the cast must cross from QWidget to it at run
    // time. A null widget or one without the interface is left as it is.
    if (auto *i = dynamic_cast<IInterfaceID *>(w))
        i->SetID(id);
}

void TAccOperJournalForm::ActionDeleteAccDocExecute()
{
    if (Journal.CurrentID() == 0) {
        CreateHint(kEmpty);
        return;
    }
    // Any answer but 1 cancels the deletion. The question text comes from Journal and so concerns
    // the current row.
    if (GetConfirm(Journal.DeleteQuestion()) != 1)
        return;
    try {
        // An Exception here skips the new total and the success message and ends in the error
        // hint.
        Journal.DeleteCurrent();
        showTotal();
        CreateHint(QStringLiteral("Документ удален!"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка удаления документа"));
    }
}

void TAccOperJournalForm::ActionPrintExecute()
{
    if (!Journal.TaThis.Active())
        CreateHintW(QStringLiteral("Таблица не открыта"));
}
