// The producer price register's list, offscreen by object names on a small register: filters,
// the hand-over to a document window, the barcode copy, the registration of an empty list, the
// edit refusals and a picture of the window for a person.
#include "../RegistryPricesFixture.h"

#include "EditReestrCensUnit.h"
#include "FormatSettings.h"
#include "InterfaceProducerReestrRowDestinationUnit.h"
#include "RefFormRegistry.h"
#include "RefListDataSet.h"
#include "RegisterBadSeriesWindows.h"
#include "p2RefProducerReestrUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>

namespace {

// A document window that takes register rows.
class ReestrDestinationStandIn : public QWidget, public IInterfaceProducerReestrRowDestination
{
public:
    // One entry per call, in call order: the prefix records the NewRow flag and the barcode
    // follows it.
    QStringList Got;
    // Always open, so the register window may offer this document as a target.
    bool IsOpened() override { return true; }
    void SetRowFromProducerReestr(bool NewRow, const QString &pBarcode) override
    {
        Got << (NewRow ? QStringLiteral("new:") : QStringLiteral("current:")) + pBarcode;
    }
};

// Walks the whole list and leaves the cursor at its end. The result is sorted as text, so "46"
// comes before "4601", and the tests don't depend on the order of the list. Duplicates are kept,
// because the tests count them.
QStringList ListedBarcodes(tP2RefProducerReestrForm &f)
{
    QStringList out;
    // Rows may still be waiting to be fetched, so all are loaded before the walk.
    f.Table->FetchAll();
    for (f.Table->First(); !f.Table->Eof(); f.Table->Next())
        out << f.Table->FieldByName(QStringLiteral("BARCODE"))->AsString();
    out.sort();
    return out;
}

// The environment variable wins when it is set and not empty. Otherwise the folder is a sibling of
// the program's own: /build/bin gives /build/bin/../screenshots.
QString ReestrShotFolder()
{
    const QString env = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots") : env;
}

} // namespace

class registers_ProducerReestrWindow : public registers_RegistryPrices
{
protected:
    // The host that was in place before the test, kept so that TearDown can put it back.
    std::shared_ptr<IRefDialogHost> FOldHost;
    void SetUp() override
    {
        registers_RegistryPrices::SetUp();
        RegisterBadSeriesWindows();
        // The call installs the new host and hands back the old one.
        FOldHost = SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
    }
    void TearDown() override
    {
        // The old host returns before the base fixture is taken down, the reverse of the order in
        // SetUp.
        SetRefDialogHost(FOldHost);
        registers_RegistryPrices::TearDown();
    }
};

TEST_F(registers_ProducerReestrWindow, FiltersExactSimilarAndLatest)
{
    // The barcodes hold "46" at the start, at the end and as the whole text, and 777 lacks it. The
    // three rows of "46" have two dates, which the latest-date check needs.
    Row(QStringLiteral("4601"), QStringLiteral("2024-01-01"), QStringLiteral("1"), S("2024-01-01"));
    Row(QStringLiteral("146"), QStringLiteral("2024-01-01"), QStringLiteral("2"), S("2024-01-01"));
    Row(QStringLiteral("46"), QStringLiteral("2024-01-01"), QStringLiteral("3"), S("2024-01-01"));
    Row(QStringLiteral("46"), QStringLiteral("2024-02-01"), QStringLiteral("4"), S("2024-02-01"));
    Row(QStringLiteral("46"), QStringLiteral("2024-02-01"), QStringLiteral("5"), S("2024-02-01"));
    Row(QStringLiteral("777"), QStringLiteral("2024-01-01"), QStringLiteral("6"), S("2024-01-01"));
    std::unique_ptr<tP2RefProducerReestrForm> f(CreateRefForm<tP2RefProducerReestrForm>(nullptr));
    f->show();
    f->EditBarCode->setText(QStringLiteral("46"));
    f->CheckBarcodeLike->setChecked(true);
    f->ActionRefreshExecute();
    // The similar search finds "46" anywhere in the barcode, so 777 alone is left out.
    EXPECT_EQ(ListedBarcodes(*f), (QStringList{"146", "46", "46", "46", "4601"}));
    f->CheckBarcodeLike->setChecked(false);
    f->ActionRefreshExecute();
    EXPECT_EQ(ListedBarcodes(*f), (QStringList{"46", "46", "46"}));
    // The two modes are switched back and forth once more, to show that a changed filter replaces
    // the earlier condition and does not pile up beside it.
    f->CheckBarcodeLike->setChecked(true);
    f->ActionRefreshExecute();
    f->CheckBarcodeLike->setChecked(false);
    f->ActionRefreshExecute();
    const QString sql = f->Table->ListQuery().ExpandedSQL();
    // Neither parameter name contains the other, so nothing is counted twice. A total of 1 means
    // that one barcode condition is left in the query.
    EXPECT_EQ(sql.count(QStringLiteral("barcode_filter_value")) + sql.count(QStringLiteral("barcode1_filter_value")), 1) << sql.toStdString();
    // Only each barcode's latest registration date: both rows sharing it stay.
    f->CheckOnlyLastBarcodes->setChecked(true);
    f->ActionRefreshExecute();
    // The January row of "46" goes, and the two rows of 2024-02-01 remain.
    EXPECT_EQ(ListedBarcodes(*f), (QStringList{"46", "46"}));
    // The filter text: five lines, the registration number last.
    f->SetFilterStringLine(5, QStringLiteral("ЛП-7"));
    EXPECT_EQ(f->EditREgNumber->text(), QStringLiteral("ЛП-7"));
    EXPECT_EQ(f->GetFilterString(), QStringLiteral("\r\n46\r\n\r\n\r\nЛП-7"));
}

