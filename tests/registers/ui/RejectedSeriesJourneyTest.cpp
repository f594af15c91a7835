// A rejected-series letter from a spreadsheet program's file to the cash desk, through the
// windows: the file (UTF-8 with its byte-order mark) read by the file dialog, its columns mapped
// onto the Russian captions, moved into the register, registered by "Автокоды по всему
// реестру", the stock scanned, the lot flagged in "Картотека", and the cashier warned with the
// series and the letter.
#include "../DetectedSeriesFixture.h"

#include "AppIniFile.h"
#include "CardsForm.h"
#include "CashDesk.h"
#include "GetBadSeriesFileUnit.h"
#include "ModalSteps.h"
#include "RegisterBadSeriesWindows.h"
#include "RegisterRegistersWindows.h"
#include "ScanBSThread.h"
#include "StockService.h"
#include "DBThread.h"
#include "badseriesForm.h"
#include "ui/ReadTableUnit.h"
#include "zvCopyTable2TableUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class registers_RejectedSeriesJourney : public registers_Detected
{
protected:
    void SetUp() override
    {
        registers_Detected::SetUp();
        RegisterBadSeriesWindows();
        RegisterRegistersWindows();
        InstallReadTableDialog();
        InstallCopyTab2TabDialogs();
    }
    void TearDown() override
    {
        SetReadTableDialog(nullptr);
        SetCopyTab2TabDialog(nullptr);
        GetAppIniFile()->SetColorBadSeriaFactor(1, 0);
        registers_Detected::TearDown();
    }
    // The text of the first alert under the header, waiting for it up to a minute.
    QString AlertUnder(const QString &header)
    {
        QString text;
        QElapsedTimer waited;
        waited.start();
        while (text.isEmpty() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            for (const UiRecord &r : port().Records())
                if (r.Call == UiRecord::PrepareHint && r.Header == header)
                    text = r.Text;
        }
        return text;
    }
    // Maps a receiving field, found by its caption, to a source column by the keyboard: F2
    // opens the cell's list, an arrow key takes the next column at once; again until it is the one.
    static void MapByKeyboard(QTableWidget *dest, const QString &caption, const QString &source)
    {
        int row = -1;
        for (int r = 0; r < dest->rowCount(); ++r)
            if (dest->item(r, 0) && dest->item(r, 0)->text() == caption)
                row = r;
        ASSERT_GE(row, 0) << caption.toStdString();
        auto mapped = [&] { return dest->item(row, 1) ? dest->item(row, 1)->text() : QString(); };
        for (int step = 0; step < 10 && mapped() != source; ++step) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dest->setFocus();
            dest->setCurrentIndex(dest->model()->index(row, 1));
            QTest::keyClick(dest, Qt::Key_F2);
            auto *box = dest->findChild<QComboBox *>(QStringLiteral("EditSourceField"));
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Down);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(mapped(), source) << caption.toStdString();
    }
};

} // namespace

