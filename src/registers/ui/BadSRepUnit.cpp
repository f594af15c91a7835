/*
 * Shows and edits the register of rejected series in a grid over an in-memory table. Refresh
 * starts a background query that fills Table, and EndLoad attaches the table to the grid once the
 * query has finished. Edits go to the database through the table's BeforePost hook, which calls
 * StoreRow; deletions go there directly from DeleteRows. Cell buttons open a date or reference
 * dialog and put the choice into the current row, which stays in editing until it is posted. The
 * selection is kept by the row's ID, and FThread marks a running load, during which Refresh does
 * nothing.
 */
#include "BadSRepUnit.h"

#include "AppIniFile.h"
#include "BadSeriesReport.h"
#include "DBThread.h"
#include "DM.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "RegisterQueryRun.h"
#include "RepoManager.h"
#include "SelectionRowsHelper.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "QueryDialogs.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// field, title, cell button
const struct
{
    const char *field, *title;
    // In this code the flag only affects the column's width; EditButtonClick decides by field name
    // what a button does.
    bool button;
} BadSRepColumns[] = {
    {"ID", "ID", false},
    {"DATE_DOC", "Дата", true},
    {"LETTER", "Письмо", false},
    {"NAME", "Наименование препарата", true},
    {"SERIA", "Серии", false},
    {"NAME_PRODUCER", "Производитель", true},
    {"NAME_SUPPLIER", "Поставщик", true},
    {"QUANTITY_IN", "Поступило", false},
    {"QUANTITY_IN_DNMR", "Поступило (делитель)", false},
    {"QUANTITY_OUT", "Отправлено", false},
    {"QUANTITY_OUT_DNMR", "Отправлено (делитель)", false},
    {"NAME_STORAGE", "Склад", true},
    {"COMMENTS", "Принятые меры", false},
    {"NAME_COUNTRY", "Страна", true},
};

// A store is made afresh for each use from the data module's database, and an Exception is raised
// when there is no module.
TBadSeriesReportStore Store()
{
    TDM *dm = DM();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    return TBadSeriesReportStore(dm->GetDB());
}

// An id of 0 stands for "no record" in this form and is written to the row as Null.
Variant IdOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }
Variant TextOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }

} // namespace

