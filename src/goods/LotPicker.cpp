/*
 * Searches goods lots into the table TaThis and lets the user choose a quantity on its rows. A
 * setter stores the search kind and text, and search() runs the query on a worker thread, remotely
 * or directly; afterLoad() then fills the calculated columns, sorts and positions the table.
 * Quantities go through SetQuantity(), whose post fires the table's events: CheckQuantity() marks
 * a broken rule in BADTYPE, and appendExcess() adds a row for what the lot cannot cover. Accept()
 * refuses the choice while a row is marked. FAppending and disabled controls silence those events
 * during the picker's own writes.
 */
#include "LotPicker.h"

#include "FieldValues.h"
#include "KeptWorker.h"

#include "AppIniFile.h"
#include "LotPriceFields.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "DM.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "Field.h"
#include "MainThread.h"
#include "UibHelpers.h"
#include "WinColors.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <exception>
#include <mutex>

namespace {

const QString fID = QStringLiteral("ID");
// The chosen quantity is a fraction held in two columns, THQUANTITY over THQUANTITY_DNMR.
// THQUANTITY_STRING is its text and THQUANTITY_PACK its whole packs; SetQuantity rewrites them
// together, so a write to one column alone leaves the others stale.
const QString fQty = QStringLiteral("THQUANTITY");
const QString fQtyDnmr = QStringLiteral("THQUANTITY_DNMR");
const QString fQtyString = QStringLiteral("THQUANTITY_STRING");
const QString fQtyPack = QStringLiteral("THQUANTITY_PACK");
const QString fPlaceCap = QStringLiteral("PLACE_CAP");
const QString fBadType = QStringLiteral("BADTYPE");

// The descriptions of the search kinds, in the kinds' order (ID_GOODS adds the goods name).
const char *const KindTitles[] = {"ID товара: ",  "Символьнй код: ", "Штрихкод: ",      "Цена: ",
                                  "Примерная цена: ", "Серия: ",      "Часть наименования: ", "Сопутствующие: ",
                                  "МНН: ",         "Часть МНН: ",    "Номер партии: "};

// Reads a numerator and denominator column pair as one number. A null or zero denominator counts
// as 1, so 5 over null is read as 5 and no later comparison meets a zero denominator.
TRational RowRational(const DataSet &d, const QString &num, const QString &dnmr)
{
    TRational r;
    r.Numerator = d.FieldByName(num)->AsLargeInt();
    r.Denominator = d.FieldByName(dnmr)->IsNull() ? 1 : d.FieldByName(dnmr)->AsInteger();
    if (r.Denominator == 0)
        r.Denominator = 1;
    return r;
}

bool IsEmptyText(const DataSet &d, const QString &f) { return d.FieldByName(f)->AsString().isEmpty(); }

// Null when there is no data module, so callers test the result before asking it for a setting.
TMyDBIniFile *Ini() { return DM() ? DM()->Ini() : nullptr; }

// A quantity typed as text: digits, blanks and the marks a fraction or decimal uses.
bool ReadableQuantity(const QString &text, TRational &out)
{
    // The pattern only screens characters: "1 1/2" and "0,5" go on to the parser, "5 pcs" is
    // refused before it.
    static const QRegularExpression allowed(QStringLiteral("^[-+]?[0-9 ,./:+]+$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !allowed.match(t).hasMatch())
        return false;
    out = ParseStringToRational(t);
    // A zero denominator is not a quantity, so a text parsed to one is refused here rather than
    // written to the row.
    return out.Denominator != 0;
}

// The slot is a static inside a function, created at first use, so a view may be registered during
// start-up whatever the order of static initialisation.
std::shared_ptr<ILotPickerView> &ViewSlot()
{
    static std::shared_ptr<ILotPickerView> v;
    return v;
}

} // namespace

// Turns the codes CheckQuantity writes to BADTYPE into the text Accept shows. Zero, meaning no
// objection, and unknown codes give an empty string, so a new code needs its case here.
QString BadTypeMessage(int badType)
{
    switch (badType) {
    case 1: return QStringLiteral("Нельзя выбрать отрицательное кол-во!");
    case 2: return QStringLiteral("Товар с данным основанием запрещен к отгрузке");
    case 3: return QStringLiteral("Нельзя выбрать здесь кол-во больше,чем приход!");
    case 4: return QStringLiteral("Нельзя выбрать здесь кол-во больше,чем остаток!");
    case 5: return QStringLiteral("Нельзя выбирать дробное количество!");
    case 6: return QStringLiteral("Нельзя выбрать дробное количество на товарах, которые не фасуются!");
    case 7: return QStringLiteral("Нельзя фасовать маркированный товар согласно настройкам программы");
    default: return QString();
    }
}

void SetLotPickerView(std::shared_ptr<ILotPickerView> view) { ViewSlot() = std::move(view); }
std::shared_ptr<ILotPickerView> LotPickerView() { return ViewSlot(); }
bool ShowLotPicker(TLotPicker &picker)
{
    // The local copy of the pointer keeps the view alive while its modal window runs, even if
    // SetLotPickerView replaces it meanwhile. Without a view the result is false, as if nothing
    // had been chosen.
    auto v = ViewSlot();
    return v ? v->ShowModal(picker) : false;
}

// ---- creation -----------------------------------------------------------------------------

TLotPicker::TLotPicker()
{
    // Without an application ini the member keeps its initial value.
    if (TAppIniFile *app = GetAppIniFile())
        CanChooseWithoutKartCurrent = app->CanChooseWithoutKartCurrent();
    // A replaceable function, so the lookup can come from elsewhere; this default says "not
    // disabled" while there is no data module.
    DocReasonIsDisabled = [](const QString &code) { return DM() && DM()->RefLookups().Reasons.DocReasonIsDisabled(code); };
    // The check runs before the post so that the BADTYPE it sets, and a quantity it cuts, are
    // stored with the same row.
    TaThis.BeforePost = [this](DataSet &) {
        if (!TaThis.ControlsDisabled() && !FAppending)
            CheckQuantity();
    };
    // The excess becomes a row of its own only after the cut row is stored. DublicateID_GOODS is
    // the signal here; unlike the other handlers this one does not look at the controls, so code
    // that posts silently must keep that field at zero.
    TaThis.AfterPost = [this](DataSet &) {
        if (DublicateID_GOODS != 0)
            appendExcess();
    };
    TaThis.OnNewRecord = [this](DataSet &) {
        if (!TaThis.ControlsDisabled() && !FAppending)
            newRecord();
    };
    TaThis.AfterScroll = [this](DataSet &) {
        if (!TaThis.ControlsDisabled())
            bufferRow();
    };
}

TLotPicker::~TLotPicker() = default;

const QStringList &TLotPicker::BalanceFilterItems()
{
    static const QStringList items = {QStringLiteral("Ненулевые остатки"), QStringLiteral("Все остатки")};
    return items;
}

const QStringList &TLotPicker::SortItems()
{
    static const QStringList items = {QStringLiteral("Наименование, Дата прихода"), QStringLiteral("Наименование, Цена"),
                                      QStringLiteral("Дата прихода, Наименование"), QStringLiteral("Цена, Наименование")};
    return items;
}

// ---- searching ----------------------------------------------------------------------------

void TLotPicker::SetCode(const QString &value)
{
    // The search starts at once with whatever kind FCodeType holds, which is why each setter
    // assigns the kind before calling this. Called alone, as from Accept, it searches again by the
    // last kind.
    FCode = value;
    search();
}

void TLotPicker::SetID_GOODS(qint64 id)
{
    FCodeType = ctID_GOODS;
    SetCode(QString::number(id));
}
void TLotPicker::SetCodeGoods(const QString &v)
{
    FCodeType = ctCodeGoods;
    SetCode(v);
}
void TLotPicker::SetBarCode(const QString &v)
{
    FCodeType = ctBarcode;
    SetCode(v);
}
void TLotPicker::SetPrice(qint64 price)
{
    FCodeType = ctPrice;
    // Prices arrive in ten-thousandths: 125000 becomes "12.5". QString::number writes a decimal
    // point whatever the locale, and 17 significant digits keep the double exact.
    SetCode(QString::number(double(price) / 10000.0, 'g', 17));
}
void TLotPicker::SetPricePartial(qint64 price)
{
    FCodeType = ctPricePartial;
    SetCode(QString::number(double(price) / 10000.0, 'g', 17));
}
void TLotPicker::SetSeria(const QString &v)
{
    FCodeType = ctSeria;
    SetCode(v);
}
void TLotPicker::SetNameLike(const QString &v)
{
    FCodeType = ctNameLike;
    SetCode(v);
}
void TLotPicker::SetGoodsJoinCash(const QString &v)
{
    FCodeType = ctGoodsJoinCash;
    SetCode(v);
}
void TLotPicker::SetMNN(const QString &v)
{
    FCodeType = ctMNN;
    SetCode(v);
}
void TLotPicker::SetMNNLike(const QString &v)
{
    FCodeType = ctMNNLike;
    SetCode(v);
}
void TLotPicker::SetID_Cards(qint64 id)
{
    FCodeType = ctID_CARDS;
    SetCode(QString::number(id));
}

void TLotPicker::Refresh() { search(); }

void TLotPicker::search()
{
    // The kind also indexes KindTitles below, so this range test guards the array as well. A kind
    // added to the enumeration needs its title at the same position.
    if (FCodeType < ctID_GOODS || FCodeType > ctID_CARDS)
        throw Exception(QStringLiteral(
            "Данный функционал пока не реализован, обратитесь в техподдержку, если увидели это сообщение!"));
    QString description = QString::fromUtf8(KindTitles[FCodeType]) + FCode;
    if (FCodeType == ctID_GOODS) {
        bool ok = false;
        // A text that is not a number, or a missing data module, leaves the name empty; the search
        // itself goes on.
        const qint64 id = FCode.trimmed().toLongLong(&ok);
        QString name;
        if (ok && DM())
            name = DM()->QueryValue(QStringLiteral("select name from goods where id = :ID"), {Variant(id)}, nullptr).toString();
        description += QStringLiteral(" : ") + name;
    }
    FDescription = description;
    FCaption = QStringLiteral("Карточки товаров по параметру: ") + description;
    // The view lets go of the table before it is refilled, partly from another thread.
    if (OnDataSourceAttach)
        OnDataSourceAttach(false);
    // Attaches the view again on every way out, exceptions included. It is declared before the
    // wait window, so the window is destroyed first and the view comes back after it.
    struct Reattach
    {
        TLotPicker *p;
        ~Reattach()
        {
            if (p->OnDataSourceAttach)
                p->OnDataSourceAttach(true);
        }
    } reattach{this};
    TMyWait wait(QStringLiteral("Идет поиск товаров по параметру: ") + description, nullptr, nullptr, true);
    wait.SetAdvancedText(QStringLiteral("Для прерывания поиска нажмите ESC"));
    wait.SetStopKey(Qt::Key_Escape);
    // The owner gets the wait window before the query starts, while it can still be adjusted.
    if (OnWaitCreated)
        OnWaitCreated(wait);
    runQuery(&wait);
}

namespace {

// Runs the job on the kept worker thread while this thread keeps processing events.
void RunInWorker(const std::function<void()> &job, TMyWait *wait, std::exception_ptr &error)
{
    // The callback keeps the window responsive and lets the wait object notice its stop key. A
    // failure of the job comes back through error instead of being thrown, and the jobs capture
    // the caller's locals by reference, so they rely on this call lasting until the job has ended.
    error = RunOnKeptWorker(job, [wait] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (wait)
            wait->CheckStop();
    });
}

// Rethrows the stored exception to regain its type. The pointer must not be null, since rethrowing
// a null one is undefined; callers test it first or pass the exception being handled.
QString MessageOf(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception &x) {
        return x.message();
    } catch (const std::exception &x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace

void TLotPicker::runQuery(TMyWait *wait)
{
    TCardsQueryArgs args;
    args.FilterCode = FCode;
    args.FilterType = FCodeType;
    args.Order = SortOrder;
    args.CanFreeChoise = CanFreeChoise;
    args.BalancesType = BalanceFilter;
    args.CurrStorage = ThSTORAGE;

    TAppIniFile *app = GetAppIniFile();
    // Without an ini there is no remote path and direct access is allowed. With one, the remote
    // server is tried first and the direct query below is the fallback.
    const bool remote = app && app->HTTPClientActive();
    const bool direct = !app || app->HTTPClientCanUseDirectAccess();
    if (remote) {
        std::exception_ptr error;
        QString answer;
        RunInWorker(
            [&] {
                // The test request is sent only when direct access can take over. If it throws,
                // the POST is skipped and the direct query follows.
                if (direct)
                    HttpClientQueryData(QStringLiteral("GET"), QStringLiteral("TEST"), QString(), 10);
                answer = HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETCARDSQUERY"),
                                             CardsQueryRequestJson(args), 0);
            },
            wait, error);
        bool loaded = false;
        // The worker's error is rethrown on this thread so that a failed request and an unreadable
        // answer end in the same handler. The table is filled here, not in the worker.
        try {
            if (error)
                std::rethrow_exception(error);
            LoadCardsQueryAnswer(answer, &TaThis);
            loaded = true;
        } catch (...) {
            CreateHintE(MessageOf(std::current_exception()), QStringLiteral("Запрос серверу"), 10);
            // With no direct access allowed there is nothing to fall back on, so the search ends
            // after the hint, without afterLoad.
            if (!direct)
                return;
        }
        if (loaded) {
            afterLoad();
            return;
        }
    }

    // Settings and the link to the wait window are taken on this thread before the job starts; the
    // worker gets them ready-made.
    const TCardsQuerySettings settings = TCardsQuerySettings::Read();
    const TCardsQueryWait link = TCardsQueryWait::Of(wait);
    std::exception_ptr error;
    RunInWorker([&] { GetCardsQuery(&TaThis, args, settings, link); }, wait, error);
    if (error) {
        const QString message = MessageOf(error);
        // An error with this text, in either letter case, passes without a hint; others are shown.
        if (!message.toUpper().contains(QStringLiteral("CONNECTION SHUTDOWN")))
            CreateHintE(message, QStringLiteral("Ошибка запроса данных"), 10);
    }
    // Called after an error too: afterLoad returns at once if the table is not open.
    afterLoad();
}

void TLotPicker::afterLoad()
{
    if (!TaThis.Active())
        return;
    // Calculated before the index is set, because CalcFields can walk the table itself only while
    // it has no order; otherwise it has to build a cloned cursor.
    CalcFields();
    TaThis.SetIndexFieldNames(QStringLiteral("ORDER_FIELD"));
    TaThis.First();
    // ThID names the row to stand on; zero means none was asked for and the first row stays
    // current.
    if (ThID != 0)
        TaThis.Locate(fID, Variant(ThID));
    // Called directly so that the buffer matches the current row even if the moves above raised no
    // scroll event.
    bufferRow();
}

// ---- questions ----------------------------------------------------------------------------

// Whether a stored row's value of the field answers yes: every row of the table, whatever the
// picker's filter and order, as a cursor cloned over them would see them (the rows a pending
// edit changes posted first), without building that cursor's fields.
bool TLotPicker::anyStoredRow(const QString &field, const std::function<bool(const Variant &)> &yes)
{
    TaThis.CheckBrowseMode();
    for (const DataRowPtr &r : TaThis.StoredRows())
        if (yes(TaThis.RowValue(*r, field)))
            return true;
    return false;
}

bool TLotPicker::HasRecords()
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return false;
    // The sign of the numerator is enough to tell a positive balance, so the denominator is not
    // read.
    return anyStoredRow(QStringLiteral("BALANCE"), [](const Variant &v) { return FieldLargeIntOf(v) > 0; });
}

bool TLotPicker::HasMultiRecords()
{
    if (!TaThis.Active() || TaThis.RecordCount() <= 1)
        return false;
    // Whether two lots with a balance (analogues aside) differ in goods, price, series or barcode:
    // a question of the stored rows, whatever their order, so they are read as stored.
    TaThis.CheckBrowseMode();
    // The barcode must stay the last key: the code below replaces values.last() with the goods'
    // barcode when the card has none.
    static const QString keys[] = {QStringLiteral("ID_GOODS"), QStringLiteral("PRICE_OUT"), QStringLiteral("SERIA_CARDS"),
                                   QStringLiteral("BARCODE_CARDS")};
    QStringList first;
    int count = 0;
    for (const DataRowPtr &r : TaThis.StoredRows()) {
        if (FieldLargeIntOf(TaThis.RowValue(*r, QStringLiteral("BALANCE"))) <= 0
            || FieldIntegerOf(TaThis.RowValue(*r, QStringLiteral("ISANALOGUE"))) == 1)
            continue;
        QStringList values;
        for (const QString &k : keys) {
            const Variant v = TaThis.RowValue(*r, k);
            // Null and empty become the same empty string, so they do not count as a difference
            // between lots.
            values << (v.isNullOrEmpty() ? QString() : v.toString());
        }
        // A card without a barcode of its own is sold under its goods' barcode: a lot whose card
        // was given that barcode (an inventory's surplus) is the same pack.
        if (values.last().isEmpty()) {
            const Variant g = TaThis.RowValue(*r, QStringLiteral("BARCODE_GOODS"));
            values.last() = g.isNullOrEmpty() ? QString() : g.toString();
        }
        // Comparing with the first counted lot is enough: if any two differ, at least one of them
        // differs from the first. Lots A, A, B answer true at the third; a single counted lot
        // answers false.
        if (count++ == 0)
            first = values;
        else if (values != first)
            return true;
    }
    return false;
}

bool TLotPicker::HasDivNum()
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return false;
    // A denominator above 1 marks a row with a fractional choice, such as 3/10.
    return anyStoredRow(fQtyDnmr, [](const Variant &v) { return FieldIntegerOf(v) > 1; });
}

