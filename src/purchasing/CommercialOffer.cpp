/*
 * Keeps one offer in memory as a header and a vector of lines, and moves it to and from the
 * database. Open fills the model, and changes to a line end in Store, which runs the register
 * lookup and raises FDocIschanged. That counter decides whether CloseDoc asks about saving and
 * whether copying and printing are refused. SaveDoc checks the offer and passes it to writeDoc or,
 * when an existing one has no lines left, to deleteDoc. An ID of 0, in FActiveID or in a line,
 * means not stored yet.
 */
#include "CommercialOffer.h"

#include "DM.h"
#include "StockService.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvConfirmUnit.h"

#include <algorithm>
#include <cmath>
#include <tuple>

// Drives both the comparison and the writing in writeDoc, so a name added here also needs a
// placeholder in kOfferSaveRow, a branch in TOfferLine::Column and a column in the table.
const QStringList kCommercialOfferRowColumns = {
    QStringLiteral("mnn"),           QStringLiteral("reg_number"),       QStringLiteral("name"),
    QStringLiteral("form"),          QStringLiteral("name_producer"),    QStringLiteral("name_country"),
    QStringLiteral("address_producer"), QStringLiteral("units"),         QStringLiteral("quantity"),
    QStringLiteral("quantity_dnmr"), QStringLiteral("price"),            QStringLiteral("nds"),
    QStringLiteral("barcode"),
};

namespace {

const QString kOfferNotOpened = QStringLiteral("Документ не открыт");
const QString kOfferTableNotOpened = QStringLiteral("Таблица не открыта!");

const QString kOfferSelectHeader = QStringLiteral("select * from commercial_offers where id = :id");
const QString kOfferSelectRows = QStringLiteral("select * from commercial_offers_rows where id_commercial_offers = :id order by id");
// The returned ID is how writeDoc learns the key of a new offer, which its rows then refer to.
const QString kOfferSaveHeader = QStringLiteral(
    "update or insert into commercial_offers(id,id_storage,id_orgs,date_doc,date_end,days_end,id_manager,date_disabled) "
    " values (:ID,:ID_STORAGE,:ID_ORGS,:DATE_DOC,:DATE_END,:DAYS_END,:ID_MANAGER,:date_disabled) matching(id)  returning(id)");
const QString kOfferStoredRowIds = QStringLiteral("select id from commercial_offers_rows where id_commercial_offers = :id");
const QString kOfferDeleteRow = QStringLiteral("delete from commercial_offers_rows where id = :id");
const QString kOfferSelectRow = QStringLiteral("select * from commercial_offers_rows where id = :id");
const QString kOfferSaveRow = QStringLiteral(
    "update or insert into commercial_offers_rows(id,id_commercial_offers,mnn,reg_number,name,form,name_producer,"
    "name_country,address_producer,units,quantity,quantity_dnmr,price,nds,barcode) values (:id,:id_commercial_offers,"
    ":mnn,:reg_number,:name,:form,:name_producer,:name_country,:address_producer,:units,:quantity,:quantity_dnmr,"
    ":price,:nds,:barcode) matching(id) returning(id)");
const QString kOfferDeleteDoc = QStringLiteral("delete from commercial_offers where id = :id");

// Empty text is stored as Null, so a Null read back as an empty string compares equal at the next
// save and causes no write.
Variant offerTextOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
Variant offerIdOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }
// Only the day is stored; 0 stands for a date not set.
Variant offerDateOrNull(DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(std::floor(d)); }

// Two stored values agree: Null equals Null, numbers by value, texts as texts.
bool offerSameStored(const Variant &a, const Variant &b)
{
    // Null and zero differ here: a price changed from Null to 0 is a change and gets written.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.type() == Variant::String || b.type() == Variant::String)
        return a.toString() == b.toString();
    // Comparing as money makes an integer 10 and a money value 10 agree despite their different
    // types.
    return a.toCurrency() == b.toCurrency();
}

void offerFillEmpty(QString &field, const QString &value)
{
    // Text made only of spaces is not empty and stays as typed.
    if (field.isEmpty())
        field = value;
}

} // namespace

// ---------------------------------------------------------------- line

