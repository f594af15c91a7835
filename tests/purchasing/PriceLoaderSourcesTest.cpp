// The loader's sources: stored variants of the three places, the header's import setting, the
// interactive import with its filter, loading scripts, and the script class TPriceLoader.
#include "PriceFixture.h"

#include "CopyTab2Tab.h"
#include "DbFilesStore.h"
#include "IniFile.h"
#include "MyFastScript.h"
#include "ReadTableUnit.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "ServiceRegistry.h"
#include "SettingsLinks.h"
#include "Tab2TabVariants.h"
#include "DataSetLoading.h"

namespace {

// Fixture with one supplier, two price lists H and H2, and one source file that can be loaded into
// either. The script module list, the shared variant directory, the IDBFilesInterface service and
// the two dialog hooks outlive a single test, so SetUp installs what the tests need and TearDown
// takes it away again.
class LoaderSourcesTest : public PriceTest
{
protected:
    void SetUp() override
    {
        // The base runs first because db(), Supplier() and Header() below depend on what it
        // prepares.
        PriceTest::SetUp();
        // The list is emptied before registering, so the modules present are those of the next two
        // calls and not leftovers from an earlier test.
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        RegisterPriceLoaderScripts();
        SetTab2TabSharedDir(FShared.path());
        RegisterService<IDBFilesInterface>(std::make_shared<DbFilesStore>(db()));
        Org = Supplier();
        H = Header(Org, QStringLiteral("A"));
        H2 = Header(Org, QStringLiteral("B"));
        // price and pnoval differ in every row, so a stored price tells which column was mapped:
        // code 1 gives 10,5 from price and 9 from pnoval. The kind column puts rows 1 and 3
        // against row 2 for the filter test.
        Source = File(QStringLiteral("p.csv"), {QStringLiteral("code;name_goods;price;pnoval;kind"),
                                                QStringLiteral("1;Аспирин;10,50;9;опт"), QStringLiteral("2;Анальгин;20;18;розн"),
                                                QStringLiteral("3;Цитрамон;30;27;опт")});
    }
    void TearDown() override
    {
        // The dialog stubs capture locals of the test body by reference, and those locals are gone
        // by now, so the hooks must not outlive the test.
        SetReadTableDialog(nullptr);
        SetCopyTab2TabDialog(nullptr);
        ServiceRegistry::instance().Unregister<IDBFilesInterface>();
        SetTab2TabSharedDir(QString());
        ScriptModuleList::instance().ResetForTests();
        // The base goes last because the service removed above was built on db().
        PriceTest::TearDown();
    }
    // A stored variant: delimited text with ";" and a header line, and its field mapping.
    QString Variant_(const QString &name, Tab2TabPlace place, const QStringList &fields)
    {
        MemIniFile ini;
        TReadTableParams p;
        p.Driver = 5;
        p.Delimiter = QStringLiteral(";");
        p.Decode = 1;
        p.WriteTo(ini);
        // Each entry reads "row title=source column" and is cut at the first equals sign, so a
        // further one would stay in the column part. "Цена с НДС в т.ч.=price" becomes that key
        // with the value price.
        for (const QString &f : fields)
            ini.WriteString(QStringLiteral("FIELDS"), f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1));
        // The result is the full name under which a header can refer to the variant; for a
        // database variant named var1 it is "var1 -(база)".
        return SaveTab2TabVariant(name, place, ini);
    }
    // Gives one text per stored row with the columns joined by "|". Sorting by code makes the list
    // comparable as a whole, and a producer price or rate that was not mapped reads back as 0.
    QStringList Stored(qint64 header)
    {
        return Rows(QStringLiteral("select code, name_original, price, price_first, nds from prices_rows where id_prices_headers = :h "
                                   "order by code"),
                    {header});
    }
    void SetImportName(qint64 header, const QString &name)
    {
        Exec(QStringLiteral("update prices_headers set import_filename = :n where id = :h"), {name, header});
    }
    QString Script(const QString &name, const QString &text)
    {
        const QString p = FDir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        // The file object closes as the function returns, which flushes the text, so the script is
        // complete on disk before a caller uses the path.
        return p;
    }
    // Records pile up over a whole test, so callers compare the count before and after a step
    // instead of expecting 0.
    int Queries() const { return int(FPort->Records(UiRecord::Query).size()); }

    QTemporaryDir FShared;
    qint64 Org = 0, H = 0, H2 = 0;
    QString Source;
};

