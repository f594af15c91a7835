// The client book's two reads against the bare Firebird object API in the same run, on a fresh
// database with 50,000 clients (each with its three card values, every tenth with a photo):
// the client list's full fetch through the reference lists' dataset against its select fetched
// bare (blobs read whole on both sides), and the client search by telephone through the search
// window's statement against the same statement bare. Goal: at most 1.3 times the bare time.
//   bench_clients_books [clients]   (default 50,000)
#include "AdvFindQuery.h"
#include "ClubBooksFilters.h"
#include "FbBench.h"
#include "RefListDataSet.h"
#include "BenchSchema.h"
#include "SqlText.h"
#include "p2RefElementClubMansUnit.h"
#include "SidesCheck.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>

using namespace fbbench;

namespace {

// Fills the database: clients with card values, a photo (zlib-packed PNG) on every tenth.
void Fill(const QString &path, qint64 clients)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    fb::Transaction tr(nullptr, &db);
    tr.StartTransaction();
    fb::Statement s(nullptr, &tr);
    s.SetSQL(QStringLiteral(
        "execute block (n integer = :n, photo blob sub_type binary = :photo) as declare i integer = 0; declare id bigint; begin "
        "while (i < n) do begin "
        "insert into orgs (name, lastname, firstname, is_out_orgs, barcode, telephone_mobile, telephone_home, sex, type_org_text) "
        "values ('Клиент ' || :i || ' Иванович', 'Клиент', 'Иван', 1, iif(mod(:i, 3) = 0, null, 'C' || :i), "
        "'+7 9' || lpad(mod(:i, 100), 2, '0') || ' ' || lpad(:i, 7, '0'), iif(mod(:i, 2) = 0, null, '8-3452-' || :i), "
        "mod(:i, 3), 'Серебряная') returning id into :id; "
        "insert into orgs_adv (id_orgs, name, fvalue) values (:id, 'PLACE_WORK', 'Завод ' || mod(:i, 50)); "
        "insert into orgs_adv (id_orgs, name, fvalue) values (:id, 'POSITION_WORK', 'Инженер'); "
        "insert into orgs_adv (id_orgs, name, fvalue) values (:id, 'SOURCE_INFO', null); "
        "if (mod(:i, 10) = 0) then insert into orgs_images (id_orgs, filename, image, is_main, packed_type) "
        "values (:id, 'p.png', :photo, 1, 2); "
        "i = i + 1; end end"));
    QImage img(64, 80, QImage::Format_RGB32);
    img.fill(QColor(200, 180, 160));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    s.SetParam(QStringLiteral("n"), Variant(qint32(clients)));
    s.SetParam(QStringLiteral("photo"), Variant(qCompress(png).mid(4)));
    s.Execute();
    tr.Commit();
    db.Detach();
}

// The select run bare: string parameters by position, every row's columns copied, blobs read
// whole; the number of rows.
qint64 FetchBare(Bare &b, const QString &sql, const std::vector<std::string> &params)
{
    ITransaction *tra = b.Start(false);
    const QByteArray text = sql.toUtf8();
    IStatement *stmt = b.Prepare(tra, text.constData());
    IMessageMetadata *in = stmt->getInputMetadata(&b.st);
    IMetadataBuilder *ib = in->getBuilder(&b.st);
    for (unsigned i = 0; i < in->getCount(&b.st); ++i) {
        ib->setType(&b.st, i, SQL_VARYING + 1);
        ib->setLength(&b.st, i, 4000);
        ib->setCharSet(&b.st, i, 4);
    }
    IMessageMetadata *inMeta = ib->getMetadata(&b.st);
    ib->release();
    in->release();
    Layout il(b.st, inMeta);
    std::vector<char> inMsg(il.length);
    for (size_t i = 0; i < il.off.size(); ++i)
        PutVarchar(inMsg.data(), il, int(i), params.at(i));
    IMessageMetadata *out = stmt->getOutputMetadata(&b.st);
    Layout l(b.st, out);
    std::vector<int> types;
    std::vector<unsigned> lengths;
    for (unsigned i = 0; i < l.off.size(); ++i) {
        types.push_back(int(out->getType(&b.st, i) & ~1u));
        lengths.push_back(out->getLength(&b.st, i));
    }
    IResultSet *rs = stmt->openCursor(&b.st, tra, inMeta, inMeta->getCount(&b.st) ? inMsg.data() : nullptr, out, 0);
    std::vector<char> msg(l.length);
    std::vector<char> store;
    std::vector<char> seg(32768);
    qint64 rows = 0;
    while (rs->fetchNext(&b.st, msg.data()) == IStatus::RESULT_OK) {
        ++rows;
        for (size_t i = 0; i < l.off.size(); ++i) {
            const char *src = msg.data() + l.off[i];
            short ind;
            std::memcpy(&ind, msg.data() + l.nul[i], 2);
            store.push_back(char(ind ? 1 : 0));
            if (ind)
                continue;
            if (types[i] == 520) { // blob: its bytes
                ISC_QUAD id;
                std::memcpy(&id, src, sizeof id);
                IBlob *blob = b.att->openBlob(&b.st, tra, &id, 0, nullptr);
                unsigned got = 0;
                for (;;) {
                    const int r = blob->getSegment(&b.st, unsigned(seg.size()), seg.data(), &got);
                    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                        break;
                    store.insert(store.end(), seg.data(), seg.data() + got);
                }
                blob->close(&b.st);
                continue;
            }
            size_t n = lengths[i];
            if (types[i] == 448) {
                quint16 len;
                std::memcpy(&len, src, 2);
                n = 2 + len;
            }
            store.insert(store.end(), src, src + n);
        }
    }
    rs->close(&b.st);
    out->release();
    inMeta->release();
    stmt->free(&b.st);
    tra->commit(&b.st);
    return rows;
}

