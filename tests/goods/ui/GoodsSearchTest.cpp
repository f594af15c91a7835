// The goods list's list tools and the goods search window "Поиск в справочнике товаров",
// offscreen on a real database: typing into the grid beyond the rows fetched, the search by
// name or MNN in both modes moving the goods list, and a picture of the two for a person.
#include "../GoodsFixture.h"
#include "TestDirs.h"

#include "AdvFindGoodsForm.h"
#include "AppIniFile.h"
#include "FbDataSet.h"
#include "GridTyping.h"
#include "PrivateProgramFolder.h"
#include "RegisterGoods.h"
#include "p2RefGoodsUnit.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

// Drives the list form with synthetic key events and the search window through its own controls,
// then compares the list's current row with the rows of the search query. Set-up switches to a
// private program folder before the base fixture starts, then clears saved window settings and
// search history, because leftovers could change the starting state. A list made by ShownList
// belongs to the test, while the search window is shared through GetAdvFindGoodsForm and is
// removed in tear-down if a test leaves it open.
class goods_search : public goods
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        goods::SetUp();
        // With background fetching off the list stops after its first portion, which the typing
        // test needs in order to have a row still out of reach.
        GetAppIniFile()->SetAutoFetch(false);
        GetAppIniFile()->EraseSection(QStringLiteral("tP2RefGoodsForm"));
        GetAppIniFile()->EraseSection(QStringLiteral("TAdvFindGoodsForm"));
        // The search test expects exactly one remembered text, so an older history file must not
        // be there.
        QFile::remove(TFindOptionsHistory::FileName());
        RegisterGoodsBooks();
    }
    void TearDown() override
    {
        // Its menus are top-level widgets too: found first, deleted once.
        TAdvFindGoodsForm *open = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TAdvFindGoodsForm *>(w))
                open = f;
        // Deleting null does nothing, so tests that never opened the window pass through here. It
        // precedes the base tear-down because the window holds a query on the fixture's database.
        delete open;
        goods::TearDown();
    }
    static std::unique_ptr<tP2RefGoodsForm> ShownList()
    {
        std::unique_ptr<tP2RefGoodsForm> f(CreateRefForm<tP2RefGoodsForm>(nullptr));
        // The unique_ptr owns the form. If closing also deleted it, it would be destroyed twice.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->resize(1000, 600);
        f->show();
        QApplication::processEvents();
        return f;
    }
    static void TypeKeys(QWidget *w, const QString &text)
    {
        for (QChar ch : text) {
            // The key code is the code point of the upper-case letter, as Qt does for Latin keys,
            // while the event text keeps the letter as typed: "п" is sent with the code of "П" and
            // the text "п".
            const int key = int(ch.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }
    static QString CurrentName(Tp2RefForm &f) { return f.Table->FieldByName(QStringLiteral("NAME"))->AsString(); }
    static void Choose(Tp2RefForm &f, const QString &item)
    {
        const int i = f.EditIndexFieldName->findText(item);
        // This rejects both -1, when the caption is not found, and 0, the first entry. A failed
        // assertion leaves only this helper, and the calling test goes on.
        ASSERT_GT(i, 0) << item.toStdString();
        f.EditIndexFieldName->setCurrentIndex(i);
    }
    void MnnGoods()
    {
        // For the text "ацетил", "Аспирин" and "Флуимуцил" match by MNN alone and "Ацетилцистеин"
        // by name. "Парацетамол" shares only "ацет" and must stay out. The differing letter case
        // of the MNN values matters to the starting mode.
        Exec(QStringLiteral("insert into goods (name, mnn) values ('Аспирин', 'АЦЕТИЛСАЛИЦИЛОВАЯ КИСЛОТА')"));
        Exec(QStringLiteral("insert into goods (name) values ('Ацетилцистеин')"));
        Exec(QStringLiteral("insert into goods (name, mnn) values ('Флуимуцил', 'ацетилцистеин')"));
        Exec(QStringLiteral("insert into goods (name, mnn) values ('Парацетамол', 'ПАРАЦЕТАМОЛ')"));
    }
    static QStringList Results(TAdvFindForm &w)
    {
        QStringList out;
        fb::FbDataSet &q = w.Search().Query();
        // A query that was never opened gives an empty list, the same answer as a search without
        // matches.
        if (!q.Active())
            return out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("NAME"))->AsString();
        // Sorting makes the comparison independent of the order in which the query returns rows.
        // The walk leaves the query at its end, so callers that step through it must call First
        // again.
        out.sort();
        return out;
    }
};

TEST_F(goods_search, TypingReachesARowBeyondTheFetchedOnes)
{
    // The zero padding makes text order equal number order, and "Аптечка" sorts before
    // "ПАРАЦЕТАМОЛ", so the wanted goods begin at row 251.
    for (int i = 1; i <= 250; ++i)
        NewGoods(QStringLiteral("Аптечка %1").arg(i, 3, 10, QLatin1Char('0')));
    for (int i = 1; i <= 50; ++i)
        NewGoods(QStringLiteral("ПАРАЦЕТАМОЛ %1").arg(i, 2, 10, QLatin1Char('0')));
    auto f = ShownList();
    Choose(*f, QStringLiteral("Наименование"));
    // Only the first 100 of 300 rows are loaded, so "ПАРАЦЕТАМОЛ 01" is certainly not among them
    // yet.
    ASSERT_EQ(f->Table->RecordCount(), 100);
    EXPECT_EQ(CurrentName(*f), QStringLiteral("Аптечка 001"));
    f->Grid->setFocus();
    f->Grid->SetSelectedIndex(gridtyping::ColumnOf(f->Grid, QStringLiteral("NAME")));
    TypeKeys(f->Grid, QStringLiteral("пар"));
    EXPECT_EQ(f->ThSearchBuffer(), QStringLiteral("пар"));
    EXPECT_EQ(CurrentName(*f), QStringLiteral("ПАРАЦЕТАМОЛ 01"));
    // The match is row 251, so reaching it means that more than 250 rows were fetched on the way.
    EXPECT_GT(f->Table->RecordCount(), 250);
}

