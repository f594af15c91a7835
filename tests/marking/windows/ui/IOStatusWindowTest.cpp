// "Обмен документами с МДЛП:" offscreen: type names of the history rows, the mark and invoice
// lines, a deleted mark, the organisation of a row's document, and a mark asked while another loads.
#include "EventLoopWait.h"
#include "MarkingFixture.h"
#include "MarkingWindowEntries.h"
#include "MarksSeed.h"
#include "ShowIOSTATUSUnit.h"

#include <QAction>
#include <QLabel>

// Opens the exchange history of single marks and checks the type names, the two header lines and
// the document a row leads to. SetUp creates a storage, goods and a lot, History adds exchange
// rows for a mark, and Load shows the mark and waits for the end of the load. The window is told
// what to show through IsOut and ID_MARK, which must be set before Open. The second test leaves
// out the wait to see which mark wins when two loads overlap.
class IOStatusWindow : public marking_client
{
protected:
    MarksSeed seed() { return MarksSeed{db()}; }
    qint64 place = 0, goods = 0, lot = 0;
    void SetUp() override
    {
        marking_client::SetUp();
        place = seed().Storage(QStringLiteral("777"));
        goods = seed().Goods();
        lot = seed().Lot(place, goods);
    }
    // The direction chooses both the table and its key column: out gives out_invoices_marks_io
    // with id_out_invoices_marks. The result is fixed at 1, which the window shows as "Принято".
    void History(bool out, qint64 mark, int ioType, const QString &docType, const QString &doc = QStringLiteral("d-1"))
    {
        const QString s = out ? QStringLiteral("out") : QStringLiteral("in");
        seed().Exec(QStringLiteral("insert into ") + s + QStringLiteral("_invoices_marks_io (id_") + s
                        + QStringLiteral("_invoices_marks, io_type, document_id, doc_type, oper_result) values (:m, :t, :d, :k, 1)"),
                    {Variant(mark), Variant(ioType), Variant(doc), Variant(docType)});
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after a
    // timed-out load still run.
    static void Load(TShowIOStatusForm &w, bool out, qint64 mark)
    {
        w.IsOut = out;
        w.ID_MARK = mark;
        w.Open();
        ASSERT_TRUE(WaitUntil([&] { return !w.Loading(); }));
    }
};

TEST_F(IOStatusWindow, HistoryNamesTypesAndTheMark)
{
    const qint64 mark = seed().InMark(lot, 1, 0, QStringLiteral("04601234567890SGTIN00001"));
    // Three types with a name and the unknown 999, which must give an empty name. The order has to
    // match names below.
    for (const char *t : {"416", "601", "РВ", "999"})
        History(false, mark, 0, QString::fromUtf8(t));
    TShowIOStatusForm w;
    w.show();
    Load(w, false, mark);
    ASSERT_EQ(w.Table.RecordCount(), 4);
    const char *const names[] = {"Приемка ЛП на склад", "Уведомление об отгрузке", "Регистратор выбытия", ""};
    w.Table.First();
    for (const char *n : names) {
        EXPECT_EQ(w.Table.FieldByName(QStringLiteral("DOC_TYPE_NAME"))->AsString(), QString::fromUtf8(n));
        EXPECT_EQ(w.Table.FieldByName(QStringLiteral("oper_result_name"))->AsString(), QStringLiteral("Принято"));
        w.Table.Next();
    }
    EXPECT_EQ(w.LabelMark->text(), QStringLiteral("SGTIN: 04601234567890SGTIN00001"));
    // Only the beginning is compared; the rest of the line, with the counterparty, is left open.
    EXPECT_TRUE(w.LabelInvoice->text().startsWith(QStringLiteral("Приходная № 1 от 01.02.24, склад: place")))
        << w.LabelInvoice->text().toStdString();

    // Marks of an outgoing invoice: SSCC only, and both codes.
    const qint64 row = seed().OutRow(seed().OutInvoice(place, 0), lot, goods);
    // The empty third argument leaves out the SGTIN, so the label must name the SSCC alone,
    // without a leading comma.
    const qint64 box = seed().OutMark(row, 1, QString(), QStringLiteral("046012345678901234"));
    const qint64 both = seed().OutMark(row, 1, QStringLiteral("SG1"), QStringLiteral("046012345678901235"));
    Load(w, true, box);
    EXPECT_EQ(w.LabelMark->text(), QStringLiteral("SSCC: 046012345678901234"));
    EXPECT_TRUE(w.LabelInvoice->text().startsWith(QStringLiteral("Расходная № 7 от 01.03.24")));
    Load(w, true, both);
    EXPECT_EQ(w.LabelMark->text(), QStringLiteral("SGTIN: SG1, SSCC: 046012345678901235"));
    // A mark that no longer exists.
    Load(w, false, 987654321);
    EXPECT_EQ(w.LabelMark->text(), QString());
    // With no mark found the line is still built from empty values: number 0 and date 0, which is
    // 30 December 1899 and prints as 30.12.99.
    EXPECT_EQ(w.LabelInvoice->text(), QStringLiteral("Приходная № 0 от 30.12.99, склад: , контрагент: "));
    EXPECT_EQ(w.Table.RecordCount(), 0);
}

TEST_F(IOStatusWindow, RowDocumentOpensOnTheStorageWithoutHeadAndFollowsTheLastMark)
{
    const qint64 row = seed().OutRow(seed().OutInvoice(place, 0), lot, goods);
    const qint64 first = seed().OutMark(row, 1, QStringLiteral("FIRST"));
    const qint64 second = seed().OutMark(row, 1, QStringLiteral("SECOND"));
    History(true, first, 1, QStringLiteral("415"), QStringLiteral("doc-415"));
    // The entries are shared by the whole program, so a copy is kept and put back right after the
    // trigger. The replacement refers to local variables and must not outlive this test.
    MarkingWindowEntries saved = MarkingEntries();
    qint64 gotOrg = -1;
    QString gotDoc;
    MarkingEntries().ShowMDLPOutcomeOriginalForm = [&](qint64 idOrg, const QString &doc) {
        gotOrg = idOrg;
        gotDoc = doc;
    };
    TShowIOStatusForm w;
    w.show();
    Load(w, true, first);
    w.NOpenDocOriginal->trigger();
    MarkingEntries() = saved;
    // The storage was seeded without a head organisation, so its own id is passed on as the
    // organisation.
    EXPECT_EQ(gotOrg, place);
    EXPECT_EQ(gotDoc, QStringLiteral("doc-415"));

    // Two moves while the first load runs: the second mark is shown.
    w.IsOut = true;
    w.ID_MARK = first;
    w.Open();
    w.ID_MARK = second;
    w.Open();
    // Both conditions are needed: the loading flag alone could be seen down before the second mark
    // is shown.
    ASSERT_TRUE(WaitUntil([&] { return !w.Loading() && w.LabelMark->text() == QStringLiteral("SGTIN: SECOND"); }, 20000));
    // The second mark has no history while the first has one row, so a row here would be left over
    // from the overtaken load.
    EXPECT_EQ(w.Table.RecordCount(), 0);
}
