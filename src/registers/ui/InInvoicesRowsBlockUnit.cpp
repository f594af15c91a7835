/*
 * Shows incoming rows that are blocked for sale or released, and lets a permitted user switch a
 * row's state. Refresh turns the filter page into a statement and starts it as a background query
 * into Table; EndLoad then connects the table to the grid, sets the formats and returns to the
 * earlier row. Change switches the state in the database first and then copies the result into the
 * current row, without a reload. FThread marks a running load and blocks a second one. Filter
 * settings are read at the end of construction and written on destruction.
 */
#include "InInvoicesRowsBlockUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "AppDataFolderUnit.h"
#include "RegisterQueryRun.h"
#include "RepoManager.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Settings section shared by ReadSettings and WriteSettings; renaming it would lose the users'
// saved filters.
const char *const Section = "TInInvoicesRowsBlockForm";

// Pairs of field name and caption in display order. Columns of one group stand together and repeat
// the part before the bar. Captions hold Cyrillic text and are decoded as UTF-8, while field names
// are plain Latin.
const char *const QuarantineColumns[][2] = {
    {"NAME", "Товар|Наименование"},
    {"CODE_GOODS", "Товар|Симв.код"},
    {"ID_GOODS", "Товар|Код"},
    {"QUANTITY_STRING", "Количество|Приход"},
    {"BALANCE_STRING", "Количество|Остаток"},
    {"PRICE", "Цены|Прихода/учетная"},
    {"PRICE_OUT", "Цены|Продажи"},
    {"PRICE_IN", "Цены|Закупочная"},
    {"NAME_STORAGE", "Склад/торг.точка|Наименование"},
    {"ID_STORAGE", "Склад/торг.точка|ID"},
    {"SERIA", "Карточка|Серия"},
    {"BARCODE", "Карточка|Штрихкод"},
    {"GTIN", "Карточка|GTIN"},
    {"SHELF_LIFE", "Карточка|Срок годности"},
    {"REGDT", "Метки|Изменено"},
    {"ISENABLED", "Метки|Заблокировано"},
    {"DATE_DOC", "Накладная|Дата"},
    {"NUMBER_DOC", "Накладная|Номер"},
    {"NUMBER_DOC_ORGS", "Накладная|Номер накл.-поставщик"},
    {"SUMMARY_PRICE", "Накладная|Сумма"},
};

} // namespace

