/*
 * Shows the register of incoming requests: a page of filters, a page with the grid, totals below
 * them, and commands for the current or marked rows. Open turns the controls into a query and runs
 * it in a thread that fills Table; openTerminate then attaches Table to the grid and shows the
 * totals. FThread is set for the whole run and keeps a second query from starting. Deleting,
 * closing by date and switching the export mark write to the database first and then repeat the
 * change in Table, so the list need not be read again. Marks are kept by request ID and serve both
 * the marks filter and these commands.
 */
#include "PreqIncomeListUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MyWaitOpening.h"
#include "PreqIncomeUnit.h"
#include "PreqPackage.h"
#include "QtColors.h"
#include "RepoManager.h"
#include "RightsGate.h"
#include "SelectionRowsHelper.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The constructor reads the sort order and two filters from this section and the destructor writes
// them back. A new name would lose the users' saved choices.
const QString kPreqIncomeSection = QStringLiteral("TPreqIncomeListForm");
// The constructor stores the highlight colour under this key and the cell handler fetches it by
// the same key.
const QString kPreqSubText = QStringLiteral("SUBTEXT");
constexpr TColor kPreqCream = 0x00F0FBFF;

// The rows stand in the order of the grid's columns, and each field name has to match a column of
// the query. In a title with a bar, the part before the bar is shared by neighbouring columns.
const struct
{
    const char *field, *title;
    int width;
} kPreqIncomeColumns[] = {
    {"DATE_DOC", "Дата", 70}, {"TIME_DOC", "Время", 45}, {"NUMBER_DOC", "№", 50}, {"NAME_ORG", "Заказчик", 160},
    {"NAME", "Информация", 140}, {"PHONE", "Телефон заказчика", 100}, {"CODE", "Код заказа", 80}, {"SUMMA", "Сумма", 80},
    {"SUMMA_CARDS", "Распределение по картотеке|Распределено", 90},
    {"SUMMA_WO_CARDS", "Распределение по картотеке|НЕ распределено", 90},
    {"SUMMA_RS", "Распределение  в расходных накладных|Распределено", 90},
    {"SUMMA_WO_RS", "Распределение  в расходных накладных|НЕ распределено", 90},
    {"PAY_DEADLINE", "Срок оплаты", 70}, {"DATE_CLOSE", "Отметка об исполнении", 80}, {"NAME_USER", "Оператор", 80},
    {"ID", "", 50}, {"DATE_EXPORT", "Дата отправки", 70}, {"NAME_STORAGE", "Склад /торг.точка", 110},
    {"NAME_STORAGE_EXTERNAL", "Информация по торг.точке", 110}, {"STATUS_DOC_NAME", "Статус документа", 110},
    {"DELIVERY_TYPE_NAME", "Способ доставки", 110}, {"PAYMENT_TYPE_NAME", "Способ оплаты", 90},
};

QString PreqMoneyText(Currency v) { return FormatCurr(QStringLiteral(",0.00"), v); }

} // namespace

