/*
 * Prepares rows that tests of offers and bills share, and gives them two helpers. Before a test
 * body runs, SetUp adds four organisations, keeps their ids in the fields, and replaces the body
 * of the price procedure with fixed answers. Fill then turns short tuples into a new stored offer
 * that uses those ids. Shown reads back what the code under test told or asked the user, and
 * empties the recording so that the next call sees only newer texts.
 */
#pragma once
// Commercial offers and bills on the test database: our storage, two clients, a manager, a
// register of producer prices that knows two barcodes and a GTIN (GET_REGISTRY_PRICE given a
// test body), the recording port and the clock at 2024-03-10.
#include "PriceFixture.h"

#include "CommercialOffer.h"

class OfferTest : public PriceTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the inserts and the procedure change below
        // need the database.
        PriceTest::SetUp();
        Storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека Центр', 1) returning id"));
        Client1 = Id(QStringLiteral("insert into orgs (name) values ('Клиника Здоровье') returning id"));
        Client2 = Id(QStringLiteral("insert into orgs (name) values ('Больница Здоровье Плюс') returning id"));
        Manager = Id(QStringLiteral("insert into orgs (name) values ('Менеджер Иванов') returning id"));
        // Barcodes are tried before the GTIN: barcode 4602 together with GTIN 04600000000017 gives
        // price 50, not 77. An unknown code still returns one row, with price 0 and the other
        // columns null, since suspend runs on either path.
        Exec(QStringLiteral(
            "alter procedure get_registry_price (id_goods bigint, id_producers bigint, barcode varchar(50), "
            "gtin varchar(50), curr_date timestamp, isliveneed smallint) returns (price numeric(18,4), name varchar(500), "
            "form varchar(500), name_producer varchar(500), name_producer_country varchar(250), name_owner varchar(500), "
            "name_owner_country varchar(250), name_packer varchar(500), name_packer_country varchar(250), "
            "name_issuing_control varchar(500), name_issuing_control_country varchar(250), mnn varchar(500), id bigint, "
            "code varchar(100), place_cap integer, reg_date timestamp, reg_number varchar(100), order_number varchar(100), "
            "name_source varchar(250), input_date timestamp, isprimary_pack smallint, id_quelt bigint, date_start date, "
            "date_end date) as begin "
            "price = 0; "
            "if (trim(barcode) = '4601') then begin id = 11; price = 123.45; name = 'Аспирин рег'; form = 'таб. 500мг'; "
            "name_producer = 'Байер'; name_producer_country = 'Германия'; mnn = 'Ацетилсалициловая кислота'; "
            "reg_number = 'П N0001'; end "
            "else if (trim(barcode) = '4602') then begin id = 12; price = 50; name = 'Нурофен'; form = 'капс.'; "
            "name_producer = 'Рекитт'; name_producer_country = 'Великобритания'; mnn = 'Ибупрофен'; "
            "reg_number = 'П N0002'; end "
            "else if (trim(gtin) = '04600000000017') then begin id = 13; price = 77; name = 'Анальгин'; "
            "name_producer = 'Фармстандарт'; name_producer_country = 'Россия'; mnn = 'Метамизол'; end "
            "suspend; end"));
    }

    // A new offer for Client1 with typed lines (name, quantity text, price).
    void Fill(TCommercialOffer &o, const std::vector<std::tuple<QString, QString, double>> &lines)
    {
        o.Open(0);
        o.Header.IDOrgs = Client1;
        o.Header.IDStorage = Storage;
        for (const auto &[name, qnt, price] : lines) {
            TOfferLine &l = o.AppendLine();
            l.NAME = name;
            l.SetQuantityString(qnt);
            l.PRICE = Variant(Currency::fromDouble(price));
            // Stores the line just appended, so this must follow the three assignments and come
            // before the next AppendLine.
            o.Store(o.Current);
        }
    }
    // The texts of the alerts and messages shown so far, then forgotten.
    QStringList Shown()
    {
        QStringList out;
        for (const UiRecord &r : FPort->Records())
            if (r.Call == UiRecord::PrepareHint || r.Call == UiRecord::Message || r.Call == UiRecord::Confirm)
                out << r.Text;
        // Drops records of the other kinds too, even though they were not returned.
        FPort->Clear();
        return out;
    }
    qint64 Storage = 0, Client1 = 0, Client2 = 0, Manager = 0;
};
