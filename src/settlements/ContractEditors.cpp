/*
 * Holds the data and rules behind two contract editors, one for contracts with clients and one for
 * contracts with suppliers, and creates the automatic contacts of a client contract. Both load
 * their common columns through LoadRow, and both Accept methods check the date, run Check, call
 * Save and turn an exception into a hint and a result of 0. ContractID is 0 until a contract is
 * loaded or saved; Save then keeps the returned id, so the next save updates the same row. For
 * client contracts Accept goes on to CreateContractAutoContacts, which reads the contract back
 * from the database and so must come after Save.
 */
#include "ContractEditors.h"

#include "DM.h"
#include "RefLookups.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <cmath>
#include <memory>

namespace {

// The editors keep "not set" as 0 or an empty text, while the tables keep it as null. These
// helpers convert on the way out, and Id, Date, Int, Money and Str convert back on the way in.
Variant IdOrNull(qint64 id) { return id != 0 ? Variant(id) : Variant::null(); }
// Drops the time of day as well, so contract dates are stored as whole days.
Variant DateOrNull(DateTime d) { return d != 0 ? Variant::fromDateTime(dt::DateOf(d)) : Variant::null(); }
Variant IntOrNull(int v) { return v != 0 ? Variant(qint32(v)) : Variant::null(); }
// The stored text is the trimmed one, and a text of blanks alone becomes null.
Variant TextOrNull(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Variant::null() : Variant(t);
}
// Here a zero is a value of its own: a discount of 0 is stored as 0, and only an absent one as
// null.
Variant MoneyOrNull(const std::optional<Currency> &v) { return v ? Variant(*v) : Variant::null(); }

qint64 Id(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }
DateTime Date(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toDateTime(); }
int Int(const Variant &v) { return v.isNullOrEmpty() ? 0 : int(v.toInt64()); }
Currency Money(const Variant &v) { return v.isNullOrEmpty() ? Currency() : v.toCurrency(); }
QString Str(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// A stored state-marking code as a list index; a code outside the list warns and leaves the
// empty item.
int MdlpIndex(const Variant &v, const QStringList &names, const char *control)
{
    // Index 0 is the empty item, so code n means names[n-1] and a code equal to the size is still
    // valid. With the eight contract types, 8 is the last name, while 9 warns and becomes 0, which
    // a later Save writes as null.
    const int code = Int(v);
    if (code < 0 || code > names.size()) {
        CreateHintW(QStringLiteral("Индекс списка вне диапазона (%1)").arg(code), QStringLiteral("Установка ") + QLatin1String(control));
        return 0;
    }
    return code;
}

} // namespace

// The database stores the position in this list plus one. A name may be added at the end, but
// inserting or reordering names would change the meaning of codes already stored.
const QStringList &MDLPContractTypeNames()
{
    static const QStringList names{QStringLiteral("Купли продажи"),
                                   QStringLiteral("Комиссия"),
                                   QStringLiteral("Агентский"),
                                   QStringLiteral("Передача на безвозмездной основе"),
                                   QStringLiteral("Возврат контрактному производителю"),
                                   QStringLiteral("Государственное лекарственное обеспечение"),
                                   QStringLiteral("Договор консигнации"),
                                   QStringLiteral("Собственные стредства")};
    return names;
}

// Stored by position plus one as well, so the five names have the codes 1 to 5 and their order
// must stay.
const QStringList &MDLPSourceTypeNames()
{
    static const QStringList names{QStringLiteral("Собственные средства"), QStringLiteral("Средства федерального бюджета"),
                                   QStringLiteral("Средства регионального бюджета"),
                                   QStringLiteral("Средства бюджетов внебюджетных фондов"),
                                   QStringLiteral("Смешанные средства бюджетов")};
    return names;
}

// An account with the comment "Main" and the number "123" reads "Main : 123"; without a comment
// only the number is shown. An id of 0 gives an empty text without a query.
QString OrgAccountText(qint64 accountId)
{
    if (accountId == 0)
        return QString();
    const QString comments = Str(DM()->QueryValue(QStringLiteral("select comments from orgs_accounts where id = :id"), {Variant(accountId)}));
    const QString account = Str(DM()->QueryValue(QStringLiteral("select account from orgs_accounts where id = :id"), {Variant(accountId)}));
    return comments.isEmpty() ? account : comments + QStringLiteral(" : ") + account;
}

// ---------------------------------------------------------------------------------------------

struct TContractEditorBase::Row
{
    // values[i] belongs to names[i]; LoadRow keeps the two in step by building the select list
    // from names.
    fb::VarArr values;
    QStringList names;
    Variant operator[](const char *name) const
    {
        // The match is case-sensitive, so ask for a column exactly as it was written in the list.
        // An unknown name gives null, which the readers above turn into 0 or an empty text; a
        // misspelt name therefore raises no error.
        const int i = names.indexOf(QLatin1String(name));
        return i >= 0 && i < int(values.size()) ? values[size_t(i)] : Variant::null();
    }
};

// Change the account through this setter, since it also renews the text shown for it; setting the
// field alone would leave the old account's text.
void TContractEditorBase::SetIDOrgAccount(qint64 id)
{
    FIDOrgAccount = id;
    AccountText = OrgAccountText(id);
}

void TContractEditorBase::SetIDOrgAccountStorage(qint64 id)
{
    FIDOrgAccountStorage = id;
    AccountStorageText = OrgAccountText(id);
}

// Reads the columns common to both contract tables plus the caller's extra ones and fills the
// shared fields. The row is handed back, or null if there is none, so the caller can take the
// rest. date_doc and pay_deadline are selected here but left to the caller, because in the client
// editor setting the date also changes the deadline.
std::unique_ptr<TContractEditorBase::Row> TContractEditorBase::LoadRow(const char *table, qint64 id, const QStringList &extra)
{
    ContractID = id;
    auto r = std::make_unique<Row>();
    r->names = QStringList{QStringLiteral("date_doc"), QStringLiteral("number_doc"), QStringLiteral("date_start"), QStringLiteral("date_end"),
                           QStringLiteral("days_end"), QStringLiteral("summary"), QStringLiteral("discount"), QStringLiteral("comments"),
                           QStringLiteral("id_storage"), QStringLiteral("pay_deadline"), QStringLiteral("id_orgs_accounts"),
                           QStringLiteral("id_orgs_accounts_storage"), QStringLiteral("mdlp_contract_type"),
                           QStringLiteral("mdlp_source_type"), QStringLiteral("id_public"), QStringLiteral("id_public1")}
               + extra;
    // The table and column names become part of the SQL text, so they must be fixed names from the
    // code; only the id is a parameter.
    r->values = DM()->QueryValues(QStringLiteral("select %1 from %2 where id = :ID").arg(r->names.join(QLatin1Char(',')), QLatin1String(table)),
                                  {Variant(id)});
    if (r->values.empty())
        return nullptr;
    const Row &v = *r;
    NumberDoc = Str(v["number_doc"]);
    DateStart = Date(v["date_start"]);
    DateEnd = Date(v["date_end"]);
    DaysEnd = Int(v["days_end"]);
    Summary = Money(v["summary"]);
    // Keeps null apart from 0, so that saving an untouched contract writes back what was stored.
    Discount = v["discount"].isNullOrEmpty() ? std::nullopt : std::optional<Currency>(v["discount"].toCurrency());
    Comments = Str(v["comments"]);
    IdStorage = Id(v["id_storage"]);
    SetIDOrgAccount(Id(v["id_orgs_accounts"]));
    SetIDOrgAccountStorage(Id(v["id_orgs_accounts_storage"]));
    MdlpContractType = MdlpIndex(v["mdlp_contract_type"], MDLPContractTypeNames(), "EDITMDLP_CONTRACT_TYPE");
    MdlpSourceType = MdlpIndex(v["mdlp_source_type"], MDLPSourceTypeNames(), "EDITMDLP_SOURCE_TYPE");
    IdPublic = Str(v["id_public"]);
    IdPublic1 = Str(v["id_public1"]);
    return r;
}

// ---------------------------------------------------------------------------------------------

TContractOutEditor::TContractOutEditor() { SetDateDoc(dt::Date()); }

// With the flag raised, SetOrg takes the id but does not replace IdManager with the counterparty's
// manager. An id of 0 changes nothing, OrgEnabled included.
void TContractOutEditor::Preset(qint64 orgId, bool orgEditable)
{
    if (orgId == 0)
        return;
    FDisableOrgSetID = true;
    SetOrg(orgId);
    FDisableOrgSetID = false;
    OrgEnabled = orgEditable;
}

// Choosing a client also brings in that client's manager, replacing the one set before. Clearing
// the client keeps the manager.
void TContractOutEditor::SetOrg(qint64 id)
{
    IdOrgs = id;
    if (FDisableOrgSetID || id == 0)
        return;
    IdManager = Id(DM()->QueryValue(QStringLiteral("select id_manager from orgs where id = :id"), {Variant(id)}));
}

// Choosing a type overwrites the term, sum, times and visitor count with the type's own. Clearing
// the type leaves them as they are.
void TContractOutEditor::SetContractType(qint64 id)
{
    IdContractType = id;
    if (FDisableContractTypeSetID || id == 0)
        return;
    const fb::VarArr t = DM()->QueryValues(
        QStringLiteral("select days, summary, time_start, time_end, visitors_count from out_orgs_contract_types where id = :id"), {Variant(id)});
    // The row of the type was not found, so the editor's values stay.
    if (t.size() < 5)
        return;
    // The value is read as a fraction and rounded to whole days: 29.6 gives 30.
    DaysEnd = t[0].isNullOrEmpty() ? 0 : int(std::lround(t[0].toDouble()));
    Summary = Money(t[1]);
    // The flag tells "no time" from midnight, since both have a TimeStart of 0.
    TimeStartOn = !t[2].isNullOrEmpty();
    TimeStart = TimeStartOn ? dt::TimeOf(t[2].toDateTime()) : 0;
    VisitorsCount = Int(t[4]);
    TimeEndOn = !t[3].isNullOrEmpty();
    TimeEnd = TimeEndOn ? dt::TimeOf(t[3].toDateTime()) : 0;
}

// Setting the date also moves the payment deadline: with a setting of 14 days, 10 March gives 24
// March. A setting of -1 means no default, while 0 is a real value that puts the deadline on the
// contract date. Without a data module, or with an empty date, the deadline is left alone.
void TContractOutEditor::SetDateDoc(DateTime d)
{
    DateDoc = d;
    const int days = DM() ? DM()->Ini()->OutOrgsContractsDefaultDaysPayDeadline() : -1;
    if (days != -1 && d != 0)
        PayDeadline = dt::DateOf(d) + days;
}

// A time after midnight switches the flag on. Midnight itself leaves the flag as it was, so it
// counts as a set time only if the flag is already on.
void TContractOutEditor::SetTimeStart(DateTime t)
{
    TimeStart = dt::TimeOf(t);
    if (TimeStart > 0)
        TimeStartOn = true;
}

void TContractOutEditor::SetTimeEnd(DateTime t)
{
    TimeEnd = dt::TimeOf(t);
    if (TimeEnd > 0)
        TimeEndOn = true;
}

void TContractOutEditor::AddNumber() { NumberDoc = DM()->Numbering().GetNewDocNumber(nullptr, dtContractOut, 0, dt::Date(), 0); }

bool TContractOutEditor::Load(qint64 id)
{
    const auto r = LoadRow("out_orgs_contracts", id,
                           {QStringLiteral("visitors_count"), QStringLiteral("id_manager"), QStringLiteral("time_start"),
                            QStringLiteral("time_end"), QStringLiteral("id_out_orgs_contract_types")});
    if (!r)
        return false;
    // The contract date's default deadline is overwritten by the stored one.
    const DateTime deadline = Date((*r)["pay_deadline"]);
    SetDateDoc(Date((*r)["date_doc"]));
    // Accept repeats this date check before saving, because the date may have been changed in the
    // meantime.
    OkEnabled = DM()->RefLookups().Reasons.CheckMinDateDocsEdit(DateDoc, true);
    PayDeadline = deadline;
    VisitorsCount = Int((*r)["visitors_count"]);
    IdManager = Id((*r)["id_manager"]);
    TimeStartOn = !(*r)["time_start"].isNullOrEmpty();
    TimeStart = TimeStartOn ? dt::TimeOf((*r)["time_start"].toDateTime()) : 0;
    TimeEndOn = !(*r)["time_end"].isNullOrEmpty();
    TimeEnd = TimeEndOn ? dt::TimeOf((*r)["time_end"].toDateTime()) : 0;
    // With the flag raised only the id is taken. Otherwise the type's current terms would replace
    // the stored ones just loaded.
    FDisableContractTypeSetID = true;
    SetContractType(Id((*r)["id_out_orgs_contract_types"]));
    FDisableContractTypeSetID = false;
    return true;
}

bool TContractOutEditor::Check() const
{
    if (IdOrgs == 0) {
        CreateHintW(QStringLiteral("Необходимо указать покупателя/клиента"));
        return false;
    }
    if (DateDoc == 0) {
        CreateHintW(QStringLiteral("Необходимо указать дату договора"));
        return false;
    }
    // The two fields are two ways to state the same end. CreateContractAutoContacts uses the end
    // date if there is one and otherwise adds the days to the start.
    if (DateEnd != 0 && DaysEnd != 0) {
        CreateHintW(QStringLiteral("В целях избежания путаницы разрешено указывать либо дату окончания договора, либо срок действия "
                                   "договора в днях, но не одновременно оба параметра"));
        return false;
    }
    return true;
}

qint64 TContractOutEditor::Save()
{
    // The values are matched to the parameters by position, so this list, the columns and the
    // parameters below must keep the same order; note that the source type comes before the
    // contract type. A new contract sends a null id. Summary is written even when it is 0, and a
    // time is written whenever its flag is on, midnight included.
    const fb::VarArr values{IdOrNull(ContractID),
                            IdOrNull(IdOrgs),
                            IdOrNull(FIDOrgAccount),
                            IdOrNull(FIDOrgAccountStorage),
                            DateOrNull(DateDoc),
                            TextOrNull(NumberDoc),
                            TextOrNull(Comments),
                            DateOrNull(DateStart),
                            DateOrNull(DateEnd),
                            IntOrNull(DaysEnd),
                            Variant(Summary),
                            TimeStartOn ? Variant::fromDateTime(TimeStart) : Variant::null(),
                            TimeEndOn ? Variant::fromDateTime(TimeEnd) : Variant::null(),
                            MoneyOrNull(Discount),
                            IdOrNull(IdContractType),
                            IdOrNull(IdManager),
                            IdOrNull(IdStorage),
                            DateOrNull(PayDeadline),
                            IntOrNull(VisitorsCount),
                            IntOrNull(MdlpSourceType),
                            IntOrNull(MdlpContractType),
                            TextOrNull(IdPublic),
                            TextOrNull(IdPublic1)};
    // The contract and the services copied from its type share one transaction, so a failure while
    // copying leaves no contract without its services.
    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(nullptr, true, false));
    tr->StartTransaction();
    qint64 id = 0;
    try {
        id = Id(fb::QueryValue(
            tr.get(),
            QStringLiteral(
                "update or insert into out_orgs_contracts (id,id_orgs,id_orgs_accounts,id_orgs_accounts_storage,date_doc,number_doc,comments,"
                "date_start,date_end,days_end,summary,time_start,time_end,discount,id_out_orgs_contract_types,id_manager,id_storage  ,"
                "pay_deadline,visitors_count,mdlp_source_type,mdlp_contract_type,id_public,id_public1) values  (:id,:id_orgs,"
                ":id_orgs_accounts,:id_orgs_accounts_storage,:date_doc,:number_doc,:comments,:date_start,:date_end,:days_end,:summary,"
                ":time_start, :time_end, :discount,:id_out_orgs_contract_types,:id_manager,:id_storage,:pay_deadline,:visitors_count,"
                ":mdlp_source_type,:mdlp_contract_type,:id_public,:id_public1) matching(ID) returning(ID)"),
            values));
        // A new contract of a typical contract takes its services, in the same transaction.
        if (ContractID == 0 && IdContractType != 0) {
            // ContractID is assigned only after the commit, so a 0 here marks the first save.
            // Saving again, even with another type chosen, does not copy services a second time.
            fb::StatementSet set;
            const auto rows = set.Rows(tr.get(),
                                       QStringLiteral("select id_service_jobs, price, quantity from out_orgs_ctypes_spec_sj"
                                                      " where id_out_orgs_contract_types = :id order by id"),
                                       {Variant(IdContractType)});
            for (const fb::VarArr &row : rows)
                set.Value(tr.get(),
                          QStringLiteral("insert into out_orgs_spec_sj (id_out_orgs_contracts,id_service_jobs,price,quantity) values "
                                         "(:id_out_orgs_contracts,:id_service_jobs,:price,:quantity)"),
                          {Variant(id), row.at(0), row.at(1), row.at(2)});
            set.clear();
        }
        tr->Commit();
    } catch (...) {
        // The transaction may already have ended by the time the error arrives, so it is rolled
        // back only while active. The exception then goes on to Accept, which shows it.
        if (tr->Active())
            tr->Rollback();
        throw;
    }
    // Set after the commit, so that after a failed save a new contract still counts as new and a
    // retry copies the services.
    ContractID = id;
    return id;
}

