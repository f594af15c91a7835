/*
 * Lets the user load a source table, map its fields to the columns of a Firebird table and run the
 * import, with TImportTableModel doing the data work. A source arrives through readFromFile or
 * LoadSource, and both end in takeSource, which shows it and resets the mapping. The mapping lives
 * in the model's Fields() dataset; the grid is a copy that RefreshFields fills and whose edits are
 * written back one cell at a time. After go the changes may stay pending until they are committed
 * or rolled back, and the enabled state of those two buttons tells the other methods whether that
 * is so.
 */
#include "ImportTableUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "KnownForms.h"
#include "ui/ReadTableUnit.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QDir>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString Section = QStringLiteral("TImportTableForm");
const QString ToNameTitle = QStringLiteral("Копировать в поле");

template <class T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The editor of "Копировать в поле": the target table's columns.
class PickListDelegate : public QStyledItemDelegate
{
public:
    // Keeps a pointer to the form's list, not a copy: tableChanged refills that list, and the next
    // editor opened shows the new columns without the delegate being replaced. The list must exist
    // for as long as editors can be opened.
    PickListDelegate(const QStringList *items, QObject *parent) : QStyledItemDelegate(parent), FItems(items) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *c = new QComboBox(parent);
        // The blank first entry lets the user remove a mapping.
        c->addItem(QString());
        c->addItems(*FItems);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The box isn't editable, so a name that is missing from the list selects nothing and the
        // blank entry stays current.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Writing to the model raises the grid's itemChanged, and that handler carries the choice
        // into the field map.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    const QStringList *FItems;
};
} // namespace

