// The cell rules of both lists, the scanner's route, and our marking organisations: the
// validation texts, saving (secret enciphered, thumbprints normalised, braces dropped),
// clearing, the chooser's list and the connection check against the stand-in service.
#include "MDLPOrgData.h"
#include "MarkService.h"
#include "MarksListRules.h"
#include "MarksListsFixture.h"
#include "MdlpOurOrgs.h"
#include "StringCipher.h"

#include <QHash>

namespace {

// Wraps a hash as the column reader that the rules call. The lambda keeps its own copy, so it may
// outlive the argument. Names are looked up in upper case, so the keys must be written that way;
// an absent column reads as null.
MarksRowValue rowOf(const QHash<QString, Variant> &values)
{
    return [values](const QString &c) { return values.value(c.toUpper(), Variant::null()); };
}

} // namespace

TEST(MarksCellRules, IncomingAndOutgoingOrders)
{
    // Exactly 27 characters, the full length. The "short SGTIN" case cuts off one, and 26 is
    // already enough for the red font.
    const QString sgtin27 = QStringLiteral("046012345678905ABCDEFGHIJKL");
    // A row on which no rule fires: every identifier is filled, sender and receiver differ in both
    // organisation and place, and the receiver is registered. Each case departs from it only by
    // its changes.
    const QHash<QString, Variant> full = {{QStringLiteral("INVOICE_TYPE"), Variant(0)},
                                          {QStringLiteral("SGTIN"), Variant(sgtin27)},
                                          {QStringLiteral("BARCODE"), Variant(QStringLiteral("x"))},
                                          {QStringLiteral("SENDER_ID"), Variant(QStringLiteral("s"))},
                                          {QStringLiteral("SENDER_STORAGE_ID"), Variant(QStringLiteral("sp"))},
                                          {QStringLiteral("RECEIVER_ID"), Variant(QStringLiteral("r"))},
                                          {QStringLiteral("RECEIVER_STORAGE_ID"), Variant(QStringLiteral("rp"))},
                                          {QStringLiteral("RECEIVER_MDLP_NOTREG"), Variant(0)}};
    struct Case
    {
        const char *name;
        MarksListKind kind;
        QHash<QString, Variant> changes;
        const char *column;
        bool selected;
        // Compared as an ordered list, so "SELECTED" has to come before the rule that follows it.
        QStringList rules;
        // Separate from the rules: an SGTIN of the wrong length gives an empty rule list and only
        // turns the font red.
        bool red;
    };
    const QString none;
    // For outgoing rows the receiver's flag turns the identifier rule round: a registered receiver
    // is marked when its ID is empty, an unregistered one when it is filled. Matching
    // organisations or places colour the identifier cells but not NAME, and invoice type 1 colours
    // incoming rows only. An empty BARCODE is tested with SGTIN empty too.
    const std::vector<Case> cases = {
        {"plain", MarksListKind::Incoming, {}, "NAME", false, {}, false},
        {"selected", MarksListKind::Incoming, {}, "NAME", true, {"SELECTED"}, false},
        {"transfer", MarksListKind::Incoming, {{"INVOICE_TYPE", Variant(1)}}, "NAME", true, {"SELECTED", "TransferReasons"}, false},
        {"return", MarksListKind::Incoming, {{"INVOICE_TYPE", Variant(2)}}, "NAME", false, {"ReturnReasons"}, false},
        {"empty identifier", MarksListKind::Incoming, {{"SENDER_ID", Variant::null()}}, "SENDER_ID", false, {"IDS"}, false},
        {"identifier elsewhere", MarksListKind::Incoming, {{"SENDER_ID", Variant::null()}}, "NAME", false, {}, false},
        {"no code", MarksListKind::Incoming, {{"BARCODE", Variant::null()}, {"SGTIN", Variant::null()}}, "BARCODE", false, {"IDS"}, false},
        {"short SGTIN", MarksListKind::Incoming, {{"SGTIN", Variant(sgtin27.left(26))}}, "SGTIN", false, {}, true},
        {"empty SGTIN", MarksListKind::Incoming, {{"SGTIN", Variant::null()}}, "SGTIN", false, {}, true},
        {"full SGTIN", MarksListKind::Incoming, {}, "SGTIN", false, {}, false},
        {"out receiver empty, registered", MarksListKind::Outgoing, {{"RECEIVER_ID", Variant::null()}}, "RECEIVER_ID", false, {"IDS"}, false},
        {"out receiver empty, unregistered", MarksListKind::Outgoing, {{"RECEIVER_ID", Variant::null()}, {"RECEIVER_MDLP_NOTREG", Variant(1)}}, "RECEIVER_ID", false, {}, false},
        {"out receiver filled, unregistered", MarksListKind::Outgoing, {{"RECEIVER_MDLP_NOTREG", Variant(1)}}, "RECEIVER_STORAGE_ID", false, {"IDS"}, false},
        {"out receiver filled, registered", MarksListKind::Outgoing, {}, "RECEIVER_STORAGE_ID", false, {}, false},
        {"out same organisation", MarksListKind::Outgoing, {{"RECEIVER_ID", Variant(QStringLiteral("s"))}}, "SENDER_STORAGE_ID", false, {"COLORBADORGS"}, false},
        {"out same organisation, other column", MarksListKind::Outgoing, {{"RECEIVER_ID", Variant(QStringLiteral("s"))}}, "NAME", false, {}, false},
        {"out same place", MarksListKind::Outgoing, {{"RECEIVER_STORAGE_ID", Variant(QStringLiteral("sp"))}}, "RECEIVER_ID", true, {"SELECTED", "COLORBADORGS"}, false},
        {"out transfer is not coloured", MarksListKind::Outgoing, {{"INVOICE_TYPE", Variant(1)}}, "NAME", false, {}, false},
        {"out short SGTIN", MarksListKind::Outgoing, {{"SGTIN", Variant(QStringLiteral("1"))}}, "SGTIN", false, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so the changes of one case do not reach the next.
        QHash<QString, Variant> v = full;
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it)
            v[it.key()] = it.value();
        const MarksCellAnswer a = MarksCellRules(c.kind, rowOf(v), QString::fromLatin1(c.column), c.selected);
        EXPECT_EQ(a.Rules, c.rules);
        EXPECT_EQ(a.RedFont, c.red);
    }
}