TBadSRepForm::TBadSRepForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BadSRepForm"));
    // Closing the window destroys it, so it must be created with new, and the destructor has to
    // cope with a load still running.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Отчет по выявленному браку (ручной набор)"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    auto act = [this](const QString &text, const QString &hint, const char *name) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        // The action is also added to the form itself, so its shortcut works even when it appears
        // only in the pop-up menu, as the selection actions do.
        addAction(a);
        return a;
    };
    SpButtonRefresh = act(QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить"), "SpButtonRefresh");
    bar->addAction(SpButtonRefresh);
    bar->addWidget(new QLabel(QStringLiteral("Период с:"), bar));
    EditMinDate = new DateEdit(bar);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    bar->addWidget(EditMinDate);
    bar->addWidget(new QLabel(QStringLiteral("по:"), bar));
    EditMaxDate = new DateEdit(bar);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    bar->addWidget(EditMaxDate);
    for (DateEdit *d : {EditMinDate, EditMaxDate}) {
        d->setSpecialValueText(QStringLiteral(" "));
        // Date 0 means an open end of the period: Refresh then leaves that bound out of the query.
        d->SetDate(0);
    }
    BtnPrint = act(QStringLiteral("Печать"), QStringLiteral("Печать"), "BtnPrint");
    ActionAdd = act(QStringLiteral("Добавить"), QStringLiteral("Добавить позицию"), "ActionAdd");
    ActionAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    ActionDelete = act(QStringLiteral("Удалить"), QStringLiteral("Удалить строку"), "ActionDelete");
    ActionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    BtnPost = act(QStringLiteral("Сохранить"), QStringLiteral("Сохранить изменения в строке"), "BtnPost");
    ActionSelect = act(QStringLiteral("Выделить"), QStringLiteral("Выделить позицию"), "ActionSelect");
    ActionSelect->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    ActionSelectAll = act(QStringLiteral("Выделить все"), QStringLiteral("Выделить все"), "ActionSelectAll");
    ActionSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionConvertSelectAll = act(QStringLiteral("Обратить выделения"), QStringLiteral("Обратить выделения"), "ActionConvertSelectAll");
    ActionDeSelectAll = act(QStringLiteral("Отменить все выделения"), QStringLiteral("Отменить все выделения"), "ActionDeSelectAll");
    for (QAction *a : {BtnPrint, ActionAdd, ActionDelete, BtnPost})
        bar->addAction(a);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    layout->addWidget(Grid, 1);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const auto &c : BadSRepColumns) {
        // Columns with a button and those after position 10 are 150 wide, the rest 80. COMMENTS,
        // at position 12, is therefore wide without a button, while QUANTITY_OUT_DNMR, at position
        // 10, stays narrow.
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), c.button || pos > 10 ? 150 : 80, pos);
        ++pos;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    menu->addActions({ActionAdd, ActionDelete});
    menu->addSeparator();
    menu->addActions({ActionSelect, ActionSelectAll, ActionConvertSelectAll, ActionDeSelectAll});
    Grid->SetPopupMenu(menu);
    Selection = new TSelectionRowsHelper(Grid, 50);
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &bg, bool highlight) {
        // The highlighted cell keeps its own colours. The table is checked before CurrentKey is
        // used, since the grid can ask for cell parameters while nothing is loaded.
        if (highlight || !Table.Active() || Table.IsEmpty() || !Selection->IsSelected(CurrentKey()))
            return;
        TAppIniFile *ini = GetAppIniFile();
        font.Color = TColor(ini->ColorSelected());
        bg = TColor(ini->ColorSelectedBG());
    };
    Grid->OnEditButtonClick = [this](QObject *) { EditButtonClick(); };
    // Goes through the action, so a double click toggles the row's selection just as the menu item
    // and Alt+S do.
    Grid->OnDblClick = [this] { ActionSelect->trigger(); };

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("BadSRep1");
    // The period is read from the editors when the report manager asks for data, so it reflects
    // their present dates even if the rows were loaded for others.
    RepoManager->OnNeedData = [this](QObject *) {
        RepoManager->SetVariable(QStringLiteral("VARMINDATE"), Variant::fromDateTime(EditMinDate->Date()));
        RepoManager->SetVariable(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(EditMaxDate->Date()));
    };

    // This is where edits reach the database, whichever code calls Post. SelectAll raises
    // FSelecting so that posts made while the selection changes are not stored.
    Table.BeforePost = [this](DataSet &) {
        if (!FSelecting)
            StoreRow();
    };
    // Moving to another row can end an edit, so the save button is brought up to date on each
    // scroll.
    Table.AfterScroll = [this](DataSet &) { UpdateActions(); };
    connect(SpButtonRefresh, &QAction::triggered, this, &TBadSRepForm::Refresh);
    connect(BtnPrint, &QAction::triggered, this, [this] {
        if (!Table.Active()) {
            CreateHintW(QStringLiteral("Таблица не открыта"));
            return;
        }
        RepoManager->SetDataSet(&Table);
        RepoManager->Execute(0);
    });
    connect(ActionAdd, &QAction::triggered, this, [this] {
        if (!Table.Active())
            return;
        // Only opens a new row in the table; nothing is written to the database until that row is
        // posted.
        Table.Append();
        UpdateActions();
    });
    connect(BtnPost, &QAction::triggered, this, [this] {
        if (Table.Active() && (Table.State() == dsEdit || Table.State() == dsInsert))
            Table.Post();
        UpdateActions();
    });
    connect(ActionDelete, &QAction::triggered, this, &TBadSRepForm::DeleteRows);
    connect(ActionSelect, &QAction::triggered, this, [this] {
        if (Table.Active() && !Table.IsEmpty())
            Selection->InvertSelection(CurrentKey());
    });
    connect(ActionSelectAll, &QAction::triggered, this, [this] { SelectAll(0); });
    connect(ActionConvertSelectAll, &QAction::triggered, this, [this] { SelectAll(2); });
    connect(ActionDeSelectAll, &QAction::triggered, this, [this] { SelectAll(1); });
    UpdateActions();
    resize(900, 500);
}

TBadSRepForm::~TBadSRepForm()
{
    // The load has to stop before the members go: it fills Table, and its completion callback uses
    // this form.
    StopRegisterQuery(FThread);
    // DS is a child object, deleted by the base class destructor after the member Table is already
    // gone, so it must let go of the table here.
    DS->SetDataSet(nullptr);
}

QString TBadSRepForm::CurrentKey() const
{
    // FindField is not const, hence the cast; the field is only read. The key is empty when the
    // table has no ID field.
    Field *f = const_cast<MemDataSet &>(Table).FindField(QStringLiteral("ID"));
    return f ? f->AsString() : QString();
}

void TBadSRepForm::UpdateActions()
{
    BtnPost->setEnabled(Table.Active() && (Table.State() == dsEdit || Table.State() == dsInsert));
}

