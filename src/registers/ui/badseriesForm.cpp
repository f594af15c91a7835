/*
 * Shows the register of rejected series in a grid, with filters, counters, printing, import,
 * editing and automatic registration. Open turns the filter controls into a statement by way of
 * Filter and has a thread fill Table; EndLoad then reconnects the grid, refreshes the counters and
 * looks up the row that was current before. Edit, Append, Delete and CheckRepeal lead back to
 * Open, while DeleteLetter removes the row from Table directly. Entries picked from a book are
 * kept as IDs beside their edits, and an ID takes precedence over the text.
 */
#include "badseriesForm.h"

#include "BadSeriesWidgets.h"
#include "AppIniFile.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GetBadSeriesFileUnit.h"
#include "GridColumnHelpers.h"
#include "RegisterQueryRun.h"
#include "RegistryThread.h"
#include "RepoManager.h"
#include "SearchInBadSeriesUnit.h"
#include "UiPort.h"
#include "p2ProdGlossaryUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementLabLettersUnit.h"
#include "p2RefElementProducersUnit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The constructor reads the saved sort order from this settings section and the destructor writes
// it there; with another name the users' saved choice would no longer be found.
const QString ListSection = QStringLiteral("TbadseriesForm");

struct GridCol
{
    const char *Field;
    const char *Title;
};
// The order here is the order of the grid's columns, since the constructor numbers them from 0 as
// it goes. Titles are converted with fromUtf8, so their bytes must be UTF-8, while field names
// must stay plain Latin.
const GridCol Columns[] = {
    {"CODE", "Код общий"}, {"BARCODE", "Штрихкод"}, {"ID_GOODS", "Код товара"}, {"SERIA", "Серия"},
    {"LETTER_NAME", "Письмо"}, {"LETTER_DATE_DOC", "Дата письма"}, {"NAME", "Наименование товара"},
    {"FORM", "Форма выпуска"}, {"CURR_NAME_GOODS", "Наименование товара в нашем справочнике"},
    {"ID_PRODUCERS", "Код производителя"}, {"NAME_PRODUCERS", "Наименование производителя"},
    {"NAME_COUNTRIES", "Наименование страны произвоидителя"}, {"NAME_POST", "Поставщик"},
    {"CURR_NAME_PRODUCER", "Наименование производителя в нашем справочнике"},
    {"CURR_NAME_COUNTRY", "Страна производителя в нашем справочнике"}, {"NAME_PACKER", "Наименование упаковщика"},
    {"PARAM", "Основание забраковки"}, {"DATEINPUT", "Дата поступ. в базу"}, {"DATESERIA", "Дата выдачи серии"},
    {"LETTER_ORGAN_TYPE_NAME", "Орган, фигурирующий в письме"},
    {"LETTER_REPEAL_ORGAN_TYPE_NAME", "Письмо отмены|Орган"}, {"LETTER_REPEAL_DATE_DOC", "Письмо отмены|Дата письма"},
    {"LETTER_REPEAL_NAME", "Письмо отмены|Номер"}, {"LETTER_REPEAL_CHECKED", "Письмо отмены|Наше подтверждение"},
};

// Several windows may be open at once: the constructor adds each one and the destructor takes it
// out. The pointers are guarded, so an entry can be null and has to be checked before use.
QList<QPointer<TbadseriesForm>> &Windows()
{
    static QList<QPointer<TbadseriesForm>> w;
    return w;
}

