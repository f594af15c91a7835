/*
 * Dialog that reads an import file into a table, with a text preview, a test view in a grid and
 * named variants of the settings. The controls hold the settings: Params collects them into a
 * record and SetParams puts a record back, and preview, opening and variants all work through this
 * pair. FLoading marks changes made by code, so that the controls' signals do not start another
 * preview. InstallReadTableDialog offers the window both as a registered form and as a modal
 * dialog that hands the table to its caller.
 */
#include "ReadTableUnit.h"

#include "AppDataFolderUnit.h"
#include "DataSetLoading.h"
#include "IniFile.h"
#include "KnownForms.h"
#include "Tab2TabVariants.h"
#include "CopyTab2Tab.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString FileFilter = QStringLiteral(
    "Файлы импорта (*.dbf *.db *.txt *.xls *.csv *.xml *.cds *.xlsx);;Все файлы (*)");

// The file name is appended without a separator, so the folder has to end with one.
QString readTablesIni() { return GetAppLocalDataFolder() + QStringLiteral("readtables.ini"); }

// Returns the widget it names, so that creation, naming and assignment fit in one expression with
// the type kept.
template <class T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

bool oneOf(int d, std::initializer_list<int> values)
{
    for (int v : values)
        if (d == v)
            return true;
    return false;
}
} // namespace

