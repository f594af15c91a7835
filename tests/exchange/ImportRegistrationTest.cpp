// Registration of the import rows' outside names without dialogs: codes found by the books'
// search procedures, the rest skipped and counted; and the automatic registration creating
// exactly the missing country, producer, goods and certifier once.
#include "ExchangeFixture.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "ImportRegistration.h"

#include <gtest/gtest.h>

namespace {

// Fills an import table from literal rows, runs a registration command on it, and reads back the
// codes left in the rows, the record counts of the books and the alerts. Fill creates the table,
// so it comes before the command. Code looks at the result through the import table, Count through
// the database.
class exchange_registration : public ExchangeTest
{
protected:
    struct Row
    {
        const char *name, *form, *producer, *country, *certifier;
        int nds;
    };
    void Fill(TImportInvoice &imp, std::initializer_list<Row> rows)
    {
        CreateImportDataset(imp.Table);
        for (const Row &r : rows) {
            imp.Table.Append();
            // A null pointer is skipped, so the field stays as Append left it instead of receiving
            // an empty string; this is how a row goes without a form, country or certifier.
            auto put = [&](const char *f, const char *v) {
                if (v)
                    imp.Table.FieldByName(QLatin1String(f))->SetAsString(QString::fromUtf8(v));
            };
            put("NAME", r.name);
            put("Form", r.form);
            put("NAME_PRODUCER", r.producer);
            put("NAME_COUNTRY", r.country);
            put("NAME_CERTIFICATE", r.certifier);
            imp.Table.FieldByName("NDS")->SetAsInteger(r.nds);
            imp.Table.Post();
        }
        imp.Table.First();
    }
    // Moves the table to the given row, counted from 1, and leaves it there. NULL reads as 0, so
    // comparing with 0 accepts both an unset code and a stored zero.
    qint64 Code(TImportInvoice &imp, int row, const char *field)
    {
        imp.Table.SetRecNo(row);
        const Field *f = imp.Table.FieldByName(QLatin1String(field));
        return f->IsNull() ? 0 : f->AsLargeInt();
    }
    // The table name becomes part of the SQL text, since a query parameter cannot stand for a
    // table; pass literals only.
    int Count(const char *table) { return Value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)).toUtf8().constData()).toInt(); }
};

TEST_F(exchange_registration, WithoutDialogFindsOrSkips)
{
    TImportInvoice imp(FDM.get());
    Fill(imp, {{"Аспирин", nullptr, "Байер", "Германия", "РОСТЕСТ", 10}, {"Неведомое", nullptr, "Неизвестный завод", nullptr, nullptr, 10}});
    NRegAllWithoutDialogClick(imp);
    EXPECT_FALSE(imp.FNoDialog);
    EXPECT_EQ(Code(imp, 1, "ID_PRODUCERS"), PR1);
    EXPECT_EQ(Code(imp, 1, "ID_COUNTRIES"), C1);
    EXPECT_EQ(Code(imp, 1, "ID_GOODS"), G1);
    EXPECT_EQ(Code(imp, 1, "ID_CERTIFIERS"), CE1);
    EXPECT_EQ(Code(imp, 2, "ID_PRODUCERS"), 0);
    EXPECT_EQ(Code(imp, 2, "ID_GOODS"), 0);
    // Of the two rows only the second has a producer that is not found, hence the 1 here and in
    // the alert text below.
    EXPECT_EQ(imp.PassProducerC, 1);
    const QStringList alerts = Alerts(mtCustom);
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts[0], "Регистрация|Регистрация производителей завершена (пропущено 1 позиций) ");
}

TEST_F(exchange_registration, NewCodesCreateEachMissingRecordOnce)
{
    // The books are compared by difference, so the test does not depend on how many records the
    // fixture puts there.
    const int countries = Count("countries"), producers = Count("producers"), goods = Count("goods"), certifiers = Count("certifiers");
    TImportInvoice imp(FDM.get());
    Fill(imp, {{"Новое средство", "табл.", "Новый завод", "Франция", "Новый орган", 20}});
    NNewCodesClick(imp);
    EXPECT_EQ(Count("countries"), countries + 1);
    EXPECT_EQ(Count("producers"), producers + 1);
    EXPECT_EQ(Count("goods"), goods + 1);
    EXPECT_EQ(Count("certifiers"), certifiers + 1);
    // Kept for the second run, which has to arrive at this same goods record.
    const qint64 g = Code(imp, 1, "ID_GOODS");
    EXPECT_EQ(Value("select name from goods where id = :id", {g}).toString(), "Новое средство");
    EXPECT_EQ(Value("select nds from goods where id = :id", {g}).toInt(), 20);
    EXPECT_NE(Code(imp, 1, "ID_PRODUCERS"), 0);
    EXPECT_NE(Code(imp, 1, "ID_COUNTRIES"), 0);
    EXPECT_NE(Code(imp, 1, "ID_CERTIFIERS"), 0);
    EXPECT_EQ(Alerts(mtCustom).last(), "Регистрация|Регистрация с автоматическтими добавлениями кодов завершена.");

    // A second run over the same names creates nothing.
    TImportInvoice again(FDM.get());
    Fill(again, {{"Новое средство", "табл.", "Новый завод", "Франция", "Новый орган", 20}});
    NNewCodesClick(again);
    EXPECT_EQ(Count("countries"), countries + 1);
    EXPECT_EQ(Count("producers"), producers + 1);
    EXPECT_EQ(Count("certifiers"), certifiers + 1);
    EXPECT_EQ(Count("goods"), goods + 1);
    EXPECT_EQ(Code(again, 1, "ID_GOODS"), g);
}

} // namespace
