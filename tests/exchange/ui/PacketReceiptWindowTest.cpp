// A supplier's packet written as the exchange format describes it, taken through the import
// window into an incoming invoice as a buyer does: the packet read through "Пакет", new codes
// made for its names, "Прием данных в накладную" with no incoming window open. The
// new window shows the packet's header ready to edit and stores nothing until "Сохранить";
// "Новая" on a header without a supplier refuses to store it; a payment date typed over the
// packet's is kept; isql-fb reads what was stored.
#include "../ExchangeFixture.h"
#include "../PacketFiles.h"
#include "ImportInvoice.h"
#include "ImportInvoiceUnit.h"
#include "InInvoiceDocument.h"
#include "InInvoiceUnit.h"
#include "KnownForms.h"
#include "OrgLookups.h"
#include "GridTyping.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Drives the import window and the incoming invoice window through their own actions and widgets,
// then compares the fields shown with the rows stored. Generate packs a header and the fixed rows
// into a zip, runs the import on it and returns the visible invoice window, on which the tests
// save, edit or start anew. Windows are found by scanning the application's top-level widgets, so
// one left over could be taken for the new one; TearDown and the loop over cases delete them for
// that reason.
void RegisterExchangeWindows();
void RegisterInInvoiceUnit();

namespace {

// The rows table in the format's 41 fields, ";"-separated, three rows.
QString PacketRows()
{
    const QStringList fields = {"srok", "barcode", "sroksertif", "sertifname", "upa", "nn", "article", "kart", "kol", "em",
                                "rosn", "nds", "ed", "name", "firstcena", "seria", "sertif", "analize", "producer",
                                "producername", "nalog5", "idanalize", "analizename", "datesertif", "dateanalize",
                                "reestrcena", "tamog", "producercountry", "producercountryname", "maxprocent", "passport",
                                "datepassport", "sorti", "gost", "regn", "isliveneed", "summa", "cena", "itogcena",
                                "itogsumma", "advprices"};
    // A row names just the fields it fills. Amounts use a decimal comma and agree with each other:
    // 4 x 12,5 = 50, 10 x 30,15 = 301,5 and 3 x 7,4 = 22,2.
    const QList<QMap<QString, QString>> rows = {
        {{"srok", "01.02.2028"}, {"kol", "4"}, {"nds", "10"}, {"name", "Аспирин табл. 500мг №20"}, {"seria", "A1001"},
         {"producername", "Байер"}, {"producercountryname", "Германия"}, {"summa", "50"}, {"cena", "12,5"},
         {"itogcena", "12,5"}, {"itogsumma", "50"}, {"firstcena", "10,2"}},
        {{"srok", "15.06.2029"}, {"kol", "10"}, {"nds", "20"}, {"name", "Бинт стерильный 7х14"}, {"seria", "B2002"},
         {"producername", "Фармстандарт"}, {"producercountryname", "Россия"}, {"summa", "301,5"}, {"cena", "30,15"},
         {"itogcena", "30,15"}, {"itogsumma", "301,5"}},
        {{"srok", "31.12.2027"}, {"kol", "3"}, {"nds", "10"}, {"name", "Йод р-р 5% 10мл"}, {"seria", "I3003"},
         {"producername", "Йодные технологии"}, {"producercountryname", "Россия"}, {"summa", "22,2"}, {"cena", "7,4"},
         {"itogcena", "7,4"}, {"itogsumma", "22,2"}}};
    QString t = fields.join(';') + "\n";
    for (const auto &r : rows) {
        QStringList v;
        // A field the row lacks yields an empty string, which keeps later values in their columns:
        // the first row begins 01.02.2028;;;;;;;;4, with seven empty fields between srok and kol.
        // Nothing is quoted, so a value must not hold a semicolon or a line break.
        for (const QString &f : fields)
            v << r.value(f);
        t += v.join(';') + "\n";
    }
    return t;
}

class exchange_packet_receipt : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        RegisterExchangeWindows();
        RegisterInInvoiceUnit();
        R01 = Id("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id");
        GetAppIniFile()->WriteString("TInInvoiceForm", "LastOsnov", QString::number(R01));
        GetAppIniFile()->WriteString("common", "CurrentStorage", QString::number(S1));
    }
    // Windows go first, while what the base fixture set up still exists. The static
    // FindInInvoiceDocument outlives the test, so it is cleared to keep it from carrying over to
    // the next one.
    void TearDown() override
    {
        CloseWindows();
        TImportInvoiceForm::FindInInvoiceDocument = nullptr;
        ExchangeTest::TearDown();
    }
    static void CloseWindows()
    {
        // Guarded pointers, because deleting one window may destroy another in the list; a
        // destroyed one reads as null and is skipped.
        for (const QPointer<QWidget> &w : Windows())
            if (w) {
                if (auto *f = qobject_cast<TInInvoiceForm *>(w.data()))
                    f->Document().NoDialog = true;
                delete w.data();
            }
        // Objects handed to deleteLater would otherwise wait for an event loop; a null receiver
        // flushes them for the whole application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QList<QPointer<QWidget>> Windows()
    {
        QList<QPointer<QWidget>> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TInInvoiceForm *>(w) || qobject_cast<TImportInvoiceForm *>(w))
                r << w;
        return r;
    }
    // Takes the first visible match, and the order of topLevelWidgets is not defined, so the
    // answer is clear only while one incoming window is shown. Null when there is none.
    static TInInvoiceForm *IncomingWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TInInvoiceForm *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    // The packet read through "Пакет" into a new import window, its codes registered without the
    // codes created anew ("Создать новые коды …": goods and producers of the packet's names), then "Прием данных в накладную".
    TInInvoiceForm *Generate(const QString &header)
    {
        // Raising the counter first gives p1.zip, then p2.zip, so a test that calls this twice
        // does not rewrite its earlier packet.
        const QString zip = work.filePath(QStringLiteral("p%1.zip").arg(++FPackets));
        packets::WriteZip(zip, {{"header.txt", packets::ToCp1251(header)}, {"naklad.csv", packets::ToCp1251(PacketRows())}});
        auto *f = new TImportInvoiceForm;
        f->show();
        // Answers in place of the file dialog. The path is captured by value because the window,
        // and this function with it, outlives the call.
        f->AskOpenFile = [zip](const QString &, const QString &, const QString &) { return zip; };
        f->ToolButton4->trigger();
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(f->Model()->Table.RecordCount(), 3) << Alerts(mtError).join('\n').toStdString();
        f->Model()->IDStorage = S1;
        f->NNewCodes->trigger();
        f->SpButtonImportRegister->trigger();
        QApplication::processEvents();
        return IncomingWindow();
    }
    // The marker tells a missing widget from an edit that is there but empty.
    static QString Text(QWidget *w, const char *name)
    {
        auto *e = w->findChild<QLineEdit *>(QLatin1String(name));
        return e ? e->text() : QStringLiteral("<none>");
    }
    static bool Enabled(QWidget *w, const char *name)
    {
        auto *e = w->findChild<QWidget *>(QLatin1String(name));
        return e && e->isEnabled();
    }
    qint64 Receipts() { return Value("select count(*) from in_invoices").toInt64(); }

    const QString kHeader = QStringLiteral("ID=812\nКОНТРАГЕНТ №=3\nКОНТРАГЕНТ НАИМЕНОВАНИЕ=Аптека 5\n"
                                           "№=4471\nДАТА=03.03.2026\nСЧЕТ-ФАКТУРА=4471/1\nСРОК ОПЛАТЫ=02.04.2026\n"
                                           "Поставщик наименование=Поставщик 1\n");
    QTemporaryDir work;
    qint64 R01 = 0;
    int FPackets = 0;
};

