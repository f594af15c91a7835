// Glossaries and the registration of outside names on a fresh database: the fixed type table,
// the glossary window's statements, the database's lookups and glossary writers, TxpRegister
// with a scripted search dialog, the code search rules, the letters book and the element-class
// registry.
#include "RefTestSupport.h"

#include "FbDataSet.h"
#include "FbStatement.h"
#include "FibHelpers.h"
#include "FindCodeQuery.h"
#include "MemDataSet.h"
#include "p2GlossaryUtils.h"
#include "p2RefElementLabLettersUnit.h"
#include "p2RefElementProducersUnit.h"
#include "p2RegisterUnit.h"

#include <deque>
#include <optional>

namespace {

// The search dialog: answers from a queue and counts what it was asked.
class ScriptedFindPort : public IFindCodeDialogPort
{
public:
    // ShowFindCode takes the front answer without looking at the size, so a test pushes exactly
    // one answer for each showing it expects.
    std::deque<TFindCodeAnswer> Answers;
    int Shown = 0;
    // Grows only when the register holds no form yet, which lets a test tell a reused dialog from
    // one made again for each name.
    int FormsMade = 0;
    QStringList Names;
    // Plays the user. It counts the showing, gives the register a form if it has none, notes the
    // name being registered and returns the next scripted answer. The form is a bare QObject, as
    // only its presence matters here.
    TFindCodeAnswer ShowFindCode(TxpRegister &Register) override
    {
        ++Shown;
        if (!Register.FindForm()) {
            ++FormsMade;
            Register.SetFindForm(new QObject);
        }
        Names << Register.RegisteredName();
        TFindCodeAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// Builds a dialog answer from the modal result onwards. The later parameters default to empty, so
// a table row names only what its outcome uses, for example answer(mrFindCancel) for a plain
// cancel.
TFindCodeAnswer answer(int modal, const QString &id = QString(), bool save = false, const QString &comment = QString(), qint64 missed = 0)
{
    TFindCodeAnswer a;
    a.ModalResult = modal;
    a.ID = id;
    a.SaveInGlossary = save;
    a.IsBadComment = comment;
    a.MissedValue = missed;
    return a;
}

// Turns the result into its name so that a failed comparison prints rgPass or rgMiss instead of a
// number. The array is indexed by the enum value, so its order must follow REGresult, and a new
// value needs an entry here.
const char *resultName(REGresult r)
{
    static const char *names[] = {"rgOk", "rgNone", "rgPass", "rgMiss", "rgBad", "rgStop"};
    return names[int(r)];
}

} // namespace

// Every test starts with one country, one producer in it, a goods record of that producer
// (aspirin) and a goods record without a producer (water). The scripted port replaces the search
// dialog for the length of a test and is taken out again before the base fixture is torn down.
class references_glossary : public RefFixture
{
protected:
    std::shared_ptr<ScriptedFindPort> port;
    qint64 country = 0, producer = 0, aspirin = 0, water = 0;

