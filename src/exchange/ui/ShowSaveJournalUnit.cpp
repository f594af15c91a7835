#include "ShowSaveJournalUnit.h"

#include "DMQueries.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "UibHelpers.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

QPointer<TShowSaveJournalForm> gSaveJournal;

const QString kJournal = QStringLiteral("select * from import_invoices_save_journal\n"
                                        "where id_import_invoices = :id\n"
                                        "order by id");

} // namespace

TShowSaveJournalForm::TShowSaveJournalForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ShowSaveJournalForm"));
    setWindowTitle(QStringLiteral("Журнал автоматической генерации накладных"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 360);
    auto *l = new QVBoxLayout(this);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    AddGridColumn(Grid, QStringLiteral("regdt"), QStringLiteral("Дата/время"), 130, 0);
    AddGridColumn(Grid, QStringLiteral("COMMENTS"), QStringLiteral("Комментарий"), 500, 1);
    l->addWidget(Grid);
}

TShowSaveJournalForm::~TShowSaveJournalForm()
{
    FDS->SetDataSet(nullptr);
}

TShowSaveJournalForm *TShowSaveJournalForm::Instance() { return gSaveJournal.data(); }

void TShowSaveJournalForm::SetID(qint64 ID)
{
    FID = ID;
    TWaitCursor wc;
    try {
        FDS->SetDataSet(nullptr);
        uib::UIBReadQueryDB(&List, kJournal, {Variant(ID)}, DMFibDB());
        FDS->SetDataSet(&List);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    show();
}

TShowSaveJournalForm *ShowSaveJournal(qint64 ID)
{
    if (!gSaveJournal)
        gSaveJournal = new TShowSaveJournalForm(nullptr);
    gSaveJournal->SetID(ID);
    return gSaveJournal.data();
}