TEST_F(goods_search, SearchByNameOrMnnMovesTheGoodsList)
{
    MnnGoods();
    // No goods list open: no rows and no error.
    TAdvFindGoodsForm *w = GetAdvFindGoodsForm();
    EXPECT_EQ(w, GetAdvFindGoodsForm());
    w->EditText->setEditText(QStringLiteral("ацетил"));
    w->BitBtnFindClick();
    EXPECT_TRUE(Results(*w).isEmpty());
    EXPECT_TRUE(FPort->Records(UiRecord::PrepareHint).isEmpty());
    // This window was made with no goods list around. It is deleted so that the action below
    // starts with a new one.
    delete w;

    auto list = ShownList();
    ASSERT_TRUE(list->ActionAdvSearch->isVisible() && list->ActionAdvSearch->isEnabled());
    list->ActionAdvSearch->trigger();
    w = GetAdvFindGoodsForm();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Поиск в справочнике товаров"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(gridtyping::ColumnOf(w->Grid, QStringLiteral("MNN")), 1);
    EXPECT_TRUE(w->BtnDoContaining->isChecked());
    w->EditText->setEditText(QStringLiteral("ацетил"));
    w->BitBtnFindClick();
    EXPECT_EQ(Results(*w), QStringList({"Аспирин", "Ацетилцистеин", "Флуимуцил"}));
    EXPECT_EQ(w->TableName(), QStringLiteral("GOODS"));
    // Each step of the search query must carry the goods list along, so the names are compared row
    // by row and not just once at the end.
    for (w->Search().Query().First(); !w->Search().Query().Eof(); w->Search().Query().Next())
        EXPECT_EQ(CurrentName(*list), w->Search().Query().FieldByName(QStringLiteral("NAME"))->AsString());

    // F12: the starting mode (normalised name or MNN as stored); F12 again: back.
    w->InvisibleF12Action->trigger();
    EXPECT_TRUE(w->BtnDoStarting->isChecked());
    // "Флуимуцил" drops out because this mode takes the MNN as stored and its value is in lower
    // case. "Аспирин" stays through its upper-case MNN and "Ацетилцистеин" through its name.
    EXPECT_EQ(Results(*w), QStringList({"Аспирин", "Ацетилцистеин"}));
    w->InvisibleF12Action->trigger();
    EXPECT_TRUE(w->BtnDoContaining->isChecked());
    EXPECT_EQ(Results(*w).size(), 3);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TFindOptionsHistory h;
    // A separate object reads the history back, so the check covers what was really saved. The
    // same text was searched more than once and still makes one entry.
    h.Load();
    EXPECT_EQ(h.Items, QStringList{QStringLiteral("ацетил")});
}

// The goods list sorted by name descending with a type-ahead buffer, and the search window over
// it, for a person to look at: VEX_SCREENSHOT_DIR names the folder.
TEST_F(goods_search, PictureOfTheListWithTheSearchWindow)
{
    const QString dir = vex::test::PictureDir();
    MnnGoods();
    for (const char *n : {"Анальгин", "Бромгексин", "Валидол", "Глицин", "Димедрол", "Парацетамол-УБФ", "Пармидин", "Цитрамон"})
        NewGoods(QString::fromUtf8(n));
    auto list = ShownList();
    list->move(0, 0);
    Choose(*list, QStringLiteral("Наименование - убыв."));
    list->Grid->setFocus();
    list->Grid->SetSelectedIndex(gridtyping::ColumnOf(list->Grid, QStringLiteral("NAME")));
    TypeKeys(list->Grid, QStringLiteral("пар"));
    list->ActionAdvSearch->trigger();
    TAdvFindGoodsForm *w = GetAdvFindGoodsForm();
    w->EditText->setEditText(QStringLiteral("ацетил"));
    w->BitBtnFindClick();
    w->resize(560, 260);
    // At 420,300 with a size of 560 by 260 the window ends at 980,560, inside the list's 1000 by
    // 600, so one picture holds both.
    w->move(420, 300);
    // The type-ahead buffer as it stands after typing (the search moved the list since).
    list->SetThSearchBuffer(QStringLiteral("пар"));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    QPixmap shot;
    // On xcb the screen itself is captured, which works because the list was moved to 0,0. On
    // other platforms the two windows are grabbed separately and put together.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1000, 600);
    } else {
        shot = list->grab();
        QPainter p(&shot);
        // The offset between the two positions is where the window belongs in the list's picture:
        // 420,300 less 0,0.
        p.drawPixmap(w->pos() - list->pos(), w->grab());
    }
    EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("goods_list_search.png")), "PNG"));
}
