// The analysis passes with recorded dialog answers (a code, a skip, a stop), the goods pass's
// second lookup on the name alone, matching by article, the names transfer and the producers'
// barcode register commands.
#include "ExchangeFixture.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "ImportRegistration.h"
#include "p2RegisterUnit.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Answers the code search dialog from a queue and records the names it was shown.
class AnsweringFindPort : public IFindCodeDialogPort
{
public:
    // Used from the front, one answer for each question, so the order must be that of the rows
    // that ask.
    std::deque<TFindCodeAnswer> Answers;
    QStringList Shown;
    TFindCodeAnswer ShowFindCode(TxpRegister &r) override
    {
        Shown << r.RegisteredName();
        // With no answers left the dialog counts as cancelled. A question the test did not expect
        // thus ends the pass, and its name is already in Shown.
        if (Answers.empty())
            return TFindCodeAnswer{mrFindCancel};
        TFindCodeAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// Puts the answering port in place of the code search dialog for the length of a test. Tests fill
// the window's table, queue answers, run one command of the window and then read the codes, the
// alerts and the names that were asked.
class exchange_registration_passes : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        FFind = std::make_shared<AnsweringFindPort>();
        // The port in use before is kept so that TearDown can put it back; otherwise later tests
        // would get this one's answers.
        FPrevFind = SetFindCodeDialogPort(FFind);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: first the port, then the base fixture.
        SetFindCodeDialogPort(FPrevFind);
        ExchangeTest::TearDown();
    }
    // Rows of outside values given as field=value pairs.
    void Fill(TImportInvoice &imp, const std::vector<std::vector<std::pair<const char *, QString>>> &rows)
    {
        CreateImportDataset(imp.Table);
        for (const auto &row : rows) {
            imp.Table.Append();
            for (const auto &[field, value] : row)
                imp.Table.FieldByName(QLatin1String(field))->SetAsString(value);
            imp.Table.Post();
        }
        imp.Table.First();
    }
    // Reads a code of the given row, with 0 for a null. It moves the cursor to that row, so a test
    // has to set the row again before a command that works on the current one.
    qint64 Code(TImportInvoice &imp, int row, const char *field)
    {
        imp.Table.SetRecNo(row);
        const Field *f = imp.Table.FieldByName(QLatin1String(field));
        return f->IsNull() ? 0 : f->AsLargeInt();
    }
    // The texts of the alerts of one kind, without their headers.
    QStringList Texts(TMsgDlgType kind) const
    {
        QStringList r;
        // An alert is the header, a bar and the text. Cutting at the first bar alone keeps bars
        // inside the text.
        for (const QString &a : Alerts(kind))
            r << a.section('|', 1);
        return r;
    }
    static TFindCodeAnswer Ok(qint64 id) { return TFindCodeAnswer{mrFindOk, QString::number(id)}; }
    std::shared_ptr<AnsweringFindPort> FFind;
    std::shared_ptr<IFindCodeDialogPort> FPrevFind;
};

// Three outcomes of a question: a code is set on the row, a skip is counted and the pass goes on,
// a stop ends the pass at once.
TEST_F(exchange_registration_passes, DialogAnswersCodeSkipAndStop)
{
    TImportInvoice imp(FDM.get());
    Fill(imp, {{{"NAME_PRODUCER", "Завод А"}}, {{"NAME_PRODUCER", "Завод Б"}}, {{"NAME_PRODUCER", "  "}}});
    // Two answers for three rows. If the blank name were asked as well, the empty queue would
    // answer with a cancel and FStopped would be true.
    FFind->Answers = {Ok(PR1), TFindCodeAnswer{mrFindIgnore}};
    NRegProducerClick(imp);
    EXPECT_EQ(FFind->Shown, (QStringList{"Завод А", "Завод Б"})); // a blank name is no question
    EXPECT_EQ(Code(imp, 1, "ID_PRODUCERS"), PR1);
    // The country was not asked for; it is set together with the producer.
    EXPECT_EQ(Code(imp, 1, "ID_COUNTRIES"), C1);
    // Only the skipped "Завод Б" counts; the row with the blank name is not among the skipped.
    EXPECT_EQ(imp.PassProducerC, 1);
    EXPECT_FALSE(imp.FStopped);
    EXPECT_EQ(Alerts(mtCustom), QStringList{"Регистрация|Регистрация производителей завершена (пропущено 1 позиций) "});

    // A stop ends the pass without a message; the code set before it stays.
    FPort->Clear();
    TImportInvoice second(FDM.get());
    Fill(second, {{{"NAME_CERTIFICATE", "Орган 1"}}, {{"NAME_CERTIFICATE", "Орган 2"}}, {{"NAME_ANALIZE", "Лаборатория"}}});
    FFind->Shown.clear();
    // The cancel meets the second row, so the laboratory of the third would be the next question
    // if the pass went on.
    FFind->Answers = {Ok(CE1), TFindCodeAnswer{mrFindCancel}};
    NRegSertifClick(second);
    EXPECT_TRUE(second.FStopped);
    EXPECT_EQ(Code(second, 1, "ID_CERTIFIERS"), CE1);
    EXPECT_EQ(Code(second, 2, "ID_CERTIFIERS"), 0);
    EXPECT_EQ(FFind->Shown.size(), 2); // the analysing bodies' part never ran
    EXPECT_TRUE(Alerts(mtCustom).isEmpty());
}