TPreqIncomeListForm::TPreqIncomeListForm(QWidget *parent) : QWidget(parent)
{
    // Closing the window destroys it. It therefore has to be created with new, and whatever may
    // outlive it, such as the end handler of the query, must hold it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Реестр входящих заявок "));
    resize(1100, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    top->addWidget(ToolBar, 1);
    EditAdvInfo = new QLineEdit(this);
    EditAdvInfo->setObjectName(QStringLiteral("EditAdvInfo"));
    top->addWidget(EditAdvInfo);
    top->addWidget(new QLabel(QStringLiteral("-информация по заказу"), this));
    layout->addLayout(top);

    auto action = [&](const char *name, const QString &caption, const QString &hint, QKeySequence key = {}) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        // Adding the action to the window itself makes its shortcut work even when the action
        // otherwise sits only in a popup menu.
        addAction(a);
        return a;
    };
    SpButtonRefresh = action("SpButtonRefresh", QStringLiteral("Открыть"), QStringLiteral("Открыть / Обновить"));
    SpButtonDvig = action("SpButtonDvig", QStringLiteral("Изменить"), QStringLiteral("Просмотр и изменение заявки"), Qt::Key_F2);
    SpButtonInsert = action("SpButtonInsert", QStringLiteral("Добавить"), QStringLiteral("Новая заявка"));
    SpButtonDelete = action("SpButtonDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить заявку"));
    SpButtondateClose = action("SpButtondateClose", QStringLiteral("Закрыть"), QStringLiteral("Ввести дату исполнения заказа"));
    ToolButton4 = action("ToolButton4", QStringLiteral("Закрыть все"),
                         QStringLiteral("Ввести дату исполнения для всех заявок с нулевым остатком"));
    SpButtonSetNaklad = action("SpButtonSetNaklad", QStringLiteral("Накладная"), QStringLiteral("Оформить накладную по данной заявке"));
    BtnSetCash = action("BtnSetCash", QStringLiteral("Касс.чек"), QStringLiteral("Сгенерировать чек розницы"));
    SpeedButton2 = action("SpeedButton2", QStringLiteral("Печать"), QStringLiteral("Печать"));
    // Making invoices and receipts from a request has no operation behind it.
    SpButtonSetNaklad->setEnabled(false);
    BtnSetCash->setEnabled(false);
    for (QAction *a : {SpButtonRefresh, SpButtonDvig, SpButtonInsert, SpButtonDelete, SpButtondateClose, ToolButton4,
                       SpButtonSetNaklad, BtnSetCash})
        ToolBar->addAction(a);
    auto *exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("PMExportPreq"));
    NExportPreqToPeloria = action("NExportPreqToPeloria", QStringLiteral("Экспорт всех новых заявок на центральный склад"), {});
    exportMenu->addAction(NExportPreqToPeloria);
    BtnExport = new QToolButton(this);
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    BtnExport->setText(QStringLiteral("Отправка заявок"));
    BtnExport->setMenu(exportMenu);
    // In this mode the arrow opens the menu, while a click on the button itself only emits
    // clicked. That signal is connected below to the menu's single command.
    BtnExport->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar->addWidget(BtnExport);
    ToolBar->addAction(SpeedButton2);

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    TabData = new QWidget(Pager);
    auto *dataLayout = new QVBoxLayout(TabData);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    int pos = 0;
    // The titles are Cyrillic text in plain char arrays, hence fromUtf8; QLatin1String is enough
    // for the ASCII field names.
    for (const auto &c : kPreqIncomeColumns)
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
    FSource = new DataSource(this, &Table);
    Grid->SetDataSource(FSource);
    dataLayout->addWidget(Grid);
    Pager->addTab(TabData, QStringLiteral("Данные"));

    TabGeneral = new QWidget(Pager);
    auto *form = new QFormLayout(TabGeneral);
    auto combo = [&](const char *name, const QStringList &items) {
        auto *c = new QComboBox(TabGeneral);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };
    auto date = [&](const char *name) {
        auto *d = new DateEdit(TabGeneral);
        d->setObjectName(QLatin1String(name));
        // Zero stands for no date. Open tests the lower date for it and then leaves the field
        // alone.
        d->SetDate(0);
        return d;
    };
    auto ref = [&](const char *name) {
        auto *e = new TzvComboEdit(TabGeneral);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    EditOrg = ref("EditOrg");
    form->addRow(QStringLiteral("-заказчик"), EditOrg);
    EditStorage = ref("EditStorage");
    form->addRow(QStringLiteral("-склад /торг.точка"), EditStorage);
    // The index of the chosen item goes into the filter and into the settings, so the order of the
    // items carries meaning here. The same holds for EditPRFilter and DateCloseEdit.
    EditOrder = combo("EditOrder", PreqIncomeOrderItems());
    form->addRow(QStringLiteral("-сортировка"), EditOrder);
    EditMinDate = date("EditMinDate");
    EditMaxDate = date("EditMaxDate");
    auto *dates = new QHBoxLayout;
    dates->addWidget(EditMinDate);
    dates->addWidget(EditMaxDate);
    form->addRow(QStringLiteral("-диапазон дат"), dates);
    EditUser = ref("EditUser");
    form->addRow(QStringLiteral("-пользователь"), EditUser);
    EditPRFilter = combo("EditPRFilter", PreqIncomePRItems());
    form->addRow(QStringLiteral("-распределение по приходам"), EditPRFilter);
    DateCloseEdit = combo("DateCloseEdit", PreqIncomeCloseItems());
    EditNowDate = date("EditNowDate");
    EditNowDate->setToolTip(QStringLiteral("Дата исполнения"));
    auto *close = new QHBoxLayout;
    close->addWidget(DateCloseEdit);
    close->addWidget(EditNowDate);
    form->addRow(QStringLiteral("-исполнение"), close);
    EditMinSrok = date("EditMinSrok");
    EditMaxSrok = date("EditMaxSrok");
    auto *srok = new QHBoxLayout;
    srok->addWidget(EditMinSrok);
    srok->addWidget(EditMaxSrok);
    form->addRow(QStringLiteral("-сроки оплаты"), srok);
    Pager->addTab(TabGeneral, QStringLiteral("Общие"));
    layout->addWidget(Pager, 1);

    auto *totals = new QGridLayout;
    auto label = [&](const char *name, const QString &hint) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setToolTip(hint);
        return l;
    };
    LabWithoutKartSumma = label("LabWithoutKartSumma", {});
    LabKartSumma1 = label("LabKartSumma1", {});
    LabWithoutCloseSumma = label("LabWithoutCloseSumma", QStringLiteral("Итого не исполненных заявок"));
    LabCloseSumma1 = label("LabCloseSumma1", {});
    LabSumma = label("LabSumma", QStringLiteral("Итого на сумму:"));
    LabProsroch = label("LabProsroch", {});
    totals->addWidget(new QLabel(QStringLiteral("Распределение (открыто/закрыто)"), this), 0, 0);
    totals->addWidget(LabWithoutKartSumma, 0, 1);
    totals->addWidget(LabKartSumma1, 0, 2);
    totals->addWidget(new QLabel(QStringLiteral("Исполнение (открыто/закрыто):"), this), 0, 3);
    totals->addWidget(LabWithoutCloseSumma, 0, 4);
    totals->addWidget(LabCloseSumma1, 0, 5);
    totals->addWidget(new QLabel(QStringLiteral("Всего /просрочено:"), this), 0, 6);
    totals->addWidget(LabSumma, 0, 7);
    totals->addWidget(LabProsroch, 0, 8);
    layout->addLayout(totals);

    // The grid's menu.
    auto *menu = new QMenu(Grid);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [&](const char *name, const QString &caption, QKeySequence key = {}) {
        QAction *a = action(name, caption, {}, key);
        menu->addAction(a);
        return a;
    };
    menu->addAction(SpButtonDvig);
    menu->addAction(SpButtonInsert);
    menu->addAction(SpButtonDelete);
    menu->addAction(SpButtondateClose);
    N4 = item("N4", QStringLiteral("Сменить статус отправки выделенным заявкам"));
    QMenu *marks = menu->addMenu(QStringLiteral("Работа с отмеченными"));
    // Each entry holds the address of a member pointer, so the loop creates the action and also
    // stores it in its field. The lines after the loop, from setCheckable to the connections, rely
    // on those fields being set.
    for (auto [a, name, caption, key] : std::initializer_list<std::tuple<QAction **, const char *, QString, QKeySequence>>{
             {&NSelectAll, "NSelectAll", QStringLiteral("Выделить все"), QKeySequence(Qt::CTRL | Qt::Key_A)},
             {&NSelectRevert, "NSelectRevert", QStringLiteral("Обратить выделение"), {}},
             {&NSelect, "NSelect", QStringLiteral("Отметить позицию"), QKeySequence(Qt::CTRL | Qt::Key_S)},
             {&N9123123, "N9123123", QStringLiteral("Снять все отметки"), {}},
             {&NFilterSelected, "NFilterSelected", QStringLiteral("Фильтровать таблицу"), QKeySequence(Qt::ALT | Qt::Key_S)}}) {
        *a = action(name, caption, {}, key);
        marks->addAction(*a);
    }
    NFilterSelected->setCheckable(true);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position inside the grid, but popup needs screen coordinates, so the
    // cursor position is used instead.
    connect(Grid, &QWidget::customContextMenuRequested, menu, [menu](const QPoint &) { menu->popup(QCursor::pos()); });

    Selection = new TSelectionRowsHelper(Grid, 50);
    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Реестр заявок");

    connect(SpButtonRefresh, &QAction::triggered, this, [this] { Open(); });
    connect(SpButtonDvig, &QAction::triggered, this, &TPreqIncomeListForm::EditExecute);
    connect(SpButtonInsert, &QAction::triggered, this, &TPreqIncomeListForm::InsertExecute);
    connect(SpButtonDelete, &QAction::triggered, this, &TPreqIncomeListForm::DeleteExecute);
    connect(SpButtondateClose, &QAction::triggered, this, &TPreqIncomeListForm::DateCloseExecute);
    connect(ToolButton4, &QAction::triggered, this, &TPreqIncomeListForm::CloseAllExecute);
    connect(N4, &QAction::triggered, this, &TPreqIncomeListForm::ToggleExportExecute);
    connect(NExportPreqToPeloria, &QAction::triggered, this, &TPreqIncomeListForm::ExportExecute);
    connect(BtnExport, &QToolButton::clicked, NExportPreqToPeloria, &QAction::trigger);
    connect(SpeedButton2, &QAction::triggered, this, &TPreqIncomeListForm::PrintExecute);
    connect(NSelectAll, &QAction::triggered, this, [this] { SelectAll(0); });
    connect(N9123123, &QAction::triggered, this, [this] { SelectAll(1); });
    connect(NSelectRevert, &QAction::triggered, this, [this] { SelectAll(2); });
    connect(NSelect, &QAction::triggered, this, &TPreqIncomeListForm::SelectCurrent);
    connect(NFilterSelected, &QAction::triggered, this, &TPreqIncomeListForm::FilterSelectedExecute);
    // Typing only repaints the grid, so the highlighting follows at once. The text reaches the
    // query at the next Open.
    connect(EditAdvInfo, &QLineEdit::textChanged, Grid->viewport(), qOverload<>(&QWidget::update));
    // The execution date and the upper request date follow each other.
    auto couple = [this](bool nowChanged) {
        DateTime now = EditNowDate->Date(), max = EditMaxDate->Date();
        CouplePreqIncomeDates(now, max, nowChanged);
        // SetDate may fire dateChanged and bring the other call of this function. Writing only a
        // date that differs ends the exchange as soon as both fields agree.
        if (now != EditNowDate->Date())
            EditNowDate->SetDate(now);
        if (max != EditMaxDate->Date())
            EditMaxDate->SetDate(max);
    };
    connect(EditNowDate, &QDateEdit::dateChanged, this, [couple] { couple(true); });
    connect(EditMaxDate, &QDateEdit::dateChanged, this, [couple] { couple(false); });
    Grid->OnDblClick = [this] { EditExecute(); };
    // The values are read from Table's current record, so the handler depends on the grid having
    // placed Table on the row it draws.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!Table.Active() || Table.IsEmpty() || !f)
            return;
        const QString name = f->FieldName().toUpper();
        const bool exported = !Table.FieldByName(QStringLiteral("DATE_EXPORT"))->IsNull();
        const TColor selected = TColor(GetAppIniFile()->ColorSelected());
        // On an exported request these three cells get the export font colour and skip the mark's
        // background, because the mark is tested in the else branch. The other cells of a marked
        // row still show the mark. With clNone as the selection colour, marks are not painted at
        // all.
        if (exported && (name == QLatin1String("DATE_DOC") || name == QLatin1String("NUMBER_DOC") || name == QLatin1String("DATE_EXPORT")))
            font.Color = TColor(GetAppIniFile()->ColorPreqIsExported());
        else if (selected != clNone && IsMarked(CurrentID()))
            bg = selected;
        const QString text = EditAdvInfo->text().trimmed().toUpper();
        if (!text.isEmpty()) {
            // The whole row is highlighted as soon as one of the three fields contains the text,
            // in any letter case. For example, 12 finds the order code A-120.
            for (const char *n : {"NAME", "PHONE", "CODE"})
                if (Table.FieldByName(QLatin1String(n))->AsString().toUpper().contains(text)) {
                    Grid->GetShowColumnProperty(kPreqSubText, f, font, bg);
                    break;
                }
        }
    };

    // Creation: the filters page, the bound fields, the remembered lists, 30 days back.
    Pager->setCurrentWidget(TabGeneral);
    // If a binding or a setting fails, the message is shown and the window still opens, without
    // the steps that were to follow inside this block.
    try {
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>());
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>());
        TAppIniFile &ini = *GetAppIniFile();
        // With nothing stored the default is 4. A stored index beyond the list is brought to the
        // nearest end, so 9 becomes 4 and -1 becomes 0.
        EditOrder->setCurrentIndex(qBound(0, ini.ReadInteger(kPreqIncomeSection, QStringLiteral("SORT"), 4), 4));
        DateCloseEdit->setCurrentIndex(qBound(0, ini.ReadInteger(kPreqIncomeSection, QStringLiteral("dateclose"), 0), 2));
        EditPRFilter->setCurrentIndex(qBound(0, ini.ReadInteger(kPreqIncomeSection, QStringLiteral("prfilter"), 0), 2));
        Grid->SetShowColumnProperty(kPreqSubText, QString(), clNone, kPreqCream, true);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // DateOf cuts off a time of day, so the range starts at midnight.
    EditMinDate->SetDate(dt::DateOf(today() - 30));
    ShowSumma();
}

