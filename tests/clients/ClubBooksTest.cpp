// The club books on a real database: the client card's rules and its after-save step (card
// rows, photo), the namesake check, deletions, the list filters, the client search statement,
// the staff books and the services with their templates.
#include "ClubBooksFixture.h"

#include "AdvFindQuery.h"
#include "AppDataFolderUnit.h"
#include "ClubBooksFilters.h"
#include "ContractPickers.h"
#include "FbStatement.h"
#include "RefListQuery.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using E = tp2RefElementClubMans;

// Encodes a small one-colour picture in memory, writing through the buffer straight into the
// returned array. Two colours give different bytes, so a test can tell by comparison which photo
// ended up in a row.
QByteArray PngBytes(QColor colour)
{
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// The output of a program run with the input (empty when it fails to start).
QString RunTool(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    // An empty result is how callers learn that the tool is absent; they then leave out the check
    // that needs it.
    if (!p.waitForStarted(5000))
        return QString();
    p.write(input);
    // Closing the channel gives the program its end of input. Without it, a tool that reads
    // statements until the end would sit waiting until the 30 second limit below.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Enters a value under a control's name, as the dialog's user would. The name goes through
// Latin-1, so it must be a plain ASCII literal like the ones used here.
void Put(TCardValues &v, const char *control, const Variant &value) { v.insert(QString::fromLatin1(control), value); }

} // namespace

class clients_ClientCard : public ClubBooksTest
{
};

// Each case is typed into a new client and the stored columns are then read back as text, so a
// Null, a blank text and a number can all be compared in one table of expectations.
TEST_F(clients_ClientCard, ColumnsFollowTheCardRulesAndEverySaveWritesTheThreeCardRows)
{
    struct Case
    {
        const char *what;
        std::function<void(TCardValues &)> typing;
        std::vector<std::pair<const char *, const char *>> expected; // column, value ("<null>")
    };
    const std::vector<Case> cases{
        {"empty name and parts", [](TCardValues &v) { Put(v, "EditName", QString()); },
         {{"NAME", "?"}, {"LASTNAME", "<null>"}, {"IS_OUT_ORGS", "1"}}},
        {"name from parts", [](TCardValues &v) { Put(v, "EditLastName", QStringLiteral("Иванов")); Put(v, "EditFirstName", QStringLiteral("Иван")); },
         {{"NAME", "Иванов Иван"}, {"MIDDLENAME", "<null>"}}},
        {"blank address, blank last name", [](TCardValues &v) {
             Put(v, "EditName", QStringLiteral("Клиент"));
             // Blanks are treated per column: three blanks in the address are stored as Null,
             // while the last name keeps its two blanks and the telephone the ones around 12.
             Put(v, "EditAddress", QStringLiteral("   "));
             Put(v, "EditLastName", QStringLiteral("  "));
             Put(v, "EditTelephone", QStringLiteral(" 12 "));
         },
         {{"ADDRESS", "<null>"}, {"LASTNAME", "  "}, {"TELEPHONE", " 12 "}}},
        {"no sex, zero discount", [](TCardValues &v) {
             Put(v, "EditName", QStringLiteral("Б"));
             // Item 0 of the sex list means that none was picked and is stored as Null; a discount
             // of 0.0 is likewise stored as Null, not as zero.
             Put(v, "EditSex", Variant(0));
             Put(v, "EditCommonDiscount", Variant(0.0));
         },
         {{"SEX", "<null>"}, {"COMMON_DISCOUNT", "<null>"}}},
        {"female, discount 5", [](TCardValues &v) {
             Put(v, "EditName", QStringLiteral("В"));
             Put(v, "EditSex", Variant(2));
             Put(v, "EditCommonDiscount", Variant(5.0));
             // The place of work is not among this case's expected columns. It is looked for at
             // the end of the test, in the dump of orgs_adv.
             Put(v, "EditPlaceWork", QStringLiteral("Завод"));
         },
         {{"SEX", "2"}, {"COMMON_DISCOUNT", "5"}}},
    };
    // One element serves all the cases because Save empties its ID and calls ClearValues before
    // each insert.
    E e;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = Save(e, c.typing);
        // Stops the test here on a failed save, since the queries below need the ID of a real row.
        ASSERT_NE(id, 0);
        for (const auto &x : c.expected)
            EXPECT_EQ(Col(QStringLiteral("orgs"), QString::fromLatin1(x.first), id), QString::fromUtf8(x.second)) << x.first;
        // The count is three even for the cases that type nothing but a name, so the rows are
        // written whether or not they have a value.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_adv where id_orgs = :i"), {id}), 3);
    }
    // An update writes the rows again, and a stored SEX of 3 shows the first item and saves
    // Null unless a sex is picked.
    const qint64 id = Save(e, [](TCardValues &v) { Put(v, "EditName", QStringLiteral("Пол")); });
    Exec(QStringLiteral("update orgs set sex = 3 where id = :i"), {id});
    // With the old rows gone, the count of three after the update can come only from the update
    // writing them again.
    Exec(QStringLiteral("delete from orgs_adv where id_orgs = :i"), {id});
    // No typing at all: the card is saved just as it was shown. The stored 3 appears as item 0,
    // and item 0 is saved as Null, so merely opening and accepting the card replaces the 3.
    Save(e, {}, id);
    EXPECT_EQ(host->Shown.Values.value(QStringLiteral("EditSex")).toInt(), 0);
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("SEX"), id), QStringLiteral("<null>"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_adv where id_orgs = :i"), {id}), 3);

    // The rows as another program sees them, once the test has detached.
    const QString db = path();
    // The path is fetched before this call, and the checks after it read only the tool's output,
    // not the fixture's queries.
    CloseDM();
    // The coalesce turns a Null into the text <null>, which the last check searches for in the
    // output.
    const QString out = RunTool(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), db},
                                "select name, coalesce(fvalue, '<null>') from orgs_adv order by id_orgs, name;\n");
    // A missing tool and one that printed nothing look the same here; both skip just this last
    // part, as the checks above have already run.
    if (out.isEmpty())
        GTEST_SKIP() << "isql-fb not available";
    EXPECT_TRUE(out.contains(QStringLiteral("PLACE_WORK")));
    EXPECT_TRUE(out.contains(QStringLiteral("Завод")));
    EXPECT_TRUE(out.contains(QStringLiteral("<null>")));
}