Currency TOfferLine::Summary() const
{
    if (PRICE.isNull())
        return Currency();
    TRational q = Quantity;
    // The quantity is rounded before multiplying: 1/3 at price 30 gives 0.3333 × 30 = 9.999.
    // ShowSummary rounds after multiplying instead.
    return Currency::fromDouble(RationalToFloat(q, -4) * PRICE.toCurrency().toDouble());
}

void TOfferLine::SetQuantityString(const QString &text)
{
    // Keeps the text as typed, so "0,5" is not rewritten while the user works; only the fraction
    // is derived from it.
    QUANTITY_STRING = text;
    Quantity = ParseStringToRational(text);
}

void TOfferLine::SetQuantity(const TRational &value)
{
    Quantity = value;
    QUANTITY_STRING = RationalToString(Quantity, true);
}

Variant TOfferLine::Column(const QString &name) const
{
    // Accepts names in either case, because the table's columns are also written in capitals.
    const QString n = name.toLower();
    if (n == u"mnn") return offerTextOrNull(MNN);
    if (n == u"reg_number") return offerTextOrNull(REG_NUMBER);
    if (n == u"name") return offerTextOrNull(NAME);
    if (n == u"form") return offerTextOrNull(FORM);
    if (n == u"name_producer") return offerTextOrNull(NAME_PRODUCER);
    if (n == u"name_country") return offerTextOrNull(NAME_COUNTRY);
    if (n == u"address_producer") return offerTextOrNull(ADDRESS_PRODUCER);
    if (n == u"units") return offerTextOrNull(UNITS);
    // One fraction feeds two columns: one half is stored as quantity 1 and quantity_dnmr 2, and
    // Open joins them again.
    if (n == u"quantity") return RationalNumeratorToVar(Quantity);
    if (n == u"quantity_dnmr") return RationalDenominatorToVar(Quantity);
    if (n == u"price") return PRICE;
    if (n == u"nds") return NDS;
    if (n == u"barcode") return offerTextOrNull(BARCODE);
    // An unknown name stops the save rather than putting Null into a column.
    throw Exception(QStringLiteral("Нет поля ") + name);
}

// ---------------------------------------------------------------- offer

TCommercialOffer::TCommercialOffer(fb::Database *db) : FDB(db)
{
    Today = [] { return dt::Date(); };
    // DM() is called at each lookup, not on construction, so an offer whose Lookup is replaced
    // does not need the data module for it.
    Lookup = [](const QString &barcode, const QString &gtin, DateTime date) {
        return DM()->Stock().GetRegistryPrice(0, 0, barcode, gtin, date, 1);
    };
}

// Leaves Header, FActiveID and FNextPrimary alone. Since the numbering goes on, an IDPRIMARY is
// not given out twice by AppendLine within one object.
void TCommercialOffer::newTable()
{
    Lines.clear();
    Current = -1;
    FilterMarked = false;
    FOpened = true;
    FDocIschanged = 0;
}

void TCommercialOffer::lookup(TOfferLine &line) const
{
    // With neither barcode nor GTIN there is nothing to search by, so the register is not asked
    // and the line shows no producer price.
    if (line.BARCODE.trimmed().isEmpty() && line.GTIN.trimmed().isEmpty()) {
        line.PRICE_FIRST = Variant::null();
        return;
    }
    const RegistryPriceREC r = Lookup(line.BARCODE, line.GTIN, Header.DateDoc);
    line.ID_RP = offerIdOrNull(r.ID);
    // A zero price from the register is kept as Null, meaning no price known.
    line.PRICE_FIRST = r.Price == Currency() ? Variant::null() : Variant(r.Price);
    // ID 0 means that no register line was found, so the descriptive texts stay as they are.
    if (r.ID == 0)
        return;
    offerFillEmpty(line.NAME, r.Name);
    offerFillEmpty(line.FORM, r.Form);
    offerFillEmpty(line.NAME_PRODUCER, r.Name_producer);
    offerFillEmpty(line.NAME_COUNTRY, r.Name_producer_country);
    offerFillEmpty(line.MNN, r.MNN);
    offerFillEmpty(line.REG_NUMBER, r.REG_NUMBER);
}