TEST_F(registers_ProducerReestrWindow, HandOverCopyAndEmptyList)
{
    Row(QStringLiteral("4607"), QStringLiteral("2024-01-01"), QStringLiteral("1"));
    std::unique_ptr<tP2RefProducerReestrForm> f(CreateRefForm<tP2RefProducerReestrForm>(nullptr));
    f->show();
    f->ActionRefreshExecute();
    f->UpdateDestination();
    // isVisibleTo asks about the panel's own state within the form, whatever happens to the form
    // on the screen.
    EXPECT_FALSE(f->PanelDocSelect->isVisibleTo(f.get()));
    EXPECT_FALSE(f->ActionEnter->isEnabled());
    {
        ReestrDestinationStandIn doc;
        doc.show();
        QCoreApplication::processEvents();
        // The form is not told about the document. It has to find the shown window by itself.
        f->UpdateDestination();
        EXPECT_TRUE(f->PanelDocSelect->isVisibleTo(f.get()));
        f->ActionEnter->trigger();
        f->ActionEnter1->trigger();
        // ActionEnter asks for a new row and ActionEnter1 fills the current one. The barcode is
        // the same in both calls.
        EXPECT_EQ(doc.Got, (QStringList{"new:4607", "current:4607"}));
    }
    f->UpdateDestination();
    EXPECT_FALSE(f->ActionEnter1->isEnabled());

    f->ActionCopyBarcodes->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("4607"));
    EXPECT_EQ(AlertTexts(mtCustom), QStringList{QStringLiteral("Штрихкод 4607 сохранен в буфере обмена")});

    // An empty list: the copy warns, the registration counts 0.
    f->EditBarCode->setText(QStringLiteral("нет такого"));
    f->ActionRefreshExecute();
    // Earlier messages are dropped, so the exact comparison below sees nothing but the warning.
    Ui->Clear();
    f->ActionCopyBarcodes->trigger();
    EXPECT_EQ(AlertTexts(mtWarning), QStringList{QStringLiteral("Таблица не открыта или пуста")});
    f->ActionAutoReg->trigger();
    QElapsedTimer waited;
    waited.start();
    QString summary;
    // The registration reports its end as a hint under this header, so events are pumped until
    // that text appears. After 60 seconds the loop gives up with an empty summary, and the check
    // below fails.
    while (summary.isEmpty() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (const UiRecord &r : Ui->Records(UiRecord::PrepareHint))
            if (r.Header == QStringLiteral("Автоматическая регистрации реестра"))
                summary = r.Text;
    }
    EXPECT_TRUE(summary.endsWith(QStringLiteral("Зарегистрировано позиций: 0"))) << summary.toStdString();
}

