// The marking service's register answers as the client lays them into datasets, without a
// database (the organisation names come from the harness). Input parts ("\x01\x01" between them):
//   0  an answer of our SGTIN register (one page);
//   1  an answer of the public full hierarchy of an SSCC ("up" and "down" nodes);
//   2  its first byte, when a digit, the withdrawal type the page keeps (else 0: every row).
// Properties: nothing but the program's own Exception leaves a reader; a failed page leaves no
// row half filled; a read page keeps exactly Kept rows, counts every entry and failed entry as
// loaded and asks for our marks only of a row with an SGTIN; a hierarchy lays one row per node,
// the parent first.
#include "FuzzSupport.h"
#include "MDLPRegisters.h"
#include "MemDataSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Names of a service id: the id itself, twice for an organisation id; none for an empty id.
class HarnessNames : public MDLPRegisterNames
{
public:
    Variant Names(Column Of, const QString &Id, const QString &Separator) override
    {
        if (Id.isEmpty())
            return Variant::null();
        return Variant(Of == ByStorage ? Id : Id + Separator + Id);
    }
};

// The nodes of a hierarchy the reader will lay down (objects reached through "childs" arrays of
// objects), or -1 when the tree holds something the reader refuses anyway.
int nodeCount(const QJsonObject &node)
{
    int n = 1;
    if (node.contains(QLatin1String("sgtin")))
        return n;
    const QJsonArray childs = node.value(QLatin1String("childs")).toArray();
    for (const QJsonValue &c : childs) {
        if (!c.isObject())
            return -1;
        const int k = nodeCount(c.toObject());
        if (k < 0)
            return -1;
        n += k;
    }
    return n;
}

void readPage(const QByteArray &answer, const QByteArray &withdrawalType)
{
    HarnessNames names;
    MemDataSet rows, errors;
    MDLPDefineSGTINSDataSet(rows);
    MDLPDefineSGTINSErrorDataSet(errors);
    const char w = withdrawalType.isEmpty() ? 0 : withdrawalType[0];
    const int withdrawal = w >= '0' && w <= '9' ? w - '0' : 0;
    int total = 0, kept = 0, loaded = 0, asked = 0;
    const auto ourMarks = [&](const QString &sgtin, const QString &) {
        if (sgtin.isEmpty())
            fuzz::Fail("our marks asked for a row without an SGTIN");
        ++asked;
        return asked % 3 != 0;
    };
    const bool read = fuzz::OnlyOwnExceptions([&] {
        MDLPReadSGTINSPage(QString::fromUtf8(answer), withdrawal, 1, names, &rows, &errors, total, kept, loaded, ourMarks);
    });
    if (rows.State() == dsInsert || errors.State() == dsInsert)
        fuzz::Fail("a row was left half filled");
    if (!read)
        return;
    if (rows.RecordCount() != kept)
        fuzz::Fail("the rows kept differ from Kept");
    if (kept > loaded || errors.RecordCount() > loaded)
        fuzz::Fail("the counters do not add up");
    // The reader reads the answer as text: bytes that are no UTF-8 become replacement characters.
    const QJsonObject root = QJsonDocument::fromJson(QString::fromUtf8(answer).toUtf8()).object();
    const int entries = int(root.value(QLatin1String("entries")).toArray().size());
    if (loaded != entries + errors.RecordCount())
        fuzz::Fail("an entry was not counted as loaded");
}

void readHierarchy(const QByteArray &answer)
{
    const QJsonObject root = QJsonDocument::fromJson(QString::fromUtf8(answer).toUtf8()).object();
    HarnessNames names;
    MemDataSet up, down;
    MDLPDefinePublicHierarchyDataSets(up, down);
    for (MemDataSet *ds : {&up, &down}) {
        const QJsonObject node = root.value(ds == &up ? QLatin1String("up") : QLatin1String("down")).toObject();
        const bool read = fuzz::OnlyOwnExceptions(
            [&] { ParseSSCCHierarchyNode(node, ds, QString(), QString::fromUtf8(answer), names); });
        if (ds->State() == dsInsert)
            fuzz::Fail("a hierarchy row was left half filled");
        if (!read)
            continue;
        const int nodes = nodeCount(node);
        if (nodes >= 0 && ds->RecordCount() != nodes)
            fuzz::Fail("a node was lost or laid twice");
        // The first row is the node asked for: it has no parent.
        if (ds->RecordCount() > 0) {
            ds->First();
            if (!ds->FieldByName(QStringLiteral("SSCC_PARENT"))->IsNull())
                fuzz::Fail("the first row has a parent");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QList<QByteArray> parts = fuzz::SplitParts(fuzz::Bytes(data, size));
    readPage(parts.value(0), parts.value(2));
    if (parts.size() > 1)
        readHierarchy(parts.value(1));
    return 0;
}