TPreqIncomeListForm::~TPreqIncomeListForm()
{
    if (FThread) {
        // The thread writes into Table, a member of this window, so the destructor blocks until
        // the thread has ended. Only then are the return data and the end handler taken away.
        FThread->Terminate();
        FThread->wait();
        FThread->SetReturnData(nullptr);
        FThread->OnTerminate = nullptr;
    }
    // An exception that leaves a destructor ends the program, so a failure to save these settings
    // is swallowed.
    try {
        TAppIniFile &ini = *GetAppIniFile();
        ini.WriteInteger(kPreqIncomeSection, QStringLiteral("SORT"), EditOrder->currentIndex());
        ini.WriteInteger(kPreqIncomeSection, QStringLiteral("dateclose"), DateCloseEdit->currentIndex());
        ini.WriteInteger(kPreqIncomeSection, QStringLiteral("prfilter"), EditPRFilter->currentIndex());
    } catch (const Exception &) {
    }
    // Table is destroyed before the child widgets, so the source has to let go of it here.
    FSource->SetDataSet(nullptr);
}

// Takes the day from the Today function if one is set, otherwise from the system clock. The totals
// and the closing date use it too, so all three agree on the day.
DateTime TPreqIncomeListForm::today() const { return Today ? Today() : dt::Date(); }

