/*
 * Exercises the shortage list as a user would: opening and upgrading its file, importing lists,
 * posting lines, toggling marks, filtering, and the messages shown on refusal. Most tests open the
 * list, add lines with Line(), act, and compare through Lines(), which gives each record as its
 * field values joined by "|". FPort records hints, waits and questions and hands back queued
 * answers, so an answer must be pushed before the call that asks for it. The last test leaves the
 * list aside and checks which values the reference card stores.
 */
#include "ShortageFixture.h"

#include "p2RefElementDefectUnit.h"
#include "zvZIPUnit.h"

#include <QFileInfo>

namespace {

using purchasing_Shortage = ShortageTest;

} // namespace

TEST_F(purchasing_Shortage, OldFileGainsEachMissingFieldUnderItsOwnWaitTextAndIsRewritten)
{
    // A list written before the outside codes and the later flags existed.
    FieldDefs old;
    // The old layout is cut out of the current definitions, so a field added to them later also
    // lands in this "old" file unless its name joins the exclusions here. It would then bring no
    // wait text.
    for (const FieldDef &d : TShortageList::ShortageFieldDefs())
        if (!QStringList{"ID_GOODS_QT", "ID_PRODUCERS_QT", "DIALOG_TAG", "NO_AUTO_PREQ", "NEED_PRODUCER",
                         "NOT_REG_COUNT", "NOT_REG_PROD_COUNT", "FILTER_GROUP"}
                 .contains(d.Name))
            old.Add(d);
    // The file is written before the first Open(), so the test makes the folder itself instead of
    // counting on the list to have done it.
    QDir().mkpath(List->DataFolder + QStringLiteral("/PREQ"));
    MemDataSet file;
    // The row starts as nulls, one per old field, and values are placed through IndexOf, so the
    // test does not depend on the order of the definitions.
    std::vector<Variant> row(old.Count(), Variant::null());
    row[old.IndexOf(QStringLiteral("NAME"))] = Variant(QStringLiteral("Аспирин"));
    row[old.IndexOf(QStringLiteral("DEMAND"))] = Variant(4.0);
    file.AssignData(old, {row});
    file.SaveToFile(List->FileName(), PacketFormat::Binary);

    ASSERT_TRUE(List->Open());
    // Repeated texts are dropped, so the comparison below covers the distinct texts in the order
    // they first appeared, not how often each was shown.
    QStringList waits;
    for (const UiRecord &r : FPort->Records(UiRecord::Wait))
        if (r.Text.startsWith(QStringLiteral("Идет добавление поля ")) && !waits.contains(r.Text))
            waits << r.Text;
    // Eight fields are missing from the old file but seven texts are expected: none of them names
    // id_producers_qt. That this field is added too is proved by the reread below.
    EXPECT_EQ(waits, (QStringList{"Идет добавление поля id_goods_qt", "Идет добавление поля dialog_tag",
                                  "Идет добавление поля no_auto_preq", "Идет добавление поля need_producer",
                                  "Идет добавление поля not_reg_count", "Идет добавление поля not_reg_prod_count",
                                  "Идет добавление поля filter_group"}));
    // The old values survive the upgrade, and an added field reads as null, not as 0.
    EXPECT_EQ(Lines({"NAME", "DEMAND", "DIALOG_TAG"}), QStringList{"Аспирин|4|null"});
    // The file on disk has every field now.
    MemDataSet reread;
    // A separate dataset reads the file while the list is still open, so it is Open() itself that
    // must have saved the new fields.
    reread.LoadFromFile(List->FileName());
    for (const FieldDef &d : TShortageList::ShortageFieldDefs())
        EXPECT_TRUE(reread.FindField(d.Name)) << d.Name.toStdString();
    // Opened again: nothing left to add.
    FPort->Clear();
    // The records were cleared just before, so a wait text found after this call could only come
    // from the second opening.
    ASSERT_TRUE(List->Open());
    EXPECT_TRUE(FPort->Records(UiRecord::Wait).isEmpty());
}