// ---- quantities ---------------------------------------------------------------------------

void TLotPicker::SetQuantity(TRational Q)
{
    // Remembers whether the caller was in the middle of an edit. The post below ends it, so the
    // edit is opened again at the end and the caller finds the table as it left it.
    const bool wasEditing = TaThis.State() == dsEdit || TaThis.State() == dsInsert;
    if (!wasEditing)
        TaThis.Edit();
    TaThis.FieldByName(fQty)->SetValue(Variant(qint64(Q.Numerator)));
    TaThis.FieldByName(fQtyDnmr)->SetValue(RationalDenominatorToVar(Q));
    TRational shown = Q;
    TaThis.FieldByName(fQtyString)->SetAsString(RationalToString(shown, false));
    const qint64 cap = TaThis.FieldByName(fPlaceCap)->AsLargeInt();
    if (cap != 0) {
        const qint64 den = Q.Denominator > 0 ? Q.Denominator : 1;
        // Whole packs, with the remainder dropped at both divisions: 25 at a place capacity of 10
        // gives 2, and 45/2 gives 22, then 2. A zero capacity would divide by zero, hence the test
        // above.
        TaThis.FieldByName(fQtyPack)->SetValue(Variant(qint64(Q.Numerator / den / cap)));
    }
    // This post runs CheckQuantity and, if it split the quantity, appendExcess. The stored row may
    // therefore hold less than Q or carry a BADTYPE, and the caller is not told.
    TaThis.Post();
    if (wasEditing)
        TaThis.Edit();
}

