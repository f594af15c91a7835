/*
 * Shows and edits local tables in one window: a file chosen by alias and name, or the result of
 * typed SQL, appears in a single grid. Four data sets take turns behind that grid, and ThisDS is
 * pointed at the one in use. The alias gives the BDE table and the query their database name,
 * which OpenTable refreshes before it opens anything. Data set events keep the status line current
 * and save the grid layout on closing, while Guarded turns the exceptions of the handlers it wraps
 * into message boxes. RegisterTableEditorBDE supplies the session's aliases and ties the window to
 * its action.
 */
#include "MyTaSeeUnit.h"

#include "AppIniFile.h"
#include "DDForm.h"
#include "FBTaSeeUnit.h"
#include "Exceptions.h"
#include "RightsGate.h"
#include "StringList.h"
#include "UiPort.h"
#include "zvBDE.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvdbGridSaver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hands the same pointer back with its own type, so a widget is created, named and assigned in one
// expression.
template <class T>
T *seeNamed(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Runs a handler; what it raises is shown as the error message it is.
void Guarded(const std::function<void()> &f)
{
    // Qt does not support exceptions leaving a slot, so they have to end here. Only types derived
    // from std::exception are caught, and their text is read as UTF-8.
    try {
        f();
    } catch (const std::exception &e) {
        UiPort().MessageDlg(mtError, QString::fromUtf8(e.what()), 1 << mbOK);
    }
}

// The filter text: conditions FIELD = value joined by AND (texts in quotes, numbers bare).
std::vector<FilterCondition> ParseFilter(const QString &text)
{
    std::vector<FilterCondition> out;
    // Group 2 is the whole value and group 3 the text inside the quotes. Equality is the only
    // operator accepted, and a field name may use letters of any script, digits and underscores.
    static const QRegularExpression cond(QStringLiteral("^\\s*([\\p{L}\\p{N}_]+)\\s*=\\s*('([^']*)'|[-+]?[0-9]+(?:[.,][0-9]+)?)\\s*$"));
    static const QRegularExpression andWord(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &part : text.split(andWord, Qt::SkipEmptyParts)) {
        const auto m = cond.match(part);
        // One unreadable part rejects the whole filter, so a half-understood condition is never
        // applied.
        if (!m.hasMatch())
            throw Exception(QStringLiteral("Фильтр не поддерживается: ") + text);
        FilterCondition c;
        c.FieldName = m.captured(1);
        // Group 3 takes part only for quoted values; for a bare number its start is -1. Testing
        // the position rather than the text keeps '' valid as an empty string. For example, NAME =
        // 'abc' and SUM = 12,5 gives the text abc and the number 12.5.
        if (m.capturedStart(3) >= 0)
            c.Value = Variant(m.captured(3));
        else
            c.Value = Variant(QString(m.captured(2)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
        out.push_back(c);
    }
    return out;
}

// The aliases of the local settings: section [BDEAliases], name=folder.
QMap<QString, QString> LocalAliases()
{
    QMap<QString, QString> out;
    TAppIniFile *ini = GetAppIniFile();
    // Without local settings there are simply no aliases; the caller gets an empty map, not an
    // error.
    if (!ini)
        return out;
    StringList lines;
    ini->ReadSectionValues(QStringLiteral("BDEAliases"), lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines[i];
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" or with nothing before it are skipped. The first "=" divides the line,
        // so a folder may contain the sign itself: work=/a=b gives the alias work and the folder
        // /a=b. A repeated name keeps its last folder.
        if (eq > 0)
            out.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}

} // namespace

TMytaSee::TMytaSee(QWidget *owner) : QWidget(owner, Qt::Window), ThisDS(this, &ThisTable)
{
    setObjectName(QStringLiteral("MytaSee"));
    // The action handler that creates the window keeps no pointer to it, so closing it must also
    // delete it; the destructor therefore runs on every ordinary close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("(ZV) - Редактор локальных таблиц"));
    resize(900, 600);
    Dbf1.TableLevel = 7;

    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("Системная рабочая область:"), this));
    EditAlias = seeNamed(new QComboBox(this), "EditAlias");
    EditAlias->setEditable(true);
    EditAlias->setMinimumWidth(200);
    row1->addWidget(EditAlias);
    LabExists = seeNamed(new QLabel(QStringLiteral("???"), this), "LabExists");
    row1->addWidget(LabExists);
    FileEdit = seeNamed(new QLineEdit(this), "FileEdit");
    row1->addWidget(FileEdit, 1);
    FileEditButton = seeNamed(new QToolButton(this), "FileEditButton");
    FileEditButton->setText(QStringLiteral("..."));
    row1->addWidget(FileEditButton);

    auto *row2 = new QHBoxLayout;
    // Each call also appends the button to the second row, so the order of the calls below is the
    // order on screen. A button without a hint shows its caption as the tool tip.
    auto button = [this, row2](const char *name, const QString &text, const QString &hint = QString()) {
        auto *b = seeNamed(new QToolButton(this), name);
        b->setText(text);
        b->setToolTip(hint.isEmpty() ? text : hint);
        row2->addWidget(b);
        return b;
    };
    SpeedButtonOpen = button("SpeedButtonOpen", QStringLiteral("Открыть таблицу"));
    SpeedButton3 = button("SpeedButton3", QStringLiteral("Выполнить запрос"));
    SpeedButtonSQL = button("SpeedButtonSQL", QStringLiteral("SQL"));
    SpeedButton2 = button("SpeedButton2", QStringLiteral("Сохранить в таблицу"));
    btnList = button("btnList", QStringLiteral("Список таблиц, полей, индексов"));
    DBNavigator = seeNamed(new QToolBar(this), "DBNavigator");
    const struct
    {
        const char *name, *text;
        void (DataSet::*step)();
    } steps[] = {{"nbFirst", "|<", &DataSet::First}, {"nbPrior", "<", &DataSet::Prior}, {"nbNext", ">", &DataSet::Next},
                 {"nbLast", ">|", &DataSet::Last},   {"nbPost", "v", &DataSet::Post},   {"nbCancel", "x", &DataSet::Cancel}};
    for (const auto &s : steps) {
        QAction *a = DBNavigator->addAction(QString::fromLatin1(s.text));
        a->setObjectName(QString::fromLatin1(s.name));
        // The method pointer is copied because the lambda outlives both the loop variable and the
        // local steps array.
        auto step = s.step;
        connect(a, &QAction::triggered, this, [this, step] {
            Guarded([&] {
                // The data set is looked up at each click, since the grid may have been switched
                // to another one since the window was built.
                if (DataSet *ds = Current(); ds && ds->Active())
                    (ds->*step)();
            });
            // Outside Guarded, so the status line is refreshed even when the step failed.
            updateStatus();
        });
    }
    row2->addWidget(DBNavigator);
    row2->addStretch(1);
    auto *row3 = new QHBoxLayout;
    CheckLifeQuery = seeNamed(new QCheckBox(QStringLiteral("Запрос редактируемый"), this), "CheckLifeQuery");
    CheckUseTDBF = seeNamed(new QCheckBox(QStringLiteral("Встроенный DBF"), this), "CheckUseTDBF");
    CheckUseTDBF->setToolTip(QStringLiteral("Для DBF-файла использовать встроенный драйвер"));
    row3->addWidget(CheckLifeQuery);
    row3->addWidget(CheckUseTDBF);
    row3->addWidget(new QLabel(QStringLiteral("Фильтр:"), this));
    EditFilter = seeNamed(new QLineEdit(this), "EditFilter");
    row3->addWidget(EditFilter, 1);
    BitBtn1 = seeNamed(new QPushButton(QStringLiteral("Применить"), this), "BitBtn1");
    row3->addWidget(BitBtn1);

    Memo = seeNamed(new QPlainTextEdit(this), "Memo");
    Memo->setMaximumHeight(90);
    DBGrid = seeNamed(new TzvDBGrid(this), "DBGrid");
    DBGrid->SetDataSource(&ThisDS);
    // Layout saving stays off until OpenTable has told the saver which table is shown; beforeClose
    // tests this same switch.
    DBGrid->SetSaverEnabled(false);
    DBGrid->Loaded();

    auto *status = new QHBoxLayout;
    StatusLabelRec = seeNamed(new QLabel(QStringLiteral("Строк:"), this), "StatusLabelRec");
    StatusLabel = seeNamed(new QLabel(this), "StatusLabel");
    PanelProgress = seeNamed(new QLabel(this), "PanelProgress");
    Gauge1 = seeNamed(new QProgressBar(this), "Gauge1");
    Gauge1->setRange(0, 10);
    Gauge1->setTextVisible(false);
    Gauge1->setMaximumWidth(120);
    for (QWidget *w : {static_cast<QWidget *>(StatusLabelRec), static_cast<QWidget *>(StatusLabel), static_cast<QWidget *>(PanelProgress),
                       static_cast<QWidget *>(Gauge1)}) {
        w->setToolTip(QStringLiteral("Двойной клик - отключить / включить"));
        // Labels and progress bars have no double-click signal, so the click is caught in
        // eventFilter.
        w->installEventFilter(this);
    }
    status->addWidget(StatusLabelRec);
    status->addWidget(StatusLabel);
    status->addWidget(PanelProgress, 1);
    status->addWidget(Gauge1);

    auto *main = new QVBoxLayout(this);
    main->addLayout(row1);
    main->addLayout(row2);
    main->addLayout(row3);
    main->addWidget(Memo);
    main->addWidget(DBGrid, 1);
    main->addLayout(status);

    for (DataSet *ds : {static_cast<DataSet *>(&ThisTable), static_cast<DataSet *>(&Query), static_cast<DataSet *>(&CDS),
                        static_cast<DataSet *>(&Dbf1)}) {
        ds->AfterOpen = [this](DataSet &d) { afterOpen(d); };
        ds->AfterScroll = [this](DataSet &) { updateStatus(); };
    }
    for (DataSet *ds : {static_cast<DataSet *>(&ThisTable), static_cast<DataSet *>(&Query), static_cast<DataSet *>(&CDS)})
        ds->BeforeClose = [this](DataSet &d) { beforeClose(d); };
    // The trace hook belongs to the class, not to one data set, and it captures this window; the
    // destructor has to clear it.
    TBDEDataSet::SetTrace([this](const QString &text) { trace(text); });

    const QStringList aliases = TSession::Default().GetAliasNames();
    for (const QString &a : aliases)
        EditAlias->addItem(a);
    EditAlias->model()->sort(0);
    // The list is filled, sorted and left without a selection before the signals are connected, so
    // none of this runs EditAliasChange.
    EditAlias->setCurrentIndex(-1);
    FSaver = new TzvFormSaver(this);

    connect(EditAlias, &QComboBox::currentTextChanged, this, [this] { Guarded([this] { EditAliasChange(); }); });
    connect(FileEdit, &QLineEdit::textChanged, this, [this] { FileEditChange(); });
    connect(FileEditButton, &QToolButton::clicked, this, [this] {
        const QString start = ThisTable.DatabaseName.isEmpty() ? QString() : ThisTable.DatabaseFolder();
        const QString name = QFileDialog::getOpenFileName(this, QString(), start,
                                                          QStringLiteral("Все файлы (*.*);;DB (*.db);;DBF (*.dbf);;CDS (*.cds)"),
                                                          nullptr);
        // A cancelled dialog returns an empty name and leaves the typed one alone. Otherwise
        // setText fires textChanged, which renews the existence mark.
        if (!name.isEmpty())
            FileEdit->setText(name);
    });
    connect(SpeedButtonOpen, &QToolButton::clicked, this, [this] { Guarded([this] { OpenTable(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton3Click(); }); });
    connect(SpeedButtonSQL, &QToolButton::clicked, this, [this] { SpeedButtonSQLClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton2Click(); }); });
    connect(btnList, &QToolButton::clicked, this, [this] { btnListClick(); });
    connect(CheckLifeQuery, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckLifeQueryClick(); }); });
    connect(CheckUseTDBF, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckLifeQueryClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    // No signal has fired yet, so the existence mark is given its first value by hand.
    FileEditChange();
}