TEST_F(MarksLists, ScannerRouteByPage)
{
    const QString ean = QStringLiteral("4601234567890");
    // "00" is the GS1 application identifier for an SSCC. The route has to strip it: the expected
    // filter text is the bare sscc3.
    const QString boxScan = QStringLiteral("00") + sscc3;
    // Shared by all cases; the loop opens or closes it to suit each one.
    MemDataSet table;
    struct Case
    {
        const char *name;
        MarksScanPage page;
        QString code;
        bool open;
        MarksScanAnswer::Kind what;
        QString text;
        // False means the scanner route leaves the code for others to handle, as with a plain EAN
        // on the filters page.
        bool consumed;
        QString message;
    };
    // The same barcode1 gets four different answers: it fills the filter on the first page, is
    // located in open data, is refused when the table is closed, and is ignored on the colours
    // page.
    const std::vector<Case> cases = {
        {"full mark on the filters", MarksScanPage::General, barcode1, false, MarksScanAnswer::FillSGTIN, sgtin1, true, "Добавлен SGTIN в поле фильтра по SGTIN"},
        {"SSCC on the filters", MarksScanPage::General, boxScan, false, MarksScanAnswer::FillSSCC, sscc3, true, "Добавлен SSCC в поле фильтра по SSCC"},
        {"plain EAN passed on", MarksScanPage::General, ean, false, MarksScanAnswer::Nothing, QString(), false, QString()},
        {"known code on the data", MarksScanPage::Data, barcode1, true, MarksScanAnswer::Located, QString(), true, QString()},
        {"unknown code on the data", MarksScanPage::Data, ean, true, MarksScanAnswer::NotFound, QString(), true, "Код не найден в данном списке"},
        {"table closed", MarksScanPage::Data, barcode1, false, MarksScanAnswer::TableClosed, QString(), true, "Таблица не открыта"},
        {"colours page", MarksScanPage::Colours, barcode1, true, MarksScanAnswer::Nothing, QString(), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Loads only when the table is not yet open, so neighbouring data cases share one load. A
        // case that needs it closed closes it, and the next open case loads again.
        if (c.open && !table.Active()) {
            ASSERT_EQ(Load(IncomingMarksFilter{}, table), QString());
        } else if (!c.open) {
            table.Close();
        }
        // Back to the first row, so no case starts from where the previous one left the cursor.
        if (table.Active())
            table.First();
        const MarksScanAnswer a = MarksScannerRoute(c.page, c.code, &table);
        EXPECT_EQ(a.What, c.what);
        EXPECT_EQ(a.Text, c.text);
        EXPECT_EQ(a.Consumed, c.consumed);
        EXPECT_EQ(a.Message(), c.message);
        // Finding a code also means moving there: the cursor must now stand on the line of mark M1
        // in row R1.
        if (a.What == MarksScanAnswer::Located)
            EXPECT_EQ(Cell(table, "ID"), Key(R1, M1));
    }
}

TEST(MdlpOurOrgsValidation, FirstFailingTextAndTrimming)
{
    // 36 characters with the hyphens, the size the validator accepts; the "35 characters" case
    // drops the last one.
    const QString uuid = QStringLiteral("12345678-1234-4234-8234-123456789012");
    struct Case
    {
        const char *name;
        std::function<void(MdlpOrgIdentity &)> set;
        QString text;
    };
    // Checks run in a fixed order and the first failure supplies the text: with both organisation
    // and registration number missing, only the organisation is reported. Spaces and braces go
    // before the size is measured, so " { } " counts as no secret, not as a short one. Either
    // thumbprint is enough; only the lack of both is an error.
    const std::vector<Case> cases = {
        {"complete", [](auto &) {}, QString()},
        {"no organisation", [](auto &i) { i.OrgID = 0; i.SysID.clear(); }, "Должна быть указана организация"},
        {"no registration number", [](auto &i) { i.SysID = QStringLiteral("  "); }, "Не указан рег.номер участника МДЛП"},
        {"35 characters", [&](auto &i) { i.SysID = uuid.left(35); }, "Неверный размер UUID для рег.номера участника МДЛП"},
        {"braces", [&](auto &i) { i.SysID = QStringLiteral(" {") + uuid + QStringLiteral("} "); }, QString()},
        {"no client ID", [](auto &i) { i.ClientID.clear(); }, "Не указан ID клиента в учетной системе"},
        {"short client ID", [](auto &i) { i.ClientID = QStringLiteral("x"); }, "Неверный размер UUID для ID клиента в учетной системе"},
        {"no secret", [](auto &i) { i.ClientSecret = QStringLiteral(" { } "); }, "Не указан секрет в учетной системе"},
        {"short secret", [](auto &i) { i.ClientSecret = QStringLiteral("x"); }, "Неверный размер UUID для секрета в учетной системе"},
        {"no thumbprint", [](auto &i) { i.Thumbprint.clear(); i.ThumbprintDB.clear(); }, "Необходимо указать отпечаток УКЭП для пользователя или для всех пользователей базы"},
        {"database thumbprint only", [](auto &i) { i.Thumbprint.clear(); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a complete identity and spoils only what it tests.
        MdlpOrgIdentity i;
        i.OrgID = 5;
        i.SysID = i.ClientID = i.ClientSecret = uuid;
        i.Thumbprint = i.ThumbprintDB = QStringLiteral("AB");
        c.set(i);
        EXPECT_EQ(ValidateMdlpOrgIdentity(i), c.text);
        // Validation also cleans the identity it is given: after the "braces" case SysID itself
        // must be the bare UUID.
        if (c.text.isEmpty())
            EXPECT_EQ(i.SysID, uuid);
    }
    // U+200E is the invisible left-to-right mark. It goes together with the space and the tab,
    // while the case of the letters stays as typed.
    EXPECT_EQ(NormalizeThumbprint(QChar(0x200E) + QStringLiteral("ab 12\tCD ef")), QStringLiteral("ab12CDef"));
    // Here the mark comes after a space, so dropping it only as the first character would not be
    // enough. The leading zero has to stay.
    EXPECT_EQ(NormalizeThumbprint(QStringLiteral(" ") + QChar(0x200E) + QStringLiteral("01 02")), QStringLiteral("0102"));
}

TEST_F(MarksLists, OurOrganisationsSaveClearAndChooser)
{
    // The chooser offers H (it has a storage), not H2 nor the fixture's organisation; the window lists all three.
    EXPECT_EQ(dm->Marks().MDLPGetMainOrgs(), std::vector<qint64>{H});
    MemDataSet list;
    LoadMdlpOurOrgs(list);
    QList<qint64> listed;
    for (list.First(); !list.Eof(); list.Next())
        listed << list.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_TRUE(listed.contains(H) && listed.contains(H2) && listed.contains(org));
    // S1, which the seed uses as a storage, must not show up among our organisations.
    EXPECT_FALSE(listed.contains(S1));

    MdlpOrgIdentity i;
    i.OrgID = H2;
    const QString uuid = QStringLiteral("aaaaaaaa-1234-4234-8234-123456789012");
    i.SysID = QStringLiteral("{") + uuid + QStringLiteral("}");
    i.ClientID = uuid;
    i.ClientSecret = QStringLiteral("bbbbbbbb-1234-4234-8234-123456789012");
    // Only the user's thumbprint is set; ThumbprintDB stays empty, which the two settings checks
    // below rely on.
    i.Thumbprint = QChar(0x200E) + QStringLiteral("ab 12 cd");
    // Has to run before saving, since it takes the braces off SysID in place; the column is then
    // expected to hold the bare UUID.
    ASSERT_EQ(ValidateMdlpOrgIdentity(i), QString());
    SaveMdlpOrgIdentity(i);
    const VarArr row = dm->QueryValues(QStringLiteral("select mdlp_sys_id, mdlp_storage_id, mdlp_client_secret from orgs where id = :id"),
                                       {Variant(H2)});
    EXPECT_EQ(row[0].toString(), uuid);
    // StorageID was never filled in, and an empty value must be stored as null.
    EXPECT_TRUE(row[1].isNull());
    // The secret must not be stored as typed; the next line proves it can still be recovered with
    // the key from the settings.
    EXPECT_NE(row[2].toString(), i.ClientSecret);
    EXPECT_EQ(DecryptString(row[2].toString(), ini()->StoredSecretKey()), i.ClientSecret);
    EXPECT_EQ(ini()->MDLPThumbprint(H2), QStringLiteral("ab12cd"));
    // The user's thumbprint goes to ini() alone; the settings reached through dm stay empty
    // because ThumbprintDB was.
    EXPECT_EQ(dm->Ini()->MDLPThumbprint(H2), QString());
    // Reading does the reverse of saving: the secret comes back deciphered and the thumbprint in
    // its normalised form.
    const MdlpOrgIdentity back = ReadMdlpOrgIdentity(H2);
    EXPECT_EQ(back.ClientSecret, i.ClientSecret);
    EXPECT_EQ(back.Thumbprint, QStringLiteral("ab12cd"));

    // An update the database refuses writes no setting.
    MdlpOrgIdentity bad = i;
    // The 60 characters are what makes the update fail. The settings must therefore be written
    // after the database: in the other order "ffff" would already have replaced "ab12cd" when the
    // error was raised.
    bad.StorageID = QString(60, QLatin1Char('x'));
    bad.Thumbprint = QStringLiteral("ffff");
    EXPECT_ANY_THROW(SaveMdlpOrgIdentity(bad));
    EXPECT_EQ(ini()->MDLPThumbprint(H2), QStringLiteral("ab12cd"));

    ClearMdlpOrgIdentity(H2);
    const VarArr cleared = dm->QueryValues(QStringLiteral("select mdlp_sys_id, mdlp_storage_id, mdlp_client_id, mdlp_client_secret "
                                                          "from orgs where id = :id"),
                                           {Variant(H2)});
    for (const Variant &v : cleared)
        EXPECT_TRUE(v.isNull());
    // Clearing empties the four columns in the database but leaves the user's thumbprint in the
    // settings.
    EXPECT_EQ(ini()->MDLPThumbprint(H2), QStringLiteral("ab12cd"));
}

TEST_F(MarksLists, ConnectionCheckAndTheDroppedToken)
{
    EXPECT_NO_THROW(CheckMdlpConnection(org));
    QString token;
    // A successful check leaves its token in the cache under the organisation's ID.
    GetCachedMDLPToken(token, org);
    EXPECT_FALSE(token.isEmpty());

    // Saving the identity again ends the session: the next exchange authenticates anew.
    MdlpOrgIdentity i = ReadMdlpOrgIdentity(org);
    i.SysID = sysId;
    SaveMdlpOrgIdentity(i);
    // The variable still holds the earlier token, so the check below passes only if this call
    // overwrites it with an empty string.
    GetCachedMDLPToken(token, org);
    EXPECT_TRUE(token.isEmpty());

    // With the session already dropped and no thumbprint set for the user, the next check has to
    // fail with a message instead of connecting.
    ini()->SetMDLPThumbprint(org, QString());
    const auto [cls, text] = Raised([&] { CheckMdlpConnection(org); });
    EXPECT_FALSE(text.isEmpty());
    // Accepts either wording, since what matters is that the message points to the signature: the
    // stem "отпечат" in any letter case, or "УКЭП" in capitals.
    EXPECT_TRUE(text.contains(QStringLiteral("отпечат"), Qt::CaseInsensitive) || text.contains(QStringLiteral("УКЭП"))) << text.toStdString();
}