TEST_F(exchange_packet_receipt, NewWindowShowsTheHeaderAndStoresOnlyOnSave)
{
    const qint64 before = Receipts();
    TInInvoiceForm *w = Generate(kHeader);
    ASSERT_NE(w, nullptr) << Alerts(mtError).join('\n').toStdString();
    InInvoiceDocument &d = w->Document();
    ASSERT_TRUE(d.IsOpened());
    EXPECT_EQ(d.TaThis.RecordCount(), 3) << Alerts(mtError).join('\n').toStdString();
    // The header as the packet says, shown and editable.
    EXPECT_EQ(Text(w, "EditNumberDocOrg"), "4471");
    EXPECT_EQ(Text(w, "EditDatePost"), "03.03.2026");
    EXPECT_EQ(Text(w, "EditNumberFactOrg"), "4471/1");
    EXPECT_EQ(Text(w, "SROKEdit"), "02.04.2026");
    EXPECT_EQ(w->findChild<TzvComboEdit *>("EditOrg")->text(), "Поставщик 1");
    for (const char *name : {"EditNumberDocOrg", "EditDatePost", "EditNumberFactOrg", "SROKEdit", "EditOrg"})
        EXPECT_TRUE(Enabled(w, name)) << name;
    QAction *save = w->findChild<QAction *>("ActionSave");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(Receipts(), before);

    // A payment date typed over the packet's is the one stored.
    auto *srok = w->findChild<QLineEdit *>("SROKEdit");
    srok->setFocus();
    // With the old text selected, typing replaces it instead of being mixed into 02.04.2026.
    srok->selectAll();
    // Day and month differ and both could be a month, so a swapped reading would show: this must
    // be stored as 2027-01-02, not 2027-02-01.
    gridtyping::TypeText(srok, "02.01.2027");
    save->trigger();
    ASSERT_EQ(Receipts(), before + 1) << Alerts(mtError).join('\n').toStdString();

    // The windows and FDM are let go before isql reads the database from a process of its own,
    // which sees only committed data. TearDown calls CloseWindows again, which is harmless with no
    // windows left.
    CloseWindows();
    CloseAll();
    FDM.reset();
    // The # marks let the results be picked out of isql's other output. In SQL a null in a ||
    // chain makes the whole text null, so the row columns that may be empty go through coalesce; a
    // null in the header would lose the #h line and fail the comparison.
    const QString out = testdb::Isql(path(), QStringLiteral(
        "set heading off;\n"
        "select '#h ' || a.number_doc_orgs || '|' || a.date_doc_orgs || '|' || a.number_fact_orgs || '|' || a.pay_deadline || '|' "
        "|| o.name from in_invoices a join orgs o on o.id = a.id_orgs;\n"
        "select '#r ' || coalesce(c.seria, '-') || '|' || r.quantity || '/' || coalesce(r.quantity_dnmr, 1) || '|' || r.price || '|' "
        "|| coalesce(c.shelf_life, '-') || '|' || coalesce(p.name, '-') from in_invoices_rows r join cards c on c.id = r.id_cards left join producers p on p.id = c.id_producers "
        "order by c.seria;\n"));
    QStringList lines;
    for (const QString &l : out.split('\n'))
        if (l.trimmed().startsWith('#'))
            lines << l.trimmed();
    // Rows come sorted by series, whatever order they were stored in. In the first, kol 4 with a
    // denominator of 1 or none gives 4/1, and cena 12,5 reads back as 12.5000.
    EXPECT_EQ(lines, (QStringList{"#h 4471|2026-03-03|4471/1|2027-01-02|Поставщик 1",
                                  "#r A1001|4/1|12.5000|2028-02-01|Байер",
                                  "#r B2002|10/1|30.1500|2029-06-15|Фармстандарт",
                                  "#r I3003|3/1|7.4000|2027-12-31|Йодные технологии"}))
        << out.toStdString();
}

