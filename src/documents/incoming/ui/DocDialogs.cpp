/*
 * Holds the small modal dialogs of the document forms: duplicate numbers, choice of a document or
 * an invoice row, entry of a producer's barcode, of a quantity and of a multiplier, and the
 * options for passing goods on. Most come with a function that builds the form, runs it and
 * returns the choice, with 0 or false for a cancel. The forms check their input in their own
 * accept step and stay open with a hint when it is not usable, so a caller sees checked values.
 * Several grids are filled by hand and keep the record's ID in the first cell of a row.
 */
#include "DocDialogs.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DocFormTools.h"
#include "DocPickerQueries.h"
#include "InInvoiceDocument.h"
#include "ComboeditClassHelper.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvConfirmUnit.h"
#include "Formatting.h"
#include "zvControls.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "zvCursorUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QFormLayout>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The text of a grid cell. An empty value gives an empty cell before any conversion is tried, so a
// missing date or sum does not turn into a zero one.
QString cellText(const Variant &v, bool money, bool date)
{
    if (v.isNullOrEmpty())
        return QString();
    if (date)
        return DateToStr(v.toDateTime());
    // The sections after the semicolons are for negative and zero values: a negative sum uses the
    // first format, and a zero sum shows as blank.
    if (money)
        return FormatFloat(QStringLiteral(",0.00;; ;"), v.toDouble());
    return v.toString();
}

// A grid for showing and picking: nothing can be edited and one whole row is selected at a time,
// so the current row is the choice.
QTableWidget *makeGrid(QWidget *parent, const QStringList &captions)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(QStringLiteral("Grid"));
    g->setColumnCount(captions.size());
    g->setHorizontalHeaderLabels(captions);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

TCheckID_DOCForm::TCheckID_DOCForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CheckID_DOCForm"));
    setWindowTitle(QStringLiteral("Проверка кодов документов"));
    auto *layout = new QVBoxLayout(this);
    Grid = makeGrid(this, {QStringLiteral("Номер документа"), QStringLiteral("Основание"), QStringLiteral("Дата документа"),
                           QStringLiteral("Номер док. внутр."), QStringLiteral("Склад"), QStringLiteral("Контрагент"),
                           QStringLiteral("Сумма")});
    layout->addWidget(Grid);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
    resize(800, 300);
}

// Shows the documents that already carry a number, or a hint when there are none. It reports and
// returns nothing, so it does not keep the caller from going on.
void CheckDuplicateNumberDoc(bool Incoming, const QString &Number, qint64 ExcludeID, qint64 OrgID)
{
    std::vector<std::vector<Variant>> rows;
    {
        // The braces end the wait window's life right after the query, before a hint or the modal
        // form appears.
        TMyWait wait(QStringLiteral("Идет проверка дубликатов"));
        rows = FindDuplicateNumbers(DM()->GetDB(), Incoming, Number, ExcludeID, OrgID);
    }
    if (rows.empty()) {
        CreateHint(QStringLiteral("Накладных с данным номером не найдено"), QString(), -1, mtInformation);
        return;
    }
    TCheckID_DOCForm form(MainForm());
    form.Grid->setRowCount(int(rows.size()));
    // ID, ID_DOC, DATE_DOC, NUMBER_DOC, ID_DOC_REASONS, NAME_DOC_REASONS, ID_STORAGE, ID_ORGS,
    // NAME_STORAGE, NAME_ORG, SUMMARY
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto &v = rows[size_t(r)];
        // The query's columns are put into the order of the form's seven captions. A change of
        // either order has to be made in both; the sum is the one cell formatted as money and the
        // date the one formatted as a date.
        const QStringList cells = {cellText(v[1], false, false), cellText(v[5], false, false), cellText(v[2], false, true),
                                   cellText(v[3], false, false), cellText(v[8], false, false), cellText(v[9], false, false),
                                   cellText(v[10], true, false)};
        for (int c = 0; c < cells.size(); ++c)
            form.Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    form.exec();
}

