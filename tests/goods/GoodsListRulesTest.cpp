// The window-free rules of the goods list: which grid fields are edited in place, the write of
// one attribute, and the picture format of a stored file name.
#include "GoodsFixture.h"

#include "GoodsListRules.h"

// Looks up each field name with and without a storage chosen, then checks that the write itself
// also refuses a column outside the list.
TEST_F(goods, OnlyTheAttributeColumnsAreEditedInPlace)
{
    struct Case
    {
        const char *field;
        bool storage;
        bool editable;
        // For fields that are not editable the last three values are mere fillers; the loop goes
        // on before comparing them.
        const char *column;
        bool storageRow;
        TGoodsAttributeColumn::Kind kind;
    };
    // A _STORAGE suffix is cut off and leads to the storage's own row, but only with a storage
    // chosen. Case does not matter, and the whole name must match: a listed name with SQL after it
    // is refused, and so is the bare suffix.
    const Case cases[] = {
        {"MIN_PRICE", false, true, "MIN_PRICE", false, TGoodsAttributeColumn::Decimal},
        {"min_price_storage", true, true, "MIN_PRICE", true, TGoodsAttributeColumn::Decimal},
        {"MIN_PRICE_STORAGE", false, false, "", false, TGoodsAttributeColumn::Integer},
        {"MIN_QUANTITY", false, true, "MIN_QUANTITY", false, TGoodsAttributeColumn::Integer},
        {"MIN_LOT_START_STORAGE", true, true, "MIN_LOT_START", true, TGoodsAttributeColumn::Integer},
        {"ISREQUIRED_STORAGE", true, true, "ISREQUIRED", true, TGoodsAttributeColumn::Flag},
        {"BOX", false, true, "BOX", false, TGoodsAttributeColumn::Text},
        {"NAME", true, false, "", false, TGoodsAttributeColumn::Integer},
        {"ID_GOODS", true, false, "", false, TGoodsAttributeColumn::Integer},
        {"MIN_PRICE) values (1); --", true, false, "", false, TGoodsAttributeColumn::Integer},
        {"_STORAGE", true, false, "", false, TGoodsAttributeColumn::Integer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        TGoodsAttributeColumn col;
        ASSERT_EQ(GoodsAttributeColumnOf(QString::fromLatin1(c.field), c.storage, col), c.editable);
        if (!c.editable)
            continue;
        EXPECT_EQ(col.Column, QString::fromLatin1(c.column));
        EXPECT_EQ(col.Storage, c.storageRow);
        EXPECT_EQ(col.kind, c.kind);
    }

    // A column given by hand still has to be one of the list.
    const qint64 g = NewGoods(QStringLiteral("g"));
    // Filled by hand, so the lookup has not checked it; the write must not put the name into SQL
    // unchecked.
    TGoodsAttributeColumn bad;
    bad.Column = QStringLiteral("ID_GOODS");
    EXPECT_NE(messageOf([&] { WriteGoodsAttribute(db(), g, 0, bad, Variant(1)); }), QStringLiteral("<no exception>"));
    TGoodsAttributeColumn box;
    ASSERT_TRUE(GoodsAttributeColumnOf(QStringLiteral("BOX"), false, box));
    WriteGoodsAttribute(db(), g, 0, box, Variant(QStringLiteral("A-1")));
    // The second write must replace the first value. Had it added another row, list() would give
    // both texts, not just "A-2".
    WriteGoodsAttribute(db(), g, 0, box, Variant(QStringLiteral("A-2")));
    EXPECT_EQ(Value(QStringLiteral("select list(box) from goods_attributes where id_goods = :g"), {g}).toString(), QStringLiteral("A-2"));
}

// The part after the last dot is taken with its case kept, so "archive.tar.gz" gives "gz".
// Anything else falls back to "JPG".
TEST_F(goods, PictureFormatComesOnlyFromAPlainExtension)
{
    struct Case
    {
        const char *name;
        const char *ext;
    };
    // The fallback covers a missing or empty extension, one of seven letters, and one with a slash
    // or a space, so no piece of a path can pass as a format.
    const Case cases[] = {{"a.png", "png"}, {"photo.JPEG", "JPEG"}, {"x.p/../../a", "JPG"}, {"noext", "JPG"},
                          {"a.toolong", "JPG"}, {"a.", "JPG"}, {"a.b c", "JPG"}, {"archive.tar.gz", "gz"}, {"", "JPG"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GoodsPictureExt(QString::fromLatin1(c.name)), QString::fromLatin1(c.ext));
    }
}