// Into an incoming invoice the user has open already: its header takes the packet's.
TEST_F(exchange_packet_receipt, OpenInvoiceTakesThePacketHeader)
{
    auto *open = new TInInvoiceForm;
    open->show();
    open->SetIDStorage(S1);
    open->findChild<QAction *>("ActionNew")->trigger();
    ASSERT_TRUE(open->Document().IsOpened());
    TInInvoiceForm *w = Generate(kHeader);
    ASSERT_EQ(w, open);
    EXPECT_EQ(open->Document().TaThis.RecordCount(), 3);
    const std::pair<const char *, const char *> shown[] = {
        {"EditNumberDocOrg", "4471"}, {"EditDatePost", "03.03.2026"}, {"EditNumberFactOrg", "4471/1"}, {"SROKEdit", "02.04.2026"}};
    for (const auto &[name, text] : shown)
        EXPECT_EQ(Text(w, name), QString::fromUtf8(text)) << name;
    w->findChild<QAction *>("ActionSave")->trigger();
    EXPECT_EQ(Value("select number_doc_orgs || '|' || date_doc_orgs || '|' || number_fact_orgs || '|' || pay_deadline "
                    "from in_invoices")
                  .toString(),
              "4471|2026-03-03|4471/1|2026-04-02")
        << Alerts(mtError).join('\n').toStdString();
}