// Controls are filled with the table names and stored settings before their signals are connected,
// so the start values don't run the handlers. Steps needed at the start are therefore called by
// hand.
TImportTableForm::TImportTableForm(QWidget *parent, fb::Database *db) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImportTableForm"));
    setWindowTitle(QStringLiteral("Импорт данных из внешних источников"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!db && DM())
        db = DMFibDB();
    FModel = std::make_unique<TImportTableModel>(db);
    auto *lay = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Импорт в таблицу :"), this));
    EditTableName = named(new QComboBox(this), "EditTableName");
    EditTableName->setMinimumWidth(240);
    top->addWidget(EditTableName, 1);
    BtnRead = named(new QPushButton(QStringLiteral("Из файла.."), this), "BtnRead");
    BtnRead->setToolTip(QStringLiteral("Открыть импортируемый файл"));
    top->addWidget(BtnRead);
    lay->addLayout(top);

    auto *opts = new QHBoxLayout;
    CheckClearBefore = named(new QCheckBox(QStringLiteral("Очистить перед записью"), this), "CheckClearBefore");
    CheckAutoCommit = named(new QCheckBox(QStringLiteral("Сохранять изменения после каждых"), this), "CheckAutoCommit");
    EditFlushRECCount = named(new QSpinBox(this), "EditFlushRECCount");
    // The range must be set before the value: a spin box starts with 0 to 99 and would cut the
    // default of 1000 down to 99.
    EditFlushRECCount->setRange(0, 100000000);
    LabFlushRecCount = named(new QLabel(QStringLiteral("записей"), this), "LabFlushRecCount");
    opts->addWidget(CheckClearBefore);
    opts->addWidget(CheckAutoCommit);
    opts->addWidget(EditFlushRECCount);
    opts->addWidget(LabFlushRecCount);
    opts->addStretch(1);
    lay->addLayout(opts);

    auto *buttons = new QHBoxLayout;
    BtnCopyFields = named(new QPushButton(QStringLiteral(">>"), this), "BtnCopyFields");
    BtnCopyFields->setToolTip(QStringLiteral("Скопировать все поля вправо"));
    btnClear = named(new QPushButton(QStringLiteral("Очистить"), this), "btnClear");
    btnClear->setToolTip(QStringLiteral("Очистить колонку ") + QLatin1Char('"') + QStringLiteral("копировать в поле") + QLatin1Char('"'));
    BtnGo = named(new QPushButton(QStringLiteral("Начать"), this), "BtnGo");
    BtnGo->setToolTip(QStringLiteral("Начать перенос данных"));
    BtnCommitALL = named(new QPushButton(QStringLiteral("Подтвердить"), this), "BtnCommitALL");
    BtnCommitALL->setToolTip(QStringLiteral("Подтвердить все изменения"));
    BtnRollback = named(new QPushButton(QStringLiteral("Откат"), this), "BtnRollback");
    BtnRollback->setToolTip(QStringLiteral("Откатить все изменения"));
    for (QPushButton *b : {BtnCopyFields, btnClear, BtnGo, BtnCommitALL, BtnRollback})
        buttons->addWidget(b);
    buttons->addStretch(1);
    lay->addLayout(buttons);

    Pages = named(new QTabWidget(this), "Pages");
    Grid = named(new QTableWidget(0, 2, Pages), "Grid");
    Grid->setHorizontalHeaderLabels({QStringLiteral("Копируемое поле"), ToNameTitle});
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setItemDelegateForColumn(1, new PickListDelegate(&ToNamePickList, Grid));
    Pages->addTab(Grid, QStringLiteral("Поля"));
    auto *tablePage = new QWidget(Pages);
    auto *tl = new QVBoxLayout(tablePage);
    GridFrom = named(new TzvDBGrid(tablePage), "GridFrom");
    FFromSource.SetDataSet(&FModel->Source());
    GridFrom->SetDataSource(&FFromSource);
    GridFrom->Loaded();
    tl->addWidget(GridFrom, 1);
    auto *fl = new QHBoxLayout;
    fl->addWidget(new QLabel(QStringLiteral("Фильтр:"), tablePage));
    EditFilter = named(new QLineEdit(tablePage), "EditFilter");
    EditFilter->setToolTip(QStringLiteral("Значок '*' - любое вхождение"));
    SpeedButton1 = named(new QToolButton(tablePage), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("Применить этот фильтр"));
    fl->addWidget(EditFilter, 1);
    fl->addWidget(SpeedButton1);
    tl->addLayout(fl);
    Pages->addTab(tablePage, QStringLiteral("Таблица"));
    LogText = named(new QPlainTextEdit(Pages), "LogText");
    LogText->setReadOnly(true);
    Pages->addTab(LogText, QStringLiteral("Лог"));
    lay->addWidget(Pages, 1);

    auto *status = new QHBoxLayout;
    Status = named(new QLabel(this), "Status");
    LabRecNo = named(new QLabel(QStringLiteral("0:0"), this), "LabRecNo");
    status->addWidget(Status, 1);
    status->addWidget(LabRecNo);
    lay->addLayout(status);

    // A failure to list the tables is only a hint, and the window opens with an empty list.
    try {
        EditTableName->addItems(FModel->UserTables());
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
    // Undoes the automatic selection of the first table, so the target must be chosen on purpose;
    // copyFields relies on the empty text to notice a missing choice.
    EditTableName->setCurrentIndex(-1);
    // Without an ini file only the count needs a value, since both check boxes start unchecked.
    if (TAppIniFile *ini = GetAppIniFile()) {
        EditFlushRECCount->setValue(ini->ReadInteger(Section, QStringLiteral("FlushREC"), 1000));
        CheckAutoCommit->setChecked(ini->ReadBool(Section, QStringLiteral("AutoCommit"), false));
        CheckClearBefore->setChecked(ini->ReadBool(Section, QStringLiteral("clearbefore"), false));
    } else {
        EditFlushRECCount->setValue(1000);
    }
    auto autoCommit = [this] {
        EditFlushRECCount->setEnabled(CheckAutoCommit->isChecked());
        LabFlushRecCount->setEnabled(CheckAutoCommit->isChecked());
    };
    // The toggled signal isn't connected yet, so the enabled state of the count and its label is
    // set here once.
    autoCommit();
    updateButtons();

    // Brings the log page up to date from the model's list, with FShownLines as the number of
    // lines already copied. With 3 shown and 5 in the list, log[3] and log[4] are appended; with 3
    // and 3, the last line has grown and is rewritten. A list that has been emptied appends
    // nothing and sets the counter back to 0, while the old text stays on the page.
    FModel->OnLog = [this] {
        const QStringList &log = FModel->Log;
        if (log.size() == FShownLines && FShownLines > 0) {
            // a mark was appended to the last line
            QTextCursor c(LogText->document()->lastBlock());
            // The cursor starts at the beginning of the last block, so this selects the whole line
            // and insertText replaces it.
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            c.insertText(log.last());
            return;
        }
        for (int i = FShownLines; i < log.size(); ++i)
            LogText->appendPlainText(log[i]);
        FShownLines = int(log.size());
    };
    auto recNo = [this](DataSet &) { updateRecNo(); };
    FModel->Source().AfterOpen = FModel->Source().AfterClose = FModel->Source().AfterScroll = recNo;

    connect(CheckAutoCommit, &QCheckBox::toggled, this, autoCommit);
    connect(BtnRead, &QPushButton::clicked, this, &TImportTableForm::readFromFile);
    connect(EditTableName, &QComboBox::currentTextChanged, this, &TImportTableForm::tableChanged);
    connect(BtnCopyFields, &QPushButton::clicked, this, &TImportTableForm::copyFields);
    connect(btnClear, &QPushButton::clicked, this, [this] {
        FModel->ClearMap();
        RefreshFields();
    });
    connect(BtnGo, &QPushButton::clicked, this, &TImportTableForm::go);
    connect(BtnCommitALL, &QPushButton::clicked, this, [this] { commitOrRollback(true); });
    connect(BtnRollback, &QPushButton::clicked, this, [this] { commitOrRollback(false); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        try {
            FModel->SetFilter(EditFilter->text());
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
        // Refreshed after a failure too, so the label shows the position the source really has.
        updateRecNo();
    });
    // Carries an edit of the target column into the field map. RefreshFields blocks this signal,
    // so only changes made outside it arrive here.
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        MemDataSet &map = FModel->Fields();
        if (item->column() != 1 || !map.Active() || item->row() >= map.RecordCount())
            return;
        // Grid rows count from 0 and records from 1: an edit in row 2 goes to record 3. This works
        // only while the grid shows the map's records in their own order.
        map.SetRecNo(item->row() + 1);
        map.Edit();
        map.FieldByName(QStringLiteral("ToName"))->SetAsString(item->text().trimmed());
        map.Post();
    });
    FSaver = new TzvFormSaver(this);
    resize(760, 560);
}