    void SetUp() override
    {
        RefFixture::SetUp();
        port = std::make_shared<ScriptedFindPort>();
        SetFindCodeDialogPort(port);
        // The order of the inserts follows the references: the producer needs the country's id and
        // the aspirin needs the producer's.
        country = insertId(QStringLiteral("insert into countries (name) values ('Германия') returning id"));
        producer = insertId(QStringLiteral("insert into producers (name, id_countries) values ('Байер', :c) returning id"), {country});
        aspirin = insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин Кардио', :p) returning id"), {producer});
        water = insertId(QStringLiteral("insert into goods (name) values ('Вода') returning id"));
    }
    void TearDown() override
    {
        SetFindCodeDialogPort(nullptr);
        RefFixture::TearDown();
    }
    // The rows of a select (all columns as text, "|"-joined).
    QStringList rows(const QString &sql, const fb::VarArr &params = {}, const QStringList &columns = {})
    {
        // The reading runs in a transaction of its own that lasts for this call, so each call sees
        // what has been committed by then.
        fb::Transaction tr(nullptr, db());
        fb::Statement q(nullptr, &tr);
        q.SetSQL(sql);
        for (int i = 0; i < int(params.size()); ++i)
            q.SetParam(i, params[i]);
        QStringList out;
        for (q.Execute(); q.HasRow(); q.Next()) {
            QStringList cols;
            // Without a column list all the fields are taken in select order; with one, the fields
            // are read by name in the order of the list. That keeps an expected row independent of
            // other columns in the statement.
            for (int c = 0; c < (columns.isEmpty() ? q.FieldCount() : int(columns.size())); ++c) {
                const Variant v = columns.isEmpty() ? q.Value(c) : q.Value(columns[c]);
                // Null is written out as <null>, so an expected row can tell it from an empty
                // text.
                cols << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            out << cols.join(QLatin1Char('|'));
            if (q.Eof())
                break;
        }
        return out;
    }
};

TEST_F(references_glossary, TypesMapToTheirFixedTablesAndClasses)
{
    // Both 7 and -1 are answered with goods instead of an error, while 4 is mapped to its own
    // type.
    EXPECT_EQ(IntToGlossaryType(7), gtGoods);
    EXPECT_EQ(IntToGlossaryType(-1), gtGoods);
    EXPECT_EQ(IntToGlossaryType(4), gtOrg);
    EXPECT_EQ(GetGlossaryRefTableName(gtCertifAnalize), "CERTIFIERS");
    EXPECT_EQ(GetGlossaryRefTableName(TGlossaryTypes(6)), "COUNTRIES");
    EXPECT_EQ(GetGlossaryTableName(gtGoods), "GOODS_glossary");
    EXPECT_EQ(GetGlossaryIDFieldName(gtOrg), "id_ORGS");
    EXPECT_EQ(GetGlossaryElementClass(gtProducer).ClassName(), "tp2RefElementProducers");
    EXPECT_EQ(GetGlossaryElementClass(gtCertifAnalize).ClassName(), "Tp2RefElementSertif");
    // The goods element lives above this library: found once its library registered it.
    EXPECT_EQ(FindRefElementClass(QStringLiteral("tp2refelementproducers")).ClassName(), "tp2RefElementProducers");
    // An unknown class name gives a null class reference that the caller has to test; it does not
    // throw.
    EXPECT_TRUE(FindRefElementClass(QStringLiteral("NoSuchElement")).IsNull());
}

TEST_F(references_glossary, ListShowsOneRecordsNamesAndDeleteRemovesASharedNameForAll)
{
    // The writer normalises the outside names: the mixed-case name with a hyphen is expected back
    // as АСПИРИН КАРДИО ТАБЛ, with a space in the hyphen's place, and Bayer as BAYER.
    exec(QStringLiteral("execute procedure save_glossary_goods('Аспирин-Кардио табл', 'Bayer', 'Germany', :id)"), {aspirin});
    exec(QStringLiteral("execute procedure save_glossary_goods('Общее имя', null, null, :id)"), {aspirin});
    // The same outside name with another producer belongs to the water.
    exec(QStringLiteral("execute procedure save_glossary_goods('Общее имя', 'Завод', null, :id)"), {water});

    const TGlossaryQuery goods(gtGoods);
    const QString list = goods.ListText();
    EXPECT_TRUE(list.contains(QStringLiteral("from GOODS_glossary a"))) << list.toStdString();
    const QStringList cols{"NAME", "NAME2", "NAME3"};
    // The list is bound to the aspirin's ID, so the water's row with the same outside name must
    // not appear. Producer and country were saved as Null for the shared name and come back as
    // Null, not as empty texts.
    const QStringList aspirinRows = rows(list, {TGlossaryQuery::IDParam(QString::number(aspirin))}, cols);
    EXPECT_EQ(aspirinRows, QStringList({"АСПИРИН КАРДИО ТАБЛ|BAYER|GERMANY", "ОБЩЕЕ ИМЯ|<null>|<null>"}));
    // No ID, or a text that is no number: nothing listed, no name, and the caption keeps its shape.
    for (const QString &id : {QString(), QStringLiteral("12 or 1=1")}) {
        SCOPED_TRACE(id.toStdString());
        // The injected-looking text is refused as a whole: it becomes a Null parameter instead of
        // the leading 12, and a comparison with Null selects no row.
        EXPECT_TRUE(TGlossaryQuery::IDParam(id).isNull());
        EXPECT_TRUE(rows(list, {TGlossaryQuery::IDParam(id)}).isEmpty());
        EXPECT_EQ(goods.RecordName(db(), id), QString());
    }
    EXPECT_EQ(TGlossaryQuery::Caption(QString(), QString()), "Глоссарий: : ");
    EXPECT_EQ(goods.RecordName(db(), QString::number(aspirin)), "Аспирин Кардио");
    // Producers show the outside country as "Наименование 1".
    exec(QStringLiteral("execute procedure save_glossary_producers('Bayer AG', 'Germany', :id)"), {producer});
    // The producers' glossary has no third name, so NAME3 stays Null while the country moves up
    // into NAME2.
    EXPECT_EQ(rows(TGlossaryQuery(gtProducer).ListText(), {producer}, cols),
              QStringList({"BAYER AG|GERMANY|<null>"}));

    // DeleteName is given the name alone, without a record. Both the aspirin's and the water's
    // rows under that name go, and the aspirin keeps the one row saved under its other name.
    goods.DeleteName(db(), Variant(QStringLiteral("ОБЩЕЕ ИМЯ")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods_glossary where name = 'ОБЩЕЕ ИМЯ'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods_glossary where id_goods = :id"), {aspirin}).toInt(), 1);
}

TEST_F(references_glossary, LookupsFindTheBookFirstThenTheGlossaryAndSavingRepointsAKey)
{
    const qint64 org = insertId(QStringLiteral("insert into orgs (name) values ('ООО  Вега') returning id"));
    const qint64 org2 = insertId(QStringLiteral("insert into orgs (name) values ('ООО Альфа') returning id"));
    const qint64 france = insertId(QStringLiteral("insert into countries (name) values ('Франция') returning id"));
    const qint64 body = insertId(QStringLiteral("insert into certifiers (name) values ('Ростест  Москва') returning id"));
    // The normalised name is upper case with runs of spaces reduced to one. That is why a lookup
    // can match whatever the case and spacing of the text it is given.
    EXPECT_EQ(value(QStringLiteral("select name_norm from certifiers where id = :id"), {body}).toString(), "РОСТЕСТ МОСКВА");

    struct Case
    {
        const char *sql;
        // 0 stands for not found. The loop over the first table reads a Null result as 0, so
        // either answer of the lookup satisfies it.
        qint64 expected;
    } before[] = {
        {"select result from find_id_orgs(' ооо вега ')", org},
        {"select result from find_id_orgs('Вега плюс')", 0},
        {"select result from find_id_countries('германия')", country},
        {"select result from find_id_countries('France')", 0},
        {"select result from find_id_certifiers('ростест москва')", body},
        {"select result from find_id_certifiers('РОСТЕСТ-М')", 0},
        {"select result from find_id_orgs('')", 0},
    };
    // This runs while the glossaries are still empty. Names that match a book are found already,
    // and the outside spellings are not; the second table repeats those spellings after they have
    // been saved.
    for (const Case &c : before) {
        SCOPED_TRACE(c.sql);
        const Variant v = value(QString::fromUtf8(c.sql));
        EXPECT_EQ(v.isNull() ? 0 : v.toInt64(), c.expected);
    }
    exec(QStringLiteral("execute procedure save_glossary_orgs('Вега плюс', :id)"), {org});
    exec(QStringLiteral("execute procedure save_glossary_countries('France', :id)"), {france});
    exec(QStringLiteral("execute procedure save_glossary_certifiers('РОСТЕСТ-М', :id)"), {body});
    // Saving a key that is there re-points it: one row, the new record.
    exec(QStringLiteral("execute procedure save_glossary_orgs(' вега  ПЛЮС', :id)"), {org2});
    // ' вега  ПЛЮС' and 'Вега плюс' normalise to the same key. The second save therefore changes
    // the existing row's organisation, and the count stays 1.
    EXPECT_EQ(value(QStringLiteral("select count(*) from orgs_glossary")).toInt(), 1);
    const Case after[] = {
        {"select result from find_id_orgs('ВЕГА ПЛЮС')", org2},
        {"select result from find_id_countries('france')", france},
        {"select result from find_id_certifiers('ростест-м')", body},
    };
    for (const Case &c : after) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(value(QString::fromUtf8(c.sql)).toInt64(), c.expected);
    }
    // A disabled organisation is passed over for the glossary's.
    exec(QStringLiteral("update orgs set isdisabled = 1 where id = :id"), {org});
    exec(QStringLiteral("execute procedure save_glossary_orgs('ООО Вега', :id)"), {org2});
    // The book still holds an organisation of this name, but it is disabled. The answer is the
    // other organisation, which the glossary holds under the same name.
    EXPECT_EQ(value(QStringLiteral("select result from find_id_orgs('ООО Вега')")).toInt64(), org2);
}

TEST_F(references_glossary, GoodsWordsFollowTheNormalisedName)
{
    // Reads the words linked to one goods record, sorted by the word so that the expected lists do
    // not depend on the order of insertion.
    auto words = [&](qint64 id) {
        return rows(QStringLiteral("select w.name from goods_words_ref r join goods_words w on w.id = r.id_goods_words "
                                   "where r.id_goods = :id order by w.name"),
                    {id});
    };
    // The test never writes to the word tables: inserting the goods record is enough to fill them,
    // and the renaming below must drop КАРДИО and add С.
    EXPECT_EQ(words(aspirin), QStringList({"АСПИРИН", "КАРДИО"}));
    exec(QStringLiteral("update goods set name = 'Аспирин С' where id = :id"), {aspirin});
    EXPECT_EQ(words(aspirin), QStringList({"АСПИРИН", "С"}));
    // A word two goods share is stored once.
    insertId(QStringLiteral("insert into goods (name) values ('Аспирин') returning id"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from goods_words where name = 'АСПИРИН'")).toInt(), 1);
}

TEST_F(references_glossary, RegistrationDecidesByDatabaseThenDialog)
{
    // One register serves all the cases, as a program would use it for row after row. Each case
    // must therefore set every input again, and a result left over from the case before would show
    // up as a failure.
    TxpRegister reg;
    struct Case
    {
        // One registration: the outside name and producer, whether the dialog is forbidden, the
        // scripted answer, and the expected result, code and automatic flag. An empty dialog field
        // means that the dialog must not be shown at all.
        const char *name;
        TGlossaryTypes type;
        const char *producerName;
        bool noDialog;
        std::optional<TFindCodeAnswer> dialog;
        REGresult expected;
        QString code;
        bool auto_;
        int glossaryRows; // goods glossary rows after the case
    };
    const QString a = QString::number(aspirin);
    // The cases depend on their order, because the glossary keeps what earlier ones saved. The
    // count is 0 until 'Аспирин табл.' is answered with saving on, and 1 from then on. The next
    // case, 'АСПИРИН ТАБЛ' with 'байер', is the same key after normalising, so it registers
    // automatically without a dialog.
    const std::vector<Case> cases = {
        {"Аспирин  кардио", gtGoods, "Байер", false, std::nullopt, rgOk, a, true, 0},
        // No producer, barcode, GTIN or country: goods of that name without producer.
        {"ВОДА", gtGoods, nullptr, false, std::nullopt, rgOk, QString::number(water), true, 0},
        {"Неизвестное", gtGoods, nullptr, true, std::nullopt, rgPass, QString(), false, 0},
        {"   ", gtGoods, nullptr, false, std::nullopt, rgPass, QString(), false, 0},
        {"Аспирин табл.", gtGoods, "Байер", false, answer(mrFindOk, a, false), rgOk, a, false, 0},
        {"Аспирин табл.", gtGoods, "Байер", false, answer(mrFindOk, a, true), rgOk, a, false, 1},
        // Paired by hand: now it registers alone.
        {"АСПИРИН ТАБЛ", gtGoods, "байер", false, std::nullopt, rgOk, a, true, 1},
        {"Другое", gtGoods, nullptr, false, answer(mrFindCancel), rgStop, QString(), false, 1},
        {"Другое", gtGoods, nullptr, false, answer(mrFindIgnore), rgPass, QString(), false, 1},
        {"Другое", gtGoods, nullptr, false, answer(mrFindMissed, QString(), false, QString(), 77), rgMiss, QString(), false, 1},
        {"Другое", gtGoods, nullptr, false, answer(mrFindBad, QString(), false, QStringLiteral("мятая коробка")), rgBad, QString(), false, 1},
        {"Другое", gtGoods, nullptr, false, answer(42), rgNone, QString(), false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reg.RegisterType = c.type;
        reg.NameValue = QString::fromUtf8(c.name);
        // A null producer in the table becomes an empty text, which also wipes the producer of the
        // previous case.
        reg.NameProducerValue = c.producerName ? QString::fromUtf8(c.producerName) : QString();
        reg.NameCountryVAlue.clear();
        reg.NoDialog = c.noDialog;
        const int shownBefore = port->Shown;
        if (c.dialog)
            port->Answers.push_back(*c.dialog);
        EXPECT_EQ(resultName(reg.Registration()), resultName(c.expected));
        // The outcome is both returned and kept in DialogResult, and the two must agree even when
        // no dialog was shown.
        EXPECT_EQ(resultName(reg.DialogResult), resultName(c.expected));
        EXPECT_EQ(reg.ResultCode, c.code);
        EXPECT_EQ(reg.ResultIsAutoOk, c.auto_);
        // The counter runs across all the cases, so only its growth during this one is compared.
        EXPECT_EQ(port->Shown - shownBefore, c.dialog ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("goods_glossary")), c.glossaryRows);
        // The missed quantity and the comment on bad goods are checked only for the outcomes that
        // carry them.
        if (c.expected == rgMiss)
            EXPECT_EQ(reg.MissedValue, 77);
        if (c.expected == rgBad)
            EXPECT_EQ(reg.IsBadCommentResult, "мятая коробка");
    }
    // Every row that needed the dialog reused one.
    EXPECT_EQ(port->FormsMade, 1);
}

TEST_F(references_glossary, ProducerNameStandsInForAnEmptyNameAndIsPairedInTheProducersGlossary)
{
    TxpRegister reg;
    reg.RegisterType = gtProducer;
    // NameValue is left empty on purpose. The port then records Bayer AG as the registered name,
    // taken from the producer field.
    reg.NameProducerValue = QStringLiteral("Bayer AG");
    reg.NameCountryVAlue = QStringLiteral("Germany");
    port->Answers.push_back(answer(mrFindOk, QString::number(producer), true));
    EXPECT_EQ(reg.Registration(), rgOk);
    EXPECT_EQ(port->Names, QStringList({"Bayer AG"}));
    EXPECT_EQ(rows(QStringLiteral("select name, name_country, id_producers from producers_glossary")),
              QStringList({QStringLiteral("BAYER AG|GERMANY|%1").arg(producer)}));
    // The same register is run again with unchanged inputs. The pair saved a moment ago answers
    // now, so the dialog count stays at 1 and the result is marked as automatic.
    EXPECT_EQ(reg.Registration(), rgOk);
    EXPECT_TRUE(reg.ResultIsAutoOk);
    EXPECT_EQ(port->Shown, 1);
}

TEST_F(references_glossary, AFailingGlossaryWriteKeepsTheCodeAndWritesNothing)
{
    TxpRegister reg;
    reg.NameValue = QStringLiteral("Неизвестное");
    // The answer asks for saving under an ID that no goods record has, so the glossary write fails
    // after the dialog has already supplied its code.
    port->Answers.push_back(answer(mrFindOk, QStringLiteral("987654321"), true)); // no such goods
    EXPECT_THROW(reg.Registration(), std::exception);
    // The chosen code survives the exception, but DialogResult stays rgNone: the registration did
    // not finish, and the result must not read as a success.
    EXPECT_EQ(reg.ResultCode, "987654321");
    EXPECT_EQ(reg.DialogResult, rgNone);
    EXPECT_EQ(count(QStringLiteral("goods_glossary")), 0);
    // The component stays usable.
    port->Answers.push_back(answer(mrFindOk, QString::number(water), true));
    EXPECT_EQ(reg.Registration(), rgOk);
    EXPECT_EQ(count(QStringLiteral("goods_glossary")), 1);
}

TEST_F(references_glossary, SearchWordIsTheFirstWordCutToItsStem)
{
    // Separators and percent signs around the word are dropped, a hyphen inside it is kept, and
    // later words are ignored. A final vowel is cut from longer words only: Ибупрофена loses its
    // last letter, and so does Но-шпа with six characters, while Фарма with five and Вода with
    // four stay whole.
    const std::pair<const char *, const char *> cases[] = {
        {" ,Ибупрофен, ", "Ибупрофен"}, {"Ибупрофена", "Ибупрофен"},   {"Фарма", "Фарма"},
        {"(Парацетамол)", "Парацетамол"}, {"", ""},                     {"Ибупрофен-Д 200мг", "Ибупрофен-Д"},
        {"Амоксициллина", "Амоксициллин"}, {"Вода", "Вода"},             {"%Но-шпа%", "Но-шп"},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(NormalizeSearchWord(QString::fromUtf8(in)), QString::fromUtf8(out));
    }
}

TEST_F(references_glossary, ParameterNamesCarryTypeModeAndIndex)
{
    // The name is built from the type's base, the index and a suffix for the mode. Index 0 is not
    // written: goods in fmWords with index 2 give p_name_goods2_wo, while index 0 in fmStarting
    // gives p_name_goods_st. Without a register the producer search uses the plain p_name base.
    struct Case
    {
        TGlossaryTypes type;
        bool reg;
        TFindCodeMode mode;
        int index;
        const char *name;
    } cases[] = {
        {gtGoods, true, fmStarting, 0, "p_name_goods_st"}, {gtProducer, true, fmContaining, 1, "p_producer1_cn"},
        {gtGoods, true, fmWords, 2, "p_name_goods2_wo"},   {gtCertif, true, fmStarting, 0, "p_certif_st"},
        {gtOrg, true, fmContaining, 0, "p_org_cn"},        {gtCertifAnalize, true, fmStarting, 0, "p_country_st"},
        {gtCountry, true, fmStarting, 0, "p_country_st"},  {gtProducer, false, fmStarting, 0, "p_name_st"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFindCodeSearch s;
        s.Type = c.type;
        s.HasRegister = c.reg;
        s.Mode = c.mode;
        EXPECT_EQ(s.ParamName(c.index), c.name);
    }
}

TEST_F(references_glossary, SearchStatementIsKeptWhileItFitsAndFindsByModes)
{
    TFindCodeSearch s;
    s.HasRegister = true;
    s.Type = gtGoods;
    s.Mode = fmStarting;
    // Prepare answers true when it had to build a statement and false when the present one still
    // fits. Typing more text in the same mode changes only the parameter's value, so the text of
    // the statement stays as it is.
    EXPECT_TRUE(s.Prepare(QStringLiteral("асп")));
    const QString first = s.SQL();
    EXPECT_FALSE(s.Prepare(QStringLiteral("аспирин кар")));
    EXPECT_EQ(s.SQL(), first);
    // Another mode changes the parameter names: built again for the same text.
    s.Mode = fmContaining;
    EXPECT_TRUE(s.Prepare(QStringLiteral("аспирин кар")));
    s.Mode = fmWords;
    // In fmWords the text is split into one part per word, and a text made only of separators and
    // percent signs gives no part at all.
    EXPECT_TRUE(s.Prepare(QStringLiteral("кард асп")));
    EXPECT_EQ(s.PreparedParts(), QStringList({"кард", "асп"}));
    EXPECT_TRUE(s.Parts(QStringLiteral("% - %")).isEmpty());

    // Runs one search from text to result: prepares the statement, binds the values by parameter
    // name and reads each hit as name/producer. It works on the shared search object, so the mode
    // has to be set before the call.
    auto found = [&](const QString &text) {
        s.Prepare(text);
        fb::Transaction tr(nullptr, db());
        fb::Statement q(nullptr, &tr);
        q.SetSQL(s.SQL());
        // Values is handed the normaliser as a function. Here the database's own one is used, so
        // the bound text is put into the form that the database itself produces.
        for (const auto &[name, v] : s.Values([&](const QString &w) {
                 return value(QStringLiteral("select result from get_normalize_name_goods(:n)"), {Variant(w)}).toString();
             }))
            q.SetParam(name, v);
        QStringList names;
        for (q.Execute(); q.HasRow(); q.Next()) {
            names << q.Value(QStringLiteral("name")).toString() + QLatin1Char('/') + q.Value(QStringLiteral("name_producer")).toString();
            if (q.Eof())
                break;
        }
        return names;
    };
    // The words are given in reverse order and as beginnings only, yet the record is found. The
    // last check of the test shows the contrast: fmContaining needs the text as one run, so
    // 'кардио аспирин' finds nothing.
    s.Mode = fmWords;
    EXPECT_EQ(found(QStringLiteral("кард асп")), QStringList({"Аспирин Кардио/Байер"}));
    s.Mode = fmStarting;
    EXPECT_EQ(found(QStringLiteral("аспирин-кардио")), QStringList({"Аспирин Кардио/Байер"}));
    s.Mode = fmContaining;
    EXPECT_EQ(found(QStringLiteral("рин кар")), QStringList({"Аспирин Кардио/Байер"}));
    EXPECT_TRUE(found(QStringLiteral("кардио аспирин")).isEmpty());
}

TEST_F(references_glossary, ResultsArePlacedOnTheOutsideProducerAndCountry)
{
    // Together with the fixture's record there are now three goods that begin with the searched
    // word: one of Акрихин, a producer without a country, and two of Байер in Германия.
    const qint64 other = insertId(QStringLiteral("insert into producers (name) values ('Акрихин') returning id"));
    insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин', :p) returning id"), {other});
    insertId(QStringLiteral("insert into goods (name, id_producers) values ('Аспирин', :p) returning id"), {producer});
    TFindCodeSearch s;
    s.HasRegister = true;
    s.Mode = fmStarting;
    // The row to land on is counted from 0 in producer order, so Акрихин is row 0 and Байер begins
    // at row 1. 'герм' is enough to match Германия. 'байер' with an empty country gives -1,
    // because the found rows do have a country, and with both texts empty the first row is taken.
    struct Case
    {
        const char *producer, *country;
        int row;
    } cases[] = {{"байер", "герм", 1}, {"акрихин", "", 0}, {"байер", "", -1}, {"", "", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.producer);
        s.OutsideProducer = QString::fromUtf8(c.producer);
        s.OutsideCountry = QString::fromUtf8(c.country);
        s.Prepare(QStringLiteral("АСПИРИН"));
        // The dataset is made anew for each case, so the position left by the case before cannot
        // pass for a placement.
        MemDataSet rowsSet;
        dm->ReadQuery(&rowsSet, s.SQL(), static_cast<fb::Transaction *>(nullptr), fb::VarArr{Variant(QStringLiteral("АСПИРИН"))});
        // Ordered by producer while one is shown.
        ASSERT_EQ(rowsSet.RecordCount(), 3);
        EXPECT_EQ(s.PlaceRow(rowsSet), c.row);
    }
}

TEST_F(references_glossary, LettersNameOrganTypesAndGoWithTheirSeriesInOneUnit)
{
    for (int t : {0, 5, -1})
        EXPECT_EQ(GetLabLetterOrganTypeName(t), QString());
    EXPECT_EQ(GetLabLetterOrganTypeName(3), "Региональная лаборатория");
    // The organ types exist twice, as a function and as an SQL expression, and a change to one
    // must be made in the other. Codes 1 and 4 are named by both; for 0 and 5 the function answers
    // an empty text and the SQL a Null.
    for (int t : {0, 1, 4, 5}) {
        SCOPED_TRACE(t);
        const Variant v = value(QStringLiteral("select ") + GetLabLetterOrganTypeSQL(QString::number(t)) + QStringLiteral(" from rdb$database"));
        // A CASE of texts answers a padded CHAR.
        EXPECT_EQ(v.isNull() ? QString() : v.toString().trimmed(), GetLabLetterOrganTypeName(t));
        EXPECT_EQ(v.isNull(), t == 0 || t == 5);
    }
    const qint64 l1 = insertId(QStringLiteral("insert into bad_s_letters (name) values ('1') returning id"));
    const qint64 l2 = insertId(QStringLiteral("insert into bad_s_letters (name) values ('2') returning id"));
    // Three series belong to the first letter. The count of 3 below leaves out the series of the
    // second letter, although that one mentions the first letter as its repeal.
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("insert into bad_series (id_bad_s_letters, name) values (:l, 'с')"), {l1});
    EXPECT_EQ(value(QStringLiteral("select can_use from bad_s_letters where id = :id"), {l1}).toInt(), 0);
    // A series of letter 2 is repealed by letter 1: letter 1 cannot go, and keeps its rows.
    const qint64 s2 = insertId(QStringLiteral("insert into bad_series (id_bad_s_letters, id_bad_s_letters_repeal, name) values (:l2, :l1, 'с') returning id"),
                               {l2, l1});
    tp2RefElementLabLetters e;
    EXPECT_EQ(e.CountDetail(QString::number(l1)), 3);
    // The series and the letter have to go together. The letter is still referred to by the other
    // series, so the call throws, and the three series counted afterwards show that nothing was
    // half deleted.
    EXPECT_THROW(e.DeleteWithSeries(QString::number(l1)), std::exception);
    EXPECT_EQ(value(QStringLiteral("select count(*) from bad_series where id_bad_s_letters = :l"), {l1}).toInt(), 3);
    // Clearing the repeal removes the only remaining reference to the letter, and the same call
    // now succeeds.
    exec(QStringLiteral("update bad_series set id_bad_s_letters_repeal = null where id = :id"), {s2});
    e.DeleteWithSeries(QString::number(l1));
    EXPECT_EQ(value(QStringLiteral("select count(*) from bad_series where id_bad_s_letters = :l"), {l1}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from bad_s_letters where id = :l"), {l1}).toInt(), 0);

    // The answer tells whether the call changed anything: the first one sets can_use and returns
    // true, the second finds the letter allowed already and returns false.
    EXPECT_TRUE(e.AllowLetter(QString::number(l2)));
    EXPECT_EQ(value(QStringLiteral("select can_use from bad_s_letters where id = :id"), {l2}).toInt(), 1);
    EXPECT_FALSE(e.AllowLetter(QString::number(l2)));
}
