// The receipt of a remote cash desk, saved through this workstation's HTTP JSON service.
#include "CashDocSave.h"

#include "AppIniFile.h"
#include "CashStorage.h"
#include "DataSetLoading.h"
#include "Exceptions.h"
#include "HttpJsonService.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "ReceiptReason.h"
#include "UibHelpers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// A column of the receipt's rows; a packet without it reads as empty.
Variant rowValue(MemDataSet &rows, const char *name)
{
    Field *f = rows.FindField(QString::fromLatin1(name));
    return f ? f->Value() : Variant();
}
qint64 rowId(MemDataSet &rows, const char *name)
{
    const Variant v = rowValue(rows, name);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}
QString rowText(MemDataSet &rows, const char *name)
{
    const Variant v = rowValue(rows, name);
    return v.isNullOrEmpty() ? QString() : v.toString();
}

TCashDocRow receiptRow(MemDataSet &rows)
{
    TCashDocRow r;
    r.Id = rowId(rows, "id");
    r.IdGoods = rowId(rows, "ID_GOODS");
    r.Quantity = rowId(rows, "QUANTITY");
    // A denominator is a positive 32-bit number (none or 0: 1); anything else is refused, never
    // cut to 32 bits.
    const qint64 dnmr = rowId(rows, "QUANTITY_DNMR");
    if (dnmr < 0 || dnmr > std::numeric_limits<qint32>::max())
        throw Exception(BadCashQuantityText());
    r.QuantityDnmr = dnmr == 0 ? 1 : int(dnmr);
    if (Field *price = rows.FindField(QStringLiteral("PRICE")))
        r.Price = price->AsCurrency();
    const Variant discount = rowValue(rows, "DiscountPercent");
    r.DiscountPercent = discount.isNullOrEmpty() ? 0 : discount.toDouble();
    r.IdCards = rowId(rows, "ID_CARDS");
    r.Seria = rowText(rows, "SERIA");
    r.Name = rowText(rows, "NAME");
    r.IdPrimary = rowId(rows, "IDPRIMARY");
    r.IdPrimaryGift = rowId(rows, "IDPRIMARY_GIFT");
    r.MarksSgtin = rowText(rows, "MARKS_SGTIN");
    r.MarksBarcodes = rowText(rows, "MARKS_BARCODES");
    r.CashSection = rowValue(rows, "cash_section");
    r.Comments = rowText(rows, "comments");
    r.IdInPreqRows = rowId(rows, "id_in_preq_rows");
    r.Nds = rowValue(rows, "nds");
    return r;
}

// The receipt's reason: the one the request gives, else the cash desk's preset sale reason of
// its payment kind (PAYTYPE as the window sends it: 1 cash, 2 bank card, 3 non-cash, 4
// certificate; DefaultOsnov "Default", "BN1", "BN", "Sert"), as the window takes it. No preset
// reason leaves 0, refused with the window's text (CheckCashDocReason); a given reason that is not a sale's
// (a transfer's or a return's, or none of the book) is refused here.
qint64 receiptReason(THttpJsonRequest &Request, TMyDBIniFile &ini, qint64 given, int payType)
{
    if (given == 0) {
        static const TCashPayKind kinds[] = {TCashPayKind::Cash, TCashPayKind::Cash, TCashPayKind::BankCard,
                                             TCashPayKind::Cashless, TCashPayKind::Certificate};
        const TCashPayKind kind = payType >= 0 && payType <= 4 ? kinds[payType] : TCashPayKind::Cash;
        // None preset (0): the save refuses the receipt.
        return ReceiptReason(ini, {kind, QString(), 0, false});
    }
    // A reason of sales (or of the cash desk's receipts), not a transfer's nor a return's.
    const Variant type = uib::UIBQueryValueDB(QStringLiteral("select coalesce(invoice_type, 0) from doc_reasons where id = :id "
                                                             "and (is_out = 1 or is_cash_reason = 1)"),
                                              {Variant(given)}, Request.Database());
    if (type.isNullOrEmpty() || type.toInt() == 1 || type.toInt() == 2)
        throw Exception(QStringLiteral("Неверно выбрано основание в накладной!"));
    return given;
}

