// The price-list workplace and the cross report offscreen: reached from the catalogue, rows and
// counters by scope, the row and header commands, and pictures for a person.
#include "../PricesFixture.h"

#include "ActionCatalogue.h"
#include "CheckTreeView.h"
#include "DMQueries.h"
#include "FBUserProgram.h"
#include "FbDataSet.h"
#include "GetVarListUnit.h"
#include "IniFile.h"
#include "Tab2TabVariants.h"
#include "Field.h"
#include "KnownForms.h"
#include "PricesCrossUnit.h"
#include "PricesUnit.h"
#include "RegisterPurchasing.h"
#include "RightsGate.h"
#include "ScriptRegistry.h"
#include "TreeViewHelperRef.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// Clears the registered window classes when the test body ends, also when a fatal check returns
// early.
struct PricesFormKnownScope
{
    ~PricesFormKnownScope() { ClearKnownForms(); }
};

// Builds the full path for a picture. The folder comes from VEX_SCREENSHOT_DIR or, when that is
// unset or empty, is "screenshots" beside the folder of the test program: /build/bin gives
// /build/bin/../screenshots.
QString ScreenshotFile(const QString &name)
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Saving a picture does not create folders, so the path is made first; mkpath() also succeeds
    // when it exists already.
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

// Adds to the price fixture what the windows need around them: an empty script list before and
// after each test, and a helper that opens the workplace in a known state.
class PricesFormTest : public PricesTest
{
protected:
    void SetUp() override
    {
        PricesTest::SetUp();
        // The script list is one instance for the whole program, so anything an earlier test put
        // there would still be present.
        ScriptModuleList::instance().ResetForTests();
    }
    void TearDown() override
    {
        ClearKnownForms();
        ScriptModuleList::instance().ResetForTests();
        PricesTest::TearDown();
    }
    // Returns a shown window with its data open; the caller deletes it.
    TPricesForm *OpenForm()
    {
        // The window's own settings start from their defaults.
        for (const char *key : {"Sort", "filterdetail", "filterregistered"})
            GetAppIniFile()->WriteInteger(QStringLiteral("TPricesForm"), QString::fromLatin1(key), 0);
        // Created only after the three settings are written, so the window cannot start from a
        // sort or filter stored earlier.
        auto *f = new TPricesForm;
        f->show();
        f->OpenDoc();
        return f;
    }
    // Fires an action by object name. The fatal check leaves only this helper, so the test goes on
    // after a missing action, with the failure recorded.
    static void Trigger(QWidget *w, const char *name)
    {
        QAction *a = w->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
};

using purchasing_PricesForm = PricesFormTest;

} // namespace

TEST_F(purchasing_PricesForm, CatalogueReachesTheWindowsAndTheHandler)
{
    // Declared before the registration, so the classes are cleared however the test ends.
    PricesFormKnownScope known;
    RegisterPurchasingWindows();
    for (const char *action : {"ActionPricesIn", "ActionPricesCrossIn"}) {
        const CatalogueRow *row = FindCatalogueAction(QString::fromLatin1(action));
        ASSERT_NE(row, nullptr) << action;
        // Ties the catalogue to the code: the class named in the row must be one that
        // RegisterPurchasingWindows() has made known.
        EXPECT_FALSE(FindKnownForm(row->TargetClass).isEmpty()) << action;
    }
    EXPECT_TRUE(IsActionHandlerRegistered(QStringLiteral("ActionAutoRegisterPricesIn")));
    bool found = false;
    // The policies are searched by name, since their place in the registry is of no importance
    // here.
    for (const TPolicyRecord &p : PolicyRegistry())
        if (p.name == QStringLiteral("PRICESIN:AUTOREGISTERPRICESIN")) {
            found = true;
            EXPECT_EQ(p.MSG, QStringLiteral("Сводный прайс-лист"));
        }
    EXPECT_TRUE(found);
}