bool TCommercialOffer::Open(qint64 ID, qint64 IDRow)
{
    // CloseDoc may ask the user or save first; if the offer stays open, nothing of it has been
    // touched yet.
    if (FOpened && !CloseDoc(false)) {
        CreateHintW(QStringLiteral("Не могу закрыть таблицу, открытие документа невозможно"));
        return false;
    }
    // Manager and active flag are read before the header is reset and put back after, so a new
    // offer starts with the previous one's. A stored offer replaces both with its own values
    // below.
    const bool manager = Header.IDManager != 0;
    const qint64 keepManager = Header.IDManager;
    const bool active = Header.Active;
    Header = TOfferHeader();
    Header.DateDoc = Today();
    Header.IDManager = manager ? keepManager : 0;
    Header.Active = active;
    newTable();
    // With ID 0 the former FActiveID stays, so a plain Open() reads the same offer again. For a
    // blank offer FActiveID must be 0 beforehand.
    if (ID != 0)
        FActiveID = ID;
    FDTDisabled = Variant::null();
    if (FActiveID == 0)
        return true;

    bool found = false;
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        fb::Statement h(nullptr, tr);
        h.SetSQL(kOfferSelectHeader);
        h.SetParam(QStringLiteral("id"), Variant(FActiveID));
        h.Execute();
        // Leaves only the lambda; the warning is shown further down, once the database work has
        // ended.
        if (h.Eof())
            return;
        found = true;
        Header.DateDoc = h.Value(QStringLiteral("DATE_DOC")).toDateTime();
        const Variant de = h.Value(QStringLiteral("DATE_END"));
        Header.DateEnd = de.isNull() ? 0 : de.toDateTime();
        const Variant days = h.Value(QStringLiteral("DAYS_END"));
        Header.DaysEnd = days.isNull() ? 0 : days.toInt();
        auto id = [&](const char *c) {
            const Variant v = h.Value(QLatin1String(c));
            return v.isNull() ? qint64(0) : v.toInt64();
        };
        Header.IDStorage = id("ID_STORAGE");
        Header.IDOrgs = id("ID_ORGS");
        Header.IDManager = id("ID_MANAGER");
        FDTDisabled = h.Value(QStringLiteral("DATE_DISABLED"));
        // The flag has no column of its own: an offer is active as long as DATE_DISABLED is Null.
        Header.Active = FDTDisabled.isNull();

        fb::Statement r(nullptr, tr);
        r.SetSQL(kOfferSelectRows);
        r.SetParam(QStringLiteral("id"), Variant(FActiveID));
        for (r.Execute(); !r.Eof(); r.Next()) {
            // The reference holds only until the next AppendLine, which may move the vector's
            // memory; each pass takes a new one.
            TOfferLine &l = AppendLine();
            auto text = [&](const char *c) { return r.Value(QLatin1String(c)).toString(); };
            l.ID = r.Value(QStringLiteral("ID")).toInt64();
            l.MNN = text("MNN");
            l.REG_NUMBER = text("REG_NUMBER");
            l.NAME = text("NAME");
            l.FORM = text("FORM");
            l.NAME_PRODUCER = text("NAME_PRODUCER");
            l.ADDRESS_PRODUCER = text("ADDRESS_PRODUCER");
            l.NAME_COUNTRY = text("NAME_COUNTRY");
            l.UNITS = text("UNITS");
            const Variant q = r.Value(QStringLiteral("QUANTITY")), d = r.Value(QStringLiteral("QUANTITY_DNMR"));
            // A Null quantity reads as 0 and a Null denominator as 1, so a row with both empty
            // becomes 0/1. The shown text is rebuilt from the fraction.
            l.SetQuantity(MakeRational(q.isNull() ? 0 : q.toInt64(), d.isNull() ? 1 : d.toInt()));
            l.PRICE = r.Value(QStringLiteral("PRICE"));
            l.NDS = r.Value(QStringLiteral("NDS"));
            l.BARCODE = text("BARCODE");
            // Called directly and not through Store, so loading does not count as a change. It
            // needs Header.DateDoc, which is set above. Texts filled from the register here differ
            // from the stored row and are written with the next save.
            lookup(l);
        }
    });
    if (!found) {
        CreateHintW(QStringLiteral("Не могу найти документ с ID = ") + QString::number(FActiveID));
        Lines.clear();
        Current = -1;
        return false;
    }
    // AppendLine left the last line current, so the first is chosen again; an IDRow that is not
    // among the lines leaves it at that.
    Current = Lines.empty() ? -1 : 0;
    FDocIschanged = 0;
    if (IDRow != 0)
        for (size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].ID == IDRow)
                Current = int(i);
    return true;
}