QString storageName(fb::Database *db, qint64 id)
{
    const Variant name = uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {Variant(id)}, db);
    return name.isNullOrEmpty() ? QStringLiteral("ID=%1").arg(id) : QStringLiteral("«%1»").arg(name.toString());
}

// The storage of a remote receipt: one the cash window would sell from for this user here —
// the storage of the user's card, or this workstation's storage as the window takes it, or one
// of the workstation's additional storages the window may switch to. A receipt that names none
// is of the first of them.
qint64 receiptStorage(THttpJsonRequest &Request, qint64 asked)
{
    fb::Database *db = Request.Database();
    TAppIniFile *app = GetAppIniFile();
    const CashStorageInput input = ReadCashStorageInput(app, db, Request.UserID, false);
    QList<qint64> allowed;
    if (input.UserStorage > 0)
        allowed << input.UserStorage;
    const CashStorageChoice window = ChooseCashStorage(input);
    if (window.Storage > 0 && !allowed.contains(window.Storage))
        allowed << window.Storage;
    if (app)
        for (const QString &part : app->AdvStorages().split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
            const qint64 id = part.trimmed().toLongLong();
            if (id > 0 && !allowed.contains(id))
                allowed << id;
        }
    if (allowed.isEmpty())
        throw Exception(NoStorageText(false));
    if (asked == 0)
        return allowed.first();
    if (!allowed.contains(asked))
        throw Exception(QStringLiteral("Чек склада %1 не сохранен: пользователь продает со склада %2")
                            .arg(storageName(db, asked), storageName(db, allowed.first())));
    return asked;
}

// Every row sells a lot of the receipt's storage whose receipt is posted, as the cash window's
// picker offers them; each refusal names the row. A lot that is none is refused by the save.
void checkReceiptLots(fb::Database *db, const TCashDocInput &in)
{
    for (int i = 0; i < in.Rows.size(); ++i) {
        const TCashDocRow &r = in.Rows[i];
        const fb::VarArr lot = uib::UIBQueryValuesDB(QStringLiteral("select h.id_storage, h.doc_status, g.name from in_invoices_rows l "
                                                                    "join in_invoices h on h.id = l.id_in_invoices "
                                                                    "left join goods g on g.id = l.id_goods where l.id = :id"),
                                                     {Variant(r.Id)}, db);
        if (lot.size() < 3 || (lot[0].isNullOrEmpty() && lot[1].isNullOrEmpty() && lot[2].isNullOrEmpty()))
            continue;
        const QString row = QStringLiteral("Строка %1 чека (%2, партия %3): ")
                                .arg(i + 1)
                                .arg(lot[2].isNullOrEmpty() ? r.Name : lot[2].toString())
                                .arg(r.Id);
        // The row's sum is stored as NUMERIC(18,4): a quantity whose sum could not be stored is
        // no quantity a cash window rings up.
        const long double sum = (long double)r.Price.toDouble() * (long double)r.Quantity / (r.QuantityDnmr == 0 ? 1 : r.QuantityDnmr);
        if (!(std::fabs((double)sum) < 1e14))
            throw Exception(row + QStringLiteral("количество %1 вне допустимого (сумма строки не умещается в документе)").arg(r.Quantity));
        if (lot[0].isNullOrEmpty() || lot[0].toInt64() != in.Storage)
            throw Exception(row + QStringLiteral("партия не на складе чека %1").arg(storageName(db, in.Storage)));
        if (!lot[1].isNullOrEmpty() && lot[1].toInt() == 0)
            throw Exception(row + QStringLiteral("приходная накладная партии не проведена (черновик)"));
    }
}

} // namespace