TEST_F(purchasing_PricesForm, RowsCountersAndCommandsByScope)
{
    TPricesForm *f = OpenForm();
    // The counters below belong to this header, so the cursor has to stand on it before they are
    // read.
    ASSERT_TRUE(f->QueryHeaders->Locate(QStringLiteral("ID"), Variant(Alpha)));
    EXPECT_EQ(f->LabAllRecords->text(), QStringLiteral("120"));
    EXPECT_EQ(f->LabGoodsReg->text(), QStringLiteral("60"));
    EXPECT_EQ(f->LabProducersNoRegP->text(), QStringLiteral("=25%"));
    EXPECT_TRUE(f->SpButtonDel->isEnabled());
    EXPECT_FALSE(f->SpButtonChange->isEnabled());

    // Every list: 123 rows, and moving between headers keeps the rows where they are.
    f->EditFilterDetail->setCurrentIndex(1);
    // Position 1 of the filter covers every list: 120 rows of Alpha and 3 of the others.
    EXPECT_EQ(f->LabAllRecords->text(), QStringLiteral("123"));
    // Steps away from the first row; otherwise a list that jumped back to its start would still
    // pass the check.
    f->QueryPRices->MoveBy(4);
    const qint64 row = f->CurrentRowID();
    f->QueryHeaders->Locate(QStringLiteral("ID"), Variant(Beta));
    EXPECT_EQ(f->CurrentRowID(), row);
    // Rows arrive in pages. The loop has no body because the call does the work and returns false
    // once nothing is left.
    while (f->FetchNextPage()) {
    }
    EXPECT_EQ(f->QueryPRices->RecordCount(), 123);
    // Appending the remaining pages must not move the cursor either.
    EXPECT_EQ(f->CurrentRowID(), row);

    // "Удал.товар" deletes at once; the copy goes to PRICES_ROWS_DEL.
    Trigger(f, "SpButtonDel");
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows where id = :id"), {row}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from prices_rows_del where id = :id"), {row}), 1);
    // No question was recorded, which shows that the deletion went ahead without asking.
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());

    // "Изм.цену" refuses.
    f->ChangeRow();
    // ChangeRow() is called directly and not through SpButtonChange, which was found disabled
    // above; the method has its own refusal.
    EXPECT_EQ(LastAlert(), QStringLiteral("Запрещено редактировать строки прайс-листов"));

    // F4 on the current row.
    Trigger(f, "ActionAutoReReg");
    EXPECT_EQ(LastAlert(), QStringLiteral("Строка перерегистрирована"));
    delete f;

    // No header at all: "Очистить" only says so.
    Exec(QStringLiteral("delete from prices_headers"));
    // A new window is opened over the emptied table, to see how its commands start out without a
    // header.
    f = OpenForm();
    EXPECT_FALSE(f->BtnClearPrice->isEnabled());
    // Called directly although the button is disabled, to reach the message meant for an empty
    // list.
    f->ClearHeader();
    EXPECT_EQ(FPort->Records(UiRecord::Message).last().Text, QStringLiteral("Не вижу прайс-листов"));
    EXPECT_TRUE(f->BtnAppendReestr->isEnabled());
    EXPECT_FALSE(f->SpButtonPlus->isEnabled());
    delete f;
}