// Saves the three options and cuts the links between the model, the grid and this form while all
// of them still exist.
TImportTableForm::~TImportTableForm()
{
    // The grid is a Qt child and is deleted after the form's members, so it must let go of
    // FFromSource before that member is destroyed.
    GridFrom->SetDataSource(nullptr);
    // The handlers use the form's widgets and the model itself, so a source that closes during the
    // model's destruction must not reach them.
    FModel->Source().AfterOpen = FModel->Source().AfterClose = FModel->Source().AfterScroll = nullptr;
    FModel->OnLog = nullptr;
    if (TAppIniFile *ini = GetAppIniFile()) {
        ini->WriteInteger(Section, QStringLiteral("FlushREC"), EditFlushRECCount->value());
        ini->WriteBool(Section, QStringLiteral("AutoCommit"), CheckAutoCommit->isChecked());
        ini->WriteBool(Section, QStringLiteral("clearbefore"), CheckClearBefore->isChecked());
    }
}

// Rebuilds the grid from the field map, or empties it when the map is closed. It walks the map
// with the map's own cursor and leaves it on the first record.
void TImportTableForm::RefreshFields()
{
    // Without the block each setItem could raise itemChanged, whose handler moves and edits the
    // very map this loop is walking.
    QSignalBlocker block(Grid);
    MemDataSet &map = FModel->Fields();
    Grid->setRowCount(map.Active() ? map.RecordCount() : 0);
    if (!map.Active())
        return;
    int r = 0;
    for (map.First(); !map.Eof(); map.Next(), ++r) {
        auto *from = new QTableWidgetItem(map.FieldByName(QStringLiteral("FromName"))->AsString());
        // The source name is fixed; only the target column can be edited.
        from->setFlags(from->flags() & ~Qt::ItemIsEditable);
        Grid->setItem(r, 0, from);
        Grid->setItem(r, 1, new QTableWidgetItem(map.FieldByName(QStringLiteral("ToName"))->AsString()));
    }
    map.First();
}

// The reference captures are fine because takeSource calls the function before it returns.
void TImportTableForm::LoadSource(MemDataSet &Loaded, const QString &Name)
{
    takeSource(Name, [&] { FModel->SetSource(Loaded); });
}

// The common end of both ways to load a source; open is the step that differs and switches the
// model to the new data. If any step throws, the source is closed again, so a half-opened one
// isn't left behind, and the buttons are refreshed either way.
void TImportTableForm::takeSource(const QString &Name, const std::function<void()> &open)
{
    Status->setText(Name);
    try {
        open();
        // an in-memory source and a table file are two datasets: the grid shows the one open
        if (FFromSource.DataSet() != &FModel->Source())
            FFromSource.SetDataSet(&FModel->Source());
        // Reloads the column list for the chosen table and clears the old mapping, so targets
        // picked for an earlier source don't carry over.
        tableChanged();
        RefreshFields();
        Pages->setCurrentIndex(0);
    } catch (const std::exception &e) {
        FModel->CloseSource();
        zvMessageError(QStringLiteral("Ошибка открытии файла:\r") + QString::fromUtf8(e.what()));
    }
    updateButtons();
}

