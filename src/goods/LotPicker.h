#pragma once
// The lot picker of the sale rows without its window: a document tells it the storage and what
// to look for, it lists the sellable lots (the lot query, in a worker thread behind a wait window
// that Esc stops), and the user's quantities are checked against each lot before every post:
//   BADTYPE 1 a negative quantity; 2 a disabled document reason or a blocked incoming row;
//   3 more than the lot's receipt; 4 more than its balance where the balance is a hard limit;
//   5 a fraction where only whole quantities are sold; 7 a fraction of a marked lot whose
//   balance is whole. (6 has a message but no rule.)
// Where selling without a lot is allowed, an excess over the receipt (or over the balance when
// the balance is a hard limit) stays on the row as the balance and the rest goes to a new row
// without a lot. The document reads back every row with a quantity.
//
// The window (TGetNNKolForm) binds its widgets to TaThis and calls the rules here; a document
// shows it through the port ILotPickerView, which the window library installs.
#include "CardsQuery.h"
#include "MemDataSet.h"
#include "Rational.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TMyWait;

class TLotPicker
{
public:
    TLotPicker();
    ~TLotPicker();
    TLotPicker(const TLotPicker &) = delete;
    TLotPicker &operator=(const TLotPicker &) = delete;

    MemDataSet TaThis;

    // ---- the search
    QString Code() const { return FCode; }
    // Stores the value and searches with the stored kind.
    void SetCode(const QString &value);
    int CodeType() const { return FCodeType; }
    // Only stores the kind.
    void SetCodeType(int kind) { FCodeType = kind; }
    void SetID_GOODS(qint64 id);
    void SetCodeGoods(const QString &v);
    void SetBarCode(const QString &v);
    // Money as a 64-bit count of 1/10,000.
    void SetPrice(qint64 price);
    void SetPricePartial(qint64 price);
    void SetSeria(const QString &v);
    void SetNameLike(const QString &v);
    void SetGoodsJoinCash(const QString &v);
    void SetMNN(const QString &v);
    void SetMNNLike(const QString &v);
    void SetID_Cards(qint64 id);
    // The search again with the current value and kind (balance filter or sort changed).
    void Refresh();

    qint64 ThSTORAGE = 0;
    qint64 ThID = 0;
    bool CanFreeChoise = false;
    bool NoCheckBalances = false;
    TRational DefaultQuantity = RationalInit(1);
    // The balance filter: 0 "Ненулевые остатки", 1 "Все остатки"; the sort choice 0..3.
    int BalanceFilter = 0;
    int SortOrder = 0;
    static const QStringList &BalanceFilterItems();
    static const QStringList &SortItems();

    // Whether a document reason code is disabled for shipping (the data module's answer).
    std::function<bool(const QString &code)> DocReasonIsDisabled;

    // The local setting [common] CanChooseWithoutKartCurrent, read at creation.
    bool CanChooseWithoutKartCurrent = false;

    qint64 CurrBuffID_GOODS = 0;
    QString CurrBuffNN;
    qint64 CurrBuffPrice = 0;
    qint64 DublicateID_GOODS = 0;
    TRational DublicateQuantity;
    qint64 DublicatePrice = 0;
    QString DublicateSeria;

    // The caption and the search description of the last search.
    QString Caption() const { return FCaption; }
    QString Description() const { return FDescription; }

    // ---- what the document asks
    bool HasRecords();
    bool HasMultiRecords();
    bool HasDivNum();
    // Gives the current row the quantity (posted, which runs the check).
    void SetQuantity(TRational Q);

    // ---- accepting
    // The window's state when accepting: the search field's focus and text.
    struct AcceptInput
    {
        bool SearchFocused = false;
        QString SearchText;
    };
    enum class AcceptResult { Stay, Ok, Searched };
    AcceptResult Accept();
    AcceptResult Accept(const AcceptInput &in);

    // ---- the cell dialogs: what OK does (the column's value entered)
    // THQUANTITY_PACK: places × PLACE_CAP (an overflow raises); PLACE_CAP: the capacity and
    // places × capacity; THQUANTITY: numerator over the row's denominator.
    void CellWholeOK(const QString &column, qint64 entered);
    // THQUANTITY_STRING: false (after the warning "Неверно введено количество") when the text
    // is no quantity; the dialog then opens again.
    bool CellTextOK(const QString &text);
    // Whether a digit or Backspace in the column opens a dialog.
    bool CellOpens(const QString &column);
    // After OK with Enter: true = accept now, false = go to THQUANTITY_STRING (a fraction).
    bool EnterAccepts(const QString &column);

    // ---- colouring of the grid: the rules in their order (a later one over an earlier one)
    struct ColourRule
    {
        QString Name;
        quint32 Font = 0, Background = 0; // stored colours (0x00BBGGRR, clNone)
        bool Bold = false;
        QString Columns; // empty = the whole row
        std::function<bool(const DataSet &row, DateTime today)> Applies;
    };
    std::vector<ColourRule> ColourRules() const;

    // The hooks of the window: the grid is detached while a worker fills the list; the wait
    // window is shown (tests press Stop through it).
    std::function<void(bool attached)> OnDataSourceAttach;
    std::function<void(TMyWait &)> OnWaitCreated;

    // The check of the current row (runs before every post with controls enabled).
    void CheckQuantity();
    // The calculated columns of every row (box type text, mark-ups, vital-drug limits), after
    // a search: the mark-up type and formula of the storage, else the database-wide ones.
    void CalcFields();

private:
    int FCodeType = ctID_GOODS;
    QString FCode;
    QString FCaption, FDescription;
    bool FAppending = false;

    void search();
    void runQuery(TMyWait *wait);
    void afterLoad();
    bool freeChoiceAllowed(const QString &codeGoods);
    bool minusGroupHas(const QString &code);
    bool reasonDisabled();
    void appendExcess();
    void newRecord();
    void bufferRow();
    bool anyStoredRow(const QString &field, const std::function<bool(const Variant &)> &yes);
};

// The port through which a document shows the picker; true when the user accepted.
class ILotPickerView
{
public:
    virtual ~ILotPickerView() = default;
    virtual bool ShowModal(TLotPicker &picker) = 0;
};
void SetLotPickerView(std::shared_ptr<ILotPickerView> view);
std::shared_ptr<ILotPickerView> LotPickerView();
// Shows the picker through the installed view; false when none is installed.
bool ShowLotPicker(TLotPicker &picker);

// The messages of the check codes; empty for 0.
QString BadTypeMessage(int badType);