bool TCommercialOffer::CloseDoc(bool WithoutSave)
{
    if (FOpened && FDocIschanged > 0 && !WithoutSave) {
        const int answer = GetConfirm(QStringLiteral("Сохранить изменения в документе?"), QStringLiteral("Отменить"));
        // Answer 5 keeps the offer open, 1 saves it, and any other answer drops the changes.
        if (answer == 5)
            return false;
        if (answer == 1) {
            SaveDoc();
            // A refused save leaves the counter above zero, and the offer then stays open so the
            // edits are kept. Both successful ways through SaveDoc set it to 0.
            if (FDocIschanged > 0)
                return false;
        }
    }
    // FActiveID, the manager and the active flag are not cleared; Open relies on them afterwards.
    Lines.clear();
    Current = -1;
    FOpened = false;
    Header.StorageText.clear();
    Header.IDStorage = 0;
    Header.IDOrgs = 0;
    Header.DateDoc = 0;
    Header.DateEnd = 0;
    Header.DaysEnd = 0;
    FDocIschanged = 0;
    return true;
}

TOfferLine &TCommercialOffer::AppendLine()
{
    // Adding alone does not raise the counter; that happens in Store after filling. The returned
    // reference becomes invalid when another line is added or this one is erased.
    Lines.emplace_back();
    Lines.back().IDPRIMARY = FNextPrimary++;
    Current = int(Lines.size()) - 1;
    return Lines.back();
}

void TCommercialOffer::touched()
{
    ++FDocIschanged;
}

void TCommercialOffer::Store(int i)
{
    // An index outside the list throws here, before the counter moves.
    lookup(Lines.at(size_t(i)));
    touched();
}

void TCommercialOffer::DeleteLine(int i)
{
    // The index is not checked, so the caller must pass an existing line.
    Lines.erase(Lines.begin() + i);
    // Deleting the last of three lines while it is current moves Current from 2 to 1; deleting the
    // only line gives -1.
    if (Current >= int(Lines.size()))
        Current = int(Lines.size()) - 1;
    touched();
}

void TCommercialOffer::HeaderChanged()
{
    // Header changes made while no offer is open do not count, so they cannot trigger the question
    // in CloseDoc.
    if (FOpened)
        touched();
}

std::vector<int> TCommercialOffer::VisibleLines() const
{
    // Returns positions in Lines rather than copies, so that Reprice can change the lines
    // themselves. They hold until lines are added or removed.
    std::vector<int> out;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (!FilterMarked || Lines[i].Selected)
            out.push_back(int(i));
    return out;
}

Currency TCommercialOffer::ShowSummary() const
{
    Currency sum;
    if (!FOpened)
        return sum;
    for (int i : VisibleLines()) {
        const TOfferLine &l = Lines[size_t(i)];
        if (l.PRICE.isNull())
            continue;
        TRational q = l.Quantity;
        // The exact quotient is multiplied first and the product rounded to four decimals: 1/3 at
        // price 30 adds 10. The total can therefore differ slightly from the sum of
        // TOfferLine::Summary, which gives 9.999 for that line.
        sum += Currency::fromDouble(zvRoundTo(RationalToDouble(q) * l.PRICE.toCurrency().toDouble(), -4));
    }
    return sum;
}

void TCommercialOffer::ToggleMark(int i)
{
    // Marks are not stored with the offer, so changing them leaves the change counter alone.
    Lines.at(size_t(i)).Selected = !Lines.at(size_t(i)).Selected;
}