// Drops pending changes and closes the old source before asking for a file, so cancelling leaves
// no source open. An empty file name means nothing was chosen and only clears the status text.
void TImportTableForm::readFromFile()
{
    if (BtnRollback->isEnabled())
        commitOrRollback(false);
    FModel->CloseSource();
    // The table is read through a temporary dBase table in the system temp folder, which the
    // model deletes when the source closes.
    QString variant, file;
    try {
        file = ReadTableToTempTable(QDir::tempPath(), QString(), QString(), QString(), QString(), variant);
        if (file.isEmpty()) {
            Status->clear();
            return;
        }
    } catch (const std::exception &e) {
        zvMessageError(QStringLiteral("Ошибка открытии файла:\r") + QString::fromUtf8(e.what()));
        return;
    }
    // The text filled in by ReadTableToTempTable becomes the status line, while the model opens
    // the temporary file itself.
    takeSource(variant, [&] { FModel->SetSourceFile(file); });
}

// Refills the list that the delegate reads. The list is cleared first, so after an error or with
// no table chosen the editors offer only the blank entry.
void TImportTableForm::tableChanged()
{
    ToNamePickList.clear();
    const QString table = EditTableName->currentText();
    if (!table.isEmpty()) {
        try {
            ToNamePickList = FModel->TableColumns(table);
        } catch (const std::exception &e) {
            zvMessage(QString::fromUtf8(e.what()), QString());
        }
    }
    // Goes through the button to reuse its handler, which clears the map and redraws the grid:
    // targets picked for another table may not exist in this one.
    btnClear->click();
}

// Needs both an open source and a chosen target table, and warns about the first one missing. The
// grid is redrawn even after an error, so it shows what the map really holds.
void TImportTableForm::copyFields()
{
    if (!FModel->Fields().Active()) {
        zvMessageWarning(QStringLiteral("Таблица, откуда читать, не указана"), QStringLiteral("!"));
        return;
    }
    if (EditTableName->currentText().isEmpty()) {
        zvMessageWarning(QStringLiteral("Таблица, куда надо импортировать, не указана"), QStringLiteral("!"));
        return;
    }
    try {
        FModel->CopyFields(EditTableName->currentText());
    } catch (const std::exception &e) {
        zvMessageError(QString::fromUtf8(e.what()));
    }
    RefreshFields();
}

// Starts the import with the options now on screen. Changes still pending from an earlier run are
// rolled back first, so they don't end up in the same commit as the new ones.
void TImportTableForm::go()
{
    if (BtnRollback->isEnabled())
        commitOrRollback(false);
    TImportTableModel::Options o;
    o.Table = EditTableName->currentText();
    o.ClearBefore = CheckClearBefore->isChecked();
    o.AutoCommit = CheckAutoCommit->isChecked();
    o.FlushCount = EditFlushRECCount->value();
    if (o.AutoCommit && o.FlushCount < 1)
        EditFlushRECCount->setValue(1);
    // Repainting the log for each line would slow the run, so it is held back. Both the normal
    // path and the catch must switch it on again, or the page would stay frozen.
    LogText->setUpdatesEnabled(false);
    try {
        const bool ran = FModel->Run(o);
        updateButtons();
        LogText->setUpdatesEnabled(true);
        // The log is also shown when the run didn't start but left lines in it, since they may
        // tell why.
        if (ran || !FModel->Log.isEmpty())
            Pages->setCurrentWidget(LogText);
    } catch (const std::exception &e) {
        LogText->setUpdatesEnabled(true);
        updateButtons();
        zvMessageError(QString::fromUtf8(e.what()));
    }
}

// Does nothing unless changes are pending. After an error the buttons are set from the model
// again, so they stay enabled if it still reports pending work.
void TImportTableForm::commitOrRollback(bool commit)
{
    if (!BtnCommitALL->isEnabled())
        return;
    try {
        commit ? FModel->Commit() : FModel->Rollback();
    } catch (const std::exception &e) {
        zvMessageError(QString::fromUtf8(e.what()));
    }
    updateButtons();
}

// Both buttons take the same value from Pending(), which is why readFromFile and go can test one
// and commitOrRollback the other. Call this after any step that may begin or end pending work.
void TImportTableForm::updateButtons()
{
    BtnCommitALL->setEnabled(FModel->Pending());
    BtnRollback->setEnabled(FModel->Pending());
}

// Shows position and count, such as 3:120 for the third of 120 records, and 0:0 while the source
// is closed.
void TImportTableForm::updateRecNo()
{
    MemDataSet &s = FModel->Source();
    LabRecNo->setText(s.Active() ? QString::number(s.RecNo()) + QLatin1Char(':') + QString::number(s.RecordCount())
                                 : QStringLiteral("0:0"));
}