// Builds the filter for both the query and the report variables. For customer, storage and user,
// the typed text is passed only when no element has been chosen; a chosen ID leaves the text
// empty, so the two never compete.
TPreqIncomeFilter TPreqIncomeListForm::FilterFromControls()
{
    TPreqIncomeFilter f;
    f.AdvInfo = EditAdvInfo->text();
    f.IdOrg = PurchasingComboID(EditOrg);
    f.OrgText = f.IdOrg ? QString() : EditOrg->text();
    f.IdStorage = PurchasingComboID(EditStorage);
    f.StorageText = f.IdStorage ? QString() : EditStorage->text();
    f.IdUser = PurchasingComboID(EditUser);
    f.UserText = f.IdUser ? QString() : EditUser->text();
    // A combo box without a choice has index -1, which becomes 0 here and for the two lists below.
    f.DateClose = qMax(0, DateCloseEdit->currentIndex());
    f.NowDate = EditNowDate->Date();
    f.MinDate = EditMinDate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.MinSrok = EditMinSrok->Date();
    f.MaxSrok = EditMaxSrok->Date();
    f.PRFilter = qMax(0, EditPRFilter->currentIndex());
    f.Order = qMax(0, EditOrder->currentIndex());
    return f;
}

// Starts the query and returns at once unless WaitFor is set. If a query is already running the
// call does nothing, and it does not wait for that one either.
void TPreqIncomeListForm::Open(bool WaitFor)
{
    if (FThread)
        return;
    // The corrected date is written back into the field, so the user sees the lower bound that is
    // really used.
    if (EditMinDate->Date() != 0 && DM())
        EditMinDate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMinDate->Date()));
    // This has to be read before Table is closed, since the current row is lost then.
    // openTerminate uses it to return to the same request.
    const qint64 current = CurrentID();
    TDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    try {
        // The query is built before anything is closed, so an error here leaves the rows already
        // loaded in place.
        const TPreqIncomeQuery q = PreqIncomeListQuery(FilterFromControls());
        th = new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        EnableChildControls(this, emRememberDisable, true);
        // The grid must let go of Table first, because from here on Table is closed and then
        // filled by the thread.
        FSource->SetDataSet(nullptr);
        Table.Close();
        th->SetReturnData(&Table);
        wait = new TMyWaitOpening(QStringLiteral("Сбор данных по заявкам"), this, this, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        th->SQLText = q.SQL;
        for (const auto &p : q.Params)
            th->SetParam(p.first, p.second);
        // The window may be closed before the thread reports its end. The QPointer is null then,
        // and the handler returns without touching the window.
        QPointer<TPreqIncomeListForm> self(this);
        th->OnTerminate = [self, current](TDBThread *t) {
            if (!self)
                return;
            EnableChildControls(self.data(), emRestore, true);
            self->openTerminate(t, current);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(QString::fromLatin1(metaObject()->className()));
        // Set before the start, so openTerminate, which clears it, cannot come first.
        FThread = th;
        th->start();
    } catch (const Exception &e) {
        CreateHintE(e.message());
        delete th;
        // The QPointer is null if the wait window is already gone, so it cannot be deleted twice.
        delete wait.data();
        FThread = nullptr;
        EnableChildControls(this, emRestore, true);
        return;
    }
    // Events are processed while waiting, so the end handler can run and clear FThread, which ends
    // the loop.
    if (WaitFor)
        WaitProcessingEvents([this] { return !FThread.isNull(); });
}

void TPreqIncomeListForm::openTerminate(TDBThread *Sender, qint64 ID)
{
    // Cleared before anything else, so that Open works again even when this run has failed.
    FThread = nullptr;
    try {
        // After a cancelled or failed run Table stays closed and the totals are refreshed. The
        // page is not switched, so the user remains where he was.
        if (Sender->Terminated() || !Sender->ExceptionMessage().isEmpty() || !Table.Active()) {
            Table.Close();
            ShowSumma();
            return;
        }
        for (int i = 0; i < Table.FieldCount(); ++i) {
            Field *f = Table.Fields(i);
            const QString n = f->FieldName().toUpper();
            // The parts of the format are for positive, negative and zero numbers. The blank third
            // part leaves cells with zero empty. In the time format, nn stands for minutes.
            if (n.contains(QLatin1String("SUMMA")) || n.contains(QLatin1String("PRICE")))
                f->DisplayFormat = QStringLiteral(",0.00;; ;");
            else if (n.contains(QLatin1String("PERCENT")))
                f->DisplayFormat = QStringLiteral(",0.#;; ;");
            else if (n == QLatin1String("TIME_DOC"))
                f->DisplayFormat = QStringLiteral("hh:nn");
        }
        // The filter is set before the grid gets Table, so the grid shows only the marked rows
        // from its first drawing.
        applyMarksFilter();
        FSource->SetDataSet(&Table);
        // The earlier request may be missing from the new rows, for example after a change of the
        // filter. The cursor then goes to the first row.
        if (ID == 0 || !Table.Locate(QStringLiteral("ID"), Variant(ID)))
            Table.First();
        ShowSumma();
        Pager->setCurrentWidget(TabData);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по реестру заявок от покупателей"));
    }
}

qint64 TPreqIncomeListForm::CurrentID() const
{
    // The result 0 means there is no current row. Callers such as SelectCurrent and openTerminate
    // test for it.
    if (!Table.Active() || Table.IsEmpty())
        return 0;
    return Table.FieldByName(QStringLiteral("ID"))->Value().toInt64();
}

// Marks are stored by ID in text form, so each place that sets or tests a mark has to write the
// number the same way.
bool TPreqIncomeListForm::IsMarked(qint64 id) const { return Selection->IsSelected(QString::number(id)); }

void TPreqIncomeListForm::applyMarksFilter()
{
    if (NFilterSelected->isChecked() && Table.Active()) {
        // The filter tests a row that is not the current record, so the ID is taken from the row
        // passed in and not through FieldByName. The handler is installed before filtering is
        // switched on, and removed only after it is switched off.
        Table.OnFilterRecord = [this](const DataSet &ds, const DataRow &row) {
            return Selection->IsSelected(ds.RowValue(row, QStringLiteral("ID")).toString());
        };
        Table.SetFiltered(true);
    } else {
        Table.SetFiltered(false);
        Table.OnFilterRecord = nullptr;
    }
}

void TPreqIncomeListForm::ShowSumma()
{
    const TPreqIncomeTotals t = PreqIncomeTotals(Table, today());
    LabSumma->setText(PreqMoneyText(t.Summa));
    LabProsroch->setText(PreqMoneyText(t.Prosroch));
    LabWithoutCloseSumma->setText(PreqMoneyText(t.WithoutClose));
    LabCloseSumma1->setText(PreqMoneyText(t.CloseSumma()));
    LabWithoutKartSumma->setText(PreqMoneyText(t.WithoutKart));
    LabKartSumma1->setText(PreqMoneyText(t.KartSumma()));
    QPalette pal = LabSumma->palette();
    const TColor selected = TColor(GetAppIniFile()->ColorSelected());
    // The total is drawn in the selection colour while the marks filter is on, as a reminder that
    // the list is narrowed. Otherwise, or when no selection colour is set, it is black.
    pal.setColor(QPalette::WindowText, NFilterSelected->isChecked() && selected != clNone ? ColorToQColor(selected) : QColor(Qt::black));
    LabSumma->setPalette(pal);
}

// Shared guard of the commands that need a current row. It tells the user why nothing happens.
bool TPreqIncomeListForm::checkTable()
{
    if (Table.Active() && !Table.IsEmpty())
        return true;
    CreateHintW(QStringLiteral("Таблица не открыта или пуста!"));
    return false;
}

void TPreqIncomeListForm::EditExecute()
{
    if (!checkTable())
        return;
    // The request window has no parent, so it stays open when the register is closed. The ID has
    // to be set before the open command is triggered, as that command reads the request named by
    // it.
    auto *f = new TPreqIncomeForm(nullptr);
    f->ActiveID = CurrentID();
    if (!f->IsOpened())
        f->SpButtonOpen->trigger();
    f->show();
}

void TPreqIncomeListForm::InsertExecute() { (new TPreqIncomeForm(nullptr))->show(); }

void TPreqIncomeListForm::DeleteExecute()
{
    if (!checkTable())
        return;
    // Events run while the question is on the screen, so the table is checked for rows once more
    // after the answer.
    if (GetConfirm(QStringLiteral("Вы хотите удалить данный заказ?")) != mrOk || Table.IsEmpty())
        return;
    // The database comes first: if it throws, the row stays in the list. The ID must also be read
    // before Table.Delete moves to another row.
    PreqIncomeDelete(DM()->GetDB(), CurrentID());
    Table.Delete();
    ShowSumma();
}

void TPreqIncomeListForm::DateCloseExecute()
{
    if (!checkTable())
        return;
    const qint64 current = CurrentID();
    std::vector<qint64> ids;
    // Marked requests take precedence over the current one. They are gathered by walking Table, so
    // a marked request that is not among its visible rows is left out. For instance, with three
    // marks of which two are in the list, two IDs are collected.
    if (Selection->SelectionCount() > 0) {
        ControlsDisabler off(&Table);
        for (Table.First(); !Table.Eof(); Table.Next())
            if (IsMarked(CurrentID()))
                ids.push_back(CurrentID());
    } else {
        ids.push_back(current);
    }
    // Without marks the value passed is the DATE_CLOSE of the current request. With marks the walk
    // has moved the cursor, and the first argument tells the function that several requests are
    // meant.
    const DateTime date = PreqIncomeCloseDate(Selection->SelectionCount() > 0,
                                              Table.FieldByName(QStringLiteral("DATE_CLOSE"))->Value(), today());
    PreqIncomeSetDateClose(DM()->GetDB(), ids, date);
    {
        ControlsDisabler off(&Table);
        // Every request gets the same date that was written to the database. Locate moves the
        // cursor, so the row that was current at the start is found again after the loop.
        for (qint64 id : ids)
            if (Table.Locate(QStringLiteral("ID"), Variant(id))) {
                Table.Edit();
                Table.FieldByName(QStringLiteral("DATE_CLOSE"))->SetValue(Variant::fromDateTime(date));
                Table.Post();
            }
        Table.Locate(QStringLiteral("ID"), Variant(current));
    }
    ShowSumma();
}

void TPreqIncomeListForm::CloseAllExecute()
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Пометить все заявки с закрытыми остатками?")) != mrOk)
        return;
    {
        // The inner block ends the life of this wait window before Open shows its own.
        TMyWait wait(QStringLiteral("Идет обработка данных"), this);
        // Left empty when the marks filter is off, so no restriction by marks is passed on. With
        // the filter on, only marked requests are accepted.
        std::function<bool(qint64)> accept;
        if (NFilterSelected->isChecked())
            accept = [this](qint64 id) { return IsMarked(id); };
        PreqIncomeCloseAll(DM()->GetDB(), Table, accept);
    }
    // The rows changed by this command are not known here, so the list is read again instead of
    // being updated row by row.
    Open();
}