// Builds the controls, fills them, and connects the signals only afterwards, so that filling the
// lists does not start previews of a window that is half built.
TReadTableForm::TReadTableForm(QWidget *parent) : QDialog(parent), FDataSource(this, &Table)
{
    setObjectName(QStringLiteral("ReadTableForm"));
    setWindowTitle(QStringLiteral("Прием файла"));
    auto *lay = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    EditFileName = named(new QLineEdit(this), "EditFileName");
    BtnBrowse = toolButton(this, "BtnBrowse", QStringLiteral("..."), QStringLiteral("Выбрать файл"));
    fileRow->addWidget(EditFileName, 1);
    fileRow->addWidget(BtnBrowse);
    form->addRow(QStringLiteral("Файл:"), fileRow);

    auto *varRow = new QHBoxLayout;
    EditVarName = named(new QComboBox(this), "EditVarName");
    EditVarName->setEditable(true);
    EditVarName->setInsertPolicy(QComboBox::InsertAlphabetically);
    SpeedButtonGetVar = toolButton(this, "SpeedButtonGetVar", QStringLiteral("<"), QStringLiteral("Восстановить вариант"));
    SpeedButtonSetVar = toolButton(this, "SpeedButtonSetVar", QStringLiteral(">"), QStringLiteral("Сохранить вариант"));
    SpeedButtonDelete = toolButton(this, "SpeedButtonDelete", QStringLiteral("x"), QStringLiteral("Удалить вариант"));
    varRow->addWidget(EditVarName, 1);
    varRow->addWidget(SpeedButtonGetVar);
    varRow->addWidget(SpeedButtonSetVar);
    varRow->addWidget(SpeedButtonDelete);
    form->addRow(QStringLiteral("Вариант:"), varRow);

    EditDriver = named(new QComboBox(this), "EditDriver");
    // The driver code travels as item data. The rest of the form reads that code and not the list
    // position, so the choices can be reordered freely.
    for (const TTableDriverChoice &c : TableDriverChoices())
        EditDriver->addItem(c.Caption, c.Driver);
    form->addRow(QStringLiteral("Драйвер:"), EditDriver);
    EditDecode = named(new QComboBox(this), "EditDecode");
    EditDecode->addItems(TableDecodeCaptions);
    EditDecode->setCurrentIndex(1);
    form->addRow(QStringLiteral("Перекодировка:"), EditDecode);
    lay->addLayout(form);

    PanelDBF = named(new QWidget(this), "PanelDBF");
    auto *dbf = new QFormLayout(PanelDBF);
    EditDecodeDBF = named(new QComboBox(PanelDBF), "EditDecodeDBF");
    EditDecodeDBF->addItems(TableDecodeDBFCaptions);
    dbf->addRow(QStringLiteral("Кодировка DBF:"), EditDecodeDBF);
    lay->addWidget(PanelDBF);

    PanelXLSORTXT = named(new QWidget(this), "PanelXLSORTXT");
    auto *xt = new QFormLayout(PanelXLSORTXT);
    CheckNoHeader = named(new QCheckBox(QStringLiteral("Таблица не содержит заголовка"), PanelXLSORTXT), "CheckNoHeader");
    xt->addRow(CheckNoHeader);
    EditMissRows = named(new QSpinBox(PanelXLSORTXT), "EditMissRows");
    EditMissRows->setRange(-1, 100000);
    xt->addRow(QStringLiteral("Пропустить строк:"), EditMissRows);
    EditMissToString = named(new QLineEdit(PanelXLSORTXT), "EditMissToString");
    xt->addRow(QStringLiteral("Пропустить до ячейки:"), EditMissToString);
    EditStopField = named(new QLineEdit(PanelXLSORTXT), "EditStopField");
    xt->addRow(QStringLiteral("Поле окончания:"), EditStopField);
    lay->addWidget(PanelXLSORTXT);

    PanelTXT = named(new QWidget(this), "PanelTXT");
    auto *txt = new QFormLayout(PanelTXT);
    auto *delim = new QHBoxLayout;
    CheckTab = named(new QCheckBox(QStringLiteral("Табуляция"), PanelTXT), "CheckTab");
    EditSymb = named(new QComboBox(PanelTXT), "EditSymb");
    EditSymb->setEditable(true);
    delim->addWidget(CheckTab);
    delim->addWidget(EditSymb, 1);
    txt->addRow(QStringLiteral("Разделитель:"), delim);
    CheckNoCSVAlgoritm = named(new QCheckBox(QStringLiteral("Не использовать алгоритм CSV"), PanelTXT), "CheckNoCSVAlgoritm");
    txt->addRow(CheckNoCSVAlgoritm);
    auto *nullRow = new QHBoxLayout;
    CheckNullF = named(new QCheckBox(QStringLiteral("Пустое поле №"), PanelTXT), "CheckNullF");
    EditNullFNum = named(new QSpinBox(PanelTXT), "EditNullFNum");
    EditNullFNum->setRange(0, 1000000);
    nullRow->addWidget(CheckNullF);
    nullRow->addWidget(EditNullFNum);
    txt->addRow(nullRow);
    EditNoString = named(new QLineEdit(PanelTXT), "EditNoString");
    txt->addRow(QStringLiteral("Пропускать строки с текстом:"), EditNoString);
    lay->addWidget(PanelTXT);

    PanelXLS = named(new QWidget(this), "PanelXLS");
    auto *xls = new QFormLayout(PanelXLS);
    EditUseFormatCells = named(new QComboBox(PanelXLS), "EditUseFormatCells");
    EditUseFormatCells->addItems(TableFormatCellsCaptions);
    xls->addRow(QStringLiteral("Значения ячеек:"), EditUseFormatCells);
    lay->addWidget(PanelXLS);

    auto *buttons = new QHBoxLayout;
    BtnOpen = named(new QPushButton(QStringLiteral("Открыть/тестовый просмотр"), this), "BtnOpen");
    BtnOk = named(new QPushButton(QStringLiteral("Принять и продолжить"), this), "BtnOk");
    // Both buttons wait for an existing file: Preview switches BtnOpen, and updatePanels derives
    // BtnOk from it.
    BtnOpen->setEnabled(false);
    BtnOk->setEnabled(false);
    buttons->addWidget(BtnOpen);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    lay->addLayout(buttons);

    Pages = named(new QTabWidget(this), "Pages");
    stPreview = named(new QPlainTextEdit(Pages), "stPreview");
    stPreview->setReadOnly(true);
    stPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    Pages->addTab(stPreview, QStringLiteral("Предварительно"));
    Grid = named(new TzvDBGrid(Pages), "Grid");
    Grid->SetDataSource(&FDataSource);
    Grid->Loaded();
    Pages->addTab(Grid, QStringLiteral("Данные"));
    lay->addWidget(Pages, 1);
    LabRecNo = named(new QLabel(QStringLiteral("0:0"), this), "LabRecNo");
    lay->addWidget(LabRecNo);

    // One hook serves opening, closing and scrolling. It captures this form, which is why the
    // destructor has to clear it.
    auto recNo = [this](DataSet &) { updateRecNo(); };
    Table.AfterOpen = Table.AfterClose = Table.AfterScroll = recNo;

    fillVariants(QString());
    {
        IniFile ini(readTablesIni());
        // The folder under the plain key "var" is the starting value; SetRequest later replaces it
        // if the session has a folder of its own.
        FLastDir = ini.ReadString(QStringLiteral("common"), QStringLiteral("var"), QString());
    }

    connect(BtnBrowse, &QToolButton::clicked, this, [this] {
        // With no file entered the dialog starts in the last folder, otherwise at the entered path
        // without its quotes.
        const QString start = EditFileName->text().isEmpty() ? FLastDir : UnquoteString(EditFileName->text());
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Прием файла"), start, FileFilter);
        if (!f.isEmpty()) {
            FLastDir = QFileInfo(f).absolutePath();
            // Setting the text emits textChanged, and that runs the preview; no direct call is
            // needed here.
            EditFileName->setText(f);
        }
    });
    connect(EditFileName, &QLineEdit::textChanged, this, [this] { Preview(true); });
    for (QComboBox *c : {EditDriver, EditDecode, EditDecodeDBF, EditUseFormatCells})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Preview(false); });
    // The tab box and the delimiter text exclude each other when the user changes one. While
    // FLoading is set, SetParams can put both in place exactly as stored.
    connect(CheckTab, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !FLoading)
            EditSymb->setEditText(QString());
    });
    connect(EditSymb, &QComboBox::editTextChanged, this, [this](const QString &t) {
        // The empty text that comes from ticking CheckTab is ignored, otherwise the tick would
        // undo itself.
        if (!t.isEmpty() && !FLoading)
            CheckTab->setChecked(false);
    });
    connect(BtnOpen, &QPushButton::clicked, this, &TReadTableForm::OpenTable);
    connect(BtnOk, &QPushButton::clicked, this, &TReadTableForm::Accept);
    connect(SpeedButtonGetVar, &QToolButton::clicked, this, &TReadTableForm::RestoreVariant);
    // The activated signal comes from a choice by the user, not from code that changes the index,
    // so refilling the list restores nothing.
    connect(EditVarName, qOverload<int>(&QComboBox::activated), this, [this](int) { RestoreVariant(); });
    connect(SpeedButtonSetVar, &QToolButton::clicked, this, &TReadTableForm::SaveVariant);
    connect(SpeedButtonDelete, &QToolButton::clicked, this, &TReadTableForm::DeleteVariant);
    updatePanels();
    FSaver = new TzvFormSaver(this);
    resize(720, 620);
}