TMytaSee::~TMytaSee()
{
    // The members are destroyed before the QWidget base deletes the child widgets. The grid must
    // let go of ThisDS first, and the callbacks holding this window must be gone before the data
    // sets are destroyed.
    TBDEDataSet::SetTrace({});
    DBGrid->SetDataSource(nullptr);
    for (DataSet *ds : {static_cast<DataSet *>(&ThisTable), static_cast<DataSet *>(&Query), static_cast<DataSet *>(&CDS),
                        static_cast<DataSet *>(&Dbf1)}) {
        ds->AfterOpen = nullptr;
        ds->BeforeClose = nullptr;
        ds->AfterScroll = nullptr;
    }
}

void TMytaSee::closeAll()
{
    ThisTable.Close();
    Query.Close();
    CDS.Close();
    Dbf1.Close();
}

// The combo box is editable, so this runs on every keystroke as well as on a choice from the list,
// and each run closes whatever is open. Text that is not a known alias leaves the database name
// empty.
void TMytaSee::EditAliasChange()
{
    // Closing comes before the database name changes and while ThisDS still points at the old data
    // set, which beforeClose needs to save its layout.
    closeAll();
    const QString alias = EditAlias->currentText().trimmed();
    const bool isAlias = TSession::Default().IsAlias(alias);
    ThisTable.DatabaseName = isAlias ? alias : QString();
    Query.DatabaseName = ThisTable.DatabaseName;
    FileEditChange();
}

