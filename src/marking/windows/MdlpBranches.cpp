/*
 * Reads an organisation's places of activity and the addresses offered for registration from MDLP
 * into in-memory lists, and registers a new place. The two service loads rebuild their list, send
 * the request for OrgID, check the JSON answer level by level and append one row per entry; an
 * unexpected shape raises EMDLP with the answer in its text. LoadPlaces pages through the service
 * and matches the places with our own storages in the database. LoadAvailable compares its
 * addresses with the rows of Places, so the places have to be loaded first for that mark to
 * appear. Register leaves the lists as they are.
 */
#include "MdlpBranches.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "MDLPUtilsUnit.h"
#include "MdlpPartners.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const char *const MdlpStoragesFilterItems[2] = {"Все наши склады", "Только склады организации"};

namespace {

struct BranchField
{
    const char *Name;
    DataType Type;
    // A length for the ftString columns; the ftLargeint column carries 0.
    int Size;
};
const BranchField PlaceColumns[] = {{"ID", ftString, 15},
                                    {"federal_subject_code", ftString, 10},
                                    {"federal_subject_name", ftString, 100},
                                    {"org_name", ftString, 200},
                                    {"address_houseguid", ftString, 40},
                                    {"address_description", ftString, 200},
                                    {"status", ftString, 10},
                                    {"id_org", ftLargeint, 0}};
const BranchField AvailableColumns[] = {{"ID", ftString, 40},  {"HOUSEGUID", ftString, 40}, {"RESOLVED_ADDRESS", ftString, 200},
                                        {"LICENSE_TYPE", ftString, 10}, {"INN", ftString, 30}, {"ourstatus", ftString, 100}};

// Leaves the list open, empty and with exactly the given columns, whatever it held before. N is
// deduced from the array, so a column added to a table above needs no count changed here.
template <size_t N>
void defineBranchList(MemDataSet &ds, const BranchField (&fields)[N])
{
    ds.Close();
    ds.SetIndexFieldNames(QString()); // rows are read in the natural order and sorted once at the end
    ds.GetFieldDefs().Clear();
    for (const BranchField &f : fields)
        ds.GetFieldDefs().Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    ds.SetLogChanges(false);
    ds.CreateDataSet();
}

// Text of a JSON value whether the service sends it as a string or as a number: "77" and 77 both
// give "77", while 1.5 gives "1.5". Null, booleans, arrays and objects give an empty string, which
// put() then stores as Null.
QString branchText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    return QString();
}

// The member of an entry, or the error "Не найден элемент \"<name>\" в массиве \"entries\": " + answer.
QJsonValue required(const QJsonObject &o, const char *name, const char *shown, const QString &answer)
{
    // Presence alone is checked: a member that is there but null passes and ends up as an empty
    // text. The shown name goes into the message and may differ from the key looked up, as with
    // "address_id" and "ADDRESS_ID".
    if (!o.contains(QLatin1String(name)))
        throw EMDLP(QStringLiteral("Не найден элемент \"") + QLatin1String(shown) + QStringLiteral("\" в массиве \"entries\": ") + answer);
    return o.value(QLatin1String(name));
}

// The index in the message counts from 0 within the current page, not within the whole list.
QJsonObject entryAt(const QJsonArray &a, int i, const QString &answer)
{
    if (!a.at(i).isObject())
        throw EMDLP(QStringLiteral("Неожиданный тип элемента ") + QString::number(i) + QStringLiteral(" в массиве \"entries\": ") + answer);
    return a.at(i).toObject();
}

QJsonObject addressOf(const QJsonObject &e, const QString &answer)
{
    const QJsonValue a = required(e, "address", "address", answer);
    if (!a.isObject())
        throw EMDLP(QStringLiteral("Неожиданный тип элемента \"address\" в массиве \"entries\": ") + answer);
    return a.toObject();
}

// Sorts a list by its order once the rows are read, also when a request ends at an error.
struct SortWhenRead
{
    MemDataSet &List;
    const char *Order;
    // The destructor runs on the normal return and while an EMDLP unwinds, so the rows read before
    // an error are sorted as well. An exception leaving it during unwinding would terminate the
    // program, hence the empty catch. The object must be declared after defineBranchList, which
    // resets the order.
    ~SortWhenRead()
    {
        try {
            List.SetIndexFieldNames(QLatin1String(Order));
        } catch (...) {
        }
    }
};

// Stores an empty text as Null, so a missing value and an empty one look the same in the lists.
void put(DataSet &ds, const char *field, const QString &v)
{
    ds.FieldByName(QLatin1String(field))->SetValue(v.isEmpty() ? Variant::null() : Variant(v));
}

} // namespace

