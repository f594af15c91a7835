// The drug register search window against a stand-in site on 127.0.0.1: a search by number, the
// detail of the found record, the hand-over to a document window and a picture for a person.
#include "../RegistryPricesFixture.h"

#include "GRLSFindUnit.h"
#include "HttpStandIn.h"
#include "InterfaceGRLSRowDestinationUnit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QUrlQuery>

namespace {

// Plays an open document window: it is a widget that can be shown and hidden, and it keeps the
// last row it was given for comparison.
class GrlsDestinationStandIn : public QWidget, public IInterfaceGRLSRowDestination
{
public:
    QStringList Got;
    bool IsOpened() override { return true; }
    void AddRowFromGRLS(const QString &pName, const QString &pForm, bool NewRow, const QString &pNameProducer,
                        const QString &pNameCountry, const QString &pAddressProducer, const QString &pMNN,
                        const QString &pRegNumber) override
    {
        // The order is that of the parameters, with NewRow put as a word, so one list comparison
        // covers the whole hand-over.
        Got = {pName, pForm, NewRow ? QStringLiteral("new") : QStringLiteral("current"), pNameProducer, pNameCountry,
               pAddressProducer, pMNN, pRegNumber};
    }
};

// One found record. The form cell ends in a semicolon that must not reach the document, and the
// argument of the row's click handler is quoted with HTML entities.
const QByteArray GrlsListAnswer =
    "<span id=\"ctl00_plate_lrecn\" >Найдено: 1</span><table>"
    "<tr class=\"hi_sys poi\" onclick=\"det(&#39;g-1&#39;)\"><td class=\"x\">1</td><td>Аспирин Кардио</td>"
    "<td>Ацетилсалициловая кислота</td><td class=\"f\">таблетки кишечнорастворимые;</td><td>Байер АГ</td>"
    "<td class=\"c\">Германия</td><td>П N015402/01</td><td class=\"d\">12.12.2008</td><td class=\"d\"></td>"
    "<td class=\"d\">01.02.2019</td></tr></table>";

// The single form row lists two packings, which have to become two rows in Forms. The other table
// has one production site.
const QByteArray GrlsDetailAnswer =
    "<table id=\"ctl00_plate_drugforms\"><tr><td class=\"a\">таблетки</td><td>100 мг</td><td><ul><li>блистер 14</li>"
    "<li>блистер 28</li></ul></td></tr></table>"
    "<table id=\"ctl00_plate_gr_mnf\"><tr><td>1</td><td>Производство</td><td>Байер Фарма АГ</td><td>Леверкузен</td>"
    "<td>Германия</td></tr></table>";

} // namespace

TEST_F(registers_RegistryPrices, GRLSWindowSearchDetailAndHandOver)
{
    QList<QByteArray> targets;
    HttpStandIn site([&](const HttpStandInRequest &r) {
        targets << r.Target;
        HttpStandInAnswer a;
        // The path decides the answer: the detail page gets the detail, and any other request gets
        // the list.
        a.Body = r.Target.startsWith("/Grls_View_v2.aspx") ? GrlsDetailAnswer : GrlsListAnswer;
        return a;
    });
    // Written before the window is made and searches, so that its requests go to the local server.
    GetAppIniFile()->WriteString(QStringLiteral("grls"), QStringLiteral("url"), site.Url(QString()));
    auto *f = new TGRLSFindForm;
    f->resize(1100, 600);
    f->show();
    bool done = false;
    // Connected before the search starts, so that the signal cannot be missed.
    QObject::connect(f, &TGRLSFindForm::searchFinished, [&] { done = true; });
    f->SearchByRegNumber(QStringLiteral("П N015402/01"));
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(done);
    ASSERT_FALSE(targets.isEmpty());
    // The number holds Cyrillic letters, a space and a slash. Decoding the recorded request shows
    // that they were encoded properly on the way out.
    EXPECT_EQ(QUrlQuery(QUrl(QString::fromLatin1(targets[0]))).queryItemValue(QStringLiteral("RegNumber"), QUrl::FullyDecoded),
              QStringLiteral("П N015402/01"));
    EXPECT_EQ(f->CDS.RecordCount(), 1);
    EXPECT_TRUE(AlertTexts(mtError).isEmpty());

    // The hand-over without a detail: the holder, its country and no address.
    GrlsDestinationStandIn doc;
    doc.show();
    QCoreApplication::processEvents();
    // The document is shown and its events handled first. This call then looks for a destination,
    // and the hand-over action is enabled once one is found.
    f->UpdateDestination();
    ASSERT_TRUE(f->ActionGRLSEnter->isEnabled());
    f->ActionGRLSEnter->trigger();
    // The address is empty because the list has no such column, and the row is handed over as a
    // new one.
    EXPECT_EQ(doc.Got, (QStringList{"Аспирин Кардио", "таблетки кишечнорастворимые", "new", "Байер АГ", "Германия", "",
                                    "Ацетилсалициловая кислота", "П N015402/01"}));
    // With the detail: the form row and the production site.
    f->ActionOpenDetail->trigger();
    EXPECT_EQ(f->Forms.RecordCount(), 2);
    EXPECT_EQ(f->Sites.RecordCount(), 1);
    f->ActionGRLSEnter1->trigger();
    // The form, dose and first packing are joined into one text, and the producer, country and
    // address now come from the site row. The name, substance and number still come from the found
    // record, and the current row is filled instead of a new one.
    EXPECT_EQ(doc.Got, (QStringList{"Аспирин Кардио", "таблетки 100 мг блистер 14", "current", "Байер Фарма АГ", "Германия",
                                    "Леверкузен", "Ацетилсалициловая кислота", "П N015402/01"}));
    doc.hide();
    // Looks for a destination again now that the document is hidden. The document is a local of
    // this test and should not stay the target.
    f->UpdateDestination();

    const QString env = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    // Without the variable the picture goes to a screenshots folder beside the program's own, so
    // this test writes a file on every run.
    const QString dir = env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots") : env;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QDir(dir).filePath(QStringLiteral("registers_grls_search.png"))));
    f->close();
}
