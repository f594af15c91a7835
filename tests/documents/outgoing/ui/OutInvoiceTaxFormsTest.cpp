// A wholesaler's outgoing invoice, saved through its window, printed from the window's print menu
// through the shipped layouts of the invoice-factura, the goods invoice and the bill, and read
// back with pdftotext as the buyer's accountant reads the paper: every line of the forms with
// the parties' addresses, INN/KPP and bank details, the units, countries and the customs
// declaration of each row, the VAT by rate, the totals worked out here from the rows, the amount
// in words with its kopecks; and nothing a layout names without a value (no field or variable
// name, no "True"/"False", no caption left without its value). With VEX_SCREENSHOT_DIR set the
// first page of each form is drawn there.
#include "OutInvoiceWindowFixture.h"

#include "FormatSettings.h"
#include "InInvoicePrintUnit.h"
#include "LayoutHandOver.h"
#include "NewPrihOrdUnit.h"
#include "OutInvoicePrintUnit.h"
#include "OutInvoiceUnit.h"
#include "RepoManager.h"
#include "ShippedLayoutPrinting.h"

#include <QAction>
#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A sum as the forms print it: "6 140,91".
QString taxFormMoney(qint64 kopecks)
{
    // The sum is split by integer division, so no floating point touches the text: 614091 gives
    // "6140" here and 91 for the tail. The split expects a non-negative sum, since the remainder
    // of a negative one carries its own minus sign.
    QString digits = QString::number(kopecks / 100);
    // Spaces go in from the right. An insertion shifts only the digits behind it, so the smaller
    // positions still to come stay valid: "6140" has size 4, i starts at 1 and gives "6 140".
    // Three digits or fewer start at zero or below and get no space.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    // The kopecks are padded to two digits with zeros, so 5 prints as "05" and a whole sum ends in
    // ",00".
    return digits + QLatin1Char(',') + QStringLiteral("%1").arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}

// The names a layout reads: its fields and the variables of its expressions.
QSet<QString> taxFormLayoutNames(const QString &group)
{
    // The names come from the layout's own ini file in the source tree, so a field added to a
    // layout is covered without touching the test.
    QFile f(vex::test::SourceDir(u"/src/printing/layouts/") + group + QStringLiteral("[Основной].ini"));
    QSet<QString> names;
    // A file that cannot be opened gives an empty set, and the caller then has no name to look for
    // on the page.
    if (!f.open(QIODevice::ReadOnly))
        return names;
    // MultilineOption lets ^ match at the start of each line; without it only a Field= at the very
    // start of the file would be found.
    static const QRegularExpression field(QStringLiteral(R"(^Field=(\w+))"), QRegularExpression::MultilineOption);
    // A variable is either VAR with any word characters after it, or a run of at least three Latin
    // capitals and underscores. A name with digits is therefore picked up only in the VAR form.
    static const QRegularExpression var(QStringLiteral(R"(\b(VAR\w+|[A-Z][A-Z_]{2,})\b)"));
    const QString text = QString::fromUtf8(f.readAll());
    // Names are stored in upper case, because the caller compares them with words in capitals
    // found on the page.
    for (auto m = field.globalMatch(text); m.hasNext();)
        names.insert(m.next().captured(1).toUpper());
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(u"EXPRESSION="))
            continue;
        // 11 is the length of "EXPRESSION=", so only the expression itself remains.
        QString expr = line.mid(11);
        // Quoted literals are cut out first: a word in capitals inside them is text meant to be
        // printed, and taking it for a variable would make its proper appearance on the page a
        // failure.
        expr.remove(QRegularExpression(QStringLiteral("'[^']*'")));
        for (auto m = var.globalMatch(expr); m.hasNext();)
            names.insert(m.next().captured(1).toUpper());
    }
    return names;
}

} // namespace

