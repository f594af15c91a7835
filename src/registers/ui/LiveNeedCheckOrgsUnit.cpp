/*
 * Lists suppliers and helps the user match each one to the statistical directory.
 * OpenLiveNeedCheckOrgs runs the check, reports its counts, then shows the window and loads it
 * through Refresh. Correct handles the current row in a search dialog, and CorrectAll walks the
 * table calling Correct for the unmatched rows. EAbort is the signal between them: Correct throws
 * it when the user breaks off, and its callers catch it quietly.
 */
#include "LiveNeedCheckOrgsUnit.h"

#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FindStatOrgUnit.h"
#include "GridColumnHelpers.h"
#include "MOLSRegistration.h"
#include "MOLSReport.h"
#include "MOLSWidgets.h"
#include "WinColors.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

TLiveNeedCheckOrgsForm::TLiveNeedCheckOrgsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LiveNeedCheckOrgsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Проверка поставщиков"));
    auto *l = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    l->addWidget(bar);
    auto act = [this, bar](const QString &text, const char *name) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        addAction(a);
        return a;
    };
    ActionRefresh = act(QStringLiteral("Открыть/обновить"), "BtnRefresh");
    ActionCorrect = act(QStringLiteral("Согласование, поиск пар, исправление ИНН"), "ActionCorrect");
    ActionCorrect->setShortcut(QKeySequence(Qt::Key_F2));
    ActionCorrectAll = act(QStringLiteral("Согласование по списку последовательно"), "ActionCorrectAll");
    // MolsGrid also hands back the data source through FDS, which Refresh and the destructor rely
    // on.
    Grid = MolsGrid(this,
                    {{"ID", "ID"}, {"NAME", "Наименование"}, {"INN", "ИНН"}, {"ADDRESS", "Адрес"},
                     {"NAME_STAT_ORGS", "Наименование в стат. справочнике"}, {"ADDRESS_STAT_ORGS", "Адрес в стат.справочнике"}},
                    160, 160, &FDS);
    l->addWidget(Grid, 1);
    // Suppliers without a directory match are drawn in gray; highlighted cells keep their own font
    // colour. ID_STAT_ORGS is not a visible column, but the query must return it for this test.
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool highlight) {
        if (!highlight && Table.Active() && !Table.IsEmpty() && Table.FieldByName(QStringLiteral("ID_STAT_ORGS"))->IsNull())
            font.Color = clGray;
    };
    connect(ActionRefresh, &QAction::triggered, this, &TLiveNeedCheckOrgsForm::Refresh);
    connect(ActionCorrect, &QAction::triggered, this, [this] {
        // Qt does not support exceptions leaving a slot, so a break-off by the user ends here.
        try {
            Correct();
        } catch (const EAbort &) {
        }
    });
    connect(ActionCorrectAll, &QAction::triggered, this, &TLiveNeedCheckOrgsForm::CorrectAll);
    resize(900, 450);
}

// Unhooks the table before the form's members are destroyed, so the data source is not left
// pointing at it.
TLiveNeedCheckOrgsForm::~TLiveNeedCheckOrgsForm() { FDS->SetDataSet(nullptr); }

void TLiveNeedCheckOrgsForm::Refresh()
{
    // The grid is detached while the table is refilled and connected again only after a successful
    // read.
    FDS->SetDataSet(nullptr);
    MolsWithWaitCursor([this] { DMReadQuery(&Table, MOLSSuppliersSQL() + QStringLiteral(" order by o.name")); });
    FDS->SetDataSet(&Table);
    Table.First();
}

void TLiveNeedCheckOrgsForm::Correct()
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    // A linked supplier is not searched again; the user only gets a hint.
    if (!Table.FieldByName(QStringLiteral("ID_STAT_ORGS"))->IsNull()) {
        CreateHintI(QStringLiteral("Уже связано"));
        return;
    }
    TFindStatOrgForm f(this);
    f.ORGID = Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const QString name = Table.FieldByName(QStringLiteral("NAME"))->AsString();
    f.LabOrgName->setText(name);
    f.LabOrgAddress->setText(Table.FieldByName(QStringLiteral("ADDRESS"))->AsString());
    f.LabOrgINN->setText(Table.FieldByName(QStringLiteral("INN"))->AsString());
    PositionRecord pr;
    // Cuts a word from the name at spaces, tabs and line breaks as the initial search text, since
    // a full name would rarely match exactly.
    GetWord(name, pr, QStringLiteral(" \t\r\n"));
    f.EditOrgName->setText(pr.Text);
    f.Open();
    const int r = f.Run();
    // Abort differs from a plain refusal: a refusal just returns, so CorrectAll goes on to the
    // next supplier, while the exception ends the whole run.
    if (r == TFindStatOrgForm::Abort)
        throw EAbort(QString());
    // The found INN only fills a gap; one already present in the row is kept.
    if (r == QDialog::Accepted && Table.FieldByName(QStringLiteral("INN"))->AsString().isEmpty()) {
        Table.Edit();
        Table.FieldByName(QStringLiteral("INN"))->SetAsString(f.ResultINN);
        Table.Post();
    }
}

void TLiveNeedCheckOrgsForm::CorrectAll()
{
    if (!Table.Active())
        return;
    // Keeps the grid from following each step of the walk; the matching EnableControls is reached
    // after a break-off too, because EAbort is caught before it.
    Table.DisableControls();
    try {
        for (Table.First(); !Table.Eof(); Table.Next())
            if (Table.FieldByName(QStringLiteral("ID_STAT_ORGS"))->AsLargeInt() == 0)
                Correct();
    } catch (const EAbort &) {
    }
    Table.EnableControls();
}

TLiveNeedCheckOrgsForm *OpenLiveNeedCheckOrgs()
{
    const TMOLSCheckCounts c = CheckStatOrgs(DM());
    // The check runs before the window is created, so the counts describe the state before any
    // manual matching.
    CreateHintI(QStringLiteral("Всего позиций в отчете : %1\rИз них согласовано со справочником товаров: %2\r"
                               "Из них согласовано со справочником поставщиков: %3")
                    .arg(c.CntAll)
                    .arg(c.CntReg)
                    .arg(c.CntRegOrg),
                QStringLiteral("Проверка поставщиков"), 60);
    // The window has no parent and deletes itself on close, so the returned pointer is valid only
    // until then.
    auto *f = new TLiveNeedCheckOrgsForm(nullptr);
    f->show();
    f->Refresh();
    return f;
}
