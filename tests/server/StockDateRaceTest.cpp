// The issue date rule across workstations: a receipt moved to a later day while another
// workstation sells from its lot, in two processes at the same moment.
#include "ServerJobs.h"

#include <QRegularExpression>
#include <iostream>
#include <map>

namespace {

const QDate kReceived(2024, 3, 1), kSold(2024, 3, 10), kMoved(2024, 3, 15);

QString iso(const QDate &d) { return d.toString(Qt::ISODate); }

// The engine's own words, which no refusal may show.
bool englishEngineText(const QString &text)
{
    static const QRegularExpression engine(QStringLiteral("deadlock|update conflict|lock conflict|concurrent transaction"),
                                           QRegularExpression::CaseInsensitiveOption);
    return text.contains(engine);
}

} // namespace

// Each round a fresh receipt of 2024-03-01 with one lot; one process sells a unit of the lot on
// 2024-03-10 (through the outgoing saver, the cash desk's save, or a script's SQL), the other
// moves the receipt to 2024-03-15 (through the incoming saver, or by SQL, every other round),
// both told to save at once. Never are the sale and the new date both stored: one of them is
// refused in Russian — the date rule's text (the re-date's naming the sale by its number, the
// cash receipt by its cash-desk number) or the held lot's — never with the engine's English
// text; and one of them is always stored. The rounds per seller come from VEX_DATE_RACE_ROUNDS
// (20 by default: with the lot's lock taken out of the date triggers, a run of 10 rounds missed
// the fault now and then, as the rounds where both sides reach the check together are about a
// third of those a script sells in; 20 rounds caught it in every run measured).
TEST_F(server, AReceiptMovedPastASaleFromItsLotIsNeverStoredBesideIt)
{
    const int rounds = qEnvironmentVariableIsSet("VEX_DATE_RACE_ROUNDS") ? qEnvironmentVariableIntValue("VEX_DATE_RACE_ROUNDS") : 20;
    auto admin = Admin();
    SellStock stock(admin.get());
    auto id = [&](const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQLDB(sql, params, admin.get(), true).toInt64(); };
    const qint64 supplier = id(QStringLiteral("insert into orgs (name) values ('Поставщик') returning id"));
    const qint64 income = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('10', 'Приход', 0, 0) "
                                            "returning id"));
    const qint64 goods = stock.Goods(QStringLiteral("Аспирин"));
    const char *kinds[] = {"out", "cash", "sql"};
    // Receipt and lot of every round, made before the rounds start.
    std::map<std::pair<int, int>, std::pair<qint64, qint64>> made;
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < rounds; ++r) {
            const qint64 receipt = id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, "
                                                     "id_doc_reasons, doc_status) values (:n, :d, :s, :o, :r, 1) returning id"),
                                      {Variant(1000 + k * rounds + r), Variant(iso(kReceived)), Variant(stock.Storage),
                                       Variant(supplier), Variant(income)});
            const qint64 lot = id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, "
                                                 "price, price_out, nds, nds_out) values (:i, :g, 5, 1, 10, 12, 10, 10) returning id"),
                                  {Variant(receipt), Variant(goods)});
            made[{k, r}] = {receipt, lot};
        }
    stock.WorkOffQueue();
    std::unique_ptr<Job> redaters[] = {Run({QStringLiteral("redate"), QStringLiteral("saver")}),
                                       Run({QStringLiteral("redate"), QStringLiteral("sql")})};
    std::map<QString, int> outcomes;
    for (int k = 0; k < 3; ++k) {
        auto seller = Run({QStringLiteral("sell"), QString::fromLatin1(kinds[k])});
        for (int r = 0; r < rounds; ++r) {
            SCOPED_TRACE(::testing::Message() << kinds[k] << " #" << r);
            const auto [receipt, lot] = made[{k, r}];
            Job &redater = *redaters[r % 2];
            const int number = 500 + r;
            seller->Send(QStringLiteral("%1 1 %2 %3").arg(lot).arg(iso(kSold)).arg(number));
            redater.Send(QStringLiteral("%1 %2").arg(receipt).arg(iso(kMoved)));
            ASSERT_EQ(seller->Line(), QStringLiteral("READY")) << seller->Errors().toStdString();
            ASSERT_EQ(redater.Line(), QStringLiteral("READY")) << redater.Errors().toStdString();
            // Who is told first changes from round to round.
            if (r % 4 < 2) {
                seller->Tell();
                redater.Tell();
            } else {
                redater.Tell();
                seller->Tell();
            }
            const QString sale = seller->Line(), move = redater.Line();
            const bool sold = stock.Value("select count(*) from out_invoices_rows where id_in_invoices_rows = :l", {Variant(lot)}) > 0;
            const bool moved = uib::UIBQueryValueDB(QStringLiteral("select date_doc from in_invoices where id = :i"), {Variant(receipt)},
                                                    admin.get())
                                   .toDateTime()
                               == dt::EncodeDate(kMoved.year(), kMoved.month(), kMoved.day());
            EXPECT_FALSE(sold && moved) << "a sale stored beside its receipt moved past it: " << sale.toStdString() << " / "
                                        << move.toStdString();
            EXPECT_TRUE(sold || moved) << "both refused: " << sale.toStdString() << " / " << move.toStdString();
            EXPECT_EQ(sold, sale.startsWith(QLatin1String("SAVED"))) << sale.toStdString();
            EXPECT_EQ(moved, move == QLatin1String("SAVED")) << move.toStdString();
            for (const QString &said : {sale, move})
                if (said.startsWith(QLatin1String("REFUSED"))) {
                    EXPECT_FALSE(englishEngineText(said)) << said.toStdString();
                    EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral("[А-Яа-я]")))) << said.toStdString();
                }
            if (move.contains(QLatin1String("позже даты расхода"))) {
                // The sale named: a cash receipt by its cash-desk number, the others by theirs.
                const QString which = k == 1 ? QStringLiteral("чек № %1").arg(number)
                                      : k == 2 ? QStringLiteral("документ № %1").arg(number)
                                               : QStringLiteral("документ № ");
                EXPECT_TRUE(move.contains(QStringLiteral("(") + which)) << move.toStdString();
                EXPECT_TRUE(move.contains(QStringLiteral(" от 10.03.2024). "))) << move.toStdString();
            }
            // How the other was refused: by the rule, or as held while the first was writing.
            const QString refusal = (sold ? move : sale).contains(QStringLiteral("сейчас изменя")) ? QStringLiteral(", held")
                                                                                                  : QStringLiteral(", rule");
            const QString key = QString::fromLatin1(kinds[k]) + (r % 2 ? QStringLiteral("/sql: ") : QStringLiteral("/saver: "))
                                + (sold ? QStringLiteral("sold") : moved ? QStringLiteral("moved") : QStringLiteral("neither")) + refusal;
            ++outcomes[key];
        }
        seller->Send(QString());
        EXPECT_EQ(seller->Finish(), 0) << seller->Errors().toStdString();
    }
    for (auto &j : redaters) {
        j->Send(QString());
        EXPECT_EQ(j->Finish(), 0) << j->Errors().toStdString();
    }
    for (const auto &[key, n] : outcomes)
        std::cout << "  " << key.toStdString() << " " << n << "\n";
    // No issue of the whole database before its lot's receipt.
    EXPECT_EQ(stock.Value("select count(*) from out_invoices_rows o join out_invoices h on h.id = o.id_out_invoices "
                          "join in_invoices_rows r on r.id = o.id_in_invoices_rows join in_invoices i on i.id = r.id_in_invoices "
                          "where h.date_doc < i.date_doc"),
              0);
}