// Fixture with a seller that is also a storage, a buyer, and three lots of goods at two VAT rates.
// Rows keeps, in kopecks, what each line of the invoice must come to; the tests work out their
// expected texts from it instead of asking the program for its own sums.
class outgoing_TaxForms : public OutInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, as the statements below run through its database helpers.
        OutInvoiceWindowTest::SetUp();
        // The expected texts have a decimal comma, spaced thousands and day-first dates, so the
        // process must not depend on the locale of the machine running the tests.
        SetProcessFormatSettings(RussianFormatSettings());
        // The bank is inserted before the account, which refers to it by id. Its BIK and
        // correspondent account are expected again, digit for digit, on the goods invoice and the
        // bill.
        const qint64 bank = Id("insert into banks (name, bik, corr_account) values ('ПАО Сбербанк', '044525225', "
                               "'30101810400000000225') returning id");
        Seller = Id("insert into orgs (name, is_storage, inn, kpp, address, name_director) values ('ООО Фарм-Опт', 1, "
                    "'7701234567', '770101001', '123456, г. Москва, ул. Складская, д. 1', 'Иванов И. И.') returning id");
        // The organisation and its account refer to each other, so it takes three steps: insert
        // the organisation, insert the account with its id, then set that account as the default
        // one.
        const qint64 sa = Id("insert into orgs_accounts (id_orgs, account, id_banks) values (:o, '40702810938000012345', :b) "
                             "returning id",
                             {Seller, bank});
        Exec("update orgs set id_account_default = :a where id = :o", {sa, Seller});
        Buyer = Id("insert into orgs (name, inn, kpp, address) values ('ООО Аптека Здоровье', '6901234567', '690101001', "
                   "'170000, г. Тверь, ул. Советская, д. 5') returning id");
        const qint64 buyerBank = Id("insert into banks (name, bik, corr_account) values ('АО Банк Тверь', '042809679', "
                                    "'30101810900000000679') returning id");
        const qint64 ba = Id("insert into orgs_accounts (id_orgs, account, id_banks) values (:o, '40702810100000000777', :b) "
                             "returning id",
                             {Buyer, buyerBank});
        Exec("update orgs set id_account_default = :a where id = :o", {ba, Buyer});
        // The goods below name their unit by the short name 'уп', while the factura must also show
        // the code 778, which is stored only in this table.
        Exec("insert into units (name, code, smallname) values ('Упаковка', '778', 'уп')");
        // The country reaches a printed row in steps: country to producer here, then producer to
        // the lot's card below. The factura expects both its code 643 and its name.
        const qint64 russia = Id("insert into countries (name, code, code_iso_num) values ('РОССИЯ', 'RU', '643') returning id");
        const qint64 producer = Id("insert into producers (name, id_countries) values ('Фармстандарт', :c) returning id", {russia});
        const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                             "values (5, '2024-03-01', :s, :r, 1) returning id",
                             {Seller, R01});
        struct Goods
        {
            // The price is in roubles with VAT included, and the quantity is what the outgoing
            // invoice sells.
            const char *code, *name;
            int nds;
            double price;
            qint64 quantity;
            bool marked;
        };
        // The sums are 110 x 30 = 3300, 240 x 10 = 2400 and 295 x 4 = 1180, together 6880 roubles.
        // The amount in words and the receipt order's sums are fixed texts in the tests, so a
        // change of price, quantity or rate here means changing them too.
        const Goods goods[] = {{"W1", "Анальгин таб. 500 мг №10", 10, 110, 30, false},
                               {"W2", "Шприц 5 мл", 20, 240, 10, false},
                               {"W3", "Ингалятор компрессорный", 20, 295, 4, true}};
        for (const Goods &g : goods) {
            const qint64 id = Id("insert into goods (code, name, nds, units) values (:c, :n, :v, 'уп') returning id",
                                 {QString::fromLatin1(g.code), QString::fromUtf8(g.name), g.nds});
            // The returned id is that of a row in in_invoices_rows; the update below uses it to
            // reach the card of the lot.
            const qint64 lot = Lot(in, id, 100, g.price / 2, g.price, g.nds);
            // Only the marked goods get a customs declaration; the other two go in with an empty
            // one, so the factura is tested both with a number and with a dash in that column.
            Exec("update cards set id_producers = :p, customs_declaration = :d, ismarking = :m "
                 "where id = (select id_cards from in_invoices_rows where id = :r)",
                 {producer, g.marked ? QStringLiteral("10130010/150124/0012345") : QString(), g.marked ? 1 : 0, lot});
            // The unit price is rounded to kopecks before it is multiplied, so Gross divides by
            // Quantity without a remainder: 295 gives 29500, times 4 is 118000. The unit prices
            // worked out later rely on this.
            Rows.push_back({lot, g.nds, qint64(std::llround(g.price * 100)) * g.quantity, g.quantity, QString::fromUtf8(g.name)});
        }
        // The balances are set once for the whole incoming invoice, after its last lot has been
        // added.
        FDM->Stock().SetGoodsBalances(in, true);
    }

    // The invoice of the three rows saved through its window; the window stays open.
    TOutInvoiceForm *SavedInvoice()
    {
        auto *f = new TOutInvoiceForm;
        f->show();
        // Storage, reason and buyer are given to the window before ActionNew opens the document.
        f->SetIDStorage(Seller);
        f->Document().NoDialog = true;
        f->Document().IDDocReason = R01;
        f->SetIDORG(Buyer);
        f->findChild<QAction *>(QStringLiteral("ActionNew"))->trigger();
        // EXPECT is used here because a fatal ASSERT needs a function returning void; the tests
        // assert IsOpened again on the returned window before going on.
        EXPECT_TRUE(f->IsOpened());
        OutInvoiceDocument &d = f->Document();
        // The two numbers differ on purpose of the check: the goods invoice must print 27 and the
        // factura 31, so a form that took the wrong one fails.
        d.NumberDoc = QStringLiteral("27");
        d.NumberFact = QStringLiteral("31");
        // The price goes back from kopecks to roubles: 330000 / 30 = 11000, passed as 110.00. The
        // integer division is exact because of how Gross was built.
        for (const Row &r : Rows)
            d.AddRow(r.Lot, RationalInit(r.Quantity), Currency::fromDouble(double(r.Gross / r.Quantity) / 100), false);
        f->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
        // The save is checked from both sides: the document no longer counts as changed, and the
        // database holds the three rows under its id.
        EXPECT_FALSE(d.DocIsChanged()) << "saved";
        EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :id", {d.ActiveID()}).toInt(), 3);
        return f;
    }

    // One expected line of the invoice, kept apart from the program's own row data.
    struct Row
    {
        qint64 Lot;
        int Rate;
        qint64 Gross, Quantity; // kopecks with VAT; units
        QString Name;
        // VAT is taken out of a sum that already includes it, hence the division by 100 + Rate,
        // and is rounded to the kopeck for each row: 118000 at 20 % gives 118000 x 20 / 120 =
        // 19666.67, so 19667.
        qint64 Vat() const { return qint64(std::llround(double(Gross) * Rate / (100 + Rate))); }
    };
    // Filled in the order of the goods table, which is also the order in which SavedInvoice adds
    // the rows.
    std::vector<Row> Rows;
    qint64 Seller = 0, Buyer = 0;
};

