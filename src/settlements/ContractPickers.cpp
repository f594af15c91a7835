#include "ContractPickers.h"

#include "Formatting.h"
#include "LedgerBooks.h"

#include <cmath>

namespace {

// The money edits of a service: column and control.
const std::pair<const char *, const char *> kServiceMoney[] = {
    {"PRICE", "EditPrice"},
    {"PRICE_MIN", "EditPriceMin"},
    {"PERFORMER_PRICE", "EditPerformerPrice"},
    {"PERFORMER_SUMMARY", "EditPerformerSummary"},
    {"PERFORMER_PERCENT", "EditPerformerPercent"},
};

// A time value of a template (Null: the box unticked) as the check box and the edit show it.
void ShowTime(TRefCard &card, const Variant &v, const char *check, const char *edit)
{
    card.Values.insert(QString::fromLatin1(check), Variant(!v.isNullOrEmpty()));
    const double t = v.isNullOrEmpty() ? 0.0 : v.toDateTime();
    card.Values.insert(QString::fromLatin1(edit), Variant::fromDateTime(t - std::floor(t)));
}

Variant TimeOf(const TCardValues &v, const char *check, const char *edit)
{
    if (!v.value(QString::fromLatin1(check)).toBool())
        return Variant::null();
    const Variant t = v.value(QString::fromLatin1(edit));
    const double d = t.isNullOrEmpty() ? 0.0 : t.toDateTime();
    return Variant::fromDateTime(d - std::floor(d));
}

} // namespace

QString Tp2RefElementOutOrgsContractTypes::SQLText() const
{
    return QStringLiteral("select a.*,(select name from OUT_ORGS_CONTRACT_TYPES_GR where id = a.ID_OUT_ORGS_CONTRACT_TYPES_GR) as "
                          "name_OUT_ORGS_CONTRACT_TYPES_GR from  ")
           + TableName() + QStringLiteral(" a");
}

QString Tp2RefElementOutOrgsContractTypes::SQLTextDetail() const
{
    return QStringLiteral("select a.*,b.name as name from ") + TableNameDetail()
           + QStringLiteral(" a left join service_jobs b on  a.id_service_jobs = b.id  where a.id_out_orgs_contract_types=@@id_master%0@");
}