// A result of 0 means nothing was saved and the user has been told why by a hint or by the date
// check.
qint64 TContractOutEditor::Accept()
{
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(DateDoc, true) || !Check())
        return 0;
    qint64 id = 0;
    try {
        id = Save();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
        return 0;
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
        return 0;
    }
    // Called only once the contract is committed. Errors while creating contacts are shown there
    // and do not undo the save.
    CreateContractAutoContacts(id);
    return id;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The date of the birthday in a year; 29 February is 28 February in a year without it.
DateTime BirthdayIn(int year, int month, int day)
{
    if (month == 2 && day == 29 && !dt::IsLeapYear(year))
        day = 28;
    return dt::EncodeDate(year, month, day);
}

// Whole calendar months from start to d, plus the quarter parts of the remaining days,
// rounded to the nearest whole number.
int MonthsFromStart(DateTime start, DateTime d)
{
    // For example, 10 January to 31 March is 2 whole months and 21 days, which gives 3. Since the
    // sum is rounded at the end, the steps come down to one limit: with 2 to 6 days left, 2.25
    // falls back to 2, while from 7 days on, 2.5 already rounds up to 3.
    int y1, m1, d1, y2, m2, d2;
    dt::DecodeDate(start, y1, m1, d1);
    dt::DecodeDate(d, y2, m2, d2);
    int months = (y2 - y1) * 12 + (m2 - m1);
    // The difference of the month numbers counts a month not yet complete: 20 January to 10 March
    // gives 2, but 20 March is after that date, so 1 month remains and the rest is counted from 20
    // February.
    if (dt::IncMonth(start, months) > d)
        --months;
    const int rest = int(std::lround(dt::DateOf(d) - dt::DateOf(dt::IncMonth(start, months))));
    double n = months;
    if (rest >= 21)
        n += 1;
    else if (rest >= 15)
        n += 0.75;
    else if (rest >= 7)
        n += 0.5;
    else if (rest >= 2)
        n += 0.25;
    return int(std::lround(n));
}

