/*
 * Checks the registration of shortage lines and of price rows through the search dialog, and the
 * count of similar unregistered price names. The fixture replaces the dialog with a port that
 * answers from a queue, then joins the open list, the test database and a registrar in the helper
 * under test. A test adds lines with Named(), queues its picks, runs a pass and compares the names
 * shown with the codes written. Once the queue is empty the port answers "ignore", so a pass with
 * more lines than picks still ends.
 */
#include "ShortageFixture.h"

#include "ShortageRegistration.h"
#include "p2RegisterUnit.h"

#include <deque>

namespace {

// The registrar's search dialog: answers from a queue and records the names it was shown.
class ShortageFindPort : public IFindCodeDialogPort
{
public:
    std::deque<TFindCodeAnswer> Answers;
    QStringList Names;
    // The name is noted before an answer is chosen, so Names also holds the lines that were
    // ignored, in the order they were offered.
    TFindCodeAnswer ShowFindCode(TxpRegister &Register) override
    {
        Names << Register.RegisteredName();
        TFindCodeAnswer a;
        a.ModalResult = mrFindIgnore;
        if (!Answers.empty()) {
            a = Answers.front();
            Answers.pop_front();
        }
        return a;
    }
};

// An accepted choice: the id travels as text, and the name is to be kept in the glossary as well.
TFindCodeAnswer pick(qint64 id)
{
    TFindCodeAnswer a;
    a.ModalResult = mrFindOk;
    a.ID = QString::number(id);
    a.SaveInGlossary = true;
    return a;
}

class ShortageRegistrationTest : public ShortageTest
{
protected:
    void SetUp() override
    {
        ShortageTest::SetUp();
        Port = std::make_shared<ShortageFindPort>();
        // The port is installed for the whole program, so the previous one is kept and put back in
        // TearDown.
        FPrevFind = SetFindCodeDialogPort(Port);
        Reg = std::make_unique<TxpRegister>(nullptr, dm());
        // The helper receives the list and the registrar as references, so both must exist before
        // it and outlive it.
        Help = std::make_unique<TShortageRegistration>(*List, dm()->GetDB(), *Reg);
        ASSERT_TRUE(List->Open());
    }
    void TearDown() override
    {
        // The helper goes first because it refers to the registrar. The base fixture is taken down
        // last, after everything built on its list and database.
        Help.reset();
        Reg.reset();
        SetFindCodeDialogPort(FPrevFind);
        ShortageTest::TearDown();
    }
    // A goods id of 0 or an empty producer leaves the field unset, not stored as zero or blank.
    // That is how a test makes a line that still lacks its code.
    void Named(const QString &name, qint64 goods, const QString &producer)
    {
        MemDataSet &l = List->CDSExtDefect;
        l.Append();
        l.FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        l.FieldByName(QStringLiteral("DEMAND"))->SetAsFloat(1);
        if (goods)
            l.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
        if (!producer.isEmpty())
            l.FieldByName(QStringLiteral("NAME_PRODUCER"))->SetAsString(producer);
        l.Post();
    }
    std::shared_ptr<ShortageFindPort> Port;
    std::shared_ptr<IFindCodeDialogPort> FPrevFind;
    std::unique_ptr<TxpRegister> Reg;
    std::unique_ptr<TShortageRegistration> Help;
};

using purchasing_ShortageRegistration = ShortageRegistrationTest;

} // namespace

TEST_F(purchasing_ShortageRegistration, LinesWithoutTheirCodeAreOfferedAndTakeTheChosenOne)
{
    const qint64 p = Id(QStringLiteral("insert into producers (name) values ('Завод Звезда') returning id"));
    const qint64 g = Id(QStringLiteral("insert into goods (name, id_producers) values ('Йодинол р-р', :p) returning id"), {p});
    // This line already has its goods, so the first pass must skip it, and only the next one
    // reaches the dialog.
    Named(QStringLiteral("Аспирин известный"), g, QStringLiteral("Байер"));
    Named(QStringLiteral("Йодинол флакон"), 0, QStringLiteral("Звезда"));
    Port->Answers.push_back(pick(g));
    EXPECT_EQ(Help->RegisterLines(TShortageRegistration::riGoods), 1);
    EXPECT_EQ(Port->Names, QStringList{"Йодинол флакон"});
    // One pick fills two codes on "Йодинол флакон": the chosen goods g, and producer p, which is
    // also the producer recorded for g.
    EXPECT_EQ(Lines({"NAME", "ID_GOODS", "ID_PRODUCERS"}),
              (QStringList{QStringLiteral("Аспирин известный|%1|null").arg(g), QStringLiteral("Йодинол флакон|%1|%2").arg(g).arg(p)}));

    // The first line has goods but no producer: it is offered to the producers' registration.
    Port->Names.clear();
    Port->Answers.push_back(pick(p));
    EXPECT_EQ(Help->RegisterLines(TShortageRegistration::riProducers), 1);
    // "Йодинол флакон" received its producer in the goods pass, so a single line is left to offer
    // here.
    ASSERT_EQ(Port->Names.size(), 1);
    EXPECT_EQ(Lines({"NAME", "ID_PRODUCERS"}),
              (QStringList{QStringLiteral("Аспирин известный|%1").arg(p), QStringLiteral("Йодинол флакон|%1").arg(p)}));
    // The busy flag must be down again after a run.
    EXPECT_FALSE(Help->Infunction);
}