QString MdlpOurStoragesSQL(int FilterIndex, qint64 OrgID)
{
    const QString id = QString::number(OrgID);
    // The parentheses keep the "or" apart from the storage conditions. For OrgID 7 and item 1 the
    // condition reads (a.is_storage=1 and a.id_parent_org = 7) or a.id = 7, so the organisation
    // itself is listed even when it is no storage. Any index other than 1 leaves the parent out
    // and gives all storages plus the organisation.
    QString sql = QStringLiteral("select a.*,(select name from orgs where id = a.id_parent_org) as name_parent from orgs a where (a.is_storage=1");
    if (FilterIndex == 1)
        sql += QStringLiteral(" and a.id_parent_org = ") + id;
    return sql + QStringLiteral(")") + QStringLiteral(" or a.id = ") + id + QStringLiteral(" order by a.name");
}

MdlpBranches::MdlpBranches()
{
    // Gives both lists their columns before the first load, so Places can already be searched by
    // LoadAvailable while it is still empty.
    defineBranchList(Places, PlaceColumns);
    defineBranchList(Available, AvailableColumns);
}

void MdlpBranches::LoadStorages(int FilterIndex) { DMReadQuery(&Storages, MdlpOurStoragesSQL(FilterIndex, OrgID)); }

void MdlpBranches::LoadPlaces(bool OnlyActive)
{
    defineBranchList(Places, PlaceColumns);
    const SortWhenRead sorted{Places, "org_name"};
    Received = 0;
    Total = 0;
    const QString head = QString::fromUtf8("Неожиданынй ответ сервера МДЛП при запросе списка мест деятельности");
    // Our storages by their place, read once (the lowest ID of a place wins).
    QHash<QString, qint64> ours;
    {
        MemDataSet bound;
        DMReadQuery(&bound, QStringLiteral("select mdlp_storage_id, id from orgs where mdlp_storage_id is not null order by id desc"));
        // insert() replaces the value of a key already there. With the IDs descending, a place
        // bound to 9 and 4 is first stored with 9 and then overwritten with 4.
        for (bound.First(); !bound.Eof(); bound.Next())
            ours.insert(bound.Fields(0)->AsString(), bound.Fields(1)->AsLargeInt());
    }
    // Received is both the number of rows read and the offset of the next page. With a total of
    // 2500 the requests start from 0, 1000 and 2000, and the loop ends once Received reaches 2500.
    // The body runs at least once, since Total is known only from an answer.
    do {
        QString answer;
        MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/branches/filter"),
                        QStringLiteral("{\"filter\":{") + (OnlyActive ? QStringLiteral("\"status\":1") : QString()) +
                            QStringLiteral("},\"start_from\":") + QString::number(Received) + QStringLiteral(",\"count\":1000}"),
                        answer, false, false, 0, nullptr, QStringLiteral("BRANCH_FILTER"), {}, OrgID);
        const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
        if (!doc.isObject())
            throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП при запросе списка мест деятельности: ") + answer);
        const QJsonObject root = doc.object();
        if (!root.contains(QLatin1String("total")))
            throw EMDLP(head + QStringLiteral(" (не найден \"total\"): ") + answer);
        // Taken anew from each page, so the loop follows a total that changes between requests. A
        // "total" that is not a number counts as 0 and ends the loop after this page.
        Total = root.value(QLatin1String("total")).toInt(0);
        if (!root.contains(QLatin1String("entries")))
            throw EMDLP(head + QStringLiteral(" (не найден \"entries\"): ") + answer);
        if (!root.value(QLatin1String("entries")).isArray())
            throw EMDLP(head + QStringLiteral(" (\"entries\" не является массивом): ") + answer);
        const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
        for (int i = 0; i < entries.size(); ++i) {
            const QJsonObject e = entryAt(entries, i, answer);
            // The members are all read before Append, so an entry lacking one of them raises its
            // error without leaving a half-filled row.
            const QString id = branchText(required(e, "id", "ID", answer));
            const QString code = branchText(required(e, "federal_subject_code", "federal_subject_code", answer));
            const QString subject = branchText(required(e, "federal_subject_name", "federal_subject_name", answer));
            const QString org = branchText(required(e, "org_name", "org_name", answer));
            const QString status = branchText(required(e, "status", "status", answer));
            const QJsonObject address = addressOf(e, answer);
            const QString house = branchText(required(address, "houseguid", "houseguid", answer));
            const QString description = branchText(required(address, "address_description", "address_description", answer));
            // 0 stands for "no storage of ours has this place" and is turned into Null below.
            const qint64 storage = ours.value(id, 0);
            Places.Append();
            put(Places, "ID", id);
            put(Places, "federal_subject_code", code);
            put(Places, "federal_subject_name", subject);
            put(Places, "org_name", org);
            put(Places, "address_houseguid", house);
            put(Places, "address_description", description);
            // branchText has made text of the status, so the number 1 and the string "1" both
            // count as active. Any other value, an empty one included, is shown as closed.
            put(Places, "status", status == QLatin1String("1") ? QStringLiteral("Активен") : QStringLiteral("Закрыт"));
            Places.FieldByName(QStringLiteral("id_org"))->SetValue(storage ? Variant(storage) : Variant::null());
            Places.Post();
            ++Received;
        }
        // Without this an empty page below the total would repeat the same request forever,
        // because Received would not grow.
        if (entries.isEmpty())
            break;
    } while (Received < Total);
    Places.First();
}

