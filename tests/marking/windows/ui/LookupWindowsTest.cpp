// The look-up windows against the stand-in: the SGTINs asked and the memo of those not found,
// the SSCC checks of the two hierarchy windows, the bold asked row, the organisation chosen by
// the entries.
#include "MDLPQuerySGTINPublicUnit.h"
#include "MDLPQuerySSCCPublicUnit.h"
#include "MDLPQuerySSCCUnit.h"
#include "KnownForms.h"
#include "MarkingFixture.h"
#include "MarkingWindowEntries.h"
#include "MarksSeed.h"
#include "RegisterMarkingWindows.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

// Drives the SGTIN and SSCC look-up forms against scripted service answers and checks what was
// asked and what was shown. The fixture seeds a storage, authenticates and registers the window
// entries; the tests then open a form through an entry or by its class name. Outgoing requests are
// read back from the service and warnings from the port, so both must hold only the records of the
// case being checked. The entries are shared between tests, which is why they are copied before
// registration and put back afterwards.
class LookupWindows : public marking_client
{
protected:
    MarkingWindowEntries saved;
    void SetUp() override
    {
        marking_client::SetUp();
        MarksSeed{db()}.Storage("P-1", QString(), org);
        Authenticate();
        // The copy has to be taken before the registration below, or TearDown would put back the
        // registered entries instead of the earlier ones.
        saved = MarkingEntries();
        RegisterMarkingWindows();
    }
    void TearDown() override
    {
        // Restored before the base class is torn down, so the next test starts from the entries
        // this one found.
        MarkingEntries() = saved;
        marking_client::TearDown();
    }
    // Collects the texts of the PrepareHint records in the port's order. It serves both as an
    // expected value and as the explanation printed when a row check fails.
    QStringList Warnings() const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            out << r.Text;
        return out;
    }
};

TEST_F(LookupWindows, PublicSGTINsAskedAndTheOnesNotFound)
{
    const QString path = QStringLiteral("/api/v1/reestr/sgtin/public/sgtins-by-list");
    // One code is answered as found and two as failed, so the table must get one row while the
    // memo names the other two.
    service->Script(path, Answer(200, QJsonDocument(QJsonObject{{"entries", QJsonArray{QJsonObject{{"sgtin", "a"}, {"sscc", "046000000000000017"}, {"batch", "B1"}, {"prod_name", "P"}, {"sell_name", "S"},
                                     {"prod_d_name", "D"}, {"prod_form_name", "F"}, {"reg_date", "2020-01-02"}, {"reg_number", "ЛП-1"},
                                     {"drug_code", "7"}, {"reg_holder", "H"}, {"status", "in_circulation"}, {"emission_type", "1"},
                                     {"branch_id", "00000000012345"}}}},
                                                                {"failed_entries", QJsonArray{"b", "c"}}})
                                          .toJson(QJsonDocument::Compact)));
    // The input mixes a semicolon, a comma and stray spaces: "a; b , c" must come out as the three
    // bare codes a, b and c.
    ShowMDLPQuerySGTINPublicForm(QStringLiteral("a; b , c"), 0);
    auto *w = qobject_cast<TMDLPQuerySGTINPublicForm *>(FindFormByClass(&TMDLPQuerySGTINPublicForm::staticMetaObject, nullptr, true));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->OrgID(), org); // 0 leaves the first
    ASSERT_EQ(service->Requests(path).size(), 1u);
    // The body is compared as exact text, so the order of the codes and the absence of spaces
    // count too.
    EXPECT_EQ(service->Requests(path)[0].Body, "{\"filter\":{\"sgtins\":[\"a\",\"b\",\"c\"]}}");
    EXPECT_EQ(w->CDS.RecordCount(), 1) << Warnings().join("|").toStdString();
    EXPECT_TRUE(w->MemoNotFound->isVisibleTo(w));
    EXPECT_EQ(w->MemoNotFound->toPlainText(), "Не найдены SGTIN:  b, c");
    EXPECT_TRUE(w->MemoRaw->toPlainText().contains("failed_entries"));
    // The entry leaves the form open, so the test deletes it.
    delete w;
}