void TCommercialOffer::MarkAll(bool on)
{
    // Covers lines hidden by the filter too, as does InvertMarks.
    for (TOfferLine &l : Lines)
        l.Selected = on;
}

void TCommercialOffer::InvertMarks()
{
    for (TOfferLine &l : Lines)
        l.Selected = !l.Selected;
}

// ---------------------------------------------------------------- saving

bool TCommercialOffer::SaveDoc()
{
    if (!FOpened) {
        CreateHintW(kOfferNotOpened);
        return false;
    }
    if (Header.DateDoc == 0) {
        CreateHintW(QStringLiteral("Необходимо указать дату документа!"));
        return false;
    }
    if (Header.IDOrgs == 0) {
        CreateHintW(QStringLiteral("Необходимо указать покупателя!"));
        return false;
    }
    // Must come before the next check: it keeps an unsaved empty offer away from deleteDoc, which
    // needs a stored ID.
    if (FActiveID == 0 && Lines.empty()) {
        CreateHintW(QStringLiteral("Новый документ пуст. Сохранять нечего!"));
        return false;
    }
    if (Lines.empty()) {
        deleteDoc();
        return true;
    }
    // A failure leaves writeDoc as an exception, so the counter is reset and the success message
    // shown only after a commit.
    writeDoc();
    Current = 0;
    FDocIschanged = 0;
    CreateHintI(QStringLiteral("Документ сохранен"));
    return true;
}

void TCommercialOffer::writeDoc()
{
    Variant disabled = Variant::null();
    // An offer already switched off keeps its stored date: disabled on the 3rd and saved again on
    // the 10th, it still holds the 3rd. Saving it as active writes Null, so a later switch-off
    // takes a new date.
    if (!Header.Active)
        disabled = FActiveID != 0 && !FDTDisabled.isNull() ? FDTDisabled : Variant::fromDateTime(Today());
    // Header, deletions and rows share this one transaction, so they are stored together or not at
    // all. The header goes first because the rows need its ID.
    fb::WorkScope work(FDB, true);
    fb::Transaction *tr = work.transaction();
    // "Шапка документа"
    FActiveID = fb::QueryValue(tr, kOfferSaveHeader,
                               {offerIdOrNull(FActiveID), offerIdOrNull(Header.IDStorage), offerIdOrNull(Header.IDOrgs),
                                offerDateOrNull(Header.DateDoc), offerDateOrNull(Header.DateEnd),
                                Header.DaysEnd == 0 ? Variant::null() : Variant(Header.DaysEnd),
                                offerIdOrNull(Header.IDManager), disabled})
                    .toInt64();
    // "Состав документа: удаленные"
    {
        // IDs are gathered first and deleted after the reading loop, so the cursor does not run
        // over rows being removed. With 5, 6 and 7 stored and 5, 7 and a new line in the model,
        // only 6 goes.
        std::vector<qint64> gone;
        fb::Statement q(nullptr, tr);
        q.SetSQL(kOfferStoredRowIds);
        q.SetParam(QStringLiteral("id"), Variant(FActiveID));
        for (q.Execute(); !q.Eof(); q.Next()) {
            const qint64 id = q.Value(QStringLiteral("ID")).toInt64();
            if (std::none_of(Lines.begin(), Lines.end(), [id](const TOfferLine &l) { return l.ID == id; }))
                gone.push_back(id);
        }
        for (qint64 id : gone)
            fb::QueryValue(tr, kOfferDeleteRow, {Variant(id)});
    }
    // "Состав документа: добавленные и измененные"
    fb::Statement read(nullptr, tr);
    // Both statements are set up once and reused for all lines, so each is closed before its next
    // execution.
    read.SetSQL(kOfferSelectRow);
    fb::Statement write(nullptr, tr);
    write.SetSQL(kOfferSaveRow);
    for (TOfferLine &l : Lines) {
        if (l.ID != 0) {
            read.SetParam(QStringLiteral("id"), Variant(l.ID));
            read.Execute();
            // A line with an ID but no stored row, as after a rolled-back save, counts as
            // different and is inserted under that ID.
            bool same = !read.Eof();
            for (const QString &c : kCommercialOfferRowColumns) {
                if (!same)
                    break;
                same = offerSameStored(read.Value(c), l.Column(c));
            }
            // Closed before the skip below, so the statement is free for the next line in either
            // case.
            read.Close();
            if (same)
                continue;
        }
        write.SetParam(QStringLiteral("id"), offerIdOrNull(l.ID));
        write.SetParam(QStringLiteral("id_commercial_offers"), Variant(FActiveID));
        for (const QString &c : kCommercialOfferRowColumns)
            write.SetParam(c, l.Column(c));
        write.Execute();
        // A new line keeps its ID even when a later line fails: the next save inserts it so.
        l.ID = write.Value(QStringLiteral("ID")).toInt64();
        write.Close();
    }
    work.Commit();
    // Taken over only after the commit; a failed save must not leave a switch-off date that was
    // not stored.
    FDTDisabled = disabled;
}