TEST_F(purchasing_Shortage, SumsCountWhatIsNotOrderedEvenWhenOverOrdered)
{
    // Each Line() call below gives the name, the demand, the ordered quantity and the price, in
    // that order.
    ASSERT_TRUE(List->Open());
    Line(QStringLiteral("Бинт"), 5, 7, 10);    // over-ordered: −2 units, −20
    Line(QStringLiteral("Вата"), 5, 5, 3);     // done: adds nothing to "not ordered"
    Line(QStringLiteral("Йод"), 2.5, 0, 4);    // 2.5 units, 10
    List->CalcSums();
    const TShortageSums &s = List->Sums;
    // The full need ignores what is ordered: 50 + 15 + 10 = 75.
    EXPECT_EQ(s.SummaNeed, Currency::fromDouble(5 * 10 + 5 * 3 + 2.5 * 4));
    // The difference is signed and summed line by line: (5 − 7) × 10 + 0 + 2.5 × 4 = −10. Cutting
    // an over-ordered line off at zero would give 10 instead.
    EXPECT_EQ(s.SummaWithoutPreq, Currency::fromDouble(-20 + 10));
    EXPECT_DOUBLE_EQ(s.CNTWithoutPreq, -2 + 2.5);
    // The ordered sum takes the ordered quantity at the line's price: 7 × 10 + 5 × 3 + 0 = 85.
    EXPECT_EQ(s.SummaPreq, Currency::fromDouble(70 + 15));
    // CNT adds up ordered units, 7 + 5 + 0 = 12. It is neither the number of lines, 3, nor the
    // demand, 12.5.
    EXPECT_EQ(s.CNT, 12);
}

TEST_F(purchasing_Shortage, SiblingFilesAreReadSkippingZeroLinesAndWithoutOptionalFields)
{
    ASSERT_TRUE(List->Open());
    // Each row gives code, name, demand, price, producer code and ABC class. The second has a
    // demand of 0 and must be left out; the third has the producer code "0" and an empty class.
    const QString full = SiblingFile(QStringLiteral("full.CDS"),
                                     {{"11", "Аспирин", 3.0, 12.5, "77", "A"}, {"12", "Бинт", 0.0, 5, "0", "B"},
                                      {"13", "Вата", 2.0, 7, "0", ""}});
    ASSERT_TRUE(List->LoadShortageFile(full));
    // "Бинт" is gone, and for "Вата" both the producer code "0" and the empty class arrive as
    // null. So "0" in the file means no producer, not a producer whose code is 0.
    EXPECT_EQ(Lines({"CODE", "NAME", "DEMAND", "PRICE", "CODE_PRODUCER", "ABC", "BALANCE", "TRADE_NEED"}),
              (QStringList{"11|Аспирин|3|12,5|77|A|1|5", "13|Вата|2|7|null|null|1|5"}));

    // This file is written without the optional fields, so their absence must read as null and
    // must not stop the import.
    const QString bare = SiblingFile(QStringLiteral("bare.cds"), {{"21", "Йод", 1.0, 2, "", ""}}, false);
    ASSERT_TRUE(List->LoadShortageFile(bare));
    // One line is left: a successful import replaces the previous list and does not add to it.
    EXPECT_EQ(Lines({"CODE", "NAME", "CODE_PRODUCER", "ABC"}), QStringList{"21|Йод|null|null"});
    // The import only reads its source; the user's file must still be there afterwards.
    EXPECT_TRUE(QFileInfo::exists(bare));
}

