// The invoice actions on marks and registers through an incoming document on the test database:
// marks taken from the scanner buffer (and linked by the save), leaving the check mode, and the
// MDLP routine chosen by the reason and the organisations on a recording senders' port.
#include "../incoming/InInvoiceFixture.h"
#include "QStringPrinter.h"

#include "AppIniFile.h"
#include "InvoiceRegisterActions.h"
#include "MDLPMarkCodes.h"
#include "MdlpSenders.h"
#include "MyDBIniFile.h"

#include <gtest/gtest.h>

namespace {

const QString kGtinA = QStringLiteral("04601234567890");
const QString kBarcodeA = QStringLiteral("4601234567890");

QString unitMark(const QString &gtin, int n)
{
    return QStringLiteral("01") + gtin + QStringLiteral("21") + QStringLiteral("S%1").arg(n, 12, 10, QLatin1Char('0'))
           + QChar(MDLPGroupSeparator) + QStringLiteral("91EE06");
}
QString sgtinOf(const QString &gtin, int n) { return gtin + QStringLiteral("S%1").arg(n, 12, 10, QLatin1Char('0')); }

struct RecordingPort : IMdlpSenders
{
    bool Offers(MdlpRoutine r) const override { return r != MdlpRoutine::Out541; }
    QString Send(const MdlpSendCall &c, TMyWait *) override
    {
        Calls.push_back(c);
        if (Fail)
            throw Exception(QStringLiteral("Отказ сервиса"));
        return QStringLiteral("doc");
    }
    std::vector<MdlpSendCall> Calls;
    bool Fail = false;
};

class incoming_RegisterActions : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        InInvoiceTest::SetUp();
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(R01);
        Actions = std::make_unique<TInvoiceRegisterActions>(FDM.get(), TInvoiceProfile::Incoming, Doc().TaThis,
                                                            Doc().CDSMarks, Doc().CDSMarksDel);
        Actions->InvoiceChanged = [this] { Doc().SetDocIsChanged(true); };
    }
    void TearDown() override
    {
        Actions.reset();
        InInvoiceTest::TearDown();
    }
    qint64 MarkRow(const char *qty, const QString &barcode, const QString &gtin = QString())
    {
        Doc().SetIDGoods(G1);
        Doc().TaThis.Edit();
        F("QUANTITY_STRING")->SetAsString(QString::fromLatin1(qty));
        F("PRICE")->SetAsString(QStringLiteral("10"));
        F("BarCode")->SetAsString(barcode);
        F("GTIN")->SetAsString(gtin);
        Doc().TaThis.Post();
        return F("IDPRIMARY")->AsLargeInt();
    }
    void MarkOf(qint64 idPrimary, const QString &sgtin)
    {
        Doc().CDSMarks.Append();
        Doc().CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(idPrimary);
        Doc().CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(sgtin);
        Doc().CDSMarks.Post();
        Doc().TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(idPrimary));
        Doc().TaThis.Edit();
        F("MARKS_COUNT")->SetAsInteger(F("MARKS_COUNT")->AsInteger() + 1);
        Doc().TaThis.Post();
    }
    // A buffer row written daysAgo days before today.
    qint64 Buffer(const QString &barcode, const QString &sgtin, double daysAgo = 1, bool deleted = false, qint64 used = 0)
    {
        return Id("insert into marks_buffer (barcode, sgtin, regdt_created, regdt_deleted, id_in_invoices_marks) "
                  "values (:b, :s, :c, :d, :u) returning id",
                  {barcode, sgtin.isEmpty() ? Variant::null() : Variant(sgtin), Variant::fromDateTime(Today() - daysAgo),
                   deleted ? Variant::fromDateTime(Today()) : Variant::null(), used ? Variant(used) : Variant::null()});
    }
    // "SGTIN tail/buffer ID" of the marks of a row, in order.
    QStringList MarksOfRow(qint64 idPrimary)
    {
        QStringList r;
        MemDataSet &m = Doc().CDSMarks;
        for (m.First(); !m.Eof(); m.Next())
            if (m.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == idPrimary)
                r << (m.FieldByName(QStringLiteral("SGTIN"))->AsString() + m.FieldByName(QStringLiteral("BOXNUMBER"))->AsString())
                         .right(4);
        return r;
    }
    QString Last(TMsgDlgType type) const
    {
        const QStringList a = Alerts(type);
        return a.isEmpty() ? QString() : a.last();
    }
    std::unique_ptr<TInvoiceRegisterActions> Actions;
};

