// The import window's grid page, totals, filter page, scanner and row commands.
#include "ImportInvoiceUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "EditImpInvMarksUnit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "ImportInvoiceCommands.h"
#include "ImportInvoicesJournalUnit.h"
#include "ReadTableUnit.h"
#include "ScannerReceiver.h"
#include "p2RefElementGoodsUnit.h"
#include "zvCopyTable2TableUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Settings section where SpButtonReadFileClick remembers the field variant used last.
const QString kImportSection = QStringLiteral("TImportInvoiceForm");
// The order is shared with LabelTotals: ShowSummary fills labels 0 to 3 with the amounts and label
// 4 with the volume.
const char *const kTotalCaptions[5] = {"По колонке \"Цена\":", "По колонке \"Цена без НДС\":", "По колонке \"Сумма\":",
                                       "По колонке \"Сумма без НДС\":", "Итого объем:"};
// The position of an item is the number given to ClearImportCodes, so reordering the texts would
// make a menu item clear other codes.
const char *const kClearItems[5] = {"Очистить все коды", "Очистить коды товаров", "Очистить коды производителей",
                                    "Очистить коды органов сертификации", "Очистить коды органов, выдающих номера анализов"};

// The grid's (title, field) pairs of data fields, in column order.
std::vector<std::pair<QString, QString>> gridTitles(TzvDBGrid *grid, const DataSet &t)
{
    // Built anew at each call, so the result follows the grid's current columns. A column whose
    // field is missing from the table, or is of another kind than fkData, is left out and cannot
    // be filtered by.
    std::vector<std::pair<QString, QString>> r;
    const TzvDBGridColumns &columns = grid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const QString field = columns[i]->FieldName();
        const Field *f = t.FindField(field);
        if (f && f->Kind() == fkData)
            r.emplace_back(columns[i]->Title().Caption, field);
    }
    return r;
}

} // namespace

