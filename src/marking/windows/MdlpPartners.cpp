/*
 * Searches the MDLP register of participants, links its entries to our organisations and maintains
 * the list of trusted partners. A search turns the filter into JSON members, then Run pages
 * through the answer and fills Orgs with participants and Places with their addresses, tied
 * together by the participant's system ID. Rows are matched with ours through mdlp_sys_id for
 * participants and mdlp_storage_id for places, the same two columns the join functions write. The
 * question functions only collect texts for the caller to ask; the joins, Add and DeleteCurrent
 * act without asking. MdlpTrustedPartners reuses the place columns and the branch reader of the
 * search.
 */
#include "MdlpPartners.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "MDLPUtilsUnit.h"
#include "zvWaitUnit1.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The number before the first space is what MdlpPartnersFilterMembers sends, so it must stay in
// front of each text. Position and number differ for the last item: index 4 is sent as 8.
const char *const MdlpRegEntityTypeItems[5] = {"0 – не указано", "1 – резидент РФ",
                                               "2 – представительство иностранного держателя регистрационного удостоверения",
                                               "3 – иностранный держатель регистрационного удостоверения",
                                               "8 – иностранный контрагент"};
const char *const MdlpFullListQuestion =
    "Вы запрашиваете полный список контрагентов в МДЛП!\r\nДанный запрос может происходить очень долго!\r\n\r\nПродолжить?";