TEST_F(clients_ClientCard, NewClientsAreCheckedForNamesakesByFullOrLastAndFirstName)
{
    // The stored name differs from the typed one in case and in its double blank, and has no
    // middle name. It is found nevertheless, so the comparison evens out case and blanks, and last
    // plus first name are enough for a match.
    Org(QStringLiteral("ИВАНОВ  ИВАН"));
    E e;
    TCardValues v;
    // An empty ID marks the card as that of a new client; the same card with an ID filled in is
    // accepted further down without a question.
    Put(v, "EditID", QString());
    Put(v, "EditName", QString());
    Put(v, "EditLastName", QStringLiteral("Иванов"));
    Put(v, "EditFirstName", QStringLiteral("Иван"));
    Put(v, "EditMiddleName", QStringLiteral("Петрович"));
    // The answer has to be queued before the call, because the question is asked inside
    // AcceptCard. Answer 2 refuses the card and answer 1, used below, accepts it.
    port().PushAnswer(2);
    EXPECT_FALSE(e.AcceptCard(v));
    const auto asked = port().Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Найдены клиенты с совпадающим с ФИО (1).\nПродолжить?"));
    // Refused in the dialog: nothing is written.
    const qint64 before = Count(QStringLiteral("select count(*) from orgs"));
    // This time the dialog itself is refused, so the count of clients must stay as it was.
    host->Answers = {false};
    e.SetID(QString());
    EXPECT_FALSE(e.InsertDialog());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs")), before);
    // Accepted: NAME keeps the middle name.
    port().PushAnswer(1);
    EXPECT_TRUE(e.AcceptCard(v));
    const qint64 id = Save(e, [](TCardValues &c) {
        Put(c, "EditLastName", QStringLiteral("Иванов"));
        Put(c, "EditFirstName", QStringLiteral("Иван"));
        Put(c, "EditMiddleName", QStringLiteral("Петрович"));
    });
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("NAME"), id), QStringLiteral("Иванов Иван Петрович"));
    // An existing client and a name without namesakes ask nothing.
    Put(v, "EditID", QString::number(id));
    // The namesake is still in the table and the typed parts are unchanged; the filled ID alone
    // keeps the question away.
    EXPECT_TRUE(e.AcceptCard(v));
    Put(v, "EditID", QString());
    // The last and first name in the card are still those of the namesake. No question follows, so
    // a filled full name is what gets checked, and the parts matter when it is empty.
    Put(v, "EditName", QStringLiteral("Сидоров"));
    EXPECT_TRUE(e.AcceptCard(v));
    // The two questions belong to the refused and the accepted call above. Neither the existing
    // client nor the new name added a third.
    EXPECT_EQ(port().Records(UiRecord::Confirm).size(), 2);
}

