/*
 * Builds the dialog for one additional route-sheet job and moves its values between the controls
 * and a WayBillJob record. The constructor creates the controls, binds the storage combo and, when
 * an ID is given, fills them from the database; save() gathers them back into a record and writes
 * it. FID decides between the two modes, with 0 for a new job, and FSavedID carries the result out
 * to EditWayBillJob(), which runs the dialog.
 */
#include "EditWayBillJobUnit.h"

#include "ComboeditClassHelper.h"
#include "DMQueries.h"
#include "DateEdit.h"
#include "ExceptionWarning.h"
#include "SelectStdWaybillUnit.h"
#include "WayBillJobs.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

TEditWayBillJobForm::TEditWayBillJobForm(qint64 ID, qint64 IDStorage, QWidget *parent) : QDialog(parent), FID(ID)
{
    setObjectName(QStringLiteral("EditWayBillJobForm"));
    setWindowTitle(QStringLiteral("Доп.задание для путевых листов"));
    resize(520, 360);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    auto line = [&](QWidget *w, const QString &caption) {
        grid->addWidget(w, row, 0);
        grid->addWidget(new QLabel(caption, this), row, 1);
        ++row;
    };
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    line(EditStorage, QStringLiteral("- склад/торг.точка"));
    EditContent = new QPlainTextEdit(this);
    EditContent->setObjectName(QStringLiteral("EditContent"));
    line(EditContent, QStringLiteral("- текст задания"));
    const char *const counts[][2] = {{"EditCntFullBoxes", "- мест"}, {"EditCntFullBoxes1", "- мест (гр.1)"},
                                     {"EditCntFullBoxes2", "- мест (гр.2)"}, {"EditCntFullBoxes3", "- мест (гр.3)"}};
    // Addresses of the member pointers, so one loop can both create the editors and set the
    // members. The order must match CntFullBoxes[0..3] and the array in save(), otherwise counts
    // land in the wrong group.
    QLineEdit **edits[] = {&EditCntFullBoxes, &EditCntFullBoxes1, &EditCntFullBoxes2, &EditCntFullBoxes3};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(counts[i][0]));
        // The upper limit is the largest 32-bit int, the type save() reads with toInt(). An empty
        // field stays possible and is read as 0.
        e->setValidator(new QIntValidator(0, 2147483647, e));
        line(e, QString::fromUtf8(counts[i][1]));
        *edits[i] = e;
    }
    EditDateDoc = new DateEdit(this);
    EditDateDoc->setObjectName(QStringLiteral("EditDateDoc"));
    EditDateDoc->setSpecialValueText(QStringLiteral(" "));
    EditDateDoc->SetDate(0);
    line(EditDateDoc, QStringLiteral("- дата"));
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid, 1);
    AddAcceptCancelButtons(this, layout, BtnOk, BtnCancel);
    BtnOk->setDefault(false);   // Enter starts a new line of the text; Ctrl+Enter accepts
    // Qt has separate codes for the main Return key and the keypad Enter.
    for (auto key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, BtnOk, &QPushButton::click);
    connect(BtnOk, &QPushButton::clicked, this, &TEditWayBillJobForm::save);
    // Must come before SetIDStorage(), which does nothing while FStorage is null.
    FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));

    WayBillJob job;
    // Clearing FID here also sends a vanished job down the branch below that presets IDStorage,
    // and makes save() pass ID 0.
    if (FID != 0 && !ReadWayBillJob(DMDB(), FID, job))
        FID = 0;
    if (FID != 0) {
        EditDateDoc->SetDate(job.DateDoc);
        SetIDStorage(job.IDStorage);
        EditContent->setPlainText(job.Content);
        for (int i = 0; i < 4; ++i)
            (*edits[i])->setText(job.CntFullBoxes[i] ? QString::number(job.CntFullBoxes[i]) : QString());
    } else if (IDStorage != 0) {
        SetIDStorage(IDStorage);
    }
}

qint64 TEditWayBillJobForm::IDStorage() const { return FStorage ? FStorage->IDInt() : 0; }

void TEditWayBillJobForm::SetIDStorage(qint64 id)
{
    if (FStorage)
        FStorage->SetIDInt(id);
}

void TEditWayBillJobForm::save()
{
    WayBillJob job;
    job.ID = FID;
    job.IDStorage = IDStorage();
    job.DateDoc = EditDateDoc->Date();
    job.Content = EditContent->toPlainText();
    const QLineEdit *edits[] = {EditCntFullBoxes, EditCntFullBoxes1, EditCntFullBoxes2, EditCntFullBoxes3};
    for (int i = 0; i < 4; ++i)
        job.CntFullBoxes[i] = edits[i]->text().trimmed().toInt();
    try {
        // floor() drops the time of day, so 45000.75 is passed as 45000. A throw skips both the
        // assignment and accept().
        FSavedID = SaveWayBillJob(DMDB(), job, std::floor(dt::Now()));
        accept();
    } catch (const ExceptionWarning &e) {
        CreateHintW(e.message());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

qint64 EditWayBillJob(qint64 ID, qint64 IDStorage, QWidget *parent)
{
    TEditWayBillJobForm form(ID, IDStorage, parent);
    if (StdRoutesExecDialog()(&form) != QDialog::Accepted)
        return 0;
    return form.SavedID();
}
