// The glossary analysis window offscreen: a book without analysis warns and leaves the lists
// closed, countries list without further names, and "Проверка " runs the check in a background
// query and shows its log.
#include "../PriceFixture.h"

#include "AnalizeGlossariesUnit.h"
#include "DBThread.h"
#include "EventLoopWait.h"
#include "MemDataSet.h"

#include <QAction>
#include <QComboBox>

TEST_F(purchasing, GlossaryAnalysisWindowOpensBooksAndRunsTheCheck)
{
    const qint64 germany = Id(QStringLiteral("insert into countries (name) values ('Германия') returning id"));
    // The glossary entry ties the spelling "Germany" to the country, giving the analysis exactly
    // one line to show.
    Exec(QStringLiteral("execute procedure save_glossary_countries('Germany', :id)"), {germany});
    TAnalizeGlossariesForm f;
    f.show();
    f.EditS2SpravType->setCurrentIndex(2);
    f.ActionOpen->trigger();
    // The refused book must leave the dataset closed, so no stale list is shown under the wrong
    // title.
    EXPECT_FALSE(f.DSSprav->Active());
    bool warned = false;
    for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
        warned = warned || r.Text == QStringLiteral("Анализ данной функции не реализован");
    EXPECT_TRUE(warned);

    f.EditS2SpravType->setCurrentIndex(4);
    f.ActionOpen->trigger();
    ASSERT_TRUE(f.DSSprav->Active());
    ASSERT_EQ(f.DSSprav->RecordCount(), 1);
    EXPECT_TRUE(f.DSSprav->FieldByName(QStringLiteral("name1"))->IsNull());
    EXPECT_TRUE(f.DSSprav->FieldByName(QStringLiteral("name2"))->IsNull());
    EXPECT_EQ(f.DSGlossary->RecordCount(), 1);
    // The entry was saved as "Germany" but is listed in capitals, the form in which the glossary
    // keeps it.
    EXPECT_EQ(f.DSGlossary->FieldByName(QStringLiteral("name"))->AsString(), "GERMANY");

    QString caption;
    QStringList log;
    // The callback stands in for the log window and writes into the two local variables.
    TDBThread::SetShowLogWindow([&](const QString &c, const QStringList &lines) {
        caption = c;
        log = lines;
    });
    ASSERT_NE(f.ActionCheckExecute(), nullptr);
    // The check runs in the background, so the test waits until the callback has delivered a
    // caption.
    EXPECT_TRUE(WaitUntil([&] { return !caption.isEmpty(); }));
    // The callback refers to locals of this test and is removed before they go out of scope.
    TDBThread::SetShowLogWindow({});
    EXPECT_EQ(caption, "Проверка нормализации строк");
    // One country exists and its stored form is already right, so one is checked and none
    // corrected.
    EXPECT_TRUE(log.contains(QStringLiteral("COUNTRIES: проверено 1, исправлено 0"))) << log.join('\n').toStdString();
}