// Walks one client's photo through insert, replacement and removal, and a second client through
// removal without a photo and rows put in by hand. The row's ID and the row counts show which of
// these the save carried out.
TEST_F(clients_ClientCard, PhotoIsDeletedKeptUpdatedOrInsertedAsTheDialogLeftIt)
{
    E e;
    const QByteArray red = PngBytes(Qt::red), blue = PngBytes(Qt::blue);
    // Builds a typing function for a given picture. The bytes are captured by value, so the
    // function can be kept by the host after this call has returned.
    auto load = [](const QByteArray &bytes) {
        return [bytes](TCardValues &v) {
            v.insert(E::ImageData, Variant(bytes));
            v.insert(E::ImageChanged, Variant(true));
            v.insert(E::FileNameImage, Variant(QStringLiteral("photo.png")));
        };
    };
    // Null data together with the changed flag means that the photo was removed.
    auto clear = [](TCardValues &v) {
        v.insert(E::ImageData, Variant::null());
        v.insert(E::ImageChanged, Variant(true));
    };
    // The typing is built and called at once on the same card, which adds the photo to the name
    // typed just before.
    const qint64 withPhoto = Save(e, [&](TCardValues &v) { Put(v, "EditName", QStringLiteral("С фото")); load(red)(v); });
    const qint64 rowId = Value(QStringLiteral("select id from orgs_images where id_orgs = :i"), {withPhoto}).toInt64();
    ASSERT_NE(rowId, 0);
    const qint64 without = Save(e, [](TCardValues &v) { Put(v, "EditName", QStringLiteral("Без фото")); });

    // Load over the existing photo: the same row, main, zlib-packed.
    Exec(QStringLiteral("update orgs_images set is_main = 0 where id = :i"), {rowId});
    Save(e, load(blue), withPhoto);
    // The card found the row although its main flag had just been set to 0. The flag reads 1 two
    // checks below, so the save set it again.
    EXPECT_EQ(host->Shown.Values.value(E::IdImage).toInt64(), rowId);
    // One row, still under the old ID, means that the photo was replaced in place and not added
    // beside the first.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_images where id_orgs = :i"), {withPhoto}), 1);
    EXPECT_EQ(Col(QStringLiteral("orgs_images"), QStringLiteral("IS_MAIN"), rowId), QStringLiteral("1"));
    EXPECT_EQ(Col(QStringLiteral("orgs_images"), QStringLiteral("PACKED_TYPE"), rowId), QStringLiteral("2"));
    const QByteArray blob = Value(QStringLiteral("select image from orgs_images where id = :i"), {rowId}).toBytes();
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("blob")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(blob);
    // Closing flushes the buffered bytes to disk; the other process could otherwise read a file
    // cut short.
    f.close();
    // The blob is unpacked by another zlib user, so the stored format is checked independently of
    // the program's own reader. It is printed as hex because RunTool decodes the output as UTF-8,
    // which raw picture bytes would not survive.
    const QString hex = RunTool(QStringLiteral("python3"),
                                {QStringLiteral("-c"), QStringLiteral("import zlib,sys;print(zlib.decompress(open(sys.argv[1],'rb').read()).hex())"),
                                 f.fileName()},
                                {});
    if (!hex.isEmpty())
        EXPECT_EQ(hex.trimmed(), QString::fromLatin1(blue.toHex()));

    // Clear without a photo: nothing; clear with one: its row goes.
    Save(e, clear, without);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_images where id_orgs = :i"), {without}), 0);
    Save(e, clear, withPhoto);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_images where id_orgs = :i"), {withPhoto}), 0);

    // Two rows, neither main: the card shows the first; the list takes none.
    const qint64 first = Id(QStringLiteral("insert into orgs_images (id_orgs, filename, image, is_main, packed_type) values (:o, 'a.png', :b, 0, 0) returning id"),
                            {without, Variant(red)});
    Id(QStringLiteral("insert into orgs_images (id_orgs, filename, image, is_main, packed_type) values (:o, 'b.png', :b, 0, 0) returning id"),
       {without, Variant(blue)});
    Save(e, {}, without);
    EXPECT_EQ(host->Shown.Values.value(E::IdImage).toInt64(), first);
    // These rows hold plain PNG bytes with a packed type of 0, and the card gets them unchanged,
    // unlike the packed blob that the card wrote earlier.
    EXPECT_EQ(host->Shown.Values.value(E::ImageData).toBytes(), red);
    // The list select is a template. First each @@ is removed, then a word followed by %1=1@
    // becomes 1=1, which is true for any row. The result runs as a subquery, from which one client
    // is picked.
    EXPECT_TRUE(Value(QStringLiteral("select image from (") + e.SQLText().replace(QStringLiteral("@@"), QStringLiteral("")).replace(QRegularExpression(QStringLiteral("(\\w+)%1=1@")), QStringLiteral("1=1"))
                          + QStringLiteral(") where id = :i"),
                      {without})
                    .isNull());
}