TEST_F(incoming_RegisterActions, MarksFromTheBufferTakeOnlyFreshFreeCodesOfTheRow)
{
    // An earlier stored mark, used by a buffer row.
    const qint64 inv = Invoice(1);
    const qint64 storedRow = Row(inv, G1, 1, 10, 10);
    const qint64 storedMark = Id("insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, :s) returning id",
                                 {storedRow, sgtinOf(kGtinA, 90)});

    const qint64 a = MarkRow("3", kBarcodeA);
    MarkOf(a, sgtinOf(kGtinA, 1));
    const qint64 g = MarkRow("2", QString(), QStringLiteral("04600000000055"));
    const qint64 grp = MarkRow("10", QStringLiteral("2000000000015"));
    const qint64 box = MarkRow("5", QStringLiteral("2000000000022"));

    Buffer(unitMark(kGtinA, 2), sgtinOf(kGtinA, 2), 40);                    // too old
    Buffer(unitMark(kGtinA, 3), sgtinOf(kGtinA, 3), 2, true);               // deleted
    Buffer(unitMark(kGtinA, 90), sgtinOf(kGtinA, 90), 2, false, storedMark); // used
    Buffer(unitMark(kGtinA, 1), sgtinOf(kGtinA, 1), 3);                     // already in the invoice
    const qint64 b5 = Buffer(unitMark(kGtinA, 5), sgtinOf(kGtinA, 5), 3);
    const qint64 b6 = Buffer(unitMark(kGtinA, 6), sgtinOf(kGtinA, 6), 2);
    Buffer(unitMark(kGtinA, 7), sgtinOf(kGtinA, 7), 1);                     // the row is full by then
    Buffer(unitMark(QStringLiteral("04600000000055"), 8), sgtinOf(QStringLiteral("04600000000055"), 8), 1);
    // A goods barcode of the shop's own, then a group of three, one of another GTIN, one more
    // of the group.
    const QString g62 = QStringLiteral("04600000000062");
    Buffer(QStringLiteral("2000000000015"), QString(), 1);
    for (int n : {11, 12, 13})
        Buffer(unitMark(g62, n), sgtinOf(g62, n), 1);
    Buffer(unitMark(QStringLiteral("04600000000099"), 14), sgtinOf(QStringLiteral("04600000000099"), 14), 1);
    Buffer(unitMark(g62, 15), sgtinOf(g62, 15), 1);
    // Another goods barcode followed by two boxes and a unit mark.
    Buffer(QStringLiteral("2000000000022"), QString(), 1);
    Buffer(QStringLiteral("00046000000000000101"), QString(), 1);
    Buffer(QStringLiteral("046000000000000102"), QString(), 1);
    Buffer(unitMark(QStringLiteral("04600000000079"), 16), sgtinOf(QStringLiteral("04600000000079"), 16), 1);

    EXPECT_EQ(Actions->MarksFromBuffer(), 8);
    EXPECT_EQ(MarksOfRow(a), (QStringList{QStringLiteral("0001"), QStringLiteral("0005"), QStringLiteral("0006")}));
    EXPECT_EQ(MarksOfRow(g), (QStringList{QStringLiteral("0008")}));
    EXPECT_EQ(MarksOfRow(grp), (QStringList{QStringLiteral("0011"), QStringLiteral("0012"), QStringLiteral("0013")}));
    EXPECT_EQ(MarksOfRow(box), (QStringList{QStringLiteral("0101"), QStringLiteral("0102")}));
    EXPECT_EQ(Last(mtInformation), QStringLiteral("|Расставлено марок: 8"));
    EXPECT_TRUE(Doc().DocIsChanged());

    // The save links the buffer rows to the stored marks.
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    for (qint64 b : {b5, b6})
        EXPECT_EQ(Value("select m.sgtin from marks_buffer b join in_invoices_marks m on m.id = b.id_in_invoices_marks "
                        "where b.id = :id",
                        {b})
                      .toString(),
                  Value("select sgtin from marks_buffer where id = :id", {b}).toString());
    EXPECT_EQ(Value("select count(*) from marks_buffer where id_in_invoices_marks is not null").toInt64(), 9);

    // A second run finds nothing: every row is full or its codes are used.
    FPort->Clear();
    EXPECT_EQ(Actions->MarksFromBuffer(), 0);
    EXPECT_EQ(Last(mtWarning), QStringLiteral("Поиск марок из буфера|Марок для вставки не найдено"));
}

