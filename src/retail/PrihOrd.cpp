#include "PrihOrd.h"

#include "CustomIniFile.h"
#include "DM.h"
#include "DocNumbering.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"

#include <cmath>

namespace {

const QString kSummText = QStringLiteral("SummText");
const QString kEnterSeparator = QStringLiteral("<ENTERSEPARATOR>");

const char kLoadOrder[] =
    " select id,type_doc,date_doc,number_doc,number_doc_ext,id_orgs,id_storage,nm_org,nm_storage,ext_org,ext_storage,summary,nds,"
    "kcn,kc,kau,time_doc,id_doc_reasons,doc_reason_ext,doc_reason_ext1,comments  from in_payments where id = :ID";
const char kSaveOrder[] =
    "update or insert into in_payments  (id,type_doc,date_doc,number_doc,number_doc_ext,id_orgs,id_storage,nm_org,nm_storage,"
    "ext_org,ext_storage,summary,nds,kcn,kc,kau,time_doc,id_doc_reasons,doc_reason_ext,doc_reason_ext1,comments)  values "
    "(:id,1,:date_doc,:number_doc,:number_doc_ext,:id_orgs,:id_storage,:nm_org,:nm_storage,:ext_org,:ext_storage,:summary,:nds,"
    ":kcn,:kc,:kau,:time_doc,:id_doc_reasons,:doc_reason_ext,:doc_reason_ext1,:comments) matching (ID) returning (ID) ";
const char kOutInvoice[] = "select date_doc,number_doc,number_fact,id_doc_reasons,id_storage,id_orgs,summary_price,summary_nds,"
                           "name_org from out_invoices where id = :id";

Variant prihText(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
Variant prihId(qint64 v) { return v == 0 ? Variant::null() : Variant(v); }
// A text field for a chosen element or the typed text.
Variant prihTyped(qint64 id, const QString &text) { return id != 0 || text.isEmpty() ? Variant::null() : Variant(text); }

} // namespace

TSummTextOptions TSummTextOptions::Read(CustomIniFile *ini)
{
    TSummTextOptions o;
    if (!ini)
        return o;
    o.Punct = ini->ReadBool(kSummText, QStringLiteral("Punct"), true);
    o.Digits = ini->ReadBool(kSummText, QStringLiteral("Digits"), false);
    o.NullKop = ini->ReadBool(kSummText, QStringLiteral("NullKop"), false);
    return o;
}

void TSummTextOptions::Write(CustomIniFile *ini) const
{
    ini->WriteBool(kSummText, QStringLiteral("Punct"), Punct);
    ini->WriteBool(kSummText, QStringLiteral("Digits"), Digits);
    ini->WriteBool(kSummText, QStringLiteral("NullKop"), NullKop);
}

QString PrihOrdSummText(Currency Value, const TSummTextOptions &o)
{
    return MoneyText(Value.toDouble(), o.Punct, o.Digits, o.NullKop, true, 1, QString());
}

void TPrihOrd::Clear()
{
    FThisID = 0;
    Date = 0;
    Number.clear();
    AgentID = StorageID = 0;
    AgentText.clear();
    DopAgent.clear();
    StorageText.clear();
    DopSklad.clear();
    KS.clear();
    KAU.clear();
    KCN.clear();
    Osnov.clear();
    Pril.clear();
    Summa = NDS = Currency();
}

void TPrihOrd::SetThisID(qint64 ID)
{
    const fb::VarArr r = ID == 0 ? fb::VarArr() : DM()->QueryValues(QString::fromLatin1(kLoadOrder), {Variant(ID)});
    Clear();
    if (r.size() < 21 || r[0].isNullOrEmpty())
        return;
    FThisID = r[0].toInt64();
    Date = r[2].isNullOrEmpty() ? 0 : r[2].toDateTime();
    Number = r[3].isNullOrEmpty() ? r[4].toString() : r[3].toString();
    AgentID = r[5].isNullOrEmpty() ? 0 : r[5].toInt64();
    AgentText = AgentID ? DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {r[5]}).toString() : r[7].toString();
    StorageID = r[6].isNullOrEmpty() ? 0 : r[6].toInt64();
    StorageText = StorageID ? DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {r[6]}).toString() : r[8].toString();
    DopAgent = r[9].toString();
    DopSklad = r[10].toString();
    Summa = r[11].isNullOrEmpty() ? Currency() : r[11].toCurrency();
    NDS = r[12].isNullOrEmpty() ? Currency() : r[12].toCurrency();
    KCN = r[13].toString();
    KS = r[14].toString();
    KAU = r[15].toString();
    Osnov = r[18].toString();
    Pril = r[19].toString();
}

void TPrihOrd::New(DateTime Today)
{
    SetThisID(0);
    TMyDBIniFile *ini = DM()->Ini();
    if (ini && ini->PrihOrdNotNum())
        return;
    const QString n = DM()->Numbering().GetNewDocNumber(nullptr, dtInPayment, 0, Today, 0);
    if (!n.isEmpty()) {
        Date = std::floor(Today);
        Number = n;
    }
}