// The photo is written after the client and the card rows, so a refusal at that point shows
// whether all of them are undone together.
TEST_F(clients_ClientCard, AFailingPhotoWriteLeavesNoClientAndNoCardRows)
{
    // The exception must exist before the trigger below, whose body refers to it by name.
    Exec(QStringLiteral("create exception e_no_photo 'нет'"));
    Exec(QStringLiteral("create trigger orgs_images_refuse for orgs_images before insert as begin exception e_no_photo; end"));
    E e;
    const qint64 orgs = Count(QStringLiteral("select count(*) from orgs"));
    // The first answer accepts the card and lets the save run into the trigger; the second
    // refuses, so that the dialog ends without a client.
    host->Answers = {true, false};
    host->Typing = [](TCardValues &v) {
        Put(v, "EditName", QStringLiteral("Новый"));
        v.insert(E::ImageData, Variant(PngBytes(Qt::green)));
        v.insert(E::ImageChanged, Variant(true));
    };
    e.SetID(QString());
    EXPECT_FALSE(e.InsertDialog());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs")), orgs);
    // This test has saved no other client, so the count can be compared with 0, while orgs is
    // compared with the count taken beforehand.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_adv")), 0);
}

TEST_F(clients_ClientCard, AClientWithCardRowsAndPhotoCanBeDeletedButNotOneWithAPayment)
{
    E e;
    auto typing = [](TCardValues &v) {
        Put(v, "EditName", QStringLiteral("Удаляемый"));
        v.insert(E::ImageData, Variant(PngBytes(Qt::red)));
        v.insert(E::ImageChanged, Variant(true));
    };
    const qint64 free = Save(e, typing);
    // Both clients are typed alike; the payment below is the only difference between them, so it
    // must be what stops the second deletion.
    const qint64 paid = Save(e, typing);
    Payment(true, paid, Money(10));
    e.Delete(QString::number(free));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs where id = :i"), {free}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_adv where id_orgs = :i"), {free}), 0);
    // MessageOf returns an empty text when nothing is thrown, so a text here means that Delete
    // refused with an exception. The next check makes sure the client is still there.
    EXPECT_FALSE(MessageOf([&] { e.Delete(QString::number(paid)); }).isEmpty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs where id = :i"), {paid}), 1);
}

TEST_F(clients_ClientCard, CardNeedsTheCardOrEditRight)
{
    E e;
    // The client has to be saved before Deny, as the card can no longer be opened afterwards.
    const qint64 id = Save(e, [](TCardValues &v) { Put(v, "EditName", QStringLiteral("Закрытый")); });
    Deny({QStringLiteral("REF:ORGS:CARD"), QStringLiteral("REF:ORGS:EDIT")});
    host->Answers = {true};
    e.SetIDInt(id);
    // The refusal arrives as an exception out of UpdateDialog and not as a false result, which is
    // why the call is wrapped in MessageOf.
    EXPECT_EQ(MessageOf([&] { e.UpdateDialog(); }), QStringLiteral("Нет доступа к карточкам контрагента данной группе пользователей"));
}

// Runs the client list's own select with a filter's macros and parameters, so the tests compare
// the rows it yields and not the text of the statement.
class clients_Filters : public ClubBooksTest
{
protected:
    // The IDs the list select gives with the filter.
    QList<qint64> Listed(const TClubMansFilter &f)
    {
        E e;
        TRefListQuery q(e.SQLText());
        ApplyListMacros(q, f.Macros());
        // Declared before the statement, and therefore destroyed after it: the statement must not
        // outlive its transaction.
        fb::Transaction tr(nullptr, db());
        fb::Statement s(nullptr, &tr);
        // The fixed order lets the tests compare whole lists. It relies on the select naming its
        // main table a.
        s.SetSQL(q.ExpandedSQL() + QStringLiteral(" order by a.id"));
        s.Prepare();
        // The query may carry parameters that the expanded statement does not mention; a negative
        // index marks those, and they are passed over.
        for (auto it = q.Params().cbegin(); it != q.Params().cend(); ++it)
            if (s.ParamIndex(it.key()) >= 0)
                s.SetParam(it.key(), it.value());
        QList<qint64> ids;
        for (s.Execute(); !s.Eof(); s.Next())
            ids << s.Value(QStringLiteral("ID")).toInt64();
        return ids;
    }
};