void MdlpBranches::LoadAvailable()
{
    defineBranchList(Available, AvailableColumns);
    const SortWhenRead sorted{Available, "INN;RESOLVED_ADDRESS"};
    QString answer;
    MDLPQueryString(QStringLiteral("GET"), QStringLiteral("reestr/branches/available_branches_addresses"), QString(), answer, false,
                    false, 0, nullptr, QString(), {}, OrgID);
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    if (!doc.isObject())
        throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП при запросе списка доступных адресов: ") + answer);
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String("entries")))
        throw EMDLP(QStringLiteral("Неожиданынй ответ сервера МДЛП при запросе списка доствпных адресов (не найден \"entries\"): ") + answer);
    if (!root.value(QLatin1String("entries")).isArray())
        throw EMDLP(QStringLiteral("Неожиданынй ответ сервера МДЛП при запросе списка доступных адресов (\"entries\" не является массивом): ") +
                    answer);
    const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject e = entryAt(entries, i, answer);
        const QString id = branchText(required(e, "address_id", "ADDRESS_ID", answer));
        const QString resolved = branchText(required(e, "resolved_address", "resolved_address", answer));
        const QString license = branchText(required(e, "license_type", "license_type", answer));
        const QString inn = branchText(required(e, "inn", "inn", answer));
        const QString house = branchText(required(addressOf(e, answer), "houseguid", "houseguid", answer));
        // Compares with the rows Places holds now: after LoadPlaces(true) an address whose place
        // is closed is not marked. An empty houseguid is never looked up.
        const bool ours = !house.isEmpty() && Places.Active() && Places.Locate(QStringLiteral("address_houseguid"), Variant(house), 0);
        Available.Append();
        put(Available, "ID", id);
        put(Available, "HOUSEGUID", house);
        put(Available, "RESOLVED_ADDRESS", resolved);
        put(Available, "LICENSE_TYPE", license);
        put(Available, "INN", inn);
        put(Available, "ourstatus", ours ? QStringLiteral("Присутствует в нашем списке мест деятельности") : QString());
        Available.Post();
    }
    Available.First();
}

// The houseguid is quoted and escaped by MdlpJsonString, so the caller passes the bare text: abc
// becomes "houseguid":"abc".
QString MdlpRegisterBranchBody(const QString &HouseGuid)
{
    return QStringLiteral("{\"branch_address\":{\"aoguid\":\"00000000-0000-0000-0000-000000000000\",\"houseguid\":") +
           MdlpJsonString(HouseGuid) + QStringLiteral("}}");
}

QString MdlpBranches::Register(const QString &HouseGuid)
{
    QString answer;
    MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/branches/register"), MdlpRegisterBranchBody(HouseGuid), answer,
                    false, false, 0, nullptr, QStringLiteral("BRANCH_REGISTER"), {}, OrgID);
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    // An answer that is no JSON object is reported as a cancelled operation, while an object
    // without "branch_id" is reported as an unexpected answer. An ID is returned only when the
    // member is present.
    if (!doc.isObject())
        throw EMDLP(QStringLiteral("Неожиданный результат операции: ") + answer + QStringLiteral("\r\n") +
                    QStringLiteral("Очевидно, операция отменена"));
    if (!doc.object().contains(QLatin1String("branch_id")))
        throw EMDLP(QStringLiteral("Неожиданный ответ сервера: ") + answer);
    return branchText(doc.object().value(QLatin1String("branch_id")));
}