void TMytaSee::FileEditChange()
{
    bool exists = false;
    try {
        // Quotes around the name are removed, and the check uses the database name set by the
        // alias. A check that raises counts as "not found", because this runs while the user is
        // still typing.
        exists = !FileEdit->text().trimmed().isEmpty()
                 && BDETableExists(UnquoteString(FileEdit->text().trimmed()), ThisTable.DatabaseName);
    } catch (const std::exception &) {
    }
    LabExists->setText(exists ? QStringLiteral("Ok!") : QStringLiteral("??"));
    LabExists->setStyleSheet(exists ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

void TMytaSee::OpenTable()
{
    // Closes the previous data set, saving its layout where that applies, and takes over the alias
    // as it stands now.
    EditAliasChange();
    const QString name = UnquoteString(FileEdit->text().trimmed());
    // Only the last suffix counts, in capitals: orders.old.dbf gives ".DBF". A name without a
    // suffix gives "." and goes to the BDE table in the last branch.
    const QString ext = QLatin1Char('.') + QFileInfo(name).suffix().toUpper();
    DataSet *ds = nullptr;
    QString variant;
    if (ext == QLatin1String(".CDS")) {
        CDS.FileName = name;
        ds = &CDS;
        variant = QFileInfo(name).fileName();
    } else if (ext == QLatin1String(".DBF") && CheckUseTDBF->isChecked()) {
        Dbf1.TableName = name;
        Dbf1.DatabaseName = ThisTable.DatabaseName;
        ds = &Dbf1;
        variant = name;
    } else {
        ThisTable.TableName = name;
        ds = &ThisTable;
        variant = QFileInfo(name).fileName();
    }
    ThisDS.SetDataSet(ds);
    // A filter left on from an earlier table must not hide rows of this one.
    ds->SetFiltered(false);
    if (ds == &CDS)
        CDS.LoadFromFile(name);
    else
        ds->Open();
    // The variant must be set before RestoreGrid, as it names the layout wanted. It is the bare
    // file name for BDE and CDS tables, so /data/orders.db gives orders.db, but the name as
    // entered for the built-in DBF driver.
    if (TDBGridSaver *saver = DBGrid->Saver()) {
        saver->SetThVariant(variant);
        DBGrid->SetSaverEnabled(true);
        saver->RestoreGrid();
    }
    updateStatus();
}

void TMytaSee::afterOpen(DataSet &ds)
{
    // Hooked to all four data sets, so memo fields get their display text from the same function
    // whichever one opened the table.
    for (Field *f : ds.FieldList())
        if (f->IsMemoField())
            f->OnGetText = TClassMemoTExt::TableMemoFieldWithCRGetText;
    updateStatus();
}

void TMytaSee::beforeClose(DataSet &ds)
{
    // Only the data set shown in the grid may save the layout, since the grid's columns belong to
    // it. Switching the saver off afterwards prevents a second save under the old variant until
    // OpenTable enables it again.
    if (ThisDS.DataSet() == &ds && DBGrid->SaverEnabled()) {
        if (TDBGridSaver *saver = DBGrid->Saver())
            saver->SaveGrid();
        DBGrid->SetSaverEnabled(false);
    }
}

void TMytaSee::SpeedButton3Click()
{
    if (Memo->toPlainText().trimmed().isEmpty()) {
        CreateHintE(QStringLiteral("Нет Текста SQL"));
        return;
    }
    // The sets are closed before ThisDS moves to the query, because beforeClose compares against
    // the data set still shown.
    ThisTable.Close();
    CDS.Close();
    Dbf1.Close();
    Query.Close();
    ThisDS.SetDataSet(&Query);
    Query.SQL = Memo->toPlainText().split(QLatin1Char('\n'));
    Query.RequestLive = CheckLifeQuery->isChecked();
    Query.SetFiltered(false);
    Query.Open();
    updateStatus();
}

void TMytaSee::SpeedButtonSQLClick()
{
    try {
        // A separate query object runs the statement, so the rows shown in the grid stay open. It
        // takes the database name that EditAliasChange last gave to Query.
        TQuery exec;
        exec.DatabaseName = Query.DatabaseName;
        exec.SQL = Memo->toPlainText().split(QLatin1Char('\n'));
        exec.ExecSQL();
        CreateHintI(QStringLiteral("Операция выполнена успешно"));
    } catch (const std::exception &e) {
        UiPort().MessageDlg(mtError, QString::fromUtf8(e.what()), 1 << mbOK);
    }
}

void TMytaSee::SpeedButton2Click()
{
    // An open query is copied to a table while its rows are still available, and the new table's
    // name goes into FileEdit; an open table is only flushed. OpenTable then opens whatever
    // FileEdit names, so the user ends up in the saved table.
    if (Query.Active()) {
        FileEdit->setText(BDEBatchMoveToTMP(&Query));
    } else if (ThisTable.Active()) {
        BDEFlush(&ThisTable);
    }
    closeAll();
    OpenTable();
}

void TMytaSee::btnListClick()
{
    const QString alias = EditAlias->currentText().trimmed();
    if (alias.isEmpty()) {
        zvMessage(QStringLiteral("Не указан рабочий алиас"), QStringLiteral("!"));
        return;
    }
    if (!TSession::Default().IsAlias(alias)) {
        zvMessage(QStringLiteral("Такой алиас не существует"), QStringLiteral("!"));
        return;
    }
    auto *dd = new TMakeDDForm(this);
    // The alias was checked above in its trimmed form, and that same form is passed on.
    dd->EditAlias->setCurrentText(alias);
    dd->EditAliasChange();
    dd->show();
}

void TMytaSee::CheckLifeQueryClick()
{
    // RequestLive is changed while the query is closed, and the query is reopened only if it was
    // open. It reruns the SQL of its last start, not later edits in the memo. The DBF check box
    // also calls this, but its own state is read only in OpenTable.
    const bool was = Query.Active();
    Query.Close();
    Query.RequestLive = CheckLifeQuery->isChecked();
    if (was)
        Query.Open();
}

void TMytaSee::BitBtn1Click()
{
    DataSet *ds = Current();
    if (!ds || !ds->Active())
        return;
    // The old filter goes off before the text is parsed. If ParseFilter raises, the error is shown
    // and the table stays unfiltered.
    ds->SetFiltered(false);
    const QString text = EditFilter->text().trimmed();
    ds->SetFilter(text.isEmpty() ? std::vector<FilterCondition>{} : ParseFilter(text));
    ds->SetFiltered(!text.isEmpty());
    updateStatus();
}

void TMytaSee::StatusLabelRecDblClick()
{
    // The label's enabled state serves as the switch: both labels are greyed while tracing is off,
    // and FTraceOn follows them.
    const bool wereEnabled = StatusLabelRec->isEnabled();
    StatusLabelRec->setEnabled(!wereEnabled);
    StatusLabel->setEnabled(!wereEnabled);
    FTraceOn = !wereEnabled;
    zvMessage(wereEnabled ? QStringLiteral("Сообщения отключены!") : QStringLiteral("Сообщения активизированы"), QStringLiteral("!"));
}

bool TMytaSee::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before a disabled widget discards it, so a double click on the
    // greyed label can turn tracing on again.
    if (event->type() == QEvent::MouseButtonDblClick) {
        StatusLabelRecDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMytaSee::updateStatus()
{
    DataSet *ds = Current();
    // Reads as current row/total, for example 3/120; with no open data set only the caption
    // remains.
    StatusLabelRec->setText(QStringLiteral("Строк: ") + (ds && ds->Active() ? QString::number(ds->RecNo()) + QLatin1Char('/') + QString::number(ds->RecordCount()) : QString()));
    StatusLabel->setText(ds ? DataSetStateText(*ds) : QString());
}

void TMytaSee::trace(const QString &text)
{
    if (!FTraceOn)
        return;
    PanelProgress->setText(text);
    // The bar shows activity, not progress. With a maximum of 10 it steps from 9 to 10 and then,
    // as 11 % 11 is 0, starts again.
    Gauge1->setValue((Gauge1->value() + 1) % (Gauge1->maximum() + 1));
}

void RegisterTableEditorBDE()
{
    // LocalAliases is handed over as a function and is not called here; the constructor,
    // EditAliasChange and btnListClick then ask the session for aliases.
    TSession::SetAliasProvider(LocalAliases);
    // the default session's unique name and private folder (made at its first use, deleted at the end)
    CheckUniqueSessionName();
    // Every trigger opens another window of its own, and its style is adjusted before it is first
    // shown.
    RegisterActionHandler(QStringLiteral("ActionSeeTableBDE"), [] {
        auto *w = new TMytaSee(MainForm());
        AdjustFormStyleToInterface(w);
        w->show();
    });
}