TEST_F(incoming_RegisterActions, LeavingTheCheckModeAsksAboutDifferences)
{
    EXPECT_FALSE(Actions->EnterCheckMode());
    EXPECT_EQ(Last(mtWarning), QStringLiteral("Режим сверки|Накладная или не активна, или пуста!\r\n"
                                                       "Режим сверки не может быть активирован."));
    const qint64 a = MarkRow("3", kBarcodeA);
    const qint64 b = MarkRow("2", QStringLiteral("4600000000017"));
    EXPECT_TRUE(Actions->EnterCheckMode());
    auto count = [this](qint64 p, const char *q) {
        Doc().TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(p));
        Doc().TaThis.Edit();
        F("QUANTITY_CHECK_STRING")->SetAsString(QString::fromLatin1(q));
        Doc().TaThis.Post();
    };
    count(a, "3");
    count(b, "2");
    FPort->Clear();
    EXPECT_EQ(Actions->CheckModeDifferences(), QString());
    EXPECT_TRUE(Actions->LeaveCheckMode());
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());

    count(a, "2");
    FPort->PushAnswer(2);
    EXPECT_FALSE(Actions->LeaveCheckMode());
    const auto asked = FPort->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Обнаружены различия в количествах, строк: 1"));
    FPort->PushAnswer(1);
    EXPECT_TRUE(Actions->LeaveCheckMode());

    // A skipped row and a marked row without its marks are named too.
    Doc().TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(b));
    Doc().TaThis.Edit();
    F("QUANTITY_CHECK")->Clear();
    F("IsMarking")->SetAsInteger(1);
    Doc().TaThis.Post();
    EXPECT_EQ(Actions->CheckModeDifferences(), QStringLiteral("Обнаружены различия в количествах, строк: 1\r\n"
                                                              "Пропущено строк: 1\r\n"
                                                              "Количество марок не соответствует общему: 1"));
}

class incoming_MdlpChoice : public incoming_RegisterActions
{
protected:
    void SetUp() override
    {
        incoming_RegisterActions::SetUp();
        Port = std::make_shared<RecordingPort>();
        Out = std::make_unique<TInvoiceRegisterActions>(FDM.get(), TInvoiceProfile::Outgoing, Rows, Marks, MarksDel);
        Out->Senders = [this] { return Port; };
        Out->InvoiceID = [] { return qint64(4242); };
        Out->SendToRR = [this](const QList<qint64> &ids, TMyWait *) { RRIds = ids; };
        Rows.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
        Rows.GetFieldDefs().Add(QStringLiteral("IDPRIMARY"), ftLargeint);
        Rows.GetFieldDefs().Add(QStringLiteral("MARKS_COUNT"), ftInteger);
        Rows.CreateDataSet();
        Rows.Append();
        Rows.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(1);
        Rows.Post();
        for (const char *n : {"IDPRIMARY", "ID", "ID_INVOICES_ROWS"})
            Marks.GetFieldDefs().Add(QLatin1String(n), ftLargeint);
        for (const char *n : {"BARCODE", "BOXNUMBER", "SGTIN"})
            Marks.GetFieldDefs().Add(QLatin1String(n), ftString, 100);
        Marks.GetFieldDefs().Add(QStringLiteral("SENT_TYPE"), ftSmallint);
        MarksDel.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    }
    void OneMark()
    {
        Marks.Close();
        Marks.CreateDataSet();
        Marks.Append();
        Marks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(1);
        Marks.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(31);
        Marks.Post();
    }
    MemDataSet Rows, Marks, MarksDel;
    std::shared_ptr<RecordingPort> Port;
    std::unique_ptr<TInvoiceRegisterActions> Out;
    QList<qint64> RRIds;
};