// A row has up to three ways through the goods pass: the glossary with its producer, the glossary
// by name alone, and the dialog. The three rows end at different points of this path.
TEST_F(exchange_registration_passes, GoodsSecondLookupAndSkips)
{
    // The outside name is known for our aspirin without a producer.
    Exec("execute procedure SAVE_GLOSSARY_GOODS('Аспирин таблетки', null, null, :id)", {G1});
    TImportInvoice imp(FDM.get());
    Fill(imp, {{{"NAME", "Аспирин таблетки"}, {"NAME_PRODUCER", "Другой завод"}}, {{"NAME", "Неведомое"}}, {{"NAME", "Совсем новое"}, {"NAME_PRODUCER", "Некто"}}});
    // One answer is enough, as only the third row may ask.
    FFind->Answers = {TFindCodeAnswer{mrFindIgnore}};
    NRegTovarClick(imp);
    EXPECT_EQ(Code(imp, 1, "ID_GOODS"), G1);            // found by its name alone, no dialog
    EXPECT_EQ(Code(imp, 2, "ID_GOODS"), 0);             // no producer: skipped without a dialog
    EXPECT_EQ(FFind->Shown, QStringList{"Совсем новое"}); // the only question
    // Both ways of being left without a code count: row 2, passed over for want of a producer, and
    // row 3, skipped in the dialog.
    EXPECT_EQ(imp.PassNNC, 2);
    EXPECT_EQ(Alerts(mtCustom), QStringList{"Регистрация|Регистрация товаров завершена (пропущено 2 позиций) "});
}

TEST_F(exchange_registration_passes, ArticlesAndNamesTransfer)
{
    // The goods have a producer of their own, and the article match must bring that producer to
    // the row along with the goods.
    const qint64 g = Id("insert into goods (name, nds, id_producers, article) values ('Бинт', 10, :p, 'ART-1') returning id", {PR1});
    TImportInvoice imp(FDM.get());
    // The article has blanks around it and must still match "ART-1". The second row's article
    // belongs to no goods, so its code stays empty.
    Fill(imp, {{{"NAME", "Бинт стерильный"}, {"Article", " ART-1 "}, {"NAME_PRODUCER", "Байер АГ"}}, {{"NAME", "Вата"}, {"Article", "NONE"}}});
    ActionRegArticlesExecute(imp);
    EXPECT_EQ(Code(imp, 1, "ID_GOODS"), g);
    EXPECT_EQ(Code(imp, 1, "ID_PRODUCERS"), PR1);
    EXPECT_EQ(Code(imp, 2, "ID_GOODS"), 0);
    EXPECT_TRUE(Texts(mtCustom).contains("Регистрация по товарным артикулам завершена."));

    // The command asks before it renames: 2 refuses and 1 agrees. Each run uses up one answer, so
    // one is pushed ahead of every call.
    FPort->PushAnswer(2);
    EXPECT_FALSE(BtnChangeNamesClick(imp)); // refused: nothing renamed
    EXPECT_EQ(Value("select name from goods where id = :id", {g}).toString(), "Бинт");
    FPort->PushAnswer(1);
    ASSERT_TRUE(BtnChangeNamesClick(imp));
    EXPECT_EQ(Value("select name from goods where id = :id", {g}).toString(), "Бинт стерильный");
    EXPECT_EQ(Value("select name from producers where id = :id", {PR1}).toString(), "Байер АГ");
    // The second run writes nothing: a trigger that counts the updates sees none.
    Exec("create table t_updates (n integer)");
    // The two triggers write different values, 1 for goods and 2 for producers, so the rows of
    // t_updates tell which table was written to.
    Exec("create trigger t_goods_upd for goods after update as begin insert into t_updates values (1); end");
    Exec("create trigger t_producers_upd for producers after update as begin insert into t_updates values (2); end");
    FPort->PushAnswer(1);
    ASSERT_TRUE(BtnChangeNamesClick(imp));
    EXPECT_EQ(Value("select count(*) from t_updates").toInt(), 0);
    EXPECT_TRUE(Texts(mtInformation).contains("Операция переноса наименований завершена."));
}

