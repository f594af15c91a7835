#pragma once
// The small document dialogs of the invoice windows, each created for one call, shown
// modally and freed afterwards:
//   CheckDuplicateNumberDoc - "Проверка кодов документов": documents of the last year with the
//     same supplier (Incoming) or external number; none found: the information alert
//     "Накладных с данным номером не найдено". Query errors reach the caller.
//   GetContractIn - "Договоры с поставщиками": the contract chooser of OrgPickersUnit.
#include "DateTime.h"
#include "DocNumbering.h"
#include "OrgPickersUnit.h"
#include "Rational.h"

#include <QDialog>
#include <QString>
#include <functional>

class QTableWidget;
class QRadioButton;
class QCheckBox;
class QLineEdit;
class QLabel;
class TzvComboEdit;
class TzvRefElement;
class InInvoiceDocument;

void CheckDuplicateNumberDoc(bool Incoming, const QString &Number, qint64 ExcludeID, qint64 OrgID);
//   SelectDoc - "Реестр документов": a dated list of documents of one kind (three days back,
//     or from MinDate when earlier, never before the first day the user may see); the chosen
//     document's ID, 0 when closed without a choice.
qint64 SelectDoc(TDocumentType DocumentType, qint64 CurrentID, DateTime MinDate, qint64 StorageID);

class TCheckID_DOCForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCheckID_DOCForm(QWidget *parent = nullptr);
    QTableWidget *Grid = nullptr;
};

class TSelectDocForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectDocForm(QWidget *parent = nullptr);
    void SetKind(TDocumentType Kind);
    // ActionOpen: the list of the period (the start moved to the first day the user may see).
    void Load();
    TDocumentType Kind = dtInInvoice;
    DateTime DateFrom = 0, DateTo = 0;
    qint64 CurrentID = 0, StorageID = 0;
    QTableWidget *Grid = nullptr;
    QRadioButton *CheckCurrStorage = nullptr, *CheckAllStorages = nullptr;
    qint64 Chosen = 0;
    bool Loaded = false;
};

// "Позиция не найдена!": the rows of an incoming invoice to pick the one a scanned barcode
// belongs to. "Отфильтровать только не отсканированные позиции" (checked at first) shows only
// rows not counted yet. "Принять" closes with OK on a chosen row; an empty list ("Таблица
// пуста"), a closed document ("Накладная не открыта") or no document ("Предок формы не является
// накладной. Обратитесь в техподдержку!") keep the dialog open with a warning.
class TSelectInvoiceRowForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectInvoiceRowForm(InInvoiceDocument *Doc, QWidget *parent = nullptr);
    // IDPRIMARY of the chosen row, 0 when the list is empty.
    qint64 IDPrimary() const;
    void ApplyFilter();
    void Accept();
    QTableWidget *Grid = nullptr;
    QCheckBox *CheckFilter = nullptr;

private:
    InInvoiceDocument *FDoc;
};
// Compare mode's picker over the document's rows: the IDPRIMARY chosen, 0 when cancelled.
qint64 SelectInvoiceRow(InInvoiceDocument *Doc, QWidget *parent);

// "Выбор количества": the quantity under "Выбрать:" in EditQNT. "Принять" refuses 0 or less
// unless zero is allowed ("Необходимо выбрать положительное значение") and more than a
// maximum above 0 ("Максимально возможное количество для выбора здесь: " + the maximum); a
// text that is no quantity raises the parser's error.
class TGetQuantityRationalForm : public QDialog
{
    Q_OBJECT
public:
    TGetQuantityRationalForm(TRational Initial, TRational Max, bool CanZeroValue, QWidget *parent = nullptr);
    QLineEdit *EditQNT = nullptr;
    TRational Quantity() const;
    void Accept();

private:
    TRational FMax;
    bool FCanZero;
};
// The quantity chosen, 0 when cancelled.
TRational GetQuantityRational(TRational Initial, TRational Max, bool CanZeroValue, QWidget *parent = nullptr);

// "Штрихкод производителя": a new row of the producer-barcode book for a barcode typed into a
// row when no book knows it. The goods are given by code, the producer chosen from its list;
// "Записать" stores the row ("Не указан штрихкод", "Не найден товар с кодом <code>" keep the
// dialog open).
class TProducerBarcodeInsertForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProducerBarcodeInsertForm(const QString &Barcode, QWidget *parent = nullptr);
    void Accept();
    QLineEdit *EditBarcode = nullptr, *EditGoodsCode = nullptr;
    QLabel *LabGoodsName = nullptr;
    TzvComboEdit *EditProducer = nullptr;
    TzvRefElement *FProducer = nullptr;
    qint64 IDGoods = 0, IDProducers = 0;
};
// The dialog above: true with the goods and producer (0: none) of the stored row.
bool InsertProducerBarcode(const QString &Barcode, qint64 &ID_GOODS, qint64 &ID_PRODUCERS, QWidget *parent);

// "Деление/умножение количества": the action (EditAction "Умножить количество" 0, "Поделить
// количество" 1), the whole multiplier or divisor (EditMultiple, default 1, focused) and the
// goods to put in the row (EditNN). "Принять" refuses a number below 1 with
// "Множитель/делитель должен быть больше нуля" and stays open.
class TDivAmountForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDivAmountForm(qint64 Goods, QWidget *parent = nullptr);
    void Accept();
    class QComboBox *EditAction = nullptr;
    QLineEdit *EditMultiple = nullptr;
    TzvComboEdit *EditNN = nullptr;
    TzvRefElement *FNN = nullptr;
    bool Divide() const;
    int Multiple() const;
    qint64 Goods() const;
};

// "Подтвердите:": what goes from an incoming invoice and where. Local settings, section
// "TConfirmOstatForm": "filter" (0 CheckNotNull, 1 CheckKOL_RS, any other CheckALL; default 2),
// "destination" (0 CheckNewNakl, 1 CheckExistNakl, 2 CheckNewCash; default 0; any other value
// leaves CheckNewCash) and "doc_reason" (EditOsn, outgoing reasons only), read at creation and
// written when the dialog goes.
class TConfirmOstatForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmOstatForm(QWidget *parent = nullptr);
    ~TConfirmOstatForm() override;
    // 0 CheckNotNull, 1 CheckKOL_RS, 2 CheckALL.
    int Filter() const;
    // 0 new invoice, 1 the open invoice, 2 a new receipt.
    int Destination() const;
    qint64 Reason() const;
    QRadioButton *CheckNotNull = nullptr, *CheckKOL_RS = nullptr, *CheckALL = nullptr;
    QRadioButton *CheckNewNakl = nullptr, *CheckExistNakl = nullptr, *CheckNewCash = nullptr;
    TzvComboEdit *EditOsn = nullptr;
    TzvRefElement *FOsn = nullptr;
};
// The modal runs of the two dialogs above when set (tests), else exec().
extern std::function<bool(TDivAmountForm &)> DivAmountRunner;
extern std::function<bool(TConfirmOstatForm &)> ConfirmOstatRunner;