TSelectDocForm::TSelectDocForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDocForm"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    CheckCurrStorage = new QRadioButton(QStringLiteral("Выбранный склад"), this);
    CheckCurrStorage->setObjectName(QStringLiteral("CheckCurrStorage"));
    CheckAllStorages = new QRadioButton(QStringLiteral("Все склады"), this);
    CheckAllStorages->setObjectName(QStringLiteral("CheckAllStorages"));
    // Checked before the signals are connected, so building the form does not start a query.
    CheckCurrStorage->setChecked(true);
    // With both buttons disabled the choice stays at the current storage, as set above.
    if (GetAppIniFile()->UseOnlyCurrentStorage()) {
        CheckCurrStorage->setEnabled(false);
        CheckAllStorages->setEnabled(false);
    }
    for (QRadioButton *b : {CheckCurrStorage, CheckAllStorages}) {
        top->addWidget(b);
        // A change makes both buttons report, one going off and one on. Reacting to "on" alone
        // gives a single query, and before the first load there is nothing to refresh.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on && Loaded)
                Load();
        });
    }
    auto *open = new QPushButton(QStringLiteral("Открыть /обновить"), this);
    open->setObjectName(QStringLiteral("ActionOpen"));
    connect(open, &QPushButton::clicked, this, [this] { Load(); });
    top->addWidget(open);
    top->addStretch();
    layout->addLayout(top);
    Grid = makeGrid(this, {QStringLiteral("Дата"), QStringLiteral("Номер"), QStringLiteral("Осн."), QStringLiteral("Основание"),
                           QStringLiteral("Сумма"), QStringLiteral("Строк"), QStringLiteral("Внутр. предприятие /склад"),
                           QStringLiteral("Организация")});
    layout->addWidget(Grid);
    auto *choose = new QPushButton(QStringLiteral("Выбрать"), this);
    choose->setObjectName(QStringLiteral("BtnChoose"));
    // Shared by the button and a double click, so both go through the same checks.
    auto pick = [this] {
        if (!Loaded) {
            CreateHintW(QStringLiteral("Таблица не открыта!"));
            return;
        }
        if (Grid->rowCount() == 0 || Grid->currentRow() < 0) {
            CreateHintW(QStringLiteral("Таблица пуста"));
            return;
        }
        // The first column shows the date; the document's ID travels in its user data.
        const qint64 id = Grid->item(Grid->currentRow(), 0)->data(Qt::UserRole).toLongLong();
        if (id == 0) {
            CreateHint(QStringLiteral("Возвращаемый код документа = 0! Повторите операцию."), QString(), -1, mtInformation);
            return;
        }
        Chosen = id;
        accept();
    };
    connect(choose, &QPushButton::clicked, this, pick);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, pick);
    layout->addWidget(choose);
    // floor cuts the time off, leaving today's date as the end of the period.
    const DateTime today = std::floor(dt::Now());
    DateFrom = SelectDocPeriodStart(today, 0);
    DateTo = today;
    // A starting kind, so that the form has a caption and a usable query at once; SelectDoc
    // replaces it.
    SetKind(dtInInvoice);
    resize(900, 400);
}

void TSelectDocForm::SetKind(TDocumentType value)
{
    Kind = value;
    setWindowTitle(SelectDocCaption(Kind));
}