TEST_F(purchasing_ShortageRegistration, AnalysisCountsAWordOnceForConsecutiveLines)
{
    for (const char *n : {"Анальгин таб 500мг", "Анальгин р-р амп", "Анальгин-Хинин", "Бинт марлевый"})
        Row(HA, QString::fromUtf8(n), 5);
    Named(QStringLiteral("Анальгин таблетки"), 0, QString());
    Named(QStringLiteral("Анальгин ампулы"), 0, QString());
    Named(QStringLiteral("Бинт"), 0, QString());
    Help->NotRegCountCaption = QStringLiteral("Незарег-х похожих товаров");
    // The expected count uses the same search word as the helper and the same kind of rows, those
    // without goods, so it holds whatever the word is cut to.
    const qint64 word = Value(QStringLiteral("select count(*) from prices_rows where id_goods is null and name_idx starting :w"),
                              {TShortageRegistration::SearchWord(QStringLiteral("Анальгин таблетки"))})
                            .toInt64();
    // With fewer than two matches the test would say little about a word being counted twice.
    ASSERT_GE(word, 2);
    const qint64 total = Help->AnalyzeSimilar();
    // Two lines share "Анальгин", yet its rows are added once; "Бинт" adds its single row.
    EXPECT_EQ(total, word + 1);
    // In list order "ампулы" comes first and takes the whole count, and "таблетки" right after it
    // gets 0. The column therefore adds up to the total in the message.
    EXPECT_EQ(Lines({"NAME", "NOT_REG_COUNT"}),
              (QStringList{QStringLiteral("Анальгин ампулы|%1").arg(word), QStringLiteral("Анальгин таблетки|0"), QStringLiteral("Бинт|1")}));
    const QList<UiRecord> hints = FPort->Records(UiRecord::PrepareHint);
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.back().Text,
              QStringLiteral("Найдено всего %1 незарегистрированных похожих наименований товаров в прайс-листах. Данные по каждой "
                             "строке - в колонке \"Незарег-х похожих товаров\"")
                  .arg(total));
    EXPECT_EQ(hints.back().Header, QStringLiteral("Анализ незарегистрированных похожих товаров"));
}

TEST_F(purchasing_ShortageRegistration, PriceRowsFromTheCurrentLineOnAndClosingStopsTheRun)
{
    const qint64 g = Id(QStringLiteral("insert into goods (name) values ('Общий товар') returning id"));
    // Numbers are padded to two digits, so the order by name is also the order by number: 02 comes
    // before 10.
    for (int i = 1; i <= 12; ++i) {
        Row(HA, QStringLiteral("Слово%1 прайс").arg(i, 2, 10, QLatin1Char('0')), 5);
        Named(QStringLiteral("Слово%1 дефектура").arg(i, 2, 10, QLatin1Char('0')), 0, QString());
    }
    // The run begins at the current line, so starting from number 10 leaves three lines: 10, 11
    // and 12.
    ASSERT_TRUE(List->CDSExtDefect.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Слово10 дефектура"))));
    for (int i = 0; i < 3; ++i)
        Port->Answers.push_back(pick(g));
    EXPECT_EQ(Help->RegisterPriceRows(false), 3);
    EXPECT_EQ(Port->Names, (QStringList{"Слово10 прайс", "Слово11 прайс", "Слово12 прайс"}));
    // Three of the twelve price rows received goods, so nine are still without.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from prices_rows where id_goods is null")).toInt(), 9);

    // Closing the window during a run: refused once, the run ends after the current line.
    List->CDSExtDefect.First();
    int steps = 0;
    // The step callback asks to close at the second step, in the middle of the run. The refusal is
    // what tells the window to stay until the run has ended.
    Help->OnStep = [&] {
        if (++steps == 2)
            EXPECT_FALSE(Help->RequestClose());
    };
    Port->Names.clear();
    // The queue is empty by now, so the one name shown is ignored and nothing is registered.
    EXPECT_EQ(Help->RegisterPriceRows(false), 0);
    EXPECT_EQ(Port->Names.size(), 1);
    QStringList texts;
    for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
        texts << r.Text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Остановка процедуры")));
    EXPECT_EQ(texts.back(), QStringLiteral("Операция остановлена."));
    // With the run over, the same request is granted.
    EXPECT_TRUE(Help->RequestClose());
}