void TPreqIncomeListForm::ToggleExportExecute()
{
    if (!checkTable())
        return;
    std::vector<qint64> ids;
    // The marks are taken from Selection directly, not by walking Table as DateCloseExecute does,
    // so a marked request that the list does not show is switched too.
    for (const QString &k : Selection->GetSelectionIDArray())
        ids.push_back(k.toLongLong());
    if (ids.empty())
        ids.push_back(CurrentID());
    const qint64 current = CurrentID();
    {
        ControlsDisabler off(&Table);
        for (qint64 id : ids) {
            // Each request is switched by a call of its own, which returns the DATE_EXPORT value
            // to show. A request absent from Table is changed in the database only.
            const Variant v = PreqIncomeToggleExport(DM()->GetDB(), id);
            if (Table.Locate(QStringLiteral("ID"), Variant(id))) {
                Table.Edit();
                Table.FieldByName(QStringLiteral("DATE_EXPORT"))->SetValue(v);
                Table.Post();
            }
        }
        Table.Locate(QStringLiteral("ID"), Variant(current));
    }
    CreateHintC(QString::fromUtf8(PreqExportToggledText));
}

void TPreqIncomeListForm::ExportExecute()
{
    if (GetConfirm(QStringLiteral("Вы хотите отправить все новые заявки?")) != mrOk)
        return;
    try {
        QString file;
        {
            // The wait window lives in the inner block, so it is gone before the result is
            // announced. An exception from the export closes it as well, on the way to the handler
            // below.
            TMyWait wait(QStringLiteral("Идет экспорт заявок"), this);
            file = ExportPreqs();
        }
        CreateHintC(QStringLiteral("Файл экспорта ") + file + QStringLiteral(" сформирован."));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
    }
}