TEST_F(registers_ProducerReestrWindow, EditRefusals)
{
    // The element starts without an id, which is what the first refusal is about. All calls of the
    // lambda share it.
    tp2RefElementProducerReestr e;
    TProducerReestrEditState s;
    s.Texts.insert(QStringLiteral("NAME"), QStringLiteral("Лек"));
    s.Price = Currency::fromInt(5);
    // Gives the text of the refusal, or an empty string when the state was accepted. An accepted
    // state leaves its values in e, ready for Update.
    const auto message = [&](const TProducerReestrEditState &st) {
        try {
            ProducerReestrStateToValues(st, e);
        } catch (const Exception &x) {
            return x.message();
        }
        return QString();
    };
    EXPECT_EQ(message(s), QStringLiteral("Сохранить не получится, поскольку нет ссылки на строку реестра"));
    const qint64 id = Row(QStringLiteral("1"), QStringLiteral("2024-01-01"), QStringLiteral("3"));
    // From here on the element points at a real row, so the checks of name and price can be
    // reached.
    e.SetIDInt(id);
    // Each refusal gets its own copy of s with a single value spoiled, so no other rule can be the
    // cause.
    TProducerReestrEditState noName = s;
    noName.Texts.insert(QStringLiteral("NAME"), QString());
    EXPECT_EQ(message(noName), QStringLiteral("Не указан товар"));
    TProducerReestrEditState noPrice = s;
    noPrice.Price = Currency();
    EXPECT_EQ(message(noPrice), QStringLiteral("Цена нулевая"));
    // A null text here must reach the table as null, as place_cap shows below.
    s.PlaceCap = QString();
    s.Texts.insert(QStringLiteral("MNN"), QStringLiteral("мнн"));
    EXPECT_EQ(message(s), QString());
    e.Update();
    // The row was created with barcode "1", but the state has no BARCODE text, so saving clears it
    // to null. The cast shows the price with the column's four decimals.
    EXPECT_EQ(Rows(QStringLiteral("select name, mnn, cast(price as varchar(20)), place_cap, barcode from registry_prices where id = :id"), {V(id)}),
              QStringList{QStringLiteral("Лек|мнн|5.0000|null|null")});
    // The dialog's text lengths follow the columns.
    EXPECT_EQ(ProducerReestrColumnLengths(dm()).value(QStringLiteral("NAME_PRODUCER_FULL")), 2000);
}

TEST_F(registers_ProducerReestrWindow, Screenshot)
{
    // Written out in full because Row does not take the name, the form, the producer and the other
    // texts that the picture should show.
    const qint64 a = Id(QStringLiteral(
        "insert into registry_prices (name, form, mnn, barcode, price, name_producer, name_producer_country, reg_date, "
        "reg_number, order_number, date_start, name_source) values ('Аспирин Кардио', 'таблетки 100 мг №28', "
        "'Ацетилсалициловая кислота', '4601234567890', 98.5, 'Байер АГ', 'Германия', '2024-03-15', 'П N015402/01', "
        "'123/20-24', '2024-04-01', 'grls.rosminzdrav.ru/PriceLims.aspx') returning id"));
    (void)a;
    Row(QStringLiteral("4607000000011"), QStringLiteral("2024-02-01"), QStringLiteral("12.75"), S("2024-02-01"));
    std::unique_ptr<tP2RefProducerReestrForm> f(CreateRefForm<tP2RefProducerReestrForm>(nullptr));
    f->show();
    f->resize(1400, 480);
    f->CheckOnlyLastBarcodes->setChecked(false);
    f->ActionRefreshExecute();
    QCoreApplication::processEvents();
    const QString dir = ReestrShotFolder();
    // Saving an image does not create folders, so the path is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(f->grab().save(QDir(dir).filePath(QStringLiteral("registers_producer_reestr.png"))));
}

TEST_F(registers_ProducerReestrWindow, EditDialogShowsThePriceWithTwoDecimalsAndTheDecimalComma)
{
    // The decimal comma comes from these settings, so they are in place before the dialog is
    // built.
    SetProcessFormatSettings(RussianFormatSettings());
    TEditReestrCensForm d;
    // 1234.56 shows that thousands are not separated, and a zero price is shown as an empty field.
    const struct
    {
        Currency Price;
        const char *Shown;
    } cases[] = {{Currency::fromInt(39), "39,00"}, {Currency::fromDouble(12.5), "12,50"}, {Currency::fromDouble(1234.56), "1234,56"},
                 {Currency(), ""}};
    // One dialog serves all the cases, so each state must fully replace the one before. Zero comes
    // last, where a leftover "1234,56" would be noticed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Shown);
        TProducerReestrEditState s;
        s.Price = c.Price;
        d.SetEditState(s);
        EXPECT_EQ(d.EditPrice->text(), QString::fromUtf8(c.Shown));
        // The text must turn back into the same amount: "12,50" into 12.5, and the empty field
        // into zero.
        EXPECT_EQ(d.EditState().Price, c.Price) << "read back as it was shown";
    }
}