void TCommercialOffer::deleteDoc()
{
    fb::WorkScope work(FDB, true);
    fb::QueryValue(work.transaction(), kOfferDeleteDoc, {Variant(FActiveID)});
    work.Commit();
    // Both resets are needed before Open(0): FActiveID 0 keeps it from looking for the deleted
    // offer, and a closed state keeps it from calling CloseDoc, which would ask about saving while
    // the counter is still above zero. The window is left with a new, empty offer.
    FActiveID = 0;
    FOpened = false;
    Open(0);
}

// ---------------------------------------------------------------- repricing, copying, hand-over

bool TCommercialOffer::Reprice(double Percent, int RoundingType, TRepriceScope Scope)
{
    if (!FOpened) {
        CreateHintW(kOfferNotOpened);
        return false;
    }
    if (Lines.empty()) {
        CreateHintW(QStringLiteral("Документ пуст"));
        return false;
    }
    if (Percent == 0) {
        CreateHintW(QStringLiteral("Укажите ненулевую надбавку либо скидку"));
        return false;
    }
    const int current = Current;
    // The filter narrows the scope further: under it even rsAll reaches only marked lines, and a
    // current line that is hidden stays unchanged.
    for (int i : VisibleLines()) {
        TOfferLine &l = Lines[size_t(i)];
        if ((Scope == rsMarked && !l.Selected) || (Scope == rsCurrent && i != current) || l.PRICE.isNull())
            continue;
        // The old price is first rounded to two decimals, then changed: 10.458 plus 10 percent is
        // 10.46 × 1.1 = 11.506, before the chosen money rounding. A negative percentage is a
        // discount, so -10 multiplies by 0.9.
        const Currency old = zvRoundToCurrency(l.PRICE.toCurrency(), -2);
        l.PRICE = GetRoundingMoney(Currency::fromDouble(old.toDouble() * (1 + Percent / 100)), RoundingType, true);
        Store(i);
    }
    Current = current;
    CreateHintI(QStringLiteral("Переоценка проведена"));
    return true;
}

bool TCommercialOffer::CanCopy() const
{
    if (!FOpened) {
        CreateHintW(QStringLiteral("Документ не открыт!"));
        return false;
    }
    if (Lines.empty()) {
        CreateHintW(QStringLiteral("Документ пуст!"));
        return false;
    }
    // Unsaved edits block copying, so a copy matches what is stored for the source offer.
    if (FDocIschanged > 0) {
        CreateHintW(QStringLiteral("Необходимо сначала сохранить документ!"));
        return false;
    }
    return true;
}

// Unlike CanCopy, does not refuse an offer without lines.
bool TCommercialOffer::CanPrint() const
{
    if (!FOpened) {
        CreateHintW(kOfferNotOpened);
        return false;
    }
    if (FDocIschanged > 0) {
        CreateHintW(QStringLiteral("Необходимо сначала сохранить документ"));
        return false;
    }
    return true;
}