TEST_F(registers_RejectedSeriesJourney, FromTheLettersFileToTheCashDesk)
{
    // Our goods with its producer, a lot of series Й0424 in stock, and a lot of another series.
    const qint64 russia = Id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    const qint64 prod = Producer(QStringLiteral("Фармстандарт"), V(russia));
    const qint64 goods = Goods(QStringLiteral("Йодинол р-р д/наружн. прим. 1% 100мл"), N(), V(prod));
    Exec(QStringLiteral("update goods set barcode = '4607000000017' where id = :g"), {V(goods)});
    const qint64 store = Storage(QStringLiteral("Аптека"));
    const qint64 inv = InInvoice(store);
    qint64 rejectedLot = 0;
    for (const char *seria : {"Й0424", "Й0311"}) {
        const qint64 card = Id(QStringLiteral("insert into cards (id_goods, seria, id_producers, barcode) "
                                              "values (:g, :s, :p, '4607000000017') returning id"),
                               {V(goods), S(QString::fromUtf8(seria)), V(prod)});
        const qint64 row = Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, "
                                             "quantity_dnmr, price, price_out) values (:i, :g, :c, 5, 1, 60, 100) returning id"),
                              {V(inv), V(goods), V(card)});
        Exec(QStringLiteral("update cards set id_in_invoices_rows = :r where id = :c"), {V(row), V(card)});
        if (!rejectedLot)
            rejectedLot = card;
    }
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    // The workstation paints the first kind of rejection red.
    GetAppIniFile()->SetColorBadSeriaFactor(1, 0x000000FF);

    // The letter as a spreadsheet program saves it: UTF-8 with its mark, ";", CR LF; the second
    // row writes our drug otherwise ("100 мл"), as letters often do.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("brak.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + QStringLiteral("Наименование;Серия;Производитель;Письмо;Дата письма\r\n"
                                                "Йодинол р-р д/наружн. прим. 1% 100мл;Й0424;Фармстандарт;04И-77/24;05.03.2024\r\n"
                                                "Йодинол р-р д/наружн. прим. 1% 100 мл;Й0311;Фармстандарт;04И-77/24;05.03.2024\r\n")
                                     .toUtf8());
    }
    OnModal<TReadTableForm>([&](TReadTableForm *d) {
        d->EditFileName->setText(file);
        const int utf8 = d->EditDecode->findText(QStringLiteral("UTF-8 -> текст программы"));
        ASSERT_GE(utf8, 0);
        d->EditDecode->setCurrentIndex(utf8);
        d->EditSymb->setCurrentText(QStringLiteral(";"));
        d->BtnOpen->click();
        ASSERT_TRUE(d->Table.Active());
        d->BtnOk->click();
    });
    QStringList captions;
    OnModal<TCopyTab2TabForm>([&](TCopyTab2TabForm *d) {
        auto *dest = d->findChild<QTableWidget *>(QStringLiteral("GridDestination"));
        ASSERT_NE(dest, nullptr);
        d->show();
        QCoreApplication::processEvents();
        for (int r = 0; r < dest->rowCount(); ++r)
            captions << (dest->item(r, 0) ? dest->item(r, 0)->text() : QString());
        for (const auto &[caption, source] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"Наименование", "Наименование"},
                 {"Серия", "Серия"},
                 {"Производитель", "Производитель"},
                 {"Письмо (номер)", "Письмо"},
                 {"Дата письма", "Дата письма"}})
            MapByKeyboard(dest, QString::fromUtf8(caption), QString::fromUtf8(source));
        d->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
    });
    auto *import = TGetBadSeriesFileForm::Create();
    import->ReadSource(0);
    EXPECT_TRUE(captions.contains(QStringLiteral("Письмо (номер)"))) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(captions.contains(QStringLiteral("MESS")));
    ASSERT_EQ(import->Table.RecordCount(), 2);
    port().PushAnswer(1); // "Перенести данные в  справочник забракованных серий?"
    import->SpButtonImportRegisterClick();
    EXPECT_EQ(Rows(QStringLiteral("select s.name, s.seria, s.name_producers, l.name, l.date_doc from bad_series s "
                                  "join bad_s_letters l on l.id = s.id_bad_s_letters order by s.seria")),
              (QStringList{QStringLiteral("Йодинол р-р д/наружн. прим. 1% 100 мл|Й0311|Фармстандарт|04И-77/24|05.03.2024"),
                           QStringLiteral("Йодинол р-р д/наружн. прим. 1% 100мл|Й0424|Фармстандарт|04И-77/24|05.03.2024")}));

    // "Автокоды по всему реестру": the row written as in our book registered to our goods and
    // producer; the other, whose name is not our goods' name, is counted as found nowhere.
    auto *reg = new TbadseriesForm;
    reg->ActionOpen->trigger();
    WaitProcessingEvents([reg] { return reg->Loading(); });
    ASSERT_EQ(reg->Table.RecordCount(), 2);
    port().Clear();
    reg->ActionAutoReg->trigger();
    const QString done = AlertUnder(QStringLiteral("Автоматическая регистрации реестра"));
    EXPECT_TRUE(done.contains(QStringLiteral("\r\nЗарегистрировано позиций: 1\r\n"))) << done.toStdString();
    EXPECT_TRUE(done.contains(QStringLiteral("Не найдено товаров по наименованию и производителю: 1 строк"))) << done.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select s.seria, r.id_goods, r.id_producers, r.id_countries from bad_series_reg r "
                                  "join bad_series s on s.id = r.id_bad_series")),
              QStringList{QStringLiteral("Й0424|%1|%2|%3").arg(goods).arg(prod).arg(russia)});
    reg->close();

    // "Сканировать все непроданные на брак", then "Картотека": the registered series' lot is found
    // by goods, producer and series and painted; the other lot only by its name's first word.
    port().Clear();
    ScanBadSeries_full(true, 0, false, false, true);
    {
        TCardsForm cards;
        cards.EditFiltOstat->setCurrentIndex(0);
        cards.Open(0, 0);
        WaitProcessingEvents([&cards] { return cards.IsRunning(); });
        ASSERT_TRUE(cards.IsOpened());
        MemDataSet *ds = cards.MainDS();
        ASSERT_EQ(ds->RecordCount(), 2);
        QStringList marks;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            CellFont font;
            TColor bg = clNone;
            cards.Grid->OnGetCellParams(nullptr, ds->FieldByName(QStringLiteral("SERIA_CARDS")), font, bg, false);
            marks << ds->FieldByName(QStringLiteral("SERIA_CARDS"))->AsString() + QLatin1Char('|') +
                         ds->FieldByName(QStringLiteral("TYPE_BS"))->AsString() + QLatin1Char('|') +
                         ds->FieldByName(QStringLiteral("TYPENAME_BS"))->AsString() + QLatin1Char('|') +
                         (font.Color == TColor(0x000000FF) && font.Font.bold() ? QStringLiteral("red bold")
                                                                               : QStringLiteral("plain"));
        }
        marks.sort();
        EXPECT_EQ(marks, (QStringList{QStringLiteral("Й0311|6|Похожее наименование (первое слово) и серия в браке|plain"),
                                      QStringLiteral("Й0424|1|Код товара, код производителя и серия в браке|red bold")}));
    }

    // The cash desk: the lot of that series scanned, the cashier told the series and the letter.
    Exec(QStringLiteral("delete from in_invoices_rows_reg where id_in_invoices_rows in "
                        "(select id from in_invoices_rows where id_cards <> :c)"),
         {V(rejectedLot)});
    port().Clear();
    TCashDesk desk;
    desk.Receipt().SetCurrStorage(store);
    desk.Rows().SetBarCode(QStringLiteral("4607000000017"));
    ASSERT_EQ(desk.Receipt().Table().RecordCount(), 1);
    EXPECT_EQ(desk.Receipt().Table().FieldByName(QStringLiteral("TYPE_BS"))->AsInteger(), 1);
    QStringList warned;
    for (const UiRecord &r : port().Records(UiRecord::PrepareHint))
        if (r.Header == QStringLiteral("Забракованные серии"))
            warned << r.Text;
    EXPECT_EQ(warned, QStringList{QStringLiteral("БРАК: серия Й0424, письмо 04И-77/24 от 05.03.2024")});
}