TEST_F(purchasing_PricesForm, FiveSuppliersForAPerson)
{
    const char *names[] = {"ЗАО Протек", "ООО Катрен", "АО СИА Интернейшнл", "ООО Пульс", "ООО Фармкомплект"};
    const char *goods[] = {"Аспирин Кардио таб. 100мг №28", "Нурофен таб. 200мг №10", "Но-шпа таб. 40мг №24",
                           "Цитрамон П №10", "Парацетамол таб. 500мг №10", "Ибупрофен таб. 200мг №50"};
    Exec(QStringLiteral("delete from prices_headers"));
    QList<qint64> headers;
    // Each supplier gets up to six goods, leaving out those where (g + s) is divisible by 4.
    // Supplier 0 lacks goods 0 and 4, supplier 1 only goods 3. The gaps give the cross report
    // cells without a price.
    for (int s = 0; s < 5; ++s) {
        const qint64 h = Header(Supplier(QString::fromUtf8(names[s])), QStringLiteral("П%1").arg(s + 1));
        headers << h;
        for (int g = 0; g < 6; ++g)
            if ((g + s) % 4 != 0)
                Row(h, QString::fromUtf8(goods[g]), g % 2 ? QStringLiteral("Фармстандарт") : QString(), 40 + g * 17 + s * 3.5);
    }
    // Only goods 0, 2 and 4 enter the catalogue, so the lists mix known and unknown names.
    for (int g = 0; g < 6; g += 2)
        Exec(QStringLiteral("insert into goods (name) values (:n)"), {QString::fromUtf8(goods[g])});
    // Changes no value but updates each row once more now that the goods exist, so whatever the
    // database does on an update sees them.
    Exec(QStringLiteral("update prices_rows set id = id"));

    TPricesForm *f = OpenForm();
    f->EditFilterDetail->setCurrentIndex(0);
    f->EditFilterRegistered->setCurrentIndex(0);
    f->EditSort->setCurrentIndex(1);
    f->resize(1400, 720);
    // headers[1] is the second supplier, whose five prices are checked below.
    f->QueryHeaders->Locate(QStringLiteral("ID"), Variant(headers[1]));
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(ScreenshotFile(QStringLiteral("purchasing_prices_form.png"))));
    // Prices read as money: "43,50", not "43,5".
    QStringList prices;
    // DisplayText() gives the text as the grid shows it, with the format applied; the raw value
    // would not show the trailing zero.
    for (f->QueryPRices->First(); !f->QueryPRices->Eof(); f->QueryPRices->Next())
        prices << f->QueryPRices->FieldByName(QStringLiteral("price"))->DisplayText();
    // Sorted as text, which puts "111,50" before "43,50".
    prices.sort();
    // From 40 + 17g + 3.5 for this supplier: g = 0 gives 43,50, g = 1 gives 60,50, g = 5 gives
    // 128,50. The 94,50 of g = 3 is absent because that row was skipped.
    EXPECT_EQ(prices, (QStringList{QStringLiteral("111,50"), QStringLiteral("128,50"), QStringLiteral("43,50"), QStringLiteral("60,50"),
                                   QStringLiteral("77,50")}));
    delete f;

    auto *c = new TPricesCrossForm;
    c->resize(1300, 520);
    c->show();
    // Printing is tried before anything is opened, and opening before any list is checked; both
    // end in a message.
    c->ActionPrintExecute();
    EXPECT_EQ(LastAlert(), QStringLiteral("Датасет не открыт"));
    c->SetCheckedHeaders({});
    EXPECT_FALSE(c->ActionOpenExecute());
    EXPECT_EQ(LastAlert(), TPricesCross::NoListText);
    c->SetCheckedHeaders(headers);
    EXPECT_EQ(c->CheckedHeaders().size(), 5);
    EXPECT_TRUE(c->ActionOpenExecute());
    EXPECT_EQ(c->PageControl1->currentIndex(), 0);
    // Three rows, as many as the goods entered in the catalogue, although the lists hold six
    // names.
    EXPECT_EQ(c->CDS->RecordCount(), 3);
    QApplication::processEvents();
    EXPECT_TRUE(c->grab().save(ScreenshotFile(QStringLiteral("purchasing_prices_cross.png"))));
    delete c;
}

TEST_F(purchasing_PricesForm, VariantChooserPreselectsTheHeadersVariant)
{
    // Saves a variant under a known name so that the chooser has something to list.
    MemIniFile ini;
    ini.WriteString(QStringLiteral("FIELDS"), QStringLiteral("Наименование товара"), QStringLiteral("name"));
    SaveTab2TabVariant(QStringLiteral("chooser test"), Tab2TabPlace::Local, ini);
    struct Case
    {
        // The text already in the field, which button is pressed, and what the chooser has to
        // return.
        QString current;
        bool accept;
        QString want;
    };
    const Case cases[] = {
        {QStringLiteral("chooser test"), true, QStringLiteral("chooser test")}, // listed, no extension: preselected
        {QStringLiteral("load.pas"), true, QString()},                          // a script: nothing selected
        {QStringLiteral("load.pas"), false, QStringLiteral("load.pas")},        // Cancel keeps the field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current.toStdString());
        // ChooseImportVariant() blocks until its dialog closes, so the click is queued beforehand
        // and runs inside the dialog's own event loop. Holding c by reference is fine, as the call
        // ends within the same pass.
        QTimer::singleShot(0, [&c] {
            auto *d = qobject_cast<TGetVarListForm *>(QApplication::activeModalWidget());
            // The fatal check returns from the lambda only, not from the test.
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Выбор варианта:"));
            (c.accept ? d->BtnOk : d->BtnCancel)->click();
        });
        EXPECT_EQ(ChooseImportVariant(nullptr, c.current), c.want);
    }
    // The variant was stored outside the test's own objects, so it is removed by hand.
    DeleteTab2TabVariant(QStringLiteral("chooser test"));
}