using purchasing_LoaderSources = LoaderSourcesTest;

// Maps the price with VAT directly, so no rate is needed and the stored price equals the price
// column.
const QStringList kNamesAndPrices = {QStringLiteral("Уникальный код прайс-листа=code"), QStringLiteral("Наименование товара=name_goods"),
                                     QStringLiteral("Цена с НДС в т.ч.=price")};

} // namespace

TEST_F(purchasing_LoaderSources, HeaderSettingsChooseTheVariantOrTheScript)
{
    const QString base = Variant_(QStringLiteral("var1"), Tab2TabPlace::Database, kNamesAndPrices);
    EXPECT_EQ(base, QStringLiteral("var1 -(база)"));
    // Maps a price without VAT but no rate. The loader cannot work out a price with VAT from that,
    // which is what noVatRefusal expects.
    Variant_(QStringLiteral("noVat"), Tab2TabPlace::Common,
             {QStringLiteral("Наименование товара=name_goods"), QStringLiteral("Цена без НДС (альт.)=pnoval")});
    Variant_(QStringLiteral("mine"), Tab2TabPlace::Local, kNamesAndPrices);
    // The mixed-case extension checks that a script is recognised whatever the case of ".pas". The
    // script maps the price to pnoval, so its rows cannot be mistaken for those loaded through a
    // variant.
    const QString loadScript = Script(QStringLiteral("load.PaS"), QStringLiteral(
        "begin\n  SelfLoader.ClearFields;\n  SelfLoader.Field_Code := 'code';\n  SelfLoader.Field_Name_GOODS := 'name_goods';\n"
        "  SelfLoader.Field_Price := 'pnoval';\n  SelfLoader.LoadFromTXT(Filename, ';');\nend."));
    // Does nothing and so loads nothing. The call is expected to end without a refusal and without
    // rows.
    const QString idleScript = Script(QStringLiteral("idle.pas"), QStringLiteral("begin\nend."));
    const QString noVatRefusal = QStringLiteral("Не указано поле 'Цена с НДС в т.ч.' или 'Цена без НДС (альт.)' и 'Ставка НДС'");

    struct Case
    {
        const char *what;
        QString importName;
        QString refusal;      // empty: loads
        QStringList stored;   // code|name|price|price_first|nds after the call
    };
    const QStringList viaVariant = {QStringLiteral("1|Аспирин|10,5|0|0"), QStringLiteral("2|Анальгин|20|0|0"),
                                    QStringLiteral("3|Цитрамон|30|0|0")};
    const QStringList viaScript = {QStringLiteral("1|Аспирин|9|0|0"), QStringLiteral("2|Анальгин|18|0|0"),
                                   QStringLiteral("3|Цитрамон|27|0|0")};
    // The import name picks the route: a name with a place suffix, a plain local variant name, or
    // a script path. The two failing entries expect both the message and an empty list.
    const Case cases[] = {
        {"database variant", base, QString(), viaVariant},
        {"local variant", QStringLiteral("mine"), QString(), viaVariant},
        {"script, any case of .PAS", loadScript, QString(), viaScript},
        {"no import name", QString(), QStringLiteral("Файл автоматического импорта не указан в заголовке прайс-листа"), {}},
        {"price without VAT and no rate", QStringLiteral("noVat -(общ)"), noVatRefusal, {}},
        {"script leaving ImportCDS closed", idleScript, QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share header H, so its rows are removed first; otherwise rows from the case
        // before would pass for rows of this one.
        Exec(QStringLiteral("delete from prices_rows"));
        SetImportName(H, c.importName);
        auto l = Loader(H);
        const int queries = Queries();
        // Without an import name the file is left empty too. The refusal must then come before the
        // loader asks for a file, which the unchanged query count confirms.
        EXPECT_EQ(Refusal([&] { l->LoadFromPriceSettings(c.importName.isEmpty() ? QString() : Source); }), c.refusal);
        EXPECT_EQ(Queries(), queries) << "no file dialog";
        EXPECT_EQ(Stored(H), c.stored);
    }

    // No file named: the dialog asks; Cancel ends quietly.
    SetImportName(H, base);
    auto l = Loader(H);
    Exec(QStringLiteral("delete from prices_rows"));
    // The queued 0 is the answer the port gives to the file question, standing for Cancel.
    FPort->PushAnswer(0);
    EXPECT_EQ(Refusal([&] { l->LoadFromPriceSettings(); }), QString());
    // Counts over the whole test: the loop above raised no query, so the single record is the one
    // from the call just made.
    ASSERT_EQ(FPort->Records(UiRecord::Query).size(), 1);
    EXPECT_EQ(FPort->Records(UiRecord::Query).last().Query_.Caption, QStringLiteral("Укажите файл прайс-листа"));
    EXPECT_TRUE(Stored(H).isEmpty());
}

TEST_F(purchasing_LoaderSources, InteractiveImportFiltersExactlyAndRemembersTheVariant)
{
    QString wizardVariant;
    // Stands in for the import wizard: it checks the request, then reads Source into the data set
    // of the request, so the load continues as if the user had picked that file. The session name
    // carries the header ID and so differs between lists.
    SetReadTableDialog([&](TReadTableRequest &r) {
        EXPECT_TRUE(r.FileName.isEmpty());
        EXPECT_EQ(r.SessionVarName, QStringLiteral("priceloader_%1").arg(H));
        wizardVariant = r.StoredVariantName;
        TReadTableParams p;
        p.FileName = Source;
        p.Driver = 5;
        p.Delimiter = QStringLiteral(";");
        p.Decode = 1;
        return ReadTableFromParams(r.CDS, p);
    });
    QString offeredVariant;
    // Stands in for the field mapping window. It notes the variant offered before overwriting it,
    // then sets three mappings and the filter. The row count and the title at index 13 pin the
    // layout of the mapping table.
    SetCopyTab2TabDialog([&](TCopyTab2TabModel &m) {
        offeredVariant = m.VariantName;
        EXPECT_EQ(int(m.Rows.size()), 32);
        EXPECT_EQ(m.Rows[13].Title, QStringLiteral("Цена производителя c НДС (альт.)"));
        m.SetMapping(m.FindRow(QStringLiteral("Уникальный код прайс-листа")), QStringLiteral("code"));
        m.SetMapping(m.FindRow(QStringLiteral("Наименование товара")), QStringLiteral("name_goods"));
        m.SetMapping(m.FindRow(QStringLiteral("Цена с НДС в т.ч.")), QStringLiteral("price"));
        m.FilterName = QStringLiteral("kind");
        m.FilterValue = QStringLiteral("опт");
        m.VariantName = QStringLiteral("chosen");
        return true;
    });
    // Blanks the entry for this header, so that the first offer is empty whatever the ini file
    // held before.
    GetAppIniFile()->WriteString(QStringLiteral("pricesloader"), QStringLiteral("VarName_%1").arg(H), QString());
    auto l = Loader(H);
    l->LoadFromDialog();
    // Only rows whose kind equals "опт" get through: 1 and 3 are stored, while 2 has "розн" and is
    // dropped.
    EXPECT_EQ(Stored(H), (QStringList{QStringLiteral("1|Аспирин|10,5|0|0"), QStringLiteral("3|Цитрамон|30|0|0")}));
    EXPECT_TRUE(offeredVariant.isEmpty());
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Процедура приема файла прошла успешно."));
    // The next interactive load of the list offers the variant it ended with.
    l->LoadFromDialog();
    EXPECT_EQ(offeredVariant, QStringLiteral("chosen"));

    // A file that is not there stops before the wizard; ID 0 only warns.
    int wizard = 0;
    // Replaces the reading stub with one that counts its calls and returns false. The counter
    // staying at 0 shows that neither of the next two loads reached the wizard.
    SetReadTableDialog([&](TReadTableRequest &) { return ++wizard, false; });
    EXPECT_EQ(Refusal([&] { l->LoadFromMapFile(FilePath(QStringLiteral("none.csv")), QString()); }),
              QStringLiteral("Файл %1 не найден").arg(FilePath(QStringLiteral("none.csv"))));
    EXPECT_EQ(wizard, 0);
    auto zero = Loader(0);
    // Unlike the missing file, ID 0 raises no exception; the user gets a message and the call
    // returns.
    EXPECT_EQ(Refusal([&] { zero->LoadFromMapFile(Source, QString()); }), QString());
    EXPECT_EQ(FPort->Records(UiRecord::Message).last().Text, QStringLiteral("Необходимо указать ID прайс-листа"));
    EXPECT_EQ(wizard, 0);
}

TEST_F(purchasing_LoaderSources, ScriptClassLoadsListsAndFindsHeaders)
{
    // Compiles and runs a script in a fresh host and returns its variable r, so each script has to
    // declare r. A compile error is added as a test failure with its position, but does not stop
    // the lambda.
    auto run = [&](const QString &text) {
        TMyFastScript host;
        host.SetText(text);
        if (!host.Compile())
            ADD_FAILURE() << host.ErrorMsg.toStdString() << " at " << host.ErrorPos.toStdString();
        host.Execute();
        return host.GetVariable(QStringLiteral("r"));
    };
    const QString file = Source;
    // One file into two lists in one call.
    const Variant cnt = run(QStringLiteral(
        "var L: TPriceLoader; r: Variant;\nbegin\n  L := TPriceLoader.Create(nil);\n  L.Field_Code := 'code';\n"
        "  L.Field_Name_GOODS := 'name_goods';\n  L.PricesCount := 2;\n  L.CurrentPrice := 0;\n  L.ID_Price := %1;\n"
        "  L.Field_Price := 'price';\n  L.CurrentPrice := 1;\n  L.ID_Price := %2;\n  L.Field_Price := 'pnoval';\n"
        "  L.ShowWait := False;\n  L.LoadFromTXT('%3', ';');\n  r := IntToStr(L.ResultCnt) + '/' + L.Field_Price_nds;\n"
        "  L.Field_Price_nds := 'x';\n  r := r + '/' + L.Field_Price_nds + '/' + IntToStr(L.PricesCount);\n"
        "  L.CurrentPrice := 3;\n  r := r + '/' + IntToStr(L.PricesCount);\n  L.Free;\nend.")
                                .arg(H).arg(H2).arg(file));
    // Reads as follows: 6 rows added (3 rows in 2 lists), then Field_Price_nds empty both before
    // and after 'x' is assigned to it, then 2 lists, then 4 once CurrentPrice is set to 3.
    EXPECT_EQ(cnt.toString(), QStringLiteral("6///2/4"));
    EXPECT_EQ(Stored(H).size(), 3);
    // The second list took its price from pnoval, hence 9 and not 10,5. value(0) yields an empty
    // text if nothing was stored, so the check fails instead of reading past the end.
    EXPECT_EQ(Stored(H2).value(0), QStringLiteral("1|Аспирин|9|0|0"));

    // The grown lists have ID 0, which the next load refuses.
    const QString grown = Refusal([&] {
        // Setting CurrentPrice to 3 creates lists 1 to 3, and the script gives none of them an ID.
        // List numbers in messages count from 0, so the first one refused is № 1.
        run(QStringLiteral("var L: TPriceLoader; r: Variant;\nbegin\n  L := TPriceLoader.Create(nil);\n  L.ID_Price := %1;\n"
                           "  L.Field_Name_GOODS := 'name_goods';\n  L.Field_Price := 'price';\n  L.ShowWait := False;\n"
                           "  L.CurrentPrice := 3;\n  L.Field_Price := 'price';\n  L.LoadFromTXT('%2', ';');\nend.")
                .arg(H)
                .arg(file));
    });
    EXPECT_TRUE(grown.contains(QStringLiteral("Не указан внутренний код ID  прайс-листа № 1"))) << grown.toStdString();

    // FindPrice: bound values; no values, no statement; an unknown column is refused.
    const Variant found = run(QStringLiteral("var L: TPriceLoader; r: Variant;\nbegin\n  L := TPriceLoader.Create(nil);\n"
                                             "  r := FloatToStr(L.FindPrice(['id_orgs','code'], [%1, 'B'])) + '/' + "
                                             "FloatToStr(L.FindPrice(['id_orgs'], []));\n  L.Free;\nend.")
                                  .arg(Org));
    // Supplier and code 'B' together match H2. The second call names a column but gives no value
    // and returns 0.
    EXPECT_EQ(found.toString(), QStringLiteral("%1/0").arg(H2));
    // The name is checked as a whole against the known columns, so "code;drop" is refused although
    // it begins with a real one.
    EXPECT_EQ(Refusal([&] { FindPriceHeader({QStringLiteral("code;drop")}, {Variant(QStringLiteral("A"))}); }),
              QStringLiteral("Неизвестное поле прайс-листа: code;drop"));
    EXPECT_EQ(FindPriceHeader({QStringLiteral("code")}, {Variant(QStringLiteral("none"))}), 0);
}