TEST_F(LookupWindows, SSCCInputsAreCheckedBeforeAnyRequest)
{
    const QString box = QStringLiteral("046000000000000017");
    struct Case
    {
        const char *cls;
        QString input;
        QString warning; // empty: asked
    };
    // The padded box is 19 characters long: the first form refuses it on length, the public one
    // asks for the 18 digits without the space. Eighteen letters pass the length check and fail on
    // digits; the all-zero code is refused with that same digits message.
    const Case cases[] = {
        {"TMDLPQuerySSCCForm", box + " ", "Некорректный SSCC (длина должна составлять 18 символов), запрос невозможен"},
        {"TMDLPQuerySSCCPublicForm", box + " ", ""},
        {"TMDLPQuerySSCCForm", "ABCDEFGHIJKLMNOPQR", "Некорректный SSCC (должны быть только цифры), запрос невозможен"},
        {"TMDLPQuerySSCCPublicForm", "000000000000000000", "Некорректный SSCC (должны быть только цифры), запрос невозможен"},
        {"TMDLPQuerySSCCPublicForm", box.left(17), "Некорректный SSCC (длина должна составлять 18 символов), запрос невозможен"},
    };
    // Builds one box of the hierarchy; nesting goes through childs, so the same helper makes the
    // parent holding the box and the box alone.
    auto node = [](const QString &sscc, const QJsonArray &childs) {
        return QJsonObject{{"sscc", sscc}, {"packing_date", "2024-01-01T10:00:00Z"}, {"owner_organization_name", "O"},
                           {"owner_id", "00000000000077"}, {"childs", childs}};
    };
    const QString fullPath = "/api/v1/reestr/sscc/" + box + "/full-hierarchy";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls + (" " + c.input.toStdString()));
        // Both recorders are emptied for each case, since the checks below expect exactly one
        // request or exactly one warning.
        port->Clear();
        service->ClearRequests();
        if (c.warning.isEmpty())
            service->Script(fullPath, Answer(200, QJsonDocument(QJsonObject{{"up", node("046000000000000099", {node(box, {})})},
                                                                            {"down", node(box, {})}})
                                                      .toJson()));
        auto *w = qobject_cast<TMDLPLookupForm *>(CreateKnownForm(QString::fromLatin1(c.cls)));
        ASSERT_NE(w, nullptr);
        w->show();
        w->EditCode->setText(c.input);
        w->ActionRefresh->trigger();
        if (c.warning.isEmpty()) {
            EXPECT_EQ(service->Requests().size(), 1u);
            auto *p = qobject_cast<TMDLPQuerySSCCPublicForm *>(w);
            ASSERT_NE(p, nullptr);
            // The asked box's row of the parents is bold, the others are not.
            QStringList bold;
            // The grid's callback is called directly for each row, with the dataset standing on
            // that row. Of the parent ending in 99 and the box ending in 17, only the box may be
            // bold.
            for (p->Up.First(); !p->Up.Eof(); p->Up.Next()) {
                // A new font for each row, so bold set for one row cannot carry over to the next.
                CellFont font;
                TColor bg = clNone;
                p->GridUp->OnGetCellParams(nullptr, p->Up.Fields(0), font, bg, false);
                if (font.Font.bold())
                    bold << p->Up.FieldByName("sscc")->AsString();
            }
            EXPECT_EQ(bold, QStringList{box}) << Warnings().join("|").toStdString();
        } else {
            EXPECT_TRUE(service->Requests().empty());
            EXPECT_EQ(Warnings(), QStringList{c.warning});
        }
        delete w;
    }
}

TEST_F(LookupWindows, AnOrganisationNotInTheChooserLeavesNoneChosen)
{
    service->Always("/api/v1/reestr/sgtin/public/sgtins-by-list", Answer(200, "{\"entries\":[]}"));
    // The id lies 1000 above the seeded organisation. Unlike 0, which picks the first entry, an
    // unknown id must leave the choice empty, and the code still has to reach the edit.
    MarkingEntries().ShowMDLPQuerySGTINPublicForm(org + 1000, QStringLiteral("a"));
    auto *w = qobject_cast<TMDLPQuerySGTINPublicForm *>(FindFormByClass(&TMDLPQuerySGTINPublicForm::staticMetaObject, nullptr, true));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->OrgID(), 0);
    EXPECT_EQ(w->EditCode->text(), "a");
    delete w;
}