// The three forms printed from the print menu: "Накладная" (F5), "Счет-фактура" and the bill
// from "Другие формы...".
TEST_F(outgoing_TaxForms, TheInvoiceFacturaGoodsInvoiceAndBillHoldEveryLineWithItsValue)
{
    TOutInvoiceForm *form = SavedInvoice();
    ASSERT_TRUE(form->IsOpened());
    TOutInvoicePrinting *printing = InstallOutInvoicePrinting(form);
    // Stands in for the user at the dialogs of the print menu. The form-choosing dialog is
    // accepted with the bill alone ticked; another kind of dialog is rejected.
    printing->ExecDialog = [](QDialog &d) {
        auto *choose = qobject_cast<TGetNaklRepoForm *>(&d);
        if (!choose)
            return int(QDialog::Rejected);
        // All boxes are cleared first, so the dialog's initial ticks cannot add forms to the one
        // under test.
        choose->SetAll(false);
        choose->Box("CheckShet")->setChecked(true);
        return int(QDialog::Accepted);
    };
    ShippedLayoutPrinting shipped({QStringLiteral("Счет-фактура[Основной]"), QStringLiteral("Расходная накладная[Основной]"),
                                   QStringLiteral("Счет[Основной]")});
    ASSERT_TRUE(shipped.Ready);

    // The total VAT is the sum of the rows' rounded VAT, not VAT worked out from the total: 30000
    // + 40000 + 19667 = 89667 kopecks.
    qint64 gross = 0, vat = 0;
    qint64 byRate[2][2] = {}; // 10 %, 20 %: VAT, gross
    for (const Row &r : Rows) {
        gross += r.Gross;
        vat += r.Vat();
        // A rate other than 10 falls into the second slot, so goods at a third rate would need a
        // slot of their own.
        byRate[r.Rate == 10 ? 0 : 1][0] += r.Vat();
        byRate[r.Rate == 10 ? 0 : 1][1] += r.Gross;
    }
    const QString total = taxFormMoney(gross), totalVat = taxFormMoney(vat), totalNet = taxFormMoney(gross - vat);
    const QString words = QStringLiteral("Шесть тысяч восемьсот восемьдесят рублей 00 копеек");
    // The amount in words above is a fixed text; this stops the test at once if the fixture's rows
    // no longer add up to it.
    ASSERT_EQ(total, QStringLiteral("6 880,00")) << "the fixture's rows";
    // With these rows the line reads 300,00 and 3 300,00 for 10 %, then 596,67 and 3 580,00 for 20
    // %. The "%:" after a rate is left alone by arg, as no digit follows the percent sign.
    const QString rates = QStringLiteral("НДС 10 %: %1, сумма с НДС %2; НДС 20 %: %3, сумма с НДС %4")
                              .arg(taxFormMoney(byRate[0][0]), taxFormMoney(byRate[0][1]), taxFormMoney(byRate[1][0]), taxFormMoney(byRate[1][1]));
    const QString sellerLine = QStringLiteral("ООО Фарм-Опт"), sellerAddress = QStringLiteral("123456, г. Москва, ул. Складская, д. 1");
    const QString buyerAddress = QStringLiteral("170000, г. Тверь, ул. Советская, д. 5");

    // One form to print: the menu action that starts it, the group it must print through, and what
    // its page must hold.
    struct Case
    {
        const char *action, *group;
        // a caption and the value that must follow it on its line
        std::vector<std::pair<QString, QString>> lines;
        // a row's columns, in order, on the row's line
        std::function<QStringList(const Row &)> columns;
        // The caption together with the first total finds the totals line; all the totals must
        // then stand on it side by side.
        QString totalsCaption;
        QStringList totals;
    };
    const Case cases[] = {
        {"NFactura", "Счет-фактура",
         {{QStringLiteral("Счет-фактура №"), QStringLiteral("31 от 10.03.2024")},
          {QStringLiteral("Исправление №"), QStringLiteral("— от —")},
          {QStringLiteral("Продавец:"), sellerLine},
          {QStringLiteral("Адрес:"), sellerAddress},
          {QStringLiteral("ИНН/КПП продавца:"), QStringLiteral("7701234567/770101001")},
          {QStringLiteral("Грузоотправитель и его адрес:"), QStringLiteral("он же")},
          {QStringLiteral("Грузополучатель и его адрес:"), QStringLiteral("ООО Аптека Здоровье, ") + buyerAddress},
          {QStringLiteral("К платежно-расчетному документу"), QStringLiteral("—")},
          {QStringLiteral("Документ об отгрузке"), QStringLiteral("№ 27 от 10.03.2024")},
          {QStringLiteral("Покупатель:"), QStringLiteral("ООО Аптека Здоровье")},
          {QStringLiteral("ИНН/КПП покупателя:"), QStringLiteral("6901234567/690101001")},
          {QStringLiteral("Валюта: наименование, код:"), QStringLiteral("Российский рубль, 643")},
          {QStringLiteral("Руководитель организации или иное уполномоченное лицо:"), QStringLiteral("Иванов И. И.")},
          {QStringLiteral("Главный бухгалтер или иное уполномоченное лицо:"), QStringLiteral("____")},
          {QStringLiteral("Индивидуальный предприниматель:"), QStringLiteral("____")}},
         [](const Row &r) {
             // Net is gross less the rounded VAT, so the three sums of a line agree to the kopeck:
             // 118000 - 19667 = 98333.
             const qint64 net = r.Gross - r.Vat();
             // The order matters, as the columns are searched from left to right. The price
             // without VAT comes from the gross unit price and is rounded once: 118000 / 4 x 100 /
             // 120 = 24583.33, printed as 245,83.
             QStringList c = {QStringLiteral("—"), QStringLiteral("778"), QStringLiteral("уп"), QString::number(r.Quantity),
                              taxFormMoney(qint64(std::llround(double(r.Gross) / r.Quantity * 100 / (100 + r.Rate)))), taxFormMoney(net),
                              QStringLiteral("без акциза"), QString::number(r.Rate) + QLatin1Char('%'), taxFormMoney(r.Vat()), taxFormMoney(r.Gross),
                              QStringLiteral("643"), QStringLiteral("РОССИЯ")};
             // The inhaler is the one row with a declaration in the fixture; the others must show
             // a dash, not an empty cell.
             c << (r.Name.startsWith(u"Ингалятор") ? QStringLiteral("10130010/150124/0012345") : QStringLiteral("—"));
             return c;
         },
         QStringLiteral("Всего к оплате:"), {totalNet, totalVat, total}},
        {"ActionPrintNaklad", "Расходная накладная",
         {{QStringLiteral("Расходная накладная №"), QStringLiteral("27 от 10.03.2024")},
          {QStringLiteral("Поставщик:"), sellerLine + QStringLiteral(", ИНН/КПП 7701234567/770101001")},
          {QStringLiteral("Адрес поставщика:"), sellerAddress},
          {QStringLiteral("Счет поставщика:"), QStringLiteral("р/с 40702810938000012345 в ПАО Сбербанк, БИК 044525225, к/с 30101810400000000225")},
          {QStringLiteral("Покупатель:"), QStringLiteral("ООО Аптека Здоровье, ИНН/КПП 6901234567/690101001")},
          {QStringLiteral("Адрес покупателя:"), buyerAddress},
          {QStringLiteral("Счет покупателя:"), QStringLiteral("р/с 40702810100000000777 в АО Банк Тверь, БИК 042809679")},
          {QStringLiteral("Грузополучатель:"), QStringLiteral("ООО Аптека Здоровье, ") + buyerAddress},
          {QStringLiteral("Плательщик:"), QStringLiteral("ООО Аптека Здоровье")},
          {QStringLiteral("Основание:"), QStringLiteral("Продажа")},
          {QStringLiteral("В том числе по ставкам:"), rates},
          {QStringLiteral("Всего НДС:"), totalVat + QStringLiteral(", всего с НДС: ") + total},
          {QStringLiteral("Сумма прописью:"), words},
          {QStringLiteral("Отпустил:"), QStringLiteral("____")},
          {QStringLiteral("Получил:"), QStringLiteral("____")}},
         [](const Row &r) {
             // Unlike the factura, this form shows the unit price with VAT, for example 330000 /
             // 30 = 11000, printed as 110,00.
             return QStringList{QStringLiteral("уп"), QString::number(r.Quantity), taxFormMoney(r.Gross / r.Quantity),
                                QString::number(r.Rate) + QLatin1Char('%'), taxFormMoney(r.Vat()), taxFormMoney(r.Gross)};
         },
         QStringLiteral("Итого:"), {totalVat, total}},
        {"ActionPrintOther", "Счет",
         {{QStringLiteral("Счет на оплату №"), QStringLiteral("27 от 10.03.2024")},
          {QStringLiteral("Получатель:"), sellerLine + QStringLiteral(", ИНН 7701234567, КПП 770101001")},
          {QStringLiteral("Банк получателя:"), QStringLiteral("ПАО Сбербанк, БИК 044525225")},
          {QStringLiteral("Сч. №"), QStringLiteral("40702810938000012345, к/с 30101810400000000225")},
          {QStringLiteral("Поставщик:"), sellerLine + QStringLiteral(", ") + sellerAddress},
          {QStringLiteral("Покупатель:"), QStringLiteral("ООО Аптека Здоровье, ИНН/КПП 6901234567/690101001, ") + buyerAddress},
          {QStringLiteral("Назначение платежа:"), QStringLiteral("Оплата по счету № 27 от 10.03.2024, в т.ч. НДС ") + totalVat},
          {QStringLiteral("В том числе по ставкам:"), rates},
          {QStringLiteral("Всего к оплате:"), total + QStringLiteral(", в т.ч. НДС ") + totalVat},
          {QStringLiteral("Сумма прописью:"), words},
          {QStringLiteral("Руководитель:"), QStringLiteral("____________________ Иванов И. И.")}},
         [](const Row &r) {
             return QStringList{QStringLiteral("уп"), QString::number(r.Quantity), taxFormMoney(r.Gross / r.Quantity),
                                QString::number(r.Rate) + QLatin1Char('%'), taxFormMoney(r.Vat()), taxFormMoney(r.Gross)};
         },
         QStringLiteral("Итого:"), {totalVat, total}},
    };
    // Matches Latin letters only, so Russian words in capitals on the page are not candidates.
    static const QRegularExpression upperName(QStringLiteral(R"(\b[A-Z_]{3,}\b)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        QAction *action = form->findChild<QAction *>(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        // The same printing object serves all three forms, so the group is checked before its page
        // is read; a wrong group ends the test here.
        ASSERT_EQ(shipped.Group, QString::fromUtf8(c.group));
        QString page = shipped.LayoutText();
        // Non-breaking spaces become plain ones, because the expected sums and captions are
        // written with plain spaces.
        page.replace(QChar(0x00A0), QLatin1Char(' '));
        const QStringList lines = page.split(QLatin1Char('\n'));
        // Gives the first line holding the text, with runs of spaces collapsed so that column gaps
        // do not matter, or an empty string when there is none.
        auto lineOf = [&](const QString &holding) {
            for (const QString &l : lines)
                if (l.simplified().contains(holding))
                    return l.simplified();
            return QString();
        };
        for (const auto &[caption, value] : c.lines) {
            const QString line = lineOf(caption);
            // The value is looked for only behind the caption, so the same text standing before it
            // does not count. A missing caption gives -1 and fails the check below.
            const qsizetype at = line.indexOf(caption);
            EXPECT_TRUE(at >= 0 && line.indexOf(value, at + caption.size()) >= 0)
                << caption.toStdString() << " then " << value.toStdString() << " in: " << line.toStdString();
        }
        // each row's line holds its columns in order
        for (const Row &r : Rows) {
            // The first 12 characters are enough to tell the goods apart, and they still find the
            // row if the layout breaks a long name further on.
            const QString line = lineOf(r.Name.left(12));
            qsizetype at = line.indexOf(r.Name.left(12));
            ASSERT_GE(at, 0) << r.Name.toStdString() << "\n" << page.toStdString();
            for (const QString &column : c.columns(r)) {
                // The search resumes behind the previous column, so equal texts are matched one by
                // one. A missing column leaves the position where it was, and the remaining ones
                // are still checked and reported.
                const qsizetype next = line.indexOf(column, at);
                EXPECT_GE(next, 0) << r.Name.toStdString() << ": " << column.toStdString() << " after " << at << " in: " << line.toStdString();
                if (next >= 0)
                    at = next + column.size();
            }
        }
        // The caption alone is not enough to pick the line, so the first total is added: the
        // factura's is found by "Всего к оплате: 5 983,33".
        const QString totals = lineOf(c.totalsCaption + QLatin1Char(' ') + c.totals.front());
        EXPECT_FALSE(totals.isEmpty()) << c.totalsCaption.toStdString() << " " << c.totals.join(u' ').toStdString() << "\n"
                                       << page.toStdString();
        EXPECT_TRUE(totals.contains(c.totals.join(QLatin1Char(' ')))) << totals.toStdString();
        // nothing printed that the layout names, no Boolean, no zero date
        const QSet<QString> names = taxFormLayoutNames(QString::fromUtf8(c.group));
        // A word in capitals fails only if the layout itself uses it as a name; that would mean
        // the name was printed in place of its value.
        for (auto m = upperName.globalMatch(page); m.hasNext();) {
            const QString word = m.next().captured(0);
            EXPECT_FALSE(names.contains(word)) << word.toStdString() << " printed in:\n" << page.toStdString();
        }
        // 30.12.1899 is day zero of Delphi-style dates, the text an unset date turns into when
        // printed.
        for (const char *never : {"True", "False", "30.12.1899"})
            EXPECT_FALSE(page.contains(QString::fromLatin1(never))) << never;

        if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR")) {
            const QString name = QString::fromUtf8(c.group) == u"Счет-фактура" ? QStringLiteral("out_invoice_factura")
                                 : QString::fromUtf8(c.group) == u"Счет"       ? QStringLiteral("out_invoice_bill")
                                                                               : QStringLiteral("out_invoice_goods_invoice");
            QProcess p;
            // Draws page one at 80 dpi; with -singlefile the picture is named exactly as given
            // plus .png, without a page number.
            p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                                                 QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                                 shipped.PdfPath(), qEnvironmentVariable("VEX_SCREENSHOT_DIR") + QLatin1Char('/') + name});
            p.waitForFinished(30000);
            EXPECT_EQ(p.exitCode(), 0);
        }
    }
    form->Document().NoDialog = true;
    form->close();
}