TEST_F(purchasing_Shortage, ZipInAnyCaseIsUnpackedPrivatelyAndOtherKindsAreRefused)
{
    ASSERT_TRUE(List->Open());
    const QString cds = SiblingFile(QStringLiteral("PREQ1.CDS"), {{"31", "Зеленка", 4.0, 9, "", ""}});
    // The three names differ only in the case of the extension, so a case-sensitive comparison
    // would fail on at least two of them.
    for (const QString &zipName : {QStringLiteral("a.ZIP"), QStringLiteral("b.zip"), QStringLiteral("c.Zip")}) {
        SCOPED_TRACE(zipName.toStdString());
        const QString zip = FDir.filePath(zipName);
        ZipFilesToFile(zip, cds, FDir.path(), false);
        ASSERT_TRUE(List->LoadShortageFile(zip));
        // Each pass loads the same line again, so a single line here also shows that nothing piles
        // up from the archive before.
        EXPECT_EQ(Lines({"CODE", "NAME", "DEMAND"}), QStringList{"31|Зеленка|4"});
        // Nothing unpacked stays behind.
        EXPECT_EQ(QDir(List->DataFolder + QStringLiteral("/PREQ")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }
    const QString txt = File(QStringLiteral("list.txt"), {QStringLiteral("nn;name")});
    // Hints of the earlier imports are dropped, so the texts checked below belong to the refusals.
    FPort->Clear();
    EXPECT_FALSE(List->LoadShortageFile(txt));
    EXPECT_TRUE(Texts(UiRecord::PrepareHint).contains(QStringLiteral("Заявка имеет неправильный формат: ") + txt));
    // The extension is an accepted one, so this refusal is about the missing file and has a text
    // of its own.
    EXPECT_FALSE(List->LoadShortageFile(FDir.filePath(QStringLiteral("none.CDS"))));
    EXPECT_TRUE(Texts(UiRecord::PrepareHint).contains(QStringLiteral("Файл не существует: ") + FDir.filePath(QStringLiteral("none.CDS"))));
    // Neither refusal touched the list: it still holds the line from the last archive.
    EXPECT_EQ(Lines({"CODE"}), QStringList{"31"});
}

TEST_F(purchasing_Shortage, FileFailingHalfWayLeavesThePreviousListWhole)
{
    ASSERT_TRUE(List->Open());
    ASSERT_TRUE(List->LoadShortageFile(SiblingFile(QStringLiteral("good.CDS"), {{"1", "Аспирин", 3.0, 1, "", ""},
                                                                                {"2", "Бинт", 4.0, 1, "", ""}})));
    // Row 300 carries an amount that is no number.
    std::vector<SiblingRow> rows;
    // Amounts are passed as text, "2" everywhere but in row 300. The 299 good rows before it
    // matter: an import that wrote straight into the list would have replaced it by the time it
    // failed.
    for (int i = 1; i <= 400; ++i)
        rows.push_back({QString::number(i), QStringLiteral("Товар %1").arg(i, 3, 10, QLatin1Char('0')),
                        Variant(i == 300 ? QStringLiteral("много") : QStringLiteral("2")), 1, "", ""});
    FPort->Clear();
    EXPECT_FALSE(List->LoadShortageFile(SiblingFile(QStringLiteral("broken.CDS"), rows, true, true)));
    EXPECT_FALSE(FPort->Records(UiRecord::PrepareHint).isEmpty());
    // Both old lines are back with their own amounts, and none of the 299 readable rows is left.
    EXPECT_EQ(Lines({"CODE", "NAME", "DEMAND"}), (QStringList{"1|Аспирин|3", "2|Бинт|4"}));
    // The file on disk is the previous list too.
    List->Close();
    // Closing and opening again reads the list from disk, so a half-written file would show up as
    // a different record count.
    ASSERT_TRUE(List->Open());
    EXPECT_EQ(List->CDSExtDefect.RecordCount(), 2);
}

TEST_F(purchasing_Shortage, PostingFindsOurCodesAndNormalisedNamesByBoundValues)
{
    // The doubled quote is SQL escaping, so the stored code is A'1. A lookup that pasted the code
    // into its statement would break on that quote; a bound value finds it.
    const qint64 g = Id(QStringLiteral("insert into goods (name, code, need_producer_in_preq) values ('Аспирин', 'A''1', 1) returning id"));
    const qint64 p = Id(QStringLiteral("insert into producers (name, code) values ('Байер', 'P7') returning id"));
    ASSERT_TRUE(List->Open());
    // Both switches are set before the line is posted, because the lookups by code and the
    // normalising of names happen during the post.
    List->FUseExternalCodes = true;
    List->FCheckNormFieldsExtDefect = true;
    MemDataSet &l = List->CDSExtDefect;
    l.Append();
    l.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Аспирин   таб."));
    l.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("A'1"));
    l.FieldByName(QStringLiteral("CODE_PRODUCER"))->SetAsString(QStringLiteral("P7"));
    l.Post();
    // CODE leads to the goods and brings their need_producer_in_preq flag of 1; CODE_PRODUCER
    // leads to the producer's id and name. None of these four fields was set by hand.
    EXPECT_EQ(Lines({"ID_GOODS", "NEED_PRODUCER", "ID_PRODUCERS", "NAME_PRODUCER"}),
              QStringList{QStringLiteral("%1|1|%2|Байер").arg(g).arg(p)});
    // The expected form comes from the database's own procedure, given the name with its three
    // spaces, so the test does not fix the normalising rules themselves.
    EXPECT_EQ(l.FieldByName(QStringLiteral("NAME_NORM"))->AsString(),
              Value(QStringLiteral("select result from get_normalize_name_goods('Аспирин   таб.')")).toString());
    // Names are normalised before the codes are looked up: the producer's name found by its
    // code has no normalised form yet.
    EXPECT_TRUE(l.FieldByName(QStringLiteral("NAME_NORM_PRODUCER"))->AsString().isEmpty());
}

TEST_F(purchasing_Shortage, ExclusionToggledTwiceReturnsListAndLineToTheirFirstState)
{
    ASSERT_TRUE(List->Open());
    Line(QStringLiteral("Без кода"), 1, 0, 1);
    Line(QStringLiteral("Аспирин"), 2, 0, 1, 501);
    MemDataSet &l = List->CDSExtDefect;
    ASSERT_TRUE(l.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Без кода"))));
    // This line was added without a goods code, and the exclusion is kept by goods, so the toggle
    // has nothing to store and refuses.
    EXPECT_FALSE(List->ToggleNoAutoPreq());
    EXPECT_TRUE(Texts(UiRecord::PrepareHint).contains(QStringLiteral("Не могу сменить статус строки, код товара не указан")));

    ASSERT_TRUE(l.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Аспирин"))));
    const QStringList before = Lines({"NAME", "NO_AUTO_PREQ"});
    // The toggle works on the current record. The line is located again after Lines(), so the test
    // does not depend on where that call leaves the cursor.
    ASSERT_TRUE(l.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Аспирин"))));
    ASSERT_TRUE(List->ToggleNoAutoPreq());
    EXPECT_EQ(l.FieldByName(QStringLiteral("NO_AUTO_PREQ"))->AsInteger(), 1);
    EXPECT_EQ(List->CdsNoAutoPreq.RecordCount(), 1);
    // The list's file holds the goods.
    MemDataSet saved;
    // The file is read right after the toggle, with the list still open, so the exclusion must be
    // saved at once and not on closing.
    saved.LoadFromFile(List->NoAutoPreqFileName());
    EXPECT_EQ(saved.RecordCount(), 1);
    ASSERT_TRUE(List->ToggleNoAutoPreq());
    EXPECT_EQ(List->CdsNoAutoPreq.RecordCount(), 0);
    // The comparison is with the state noted at the start, not with a literal, so a flag that
    // began as null must not come back as 0 or the other way round.
    EXPECT_EQ(Lines({"NAME", "NO_AUTO_PREQ"}), before);
}

TEST_F(purchasing_Shortage, ClearingOrderedAsksThenClearsOrderedCheckedAndDialogMarks)
{
    // A closed list and an empty one are refused with different texts, and no answer is queued for
    // either, as the question comes only when there is something to clear.
    EXPECT_FALSE(List->ClearPreqField());
    EXPECT_TRUE(Texts(UiRecord::PrepareHint).contains(QStringLiteral("Дефектура не открыта")));
    ASSERT_TRUE(List->Open());
    EXPECT_FALSE(List->ClearPreqField());
    EXPECT_TRUE(Texts(UiRecord::PrepareHint).contains(QStringLiteral("Дефектура пуста")));
    Line(QStringLiteral("Аспирин"), 5, 3, 1);
    MemDataSet &l = List->CDSExtDefect;
    // The two marks are set by hand, so that the clearing below has more than the ordered quantity
    // to remove.
    l.Edit();
    l.FieldByName(QStringLiteral("DIALOG_TAG"))->SetAsInteger(1);
    l.FieldByName(QStringLiteral("CHECKED_DT"))->SetAsDateTime(Now());
    l.Post();
    // No: nothing changes.
    FPort->PushAnswer(2);
    EXPECT_FALSE(List->ClearPreqField());
    EXPECT_EQ(Lines({"PREQ", "DIALOG_TAG"}), QStringList{"3|1"});
    // Answer 1 is the "yes" to the question; the 2 above was the "no".
    FPort->PushAnswer(1);
    EXPECT_TRUE(List->ClearPreqField());
    const QList<UiRecord> asked = FPort->Records(UiRecord::Confirm);
    ASSERT_FALSE(asked.isEmpty());
    // Both attempts asked, so the last record belongs to the confirmed one.
    EXPECT_EQ(asked.back().Text, QStringLiteral("Очистить колонку \"заказано\"?"));
    // The name stays, and the three cleared fields become null, not zero.
    EXPECT_EQ(Lines({"NAME", "PREQ", "CHECKED_DT", "DIALOG_TAG"}), QStringList{"Аспирин|null|null|null"});
}

TEST_F(purchasing_Shortage, SendToDefectWritesOneReferenceRowAndTellsItsName)
{
    const qint64 g = Id(QStringLiteral("insert into goods (name) values ('Аспирин') returning id"));
    // The list is still closed here and merely empty at the next call; sending fails in both
    // states.
    EXPECT_FALSE(List->SendToDefect(Now()));
    ASSERT_TRUE(List->Open());
    EXPECT_FALSE(List->SendToDefect(Now()));
    EXPECT_TRUE(Texts(UiRecord::PrepareHint).contains(QStringLiteral("Таблица с дефектурой пуста")));
    Line(QStringLiteral("Аспирин 500"), 6, 0, 12.5, g);
    ASSERT_TRUE(List->SendToDefect(Now()));
    // The row takes the name from the list's line, "Аспирин 500", not the "Аспирин" of the linked
    // goods. For sid the check is only that it is filled.
    EXPECT_EQ(Rows(QStringLiteral("select id_goods, name, date_doc, quantity, price, sid is not null from defect")),
              QStringList{QStringLiteral("%1|Аспирин 500|10.03.2024|6|12,5|True").arg(g)});
    EXPECT_TRUE(Texts(UiRecord::PrepareHint).contains(QStringLiteral("Аспирин 500 - добавлен в дефектуру для поставщиков")));
}

TEST_F(purchasing_Shortage, FilterKeepsLinesWhoseOrderDiffersAndTheOfferIsFoundByCodeThenWord)
{
    ASSERT_TRUE(List->Open());
    Line(QStringLiteral("Аспирин"), 5, 5, 1);
    Line(QStringLiteral("Бинт"), 5, 2, 1);
    Line(QStringLiteral("Вата"), 0, 0, 1);
    List->FilterNoAutoPreq = true;
    // The second and third terms catch lines where just one of the two quantities is null, which a
    // plain comparison of the two would not report as different.
    EXPECT_EQ(List->FilterText(), QStringLiteral("(preq <> demand or preq<>null and demand = null or preq=null and demand<>null)"));
    List->ApplyFilter();
    // "Аспирин" has 5 ordered of 5 and drops out; "Бинт" with 2 of 5 stays by the first term.
    EXPECT_EQ(Lines({"NAME"}), (QStringList{"Бинт", "Вата"}));
    List->FilterGroups = true;
    // The group condition is appended with "and", which binds tighter than "or". Without the outer
    // brackets around the first condition it would apply to its last term alone.
    EXPECT_TRUE(List->FilterText().endsWith(QStringLiteral(" and (filter_group<>0)")));
    List->FilterNoAutoPreq = List->FilterGroups = false;
    List->ApplyFilter();
    EXPECT_EQ(List->CDSExtDefect.RecordCount(), 3);

    // Leading blanks and tabs are skipped, and a line break ends the word just as a space would.
    EXPECT_EQ(TShortageList::FirstWord(QStringLiteral(" \tАнальгин\r\nтаб")), QStringLiteral("Анальгин"));
    MemDataSet main;
    FieldDefs d;
    d.Add(QStringLiteral("ID"), ftLargeint);
    d.Add(QStringLiteral("ID_GOODS"), ftLargeint);
    d.Add(QStringLiteral("ID_GOODS_QT"), ftLargeint);
    d.Add(QStringLiteral("NAME"), ftString, 100);
    // Record 1 has the goods code 50 and an unrelated name; record 2 has no code, and its name
    // begins with the line's word in capitals.
    main.AssignData(d, {{Variant(qint64(1)), Variant(qint64(50)), Variant::null(), Variant(QStringLiteral("АСПИРИН УПСА"))},
                        {Variant(qint64(2)), Variant::null(), Variant::null(), Variant(QStringLiteral("БИНТ СТЕРИЛЬНЫЙ"))}});
    MemDataSet &l = List->CDSExtDefect;
    ASSERT_TRUE(l.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Бинт"))));
    // The "Бинт" line has no goods code yet, so the offer is found by the first word, whatever its
    // case.
    ASSERT_TRUE(List->LocateOffer(main));
    EXPECT_EQ(main.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 2);
    l.Edit();
    l.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(50);
    l.Post();
    // With the code 50 the same line now leads to record 1, although its name still matches record
    // 2: the code goes before the word.
    ASSERT_TRUE(List->LocateOffer(main));
    EXPECT_EQ(main.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 1);
}

TEST_F(purchasing_Shortage, ReferenceCardWritesTheTypedNameOrTheGoodsAndDatesOnlyNewRecords)
{
    tp2RefElementDefect e;
    // The card takes its date from this function, so the test supplies its own clock.
    e.Today = [] { return Now(); };
    EXPECT_EQ(e.TableName(), QStringLiteral("defect"));
    struct Case
    {
        const char *what;
        const char *id;
        qint64 goods;
        const char *typed;
        const char *goodsText;
        Variant name;
        bool dated;
    };
    // An empty id means a new record and goods 0 means none chosen. The typed " Вата " is trimmed
    // and wins over the goods' name; with nothing typed the goods' name is used; with neither,
    // NAME stays null.
    const Case cases[] = {
        {"new, typed name", "", 5, " Вата ", "Вата 100г", Variant(QStringLiteral("Вата")), true},
        {"new, goods name", "", 5, "", "Вата 100г", Variant(QStringLiteral("Вата 100г")), true},
        {"existing, nothing named", "12", 0, "", "", Variant::null(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One card serves all cases, so without clearing, the DATE_DOC stored for the new records
        // would still be there in the existing one.
        e.ClearValues();
        e.SetID(QString::fromLatin1(c.id));
        TCardValues v;
        v.insert(QStringLiteral("EditTovar"), Variant(c.goods));
        v.insert(QStringLiteral("EditName"), Variant(QString::fromUtf8(c.typed)));
        v.insert(QStringLiteral("EditQuantity"), Variant(2.5));
        v.insert(QStringLiteral("EditPrice"), Variant(11.0));
        e.StoreDefectCard(v, QString::fromUtf8(c.goodsText));
        EXPECT_EQ(e.GetValue(QStringLiteral("NAME")).isNull(), c.name.isNull());
        if (!c.name.isNull())
            EXPECT_EQ(e.GetValue(QStringLiteral("NAME")).toString(), c.name.toString());
        EXPECT_EQ(e.GetValue(QStringLiteral("ID_GOODS")).isNull(), c.goods == 0);
        // The check is that the value exists, not that it is filled: for an existing record the
        // card must not hold DATE_DOC at all, or saving could overwrite the stored date.
        EXPECT_EQ(e.ValueExists(QStringLiteral("DATE_DOC")), c.dated);
        EXPECT_DOUBLE_EQ(e.GetValue(QStringLiteral("QUANTITY")).toDouble(), 2.5);
    }
}