TInInvoicesRowsBlockForm::TInInvoicesRowsBlockForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InInvoicesRowsBlockForm"));
    // Closing the window destroys it, and with that the destructor stops a running query and saves
    // the filter.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Заблокированные для продажи приходы (карантин)"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    auto act = [this, bar](const QString &text, const QString &hint, const char *name) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        // The action is added to the form as well as the toolbar, so its shortcut does not depend
        // on the toolbar alone.
        addAction(a);
        return a;
    };
    ActionRefresh = act(QStringLiteral("Открыть / Обновить"), QStringLiteral("Открыть / Обновить"), "ActionRefresh");
    ActionChange = act(QStringLiteral("Изм.статус"), QStringLiteral("Изменить статус (вкл./выкл.)"), "ActionChange");
    ActionChange->setShortcut(QKeySequence(Qt::Key_F2));
    ActionPrint = act(QStringLiteral("Печать"), QStringLiteral("Печать"), "ActionPrint");
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    LabCount = new QLabel(bar);
    LabCount->setObjectName(QStringLiteral("LabCount"));
    bar->addWidget(LabCount);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    TabGeneral = new QWidget(PageControl);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    PageControl->addTab(TabGeneral, QStringLiteral("Общие"));
    PageControl->addTab(TabData, QStringLiteral("Данные"));

    auto *form = new QFormLayout(TabGeneral);
    auto *period = new QWidget(TabGeneral);
    auto *pl = new QHBoxLayout(period);
    pl->setContentsMargins(0, 0, 0, 0);
    EditMinData = new DateEdit(period);
    EditMinData->setObjectName(QStringLiteral("EditMinData"));
    EditMaxData = new DateEdit(period);
    EditMaxData->setObjectName(QStringLiteral("EditMaxData"));
    for (DateEdit *d : {EditMinData, EditMaxData}) {
        d->setSpecialValueText(QStringLiteral(" "));
        // Date 0 stands for an empty bound; the blank special text above keeps it from showing as
        // a real date.
        d->SetDate(0);
        pl->addWidget(d);
    }
    CheckFixMinDate = new QCheckBox(period);
    CheckFixMinDate->setObjectName(QStringLiteral("CheckFixMinDate"));
    pl->addWidget(CheckFixMinDate);
    form->addRow(QStringLiteral("-период приходов"), period);
    EditStorage = new TzvComboEdit(TabGeneral);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    form->addRow(QStringLiteral("-склад (торг.точка)"), EditStorage);
    // The item order matters in these lists: Filter() passes on the bare index and the settings
    // store it, so new items belong at the end.
    auto combo = [this, form](const QString &label, const char *name, const QStringList &items) {
        auto *c = new QComboBox(TabGeneral);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        form->addRow(label, c);
        return c;
    };
    EditStatus = combo(QStringLiteral("-статус"), "EditStatus",
                       {QStringLiteral("Все"), QStringLiteral("Заблокированные"), QStringLiteral("Блокировка снята")});
    // Starts with blocked rows; ReadSettings uses the same index 1 when nothing has been stored.
    EditStatus->setCurrentIndex(1);
    EditBalances = combo(QStringLiteral("-остатки"), "EditBalances", {QStringLiteral("Все"), QStringLiteral("Непроданные")});
    EditOrder = combo(QStringLiteral("-сортировка"), "EditOrder",
                      {QStringLiteral("Наименование"), QStringLiteral("Дата изменения статуса")});

    auto *dataLayout = new QVBoxLayout(TabData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    dataLayout->addWidget(Grid);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : QuarantineColumns) {
        // The first column, the goods name, gets 250 pixels and the others 90.
        AddGridColumn(Grid, QLatin1String(c[0]), QString::fromUtf8(c[1]), pos == 0 ? 250 : 90, pos);
        ++pos;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    // Menu and toolbar share one action, so disabling it below takes effect in both and for F2.
    menu->addAction(ActionChange);
    Grid->SetPopupMenu(menu);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Карантин");

    // The right is checked once, when the window is built; a right granted later shows up only in
    // a newly opened window.
    ActionChange->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("REPORTS:ININVOICESROWSBLOCK:EDIT")));
    connect(ActionRefresh, &QAction::triggered, this, &TInInvoicesRowsBlockForm::Refresh);
    connect(ActionChange, &QAction::triggered, this, &TInInvoicesRowsBlockForm::Change);
    connect(ActionPrint, &QAction::triggered, this, [this] {
        // Printing works on the loaded rows, so it needs an open table; it does not run the query
        // itself.
        if (!Table.Active()) {
            CreateHintW(QStringLiteral("Таблица не открыта"));
            return;
        }
        RepoManager->SetDataSet(&Table);
        RepoManager->Execute(0);
    });
    // Ties the edit to a reference element restricted by FilterIsStorage; Filter() later asks that
    // element for the chosen ID.
    FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    ReadSettings();
    resize(1000, 550);
}

TInInvoicesRowsBlockForm::~TInInvoicesRowsBlockForm()
{
    // The query works with Table, a member that is destroyed right after this body, so it has to
    // be stopped first.
    StopRegisterQuery(FThread);
    // DS is a child object and is deleted by the QWidget base after Table is gone, so the link
    // must be cut here.
    DS->SetDataSet(nullptr);
    // An exception leaving a destructor would end the program; failing to save the settings is not
    // worth that.
    try {
        WriteSettings();
    } catch (const Exception &) {
    }
}

// The end date and the storage are not among the stored settings, so they start empty in each new
// window.
void TInInvoicesRowsBlockForm::ReadSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(Section);
    EditOrder->setCurrentIndex(ini->ReadInteger(s, QStringLiteral("EditOrder"), 0));
    EditStatus->setCurrentIndex(ini->ReadInteger(s, QStringLiteral("EditStatus"), 1));
    EditBalances->setCurrentIndex(ini->ReadInteger(s, QStringLiteral("EditBalances"), 0));
    CheckFixMinDate->setChecked(ini->ReadBool(s, QStringLiteral("CheckFixMinDate"), false));
    // The start date comes back only when the user asked to keep it; otherwise it stays 0,
    // although WriteSettings stores it either way.
    if (CheckFixMinDate->isChecked())
        EditMinData->SetDate(ini->ReadFloat(s, QStringLiteral("EditMinData"), 0));
}

void TInInvoicesRowsBlockForm::WriteSettings()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QLatin1String(Section);
    ini->WriteInteger(s, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini->WriteInteger(s, QStringLiteral("EditStatus"), EditStatus->currentIndex());
    ini->WriteInteger(s, QStringLiteral("EditBalances"), EditBalances->currentIndex());
    ini->WriteBool(s, QStringLiteral("CheckFixMinDate"), CheckFixMinDate->isChecked());
    ini->WriteFloat(s, QStringLiteral("EditMinData"), EditMinData->Date());
}