// The statement with its named parameters made positional, and their values in order.
QString Positional(const QString &sql, const std::vector<std::pair<QString, Variant>> &named, std::vector<std::string> &values)
{
    QString out = sql;
    for (;;) {
        int best = -1;
        const std::pair<QString, Variant> *which = nullptr;
        for (const auto &p : named) {
            const int at = out.indexOf(QLatin1Char(':') + p.first, 0, Qt::CaseInsensitive);
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                which = &p;
            }
        }
        if (!which)
            return out;
        out.replace(best, which->first.size() + 1, QStringLiteral("?"));
        values.push_back(which->second.toString().toStdString());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 clients = argc > 1 ? std::atoll(argv[1]) : 50000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clients.fdb"));
    CreateBenchDatabase(path);
    Stopwatch fill;
    Fill(path, clients);
    std::printf("filled %lld clients in %.1f s\n", static_cast<long long>(clients), fill.seconds());
    PrintHeader();

    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    tp2RefElementClubMans element;
    const QString listSql = sqltext::ExpandMacros(element.SQLText());

    // The bare side's attachment is made outside the timings, as the project's is; the page
    // cache is warmed once for both sides.
    Bare bare(path);
    FetchBare(bare, listSql, {});

    // Three rounds, the two sides alternating; the best time of each side counts (the machine
    // is shared, so single runs vary).
    Result listProject{"client list, reference list dataset (FetchAll)"};
    Result listBare{"client list, bare object API"};
    listProject.seconds = listBare.seconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        {
            Stopwatch w;
            TRefListDataSet t(nullptr, &db);
            t.ListQuery().SetSelectText(element.SQLText());
            t.Open();
            t.FetchAll();
            for (t.First(); !t.Eof(); t.Next())
                if (Field *f = t.FindField(QStringLiteral("IMAGE")); f && !f->IsNull())
                    (void)f->AsBytes();
            listProject.count = t.RecordCount();
            listProject.seconds = std::min(listProject.seconds, w.seconds());
            t.Close();
        }
        {
            Stopwatch w;
            listBare.count = FetchBare(bare, listSql, {});
            listBare.seconds = std::min(listBare.seconds, w.seconds());
        }
    }
    Print(listProject);
    Print(listBare);
    PrintRatio(listProject, listBare);
    SameSides("client list rows", listProject.count, listBare.count);
    SameSides("client list rows against the clients filled", listProject.count, clients);

    TAdvFindClubMan search;
    search.Table = QStringLiteral("ORGS");
    search.Telephone = QStringLiteral("+7 912");
    Result findProject{"telephone search, search window's query"};
    Result findBare{"telephone search, bare object API"};
    findProject.seconds = findBare.seconds = 1e9;
    std::vector<std::string> values;
    const QString positional = Positional(search.SQL(), search.Params(), values);
    for (int round = 0; round < 3; ++round) {
        {
            TAdvFindQuery q(&db);
            Stopwatch w;
            findProject.count = q.SearchWith(search.Table, search.SQL(), search.Params());
            findProject.seconds = std::min(findProject.seconds, w.seconds());
        }
        {
            Stopwatch w;
            findBare.count = FetchBare(bare, positional, values);
            findBare.seconds = std::min(findBare.seconds, w.seconds());
        }
    }
    Print(findProject);
    Print(findBare);
    PrintRatio(findProject, findBare);
    SameSides("telephone search rows", findProject.count, findBare.count);
    db.Detach();
    return SidesExit();
}