// Adding a barcode has five outcomes, one for each row: already registered alike, moved to other
// goods, newly added by GTIN, refused for an empty GTIN, and refused for a missing producer.
TEST_F(exchange_registration_passes, ProducersBarcodeRegister)
{
    const qint64 g2 = Id("insert into goods (name, nds) values ('Бинт', 10) returning id");
    Exec("insert into producers_barcodes (barcode, id_goods, id_producers) values ('4600001', :g, :p)", {G1, PR1});
    Exec("insert into producers_barcodes (barcode, id_goods, id_producers) values ('4600002', :g, :p)", {G1, PR1});
    TImportInvoice imp(FDM.get());
    Fill(imp, {{{"BARCODE", "4600001"}, {"ID_GOODS", QString::number(G1)}, {"ID_PRODUCERS", QString::number(PR1)}},
               {{"BARCODE", "4600002"}, {"ID_GOODS", QString::number(g2)}, {"ID_PRODUCERS", QString::number(PR1)}},
               {{"GTIN", "04600003000001"}, {"ID_GOODS", QString::number(g2)}, {"ID_PRODUCERS", QString::number(PR1)}},
               {{"GTIN", "0"}, {"ID_GOODS", QString::number(g2)}},
               {{"BARCODE", "4600009"}, {"ID_GOODS", QString::number(g2)}}});
    // The list() call joins the goods of all register rows with this barcode. A second row left
    // beside the moved one would give two IDs and fail the comparison; no row at all gives an
    // empty text.
    auto goodsOf = [&](const char *barcode) {
        return Value("select list(id_goods) from producers_barcodes where barcode = :b", {QString::fromLatin1(barcode)}).toString();
    };
    struct Case
    {
        int row;
        bool gtin;
        TMsgDlgType kind;
        QString alert;
    };
    // The GTIN of row 3 loses its leading zero: 04600003000001 is registered as 4600003000001. A
    // GTIN of "0" counts as empty.
    const Case cases[] = {
        {1, false, mtCustom, "Изменения по штрихкоду 4600001 не требуются в реестре штрихкодов от производителей"},
        {2, false, mtInformation, "Штрихкод 4600002 закреплен в реестре штрихкодов от производителей"},
        {3, true, mtInformation, "GTIN 4600003000001 закреплен в реестре штрихкодов от производителей"},
        {4, true, mtError, "GTIN пуст"},
        {5, false, mtError, "Код производителя не назначен, сохранение невозможно."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // Alerts add up over the cases, and the check for exactly one needs a clean start.
        FPort->Clear();
        imp.Table.SetRecNo(c.row);
        NAddBarcodeClick(imp, c.gtin);
        ASSERT_EQ(Alerts(c.kind).size(), 1);
        EXPECT_TRUE(Alerts(c.kind)[0].endsWith("|" + c.alert)) << Alerts(c.kind)[0].toStdString();
    }
    EXPECT_EQ(goodsOf("4600001"), QString::number(G1));
    EXPECT_EQ(goodsOf("4600002"), QString::number(g2)); // moved: one row, the new goods
    EXPECT_EQ(goodsOf("4600003000001"), QString::number(g2));

    // Removing a barcode the register does not know leaves the row's codes.
    FPort->Clear();
    imp.Table.SetRecNo(5);
    N7Click(imp);
    EXPECT_EQ(Code(imp, 5, "ID_GOODS"), g2);
    EXPECT_EQ(Texts(mtWarning), QStringList{"Данный штрихкод не найден в реестре штрихкодов от производителей"});
    imp.Table.SetRecNo(2);
    // For a known barcode the command does two things: it takes the barcode out of the register
    // and clears the goods code of the row.
    N7Click(imp);
    EXPECT_EQ(Code(imp, 2, "ID_GOODS"), 0);
    EXPECT_TRUE(goodsOf("4600002").isEmpty());
}

} // namespace