const TCardFields &Tp2RefElementOutOrgsContractTypes::CardFields() const
{
    static const TCardFields fields{
        CardField("NAME", "EditName", TCardKind::TextTyped, true),
        CardField("ID", "EditID", TCardKind::Text),
        CardField("ID_OUT_ORGS_CONTRACT_TYPES_GR", "EditGroup", TCardKind::Ref),
        CardField("DAYS", "EditDaysEnd", TCardKind::IntNullZero),
        CardField("VISITORS_COUNT", "EditVisitorsCount", TCardKind::IntNullZero),
        CardField("ISCOMMON", "EditIsCommon", TCardKind::Flag),
        CardField("ISDISABLED", "EditEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

const TCardFields &Tp2RefElementOutOrgsContractTypes::SpecRowCardFields()
{
    static const TCardFields fields{
        CardField("ID_SERVICE_JOBS", "EditServiceJob", TCardKind::Ref),
        CardField("QUANTITY", "EditQuantity", TCardKind::IntNullZero),
    };
    return fields;
}

Variant Tp2RefElementOutOrgsContractTypes::MaxSleepDaysValue(const QString &Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? Variant(n) : Variant::null();
}

Variant Tp2RefElementOutOrgsContractTypes::SpecPriceValue(const QString &Text)
{
    Currency c;
    if (!Text.trimmed().isEmpty() && TryStrToCurr(Text.trimmed(), c))
        return Variant(c);
    return Variant(Currency());
}

void Tp2RefElementOutOrgsContractTypes::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    TRefCard card = MakeRefCard(CardFields(), *this);
    card.Values.insert(QStringLiteral("EditSummary"), Variant(LedgerMoneyText(GetValue(QStringLiteral("SUMMARY")))));
    const Variant sleep = GetValue(QStringLiteral("MAX_SLEEP_DAYS"));
    card.Values.insert(QStringLiteral("EditMaxSleepDays"), Variant(sleep.isNullOrEmpty() ? QString() : QString::number(sleep.toInt64())));
    ShowTime(card, GetValue(QStringLiteral("TIME_START")), "CheckStartTime", "EditStartTime");
    ShowTime(card, GetValue(QStringLiteral("TIME_END")), "CheckEndTime", "EditEndTime");
    f->ShowCard(card);
}

void Tp2RefElementOutOrgsContractTypes::OnSetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValues(Form);
    TCardFields all = CardFields();
    for (const char *c : {"EditSummary", "EditMaxSleepDays", "CheckStartTime", "EditStartTime", "CheckEndTime", "EditEndTime"})
        all.push_back(CardField("", c, TCardKind::Text));
    const TCardValues v = f->ReadCard(all);
    StoreRefCard(CardFields(), v, *this);
    SetValue(QStringLiteral("SUMMARY"), LedgerMoneyValue(v.value(QStringLiteral("EditSummary")).toString()));
    SetValue(QStringLiteral("MAX_SLEEP_DAYS"), MaxSleepDaysValue(v.value(QStringLiteral("EditMaxSleepDays")).toString()));
    SetValue(QStringLiteral("TIME_START"), TimeOf(v, "CheckStartTime", "EditStartTime"));
    SetValue(QStringLiteral("TIME_END"), TimeOf(v, "CheckEndTime", "EditEndTime"));
}

void Tp2RefElementOutOrgsContractTypes::OnGetValuesDetail(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValuesDetail(Form);
    TRefCard card = MakeRefCard(SpecRowCardFields(), *this, true);
    const Variant price = GetValueDetail(QStringLiteral("PRICE"));
    card.Values.insert(QStringLiteral("EditPrice"),
                       Variant(price.isNullOrEmpty() ? QString() : FormatCurr(QStringLiteral("0.00"), price.toCurrency())));
    f->ShowCard(card);
}

void Tp2RefElementOutOrgsContractTypes::OnSetValuesDetail(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValuesDetail(Form);
    TCardFields all = SpecRowCardFields();
    all.push_back(CardField("", "EditPrice", TCardKind::Text));
    const TCardValues v = f->ReadCard(all);
    StoreRefCard(SpecRowCardFields(), v, *this, true);
    SetValueDetail(QStringLiteral("PRICE"), SpecPriceValue(v.value(QStringLiteral("EditPrice")).toString()));
}

const TCardFields &Tp2RefElementOutOrgsContractTypeGroups::CardFields() const
{
    static const TCardFields fields{
        CardField("NAME", "EditName", TCardKind::TextTyped, true),
        CardField("ID", "EditID", TCardKind::Text),
        CardField("ISDISABLED", "EditEnabled", TCardKind::FlagInverted),
    };
    return fields;
}

// ---- services

QString tp2RefElementServiceJobs::SQLText() const
{
    return QStringLiteral("select a.*,(select name from orgs where id = a.id_performer) as name_performer,"
                          "(select name from service_job_types where id = a.id_service_job_types) as name_service_job_types from ")
           + TableName()
           + QStringLiteral(" a where (@@JobTypeFilter%1=1@) and  (@@JobTypeNameFilter%1=1@) and (@@IsPersonalFilter%1=1@)");
}

QString tp2RefElementServiceJobs::SQLTextDetail() const
{
    return QStringLiteral("select a.*,(select name from orgs where id = a.id_performer) as name_performer,"
                          "(select name from orgs where id = a.id_orgs) as name_org,"
                          "case week_day when 1 then 'Понедельник' when 2 then 'Вторник' when 3 then 'Среда' when 4 then 'Четверг' "
                          "when 5 then 'Пятница' when 6 then 'Суббота' when 7 then 'Воскресенье' end as week_day_name from ")
           + TableNameDetail() + QStringLiteral(" a where a.id_Service_Jobs=@@id_master%0@");
}

const TCardFields &tp2RefElementServiceJobs::CardFields() const
{
    static const TCardFields fields{
        CardField("NAME", "EditName", TCardKind::TextTyped, true),
        CardField("ID", "EditID", TCardKind::Text),
        CardField("ID_SERVICE_JOB_TYPES", "EditServiceJobType", TCardKind::Ref),
        CardField("IS_PERSONAL", "CheckIsPersonal", TCardKind::Flag),
        CardField("ISDISABLED", "CheckIsEnabled", TCardKind::FlagInverted),
        CardField("DATE_CREATED", "EditDateCreated", TCardKind::Date),
        CardField("DATE_CLOSED", "EditDateClosed", TCardKind::Date),
        CardField("ID_PERFORMER", "EditID_PERFORMER", TCardKind::Ref),
    };
    return fields;
}

const TCardFields &tp2RefElementServiceJobs::TemplateCardFields()
{
    static const TCardFields fields{
        CardField("WEEK_DAY", "EditWEEKDAY", TCardKind::ListValue, false, 8),
        CardField("DURATION", "EditDuration", TCardKind::IntNullZero),
        CardField("ID_PERFORMER", "EditID_PERFORMER", TCardKind::Ref),
        CardField("ID_ORGS", "EditID_ORG", TCardKind::Ref),
        CardField("AUTO_JOURNAL", "CheckAutoJournal", TCardKind::Flag),
    };
    return fields;
}

QStringList tp2RefElementServiceJobs::WeekDayItems()
{
    return {QString(), QStringLiteral("Понедельник"), QStringLiteral("Вторник"), QStringLiteral("Среда"), QStringLiteral("Четверг"),
            QStringLiteral("Пятница"), QStringLiteral("Суббота"), QStringLiteral("Воскресенье")};
}

Variant tp2RefElementServiceJobs::MaxDiscountValue(const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return Variant::null();
    Currency c;
    if (!TryStrToCurr(t, c))
        return Variant::null();
    return Variant(c.raw() < 0 ? c : -c);
}

void tp2RefElementServiceJobs::OnGetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValues(Form);
    TRefCard card = MakeRefCard(CardFields(), *this);
    for (const auto &m : kServiceMoney)
        card.Values.insert(QString::fromLatin1(m.second), Variant(LedgerMoneyText(GetValue(QString::fromLatin1(m.first)))));
    const Variant d = GetValue(QStringLiteral("MAX_DISCOUNT_PERCENT"));
    card.Values.insert(QStringLiteral("EditMaxDiscount"),
                       Variant(d.isNullOrEmpty() ? QString() : FormatCurr(QStringLiteral("0.##"), d.toCurrency())));
    f->ShowCard(card);
}