TReadTableForm::~TReadTableForm()
{
    // The grid is a child widget and is deleted by the base class after the members Table and
    // FDataSource are gone, so it has to let go of the source here.
    Grid->SetDataSource(nullptr);
    // Cleared so that the table's own teardown cannot call updateRecNo on a form that is being
    // destroyed.
    Table.AfterOpen = Table.AfterClose = Table.AfterScroll = nullptr;
}

// Applies a caller's request in a fixed order: the session's folder, then the stored variant, then
// the file. The file comes last so that its preview already uses the variant's settings.
void TReadTableForm::SetRequest(const TReadTableRequest &r)
{
    FIDFieldName = r.IDFieldName;
    FDopFieldName = r.DopFieldName;
    FSessionVarName = r.SessionVarName;
    IniFile ini(readTablesIni());
    // The present folder is the default, so a session without an entry keeps the common one.
    FLastDir = ini.ReadString(QStringLiteral("common"), QStringLiteral("var") + FSessionVarName, FLastDir);
    if (!r.StoredVariantName.isEmpty()) {
        EditVarName->setCurrentIndex(EditVarName->findText(r.StoredVariantName));
        // An unknown name gives index -1, which clears the text; it is put back here, so the user
        // still sees the requested name although nothing is restored for it.
        EditVarName->setEditText(r.StoredVariantName);
        if (EditVarName->findText(r.StoredVariantName) >= 0)
            RestoreVariant();
    }
    if (!r.FileName.isEmpty())
        EditFileName->setText(r.FileName);
}