void TBadSRepForm::Refresh()
{
    // A second load into the same Table must not start while one is running; EndLoad clears
    // FThread.
    if (FThread)
        return;
    try {
        // An unfinished edit is posted, and so stored, before the rows are replaced. An Exception
        // raised there goes to the handler below before the selection is cleared or the table
        // closed, so the rows remain.
        if (Table.Active() && (Table.State() == dsEdit || Table.State() == dsInsert))
            Table.Post();
        Selection->Clear();
        // The grid is detached before the table is closed and refilled, and stays so until EndLoad
        // attaches it again.
        DS->SetDataSet(nullptr);
        Table.Close();
        const DateTime min = EditMinDate->Date(), max = EditMaxDate->Date();
        TRegisterQuery q;
        // The two flags have to agree with the parameters pushed below: with only a start date the
        // text is built for (true, false) and just dt_min is bound.
        q.SQL = BadSeriesReportListSQL(min != 0, max != 0);
        if (min != 0)
            q.Params.push_back({QStringLiteral("dt_min"), Variant::fromDateTime(min)});
        if (max != 0)
            q.Params.push_back({QStringLiteral("dt_max"), Variant::fromDateTime(max)});
        q.WaitText = QStringLiteral("Идет сбор данных");
        FThread = StartRegisterQuery(this, Table, q, [this](TDBThread *t) { EndLoad(t); });
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по выявленному браку (ручной набор)"));
    }
}

void TBadSRepForm::EndLoad(TDBThread *t)
{
    // Cleared before anything else, so that a failed load does not block the next Refresh.
    FThread = nullptr;
    try {
        // After an error or a stopped query the table is closed, so partly loaded rows are not
        // shown, and the grid stays detached.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated()) {
            Table.Close();
            return;
        }
        DS->SetDataSet(&Table);
        Table.First();
        UpdateActions();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по выявленному браку (ручной набор)"));
    }
}

void TBadSRepForm::StoreRow()
{
    BtnPost->setEnabled(false);
    const qint64 id = Store().StoreRow(Table);
    // The id returned by the store goes back into the row, which gives a newly added row the key
    // that selection and deletion rely on.
    Table.FieldByName(QStringLiteral("ID"))->SetValue(Variant(id));
}

void TBadSRepForm::DeleteRows()
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty())
        return;
    // An open edit is cancelled rather than posted, so deleting does not store it first.
    if (Table.State() == dsInsert || Table.State() == dsEdit)
        Table.Cancel();
    // Selected rows take precedence: the current row is deleted only when nothing is selected.
    const int count = Selection->SelectionCount();
    if (count > 0) {
        if (GetConfirm(QStringLiteral("Вы хотите удалить ") + QString::number(count) + QStringLiteral(" записей?")) != 1)
            return;
        const int recNo = Table.RecNo();
        // Keeps the grid from following the cursor through the whole table; both ways out of the
        // loop have to enable the controls again.
        Table.DisableControls();
        try {
            Table.First();
            while (!Table.Eof()) {
                const QString key = CurrentKey();
                if (Selection->IsSelected(key)) {
                    // The database goes first: if it refuses, the row and its selection mark are
                    // both still there. The mark is then removed while the key is at hand, before
                    // the row disappears.
                    Store().Delete(Table.FieldByName(QStringLiteral("ID"))->AsLargeInt());
                    Selection->SetSelected(key, false);
                    Table.Delete();
                } else {
                    // Advances only past a row that is kept, because Delete already leaves the
                    // cursor on the following row; moving on after it would skip that one.
                    Table.Next();
                }
            }
        } catch (...) {
            Table.EnableControls();
            throw;
        }
        Table.EnableControls();
        if (!Table.IsEmpty())
            Table.SetRecNo(qMin(recNo, Table.RecordCount()));
    } else {
        if (GetConfirm(QStringLiteral("Вы хотите удалить запись?")) != 1)
            return;
        Field *id = Table.FieldByName(QStringLiteral("ID"));
        // A row with a Null ID was never stored, so it is removed from the table alone.
        if (!id->IsNull())
            Store().Delete(id->AsLargeInt());
        Table.Delete();
    }
}

void TBadSRepForm::SelectAll(int How)
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Набор данных не открыт!"));
        return;
    }
    FSelecting = true;
    // How is 0 for all and 1 for none; any other value inverts, and the menu passes 2.
    Selection->SetSelectionAll(How == 0 ? TSelectionType::stAll : How == 1 ? TSelectionType::stNone : TSelectionType::stInvert,
                               QStringLiteral("ID"));
    FSelecting = false;
    // The selection shows only through the cell colours, so the grid is asked to repaint.
    Grid->viewport()->update();
}