QString SaveCashDocService(THttpJsonRequest &Request)
{
    const QString packet = Request.Text(QStringLiteral("DataSet"));
    if (packet.isEmpty())
        throw Exception(QStringLiteral("Не найден тэг \"DataSet\""));
    MemDataSet rows;
    try {
        Base64ToDataSet(packet, &rows);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка распаковки таблицы: ") + e.message());
    }
    if (!rows.Active())
        throw Exception(QStringLiteral("Таблица с данными по чеку не открыта"));
    if (rows.IsEmpty())
        throw Exception(QStringLiteral("Таблица с данными по чеку пуста"));

    // The receipt is recorded for the user who logged in on this call, never for a name the
    // request merely gives.
    const qint64 asked = Request.Int64(QStringLiteral("ID_DB_USER"));
    if (asked != 0 && asked != Request.UserID)
        throw Exception(QStringLiteral("Пользователь запроса не совпадает с пользователем входа"));

    TCashDocInput in;
    in.DocReason = Request.Int64(QStringLiteral("DOCREASON"));
    in.Storage = receiptStorage(Request, Request.Int64(QStringLiteral("STORAGE")));
    in.IdOrgTo = Request.Int64(QStringLiteral("ID_ORG_TO"));
    in.NameOrgTo = Request.Text(QStringLiteral("NAME_ORG_TO"));
    in.MarginPercent = Request.Real(QStringLiteral("MARGINPERCENT"));
    in.MarginWithSummary = Request.Real(QStringLiteral("MARGINWITHSUMMARY"));
    in.Summary = Request.Real(QStringLiteral("SUMMARY"));
    in.PayType = Request.Int(QStringLiteral("PAYTYPE"));
    // The cash desk's payment kinds: 1 cash, 2 bank card, 3 non-cash, 4 certificate (0: none
    // checked, as cash).
    if (in.PayType < 0 || in.PayType > 4)
        throw Exception(QStringLiteral("Неизвестный вид оплаты чека (PAYTYPE): %1").arg(Request.Text(QStringLiteral("PAYTYPE"))));
    in.ClientType = Request.Int(QStringLiteral("CLIENTTYPE"));
    in.EgaisSign = Request.Text(QStringLiteral("EGAISSIGN"));
    in.EgaisURL = Request.Text(QStringLiteral("EGAISURL"));
    in.EgaisChequeData = Request.Text(QStringLiteral("EGAISCHEQUEDATA"));
    in.AddInfo = Request.Text(QStringLiteral("ADDINFO"));
    in.InfoPreq = Request.Text(QStringLiteral("INFOPREQ"));
    in.EMail = Request.Text(QStringLiteral("EMAIL"));
    in.CashSerialNumber = Request.Text(QStringLiteral("CASHSERIALNUMBER"));
    in.CashSession = Request.Text(QStringLiteral("CASHSESSION"));
    in.CashNumberDoc = Request.Int(QStringLiteral("CASHNUMBERDOC"));
    in.IdDbUser = Request.UserID;
    in.DscCpTIdGenerated = Request.Int64(QStringLiteral("DSC_CP_T_ID_GENERATED"));
    in.DscCpGuidGenerated = Request.Text(QStringLiteral("DSC_CP_GUID_GENERATED"));
    in.DscCpIdUsed = Request.Int64(QStringLiteral("DSC_CP_ID_USED"));
    in.ReceptSeria = Request.Text(QStringLiteral("RECEPT_SERIA"));
    in.ReceptNumber = Request.Text(QStringLiteral("RECEPT_NUMBER"));
    in.ReceptDate = Request.Date(QStringLiteral("RECEPT_DATE"));
    {
        // This database's own rules of the save, read on the request's attachment.
        TMyDBIniFile ini(Request.Database());
        in.CannotMinusOstat = ini.CannotMinusOstat();
        in.EgaisRTL = ini.EgaisRTL();
        in.RecountGoodsPrices = ini.CenaCheckAfterSaveDoc();
        in.DocReason = receiptReason(Request, ini, in.DocReason, in.PayType);
    }
    CheckCashDocReason(in);
    for (rows.First(); !rows.Eof(); rows.Next())
        in.Rows << receiptRow(rows);
    // A remote desk's row always names its lot: a row without one would be stored with no stock
    // change, past the balance rules the lots are checked by.
    for (const TCashDocRow &r : in.Rows)
        if (r.Id == 0)
            throw Exception(QStringLiteral("Удалите из чека строки без карточки товара!"));
    checkReceiptLots(Request.Database(), in);

    const TCashDocResult saved = SaveCashDoc(in);
    THttpJsonAnswer answer;
    answer.Add(QStringLiteral("ID_INVOICE"), QString::number(saved.NewID), false);
    if (saved.PartialBalance)
        answer.Add(QStringLiteral("PARTIALBALANCE"), QStringLiteral("True"), false);
    return answer.Text();
}