// Fills the list for the form's kind, storage and period. An error is shown here and goes no
// further, so the form stays open and the query can be repeated.
void TSelectDocForm::Load()
{
    // The old rows go first, so a failed query does not leave a list that no longer fits the
    // settings.
    Grid->setRowCount(0);
    Loaded = false;
    try {
        TMyWait wait(QStringLiteral("Идет запрос списка документов"));
        // The corrected date is stored back, so the form's period matches what is actually asked
        // for.
        DateFrom = DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(DateFrom);
        const QString sql = SelectDocSQL(Kind, StorageID, CheckCurrStorage->isChecked());
        // Set once the query text is made. From here on an empty grid is reported by the choose
        // button as an empty table, not as one that was not opened.
        Loaded = true;
        if (sql.isEmpty())
            return;
        // The outer select fixes the order of the columns, whatever order the query of the kind
        // has, because the loop below goes by position. The dates are passed by position too:
        // start first, then end.
        const Variant rows = uib::UIBQueryValues2DDB(
            QStringLiteral("select id, date_doc, number_doc, code_doc_reasons, name_doc_reasons, summary, cnt_rows, "
                           "name_storage, name_orgs from (")
                + sql + QStringLiteral(")"),
            {Variant::fromDateTime(DateFrom), Variant::fromDateTime(DateTo)}, DM()->GetDB());
        if (rows.isNullOrEmpty())
            return;
        // The result is indexed by column and then row, so the second dimension gives the number
        // of rows.
        Grid->setRowCount(rows.count(2));
        int current = 0;
        for (int r = 0; r < rows.count(2); ++r) {
            // Column 0 is the ID and is not shown, so each value moves one place left: the date
            // from 1 to 0, the sum from 5 to 4.
            for (int c = 1; c < 9; ++c) {
                auto *item = new QTableWidgetItem(cellText(rows.at(c, r), c == 5, c == 1));
                if (c == 1)
                    item->setData(Qt::UserRole, rows.at(0, r).toInt64());
                Grid->setItem(r, c - 1, item);
            }
            // Finds the row of the document chosen before. When it is not in the list, or none was
            // given, the first row becomes the current one.
            if (CurrentID && rows.at(0, r).toInt64() == CurrentID)
                current = r;
        }
        Grid->setCurrentCell(current, 0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу организовать запрос по списку!"));
    }
}

// Runs the choice of a document and returns its ID, or 0 on a cancel. The kind, the period and the
// storage have to be set before Load, which reads them.
qint64 SelectDoc(TDocumentType DocumentType, qint64 CurrentID, DateTime MinDate, qint64 StorageID)
{
    TSelectDocForm form(MainForm());
    form.SetKind(DocumentType);
    form.CurrentID = CurrentID;
    // DateTo was set to today by the constructor and the start is derived from it.
    form.DateFrom = SelectDocPeriodStart(form.DateTo, MinDate);
    form.StorageID = StorageID;
    form.Load();
    return form.exec() == QDialog::Accepted ? form.Chosen : 0;
}

// The grid is a copy of the invoice's rows made when the form opens; later changes to the document
// do not show in it. Without an open document it stays empty, and Accept says why nothing can be
// chosen.
TSelectInvoiceRowForm::TSelectInvoiceRowForm(InInvoiceDocument *Doc, QWidget *parent) : QDialog(parent), FDoc(Doc)
{
    setObjectName(QStringLiteral("SelectInvoiceRowForm"));
    setWindowTitle(QStringLiteral("Позиция не найдена!"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(
        QStringLiteral("Штрихкод не найден! Укажите позицию в накладной. в которой следует заменить штрихкод:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    layout->addWidget(label);
    Grid = makeGrid(this, {QStringLiteral("№"), QStringLiteral("Код"), QStringLiteral("Наименование"),
                           QStringLiteral("Количество"), QStringLiteral("Отсканировано"), QStringLiteral("Штрихкод")});
    layout->addWidget(Grid, 1);
    if (FDoc && FDoc->TaThis.Active()) {
        MemDataSet &t = FDoc->TaThis;
        // The document's own table is scanned, so its position is remembered and its controls are
        // off until the end of this block. The user's row in the invoice does not jump.
        const Bookmark current = t.GetBookmark();
        ControlsDisabler off(&t);
        auto f = [&t](const char *n) { return t.FieldByName(QLatin1String(n)); };
        for (t.First(); !t.Eof(); t.Next()) {
            const int r = Grid->rowCount();
            Grid->insertRow(r);
            const QStringList cells = {QString::number(r + 1), f("CODE_GOODS")->AsString(), f("NAME")->AsString(),
                                       f("QUANTITY_STRING")->AsString(), f("QUANTITY_CHECK_STRING")->AsString(),
                                       f("BarCode")->AsString()};
            for (int c = 0; c < cells.size(); ++c)
                Grid->setItem(r, c, new QTableWidgetItem(cells[c]));
            // The first cell carries the two values the form works with: the row's key, which is
            // the result, and the checked quantity, which the filter reads.
            Grid->item(r, 0)->setData(Qt::UserRole, f("IDPRIMARY")->AsLargeInt());
            Grid->item(r, 0)->setData(Qt::UserRole + 1, f("QUANTITY_CHECK")->AsLargeInt());
        }
        // The bookmark may point at nothing, for instance in an empty table, so it is tested
        // before use.
        if (t.BookmarkValid(current))
            t.GotoBookmark(current);
    }
    CheckFilter = new QCheckBox(QStringLiteral("Отфильтровать только не отсканированные позиции"), this);
    CheckFilter->setObjectName(QStringLiteral("CheckFilter"));
    // Checked before the signal is connected; the filter is applied once, at the end of the
    // constructor.
    CheckFilter->setChecked(true);
    connect(CheckFilter, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
    layout->addWidget(CheckFilter);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *choose = new QAction(QStringLiteral("Выбрать"), Grid);
    choose->setObjectName(QStringLiteral("NChoose"));
    Grid->addAction(choose);
    // With this policy the grid shows its own actions as the context menu, so the one action added
    // above needs no menu object.
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(choose, &QAction::triggered, this, [this] { Accept(); });
    layout->addWidget(buttons);
    resize(700, 400);
    ApplyFilter();
}

// Hides the rows that already have a checked quantity while the box is ticked. With checked
// quantities 0, 5 and 0, rows one and three stay visible and row one becomes current.
void TSelectInvoiceRowForm::ApplyFilter()
{
    int first = -1;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const bool hide = CheckFilter->isChecked() && Grid->item(r, 0)->data(Qt::UserRole + 1).toLongLong() != 0;
        Grid->setRowHidden(r, hide);
        if (!hide && first < 0)
            first = r;
    }
    // The current row must be a visible one, as it is what gets accepted. With nothing visible the
    // selection is removed, and IDPrimary then gives 0.
    if (first >= 0)
        Grid->setCurrentCell(first, 0);
    else
        Grid->setCurrentCell(-1, -1);
}

// The key of the chosen row; 0 when there is no current row or the filter has hidden it.
qint64 TSelectInvoiceRowForm::IDPrimary() const
{
    const int r = Grid->currentRow();
    if (r < 0 || Grid->isRowHidden(r))
        return 0;
    return Grid->item(r, 0)->data(Qt::UserRole).toLongLong();
}

// The checks go from the cause to the symptom: no document, no open table, no chosen row. Testing
// the row first would report an empty table in all three cases.
void TSelectInvoiceRowForm::Accept()
{
    if (!FDoc) {
        CreateHintW(QStringLiteral("Предок формы не является накладной. Обратитесь в техподдержку!"));
        return;
    }
    if (!FDoc->TaThis.Active()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return;
    }
    if (IDPrimary() == 0) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    accept();
}

// The row is read after exec, while the form still exists and keeps its selection.
qint64 SelectInvoiceRow(InInvoiceDocument *Doc, QWidget *parent)
{
    TSelectInvoiceRowForm form(Doc, parent);
    return form.exec() == QDialog::Accepted ? form.IDPrimary() : 0;
}

// Ties a producer's barcode to a goods item. The item is found by its code while the user types,
// and the producer comes from a reference list and may stay empty.
TProducerBarcodeInsertForm::TProducerBarcodeInsertForm(const QString &Barcode, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProducerBarcodeInsertForm"));
    setWindowTitle(QStringLiteral("Штрихкод производителя"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditBarcode = new QLineEdit(Barcode, this);
    EditBarcode->setObjectName(QStringLiteral("EditBarcode"));
    form->addRow(QStringLiteral("Штрихкод:"), EditBarcode);
    EditGoodsCode = new QLineEdit(this);
    EditGoodsCode->setObjectName(QStringLiteral("EditGoodsCode"));
    form->addRow(QStringLiteral("Код товара:"), EditGoodsCode);
    LabGoodsName = new QLabel(this);
    LabGoodsName->setObjectName(QStringLiteral("LabGoodsName"));
    form->addRow(QString(), LabGoodsName);
    EditProducer = new TzvComboEdit(this);
    EditProducer->setObjectName(QStringLiteral("EditProducer"));
    form->addRow(QStringLiteral("Производитель:"), EditProducer);
    FProducer = BindComboEditToElement(EditProducer, RefElementClass<tp2RefElementProducers>(), QString());
    layout->addLayout(form);
    // Runs a query at each change of the code, so IDGoods belongs to the text shown at that
    // moment. Accept relies on this and does not search again.
    connect(EditGoodsCode, &QLineEdit::textChanged, this, [this](const QString &code) {
        const VarArr g = uib::UIBQueryValuesDB(QStringLiteral("select id, name from goods where code = :code"),
                                                {code.trimmed()}, DM()->GetDB());
        // The test for an empty result has to come before g[0] is read. An unknown code sets the
        // ID back to 0 and clears the name, so an item found for an earlier text is not kept.
        IDGoods = g.empty() || g[0].isNullOrEmpty() ? 0 : g[0].toInt64();
        LabGoodsName->setText(IDGoods ? g[1].toString() : QString());
    });
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("Записать"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Writes the record and closes the form. A barcode and a known item are required, a producer is
// not.
void TProducerBarcodeInsertForm::Accept()
{
    const QString barcode = EditBarcode->text().trimmed();
    if (barcode.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан штрихкод"));
        return;
    }
    if (!IDGoods) {
        CreateHintW(QStringLiteral("Не найден товар с кодом ") + EditGoodsCode->text().trimmed());
        return;
    }
    // Kept in a member because InsertProducerBarcode reads it after the form has closed.
    IDProducers = FProducer->IDInt();
    // When the insert fails, the message is shown and the form stays open with the typed values,
    // so they can be corrected.
    try {
        uib::UIBExecSQL(QStringLiteral("insert into producers_barcodes (barcode, id_goods, id_producers) "
                                       "values (:barcode, :id_goods, :id_producers)"),
                        {barcode, IDGoods, IDProducers ? Variant(IDProducers) : Variant::null()}, DM()->GetDB());
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    accept();
}

// The two reference arguments are written on success alone; after a cancel they keep the caller's
// values.
bool InsertProducerBarcode(const QString &Barcode, qint64 &ID_GOODS, qint64 &ID_PRODUCERS, QWidget *parent)
{
    TProducerBarcodeInsertForm form(Barcode, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    ID_GOODS = form.IDGoods;
    ID_PRODUCERS = form.IDProducers;
    return true;
}

// ---------------------------------------------------------------------------------------------
// "Выбор количества"

TGetQuantityRationalForm::TGetQuantityRationalForm(TRational Initial, TRational Max, bool CanZeroValue, QWidget *parent)
    : QDialog(parent), FMax(Max), FCanZero(CanZeroValue)
{
    setObjectName(QStringLiteral("GetQuantityRationalForm"));
    setWindowTitle(QStringLiteral("Выбор количества"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выбрать:"), this));
    // The quantity is edited as text in the form RationalAsString gives, and is parsed back by
    // Quantity.
    EditQNT = new QLineEdit(RationalAsString(Initial), this);
    EditQNT->setObjectName(QStringLiteral("EditQNT"));
    layout->addWidget(EditQNT);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Text that is not a quantity makes the parser throw. The error is caught here because an
    // exception must not pass through Qt's event loop, and the form stays open.
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            Accept();
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Parses the text anew at each call, so it can throw; after Accept has let the text through, the
// same text parses again without an error.
TRational TGetQuantityRationalForm::Quantity() const { return ParseStringToRational(EditQNT->text()); }

void TGetQuantityRationalForm::Accept()
{
    TRational q = Quantity();
    // CanZeroValue switches this lower check off.
    if (!FCanZero && !(q > RationalInit(0))) {
        CreateHintW(QStringLiteral("Необходимо выбрать положительное значение"));
        return;
    }
    // A maximum of 0 or less means no limit. The comparison is between fractions: with a maximum
    // of 5/2, an entry of 3 is refused and 2 is accepted.
    if (FMax > RationalInit(0) && q > FMax) {
        CreateHintW(QStringLiteral("Максимально возможное количество для выбора здесь: ") + RationalAsString(FMax));
        return;
    }
    accept();
}

// A cancel gives 0, so a caller that allows a zero quantity cannot tell the two apart by the
// result.
TRational GetQuantityRational(TRational Initial, TRational Max, bool CanZeroValue, QWidget *parent)
{
    TGetQuantityRationalForm f(Initial, Max, CanZeroValue, parent);
    if (f.exec() != QDialog::Accepted)
        return RationalInit(0);
    return f.Quantity();
}

// ---------------------------------------------------------------------------------------------
// TDivAmountForm

TDivAmountForm::TDivAmountForm(qint64 Goods, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DivAmountForm"));
    setWindowTitle(QStringLiteral("Деление/умножение количества"));
    auto *form = new QFormLayout(this);
    EditAction = new QComboBox(this);
    EditAction->setObjectName(QStringLiteral("EditAction"));
    // The order matters: Divide() tests for the second entry by its index.
    EditAction->addItems({QStringLiteral("Умножить количество"), QStringLiteral("Поделить количество")});
    form->addRow(QStringLiteral("-действие"), EditAction);
    EditMultiple = new QLineEdit(QStringLiteral("1"), this);
    EditMultiple->setObjectName(QStringLiteral("EditMultiple"));
    form->addRow(QStringLiteral("-множитель/делитель"), EditMultiple);
    EditNN = new TzvComboEdit(this);
    EditNN->setObjectName(QStringLiteral("EditNN"));
    form->addRow(QStringLiteral("-товар для замены"), EditNN);
    FNN = BindComboEditToElement(EditNN, RefElementClass<Tp2RefElementGoods>());
    // 0 means that no item is preset and the field starts empty.
    if (Goods)
        FNN->SetIDInt(Goods);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // The multiplier is the value usually typed, so it gets the focus with its "1" selected and
    // the first key replaces it.
    EditMultiple->setFocus();
    EditMultiple->selectAll();
}

// Multiple() gives 0 for an empty field, for letters and for a fraction such as 1.5, so this one
// test refuses them together with 0 and negative numbers.
void TDivAmountForm::Accept()
{
    if (Multiple() < 1) {
        CreateHintW(QStringLiteral("Множитель/делитель должен быть больше нуля"));
        return;
    }
    done(QDialog::Accepted);
}

// True for dividing by Multiple(), false for multiplying by it.
bool TDivAmountForm::Divide() const { return EditAction->currentIndex() == 1; }
int TDivAmountForm::Multiple() const { return StrToIntDef(EditMultiple->text().trimmed(), 0); }
qint64 TDivAmountForm::Goods() const { return FNN->IDInt(); }

// ---------------------------------------------------------------------------------------------
// TConfirmOstatForm

TConfirmOstatForm::TConfirmOstatForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmOstatForm"));
    setWindowTitle(QStringLiteral("Подтвердите:"));
    auto *layout = new QVBoxLayout(this);
    // The buttons are created with the form as parent, but adding them to a layout makes the group
    // box their parent. Qt keeps one radio button checked among those with the same parent, so
    // this gives two independent groups of three. With one common parent, choosing a destination
    // would clear the filter.
    auto radio = [this](QRadioButton *&b, const char *name, const QString &caption, QLayout *into) {
        b = new QRadioButton(caption, this);
        b->setObjectName(QLatin1String(name));
        into->addWidget(b);
    };
    auto *filter = new QGroupBox(QStringLiteral("Фильтровать товары в накладной:"), this);
    auto *fl = new QVBoxLayout(filter);
    radio(CheckNotNull, "CheckNotNull", QStringLiteral("Товар с ненулевым остатком"), fl);
    radio(CheckKOL_RS, "CheckKOL_RS", QStringLiteral("По колонке \"Отписать в расход\""), fl);
    radio(CheckALL, "CheckALL", QStringLiteral("Весь товар"), fl);
    layout->addWidget(filter);
    auto *dest = new QGroupBox(QStringLiteral("Выбор накладной:"), this);
    auto *dl = new QVBoxLayout(dest);
    radio(CheckNewNakl, "CheckNewNakl", QStringLiteral("В новую накладную"), dl);
    radio(CheckExistNakl, "CheckExistNakl", QStringLiteral("В открытую расх. накладную"), dl);
    dl->addWidget(new QLabel(QStringLiteral("Накладная должна быть\r\nоткрыта в данный момент"), dest));
    radio(CheckNewCash, "CheckNewCash", QStringLiteral("В новый чек розницы"), dl);
    layout->addWidget(dest);
    auto *osn = new QHBoxLayout;
    osn->addWidget(new QLabel(QStringLiteral("основание:"), this));
    EditOsn = new TzvComboEdit(this);
    EditOsn->setObjectName(QStringLiteral("EditOsn"));
    osn->addWidget(EditOsn, 1);
    layout->addLayout(osn);
    FOsn = BindComboEditToElement(EditOsn, RefElementClass<tp2RefElementDocReasons>(), QStringLiteral("FilterIsOutDocReason"));
    layout->addWidget(docform::AddAcceptButtons(this, QStringLiteral("Отмена")));

    TAppIniFile *ini = GetAppIniFile();
    const QString s = QStringLiteral("TConfirmOstatForm");
    // Kept as text because the ID is 64 bits wide. Missing or unreadable text gives 0, and then no
    // reason is preset.
    const qint64 reason = ini->ReadString(s, QStringLiteral("doc_reason"), QStringLiteral("0")).toLongLong();
    if (reason)
        FOsn->SetIDInt(reason);
    // Without a stored value the filter is 2, all goods; any value other than 0 and 1 is read the
    // same way.
    const int f = ini->ReadInteger(s, QStringLiteral("filter"), 2);
    (f == 0 ? CheckNotNull : f == 1 ? CheckKOL_RS : CheckALL)->setChecked(true);
    // The receipt is set first and gives way to a stored 0 or 1. Any other stored number leaves it
    // chosen, so one button of the group is checked in each case.
    CheckNewCash->setChecked(true);
    const int d = ini->ReadInteger(s, QStringLiteral("destination"), 0);
    if (d == 0)
        CheckNewNakl->setChecked(true);
    else if (d == 1)
        CheckExistNakl->setChecked(true);
}

// The choices are saved when the form is destroyed, so they are remembered after a cancel as well.
// The buttons can still be read here, because child widgets are deleted later, by the base class.
TConfirmOstatForm::~TConfirmOstatForm()
{
    TAppIniFile *ini = GetAppIniFile();
    const QString s = QStringLiteral("TConfirmOstatForm");
    ini->WriteInteger(s, QStringLiteral("filter"), Filter());
    ini->WriteInteger(s, QStringLiteral("destination"), Destination());
    ini->WriteString(s, QStringLiteral("doc_reason"), QString::number(Reason()));
}

// The same numbers that PerebrosRows takes as its Filter: 0 for rows with a balance, 1 for the
// write-off column, 2 for all rows.
int TConfirmOstatForm::Filter() const { return CheckNotNull->isChecked() ? 0 : CheckKOL_RS->isChecked() ? 1 : 2; }
// 0 is a new invoice, 1 an open one, which counts while its button is enabled, and 2 a new
// receipt. The constructor reads the stored number with the same meaning, so the two have to
// change together.
int TConfirmOstatForm::Destination() const
{
    return CheckNewNakl->isChecked() ? 0 : CheckExistNakl->isChecked() && CheckExistNakl->isEnabled() ? 1 : 2;
}
qint64 TConfirmOstatForm::Reason() const { return FOsn->IDInt(); }

// Both functions start out empty, and calling an empty std::function throws, so they have to be
// tested before a call.
std::function<bool(TDivAmountForm &)> DivAmountRunner;
std::function<bool(TConfirmOstatForm &)> ConfirmOstatRunner;