// Every shipped form of the window's print menu and of "Другие формы...", printed from the
// invoice: each prints only the fields and variables the window handed its report manager, and
// totals only numeric columns.
TEST_F(outgoing_TaxForms, EveryFormOfThePrintMenuPrintsOnlyWhatTheWindowHandsOver)
{
    TOutInvoiceForm *form = SavedInvoice();
    ASSERT_TRUE(form->IsOpened());
    TOutInvoicePrinting *printing = InstallOutInvoicePrinting(form);
    // Shared with the dialog handler by reference: the loop sets it before each trigger. It stays
    // null for the forms printed straight from the menu.
    const char *box = nullptr;
    printing->ExecDialog = [&box](QDialog &d) {
        if (auto *choose = qobject_cast<TGetNaklRepoForm *>(&d)) {
            choose->SetAll(false);
            choose->Box(box)->setChecked(true);
            return int(QDialog::Accepted);
        }
        // The receipt order asks for its number in a dialog of its own; the one typed here is
        // expected on the printed order at the end.
        if (auto *order = qobject_cast<TNewPrihOrdForm *>(&d)) {
            order->EditNomer->setText(QStringLiteral("ПКО-5"));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    // The receipt order must stay last, since the checks after the loop read the text of the last
    // form printed.
    const struct
    {
        const char *action, *box, *layout;
        bool order; // the receipt order's own manager
    } cases[] = {
        {"ActionPrintNaklad", nullptr, "Расходная накладная", false},
        {"NFactura", nullptr, "Счет-фактура", false},
        {"ActionPrintOther", "CheckNakl2", "Расходная накладнаяVar2", false},
        {"ActionPrintOther", "CheckProtocol", "Протокол согласования цен", false},
        {"ActionPrintOther", "CheckReestr", "Реестр цен", false},
        {"ActionPrintOther", "CheckRegister", "Лист регистрации", false},
        {"ActionPrintOther", "CheckShet", "Счет", false},
        {"ActionPrintOther", "CheckPril", "Приложение", false},
        {"ActionPrintOther", "CheckNaklCheck", "Товарный чек", false},
        {"ActionPrintOther", "CheckPrihOrd", "Приходный ордер", true},
    };
    // The list is gathered before the loop because the printing object takes all its layouts when
    // it is created.
    QStringList layouts;
    for (const auto &c : cases)
        layouts << QString::fromUtf8(c.layout) + QStringLiteral("[Основной]");
    ShippedLayoutPrinting shipped(layouts);
    ASSERT_TRUE(shipped.Ready);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        box = c.box;
        // The results of the previous form are wiped before the trigger; otherwise a form that
        // printed nothing could pass on what the one before it left behind.
        shipped.Group.clear();
        shipped.Offered.clear();
        shipped.ForgetHandOver();
        form->findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
        EXPECT_EQ(shipped.Offered, QStringList{QStringLiteral("Основной")}) << "printed from the shipped layout";
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "");
        // (the receipt order through its own manager)
        TRepoManager *m = c.order ? printing->RepoManager1 : printing->RepoManager;
        // After printing, the layout is also compared with the data set and the manager it was
        // printed from, so the manager has to be the one that served this form.
        EXPECT_EQ(LayoutHandOver::Faults(QString::fromUtf8(c.layout) + QStringLiteral("[Основной]"), m->DataSet(), *m).join(u", ").toStdString(), "");
    }
    // The receipt order carries its own number, the payer, the reason and the sum.
    const QString order = shipped.Text();
    // The sum is expected without kopecks, while the VAT has them: 300 + 400 + 196,67 = 896,67.
    for (const QString &s : {QStringLiteral("Приходный кассовый ордер № ПКО-5 от 10.03.2024"), QStringLiteral("Организация: ООО Фарм-Опт"),
                             QStringLiteral("Принято от: ООО Аптека Здоровье"), QStringLiteral("Основание: Накладная N 27 от 10.03.2024"),
                             QStringLiteral("Сумма: 6880"), QStringLiteral("В том числе НДС: 896,67")})
        EXPECT_TRUE(order.contains(s)) << s.toStdString() << " in: " << order.toStdString();
    form->Document().NoDialog = true;
    form->close();
}