TEST_F(exchange_packet_receipt, NothingStoredWithoutAFilledHeader)
{
    const qint64 before = Receipts();
    struct Case
    {
        const char *what;
        QString header;
        int answer; // to "Сохранить изменения в накладной?"
        // Null when the user declines to save; otherwise the text expected among the errors, which
        // also marks the case where a supplier is asked for.
        const char *refusal;
    };
    const Case cases[] = {
        {"known supplier, answered No", kHeader, 2, nullptr},
        {"unknown supplier, answered Yes",
         QStringLiteral("№=4471\nДАТА=03.03.2026\nПоставщик наименование=ООО Неизвестный\n"), 1, "Необходимо указать поставщика!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FPort->Clear();
        // A supplier the packet's names do not find is asked, and the user chooses none.
        QStringList asked;
        // Returning false without touching the id means no choice. The lambda refers to the local
        // list asked, so it must not stay installed past this iteration.
        TSelectOrgDialog formerPicker = SetSelectOrgDialog([&](const TSelectOrgRequest &r, qint64 &) {
            asked << r.Caption;
            return false;
        });
        TInInvoiceForm *w = Generate(c.header);
        // Put back before the assertion below, which on failure would leave the function with this
        // picker still installed.
        SetSelectOrgDialog(formerPicker);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(asked, c.refusal ? QStringList{"Укажите поставщика накладной : ООО Неизвестный"} : QStringList{})
            << asked.join('\n').toStdString();
        EXPECT_TRUE(w->findChild<QAction *>("ActionSave")->isEnabled());
        EXPECT_EQ(Text(w, "EditNumberDocOrg"), "4471");
        EXPECT_EQ(Receipts(), before);
        // Queued ahead of the trigger, because the question is asked while the action runs.
        // Neither answer changes the count: No skips storing, Yes tries it and is refused.
        FPort->PushAnswer(c.answer);
        w->findChild<QAction *>("ActionNew")->trigger();
        EXPECT_EQ(Receipts(), before);
        if (c.refusal) {
            EXPECT_TRUE(Alerts(mtError).join('\n').contains(QString::fromUtf8(c.refusal))) << Alerts(mtError).join('\n').toStdString();
            // The document stays as it was, for the user to fill in.
            EXPECT_EQ(w->Document().TaThis.RecordCount(), 3);
        }
        w->Document().NoDialog = true;
        // An invoice still open would take the next case's packet, as
        // OpenInvoiceTakesThePacketHeader shows, so each case ends without one.
        delete w;
    }
}

} // namespace