void TPreqIncomeListForm::PrintExecute()
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    // The variables describe the controls at the moment of printing. If the user has changed a
    // filter since the last Open, they differ from the filter that produced the rows in Table.
    const TPreqIncomeFilter f = FilterFromControls();
    // Reports find these values by name, so renaming a variable breaks the reports that use it.
    RepoManager->SetVariable(QStringLiteral("varORG"), Variant(f.IdOrg));
    RepoManager->SetVariable(QStringLiteral("varOrgName"), Variant(EditOrg->text()));
    RepoManager->SetVariable(QStringLiteral("varMINDATE"), Variant::fromDateTime(f.MinDate));
    RepoManager->SetVariable(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(f.MaxDate));
    RepoManager->SetVariable(QStringLiteral("varSORT"), Variant(EditOrder->currentText()));
    RepoManager->SetVariable(QStringLiteral("varUser"), Variant(f.IdUser));
    RepoManager->SetVariable(QStringLiteral("varUserName"), Variant(EditUser->text()));
    RepoManager->SetVariable(QStringLiteral("VarMinSrok"), Variant::fromDateTime(f.MinSrok));
    RepoManager->SetVariable(QStringLiteral("VarMaxSrok"), Variant::fromDateTime(f.MaxSrok));
    RepoManager->SetVariable(QStringLiteral("varDateClose"), Variant(DateCloseEdit->currentText()));
    RepoManager->SetDataSet(&Table);
    RepoManager->Execute(0);
}