// Makes a quoted literal: inner apostrophes are doubled, then the whole is wrapped, so Д'Арк
// becomes 'Д''Арк' and an empty text becomes a pair of quotes.
QString Quoted(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// A zero date means "not set" and gives an empty text instead of a formatted day.
QString DateText(DateTime d) { return d == 0 ? QString() : dt::ToQDate(d).toString(QStringLiteral("dd.MM.yyyy")); }

// Gives the current row's field as text. A closed table, an empty one and an unknown field all
// give an empty string, which callers read as "nothing there". The const_cast lets const methods
// such as CurrentID use the table's non-const accessors.
QString RowText(const MemDataSet &t, const char *name)
{
    auto &m = const_cast<MemDataSet &>(t);
    if (!m.Active() || m.IsEmpty())
        return QString();
    ::Field *f = m.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

} // namespace

TbadseriesForm::TbadseriesForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("badseriesForm"));
    // Closing the window runs the destructor, which is where the sort order is saved and a running
    // load is stopped.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Забракованные серии"));
    Element = new Tp2RefElementBadSeries(this);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    // Each action is added to the window itself, which keeps its shortcut independent of where the
    // action is placed; toolbar and menu are filled separately below.
    auto act = [this](const char *name, const QString &caption, const QString &hint, QKeySequence key = {}) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    ActionOpen = act("ActionOpen", QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить информацию"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionFind = act("ActionFind", QStringLiteral("Поиск"), QStringLiteral("Расширенный поиск"), QKeySequence(Qt::Key_F3));
    ActionPrint = act("ActionPrint", QStringLiteral("Печать"), QStringLiteral("Печать справочника"));
    ActionImport = act("ActionImport", QStringLiteral("Импорт"), QStringLiteral("Прием данных из нового справочника забракованных серий"));
    ActionAutoReg = act("ActionAutoReg", QStringLiteral("Автокоды по всему реестру"), QString());
    ActionReReg = act("ActionReReg", QStringLiteral("Автокоды по всему реестру  с перерегистрацией"), QString());
    ActionEdit = act("ActionEdit", QStringLiteral("Изменить"), QStringLiteral("Изменить"), QKeySequence(Qt::Key_F2));
    ActionAppend = act("ActionAppend", QStringLiteral("Добавить"), QStringLiteral("Добавить запись"), QKeySequence(Qt::Key_F6));
    Actiondel = act("Actiondel", QStringLiteral("Удалить"), QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    ActionDelLetter = act("ActionDelLetter", QStringLiteral("Удал.письмо"), QStringLiteral("Удалить все письмо"));
    ActionCheckRepeal = act("ActionCheckRepeal", QStringLiteral("Подтв.отмены"),
                            QStringLiteral("Наше подтверждение письма отмены (вкл./выкл.)"));
    bar->addActions({ActionOpen, ActionFind, ActionPrint, ActionImport});
    auto *regButton = new QToolButton(bar);
    regButton->setObjectName(QStringLiteral("SpButtonRegistry"));
    regButton->setText(QStringLiteral("Регистрация"));
    regButton->setToolTip(QStringLiteral("Регистрация справочников"));
    // The button has no command of its own, so a click opens the menu at once.
    regButton->setPopupMode(QToolButton::InstantPopup);
    auto *regMenu = new QMenu(regButton);
    regMenu->addActions({ActionAutoReg, ActionReReg});
    regButton->setMenu(regMenu);
    bar->addWidget(regButton);
    bar->addActions({ActionEdit, ActionAppend, Actiondel, ActionDelLetter, ActionCheckRepeal});

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(Pages, 1);
    Grid = new TzvDBGrid(Pages);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    int pos = 0;
    for (const GridCol &c : Columns)
        AddGridColumn(Grid, QString::fromLatin1(c.Field), QString::fromUtf8(c.Title), 110, pos++);
    // Series with a repeal letter in green.
    Grid->OnGetCellParams = [this](QObject *, ::Field *, CellFont &font, TColor &, bool highlight) {
        if (!highlight && !RowText(Table, "ID_BAD_S_LETTERS_REPEAL").isEmpty())
            font.Color = TColor(0x008000);
    };
    Pages->addTab(Grid, QStringLiteral("Данные"));

    auto *filters = new QWidget(Pages);
    filters->setObjectName(QStringLiteral("TabFilters"));
    auto *form = new QFormLayout(filters);
    auto edit = [filters](const char *name) { return MakeNamedEdit(filters, name); };
    auto date = [filters](const char *name) { return MakeEmptyDate(filters, name); };
    ComboSort = new QComboBox(filters);
    ComboSort->setObjectName(QStringLiteral("ComboSort"));
    // The position in this list is what counts: Filter passes the index on as Sort and the
    // settings store it, so reordering the names changes the meaning of saved values.
    ComboSort->addItems(BadSeriesSortNames());
    ComboRegStatus = new QComboBox(filters);
    ComboRegStatus->setObjectName(QStringLiteral("ComboRegStatus"));
    // Here too the index is the value: Filter hands 0, 1 or 2 on as RegStatus, in this order.
    ComboRegStatus->addItems({QStringLiteral("Все"), QStringLiteral("Есть регистрация"), QStringLiteral("Без регистрации")});
    EditLetterFrom = date("EditLetterFrom");
    EditLetterTo = date("EditLetterTo");
    EditEntryFrom = date("EditEntryFrom");
    EditEntryTo = date("EditEntryTo");
    EditLetter = edit("EditLetter");
    EditLetterRepeal = edit("EditLetterRepeal");
    EditGoods = edit("EditGoods");
    EditProducer = edit("EditProducer");
    EditSeria = edit("EditSeria");
    EditBarcode = edit("EditBarcode");
    CheckSeriaLike = new QCheckBox(QStringLiteral("Похожее"), filters);
    CheckSeriaLike->setObjectName(QStringLiteral("CheckSeriaLike"));
    CheckBarcodeLike = new QCheckBox(QStringLiteral("Похожее"), filters);
    CheckBarcodeLike->setObjectName(QStringLiteral("CheckBarcodeLike"));
    auto row = [](QWidget *a, QWidget *b) {
        auto *l = new QHBoxLayout;
        l->addWidget(a, 1);
        l->addWidget(b, 1);
        return l;
    };
    form->addRow(QStringLiteral("-сортировка"), ComboSort);
    form->addRow(QStringLiteral("-период забраковки"), row(EditLetterFrom, EditLetterTo));
    form->addRow(QStringLiteral("-период измененных\r\n и новых записей"), row(EditEntryFrom, EditEntryTo));
    form->addRow(QStringLiteral("-письмо"), EditLetter);
    form->addRow(QStringLiteral("-письмо отмены"), EditLetterRepeal);
    form->addRow(QStringLiteral("-товар"), EditGoods);
    form->addRow(QStringLiteral("-производитель"), EditProducer);
    form->addRow(QStringLiteral("-статус регистрации"), ComboRegStatus);
    form->addRow(QStringLiteral("-серия"), row(EditSeria, CheckSeriaLike));
    form->addRow(QStringLiteral("-штрихкод"), row(EditBarcode, CheckBarcodeLike));
    Pages->addTab(filters, QStringLiteral("Общие"));
    // A double click picks from the book; typed text filters by name.
    for (QLineEdit *e : {EditLetter, EditLetterRepeal, EditGoods, EditProducer}) {
        e->setToolTip(QStringLiteral("Двойной щелчок - выбор из справочника"));
        e->installEventFilter(this);
    }
    // Typing drops the picked ID, so that Filter goes by the text again. For example, after letter
    // 15 is picked FLetter is 15; one typed character makes it 0. textEdited fires on the user's
    // typing but not on setText, so filling the edit from code keeps the ID.
    connect(EditLetter, &QLineEdit::textEdited, this, [this] { FLetter = 0; });
    connect(EditLetterRepeal, &QLineEdit::textEdited, this, [this] { FLetterRepeal = 0; });
    connect(EditGoods, &QLineEdit::textEdited, this, [this] { FGoods = 0; });
    connect(EditProducer, &QLineEdit::textEdited, this, [this] { FProducer = 0; });

    auto *counters = new QHBoxLayout;
    auto label = [this, counters](const char *name, const QString &caption) {
        if (!caption.isEmpty())
            counters->addWidget(new QLabel(caption, this));
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        counters->addWidget(l);
        return l;
    };
    LabTotal = label("LabTotal", QStringLiteral("Всего записей:"));
    LabUnreg = label("LabUnreg", QStringLiteral("НЕ зарегистрировано:"));
    LabPercent = label("LabPercent", QStringLiteral("="));
    LabNoGoods = label("LabNoGoods", QStringLiteral("Без кодов товаров:"));
    LabNoProducers = label("LabNoProducers", QStringLiteral("Без производителей:"));
    counters->addStretch(1);
    layout->addLayout(counters);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Справочник забракованных серий");
    // The report's variables are taken from the filter controls at the moment the report asks for
    // them. All values go in as quoted literals: an unset date or a letter that was not picked
    // becomes an empty literal, not a 0.
    RepoManager->OnNeedData = [this](QObject *) {
        const TBadSeriesListFilter f = Filter();
        const std::pair<const char *, QString> vars[] = {
            {"VarMinBreakDate", DateText(f.LetterFrom)}, {"VarMaxBreakDate", DateText(f.LetterTo)},
            {"VarMinInputDate", DateText(f.EntryFrom)},  {"VarMaxInputDate", DateText(f.EntryTo)},
            {"VARLabLetter", FLetter ? QString::number(FLetter) : QString()},
            {"VARLabLetterRepeal", FLetterRepeal ? QString::number(FLetterRepeal) : QString()},
            {"VARLabLetterName", EditLetter->text()}, {"VARLabLetterRepealName", EditLetterRepeal->text()}};
        for (const auto &[name, value] : vars)
            RepoManager->SetVariable(QString::fromLatin1(name), Variant(Quoted(value)));
    };

    connect(ActionOpen, &QAction::triggered, this, &TbadseriesForm::Open);
    connect(ActionFind, &QAction::triggered, this, [this] {
        TSearchInBadSeriesForm::GetSearchInBadSeriesForm(this)->show();
    });
    connect(ActionPrint, &QAction::triggered, this, [this] {
        try {
            RepoManager->SetDataSet(&Table);
            RepoManager->Execute(0);
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    connect(ActionImport, &QAction::triggered, this, [] {
        try {
            TGetBadSeriesFileForm *f = TGetBadSeriesFileForm::Create();
            f->show();
            f->SpButtonReadFileClick();
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при загрузке забракованных серий"));
        }
    });
    connect(ActionAutoReg, &QAction::triggered, this, [this] { AutoRegister(false); });
    connect(ActionReReg, &QAction::triggered, this, [this] { AutoRegister(true); });
    connect(ActionEdit, &QAction::triggered, this, &TbadseriesForm::Edit);
    connect(ActionAppend, &QAction::triggered, this, &TbadseriesForm::Append);
    connect(Actiondel, &QAction::triggered, this, &TbadseriesForm::Delete);
    connect(ActionDelLetter, &QAction::triggered, this, &TbadseriesForm::DeleteLetter);
    connect(ActionCheckRepeal, &QAction::triggered, this, &TbadseriesForm::CheckRepeal);
    // Sorting is part of the query, so a new choice needs a new load. Before the first load
    // nothing is open and the choice simply waits for Open.
    connect(ComboSort, &QComboBox::currentIndexChanged, this, [this] {
        if (Table.Active())
            Open();
    });
    Table.AfterScroll = [this](DataSet &) { FollowGlossary(); };

    int sort = 0;
    // Failing to read the settings must not keep the window from opening; the sort then stays at
    // 0.
    try {
        sort = GetAppIniFile()->ReadInteger(ListSection, QStringLiteral("Sort"), 0);
    } catch (...) {
    }
    // A stored index outside the list, such as -1 or one past the last name, falls back to 0.
    // Signals are blocked so that restoring the value is not handled as a choice by the user.
    ComboSort->blockSignals(true);
    ComboSort->setCurrentIndex(sort >= 0 && sort < ComboSort->count() ? sort : 0);
    ComboSort->blockSignals(false);
    Windows() << this;
    UpdateActions();
    resize(1000, 560);
}

TbadseriesForm::~TbadseriesForm()
{
    // The order matters: first the load is stopped, because it fills Table, then DS lets go of the
    // table, because DS is a child object that Qt deletes only after this destructor's body.
    StopRegisterQuery(FThread);
    DS->SetDataSet(nullptr);
    // An exception must not leave a destructor, so a failure to save the sort order is swallowed.
    try {
        GetAppIniFile()->WriteInteger(ListSection, QStringLiteral("Sort"), ComboSort->currentIndex());
    } catch (...) {
    }
    // The guarded pointer in the list still equals this here; Qt clears it only in the base class
    // destructors.
    Windows().removeAll(this);
}

// Collects the filter controls into one structure for the list query, the counters and the report.
// For letter, repeal letter, goods and producer either the ID or the text is filled, not both:
// with FGoods at 120 GoodsText stays empty even though the edit shows the name, and with FGoods at
// 0 the typed text is passed.
TBadSeriesListFilter TbadseriesForm::Filter() const
{
    TBadSeriesListFilter f;
    f.Sort = ComboSort->currentIndex();
    f.RegStatus = ComboRegStatus->currentIndex();
    f.LetterFrom = EditLetterFrom->Date();
    f.LetterTo = EditLetterTo->Date();
    f.EntryFrom = EditEntryFrom->Date();
    f.EntryTo = EditEntryTo->Date();
    f.IDLetter = FLetter;
    f.LetterText = FLetter ? QString() : EditLetter->text();
    f.IDLetterRepeal = FLetterRepeal;
    f.LetterRepealText = FLetterRepeal ? QString() : EditLetterRepeal->text();
    f.IDGoods = FGoods;
    f.GoodsText = FGoods ? QString() : EditGoods->text();
    f.IDProducer = FProducer;
    f.ProducerText = FProducer ? QString() : EditProducer->text();
    f.Seria = EditSeria->text();
    f.SeriaLike = CheckSeriaLike->isChecked();
    f.Barcode = EditBarcode->text();
    f.BarcodeLike = CheckBarcodeLike->isChecked();
    return f;
}

// Sets the letter by ID and shows its name, read from the database. An ID of 0 clears both. The
// setText call does not emit textEdited, so the ID stored just before survives it.
void TbadseriesForm::SetLetter(qint64 ID)
{
    FLetter = ID;
    EditLetter->setText(ID && DM() ? DMQueryValue(QStringLiteral("select name from bad_s_letters where id = :id"), {Variant(ID)}).toString()
                                   : QString());
}

void TbadseriesForm::SetLetterRepeal(qint64 ID)
{
    FLetterRepeal = ID;
    EditLetterRepeal->setText(
        ID && DM() ? DMQueryValue(QStringLiteral("select name from bad_s_letters where id = :id"), {Variant(ID)}).toString()
                   : QString());
}

// Handles double clicks on the four edits tied to books. Returning true consumes the click, so the
// edit does not also select the word under the mouse; other events go on to the base class.
bool TbadseriesForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(o, e);
    // A cancelled dialog and a choice without an ID both give 0, and the callers then leave the
    // present filter as it is.
    auto pick = [](TzvRefElement &el) { return el.SelectDialog() ? el.IDInt() : qint64(0); };
    if (o == EditLetter || o == EditLetterRepeal) {
        tp2RefElementLabLetters l;
        if (const qint64 id = pick(l))
            o == EditLetter ? SetLetter(id) : SetLetterRepeal(id);
        return true;
    }
    if (o == EditGoods) {
        Tp2RefElementGoods g;
        if (const qint64 id = pick(g)) {
            // The ID and the shown name are set together; the name comes from the element that
            // made the choice, so no further query is written here.
            FGoods = id;
            EditGoods->setText(g.AsString(QStringLiteral("NAME")));
        }
        return true;
    }
    if (o == EditProducer) {
        tp2RefElementProducers p;
        if (const qint64 id = pick(p)) {
            FProducer = id;
            EditProducer->setText(p.AsString(QStringLiteral("NAME")));
        }
        return true;
    }
    return QWidget::eventFilter(o, e);
}

QString TbadseriesForm::CurrentID() const { return RowText(Table, "ID"); }

// Starts a load with the present filters and returns before it is done; EndLoad finishes the work
// when the thread reports back. A call during a running load is ignored, so two threads cannot
// fill Table at once.
void TbadseriesForm::Open()
{
    if (Loading())
        return;
    try {
        // The current ID has to be taken before the load replaces the rows; EndLoad uses it to
        // return to the same record.
        FRememberedID = CurrentID();
        const TBadSeriesListStatement st = BuildBadSeriesListSQL(Filter());
        TRegisterQuery q;
        q.SQL = st.SQL;
        // Names and Params are parallel lists: the value at position i belongs to the name at
        // position i.
        for (int i = 0; i < st.Names.size(); ++i)
            q.Params.push_back({st.Names[i], st.Params[i]});
        q.WaitText = QStringLiteral("Идет просмотр");
        // The grid is detached before the thread starts, so it does not paint from a table that is
        // being filled.
        DS->SetDataSet(nullptr);
        FThread = StartRegisterQuery(this, Table, q, [this](TDBThread *t) { EndLoad(t); });
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по картотеке"));
    }
}

// Called when the load thread ends, whether it succeeded, failed or was stopped.
void TbadseriesForm::EndLoad(TDBThread *t)
{
    FThread = nullptr;
    try {
        // After an error or a stop the rows are dropped and the grid stays detached. With the
        // table closed, UpdateActions disables the row commands and adding, while ActionOpen stays
        // available for another try.
        if (!t->ExceptionMessage().isEmpty() || t->Terminated()) {
            Table.Close();
            UpdateActions();
            return;
        }
        DS->SetDataSet(&Table);
        ShowCounters();
        // The first row is the starting point; the remembered one is looked up only if there was
        // one, which is not so on the first load.
        Table.First();
        if (!FRememberedID.isEmpty())
            FindRec(FRememberedID);
        Pages->setCurrentIndex(0);
        Grid->setFocus();
        UpdateActions();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по забракованным сериям"));
    }
}

void TbadseriesForm::ShowCounters()
{
    // The counters come from a separate read with the same filter, not from walking through Table,
    // so they cost a further database request after each successful load.
    const TBadSeriesCounters c = ReadBadSeriesCounters(DM(), Filter());
    LabTotal->setText(QString::number(c.Total));
    LabUnreg->setText(QString::number(c.Unregistered));
    LabPercent->setText(FormatFloat(QStringLiteral("0.0"), c.Percent()) + QStringLiteral("%"));
    LabNoGoods->setText(QString::number(c.NoGoods));
    LabNoProducers->setText(QString::number(c.NoProducers));
    // A zero sets an empty style, which also takes away the red left by an earlier load.
    auto red = [](QLabel *l, qint64 v) { l->setStyleSheet(v != 0 ? QStringLiteral("color: red") : QString()); };
    red(LabUnreg, c.Unregistered);
    red(LabNoGoods, c.NoGoods);
    red(LabNoProducers, c.NoProducers);
}

// Sets which commands are available from the state of Table: editing and deleting need a row,
// adding needs only an open table, even an empty one. It has to be called after each change of
// that state, as the constructor and EndLoad do.
void TbadseriesForm::UpdateActions()
{
    const bool open = Table.Active();
    const bool row = open && !Table.IsEmpty();
    for (QAction *a : {ActionEdit, Actiondel, ActionDelLetter, ActionCheckRepeal})
        a->setEnabled(row);
    ActionAppend->setEnabled(open);
}

// Makes the row with this ID current and tells whether it was found. The text is trimmed and
// turned into a number, so " 45 " looks for 45; a closed table or a blank ID gives false without a
// search.
bool TbadseriesForm::FindRec(const QString &ID)
{
    if (!Table.Active() || ID.trimmed().isEmpty())
        return false;
    return Table.Locate(QStringLiteral("ID"), Variant(ID.trimmed().toLongLong()));
}

// Runs from Table.AfterScroll and moves the glossary window to the current row's producer. Without
// such a window it does nothing; a row without a producer passes an empty ID.
void TbadseriesForm::FollowGlossary()
{
    TGlossaryForm *g = GlossaryForm();
    if (!g)
        return;
    g->SetGlossaryType(gtProducer);
    g->SetID(RowText(Table, "ID_PRODUCERS"));
    g->show();
}

// The dialog opens only if the element accepts the row's ID, and the list is read again only if
// the dialog reports success, so a cancelled edit costs no reload.
void TbadseriesForm::Edit()
{
    const QString id = CurrentID();
    if (id.isEmpty())
        return;
    Element->SetID(id);
    if (Element->IsValidID() && Element->UpdateDialog())
        Open();
}

void TbadseriesForm::Append()
{
    // Element is shared with Edit and Delete, so values left from an earlier row are cleared
    // first. A letter picked in the filters is then offered for the new record; a letter merely
    // typed is not, since FLetter is 0 in that case.
    Element->ClearValues();
    if (FLetter)
        Element->SetValue(QStringLiteral("ID_BAD_S_LETTERS"), Variant(FLetter));
    if (Element->InsertDialog())
        Open();
}

void TbadseriesForm::Delete()
{
    // The Delete key is this action's shortcut for the whole window, so on the filters page the
    // command must not touch the row of the hidden grid.
    if (Pages->currentIndex() != 0)
        return;
    const QString id = CurrentID();
    if (id.isEmpty()) {
        UiPort().Message(TMessageKind::Warning, QStringLiteral("Не вижу данных"), QStringLiteral("!"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить строку")) != mrConfirmOk)
        return;
    Element->SetID(id);
    if (Element->IsValidID())
        Element->Delete();
    // The list is read again even when the element did not accept the ID, so a row that is no
    // longer valid does not stay on show.
    Open();
}

// Removes a whole letter together with its series, starting from the current row's letter, after a
// question that names the letter, its date and the number of series.
void TbadseriesForm::DeleteLetter()
{
    if (Pages->currentIndex() != 0)
        return;
    const QString letter = RowText(Table, "ID_BAD_S_LETTERS");
    if (CurrentID().isEmpty() || letter.isEmpty()) {
        UiPort().Message(TMessageKind::Warning, QStringLiteral("Не вижу данных"), QStringLiteral("!"));
        return;
    }
    // The number is counted in the database because Table holds only the rows that passed the
    // filter: with 2 of a letter's 14 series on show, the question must say 14.
    const qint64 count = DMQueryValue(QStringLiteral("select count(*) from bad_series where id_bad_s_letters = :id"),
                                          {Variant(letter.toLongLong())})
                             .toInt64();
    const QString text = QStringLiteral("Удалить письмо ") + RowText(Table, "LETTER_NAME") + QStringLiteral(" от ") +
                         RowText(Table, "LETTER_DATE_DOC") + QStringLiteral("  и все забракованные в этом письме серии (") +
                         QString::number(count) + QStringLiteral(") ?");
    if (GetConfirm(text) != mrConfirmOk)
        return;
    tp2RefElementLabLetters letters;
    letters.DeleteWithSeries(letter);
    Table.Delete();
}

void TbadseriesForm::CheckRepeal()
{
    if (!Table.Active() || Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста"));
        return;
    }
    // The command is a switch: an empty mark in the loaded row means it will be set, any text
    // means it will be removed. The question and the update both follow this one value, so they
    // cannot disagree.
    const bool set = RowText(Table, "LETTER_REPEAL_CHECKED").isEmpty();
    if (GetConfirm(set ? QStringLiteral("Установить подтверждение письма отмены?")
                       : QStringLiteral("Снять подтверждение письма отмены?")) != mrConfirmOk)
        return;
    SetBadSeriesRepealChecked(DM(), CurrentID().toLongLong(), set);
    Open();
}

// Registers the rows now in Table, that is, those that passed the filters at the last load, in a
// background thread. ReReg selects the variant with repeated registration and goes both into the
// statement and to the thread.
void TbadseriesForm::AutoRegister(bool ReReg)
{
    if (!Table.Active()) {
        CreateHintE(QStringLiteral("Не открыты данные"));
        return;
    }
    QList<qint64> ids;
    MemDataSet snapshot;
    // The IDs are gathered through a cloned cursor, so the walk leaves the user's current row in
    // the grid where it is.
    snapshot.CloneCursor(Table);
    for (snapshot.First(); !snapshot.Eof(); snapshot.Next())
        ids << snapshot.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    auto *th = new TMyRegistryThread(ids, TMyRegistryThread::BadSeriesDeleteSQL(),
                                     TMyRegistryThread::BadSeriesRegisterSQL(ReReg), ReReg);
    // The check, the wait window and its release flag are all set before start, since the thread
    // may need them as soon as it runs.
    th->SetNotFoundCheck(TMyRegistryThread::BadSeriesRegisteredSQL(), TMyRegistryThread::BadSeriesNotFoundText(),
                         TMyRegistryThread::BadSeriesNotFoundHint());
    auto *wait = new TMyWait(QStringLiteral("Идет авторегистрация"), this, this, true, true);
    wait->SetAdvancedText(QStringLiteral("Копирование данных"));
    th->SetWaitForm(wait);
    th->FreeWaitForm = true;
    th->start();
}

// Repeats the load in each visible window, as its own open command would. Destroyed and hidden
// windows are skipped, and one that is already loading ignores the request.
void ReloadBadSeriesWindows()
{
    for (const QPointer<TbadseriesForm> &w : Windows())
        if (w && w->isVisible())
            w->ActionOpen->trigger();
}