void tp2RefElementServiceJobs::OnSetValues(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValues(Form);
    TCardFields all = CardFields();
    for (const auto &m : kServiceMoney)
        all.push_back(CardField("", m.second, TCardKind::Text));
    all.push_back(CardField("", "EditMaxDiscount", TCardKind::Text));
    const TCardValues v = f->ReadCard(all);
    StoreRefCard(CardFields(), v, *this);
    for (const auto &m : kServiceMoney)
        SetValue(QString::fromLatin1(m.first), LedgerMoneyValue(v.value(QString::fromLatin1(m.second)).toString()));
    SetValue(QStringLiteral("MAX_DISCOUNT_PERCENT"), MaxDiscountValue(v.value(QStringLiteral("EditMaxDiscount")).toString()));
}

void tp2RefElementServiceJobs::OnGetValuesDetail(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnGetValuesDetail(Form);
    TRefCard card = MakeRefCard(TemplateCardFields(), *this, true);
    ShowTime(card, GetValueDetail(QStringLiteral("TIME_START")), "CheckStartTime", "EditStartTime");
    ShowTime(card, GetValueDetail(QStringLiteral("TIME_END")), "CheckEndTime", "EditEndTime");
    f->ShowCard(card);
}

void tp2RefElementServiceJobs::OnSetValuesDetail(QObject *Form)
{
    IRefCardForm *f = RefCardForm(Form);
    if (!f)
        return TRefCardElement::OnSetValuesDetail(Form);
    TCardFields all = TemplateCardFields();
    for (const char *c : {"CheckStartTime", "EditStartTime", "CheckEndTime", "EditEndTime"})
        all.push_back(CardField("", c, TCardKind::Text));
    const TCardValues v = f->ReadCard(all);
    StoreRefCard(TemplateCardFields(), v, *this, true);
    if (DetailAsInteger(QStringLiteral("WEEK_DAY")) <= 0)
        SetValueDetail(QStringLiteral("WEEK_DAY"), Variant::null());
    SetValueDetail(QStringLiteral("TIME_START"), TimeOf(v, "CheckStartTime", "EditStartTime"));
    SetValueDetail(QStringLiteral("TIME_END"), TimeOf(v, "CheckEndTime", "EditEndTime"));
}
