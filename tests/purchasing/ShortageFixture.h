#pragma once
// The shortage list's fixture over the summary price list's: a list in a temporary data
// folder, files of the sibling program written as it writes them, and helpers that read the
// alerts and waits shown.
#include "MultiPriceFixture.h"

#include "ShortageList.h"

class ShortageTest : public MultiPriceTest
{
protected:
    void SetUp() override
    {
        MultiPriceTest::SetUp();
        List = std::make_unique<TShortageList>(dm()->GetDB());
        List->DataFolder = FDir.filePath(QStringLiteral("data"));
    }
    void TearDown() override
    {
        List.reset();
        MultiPriceTest::TearDown();
    }
    // One line of a sibling file: nn, name, kol, cena (and producer / abc when the file has them).
    struct SiblingRow
    {
        QString nn, name;
        Variant kol;
        double cena = 0;
        QString producer, abc;
    };
    // A sibling shortage file; withOptional adds the fields producer and abc; kolAsText makes
    // kol a text field (as some versions write it).
    QString SiblingFile(const QString &name, const std::vector<SiblingRow> &rows, bool withOptional = true,
                        bool kolAsText = false)
    {
        FieldDefs defs;
        defs.Add(QStringLiteral("nn"), ftString, 30);
        defs.Add(QStringLiteral("name"), ftString, 250);
        defs.Add(QStringLiteral("ostat"), ftFloat);
        defs.Add(QStringLiteral("kol"), kolAsText ? ftString : ftFloat, kolAsText ? 20 : 0);
        defs.Add(QStringLiteral("speed"), ftFloat);
        defs.Add(QStringLiteral("cena"), ftFloat);
        defs.Add(QStringLiteral("minkol"), ftFloat);
        defs.Add(QStringLiteral("NDS"), ftSmallint);
        defs.Add(QStringLiteral("ostatdays"), ftInteger);
        defs.Add(QStringLiteral("prodkol"), ftInteger);
        defs.Add(QStringLiteral("potrebdays"), ftInteger);
        if (withOptional) {
            defs.Add(QStringLiteral("producer"), ftString, 30);
            defs.Add(QStringLiteral("abc"), ftString, 5);
        }
        std::vector<std::vector<Variant>> data;
        for (const SiblingRow &r : rows) {
            std::vector<Variant> v{r.nn, r.name, 1.0, r.kol, 0.5, r.cena, 2.0, 10, 3, 4, 5};
            if (withOptional) {
                v.push_back(r.producer.isEmpty() ? Variant::null() : Variant(r.producer));
                v.push_back(r.abc.isEmpty() ? Variant::null() : Variant(r.abc));
            }
            data.push_back(std::move(v));
        }
        MemDataSet ds;
        ds.AssignData(defs, std::move(data));
        const QString p = FDir.filePath(name);
        ds.SaveToFile(p, PacketFormat::Binary);
        return p;
    }
    // A line appended to the open list and posted.
    void Line(const QString &name, double demand, int preq, double price, qint64 idGoods = 0)
    {
        MemDataSet &l = List->CDSExtDefect;
        l.Append();
        l.FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        l.FieldByName(QStringLiteral("DEMAND"))->SetAsFloat(demand);
        if (preq)
            l.FieldByName(QStringLiteral("PREQ"))->SetAsInteger(preq);
        l.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(price));
        if (idGoods)
            l.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(idGoods);
        l.Post();
    }
    // The list's lines in its order: the named fields joined by "|" (Null as "null").
    QStringList Lines(const QStringList &fields, TShortageList *of = nullptr)
    {
        QStringList out;
        MemDataSet &l = (of ? of : List.get())->CDSExtDefect;
        for (l.First(); !l.Eof(); l.Next()) {
            QStringList cols;
            for (const QString &f : fields)
                cols << (l.FieldByName(f)->IsNull() ? QStringLiteral("null") : l.FieldByName(f)->AsString());
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList Texts(UiRecord::Kind kind) const
    {
        QStringList out;
        for (const UiRecord &r : FPort->Records(kind))
            out << r.Text;
        return out;
    }
    std::unique_ptr<TShortageList> List;
};