TEST_F(clients_Filters, ManagerCardAndCreationDateFiltersAndTheFilterString)
{
    // A manager is a row of orgs too. It is missing from the expected result without a filter, so
    // the list leaves out rows that are not clients.
    const qint64 man = Id(QStringLiteral("insert into orgs (name, is_agent) values ('Петров Менеджер', 1) returning id"));
    const qint64 c1 = Id(QStringLiteral("insert into orgs (name, is_out_orgs, id_manager, barcode) values ('К1', 1, :m, '777') returning id"), {man});
    const qint64 c2 = Id(QStringLiteral("insert into orgs (name, is_out_orgs) values ('К2', 1) returning id"));
    // The dates run against the IDs: the second client gets January and the first February. A
    // lower bound of 1 February then leaves the first, and an upper bound of 31 January the
    // second.
    Exec(QStringLiteral("update orgs set regdt_created = '2024-01-05 10:00' where id = :i"), {c2});
    Exec(QStringLiteral("update orgs set regdt_created = '2024-02-05 10:00' where id = :i"), {c1});
    struct Case
    {
        const char *what;
        TClubMansFilter f;
        QList<qint64> ids;
    };
    TClubMansFilter byId, byText, card, noCard, from, to;
    byId.ManagerID = man;
    // Lower case and only the start of the name: the typed text need not equal the manager's name.
    byText.ManagerText = QStringLiteral("петров");
    // Variant 1 keeps the clients with a barcode, here the first with 777, and variant 2 those
    // without one.
    card.BarcodeIndex = 1;
    noCard.BarcodeIndex = 2;
    from.MinDate = dt::EncodeDate(2024, 2, 1);
    to.MaxDate = dt::EncodeDate(2024, 1, 31);
    for (const Case &c : std::vector<Case>{{"all", TClubMansFilter(), {c1, c2}},
                                            {"manager chosen", byId, {c1}},
                                            {"manager typed", byText, {c1}},
                                            {"with card", card, {c1}},
                                            {"without card", noCard, {c2}},
                                            {"created from", from, {c1}},
                                            {"created until", to, {c2}}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Listed(c.f), c.ids);
    }
    // The six lines round-trip.
    TClubMansFilter f;
    f.SearchText = QStringLiteral("Ив");
    f.ManagerID = man;
    f.ManagerText = QStringLiteral("Петров Менеджер");
    f.BarcodeIndex = 2;
    f.MinDate = dt::EncodeDate(2024, 2, 1);
    const QString s = f.FilterString();
    // Five line ends separate six lines. The last line is the upper date, which is not set, so the
    // text ends in a line end that must not be trimmed off.
    EXPECT_EQ(s, QStringLiteral("Ив\r\n%1\r\nПетров Менеджер\r\n2\r\n01.02.2024\r\n").arg(man));
    const TClubMansFilterLines l = TClubMansFilterLines::Parse(s);
    // Starts at a value that is no variant, so the 2 checked below must have been written by the
    // call.
    int index = -1;
    EXPECT_TRUE(ClubMansBarcodeIndex(l.BarcodeIndex, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(l.MinDate, QStringLiteral("01.02.2024"));
    EXPECT_TRUE(l.MaxDate.isEmpty());
    // A number outside the known variants is reported by the false result, so callers have to look
    // at it before using the index.
    EXPECT_FALSE(ClubMansBarcodeIndex(QStringLiteral("5"), index));
    EXPECT_EQ(ClubMansBadBarcodeText(1), QStringLiteral("Неверный вариант фильтра по картам: 1"));
}

class clients_AdvFind : public ClubBooksTest
{
};

TEST_F(clients_AdvFind, TelephoneLosesOnlyPlusMinusAndBlanksAndFindsNonClientsToo)
{
    // Stripping turns this number and the one searched for, +7 (912) 345-67-89, into the same
    // 7(912)3456789. The row after it has the same digits without brackets and is not found,
    // because brackets are kept.
    const qint64 bracketed = Id(QStringLiteral("insert into orgs (name, telephone_mobile, is_out_orgs) values ('Скобки', '7 (912) 34567 89', 1) returning id"));
    Id(QStringLiteral("insert into orgs (name, telephone, is_out_orgs) values ('Цифры', '79123456789', 1) returning id"));
    // Without its signs this number is 711122, which contains the 7111 searched for below. The row
    // is marked as a supplier only and is still found.
    const qint64 supplier = Id(QStringLiteral("insert into orgs (name, telephone_home, is_in_orgs) values ('Поставщик', '+7-111-22', 1) returning id"));
    TAdvFindQuery q(db());
    // Runs the search through one shared query object and collects the IDs in the order in which
    // they come.
    auto ids = [&](const TAdvFindClubMan &s) {
        q.SearchWith(s.Table, s.SQL(), s.Params());
        QList<qint64> r;
        for (q.Query().First(); !q.Query().Eof(); q.Query().Next())
            r << q.Query().FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return r;
    };
    TAdvFindClubMan s;
    s.Table = QStringLiteral("ORGS");
    s.Telephone = QStringLiteral("+7 (912) 345-67-89");
    EXPECT_EQ(TAdvFindClubMan::StripTelephone(s.Telephone), QStringLiteral("7(912)3456789"));
    EXPECT_EQ(ids(s), QList<qint64>{bracketed});
    s.Telephone = QStringLiteral("7111");
    EXPECT_EQ(ids(s), QList<qint64>{supplier});
    // Cleared so that the searches below go by name alone.
    s.Telephone.clear();
    s.Name = QStringLiteral("скоб");
    EXPECT_EQ(ids(s), QList<qint64>{bracketed});
    // Switches from a match anywhere to one at the start: кобк, from the middle of Скобки, no
    // longer finds the row, while ско does.
    s.Containing = false;
    s.Name = QStringLiteral("кобк");
    EXPECT_TRUE(ids(s).isEmpty());
    s.Name = QStringLiteral("ско");
    EXPECT_EQ(ids(s), QList<qint64>{bracketed});
    // The table's name becomes part of the statement's text and is not a bound parameter; for this
    // value SQL() throws instead of returning a statement.
    s.Table = QStringLiteral("ORGS a; delete");
    EXPECT_THROW(s.SQL(), std::exception);
}

TEST_F(clients_AdvFind, HistoriesKeepTwentyNewestFirstAndIgnoreUnreadableFiles)
{
    const QString folder = GetAppLocalDataFolder();
    QDir().mkpath(folder);
    for (const char *name : {"FindOptions.ini", "FindOptions1.ini"}) {
        SCOPED_TRACE(name);
        TFindOptionsHistory h;
        h.BaseName = QString::fromLatin1(name);
        // Adds 0 to 24, five more than are kept. Newest first, that leaves 24 down to 5 after
        // saving and loading.
        for (int i = 0; i < 25; ++i)
            h.Add(QString::number(i));
        // A text already in the list is refused and not moved to the front, as 24 is still first
        // afterwards. The 3 is still known here, so the list is cut to twenty on saving or loading
        // and not while adding.
        EXPECT_FALSE(h.Add(QStringLiteral("3")));
        h.Save();
        TFindOptionsHistory back;
        back.BaseName = h.BaseName;
        back.Load();
        ASSERT_EQ(back.Items.size(), 20);
        EXPECT_EQ(back.Items.first(), QStringLiteral("24"));
        EXPECT_EQ(back.Items.last(), QStringLiteral("5"));
    }
    QFile::remove(folder + QStringLiteral("FindOptions1.ini"));
    // A directory under the file's name can be neither read nor written as a file, which makes
    // both Load and Save fail.
    QDir().mkdir(folder + QStringLiteral("FindOptions1.ini"));
    TFindOptionsHistory broken;
    broken.BaseName = QStringLiteral("FindOptions1.ini");
    broken.Load();
    EXPECT_TRUE(broken.Items.isEmpty());
    broken.Add(QStringLiteral("x"));
    // Nothing is checked after this call; the point is that a save which cannot write does not
    // throw.
    broken.Save();
    // The folder outlives the test, so the directory and the remaining history file are removed
    // for later runs.
    QDir().rmdir(folder + QStringLiteral("FindOptions1.ini"));
    QFile::remove(folder + QStringLiteral("FindOptions.ini"));
}

class clients_StaffBooks : public ClubBooksTest
{
};

TEST_F(clients_StaffBooks, FlagsAreSetAndZeroesBecomeNull)
{
    tp2RefElementRanks ranks;
    const qint64 rank = Save(ranks, [](TCardValues &v) {
        Put(v, "EditName", QStringLiteral("Высший"));
        Put(v, "EditOrder", QStringLiteral("0"));
    });
    EXPECT_EQ(Col(QStringLiteral("ranks"), QStringLiteral("RANK_ORDER"), rank), QStringLiteral("<null>"));
    tp2RefElementPerformers performers;
    const qint64 p = Save(performers, [](TCardValues &v) { Put(v, "EditName", QStringLiteral("Тренер")); });
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("IS_PERFORMER"), p), QStringLiteral("1"));
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("ID_RANKS"), p), QStringLiteral("<null>"));
    // Only the rank is typed in this update. The flag is checked again after it, since an update
    // must not lose what the insert had set.
    Save(performers, [rank](TCardValues &v) { Put(v, "EditRank", Variant(rank)); }, p);
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("IS_PERFORMER"), p), QStringLiteral("1"));
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("ID_RANKS"), p), QString::number(rank));
    tp2RefElementManagers managers;
    const qint64 m = Save(managers, [](TCardValues &v) { Put(v, "EditName", QStringLiteral("Менеджер")); });
    EXPECT_EQ(Col(QStringLiteral("orgs"), QStringLiteral("IS_AGENT"), m), QStringLiteral("1"));
    // An empty name is an empty text (the framework then refuses to save it).
    tp2RefElementServiceJobTypes types;
    ClubCardForm form;
    form.Typing = [](TCardValues &v) { Put(v, "EditName", QString()); };
    // The handler is called directly with a form of its own, which shows the value before any
    // attempt to save it.
    types.OnSetValues(&form);
    // Both checks together tell an empty text from a Null. The client card differs here, as it
    // stores a question mark for an empty name.
    EXPECT_FALSE(types.IsNull(QStringLiteral("NAME")));
    EXPECT_EQ(types.AsString(QStringLiteral("NAME")), QString());
}