namespace {

// Goes in front of the messages built by fail().
const char *const SearchError = "Неожиданный ответ сервера МДЛП при поиске организации";

struct PartnerField
{
    const char *Name;
    DataType Type;
    int Size;
};
// The names here must match those passed to setText and setBound, which look the columns up by
// name.
const PartnerField OrgFields[] = {{"SYSTEM_SUBJ_ID", ftString, 50}, {"INN", ftString, 30},       {"KPP", ftString, 20},
                                  {"ORG_NAME", ftString, 300},      {"OGRN", ftString, 50},      {"LAST_NAME", ftString, 100},
                                  {"FIRST_NAME", ftString, 100},    {"MIDDLE_NAME", ftString, 100}, {"ENTITY_TYPE", ftString, 20},
                                  {"OP_EXEC_DATE", ftString, 20},   {"COUNTRY_CODE", ftString, 30}, {"FEDERAL_SUBJECT_CODE", ftString, 50},
                                  {"ID_ORGS", ftLargeint, 0},       {"NAME_ORGS", ftString, 200}, {"OP_DATE", ftString, 50}};
const PartnerField TrustedFields[] = {{"SYS_ID", ftString, 50},  {"INN", ftString, 30},      {"KPP", ftString, 20},
                                      {"ORG_NAME", ftString, 300}, {"ID_ORGS", ftLargeint, 0}, {"NAME_ORGS", ftString, 200}};
const PartnerField PlaceFields[] = {{"ID", ftString, 30},       {"houseguid", ftString, 50},      {"address", ftString, 300},
                                    {"status", ftString, 20},   {"system_subj_id", ftString, 50}, {"code", ftString, 30},
                                    {"id_orgs", ftLargeint, 0}, {"name_orgs", ftString, 300}};

// Closes the list and creates it again empty with the given columns, so rows of an earlier request
// cannot mix with new ones. It serves the three column tables above, N being deduced from each.
template <size_t N>
void definePartnerList(MemDataSet &ds, const PartnerField (&fields)[N])
{
    ds.Close();
    ds.GetFieldDefs().Clear();
    for (const PartnerField &f : fields)
        ds.GetFieldDefs().Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    ds.SetLogChanges(false);
    ds.CreateDataSet();
}

// A member's value as text: strings as they are, whole numbers without a fraction.
QString memberText(const QJsonObject &o, const char *name)
{
    // A member that is absent comes back as an undefined value, fails the type tests and gives an
    // empty text, just as null, arrays and objects do. So optional members need no contains()
    // check by the caller.
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// An empty text is stored as Null.
void setText(DataSet &ds, const char *field, const QString &value)
{
    ds.FieldByName(QLatin1String(field))->SetValue(value.isEmpty() ? Variant::null() : Variant(value));
}

// Our organisation bound through the column: (ID, name), or (0, "").
std::pair<qint64, QString> boundOrg(const char *column, const QString &value)
{
    // The column name becomes part of the statement and must be a literal from this code; the
    // value is bound. Where several organisations carry the same value, the order by id puts the
    // lowest ID first.
    const VarArr row = DMQueryValues(QStringLiteral("select id, name from orgs where ") + QLatin1String(column) +
                                             QStringLiteral(" = :v order by id"),
                                         {Variant(value)});
    if (row.empty() || row[0].isNullOrEmpty())
        return {0, QString()};
    return {row[0].toInt64(), row[1].isNullOrEmpty() ? QString() : row[1].toString()};
}

void setBound(DataSet &ds, const char *idField, const char *nameField, const std::pair<qint64, QString> &b)
{
    // An ID of 0 means that nothing is bound and is stored as Null, and the empty name that comes
    // with it becomes Null through setText.
    ds.FieldByName(QLatin1String(idField))->SetValue(b.first ? Variant(b.first) : Variant::null());
    setText(ds, nameField, b.second);
}

QString fail(const QString &what, const QString &answer) { return QString::fromUtf8(SearchError) + what + answer; }

// The "branches" of a participant entry as rows of the place list.
void addPlaces(MemDataSet &Places, const QString &sys, const QJsonObject &e, const QString &answer)
{
    // A participant without "branches" is normal and adds no rows. Rows already posted stay in the
    // list when a later branch raises an error.
    if (e.contains(QLatin1String("branches"))) {
        const QJsonValue b = e.value(QLatin1String("branches"));
        // Here the message shows just the "branches" value, wrapped in an object of its own
        // because QJsonDocument takes an object or an array; the error for a single branch shows
        // the whole answer.
        if (!b.isArray())
            throw EMDLP(fail(QStringLiteral(" (\"branches\" не является массивом):\r\n"),
                             QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("branches"), b}}).toJson(QJsonDocument::Compact))));
        const QJsonArray branches = b.toArray();
        for (int k = 0; k < branches.size(); ++k) {
            if (!branches.at(k).isObject())
                throw EMDLP(QStringLiteral("Неожиданный тип элемента ") + QString::number(k) +
                            QStringLiteral(" в массиве \"branches\": \r\n") + answer);
            const QJsonObject p = branches.at(k).toObject();
            const QString id = memberText(p, "id");
            QString status = memberText(p, "status");
            // The code is kept in front of the word: "1" becomes "1- Активен", other codes are
            // shown as they came.
            if (status == QLatin1String("1"))
                status += QStringLiteral("- Активен");
            Places.Append();
            setText(Places, "system_subj_id", sys);
            setText(Places, "ID", id);
            setText(Places, "status", status);
            // The two address objects are independent and optional. Without "address_resolved" the
            // address and code are not set, and without "address_fias" the houseguid is not.
            if (p.value(QLatin1String("address_resolved")).isObject()) {
                const QJsonObject a = p.value(QLatin1String("address_resolved")).toObject();
                setText(Places, "address", memberText(a, "address"));
                setText(Places, "code", memberText(a, "code"));
            }
            if (p.value(QLatin1String("address_fias")).isObject())
                setText(Places, "houseguid", memberText(p.value(QLatin1String("address_fias")).toObject(), "houseguid"));
            // One database query for each place that has an ID. An empty ID skips it.
            setBound(Places, "id_orgs", "name_orgs", id.isEmpty() ? std::pair<qint64, QString>{} : boundOrg("mdlp_storage_id", id));
            Places.Post();
        }
    }
}


} // namespace