bool TCommercialOffer::CopyTo(TCommercialOffer &Dest) const
{
    if (!CanCopy())
        return false;
    // A target that is already open keeps its lines, and the copied ones are added after them.
    if (!Dest.IsOpened())
        Dest.Open(0);
    // Only one form of the period is passed on, and the number of days goes first: with 30 days
    // and an end date both set, just the 30 is copied.
    if (Header.DaysEnd != 0)
        Dest.Header.DaysEnd = Header.DaysEnd;
    else if (Header.DateEnd != 0)
        Dest.Header.DateEnd = Header.DateEnd;
    Dest.Header.IDOrgs = Header.IDOrgs;
    Dest.Header.IDManager = Header.IDManager;
    Dest.HeaderChanged();
    for (const TOfferLine &src : Lines) {
        TOfferLine &l = Dest.AppendLine();
        // The assignment below overwrites the whole line, so the number given by the target is
        // saved and put back; the source's number could repeat one in the target.
        const qint64 primary = l.IDPRIMARY;
        l = src;
        l.IDPRIMARY = primary;
        // Without its stored ID the line is inserted as a new row when the target is saved;
        // otherwise that save would take over the source's row.
        l.ID = 0;
        l.Selected = false;
        // The register is asked again with the target's own document date, since the date is not
        // copied. AppendLine has just made this line current.
        Dest.Store(Dest.Current);
    }
    Dest.Current = Dest.Lines.empty() ? -1 : 0;
    CreateHintI(QStringLiteral("Операция клонирования завершена"));
    return true;
}

void TCommercialOffer::AddRowFromGRLS(const QString &pName, const QString &pForm, bool NewRow,
                                      const QString &pNameProducer, const QString &pNameCountry,
                                      const QString &pAddressProducer, const QString &pMNN, const QString &pRegNumber)
{
    if (!FOpened)
        throw Exception(kOfferTableNotOpened);
    // Without a current line there is nothing to fill, so one is added even when NewRow is false.
    if (NewRow || Current < 0)
        AppendLine();
    TOfferLine &l = Lines[size_t(Current)];
    // On an existing line these fill only the gaps; texts already there win over the ones passed
    // in.
    offerFillEmpty(l.NAME, pName);
    offerFillEmpty(l.FORM, pForm);
    offerFillEmpty(l.NAME_PRODUCER, pNameProducer);
    offerFillEmpty(l.ADDRESS_PRODUCER, pAddressProducer);
    offerFillEmpty(l.NAME_COUNTRY, pNameCountry);
    offerFillEmpty(l.MNN, pMNN);
    offerFillEmpty(l.REG_NUMBER, pRegNumber);
    offerFillEmpty(l.UNITS, QStringLiteral("уп."));
    // 10 is only a default; a rate already set, even 0, stays.
    if (l.NDS.isNull())
        l.NDS = Variant(10);
    Store(Current);
    CreateHintI(QStringLiteral("Товар из справочника ЛС добавлен в коммерческое предложение"));
}

void TCommercialOffer::SetRowFromProducerReestr(bool NewRow, const QString &pBarcode)
{
    if (!FOpened)
        throw Exception(kOfferTableNotOpened);
    // Worked out before the line is added, because afterwards there is a current line and the
    // closing message could not tell the two cases apart.
    const bool added = NewRow || Lines.empty() || Current < 0;
    if (added)
        AppendLine();
    // The barcode is replaced even when the line had one, while the lookup in Store fills only
    // texts that are still empty.
    Lines[size_t(Current)].BARCODE = pBarcode;
    Store(Current);
    CreateHintI(added ? QStringLiteral("Товар из реестра цен добавлен в коммерческое предложение")
                      : QStringLiteral("Данные из реестра цен добавлены в выбранную строку в коммерческом предложении"));
}

std::vector<std::pair<int, QString>> ReestrSearchLines(const TOfferLine &Line, const TReestrSearchItems &Items)
{
    // Holds pointers to the line's own texts, which live through the call, so only the chosen ones
    // are copied.
    const std::tuple<bool, int, const QString *> items[] = {
        {Items.ByName, 1, &Line.NAME},
        {Items.ByMNN, 3, &Line.MNN},
        {Items.ByProducer, 4, &Line.NAME_PRODUCER},
        {Items.ByRegNumber, 5, &Line.REG_NUMBER},
    };
    std::vector<std::pair<int, QString>> lines;
    for (const auto &[ticked, n, text] : items)
        if (ticked && !text->trimmed().isEmpty())
            lines.emplace_back(n, *text);
    return lines;
}