// The settings' texts are formats with two "%s": the number and its agreeing word.
QString FormatNumberWord(const QString &format, int n, const QString &word)
{
    // The first "%s" takes the number and the second the word, so "%s %s" with 3 gives "3 месяца".
    // A format with fewer places simply drops what does not fit.
    QString out = format;
    for (const QString &arg : {QString::number(n), word}) {
        const int at = out.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        out.replace(at, 2, arg);
    }
    return out;
}

} // namespace

// Adds the contacts that the settings ask for, with dates worked out from the contract's start and
// end and the client's birthday. It may run again for the same contract, as it does on each
// Accept, because add skips a contact that already exists.
void CreateContractAutoContacts(qint64 ContractID)
{
    if (ContractID == 0)
        return;
    TMyDBIniFile *ini = DM()->Ini();
    const bool birthday = ini->AddContactBirthday();
    const bool birthday3 = ini->AddContactBirthDay3();
    const bool day5 = ini->AddContactDogDay5();
    const bool day15 = ini->AddContactDogDay15();
    const bool everyMonth = ini->AddContactDogEveryMonth();
    const QString dayEnd = ini->AddContactDogDayEnd().trimmed();
    // With every kind switched off there is no reason to open the wait window or read the
    // contract.
    if (!birthday && !birthday3 && !day5 && !day15 && !everyMonth && dayEnd.isEmpty())
        return;
    TMyWait wait(QStringLiteral("Идет проверка автоматических уведомлений к договору"));
    try {
        const fb::VarArr r = DM()->QueryValues(
            QStringLiteral("select a.id_manager, a.birthday, b.id_orgs, b.date_start, b.date_end, b.days_end"
                           " from orgs a join out_orgs_contracts b on a.id = b.id_orgs where b.id=:id"),
            {Variant(ContractID)});
        if (r.size() < 6)
            return;
        const qint64 manager = Id(r[0]);
        // Each contact is written for a manager, and the contract's dates are counted from its
        // start, so without either there is nothing to create.
        if (manager == 0 || r[3].isNullOrEmpty())
            return;
        const DateTime birth = Date(r[1]);
        const qint64 org = Id(r[2]);
        const DateTime start = dt::DateOf(r[3].toDateTime());
        // A start of 1 March with 30 days ends on 31 March. With neither an end date nor days the
        // end equals the start, and the monthly loop below then adds nothing.
        const DateTime end = !r[4].isNullOrEmpty() ? dt::DateOf(r[4].toDateTime()) : start + Int(r[5]);
        const DateTime today = dt::DateOf(dt::Date());
        const qint64 type = ini->AddContactType();

        // Contract, code and date together identify a contact. If the contract's dates change
        // later, contacts for the new dates are added and the earlier ones stay, since nothing
        // here removes them.
        auto add = [&](const char *code, DateTime date, const QString &info) {
            // The two queries differ only in the name of the date parameter; key supplies the
            // values in the same order for both.
            const bool byBirthday = qstrcmp(code, "BIRTHDAY") == 0 || qstrcmp(code, "BIRTHDAY3") == 0 || qstrcmp(code, "EVERYMONTH") == 0;
            const QString exists = byBirthday
                                       ? QStringLiteral("select id from  contacts where id_out_orgs_contracts=:id1 and code=:CODE and date_doc=:birthday")
                                       : QStringLiteral("select id from  contacts where id_out_orgs_contracts=:id1 and code=:CODE and date_doc=:dogday");
            const fb::VarArr key{Variant(ContractID), Variant(QLatin1String(code)), Variant::fromDateTime(date)};
            if (!DM()->QueryValue(exists, key).isNullOrEmpty())
                return;
            DM()->ExecSQL(QStringLiteral("insert into contacts (date_doc,id_orgs,id_manager,id_contact_types,info,id_out_orgs_contracts,code) "
                                         "values (:date_doc,:id_orgs,:id_manager,:id_contact_types,:info,:id_out_orgs_contracts,:code)"),
                          {Variant::fromDateTime(date), Variant(org), Variant(manager), IdOrNull(type), Variant(info),
                           Variant(ContractID), Variant(QLatin1String(code))});
        };
        // Makes one contact per birthday up to the contract's end, dated the given number of days
        // earlier. The birthday itself, not the shifted date, is compared with today and with the
        // end.
        auto birthdays = [&](const char *code, int before, const QString &info) {
            int by, bm, bd, sy, sm, sd;
            dt::DecodeDate(birth, by, bm, bd);
            dt::DecodeDate(start, sy, sm, sd);
            // Starts in the contract's first year and skips that birthday if it has passed. For a
            // contract from 10 May 2024 to 10 May 2026, saved on its first day, with a birthday on
            // 1 March, the contacts are for 2025 and 2026.
            int year = sy;
            if (BirthdayIn(year, bm, bd) < today)
                ++year;
            // Each date is built anew from the original day and month, so a birthday on 29
            // February returns to the 29th in the next leap year. With three days before, 1 March
            // 2025 gives 26 February.
            for (DateTime d = BirthdayIn(year, bm, bd); d <= end; d = BirthdayIn(++year, bm, bd))
                add(code, d - before, info);
        };
        if (birthday && birth != 0) {
            wait.SetAdvancedText(QStringLiteral("День рождения"));
            birthdays("BIRTHDAY", 0, ini->AddContactBirthdayText());
        }
        if (birthday3 && birth != 0) {
            wait.SetAdvancedText(QStringLiteral("День рождения (за 3 дня)"));
            birthdays("BIRTHDAY3", 3, ini->AddContactBirthDay3Text());
        }
        // The start date itself is not counted: a start on 1 March gives 6 March here and 16 March
        // for the 15 days below.
        if (day5) {
            wait.SetAdvancedText(QStringLiteral("5 дней с начала договора"));
            add("DATESTART5", start + 5, ini->AddContactDogDay5Text());
        }
        if (day15)
            add("DATESTART15", start + 15, ini->AddContactDogDay15Text());
        if (everyMonth) {
            wait.SetAdvancedText(QStringLiteral("Каждый месяц с начала действия договора"));
            // Finds the first monthly date that is not before today. With a start on 15 January
            // and today 20 March, 15 February and 15 March are passed over and k stops at 3, for
            // 15 April.
            int k = 1;
            while (dt::IncMonth(start, k) < today)
                ++k;
            const QString format = ini->AddContactDogEveryMonthText();
            // Counted from the start each time and not from the previous date: a start on 31
            // January gives the last day of February and then 31 March, where stepping from date
            // to date would stay on the shorter month's day.
            for (DateTime d = dt::IncMonth(start, k); d <= end; d = dt::IncMonth(start, ++k)) {
                // As d lies exactly k months after the start, n equals k here and no part of a
                // month is left to round.
                const int n = MonthsFromStart(start, d);
                add("EVERYMONTH", d,
                    FormatNumberWord(format, n, WordFormByNumber(n, QStringLiteral("месяцев"), QStringLiteral("месяц"), QStringLiteral("месяца"))));
            }
        }
        // The setting is a text. One that is not a whole number, or is 0, gets past the early
        // return above but creates no contact. With "10", a contract ending on 31 March gets its
        // contact on 21 March.
        bool ok = false;
        const int n = dayEnd.toInt(&ok);
        if (ok && n != 0) {
            wait.SetAdvancedText(dayEnd + QStringLiteral(" дней до окончания действия договора"));
            add("DATEEND", end - n,
                FormatNumberWord(ini->AddContactDogDayEndText(), n,
                                 WordFormByNumber(n, QStringLiteral("дней"), QStringLiteral("день"), QStringLiteral("дня"))));
        }
    } catch (const Exception &e) {
        // The contract is already saved at this point, so the error is only shown and Accept still
        // returns the id.
        CreateHintE(e.message(), QStringLiteral("Ошибка при создании автоматических контактов по договору:"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка при создании автоматических контактов по договору:"));
    }
}

// ---------------------------------------------------------------------------------------------

TContractInEditor::TContractInEditor()
{
    // DateDoc is a plain field in this editor, so no default deadline comes with it. The discount
    // starts as a real 0, which a new contract stores as 0 and not as null.
    DateDoc = dt::DateOf(dt::Date());
    Discount = Currency();
}

// No manager is tied to the supplier here, so the id is set directly, without the flag the client
// editor needs.
void TContractInEditor::Preset(qint64 orgId, bool orgEditable)
{
    if (orgId == 0)
        return;
    IdOrgs = orgId;
    OrgEnabled = orgEditable;
}

void TContractInEditor::AddNumber() { NumberDoc = DM()->Numbering().GetNewDocNumber(nullptr, dtContractIn, 0, dt::Date(), 0); }

bool TContractInEditor::Load(qint64 id)
{
    const auto r = LoadRow("in_orgs_contracts", id, {QStringLiteral("bonus_percent")});
    if (!r)
        return false;
    DateDoc = Date((*r)["date_doc"]);
    OkEnabled = DM()->RefLookups().Reasons.CheckMinDateDocsEdit(DateDoc, true);
    // Nothing in this editor derives the deadline from the date, so the stored one can be read in
    // any order.
    PayDeadline = Date((*r)["pay_deadline"]);
    BonusPercent = Money((*r)["bonus_percent"]);
    return true;
}

// Unlike the client editor, this one accepts an end date together with a term in days.
bool TContractInEditor::Check() const
{
    if (IdOrgs == 0) {
        CreateHintW(QStringLiteral("Необходимо указать поставщика"));
        return false;
    }
    if (DateDoc == 0) {
        CreateHintW(QStringLiteral("Необходимо указать дату договора"));
        return false;
    }
    return true;
}

qint64 TContractInEditor::Save()
{
    // One statement does the whole save, as there are no services to copy, so no transaction is
    // opened here. The values go by position and must follow the order of the parameters. The
    // number is stored as typed, with only an empty one turned into null, while the comments are
    // trimmed. A bonus of 0 is stored as null, which Load reads back as 0.
    const Variant id = DM()->ExecSQL(
        QStringLiteral("update or insert into in_orgs_contracts (id,id_orgs,id_orgs_accounts,id_orgs_accounts_storage,date_doc,number_doc,"
                       "comments,date_start,date_end,days_end,summary,discount,id_storage,pay_deadline ,mdlp_source_type,mdlp_contract_type,"
                       "id_public,id_public1,bonus_percent) values  (:id,:id_orgs,:id_orgs_accounts,:id_orgs_accounts_storage,:date_doc,"
                       ":number_doc,:comments,:date_start,:date_end,:days_end,:summary,:discount,:id_storage,:pay_deadline ,"
                       ":mdlp_source_type,:mdlp_contract_type,:id_public,:id_public1,:bonus_percent) matching(ID) returning(ID)"),
        {IdOrNull(ContractID), IdOrNull(IdOrgs), IdOrNull(FIDOrgAccount), IdOrNull(FIDOrgAccountStorage), DateOrNull(DateDoc),
         NumberDoc.isEmpty() ? Variant::null() : Variant(NumberDoc), TextOrNull(Comments), DateOrNull(DateStart), DateOrNull(DateEnd),
         IntOrNull(DaysEnd), Variant(Summary), MoneyOrNull(Discount), IdOrNull(IdStorage), DateOrNull(PayDeadline),
         IntOrNull(MdlpSourceType), IntOrNull(MdlpContractType), TextOrNull(IdPublic), TextOrNull(IdPublic1),
         BonusPercent.isZero() ? Variant::null() : Variant(BonusPercent)});
    // Keeping the returned id makes the next save of this editor update the row instead of adding
    // another.
    ContractID = Id(id);
    return ContractID;
}

// After an error both handlers show it and fall through to the final 0. No automatic contacts
// follow, because those are built from out_orgs_contracts alone.
qint64 TContractInEditor::Accept()
{
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(DateDoc, true) || !Check())
        return 0;
    try {
        return Save();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
    }
    return 0;
}