// Adds this part of the controls to a window that is already partly built: ToolBar, GridMenu, Grid
// and FModel must exist, and Grid should already sit in layout, since its place there is taken
// over by the tabs.
void TImportInvoiceForm::buildRowCommands(QVBoxLayout *layout)
{
    // The file source and the journal lead the tool bar.
    QAction *first = ToolBar->actions().value(0);
    SpButtonReadFile = new QAction(QStringLiteral("Файл"), this);
    SpButtonReadFile->setObjectName(QStringLiteral("SpButtonReadFile"));
    SpButtonReadFile->setToolTip(QStringLiteral("Читать новый файл"));
    ToolBar->insertAction(first, SpButtonReadFile);
    BtnImportFromJournal = new QAction(QStringLiteral("Реестр"), this);
    BtnImportFromJournal->setObjectName(QStringLiteral("BtnImportFromJournal"));
    BtnImportFromJournal->setToolTip(QStringLiteral("Импорт накладной из реестра импортируемых накладных"));
    // The file action has already moved the others one place on. With two actions there before,
    // index 2 is now the second of them, giving file, first, journal, second. A null position
    // appends the journal at the end.
    ToolBar->insertAction(SpeedButtonNN ? ToolBar->actions().value(2) : nullptr, BtnImportFromJournal);
    connect(SpButtonReadFile, &QAction::triggered, this, &TImportInvoiceForm::SpButtonReadFileClick);
    connect(BtnImportFromJournal, &QAction::triggered, this, &TImportInvoiceForm::BtnImportFromJournalClick);
    SpeedButtonClearNN = new QToolButton(this);
    SpeedButtonClearNN->setObjectName(QStringLiteral("SpeedButtonClearNN"));
    SpeedButtonClearNN->setText(QStringLiteral("Очистить"));
    SpeedButtonClearNN->setToolTip(QStringLiteral("Очистить все коды"));
    SpeedButtonClearNN->setPopupMode(QToolButton::InstantPopup);
    auto *clear = new QMenu(SpeedButtonClearNN);
    for (int i = 0; i < 5; ++i) {
        NClearCodes[i] = clear->addAction(QString::fromUtf8(kClearItems[i]));
        NClearCodes[i]->setObjectName(QStringLiteral("NClearCodes%1").arg(i));
        // i is captured by value, as the loop variable is gone by the time the item is chosen.
        connect(NClearCodes[i], &QAction::triggered, this, [this, i] { NClearCodesClick(i); });
        if (i == 0)
            clear->addSeparator();
    }
    SpeedButtonClearNN->setMenu(clear);
    ToolBar->addWidget(SpeedButtonClearNN);
    // "Импорт накладной из реестра" is not offered without the right to the register.
    BtnImportFromJournal->setVisible(true);

    // The grid's menu: the row commands before the barcode register's.
    QAction *barcodes = GridMenu->actions().value(0);
    N1 = new QAction(QStringLiteral("Продублировать строку"), this);
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    N5 = new QAction(QStringLiteral("Редактировать номенклатурный код"), this);
    N5->setObjectName(QStringLiteral("N5"));
    GridMenu->insertAction(barcodes, N1);
    GridMenu->insertAction(barcodes, N5);
    GridMenu->insertSeparator(barcodes);
    // Adding N1 to the window as well makes Ctrl+Ins work without opening the menu.
    addAction(N1);
    connect(N1, &QAction::triggered, this, &TImportInvoiceForm::N1Click);
    connect(N5, &QAction::triggered, this, &TImportInvoiceForm::N5Click);
    Grid->OnEditButtonClick = [this](QObject *) { EditRowMarks(); };
    // Called for drawing cells. Highlighted cells keep their selection colours, and the table must
    // be active and non-empty because ColorBlankCell looks at its data.
    Grid->OnGetCellParams = [this](QObject *, Field *field, CellFont &font, TColor &, bool highlight) {
        const MemDataSet &t = FModel->Table;
        if (highlight || !field || !t.Active() || t.IsEmpty())
            return;
        if (ColorBlankCell(t, field->FieldName()))
            font.Color = GetAppIniFile()->ColorBlankStr();
    };

    // The grid page and the filter page.
    const int at = layout->indexOf(Grid);
    layout->removeWidget(Grid);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *data = new QWidget(PageControl);
    auto *dl = new QVBoxLayout(data);
    dl->setContentsMargins(0, 0, 0, 0);
    Grid->setParent(data);
    dl->addWidget(Grid, 1);
    auto *totals = new QGridLayout;
    BtnRefreshSummary = new QPushButton(QStringLiteral("="), data);
    BtnRefreshSummary->setObjectName(QStringLiteral("BtnRefreshSummary"));
    BtnRefreshSummary->setToolTip(QStringLiteral("Пересчитать суммы\r\n(1.  для уверенности\r\n 2. если отключен автопересчет сумм)"));
    connect(BtnRefreshSummary, &QPushButton::clicked, this, &TImportInvoiceForm::ShowSummary);
    totals->addWidget(BtnRefreshSummary, 0, 0);
    // The button takes column 0, and each total uses two more: the caption at 1 + 2i and the value
    // at 2 + 2i. The last pair, i = 4, lands in 9 and 10, so column 11 takes the spare width.
    for (int i = 0; i < 5; ++i) {
        totals->addWidget(new QLabel(QString::fromUtf8(kTotalCaptions[i]), data), 0, 1 + 2 * i);
        LabelTotals[i] = new QLabel(data);
        LabelTotals[i]->setObjectName(QStringLiteral("LabelTotal%1").arg(i));
        totals->addWidget(LabelTotals[i], 0, 2 + 2 * i);
    }
    totals->setColumnStretch(11, 1);
    dl->addLayout(totals);
    PageControl->addTab(data, QStringLiteral("Данные"));
    auto *filter = new QWidget(PageControl);
    auto *fl = new QGridLayout(filter);
    ComboFilterField = new QComboBox(filter);
    ComboFilterField->setObjectName(QStringLiteral("ComboFilterField"));
    ComboFilterValue = new QComboBox(filter);
    ComboFilterValue->setObjectName(QStringLiteral("ComboFilterValue"));
    ComboFilterValue->setEditable(true);
    fl->addWidget(new QLabel(QStringLiteral("Фильтровать таблицу по полю:"), filter), 0, 0);
    fl->addWidget(ComboFilterField, 0, 1);
    fl->addWidget(new QLabel(QStringLiteral("Значение поля:"), filter), 1, 0);
    fl->addWidget(ComboFilterValue, 1, 1);
    fl->setRowStretch(2, 1);
    fl->setColumnStretch(1, 1);
    PageControl->addTab(filter, QStringLiteral("Фильтрация списка"));
    layout->insertWidget(at, PageControl, 1);
    // A failure here costs only entries of the filter list: it is shown as a hint, and the window
    // goes on being built.
    try {
        // The empty first entry stands for no filter; SetFilterColumn also falls back to it for an
        // unknown title.
        ComboFilterField->addItem(QString());
        for (const auto &[title, field] : gridTitles(Grid, FModel->Table))
            ComboFilterField->addItem(title);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при инициализации списка полей фильтрации"));
    }
    // textActivated reports only the user's choice, so SetFilterColumn can set this box itself
    // without being called again. The value box uses currentTextChanged to follow typing too, and
    // that signal also fires on changes made by code.
    connect(ComboFilterField, &QComboBox::textActivated, this, &TImportInvoiceForm::SetFilterColumn);
    connect(ComboFilterValue, &QComboBox::currentTextChanged, this, &TImportInvoiceForm::SetFilterValue);

    zvBarCodeScanerReceiver1 = new ScannerReceiver(this);
    zvBarCodeScanerReceiver1->setObjectName(QStringLiteral("zvBarCodeScanerReceiver1"));
    connect(zvBarCodeScanerReceiver1, &ScannerReceiver::scanned, this,
            [this](QString &code) { zvBarCodeScanerReceiver1ScannerEvent(code); });
    // This dialog and the goods dialog below are held as function objects, and the handlers that
    // use them test for an empty one first. The result is true only if the user accepted, which is
    // when the caller has something to update.
    ShowMarksDialog = [this](qint64 row) {
        TEditImpInvMarksForm f(FModel.get(), this);
        f.SetIDInvoiceROW(row);
        return f.exec() == QDialog::Accepted;
    };
    EditGoods = [this](qint64 id) {
        Tp2RefElementGoods goods(this);
        goods.SetID(QString::number(id));
        return goods.UpdateDialog();
    };
}