TEST_F(incoming_MdlpChoice, TheReasonAndTheOrganisationsChooseTheRoutine)
{
    struct Case
    {
        const char *what;
        int rr, withdrawal, woKkt, destruction;
        bool rrActive, consigneeUnregistered;
        Variant sentType;
        const char *routine;   // "RR", a scheme, or "" for the refusal
        const char *warning;
    };
    const char *const notImpl = "Обратитесь в техподдержку|Для данного типа накладных взаимодействие с МДЛП пока не реализовано.";
    const Case cases[] = {
        {"registrar", 1, 2, 0, 0, true, false, 0, "RR", ""},
        {"registrar off", 1, 0, 0, 0, false, false, 0, "",
         "Обратитесь в техподдержку|Регистратор выбытия не настроен на данном рабочем месте."},
        {"withdrawal before wo kkt", 0, 2, 1, 0, true, false, 0, "552", ""},
        {"without a register", 0, 0, 1, 0, true, false, 0, "512", ""},
        {"unregistered consignee", 0, 0, 0, 1, true, true, 0, "441", ""},
        {"destruction", 0, 0, 0, 1, true, false, 0, "541", "Ошибка|Функция недоступна в данном проекте."},
        {"direct acceptance", 0, 0, 0, 0, true, false, 0, "415", ""},
        {"reverse acceptance", 0, 0, 0, 0, true, false, 1, "", notImpl},
        {"no acceptance type", 0, 0, 0, 0, true, false, Variant::null(), "", notImpl},
    };
    const qint64 consignee = Id("insert into orgs (name) values ('Грузополучатель') returning id");
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 reason = Id("insert into doc_reasons (code, name, invoice_type, mdlp_rr, mdlp_withdrawal_type, "
                                 "mdlp_withdrawal_wo_kkt, mdlp_destruction_type) values (:c, 'Продажа', 0, :a, :b, :d, :e) "
                                 "returning id",
                                 {QStringLiteral("S%1").arg(++k), c.rr, c.withdrawal, c.woKkt, c.destruction});
        Exec("update orgs set mdlp_sent_type = :t, mdlp_notregistered = 0 where id = :id", {c.sentType, P1});
        Exec("update orgs set mdlp_notregistered = :n where id = :id", {c.consigneeUnregistered ? 1 : 0, consignee});
        GetAppIniFile()->SetMDLPRRActive(c.rrActive);
        Out->DocReason = [reason] { return reason; };
        Out->Org = [this] { return P1; };
        Out->Consignee = [consignee] { return consignee; };
        OneMark();
        Port->Calls.clear();
        RRIds.clear();
        FPort->Clear();
        FPort->PushAnswer(1);
        Out->MDLPExchange();
        const QString routine = QString::fromLatin1(c.routine);
        if (routine == QLatin1String("RR")) {
            EXPECT_EQ(RRIds, QList<qint64>{31});
        } else if (!routine.isEmpty()) {
            ASSERT_EQ(Port->Calls.size() + (routine == QLatin1String("541")), 1u);
            if (!Port->Calls.empty()) {
                EXPECT_EQ(MdlpRoutineCode(Port->Calls[0].Routine), routine);
                EXPECT_EQ(Port->Calls[0].ID, 4242);
                EXPECT_TRUE(Port->Calls[0].ByDocument);
            }
        } else {
            EXPECT_TRUE(Port->Calls.empty());
            EXPECT_TRUE(RRIds.isEmpty());
        }
        const QStringList shown = Alerts(mtWarning) + Alerts(mtError);
        EXPECT_EQ(shown.isEmpty() ? QString() : shown.last(), QString::fromUtf8(c.warning));
        // The marks were re-read after every confirmed attempt (none stored here).
        EXPECT_EQ(Marks.RecordCount(), FPort->Records(UiRecord::Confirm).isEmpty() ? 1 : 0);
    }
    GetAppIniFile()->SetMDLPRRActive(false);
}