// Snapshot of the controls together with the two field names from the request, which have no
// control of their own.
TReadTableParams TReadTableForm::Params() const
{
    TReadTableParams p;
    p.FileName = EditFileName->text();
    p.IDFieldName = FIDFieldName;
    p.DopFieldName = FDopFieldName;
    p.Driver = EditDriver->currentData().toInt();
    p.Decode = EditDecode->currentIndex();
    p.DecodeDBF = EditDecodeDBF->currentIndex();
    p.NoHeader = CheckNoHeader->isChecked();
    p.MissRows = EditMissRows->value();
    p.MissRowsToString = EditMissToString->text();
    p.StopField = EditStopField->text();
    p.CheckTab = CheckTab->isChecked();
    p.Delimiter = EditSymb->currentText();
    p.NoCSVAlgoritm = CheckNoCSVAlgoritm->isChecked();
    p.NullF = CheckNullF->isChecked();
    p.NullFNum = EditNullFNum->value();
    p.NoString = EditNoString->text();
    // A combo box without a selection reports -1, which is raised to 0 before the cast to the
    // enumeration.
    p.UseFormatCells = TXLSFormatCells(std::max(0, EditUseFormatCells->currentIndex()));
    return p;
}

// Puts a record into the controls without starting previews. The file name is not among the values
// set, so the file entered stays.
void TReadTableForm::SetParams(const TReadTableParams &p)
{
    // The earlier state is restored rather than set to false, because Preview calls this method
    // with the flag already set and still needs it afterwards.
    const bool was = FLoading;
    FLoading = true;
    // A driver missing from the list gives -1 from findData, and the first entry is then selected.
    EditDriver->setCurrentIndex(std::max(0, EditDriver->findData(OfferedTableDriver(p.Driver))));
    EditDecode->setCurrentIndex(p.Decode);
    EditDecodeDBF->setCurrentIndex(p.DecodeDBF);
    CheckNoHeader->setChecked(p.NoHeader);
    EditMissRows->setValue(p.MissRows);
    EditMissToString->setText(p.MissRowsToString);
    EditStopField->setText(p.StopField);
    CheckTab->setChecked(p.CheckTab);
    EditSymb->setEditText(p.Delimiter);
    CheckNoCSVAlgoritm->setChecked(p.NoCSVAlgoritm);
    CheckNullF->setChecked(p.NullF);
    EditNullFNum->setValue(p.NullFNum);
    EditNoString->setText(p.NoString);
    EditUseFormatCells->setCurrentIndex(int(p.UseFormatCells));
    FLoading = was;
    // Needed here because the signals sent above met FLoading in Preview and returned before the
    // panels were updated.
    updatePanels();
}

// Shows the options that fit the selected driver code. Code 5, for example, shows PanelTXT and
// PanelXLSORTXT, hides PanelXLS and PanelDBF, and leaves EditDecode and the row options enabled.
void TReadTableForm::updatePanels()
{
    const int d = EditDriver->currentData().toInt();
    PanelTXT->setVisible(d == 5);
    PanelXLSORTXT->setVisible(oneOf(d, {5, 7, 8, 9}));
    PanelXLS->setVisible(oneOf(d, {7, 8, 9}));
    PanelDBF->setVisible(oneOf(d, {2, 3, 6, 10}));
    EditDecode->setEnabled(!oneOf(d, {7, 8, 9}));
    const bool rows = oneOf(d, {4, 5, 7, 8, 9});
    EditMissRows->setEnabled(rows);
    CheckNoHeader->setEnabled(rows);
    // Depends on BtnOpen, so callers set that button first. Without a modal caller there is nobody
    // to take the table, and the button stays off.
    BtnOk->setEnabled(BtnOpen->isEnabled() && isModal());
}