class clients_Services : public ClubBooksTest
{
};

TEST_F(clients_Services, DiscountFeesAndTemplateValues)
{
    tp2RefElementServiceJobs e;
    struct Case
    {
        const char *discount, *fee, *storedDiscount, *storedFee;
    };
    // A discount is stored as negative whichever sign is typed: 15 and -15 both give -15. An empty
    // text gives Null, and so does a fee of 0, while 250 is stored as it is.
    for (const Case &c : std::vector<Case>{{"15", "0", "-15", "<null>"}, {"-15", "", "-15", "<null>"}, {"", "250", "<null>", "250"}}) {
        SCOPED_TRACE(c.discount);
        const qint64 id = Save(e, [&](TCardValues &v) {
            Put(v, "EditName", QStringLiteral("Йога"));
            Put(v, "EditMaxDiscount", QString::fromLatin1(c.discount));
            Put(v, "EditPerformerPrice", QString::fromLatin1(c.fee));
            Put(v, "EditPerformerSummary", QStringLiteral("0"));
            // Zero written with a decimal comma must be recognised as zero too, and become Null.
            Put(v, "EditPerformerPercent", QStringLiteral("0,00"));
        });
        EXPECT_EQ(Col(QStringLiteral("service_jobs"), QStringLiteral("MAX_DISCOUNT_PERCENT"), id), QString::fromLatin1(c.storedDiscount));
        EXPECT_EQ(Col(QStringLiteral("service_jobs"), QStringLiteral("PERFORMER_PRICE"), id), QString::fromLatin1(c.storedFee));
        EXPECT_EQ(Col(QStringLiteral("service_jobs"), QStringLiteral("PERFORMER_SUMMARY"), id), QStringLiteral("<null>"));
        EXPECT_EQ(Col(QStringLiteral("service_jobs"), QStringLiteral("PERFORMER_PERCENT"), id), QStringLiteral("<null>"));
    }
    // A template: the empty day and unticked times write Null, a ticked time is kept.
    const qint64 service = e.IDInt();
    ClubCardForm form;
    form.Typing = [](TCardValues &v) {
        Put(v, "EditWEEKDAY", Variant(0));
        Put(v, "CheckStartTime", Variant(true));
        // Times are fractions of a day: 0.375 of 24 hours is 9:00, the hour read back below. The
        // end time of 0.5 is noon, but its tick is off, so it is dropped.
        Put(v, "EditStartTime", Variant::fromDateTime(0.375));
        Put(v, "CheckEndTime", Variant(false));
        Put(v, "EditEndTime", Variant::fromDateTime(0.5));
        Put(v, "EditDuration", QStringLiteral("0"));
    };
    e.SetIDInt(service);
    e.ClearValuesDetail();
    e.OnGetValuesDetail(&form);
    // Still unticked although the typing ticks it: this call fills the form from the cleared
    // values, and the typing takes effect later.
    EXPECT_FALSE(form.Card.Values.value(QStringLiteral("CheckStartTime")).toBool());
    e.OnSetValuesDetail(&form);
    // The link to the service is set here and not typed in the form, so it has to be in place
    // before the insert.
    e.SetValueDetail(QStringLiteral("ID_SERVICE_JOBS"), Variant(service));
    e.InsertDetail();
    const qint64 t = e.IDIntDetail();
    EXPECT_EQ(Col(QStringLiteral("service_job_tmpl"), QStringLiteral("ID_SERVICE_JOBS"), t), QString::number(service));
    EXPECT_EQ(Col(QStringLiteral("service_job_tmpl"), QStringLiteral("WEEK_DAY"), t), QStringLiteral("<null>"));
    EXPECT_EQ(Col(QStringLiteral("service_job_tmpl"), QStringLiteral("TIME_END"), t), QStringLiteral("<null>"));
    EXPECT_EQ(Col(QStringLiteral("service_job_tmpl"), QStringLiteral("DURATION"), t), QStringLiteral("<null>"));
    EXPECT_EQ(Value(QStringLiteral("select extract(hour from time_start) from service_job_tmpl where id = :i"), {t}).toInt(), 9);
    // The filter macros and the four-line string.
    TServiceJobsFilter f = TServiceJobsFilter::Parse(QStringLiteral("abc\r\n\r\n1\r\nгруп"));
    // The third line of the text gives this number and the fourth the typed name of the type; the
    // empty second line comes back unchanged when the text is written again.
    EXPECT_EQ(f.Personal, 1);
    EXPECT_EQ(f.TypeText, QStringLiteral("груп"));
    EXPECT_EQ(f.FilterString(), QStringLiteral("abc\r\n\r\n1\r\nгруп"));
    // When the second line is filled, the text of the fourth is not taken over.
    EXPECT_EQ(TServiceJobsFilter::Parse(QStringLiteral("\r\n5\r\nx\r\nгруп")).TypeText, QString());
    // A third line that is no number falls back to 2, and a missing fourth line is accepted.
    EXPECT_EQ(TServiceJobsFilter::Parse(QStringLiteral("\r\n5\r\nx")).Personal, 2);
    TRefListQuery q(e.SQLText());
    // The result tells whether the macros changed the query: true the first time, false when the
    // same ones are applied again.
    EXPECT_TRUE(ApplyListMacros(q, f.Macros()));
    EXPECT_FALSE(ApplyListMacros(q, f.Macros()));
    EXPECT_TRUE(q.ExpandedSQL().contains(QStringLiteral("a.Is_Personal=1")));
    // The typed text is passed as a parameter, while the number 1 above is written into the
    // condition itself.
    EXPECT_TRUE(q.ExpandedSQL().contains(QStringLiteral("name containing :name_type")));
}