// Recomputes the totals from the table at each call and keeps no running sums, so code that
// changes rows or the filter calls it afterwards. The array order must match kTotalCaptions.
void TImportInvoiceForm::ShowSummary()
{
    const TImportTotals t = ImportTotals(FModel->Table);
    const Currency amounts[4] = {t.Price, t.PriceWoNds, t.Summary, t.SummaryWoNds};
    for (int i = 0; i < 4; ++i)
        LabelTotals[i]->setText(FormatFloat(QStringLiteral(",0.00"), amounts[i].toDouble()));
    LabelTotals[4]->setText(FormatFloat(QStringLiteral(",0.###"), t.Volume));
}

// The leading :: reaches the free function; without it the name would find this member, which
// takes no argument.
void TImportInvoiceForm::CheckOutPrices() { ::CheckOutPrices(FModel->Table); }

// Switches the filter to another column: the old filter is dropped and the value list refilled,
// but no new filter is set until a value is chosen or typed.
void TImportInvoiceForm::SetFilterColumn(const QString &Title)
{
    TWaitCursor wc;
    // Needed when code calls this with a title not yet shown in the box. findText returns -1 for
    // an unknown title, and qMax turns that into 0, the empty entry.
    if (ComboFilterField->currentText() != Title)
        ComboFilterField->setCurrentIndex(qMax(0, ComboFilterField->findText(Title)));
    // clear and addItems change the box's text, and each change would otherwise run SetFilterValue
    // and set a filter in the middle of the refill.
    ComboFilterValue->blockSignals(true);
    ComboFilterValue->clear();
    // Comes before the values are collected, so that the list is not limited to rows the previous
    // filter let through.
    FModel->Table.SetFiltered(false);
    const QString field = GetFieldByTitle(gridTitles(Grid, FModel->Table), Title);
    // An empty title, or one with no matching data field, leaves the value list empty.
    if (!Title.isEmpty() && !field.isEmpty())
        ComboFilterValue->addItems(ColumnFilterValues(FModel->Table, field));
    ComboFilterValue->blockSignals(false);
    ShowSummary();
}

void TImportInvoiceForm::SetFilterValue(const QString &Value)
{
    const QString field = GetFieldByTitle(gridTitles(Grid, FModel->Table), ComboFilterField->currentText());
    // With no column chosen the field name is passed as empty, whatever is typed as the value.
    SetColumnFilter(FModel->Table, ComboFilterField->currentText().isEmpty() ? QString() : field, Value);
    ShowSummary();
}