// Shows current row and row count, such as "3:120" for the third of 120 rows.
void TReadTableForm::updateRecNo()
{
    LabRecNo->setText(Table.Active() ? QString::number(Table.RecNo()) + QLatin1Char(':') + QString::number(Table.RecordCount())
                                     : QStringLiteral("0:0"));
}

// Rereads the preview text after a change of file or settings. FileChanged lets the file decide
// the driver; for other changes the driver in the list is kept, so a choice made by hand lasts
// until the file changes.
void TReadTableForm::Preview(bool FileChanged)
{
    // Setting the driver, the delimiter or a whole record below sends signals that lead back here;
    // this check ends the recursion.
    if (FLoading)
        return;
    const QString file = UnquoteString(EditFileName->text());
    // A path that is not an existing file, even while it is being typed, just disables the
    // buttons, with no message.
    if (!QFileInfo(file).isFile()) {
        BtnOpen->setEnabled(false);
        updatePanels();
        return;
    }
    FLoading = true;
    try {
        TReadTableParams p = Params();
        if (FileChanged) {
            p.Driver = OfferedTableDriver(PreviewDriverForFile(p.Driver, file));
            EditDriver->setCurrentIndex(std::max(0, EditDriver->findData(p.Driver)));
        }
        // Text defaults are filled in only while no variant is named; with a name entered, the
        // settings in the controls are left alone.
        if (p.Driver == 5 && EditVarName->currentText().trimmed().isEmpty()) {
            SetTextDefaults(p);
            SetParams(p);
        }
        const QString text = ReadTablePreview(p);
        stPreview->setPlainText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        if (p.Driver == 5) {
            // Clearing and refilling the list also changes the edit text, so the delimiter in use
            // is saved first and put back after the new suggestions.
            const QString keep = EditSymb->currentText();
            EditSymb->clear();
            for (const QChar c : PreviewDelimiters(text))
                EditSymb->addItem(QString(c));
            EditSymb->setEditText(keep);
        }
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
    // Also reached after a caught error: the flag is released and the table can still be opened
    // although its preview failed.
    FLoading = false;
    BtnOpen->setEnabled(true);
    updatePanels();
    Pages->setCurrentWidget(stPreview);
}

// Reads the file into Table with the present settings. The grid page comes to the front only on
// success; after an error the page stays as it was.
void TReadTableForm::OpenTable()
{
    try {
        ReadTableFromParams(&Table, Params());
        Pages->setCurrentWidget(Grid);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"), 20);
    }
    updateRecNo();
}

// Opens the table first if no test view has done so. If that fails, OpenTable has shown the error
// and the window stays open for other settings.
void TReadTableForm::Accept()
{
    if (!Table.Active())
        OpenTable();
    if (Table.Active())
        accept();
}

void TReadTableForm::fillVariants(const QString &select)
{
    // Without the blocker, clearing and refilling the combo box would send its change signals for
    // every step.
    QSignalBlocker block(EditVarName);
    EditVarName->clear();
    QStringList names;
    try {
        names = ListTab2TabVariants();
    } catch (const std::exception &) {
    }
    names.sort(Qt::CaseInsensitive);
    EditVarName->addItems(names);
    EditVarName->setCurrentIndex(EditVarName->findText(select));
    // Shown even if the list does not contain it, as the index set above is -1 in that case.
    EditVarName->setEditText(select);
}

// Loads the named variant into the controls and then runs a single preview for all the changes
// together.
void TReadTableForm::RestoreVariant()
{
    const QString name = EditVarName->currentText().trimmed();
    if (name.isEmpty()) {
        CreateHint(QStringLiteral("Не указан вариант загрузки"));
        return;
    }
    try {
        MemIniFile ini;
        if (!LoadTab2TabVariant(name, ini))
            return;
        // Starts from the present settings, so whatever ReadFrom does not set keeps its current
        // value.
        TReadTableParams p = Params();
        p.ReadFrom(ini);
        SetParams(p);
        // The stored file name only moves the starting folder of the file dialog; the file entered
        // is not replaced.
        const QString f = ini.ReadString(QStringLiteral("common"), QStringLiteral("filename"), QString());
        if (!f.isEmpty())
            FLastDir = QFileInfo(f).absolutePath();
        // The field lines have no control here; they are kept so that SaveVariant can write them
        // back.
        FFieldLines.Clear();
        ini.ReadSectionValues(QStringLiteral("FIELDS"), FFieldLines);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
    Preview(false);
}

// Saves the settings under the entered name at a place the user confirms. Declining the place ends
// the method with nothing written.
void TReadTableForm::SaveVariant()
{
    const QString name = EditVarName->currentText().trimmed();
    if (name.isEmpty())
        return;
    try {
        Tab2TabPlace place = Tab2TabVariantPlace(name).Place;
        if (!AskTab2TabPlace(place))
            return;
        const QString listName = Tab2TabListName(place, Tab2TabVariantPlace(name).Name);
        MemIniFile ini;
        // The stored variant is loaded first so that entries WriteTo does not touch survive the
        // save. The result is ignored, since a new variant has nothing to load.
        LoadTab2TabVariant(listName, ini);
        Params().WriteTo(ini);
        // Erased before writing, otherwise field lines that are no longer in FFieldLines would
        // remain in the variant.
        ini.EraseSection(QStringLiteral("FIELDS"));
        for (int i = 0; i < FFieldLines.Count(); ++i)
            ini.WriteString(QStringLiteral("FIELDS"), FFieldLines.Names(i), FFieldLines.ValueFromIndex(i));
        const QString saved = SaveTab2TabVariant(listName, place, ini);
        // The list is rebuilt around the name the save returned, and RestoreVariant then reads the
        // variant back under that name.
        fillVariants(saved);
        RestoreVariant();
    } catch (const std::exception &) {
        return; // errors while saving are swallowed
    }
    CreateHint(QStringLiteral("Вариант сохранен"));
}

void TReadTableForm::DeleteVariant()
{
    const QString name = EditVarName->currentText().trimmed();
    // The name must match a list entry; text that was merely typed deletes nothing.
    if (name.isEmpty() || EditVarName->findText(name) < 0) {
        CreateHint(QStringLiteral("Не указан вариант, который требуется удалить"));
        return;
    }
    try {
        DeleteTab2TabVariant(name);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
        return;
    }
    // Runs only after the deletion succeeded. Removing the current item makes the combo box select
    // a neighbour, so the text is cleared next.
    EditVarName->removeItem(EditVarName->findText(name));
    EditVarName->setEditText(QString());
}

// Registers two ways to reach the form. The known form is not made modal and deletes itself on
// closing; the dialog lives on the stack for one request.
void InstallReadTableDialog()
{
    RegisterKnownForm(QStringLiteral("TReadTableForm"), [](QWidget *owner) -> QWidget * {
        auto *f = new TReadTableForm(owner);
        f->setAttribute(Qt::WA_DeleteOnClose);
        return f;
    });
    SetReadTableDialog([](TReadTableRequest &r) {
        TReadTableForm form(QApplication::activeWindow());
        // Must precede SetRequest: the preview it can start enables BtnOk only if the form is
        // already modal.
        form.setModal(true);
        form.SetRequest(r);
        // On cancel the request is left unchanged, and neither the variant name nor the folder is
        // stored.
        if (form.exec() != QDialog::Accepted || !form.Table.Active())
            return false;
        r.StoredVariantName = form.EditVarName->currentText();
        IniFile ini(readTablesIni());
        // Uses the key SetRequest reads: session name "Goods" gives "varGoods", so each session
        // name has its own folder.
        ini.WriteString(QStringLiteral("common"), QStringLiteral("var") + r.SessionVarName, form.LastDir());
        // The rows are copied because form.Table is destroyed with the form on return.
        CopyClientDataSetData(&form.Table, r.CDS);
        return true;
    });
}