bool TLotPicker::minusGroupHas(const QString &code)
{
    TMyDBIniFile *ini = Ini();
    return ini && ini->CodeInMinusGroups(code);
}

// Tells whether goods may be chosen beyond what the lot holds. Both the ini setting and the
// picker's own flag must allow it; then an absent or empty group list permits all goods, and a
// filled one only those it contains.
bool TLotPicker::freeChoiceAllowed(const QString &codeGoods)
{
    TMyDBIniFile *ini = Ini();
    if (!ini || !ini->CanChooseWithoutKart() || !CanChooseWithoutKartCurrent)
        return false;
    StringList *groups = ini->MinusGroups();
    return !groups || groups->Count() == 0 || ini->CodeInMinusGroups(codeGoods);
}

// A row without a reason code is never disabled, nor is any row when no lookup function is set.
bool TLotPicker::reasonDisabled()
{
    const QString code = TaThis.FieldByName(QStringLiteral("CODE_DOC_REASONS"))->AsString();
    return !code.isEmpty() && DocReasonIsDisabled && DocReasonIsDisabled(code);
}

// Runs before the post of a user's edit. The rules are tried in order and the first one broken
// decides BADTYPE. A broken rule does not stop the post: the row is stored with its code, and
// Accept refuses the choice until the row is corrected.
void TLotPicker::CheckQuantity()
{
    // Cleared on each check so that an excess or a code from an earlier attempt does not outlive a
    // corrected quantity.
    DublicateID_GOODS = 0;
    DublicateQuantity = TRational();
    DublicatePrice = 0;
    DublicateSeria.clear();
    Field *bad = TaThis.FieldByName(fBadType);
    bad->SetAsInteger(0);
    // Errors are shown as hints and not passed on, so they do not abort the post this check runs
    // in.
    try {
        TMyDBIniFile *ini = Ini();
        const TRational Q = RowRational(TaThis, fQty, fQtyDnmr);
        const TRational In = RowRational(TaThis, QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        const TRational B = RowRational(TaThis, QStringLiteral("BALANCE"), QStringLiteral("BALANCE_DNMR"));
        const QString codeGoods = TaThis.FieldByName(QStringLiteral("CODE_GOODS"))->AsString();
        const TRational zero = RationalInit(0);
        if (TaThis.FieldByName(fQty)->AsLargeInt() < 0) {
            bad->SetAsInteger(1);
            return;
        }
        // A zero quantity is let through on forbidden goods, so that a choice can be taken back.
        if (Q != zero && (reasonDisabled() || TaThis.FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger() == 1)) {
            bad->SetAsInteger(2);
            return;
        }
        // The whole-quantities setting applies only while RosnOnlyIntegerDivNum is off; that
        // second setting lifts it.
        if (ini && ini->RosnOnlyIntegerKOL() && RationalHasFraction(Q) && !ini->RosnOnlyIntegerDivNum()) {
            bad->SetAsInteger(5);
            return;
        }
        // Marked goods may not be split while their balance is whole. With a fractional balance,
        // say 1/2, this rule does not apply, since the pack is already divided.
        if (ini && ini->MDLPNoDivide() && TaThis.FieldByName(QStringLiteral("ISMARKING_CARDS"))->AsInteger() != 0
            && !RationalHasFraction(B) && RationalHasFraction(Q)) {
            QStringList excl = ini->MDLPNoDivideExcl().split(QRegularExpression(QStringLiteral("[,;]")));
            bool excluded = false;
            const QString idGoods = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsString();
            for (const QString &e : excl) {
                const QString t = e.trimmed();
                // An exclusion matches the goods code or the goods ID. Blank entries are skipped,
                // or a stray separator would exclude goods whose code is empty.
                if (!t.isEmpty() && (t.compare(codeGoods, Qt::CaseInsensitive) == 0 || t.compare(idGoods, Qt::CaseInsensitive) == 0))
                    excluded = true;
            }
            if (!excluded) {
                bad->SetAsInteger(7);
                return;
            }
        }
        // A row whose ID reads as zero has no card behind it, so it is not held against a receipt
        // or a balance.
        if (TaThis.FieldByName(fID)->AsLargeInt() == 0)
            return;
        // Cuts the row to its balance and leaves the rest in the Dublicate fields for AfterPost.
        // With 7 chosen and a balance of 5, the row keeps 5 and a quantity of 2 waits, with the
        // goods, price and series of this lot.
        auto splitExcess = [&] {
            DublicateID_GOODS = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
            DublicateQuantity = Q - B;
            DublicatePrice = TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency().raw();
            DublicateSeria = TaThis.FieldByName(QStringLiteral("SERIA_CARDS"))->AsString();
            TaThis.FieldByName(fQty)->SetValue(Variant(qint64(B.Numerator)));
            TaThis.FieldByName(fQtyDnmr)->SetValue(RationalDenominatorToVar(B));
            TRational shown = B;
            TaThis.FieldByName(fQtyString)->SetAsString(RationalToString(shown, false));
        };
        // This limit holds even with NoCheckBalances set. The split is made at the balance, not
        // the receipt: with 12 chosen, 10 received and a balance of 4, the row keeps 4 and 8 go to
        // the new row. A zero receipt is no limit.
        if (Q > In && In > zero) {
            if (!freeChoiceAllowed(codeGoods))
                bad->SetAsInteger(3);
            else
                splitExcess();
            return;
        }
        // More than the balance but within the receipt. CannotMinusOstat decides between refusing
        // or splitting and a mere warning that the balance will go negative.
        if (!NoCheckBalances && Q > B && In > zero) {
            if (ini && ini->CannotMinusOstat()) {
                if (!freeChoiceAllowed(codeGoods))
                    bad->SetAsInteger(4);
                else
                    splitExcess();
            } else {
                CreateHintW(QStringLiteral("Будьте осторожны! Остаток будет отрицательным!"));
            }
            return;
        }
        // Reached with Q above B only when the receipt is not above zero, as the branch before
        // returns otherwise. It warns and leaves BADTYPE at zero.
        if (!NoCheckBalances && Q > B)
            CreateHintW(QStringLiteral("Внимание! Часть из выбранного товара зарезервирована!"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при сохранении записи"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка при сохранении записи"));
    }
}

void TLotPicker::appendExcess()
{
    // The excess is copied and its fields cleared before anything is written, so a later post
    // cannot append it a second time, even if this one fails.
    const qint64 goods = DublicateID_GOODS;
    const TRational q = DublicateQuantity;
    const qint64 price = DublicatePrice;
    const QString seria = DublicateSeria;
    DublicateID_GOODS = 0;
    DublicateQuantity = TRational();
    DublicatePrice = 0;
    DublicateSeria.clear();
    TaThis.DisableControls();
    FAppending = true;
    try {
        // The row is added through a clone, so TaThis keeps its own current row. The clone's row
        // gets no ID, as no card stands behind it.
        MemDataSet c;
        c.CloneCursor(TaThis);
        c.Append();
        c.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
        c.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsCurrency(Currency::fromRaw(price));
        c.FieldByName(QStringLiteral("SERIA_CARDS"))->SetAsString(seria);
        c.FieldByName(fQty)->SetValue(Variant(qint64(q.Numerator)));
        c.FieldByName(fQtyDnmr)->SetValue(RationalDenominatorToVar(q));
        TRational shown = q;
        c.FieldByName(fQtyString)->SetAsString(RationalToString(shown, false));
        c.FieldByName(fBadType)->SetAsInteger(0);
        c.Post();
    } catch (...) {
        // Both flags are put back by hand here and on the normal way out; left set, they would
        // switch off the checks of later edits.
        FAppending = false;
        TaThis.EnableControls();
        throw;
    }
    FAppending = false;
    TaThis.EnableControls();
}

// Fills a row the user inserts with the goods and price of the row last stood on. The group list
// must be present, filled and contain those goods; unlike in freeChoiceAllowed, an empty list
// permits nothing here.
void TLotPicker::newRecord()
{
    if (CurrBuffID_GOODS == 0)
        return;
    TMyDBIniFile *ini = Ini();
    if (!ini || !ini->CanChooseWithoutKart() || !CanChooseWithoutKartCurrent)
        return;
    StringList *groups = ini->MinusGroups();
    if (!groups || groups->Count() == 0 || !ini->CodeInMinusGroups(CurrBuffNN))
        return;
    TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(CurrBuffID_GOODS);
    TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsCurrency(Currency::fromRaw(CurrBuffPrice));
}

// Remembers the current row for newRecord. Only browsing rows are taken: during an insert the
// current row is the new one, and buffering it would lose the goods it should be filled from.
void TLotPicker::bufferRow()
{
    if (!TaThis.Active() || TaThis.IsEmpty() || TaThis.State() != dsBrowse || !TaThis.FindField(QStringLiteral("ID_GOODS"))
        || !TaThis.FindField(QStringLiteral("CODE_GOODS")) || !TaThis.FindField(QStringLiteral("PRICE_OUT")))
        return;
    CurrBuffID_GOODS = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    CurrBuffNN = TaThis.FieldByName(QStringLiteral("CODE_GOODS"))->AsString();
    CurrBuffPrice = TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency().raw();
}

// ---- accepting ----------------------------------------------------------------------------

TLotPicker::AcceptResult TLotPicker::Accept() { return Accept(AcceptInput()); }

// Handles the confirming key in stages: search if the search box has the focus, settle a pending
// edit, refuse marked rows, then find a row with a quantity or give the current one the default.
// Stay keeps the picker open.
TLotPicker::AcceptResult TLotPicker::Accept(const AcceptInput &in)
{
    if (in.SearchFocused) {
        SetCode(in.SearchText);
        return AcceptResult::Searched;
    }
    if (!TaThis.Active())
        return AcceptResult::Stay;
    if (TaThis.State() == dsInsert) {
        TMyDBIniFile *ini = Ini();
        StringList *groups = ini ? ini->MinusGroups() : nullptr;
        // An inserted row survives only if free choice is on and its goods code is in a filled
        // group list; otherwise the insert is cancelled and the picker stays.
        const bool keep = ini && ini->CanChooseWithoutKart() && CanChooseWithoutKartCurrent && groups
                          && groups->Count() > 0
                          && ini->CodeInMinusGroups(TaThis.FieldByName(QStringLiteral("CODE_GOODS"))->AsString());
        if (!keep) {
            TaThis.Cancel();
            return AcceptResult::Stay;
        }
    }
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    {
        // Posting came first, so the row just edited already has its BADTYPE. The clone leaves the
        // user's row current, and sharing the index makes the first marked row in the shown order
        // the one reported.
        MemDataSet c;
        c.CloneCursor(TaThis);
        c.SetIndexFieldNames(TaThis.IndexFieldNames());
        for (c.First(); !c.Eof(); c.Next()) {
            const int bad = c.FieldByName(fBadType)->AsInteger();
            if (bad == 0)
                continue;
            const QString msg = BadTypeMessage(bad);
            if (bad == 7)
                CreateHintW(msg);
            else
                CreateHintW(msg, QStringLiteral("Внимание!"), 5);
            return AcceptResult::Stay;
        }
    }
    if (TaThis.IsEmpty())
        return AcceptResult::Stay;
    const Bookmark current = TaThis.GetBookmark();
    TaThis.DisableControls();
    // Turns the controls on again at every return below.
    struct Enable
    {
        DataSet &d;
        ~Enable() { d.EnableControls(); }
    } enable{TaThis};
    if (TaThis.FieldByName(fQty)->AsLargeInt() > 0)
        return AcceptResult::Ok;
    // On success the cursor is left on the first row with a quantity; only a search without result
    // goes back to the bookmark.
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
        if (TaThis.FieldByName(fQty)->AsLargeInt() > 0)
            return AcceptResult::Ok;
    TaThis.GotoBookmark(current);
    TMyDBIniFile *ini = Ini();
    const TRational B = RowRational(TaThis, QStringLiteral("BALANCE"), QStringLiteral("BALANCE_DNMR"));
    // The default quantity is offered only while ChooseCardOne is not above zero and the balance
    // covers it.
    if ((!ini || ini->ChooseCardOne() <= 0) && DefaultQuantity <= B) {
        if (reasonDisabled() || TaThis.FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger() == 1) {
            CreateHintW(QStringLiteral("Данный товар запрещен к отгрузке"));
            return AcceptResult::Stay;
        }
        // The default quantity is the picker's own write: checked as a typed one would be.
        TaThis.EnableControls();
        SetQuantity(DefaultQuantity);
        // Disabled once more to pair with the enabling in the guard's destructor; without it the
        // controls would be enabled one time too many.
        TaThis.DisableControls();
        return AcceptResult::Ok;
    }
    return AcceptResult::Stay;
}

// ---- cell dialogs -------------------------------------------------------------------------

bool TLotPicker::CellOpens(const QString &column)
{
    const QString c = column.toUpper();
    // The new quantity will be packs times capacity, so each of these two cells opens only when
    // the other factor is not zero.
    if (c == fQtyPack)
        return TaThis.FieldByName(fPlaceCap)->AsLargeInt() != 0;
    if (c == fPlaceCap)
        return TaThis.FieldByName(fQtyPack)->AsLargeInt() != 0;
    return c == fQty || c == fQtyString;
}

void TLotPicker::CellWholeOK(const QString &column, qint64 entered)
{
    const QString c = column.toUpper();
    if (c == fQtyPack) {
        const qint64 cap = TaThis.FieldByName(fPlaceCap)->AsLargeInt();
        qint64 q = 0;
        // The product is checked because a wrapped value would be stored as an ordinary quantity.
        // 3 packs of 10 give 30.
        if (__builtin_mul_overflow(entered, cap, &q))
            throw EIntOverflow(QStringLiteral("Целочисленное переполнение"));
        SetQuantity(RationalInit(q));
    } else if (c == fPlaceCap) {
        const qint64 places = TaThis.FieldByName(fQtyPack)->AsLargeInt();
        qint64 q = 0;
        if (__builtin_mul_overflow(places, entered, &q))
            throw EIntOverflow(QStringLiteral("Целочисленное переполнение"));
        if (TaThis.State() != dsEdit && TaThis.State() != dsInsert)
            TaThis.Edit();
        // The new capacity must be in the row before SetQuantity, which derives the packs from it.
        // Changing 10 to 20 with 3 packs gives 60, and 60/20 is 3 again; the old capacity would
        // show 6.
        TaThis.FieldByName(fPlaceCap)->SetValue(Variant(entered));
        TaThis.Post();
        // Opened again so that SetQuantity finds an edit in progress and leaves the row in one.
        TaThis.Edit();
        SetQuantity(RationalInit(q));
    } else if (c == fQty) {
        // The number entered is the numerator over the row's present denominator: 3 on a row
        // counted in tenths becomes 3/10.
        const int d = TaThis.FieldByName(fQtyDnmr)->IsNull() ? 1 : TaThis.FieldByName(fQtyDnmr)->AsInteger();
        SetQuantity(MakeRational(entered, d == 0 ? 1 : d));
    }
}

// False leaves the row untouched. True means the text was read and written, not that the quantity
// passed: the rules of CheckQuantity may still have marked the row.
bool TLotPicker::CellTextOK(const QString &text)
{
    TRational q;
    if (!ReadableQuantity(text, q)) {
        CreateHintW(QStringLiteral("'") + text + QStringLiteral("' не является количеством"),
                    QStringLiteral("Неверно введено количество"));
        return false;
    }
    SetQuantity(q);
    return true;
}

// In the text column the key always accepts. Elsewhere a denominator of 2 or more holds it back,
// since a whole number there would be only the numerator.
bool TLotPicker::EnterAccepts(const QString &column)
{
    if (column.toUpper() == fQtyString)
        return true;
    return TaThis.FieldByName(fQtyDnmr)->AsInteger() < 2;
}

// ---- colouring ----------------------------------------------------------------------------

std::vector<TLotPicker::ColourRule> TLotPicker::ColourRules() const
{
    // Colours and day limits are read once and captured in the rules, so changed settings show
    // only after the rules are built again.
    std::vector<ColourRule> r;
    TAppIniFile *a = GetAppIniFile();
    auto clr = [a](quint32 (TAppIniFile::*get)() const, quint32 def) { return a ? (a->*get)() : def; };
    // Without an ini the shelf-life warning covers 30 days and the NELIKVID rule is off, as zero
    // days disables it.
    const int shelfDays = a ? a->ColorShelfLifeDaysC() : 30;
    const int nelikvidDays = a ? a->ColorNelikvidDaysC() : 0;
    const bool analogueBold = a && a->ColorCashAnalogueBold();
    auto has = [](const DataSet &d, const char *f) { return !IsEmptyText(d, QString::fromLatin1(f)); };
    // Rows without a goods code are kept out of the rules about missing documents.
    auto coded = [](const DataSet &d) { return !d.FieldByName(QStringLiteral("CODE_GOODS"))->IsNull(); };
    const QString prices = QStringLiteral("PRICE_IN;PRICE_OUT;PRICE;PRICE_REGISTRY;PRICE_RP;PERCENT;PERCENT_FIRST;PRICE_FIRST");
    r.push_back({QStringLiteral("ACTION_LAB"), clr(&TAppIniFile::ColorAction_Lab, 0x00FF0000u),
                 clr(&TAppIniFile::ColorAction_LabBg, clNone), false, QString(),
                 [has](const DataSet &d, DateTime) { return has(d, "ACTION_LAB_CARDS"); }});
    r.push_back({QStringLiteral("BALANCE"), clr(&TAppIniFile::ColorMinusOstat, 0x000000FFu),
                 clr(&TAppIniFile::ColorMinusOstatBG, clNone), true, QString(), [](const DataSet &d, DateTime) {
                     const qint64 b = d.FieldByName(QStringLiteral("BALANCE"))->AsLargeInt();
                     return b < 0 || b - d.FieldByName(QStringLiteral("THQUANTITY"))->AsLargeInt() < 0;
                 }});
    r.push_back({QStringLiteral("NOTANALIZE"), clr(&TAppIniFile::ColorNotAnalize, 0), clr(&TAppIniFile::ColorNotAnalizeBG, clNone),
                 false, QString(), [has, coded](const DataSet &d, DateTime) { return !has(d, "ANALIZE_CARDS") && coded(d); }});
    r.push_back({QStringLiteral("NOTREG_NUMBER"), clr(&TAppIniFile::ColorNotrEgN, 0), clr(&TAppIniFile::ColorNotrEgNBG, clNone),
                 false, QString(), [has, coded](const DataSet &d, DateTime) { return !has(d, "REG_NUMBER_CARDS") && coded(d); }});
    r.push_back({QStringLiteral("NOTSERTIFICATE"), clr(&TAppIniFile::ColorNotSertif, 0),
                 clr(&TAppIniFile::ColorNotSertifBG, clNone), false, QString(),
                 [has, coded](const DataSet &d, DateTime) { return !has(d, "CERTIFICATE_CARDS") && coded(d); }});
    r.push_back({QStringLiteral("NOTSERTIFICATE_OR_ANALIZE"), clr(&TAppIniFile::ColorNotSertifOrAnalize, 0),
                 clr(&TAppIniFile::ColorNotSertifOrAnalizeBG, clNone), false, QString(),
                 [has, coded](const DataSet &d, DateTime) {
                     return !has(d, "CERTIFICATE_CARDS") && !has(d, "ANALIZE_CARDS") && coded(d);
                 }});
    auto shelf = [](const DataSet &d) { return d.FieldByName(QStringLiteral("SHELF_LIFE_CARDS")); };
    r.push_back({QStringLiteral("SHELF_LIFE"), clr(&TAppIniFile::ColorShelfLife, 0x00000080u),
                 clr(&TAppIniFile::ColorShelfLifeBG, clNone), false, QStringLiteral("SHELF_LIFE_CARDS"),
                 [shelf](const DataSet &d, DateTime today) { return !shelf(d)->IsNull() && today > shelf(d)->AsDateTime(); }});
    r.push_back({QStringLiteral("SHELF_LIFE_DAYS"), clr(&TAppIniFile::ColorShelfLifeDAys, 0x00000080u),
                 clr(&TAppIniFile::ColorShelfLifeDaysBG, clNone), false, QStringLiteral("SHELF_LIFE_CARDS"),
                 [shelf, shelfDays](const DataSet &d, DateTime today) {
                     // Expired lots are left to the SHELF_LIFE rule. With a limit of 30, a lot
                     // with 29 days left is coloured and one with 30 is not; a limit of zero or
                     // less turns the rule off.
                     if (shelf(d)->IsNull() || today > shelf(d)->AsDateTime() || shelfDays <= 0)
                         return false;
                     return shelf(d)->AsDateTime() - today < shelfDays;
                 }});
    // The lot came in with its primary receipt.
    r.push_back({QStringLiteral("NELIKVID"), clr(&TAppIniFile::ColorNelikvidDAys, clNone),
                 clr(&TAppIniFile::ColorNelikvidDaysBG, clNone), false, QString(),
                 [nelikvidDays](const DataSet &d, DateTime today) {
                     Field *f = d.FieldByName(QStringLiteral("DATE_DOC_II_SUP"));
                     // Strictly more than the limit: at 90 days, a lot received 91 days ago
                     // matches and one received 90 days ago does not.
                     return nelikvidDays > 0 && !f->IsNull() && today - f->AsDateTime() > nelikvidDays;
                 }});
    r.push_back({QStringLiteral("PRICE_RP"), clr(&TAppIniFile::ColorNullPriceReg, clNone),
                 clr(&TAppIniFile::ColorNullPriceRegBg, clNone), false, prices, [](const DataSet &d, DateTime) {
                     return d.FieldByName(QStringLiteral("ISLIVENEED_GOODS"))->AsInteger() != 0
                            && d.FieldByName(QStringLiteral("PRICE_RP"))->AsFloat() == 0;
                 }});
    r.push_back({QStringLiteral("PRICE_REGISTRY"), clr(&TAppIniFile::ColorNullPriceRegAll, clNone),
                 clr(&TAppIniFile::ColorNullPriceRegAllBg, clNone), false, prices, [](const DataSet &d, DateTime) {
                     return d.FieldByName(QStringLiteral("ISLIVENEED_GOODS"))->AsInteger() != 0
                            && d.FieldByName(QStringLiteral("PRICE_REGISTRY_CARDS"))->AsFloat() == 0;
                 }});
    // The lookup function is copied into the rule, so replacing DocReasonIsDisabled later does not
    // affect rules already handed out.
    r.push_back({QStringLiteral("DISABLED_OSNOV"), clr(&TAppIniFile::ColorDisabledPrOsnov, clNone),
                 clr(&TAppIniFile::ColorDisabledPrOsnovBg, clNone), false, QString(),
                 [disabled = DocReasonIsDisabled](const DataSet &d, DateTime) {
                     const QString code = d.FieldByName(QStringLiteral("CODE_DOC_REASONS"))->AsString();
                     return !code.isEmpty() && disabled && disabled(code);
                 }});
    r.push_back({QStringLiteral("ININVOICESROWSBLOCK"), clr(&TAppIniFile::ColorInInvoicesRowsBlock, clNone),
                 clr(&TAppIniFile::ColorInInvoicesRowsBlockBG, clNone), false, QString(),
                 [](const DataSet &d, DateTime) { return d.FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger() == 1; }});
    r.push_back({QStringLiteral("BAD_TYPE"), 0x000000FFu, clNone, true, QString(),
                 [](const DataSet &d, DateTime) { return d.FieldByName(QStringLiteral("BADTYPE"))->AsInteger() != 0; }});
    r.push_back({QStringLiteral("ANALOGUE"), clr(&TAppIniFile::ColorCashAnalogue, clNone),
                 clr(&TAppIniFile::ColorCashAnalogueBG, clNone), analogueBold, QString(),
                 [](const DataSet &d, DateTime) { return d.FieldByName(QStringLiteral("ISANALOGUE"))->AsInteger() != 0; }});
    return r;
}

// ---- calculated columns -------------------------------------------------------------------

void TLotPicker::CalcFields()
{
    // A table without PERCENT_IN lacks the calculated columns, so there is nothing to fill.
    if (!TaThis.Active() || !TaThis.FindField(QStringLiteral("PERCENT_IN")))
        return;
    const TLotPriceDefaults defaults = TLotPriceDefaults::Read();
    TaThis.DisableControls();
    // Each row below is posted, and without this flag every post would run CheckQuantity over
    // quantities nobody has changed.
    FAppending = true;
    struct Restore
    {
        TLotPicker *p;
        ~Restore()
        {
            p->FAppending = false;
            p->TaThis.EnableControls();
        }
    } restore{this};
    // A list just loaded (no filter, no order) is walked itself: the same rows in the same
    // order a cursor cloned over it walks (a clone logs the posts as its source does), without
    // building that cursor's fields. Its own events stay silent meanwhile (controls off; no
    // excess row waits).
    if (!TaThis.Filtered() && TaThis.IndexFieldNames().isEmpty() && TaThis.IndexName().isEmpty()) {
        // AfterPost does not test the controls, so a waiting excess would be appended during this
        // walk. It is set aside and put back by the guard, even if a row throws.
        const qint64 waiting = DublicateID_GOODS;
        DublicateID_GOODS = 0;
        struct Back
        {
            TLotPicker *p;
            qint64 waiting;
            ~Back() { p->DublicateID_GOODS = waiting; }
        } back{this, waiting};
        const int recNo = TaThis.RecNo();
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            TaThis.Edit();
            CalcLotPriceFields(TaThis, defaults);
            TaThis.Post();
        }
        // Returns to the row that was current before the walk; an empty table has no such row.
        if (recNo > 0)
            TaThis.SetRecNo(recNo);
        return;
    }
    // With a filter or an order the walk uses a clone, so posting rows does not disturb the place
    // of TaThis's own cursor.
    MemDataSet c;
    c.CloneCursor(TaThis);
    for (c.First(); !c.Eof(); c.Next()) {
        c.Edit();
        CalcLotPriceFields(c, defaults);
        c.Post();
    }
}