class clients_CheckedName : public ClubBooksTest
{
};

// Compares two routes to the normalised name: the one stored with the row, and the one computed
// from the name after the checking procedure. They have to agree, or a lookup by the checked name
// would miss the row.
TEST_F(clients_CheckedName, NormalisedCheckedNameIsTheStoredNameNorm)
{
    const QString tab = QStringLiteral("\t"), lf = QStringLiteral("\n"), cr = QStringLiteral("\r");
    // The names mix outer and repeated blanks, tabs, a line break inside the name and quotation
    // marks, which are the places where the two routes could drift apart.
    for (const QString &name : {QStringLiteral("Иванов Иван"), QStringLiteral("  Иванов\t\tИван "), QStringLiteral("Иванов") + cr + lf + QStringLiteral("Иван"),
                                QStringLiteral("ООО   \"Ромашка\"") + tab, tab + QStringLiteral("x") + lf}) {
        SCOPED_TRACE(name.toStdString());
        const qint64 id = Org(name);
        const Variant stored = Value(QStringLiteral("select name_norm from orgs where id = :i"), {id});
        const Variant checked = Value(QStringLiteral("select result from get_normalize_name_org(get_checked_name(:n))"), {name});
        EXPECT_EQ(checked.toString(), stored.toString());
        // The second argument of the checking procedure must make no difference once the name has
        // been normalised.
        EXPECT_EQ(Value(QStringLiteral("select result from get_normalize_name_org(get_checked_name(:n, 0))"), {name}).toString(), stored.toString());
    }
}