qint64 TPrihOrd::Save(DateTime Now)
{
    const qint64 number = StrToInt64Def(Number.trimmed(), 0);
    // A new order goes with a Null ID, so the generator gives it one (an ID of 0 would make every
    // new order overwrite the same row).
    const Variant id = DM()->ExecSQL(
        QString::fromLatin1(kSaveOrder),
        {prihId(FThisID), Date == 0 ? Variant::null() : Variant::fromDateTime(std::floor(Date)), prihId(number), prihText(Number),
         prihId(AgentID), prihId(StorageID), prihTyped(AgentID, AgentText), prihTyped(StorageID, StorageText), prihText(DopAgent),
         prihText(DopSklad), Variant(Summa), Variant(NDS), prihText(KCN), prihText(KS), prihText(KAU),
         Variant::fromDateTime(Now - std::floor(Now)), Variant::null(), prihText(Osnov), prihText(Pril), Variant::null()});
    SetThisID(id.toInt64());
    return FThisID;
}

void TPrihOrd::FillFromOutInvoice(qint64 ID)
{
    if (ID == 0)
        return;
    FID_INVOICE = ID;
    const fb::VarArr r = DM()->QueryValues(QString::fromLatin1(kOutInvoice), {Variant(ID)});
    if (r.size() < 9)
        return;
    DateNakl = r[0].isNullOrEmpty() ? 0 : r[0].toDateTime();
    NomNakl = r[1].toString();
    StorageID = r[4].isNullOrEmpty() ? 0 : r[4].toInt64();
    StorageText = StorageID ? DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {r[4]}).toString() : QString();
    AgentID = r[5].isNullOrEmpty() ? 0 : r[5].toInt64();
    AgentText = AgentID ? DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {r[5]}).toString() : QString();
    DopAgent = r[8].toString();
    Summa = r[6].isNullOrEmpty() ? Currency() : r[6].toCurrency();
    NDS = r[7].isNullOrEmpty() ? Currency() : r[7].toCurrency();
    if (Osnov.isEmpty()) {
        const QString date = DateNakl == 0 ? QString() : DateToStr(DateNakl);
        Osnov = QStringLiteral("Накладная N ") + r[1].toString() + QStringLiteral(" от ") + date + QLatin1Char('\r') +
                QStringLiteral("Счет-фактура N ") + r[2].toString() + QStringLiteral(" от ") + date;
    }
}

void TPrihOrd::Restore(CustomIniFile *ini)
{
    if (!ini || Section.isEmpty())
        return;
    KS = ini->ReadString(Section, QStringLiteral("ks"), KS);
    KAU = ini->ReadString(Section, QStringLiteral("kau"), KAU);
    KCN = ini->ReadString(Section, QStringLiteral("kcn"), KCN);
    Osnov = ini->ReadString(Section, QStringLiteral("osnov"), QString(Osnov).replace(QStringLiteral("\r\n"), kEnterSeparator))
                .replace(kEnterSeparator, QStringLiteral("\r\n"));
}

void TPrihOrd::SaveTexts(CustomIniFile *ini) const
{
    if (!ini || Section.isEmpty())
        return;
    ini->WriteString(Section, QStringLiteral("ks"), KS);
    ini->WriteString(Section, QStringLiteral("kau"), KAU);
    ini->WriteString(Section, QStringLiteral("kcn"), KCN);
    ini->WriteString(Section, QStringLiteral("osnov"), QString(Osnov).replace(QStringLiteral("\r\n"), kEnterSeparator));
}

QString GetDocOutInvoicesStatement(bool MinDate, bool MaxDate, qint64 StorageID)
{
    QStringList l;
    // Outgoing invoices keep the typed buyer in NAME_ORG and their total in SUMMARY_PRICE.
    l << QStringLiteral("Select ID,DATE_DOC,NUMBER_DOC,ID_STORAGE,ID_DOC_REASONS,(select name from doc_reasons where id = "
                        "a.id_doc_reasons) as NAME_DOC_REASONS,ID_ORGS,coalesce((select name from orgs where id = a.id_orgs),'') "
                        "|| iif(NAME_ORG is not NULL,' : ' || NAME_ORG, '') as NAME_ORG,"
                        "coalesce((select name from orgs where id = a.id_storage),'') as NAME_STORAGE,SUMMARY_PRICE as SUMMARY,"
                        "(select count(*) from OUT_INVOICES_ROWS where ID_OUT_INVOICES = a.id)  as ROWS_COUNT"
                        " from OUT_INVOICES A where 1=1");
    if (MinDate)
        l << QStringLiteral("AND DATE_DOC>= :MIN_DATE");
    if (MaxDate)
        l << QStringLiteral("AND DATE_DOC<= :MAX_DATE");
    if (StorageID != 0)
        l << QStringLiteral("and ID_Storage = ") + QString::number(StorageID);
    return l.join(QLatin1Char('\n'));
}