QString MdlpJsonString(const QString &Text)
{
    // Lets Qt do the quoting and escaping by writing an array of one string and cutting off its
    // brackets: a"b is written as ["a\"b"], and what remains is "a\"b" with its outer quotes.
    // Callers must not add quotes of their own.
    const QByteArray a = QJsonDocument(QJsonArray{Text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// Builds the inside of the filter's braces, without the braces. An INN typed as " 7701 " with
// entity type index 1 gives "inn":"7701","reg_entity_type": 1. With nothing filled in the result
// is empty, which Run sends as an empty filter.
QString MdlpPartnersFilterMembers(const MdlpPartnersFilter &F, bool *TextMembers)
{
    QStringList members;
    // Blank fields are left out instead of being sent as empty strings.
    auto add = [&members](const char *name, const QString &value) {
        const QString v = value.trimmed();
        if (!v.isEmpty())
            members << QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + MdlpJsonString(v);
    };
    const QString sys = F.SysID.trimmed();
    // The one input field serves two kinds of ID: digits alone, such as 123, are sent as
    // "branch_id", anything else as "system_subj_id". An empty field starts as false and is then
    // dropped by add.
    bool digits = !sys.isEmpty();
    for (QChar c : sys)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    add(digits ? "branch_id" : "system_subj_id", sys);
    add("inn", F.INN);
    add("org_name", F.OrgName);
    add("kpp", F.KPP);
    add("ogrn", F.OGRN);
    add("federal_subject_code", F.FederalSubjectCode);
    add("country_code", F.Country);
    // Set before the entity type is added, so a filter holding nothing but a type still reports
    // false.
    if (TextMembers)
        *TextMembers = !members.isEmpty();
    // RegEntityType is an index into the items, not the number sent. Index 0 and values outside
    // the array add nothing; section() cuts the item at its first space, so index 4 gives 8.
    if (F.RegEntityType > 0 && F.RegEntityType < 5)
        members << QStringLiteral("\"reg_entity_type\": ") + QString::fromUtf8(MdlpRegEntityTypeItems[F.RegEntityType]).section(QLatin1Char(' '), 0, 0);
    return members.join(QLatin1Char(','));
}

MdlpPartnersSearch::MdlpPartnersSearch()
{
    // Both lists have their columns from the start, before a search is run.
    definePartnerList(Orgs, OrgFields);
    definePartnerList(Places, PlaceFields);
}

QString MdlpPartnersSearch::ShownText() const
{
    return QStringLiteral("Выведено позиций: ") + QString::number(Received) + QStringLiteral(" из ") + QString::number(Count);
}

// Members goes into the body unescaped, so it must be finished JSON members as
// MdlpPartnersFilterMembers returns them. After an error the lists, Received and Count keep what
// was read up to then.
void MdlpPartnersSearch::Run(const QString &Members)
{
    definePartnerList(Orgs, OrgFields);
    definePartnerList(Places, PlaceFields);
    Received = 0;
    Count = 0;
    // Received doubles as the offset of the next page. With 25 matches the requests start from 0,
    // 10 and 20. The first request is sent in any case, because Count comes from the answer.
    do {
        const QString body = QStringLiteral("{\"filter\":{") + Members + QStringLiteral("},\"start_from\":") +
                             QString::number(Received) + QStringLiteral(",\"count\":10}");
        QString answer;
        MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr_partners/filter"), body, answer, false, false, 0, Wait,
                        QStringLiteral("PARTNERS_FILTER"), {}, OrgID);
        const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
        if (!doc.isObject())
            throw EMDLP(fail(QStringLiteral(":\r\n"), answer));
        const QJsonObject root = doc.object();
        if (!root.contains(QLatin1String("filtered_records_count")))
            throw EMDLP(fail(QStringLiteral(" (JSONPair): \r\n"), answer));
        // Read again on each page. A value that is not a number counts as 0, so the loop stops
        // after the current page.
        Count = root.value(QLatin1String("filtered_records_count")).toInt(0);
        if (!root.contains(QLatin1String("filtered_records")))
            throw EMDLP(fail(QStringLiteral(" (не найден \"filtered_records\"):\r\n"), answer));
        if (!root.value(QLatin1String("filtered_records")).isArray())
            throw EMDLP(fail(QStringLiteral(" (\"filtered_records\" не является массивом):\r\n"), answer));
        const QJsonArray records = root.value(QLatin1String("filtered_records")).toArray();
        for (int i = 0; i < records.size(); ++i) {
            if (!records.at(i).isObject())
                throw EMDLP(QStringLiteral("Неожиданный тип элемента ") + QString::number(i) +
                            QStringLiteral(" в массиве \"filtered_records\": \r\n") + answer);
            const QJsonObject e = records.at(i).toObject();
            const QString sys = memberText(e, "system_subj_id");
            Orgs.Append();
            setText(Orgs, "SYSTEM_SUBJ_ID", sys);
            // Looks for our organisation with this system ID, one query per participant; an empty
            // ID binds nothing.
            setBound(Orgs, "ID_ORGS", "NAME_ORGS", sys.isEmpty() ? std::pair<qint64, QString>{} : boundOrg("mdlp_sys_id", sys));
            // The tax number may stand under one of three members; the first that is not empty
            // wins, in the order inn, itin, counterparty_itin.
            QString inn = memberText(e, "inn");
            if (inn.isEmpty())
                inn = memberText(e, "itin");
            if (inn.isEmpty())
                inn = memberText(e, "counterparty_itin");
            setText(Orgs, "INN", inn);
            setText(Orgs, "KPP", memberText(e, "kpp"));
            QString name = memberText(e, "org_name");
            if (name.isEmpty())
                name = memberText(e, "counterparty_name");
            // The list has no columns for this address, so its country and postal code are
            // appended to the name: a name N with country 276 and postal code 10115 becomes
            // "N,КодСТР:276,ПочтИнд:10115". Without the address object the name stays as it is.
            if (e.value(QLatin1String("counterparty_address")).isObject()) {
                const QJsonObject a = e.value(QLatin1String("counterparty_address")).toObject();
                QStringList parts{name};
                if (a.contains(QLatin1String("country_code")))
                    parts << QStringLiteral("КодСТР:") + memberText(a, "country_code");
                if (a.contains(QLatin1String("postal_code")))
                    parts << QStringLiteral("ПочтИнд:") + memberText(a, "postal_code");
                name = parts.join(QLatin1Char(','));
            }
            setText(Orgs, "ORG_NAME", name);
            QString ogrn = memberText(e, "ogrn");
            // Without an "ogrn" the registration number takes its place, followed by its date when
            // there is one: "55 от 2020-01-01".
            if (ogrn.isEmpty() && e.contains(QLatin1String("regnum"))) {
                ogrn = memberText(e, "regnum");
                if (e.contains(QLatin1String("regdate")))
                    ogrn += QStringLiteral(" от ") + memberText(e, "regdate");
            }
            setText(Orgs, "OGRN", ogrn);
            setText(Orgs, "FIRST_NAME", memberText(e, "first_name"));
            setText(Orgs, "MIDDLE_NAME", memberText(e, "middle_name"));
            setText(Orgs, "LAST_NAME", memberText(e, "last_name"));
            setText(Orgs, "ENTITY_TYPE", memberText(e, "entity_type"));
            // The date is nested as {"$date": ...}. When "op_date" is absent or no object,
            // toObject() gives an empty object and the column becomes Null.
            setText(Orgs, "OP_DATE", memberText(e.value(QLatin1String("op_date")).toObject(), "$date"));
            setText(Orgs, "OP_EXEC_DATE", memberText(e, "op_exec_date"));
            setText(Orgs, "COUNTRY_CODE", memberText(e, "country_code"));
            setText(Orgs, "FEDERAL_SUBJECT_CODE", memberText(e, "federal_subject_code"));
            Orgs.Post();
            // Runs after the participant is posted and passes on the same system ID, which is what
            // ties the place rows to it. The entry is counted in Received only when its places
            // have been read too.
            addPlaces(Places, sys, e, answer);
            ++Received;
        }
        // Wait is optional. The bounds are set on each page because Count may have changed with
        // it.
        if (Wait) {
            Wait->SetProgressBounds(0, Count);
            Wait->SetProgressBarPos(Received);
        }
        // A page without elements below the count ends the search with what was read.
        if (records.isEmpty())
            break;
    } while (Received < Count);
    Orgs.First();
    Places.First();
}

// Only builds the text; whether the row is already bound is for the caller to find out.
QString MdlpAlreadyBoundQuestion(const QString &NameOrgs)
{
    return QStringLiteral("Данная организация уже связана с нашей:") + NameOrgs + QStringLiteral("\r\n") +
           QStringLiteral("Вы действительно хотите продолжить?");
}

namespace {
// What the join questions need to know of the organisation picked: its own identity, and the name
// and system ID of its parent. Parent is 0 when it has none.
struct PickedOrg
{
    QString SysID, INN, ParentName, ParentSysID;
    qint64 Parent = 0;
};
PickedOrg readPicked(qint64 id)
{
    PickedOrg p;
    const VarArr row = DMQueryValues(QStringLiteral("select mdlp_sys_id, inn, id_parent_org from orgs where id = :id"), {Variant(id)});
    // An unknown ID leaves the fields empty, and the question functions then have nothing to ask.
    if (row.size() < 3)
        return p;
    p.SysID = row[0].isNullOrEmpty() ? QString() : row[0].toString();
    p.INN = row[1].isNullOrEmpty() ? QString() : row[1].toString();
    p.Parent = row[2].isNullOrEmpty() ? 0 : row[2].toInt64();
    if (p.Parent != 0) {
        const VarArr parent = DMQueryValues(QStringLiteral("select name, mdlp_sys_id from orgs where id = :id"), {Variant(p.Parent)});
        // If the parent's row is not found, Parent keeps its ID while the name and system ID stay
        // empty.
        if (parent.size() >= 2) {
            p.ParentName = parent[0].isNullOrEmpty() ? QString() : parent[0].toString();
            p.ParentSysID = parent[1].isNullOrEmpty() ? QString() : parent[1].toString();
        }
    }
    return p;
}
} // namespace

// One text for each doubt, in the order to be asked; an empty list means that nothing speaks
// against the join. A system ID or INN missing on our side raises no question, only a different
// one does: picked A against row B asks, empty against B does not. A parent organisation is always
// asked about.
QStringList MdlpOrgJoinQuestions(qint64 PickedID, const QString &RowSysID, const QString &RowINN)
{
    const PickedOrg p = readPicked(PickedID);
    QStringList q;
    if (!p.SysID.isEmpty() && p.SysID != RowSysID)
        q << QStringLiteral("Выбранная организация уже имеет сопоставление с SYS_ID из MDLP: ") + p.SysID + QStringLiteral("\r\n") +
                 QStringLiteral("И он отличается от нашего: ") + RowSysID + QStringLiteral("\r\n") + QStringLiteral("Продолжить?");
    if (!p.INN.isEmpty() && p.INN != RowINN)
        q << QStringLiteral("Выбранная организация имеет ИНН, отличный от ИНН контрагента в MDLP: ") + p.INN + QStringLiteral("\r\n") +
                 QStringLiteral("И он отличается от нашего: ") + RowINN + QStringLiteral("\r\n") + QStringLiteral("Продолжить?");
    if (p.Parent != 0)
        q << QStringLiteral("Выбранная организация имеет головное предприятие: ") + p.ParentName + QStringLiteral("\r\n") +
                 QStringLiteral("Продолжить?");
    return q;
}

// Differs from the participant's version in two ways: the INN is not compared, and a parent is
// asked about only when its system ID is not that of the place's owner. A parent without a system
// ID counts as different.
QStringList MdlpPlaceJoinQuestions(qint64 PickedID, const QString &PlaceSysID)
{
    const PickedOrg p = readPicked(PickedID);
    QStringList q;
    if (!p.SysID.isEmpty() && p.SysID != PlaceSysID)
        q << QStringLiteral("Выбранная организация уже имеет сопоставление с SYS_ID из МДЛП: ") + p.SysID + QStringLiteral("\r\n") +
                 QStringLiteral("И он отличается от sys_id в МДЛП: ") + PlaceSysID + QStringLiteral("\r\n") + QStringLiteral("Продолжить?");
    if (p.Parent != 0 && p.ParentSysID != PlaceSysID)
        q << QStringLiteral("Выбранная организация имеет головное предприятие: ") + p.ParentName + QStringLiteral("\r\n") +
                 QStringLiteral("И его sys_id отличается sys_id предприятия для адреса в МДЛП: ") + p.ParentSysID +
                 QStringLiteral("\r\n") + QStringLiteral(" и ") + PlaceSysID + QStringLiteral("\r\n") + QStringLiteral("Продолжить?");
    return q;
}

// Overwrites a binding already there without a check, so MdlpOrgJoinQuestions belongs before it.
// The "returning" clause brings back the name of the organisation updated.
QString MdlpJoinOrg(qint64 ID, const QString &SysID)
{
    return DMExecSQL(QStringLiteral("update orgs set mdlp_sys_id = :mdlp_sys_id where id = :id returning(name)"),
                         {Variant(SysID), Variant(ID)})
        .toString();
}

// Writes the column by which addPlaces and MdlpBranches::LoadPlaces recognise our storage, so the
// binding shows in rows loaded afterwards. Rows already in a list are not touched.
QString MdlpJoinPlace(qint64 ID, const QString &PlaceID)
{
    return DMExecSQL(QStringLiteral("update orgs set mdlp_storage_id = :mdlp_storage_id where id = :id returning(name)"),
                         {Variant(PlaceID), Variant(ID)})
        .toString();
}

// Clears the link to the participant alone; a place bound to the same organisation stays bound.
void MdlpCancelJoinOrg(qint64 ID) { DMExecSQL(QStringLiteral("update orgs set mdlp_sys_id = null where id = :ID"), {Variant(ID)}); }

void MdlpCancelJoinPlace(qint64 ID)
{
    // The counterpart for places, which leaves mdlp_sys_id as it is.
    DMExecSQL(QStringLiteral("update orgs set mdlp_storage_id = null where id = :ID"), {Variant(ID)});
}

// The service takes an array, here always with one ID. Adding and deleting send the same body and
// differ in the address called.
QString MdlpTrustedPartnersBody(const QString &SysID)
{
    return QStringLiteral("{\"trusted_partners\":[") + MdlpJsonString(SysID) + QStringLiteral("]}");
}

MdlpTrustedPartners::MdlpTrustedPartners()
{
    definePartnerList(Partners, TrustedFields);
    definePartnerList(Places, PlaceFields);
}

// Reads the whole trusted list again, 50 entries a page. Places is not cleared and still belongs
// to the partner it was last loaded for until LoadPlaces runs.
void MdlpTrustedPartners::Load(const QString &GoTo)
{
    definePartnerList(Partners, TrustedFields);
    Received = 0;
    Total = 0;
    const QString head = QStringLiteral("Неожиданный ответ сервера МДЛП при открытии справочника доверенных организаций");
    // Pages like the search: with a total of 120 the requests start from 0, 50 and 100.
    do {
        QString answer;
        MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/trusted_partners/filter"),
                        QStringLiteral("{\"filter\":{},\"start_from\":") + QString::number(Received) + QStringLiteral(",\"count\":50}"),
                        answer, false, false, 0, Wait, QStringLiteral("TRUSTED_ORGS.OPENDETAIL"), {}, OrgID);
        const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
        if (!doc.isObject())
            throw EMDLP(fail(QStringLiteral(":\r\n"), answer));
        const QJsonObject root = doc.object();
        if (!root.contains(QLatin1String("total")))
            throw EMDLP(head + QStringLiteral(" (JSONPair): \r\n") + answer);
        Total = root.value(QLatin1String("total")).toInt(0);
        if (!root.contains(QLatin1String("entries")))
            throw EMDLP(head + QStringLiteral(" (не найден \"entries\"):\r\n") + answer);
        if (!root.value(QLatin1String("entries")).isArray())
            throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП при открытии спрвочника доверенных организаций (\"entries\" не является "
                                       "массивом):\r\n") +
                        answer);
        const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
        for (int i = 0; i < entries.size(); ++i) {
            if (!entries.at(i).isObject())
                throw EMDLP(QStringLiteral("Неожиданный тип элемента ") + QString::number(i) + QStringLiteral(" в массиве \"entries\": \r\n") +
                            answer);
            const QJsonObject e = entries.at(i).toObject();
            const QString sys = memberText(e, "sys_id");
            Partners.Append();
            setText(Partners, "SYS_ID", sys);
            // Each partner is looked up among our organisations by its system ID, as in the
            // search.
            setBound(Partners, "ID_ORGS", "NAME_ORGS", sys.isEmpty() ? std::pair<qint64, QString>{} : boundOrg("mdlp_sys_id", sys));
            setText(Partners, "INN", memberText(e, "inn"));
            setText(Partners, "KPP", memberText(e, "kpp"));
            setText(Partners, "ORG_NAME", memberText(e, "org_name"));
            Partners.Post();
            ++Received;
        }
        if (Wait) {
            Wait->SetProgressBounds(0, Total);
            Wait->SetProgressBarPos(Received);
        }
        // An empty page adds nothing to Received, so going on would send the same request again.
        if (entries.isEmpty())
            break;
    } while (Received < Total);
    // Puts the cursor on the partner asked for; with no ID given, or one that is not in the list,
    // it goes to the first row.
    if (GoTo.isEmpty() || !Partners.Locate(QStringLiteral("SYS_ID"), Variant(GoTo), 0))
        Partners.First();
}