void TPreqIncomeListForm::SelectAll(int how)
{
    if (Table.Active()) {
        // The number comes from the menu connections: 0 marks all rows, 1 clears the marks, and
        // any other number inverts them.
        const TSelectionType t = how == 0 ? TSelectionType::stAll : how == 1 ? TSelectionType::stNone : TSelectionType::stInvert;
        Selection->SetSelectionAll(t, QStringLiteral("ID"));
    }
    ShowSumma();
}

void TPreqIncomeListForm::SelectCurrent()
{
    // Without this test an empty table would leave a mark for the ID 0, which belongs to no row.
    if (CurrentID() != 0)
        Selection->InvertSelection(QString::number(CurrentID()));
    ShowSumma();
}

void TPreqIncomeListForm::FilterSelectedExecute()
{
    // The click has already checked the action, so it is unchecked again when there is no data.
    // setChecked does not emit triggered, so this method is not entered a second time, and
    // applyMarksFilter then takes its branch for no filter.
    if (!Table.Active())
        NFilterSelected->setChecked(false);
    applyMarksFilter();
    ShowSumma();
}

// Gives the ID of the element chosen in a reference field, or 0 if there is none, if the field has
// another kind of element, or if the ID is not a number. For example, the text 42 with spaces
// around it gives 42, and abc gives 0.
qint64 PurchasingComboID(TzvComboEdit *edit)
{
    auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false));
    bool ok = false;
    const qint64 id = e ? e->ID().trimmed().toLongLong(&ok) : 0;
    return ok ? id : 0;
}

// Registers both request windows, the access right for the register and the package's script
// functions, so one call sets up this group of windows.
void RegisterPreqIncomeWindows()
{
    RegisterKnownForm<TPreqIncomeListForm>();
    RegisterKnownForm<TPreqIncomeForm>();
    RegisterPolicy(QStringLiteral("REPORTS:PREQOUTCOMELIST"), QStringLiteral("Входящие заявки (от покупателей и торговых точек)"),
                   QStringLiteral("Доступ к реестру входящих заявок от покупателей и торговых точек"), true, false, 1);
    RegisterPreqPackageScripts();
}