void TBadSRepForm::SetGoods(qint64 ID)
{
    // Field values can be set only in an editing state; a row already being edited or inserted is
    // left in it, so earlier changes are kept.
    if (Table.State() != dsEdit && Table.State() != dsInsert)
        Table.Edit();
    Table.FieldByName(QStringLiteral("ID_GOODS"))->SetValue(IdOrNull(ID));
    Table.FieldByName(QStringLiteral("NAME"))->SetValue(TextOrNull(Store().Name(QStringLiteral("goods"), ID)));
    UpdateActions();
}

void TBadSRepForm::SetProducer(qint64 ID)
{
    if (Table.State() != dsEdit && Table.State() != dsInsert)
        Table.Edit();
    TBadSeriesReportStore store = Store();
    // Choosing a producer also replaces the row's country, id and name together, whatever was
    // there before.
    const TBadSeriesReportStore::Country country = store.ProducerCountry(ID);
    Table.FieldByName(QStringLiteral("ID_PRODUCER"))->SetValue(IdOrNull(ID));
    Table.FieldByName(QStringLiteral("NAME_PRODUCER"))->SetValue(TextOrNull(store.Name(QStringLiteral("producers"), ID)));
    Table.FieldByName(QStringLiteral("ID_COUNTRY"))->SetValue(IdOrNull(country.ID));
    Table.FieldByName(QStringLiteral("NAME_COUNTRY"))->SetValue(TextOrNull(country.Name));
    UpdateActions();
}

// Serves both supplier and storage, which are looked up in the same "orgs" table and differ only
// in the fields they fill.
void TBadSRepForm::SetOrg(const QString &IDField, const QString &NameField, qint64 ID)
{
    if (Table.State() != dsEdit && Table.State() != dsInsert)
        Table.Edit();
    Table.FieldByName(IDField)->SetValue(IdOrNull(ID));
    Table.FieldByName(NameField)->SetValue(TextOrNull(Store().Name(QStringLiteral("orgs"), ID)));
    UpdateActions();
}

void TBadSRepForm::EditButtonClick()
{
    Field *f = Grid->SelectedField();
    if (!f || !Table.Active())
        return;
    const QString name = f->FieldName().toUpper();
    auto id = [this](const char *field) {
        Field *x = Table.FieldByName(QLatin1String(field));
        // Null becomes 0, which choose takes as "no record yet" and then filters by name instead.
        return x->IsNull() ? qint64(0) : x->AsLargeInt();
    };
    // Positioned on the row's record, or filtered by the row's name when it has none.
    auto choose = [&](TzvRefElement &e, const char *idField, const char *nameField) {
        if (id(idField) != 0)
            e.SetIDInt(id(idField));
        else
            e.SetFilterStringLine(1, Table.FieldByName(QLatin1String(nameField))->AsString());
        return e.SelectDialog();
    };
    if (name == QLatin1String("DATE_DOC")) {
        DateTime d = Table.FieldByName(QStringLiteral("DATE_DOC"))->IsNull() ? 0 : Table.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime();
        // The row enters editing only after the date is confirmed, so a cancelled dialog leaves
        // its state alone.
        if (QueryDate(d, QStringLiteral("Укажите дату ввода"))) {
            if (Table.State() != dsEdit && Table.State() != dsInsert)
                Table.Edit();
            Table.FieldByName(QStringLiteral("DATE_DOC"))->SetValue(Variant::fromDateTime(d));
        }
    } else if (name == QLatin1String("NAME")) {
        Tp2RefElementGoods e;
        if (choose(e, "ID_GOODS", "NAME"))
            SetGoods(e.IDInt());
    } else if (name == QLatin1String("NAME_PRODUCER")) {
        tp2RefElementProducers e;
        if (choose(e, "ID_PRODUCER", "NAME_PRODUCER"))
            SetProducer(e.IDInt());
    } else if (name == QLatin1String("NAME_SUPPLIER") || name == QLatin1String("NAME_STORAGE")) {
        // Both columns use the same reference, and the flag picks the starting filter and the id
        // field. The clicked column's name is passed on as the name field.
        const bool supplier = name == QLatin1String("NAME_SUPPLIER");
        tp2RefElementOrgs e;
        e.SetDefaultSelectFilterAction(supplier ? QStringLiteral("FilterIsInOrgs") : QStringLiteral("FilterIsStorage"));
        if (choose(e, supplier ? "ID_SUPPLIER" : "ID_STORAGE", supplier ? "NAME_SUPPLIER" : "NAME_STORAGE"))
            SetOrg(supplier ? QStringLiteral("ID_SUPPLIER") : QStringLiteral("ID_STORAGE"), name, e.IDInt());
    }
    UpdateActions();
}