void MdlpTrustedPartners::LoadPlaces(const QString &SysID)
{
    // Emptied before the check, so that a blank ID leaves an empty list instead of the places of
    // the previous partner.
    definePartnerList(Places, PlaceFields);
    if (SysID.trimmed().isEmpty())
        return;
    QString answer;
    // Looks the partner up in the general register by system ID and entity type 1, since the
    // trusted list is read here without branches. There is no paging: just the first record of the
    // answer is used.
    MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr_partners/filter"),
                    QStringLiteral("{\"filter\":{\"system_subj_id\":") + MdlpJsonString(SysID.trimmed()) +
                        QStringLiteral(",\"reg_entity_type\":1},\"start_from\":0,\"count\":100}"),
                    answer, false, false, 0, nullptr, QStringLiteral("TRUSTED_ORGS.OPEN"), {}, OrgID);
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    if (!doc.isObject())
        throw EMDLP(fail(QStringLiteral(":\r\n"), answer));
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String("filtered_records_count")))
        throw EMDLP(fail(QStringLiteral(" (JSONPair): \r\n"), answer));
    // Unlike Run, which accepts an empty result, this treats a count of 0 as an error, because the
    // partner was expected to be found.
    if (root.value(QLatin1String("filtered_records_count")).toInt(0) == 0)
        throw EMDLP(QStringLiteral("Не найдена запись ") + fail(QStringLiteral(" (Неверное кол-во запи): \r\n"), answer));
    if (!root.value(QLatin1String("filtered_records")).isArray())
        throw EMDLP(fail(QStringLiteral(" (\"filtered_records\" не является массивом):\r\n"), answer));
    const QJsonArray records = root.value(QLatin1String("filtered_records")).toArray();
    if (records.isEmpty())
        throw EMDLP(QStringLiteral("Не найден элемент под номером 0 в массиве \"filtered_records\": \r\n") + answer);
    if (!records.at(0).isObject())
        throw EMDLP(QStringLiteral("Неожиданный тип элемента 0 в массиве \"filtered_records\": \r\n") + answer);
    // The trimmed ID is written to the rows, the same text that was sent in the request.
    addPlaces(Places, SysID.trimmed(), records.at(0).toObject(), answer);
    Places.First();
}

