#include "InventoryInvoices.h"

#include "DM.h"
#include "Field.h"
#include "Formatting.h"
#include "InInvoiceDocument.h"
#include "InInvoiceSaver.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceSaver.h"
#include "Rational.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

namespace {

const QString kSheetCaption = QStringLiteral("Инвентарная ведомость");
const QString kNoSheet = QStringLiteral("Не указана инвентарная ведомость");
const QString kApplied = QStringLiteral("Накладные по этой ведомости уже оформлены: ");
const QString kNothing = QStringLiteral("В ведомости нет ни недостач, ни излишков: накладные не нужны");
// The refusal without a reason names the setting and where it is set.
QString noReason(const char *kind)
{
    const QString setting = QStringLiteral("Основание для %1 накладных по результатам инвентаризации").arg(QString::fromUtf8(kind));
    return QStringLiteral("Не указано ") + setting.left(1).toLower() + setting.mid(1)
           + QStringLiteral(": укажите его в Установки → Документы → Инвентаризация → \"") + setting + QStringLiteral("\"");
}
const QString kOutRefused = QStringLiteral("Расходная накладная недостач не сохранена: ");
const QString kInRefused = QStringLiteral("Приходная накладная излишков не сохранена: ");

// The sheet's rows whose counted balance differs from the book one.
const QString kRows = QStringLiteral(
    "select r.id_in_invoices_rows, r.id_goods, r.name, r.seria, r.shelf_life, r.barcode, r.id_producers,\n"
    "  r.price, r.nds, r.price_in, r.nds_in, r.place_cap,\n"
    "  r.balance, r.balance_dnmr, r.balance_real, r.balance_real_dnmr\n"
    "from inventories_rows r\n"
    "where r.id_inventories = :id and r.balance_real is not null and r.id_goods is not null\n"
    "order by r.id");

// The invoices linked to a sheet, outgoing first, each with its number and date.
const QString kLinked = QStringLiteral(
    "select 0, o.number_doc, o.date_doc from inventories_invoices l join out_invoices o on o.id = l.id_out_invoices\n"
    "  where l.id_inventories = :id\n"
    "union all\n"
    "select 1, i.number_doc, i.date_doc from inventories_invoices l join in_invoices i on i.id = l.id_in_invoices\n"
    "  where l.id_inventories = :id");

TRational rational(const Field *num, const Field *den)
{
    if (num->IsNull())
        return RationalInit(0);
    return MakeRational(num->AsLargeInt(), den->IsNull() ? 1 : den->AsInteger());
}

} // namespace

TInventoryInvoices::TInventoryInvoices(TDM *dm, qint64 sheet) : FDM(dm), FSheet(sheet)
{
    SaveOut = [](OutInvoiceDocument &d) { return OutInvoiceSaver(d).SaveInvoice(); };
    SaveIn = [](InInvoiceDocument &d) { return InInvoiceSaver(d).Save(); };
}

TInventoryInvoices::~TInventoryInvoices() = default;

QString TInventoryInvoices::AppliedInvoices(TDM *dm, qint64 sheet)
{
    MemDataSet linked;
    uib::UIBReadQueryDB(&linked, kLinked, {Variant(sheet)}, dm->GetDB());
    QStringList names;
    for (linked.First(); !linked.Eof(); linked.Next()) {
        const bool incoming = linked.Fields(0)->AsInteger() == 1;
        names << (incoming ? QStringLiteral("приходная накладная № ") : QStringLiteral("расходная накладная № "))
                     + linked.Fields(1)->AsString() + QStringLiteral(" от ")
                     + FormatDateTime(QStringLiteral("dd.mm.yyyy"), linked.Fields(2)->AsDateTime());
    }
    return names.join(QStringLiteral(", "));
}

qint64 TInventoryInvoices::reasonOf(const QString &setting) const
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return 0;
    bool isId = false;
    const qint64 id = text.toLongLong(&isId);
    const Variant found =
        isId ? uib::UIBQueryValueDB(QStringLiteral("select id from doc_reasons where id = :id"), {Variant(id)}, FDM->GetDB())
             : uib::UIBQueryValueDB(QStringLiteral("select first 1 id from doc_reasons where code = :code order by id"),
                                    {Variant(text)}, FDM->GetDB());
    return found.isNullOrEmpty() ? 0 : found.toInt64();
}

bool TInventoryInvoices::refuse(const QString &text)
{
    MSGResult = text;
    if (!NoDialog)
        CreateHintW(text, kSheetCaption);
    return false;
}

QString TInventoryInvoices::Check()
{
    if (FSheet == 0
        || uib::UIBQueryValueDB(QStringLiteral("select id from inventories where id = :id"), {Variant(FSheet)}, FDM->GetDB())
               .isNullOrEmpty())
        return kNoSheet;
    const QString applied = AppliedInvoices(FDM, FSheet);
    if (!applied.isEmpty())
        return kApplied + applied;
    MemDataSet rows;
    uib::UIBReadQueryDB(&rows, kRows, {Variant(FSheet)}, FDM->GetDB());
    bool shortage = false, surplus = false;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const TRational book = rational(rows.FieldByName(QStringLiteral("BALANCE")), rows.FieldByName(QStringLiteral("BALANCE_DNMR")));
        const TRational real =
            rational(rows.FieldByName(QStringLiteral("BALANCE_REAL")), rows.FieldByName(QStringLiteral("BALANCE_REAL_DNMR")));
        const bool lot = !rows.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->IsNull();
        shortage = shortage || (lot && real < book);
        surplus = surplus || real > book;
    }
    if (!shortage && !surplus)
        return kNothing;
    if (shortage && reasonOf(FDM->Ini()->InventarrsOsnov()) == 0)
        return noReason("расходных");
    if (surplus && reasonOf(FDM->Ini()->InventarPROsnov()) == 0)
        return noReason("приходных");
    return QString();
}