// Reads a file into a temporary table and then replaces the import table with it. The field
// variant is the current one or, if that is empty, the one remembered for this SessionVarName;
// without a session name nothing is looked up or stored.
void TImportInvoiceForm::SpButtonReadFileClick()
{
    TImportInvoice &m = *FModel;
    const QString key = QStringLiteral("varname") + m.SessionVarName;
    QString variant = CurrentFieldsVAriantName;
    if (variant.isEmpty() && !m.SessionVarName.isEmpty())
        variant = GetAppIniFile()->ReadString(kImportSection, key, QString());
    try {
        // Reading goes into a local table, so cancelling ReadTable returns with the rows already
        // in the window untouched.
        MemDataSet loaded;
        if (!ReadTable(&loaded, QString(), QString(), QString(), m.SessionVarName, variant))
            return;
        // The grid's source is detached while the table's structure is rebuilt, and attached again
        // before the copy, which works through Grid.
        DS->SetDataSet(nullptr);
        m.Table.DisableControls();
        try {
            CreateImportDataset(m.Table);
            DS->SetDataSet(&m.Table);
            CopyTab2TabToGrid(&loaded, Grid, nullptr, variant);
        } catch (...) {
            // Balances DisableControls on the failing path as well; the rethrow then takes an
            // Exception to the outer handler, which shows it.
            m.Table.EnableControls();
            throw;
        }
        m.Table.EnableControls();
        // The header is taken from the first row, so the rows must have been copied by now.
        FillHeaderFromFirstRow(m);
        // Stored only after the copy has succeeded, so a failed import does not replace the
        // remembered variant.
        if (!m.SessionVarName.isEmpty())
            GetAppIniFile()->WriteString(kImportSection, key, variant);
        refresh();
        CheckOutPrices();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при приеме:"));
    }
}

void TImportInvoiceForm::BtnImportFromJournalClick()
{
    ShowImportInvoicesJournal(FModel->ID_ORG);
}

void TImportInvoiceForm::N1Click()
{
    DuplicateImportRow(*FModel);
    // The copied row adds to the sums, so they are computed again.
    ShowSummary();
}

// Opens the goods record that the current row is matched to. With no rows it does nothing; a row
// without a match gets a hint instead of a dialog.
void TImportInvoiceForm::N5Click()
{
    MemDataSet &t = FModel->Table;
    if (!t.Active() || t.IsEmpty())
        return;
    const Field *goods = t.FieldByName(QStringLiteral("ID_GOODS"));
    // Null and 0 both count as not matched.
    if (goods->IsNull() || goods->AsLargeInt() == 0) {
        CreateHintW(QStringLiteral("Этот товар еще не согласован ни с одним номенклатурным кодом"));
        return;
    }
    try {
        if (EditGoods && EditGoods(goods->AsLargeInt())) {
            // No field is assigned here: Edit and Post send the row through the dataset's own
            // posting again once the goods record has been edited.
            t.Edit();
            t.Post();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TImportInvoiceForm::NClearCodesClick(int Which)
{
    ClearImportCodes(*FModel, Which);
}

// Opens the marks dialog for the current row, but only from the three columns it concerns;
// elsewhere the edit button does nothing.
void TImportInvoiceForm::EditRowMarks()
{
    MemDataSet &t = FModel->Table;
    const Field *f = Grid->SelectedField();
    if (!f || !t.Active() || t.IsEmpty())
        return;
    // Upper case makes the comparison independent of how the field name is written.
    const QString name = f->FieldName().toUpper();
    if (name != QLatin1String("QUANTITY_REFUSED") && name != QLatin1String("MARKS_COUNT") && name != QLatin1String("MARKS_BARCODES"))
        return;
    const Field *row = t.FieldByName(QStringLiteral("ID_IMPORT_INVOICES_ROWS"));
    // The dialog finds its data by row ID, so a row that has none yet cannot be edited this way.
    if (row->IsNull() || !ShowMarksDialog)
        return;
    if (ShowMarksDialog(row->AsLargeInt()))
        ShowSummary();
}

void TImportInvoiceForm::zvBarCodeScanerReceiver1ScannerEvent(QString &code)
{
    // The handler runs from a signal, and Qt does not support exceptions passing through signal
    // delivery, so an Exception ends here as a hint and the next scan can follow.
    try {
        ImportScannerEvent(*FModel, code);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