// Returns at least one text, the plain confirmation. It is preceded by a warning when the data
// come from a form working for another organisation, and followed by one when the partner is
// already in the list loaded.
QStringList MdlpTrustedPartners::AddQuestions(const QString &RegNumber, const QString &Name, qint64 SenderOrgID)
{
    QStringList q;
    if (SenderOrgID != OrgID)
        q << QStringLiteral("Наши организации, по которым выполняются действия, не совпадают здесь и в форме, откуда передаются данные.\r\n"
                            "Вы уверены, что хотите передать организацию ") +
                 Name + QStringLiteral(" в список доверенных?");
    q << QStringLiteral("Вы хотите добавить организацию: ") + Name + QStringLiteral(" (") + RegNumber + QStringLiteral(")") +
             QStringLiteral("\r\n") + QStringLiteral("в список доверенных?");
    if (Partners.Active() && !Partners.IsEmpty()) {
        // The search moves the cursor, so the current record is remembered and restored
        // afterwards. Record numbers run from 1 to RecordCount, and the loop stops at the first
        // match.
        const int current = Partners.RecNo();
        bool listed = false;
        for (int k = 1; k <= Partners.RecordCount() && !listed; ++k) {
            Partners.SetRecNo(k);
            listed = Partners.FieldByName(QStringLiteral("SYS_ID"))->AsString() == RegNumber;
        }
        Partners.SetRecNo(current);
        if (listed)
            q << QStringLiteral("Организация уже имеется в списке доверенных.\r\nПродолжить?");
    }
    return q;
}

void MdlpTrustedPartners::Add(const QString &RegNumber)
{
    QString answer;
    MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/trusted_partners/add"), MdlpTrustedPartnersBody(RegNumber), answer,
                    false, false, 0, nullptr, QString(), {}, OrgID);
    // The full reload brings the new partner in with the service's own data and puts the cursor on
    // it. If it is not in the answer, the cursor goes to the first row.
    Load(RegNumber);
}

void MdlpTrustedPartners::DeleteCurrent()
{
    // The ID is taken from the current row, so the cursor must not move between the user's choice
    // and this call.
    const QString sys = Partners.FieldByName(QStringLiteral("SYS_ID"))->AsString();
    QString answer;
    MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/trusted_partners/delete"), MdlpTrustedPartnersBody(sys), answer,
                    false, false, 0, nullptr, QString(), {}, OrgID);
    // The row is removed locally, after the request has returned, without a reload. If the request
    // raises an error, the row stays.
    Partners.Delete();
}
