/*
 * Links one of our organisations to a record of the service's supplier list. The caller sets ORGID
 * and the three labels, then calls Run(). Open() searches by the three fields and fills Table;
 * scrolling through the rows changes the OK button's caption through UpdateCaption(). BtnOkClick()
 * makes the link and, on success, leaves the answer in ResultID and ResultINN.
 */
#include "FindStatOrgUnit.h"

#include "DMQueries.h"
#include "DataSource.h"
#include "Field.h"
#include "GridColumnHelpers.h"
#include "MOLSRegistration.h"
#include "MOLSReport.h"
#include "MOLSWidgets.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::function<int(TFindStatOrgForm *)> TFindStatOrgForm::ExecHook;

TFindStatOrgForm::TFindStatOrgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindStatOrgForm"));
    setWindowTitle(QStringLiteral("Поиск в списке поставщиков ") + QString::fromLatin1(MOLSHostName));
    setMinimumSize(390, 360);
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    l->addLayout(form);
    // Adds a label with our own value and, below it, the search edit for the same property. Label
    // and edit are passed by reference to set the members, and Enter in an edit starts the search.
    auto pair = [this, form](const QString &caption, const char *lab, const char *edit, QLabel *&label, QLineEdit *&line) {
        label = new QLabel(this);
        label->setObjectName(QLatin1String(lab));
        line = new QLineEdit(this);
        line->setObjectName(QLatin1String(edit));
        form->addRow(caption, label);
        form->addRow(QString(), line);
        connect(line, &QLineEdit::returnPressed, this, &TFindStatOrgForm::Open);
    };
    pair(QStringLiteral("-наименование"), "LabOrgName", "EditOrgName", LabOrgName, EditOrgName);
    pair(QStringLiteral("-адрес"), "LabOrgAddress", "EditOrgAddress", LabOrgAddress, EditOrgAddress);
    pair(QStringLiteral("-ИНН"), "LabOrgINN", "EditOrgINN", LabOrgINN, EditOrgINN);
    Grid = MolsGrid(this, {{"ID", "ID"}, {"NAME", "Наименование"}, {"ADDRESS", "Адрес"}, {"INN", "ИНН"}}, 150, 150, &FDS);
    l->addWidget(Grid, 1);
    auto *buttons = new QHBoxLayout();
    l->addLayout(buttons);
    const QList<QPushButton *> b = MolsButtonRow(
        this, buttons, {{"BtnOk", QStringLiteral("Связать")}, {"BtnStop", QStringLiteral("СТОП")}, {"BtnCancel", QStringLiteral("Отмена")}});
    BtnOk = b[0];
    BtnStop = b[1];
    BtnCancel = b[2];
    connect(BtnOk, &QPushButton::clicked, this, &TFindStatOrgForm::BtnOkClick);
    // Abort is 3, apart from Qt's 0 for Rejected and 1 for Accepted, so the caller can tell a stop
    // from a cancel.
    connect(BtnStop, &QPushButton::clicked, this, [this] { done(Abort); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Grid->OnDblClick = [this] { BtnOkClick(); };
    Table.AfterScroll = [this](DataSet &) { UpdateCaption(); };
    resize(600, 450);
}

// Table is destroyed before the child widgets are, so the data source must release it here.
TFindStatOrgForm::~TFindStatOrgForm() { FDS->SetDataSet(nullptr); }

// Combines the texts of the three edits in one search, whichever of them Enter was pressed in.
void TFindStatOrgForm::Open()
{
    FDS->SetDataSet(nullptr);
    MolsWithWaitCursor([this] { FindStatOrgs(DM(), &Table, EditOrgName->text(), EditOrgAddress->text(), EditOrgINN->text()); });
    FDS->SetDataSet(&Table);
    UpdateCaption();
    Grid->setFocus();
}

// The wording depends on how the row's INN compares with ours, read from the label LabOrgINN. With
// no rows the caption is left unchanged.
void TFindStatOrgForm::UpdateCaption()
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    BtnOk->setText(StatOrgLinkCaption(StatOrgLinkCase(Table.FieldByName(QStringLiteral("INN"))->AsString(), LabOrgINN->text())));
}

// LabOrgINN supplies our INN for the link, so its text is data and not mere display. An empty
// answer from LinkStatOrg is taken as no link: the dialog stays open and the results stay unset.
void TFindStatOrgForm::BtnOkClick()
{
    if (!Table.Active() || Table.IsEmpty())
        return;
    const QString inn = LinkStatOrg(DM(), ORGID, LabOrgINN->text(), Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                                    Table.FieldByName(QStringLiteral("INN"))->AsString());
    if (inn.isEmpty())
        return;
    ResultINN = inn;
    ResultID = Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    done(QDialog::Accepted);
}