TEST_F(incoming_MdlpChoice, TheIncomingInvoiceSendsOnlyReturns)
{
    Actions->Senders = [this] { return Port; };
    Actions->InvoiceID = [] { return qint64(77); };
    const qint64 p = MarkRow("1", kBarcodeA);
    MarkOf(p, sgtinOf(kGtinA, 1));
    Actions->DocReason = [this] { return R01; };
    Actions->MDLPExchange();
    EXPECT_EQ(Last(mtWarning),
              QStringLiteral("Обратитесь в техподдержку|Для данного типа накладных взаимодействие с МДЛП пока не реализовано."));
    Actions->DocReason = [this] { return R02; };
    Port->Fail = true;
    FPort->PushAnswer(1);
    Actions->MDLPExchange();
    ASSERT_EQ(Port->Calls.size(), 1u);
    EXPECT_EQ(Port->Calls[0].Routine, MdlpRoutine::In391);
    EXPECT_EQ(Last(mtError), QStringLiteral("Ошибка|Отказ сервиса"));
    // Unsaved changes refuse before anything else.
    Actions->DocIsChanged = [] { return true; };
    Actions->MDLPExchange();
    EXPECT_EQ(Last(mtWarning), QStringLiteral("Внимание|Перед проведением операции необходимо сохранить накладную"));
    EXPECT_EQ(Port->Calls.size(), 1u);
    // The default port offers the withdrawal, write-off and destruction schemes of the client.
    for (MdlpRoutine r : {MdlpRoutine::Out552, MdlpRoutine::Out512, MdlpRoutine::Out541})
        EXPECT_TRUE(MdlpSenders().Offers(r));
}

} // namespace

namespace {

TEST_F(incoming_RegisterActions, QuarantineAndCertificatesOfTheRows)
{
    // A lot of the supplier with a certificate in an earlier invoice, and one of another series.
    const qint64 old = Invoice(3);
    for (const char *seria : {"A1", "B2"}) {
        const qint64 lot = Id("insert into cards (id_goods, seria, certificate, date_certificate, id_certifiers) values "
                              "(:g, :s, :c, '2024-01-15', null) returning id",
                              {G1, QString::fromLatin1(seria), QStringLiteral("РОСС-") + QLatin1String(seria)});
        const qint64 r = Row(old, G1, 1, 10, 10, lot);
        Exec("update cards set id_in_invoices_rows = :r where id = :c", {r, lot});
    }
    const qint64 a = MarkRow("1", kBarcodeA);
    Doc().TaThis.Edit();
    F("SERIA")->SetAsString(QStringLiteral("B2"));
    Doc().TaThis.Post();
    const qint64 b = MarkRow("1", QStringLiteral("4600000000017"));
    Doc().TaThis.Edit();
    F("SERIA")->SetAsString(QStringLiteral("Z9"));
    Doc().TaThis.Post();
    Actions->Org = [this] { return P1; };
    Actions->SelectedRows = [a, b] { return QSet<qint64>{a, b}; };
    EXPECT_EQ(Actions->CopyCertificates(), 1);
    EXPECT_EQ(Last(mtInformation), QStringLiteral("|Найдено 1 позиций из 2 проверенных "));
    ASSERT_TRUE(Doc().TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(a)));
    EXPECT_EQ(F("CERTIFICATE")->AsString(), QStringLiteral("РОСС-B2"));
    EXPECT_EQ(F("DATE_CERTIFICATE")->AsDateTime(), dt::EncodeDate(2024, 1, 15));

    // The block of a new row stays in memory; of a stored row it is written at once.
    FPort->PushAnswer(1);
    Actions->ToggleBlock();
    EXPECT_EQ(F("BlockIsEnabled")->AsInteger(), 1);
    EXPECT_EQ(Last(mtInformation), QStringLiteral("|Блокировка будет установлена после оприходования накладной"));
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    ASSERT_TRUE(Doc().TaThis.Locate(QStringLiteral("CERTIFICATE"), Variant(QStringLiteral("РОСС-B2"))));
    const qint64 stored = F("ID")->AsLargeInt();
    EXPECT_EQ(Value("select isenabled from in_invoices_rows_block where id = :id", {stored}).toInt64(), 1);
    FPort->PushAnswer(1);
    Actions->ToggleBlock();
    EXPECT_EQ(FPort->Records(UiRecord::Confirm).last().Text, QStringLiteral("Снять с блокировки?"));
    EXPECT_EQ(Value("select isenabled from in_invoices_rows_block where id = :id", {stored}).toInt64(), 0);
}

} // namespace