// Takes a snapshot of the filter page, so later edits there do not affect a query already started.
TInInvoicesRowsBlockFilter TInInvoicesRowsBlockForm::Filter() const
{
    TInInvoicesRowsBlockFilter f;
    f.Status = EditStatus->currentIndex();
    f.Balances = EditBalances->currentIndex();
    f.MinDate = EditMinData->Date();
    f.MaxDate = EditMaxData->Date();
    f.IDStorage = FStorage ? FStorage->IDInt() : 0;
    // A chosen storage is passed by its ID; the typed text is passed only when there is no ID, so
    // the two never go together.
    if (f.IDStorage == 0)
        f.StorageText = EditStorage->text();
    f.Order = EditOrder->currentIndex();
    return f;
}

void TInInvoicesRowsBlockForm::Refresh()
{
    // One load at a time: a further request is ignored until EndLoad clears FThread.
    if (FThread)
        return;
    QString currID;
    // The ID must be read before the table is closed below; it stays empty when there is no row to
    // return to.
    if (Table.Active() && !Table.IsEmpty())
        currID = Table.FieldByName(QStringLiteral("ID"))->AsString();
    try {
        // The grid is detached before the table closes and stays so during the load; EndLoad
        // connects it again.
        DS->SetDataSet(nullptr);
        Table.Close();
        const TInInvoicesRowsBlockStatement st = BuildInInvoicesRowsBlockStatement(Filter());
        TRegisterQuery q{st.SQL, st.Params, nullptr, QStringLiteral("Сбор данных..")};
        // currID is captured by value because the callback runs after this method's local
        // variables are gone.
        FThread = StartRegisterQuery(this, Table, q, [this, currID](TDBThread *t) { EndLoad(t, currID); });
        // With the DEBUG flag file present, the statement is also saved for diagnosis.
        if (FThread && FlagFileExists(QStringLiteral("DEBUG")))
            FThread->SaveSQLToFile(QStringLiteral("TInInvoicesRowsBlockForm"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по заблокированным партиям"));
    }
}

void TInInvoicesRowsBlockForm::EndLoad(TDBThread *t, const QString &currID)
{
    // Cleared before anything else, so that Refresh is available again whichever way this method
    // ends.
    FThread = nullptr;
    try {
        // A failed or stopped query may leave partial rows; closing the table keeps them from
        // being shown as a full result.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated())
            Table.Close();
        DS->SetDataSet(Table.Active() ? &Table : nullptr);
        if (!Table.Active())
            return;
        // The sections are for positive, negative and zero values, so 1 appears as V and 0 as a
        // blank.
        if (Field *f = Table.FindField(QStringLiteral("ISENABLED")))
            f->DisplayFormat = QStringLiteral("V; ; ;");
        for (int i = 0; i < Table.FieldCount(); ++i) {
            Field *f = Table.Fields(i);
            const QString n = f->FieldName().toUpper();
            // Picks the money columns by name, such as PRICE_OUT or SUMMARY_PRICE, and shows
            // 1234.5 with digit grouping and two decimals. Text fields are left out because a
            // number format has no meaning for them.
            if ((n.contains(QLatin1String("PRICE")) || n.contains(QLatin1String("SUMMARY"))) && !f->IsStringField())
                f->DisplayFormat = QStringLiteral(",0.00");
        }
        // The earlier row may no longer match the filter; the result of the search is not checked,
        // as missing it does no harm.
        if (!currID.isEmpty())
            Table.Locate(QStringLiteral("ID"), Variant(currID.toLongLong()));
        LabCount->setText(QString::number(Table.RecordCount()));
        PageControl->setCurrentWidget(TabData);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Завершение запроса"));
    }
}

void TInInvoicesRowsBlockForm::Change()
{
    if (!ActionChange->isEnabled())
        return;
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty()) {
        CreateHintC(QStringLiteral("Таблица пуста"));
        return;
    }
    // Despite the field's name, 1 means that the row is blocked; the question is worded for the
    // opposite state.
    const bool blocked = Table.FieldByName(QStringLiteral("ISENABLED"))->AsInteger() == 1;
    if (GetConfirm(blocked ? QStringLiteral("Снять с блокировки?") : QStringLiteral("Установить блокировку для указанного товара?")) != 1)
        return;
    try {
        const qint64 id = Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // The database goes first: if this throws, the row on screen has not been touched and
        // still shows the old state.
        const TInInvoicesRowsBlockState st = ToggleInInvoicesRowsBlock(DMDB(), id);
        Table.Edit();
        // Both values come from the returned state, not from a guess based on the old one, so the
        // row shows what the toggle reported.
        Table.FieldByName(QStringLiteral("ISENABLED"))->SetValue(st.IsEnabled);
        Table.FieldByName(QStringLiteral("REGDT"))->SetValue(st.RegDT);
        Table.Post();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