bool TInventoryInvoices::Run()
{
    MSGResult.clear();
    OutID = InID = 0;
    const QString refusal = Check();
    if (!refusal.isEmpty())
        return refuse(refusal);

    const fb::VarArr head = uib::UIBQueryValuesDB(QStringLiteral("select id_storage, date_doc from inventories where id = :id"),
                                                  {Variant(FSheet)}, FDM->GetDB());
    const qint64 storage = head[0].isNullOrEmpty() ? 0 : head[0].toInt64();
    const DateTime date = head[1].isNullOrEmpty() ? std::floor(dt::Now()) : head[1].toDateTime();
    const bool purchasePrice = FDM->Ini()->InventarZakupINPR();

    MemDataSet rows;
    uib::UIBReadQueryDB(&rows, kRows, {Variant(FSheet)}, FDM->GetDB());
    auto f = [&rows](const char *name) { return rows.FieldByName(QLatin1String(name)); };

    OutInvoiceDocument out(FDM);
    out.NoDialog = true;
    InInvoiceDocument in(FDM);
    in.NoDialog = true;
    bool outOpen = false, inOpen = false;

    for (rows.First(); !rows.Eof(); rows.Next()) {
        const TRational book = rational(f("BALANCE"), f("BALANCE_DNMR"));
        const TRational real = rational(f("BALANCE_REAL"), f("BALANCE_REAL_DNMR"));
        if (real < book && !f("ID_IN_INVOICES_ROWS")->IsNull()) {
            if (!outOpen) {
                out.IDStorage = storage;
                out.IDDocReason = reasonOf(FDM->Ini()->InventarrsOsnov());
                if (!out.NewInvoice())
                    return refuse(kOutRefused + out.MSGResult);
                out.DateDoc = date;
                out.IDOrg = storage;
                out.OnOrgChosen();
                out.IDDocReason = reasonOf(FDM->Ini()->InventarrsOsnov());
                outOpen = true;
            }
            out.AddRow(f("ID_IN_INVOICES_ROWS")->AsLargeInt(), book - real);
        } else if (real > book) {
            if (!inOpen) {
                in.IDStorage = storage;
                in.IDDocReason = reasonOf(FDM->Ini()->InventarPROsnov());
                if (!in.NewInvoice())
                    return refuse(kInRefused + in.MSGResult);
                in.DateDoc = date;
                in.IDOrg = storage;
                in.SetIDDocReason(reasonOf(FDM->Ini()->InventarPROsnov()));
                inOpen = true;
            }
            const TRational q = real - book;
            const Variant priceOut = f("PRICE")->Value();
            const Variant priceIn = purchasePrice && !f("PRICE_IN")->IsNull() ? f("PRICE_IN")->Value() : priceOut;
            MemDataSet &t = in.TaThis;
            t.Append();
            auto set = [&t](const char *name, const Variant &v) {
                if (!v.isNullOrEmpty())
                    t.FieldByName(QLatin1String(name))->SetValue(v);
            };
            set("ID_GOODS", f("ID_GOODS")->Value());
            set("NAME", f("NAME")->Value());
            t.FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(q.Numerator);
            t.FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetValue(RationalDenominatorToVar(q));
            set("SERIA", f("SERIA")->Value());
            set("SHELF_LIFE", f("SHELF_LIFE")->Value());
            set("BarCode", f("BARCODE")->Value());
            set("ID_PRODUCERS", f("ID_PRODUCERS")->Value());
            set("PLACE_CAP", f("PLACE_CAP")->Value());
            set("NDS", purchasePrice && !f("NDS_IN")->IsNull() ? f("NDS_IN")->Value() : f("NDS")->Value());
            set("NDS_OUT", f("NDS")->Value());
            set("PRICE", priceIn);
            set("PRICE_OUT", priceOut);
            t.Post();
        }
    }

    if (outOpen) {
        out.SetDocIsChanged(true);
        if (!SaveOut(out) || out.ActiveID() == 0)
            return refuse(kOutRefused + out.MSGResult);
        OutID = out.ActiveID();
    }
    if (inOpen) {
        in.SetDocIsChanged(true);
        if (!SaveIn(in) || in.ActiveID() == 0) {
            const QString why = in.MSGResult;
            if (OutID != 0) {
                OutInvoiceSaver(out).Delete();
                OutID = 0;
            }
            return refuse(kInRefused + why);
        }
        InID = in.ActiveID();
    }
    const QString link = QStringLiteral("insert into inventories_invoices (id_inventories, id_in_invoices, id_out_invoices) "
                                        "values (:sheet, :inv_in, :inv_out)");
    if (OutID != 0)
        uib::UIBExecSQLDB(link, {Variant(FSheet), Variant::null(), Variant(OutID)}, FDM->GetDB(), true);
    if (InID != 0)
        uib::UIBExecSQLDB(link, {Variant(FSheet), Variant(InID), Variant::null()}, FDM->GetDB(), true);
    out.CloseInvoice(true);
    in.CloseInvoice(true);
    return true;
}
