/*
 * Shows the outgoing invoices of a period and gives back the ID of the chosen one. Open detaches
 * the list from the grid and starts a background read; openTerminate attaches it again when the
 * read ends and reports an error if there was one. FThread marks a read in progress: while it is
 * set, Open does nothing and CurrentID answers 0. GetDocID starts the first read and then shows
 * the form modally.
 */
#include "GetDocUnit.h"

#include "AppIniFile.h"
#include "BackgroundListLoad.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "PrihOrd.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TGetDocForm::TGetDocForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetDocForm"));
    setWindowTitle(QStringLiteral("Список расходных накладных"));
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    v->addLayout(top);
    EditMinDate = new DateEdit(this);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(this);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    RGFilter = new QComboBox(this);
    RGFilter->setObjectName(QStringLiteral("RGFilter"));
    RGFilter->addItems({QStringLiteral("Выбранный склад/торговая точка"), QStringLiteral("Все склады/торговые точки")});
    top->addWidget(new QLabel(QStringLiteral("Период с"), this));
    top->addWidget(EditMinDate);
    top->addWidget(new QLabel(QStringLiteral("по"), this));
    top->addWidget(EditMaxDate);
    top->addWidget(RGFilter);
    top->addStretch(1);
    // The whole part of a DateTime is the day, so floor drops the time: 45000.75 becomes 45000.
    const DateTime today = std::floor(dt::Now());
    EditMinDate->SetDate(today);
    EditMaxDate->SetDate(today);
    // The disabled filter stays on its first item, so the list remains limited to the given
    // storage.
    if (TAppIniFile *app = GetAppIniFile(); app && app->UseOnlyCurrentStorage())
        RGFilter->setEnabled(false);
    FSource = new DataSource(this, &List);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    const char *const columns[][2] = {{"DATE_DOC", "Дата"},          {"NUMBER_DOC", "Номер"},   {"NAME_DOC_REASONS", "Основание"},
                                      {"SUMMARY", "Сумма"},          {"ROWS_COUNT", "Позиций"}, {"NAME_STORAGE", "Склад"},
                                      {"NAME_ORG", "Контрагент"}};
    for (const auto &c : columns) {
        TzvColumn *col = Grid->Columns().Add();
        col->SetFieldName(QLatin1String(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
    }
    Grid->SetDataSource(FSource);
    Grid->SetReadOnly(true);
    v->addWidget(Grid, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    v->addWidget(buttons);
    for (DateEdit *d : {EditMinDate, EditMaxDate})
        connect(d, &DateEdit::editingFinished, this, [this] { Open(); });
    connect(RGFilter, &QComboBox::currentIndexChanged, this, [this] {
        // Without an active list a change of the filter starts no read; the next Open picks up the
        // new setting.
        if (List.Active())
            Open();
    });
    resize(760, 420);
}

TGetDocForm::~TGetDocForm()
{
    // The read has to end first: it works on List and its end handler calls into this object. The
    // source is then detached, because List is a member and is destroyed right after this body.
    StopListLoad(FThread);
    FSource->SetDataSet(nullptr);
}

void TGetDocForm::Open(bool WaitFor)
{
    // A call during a read is dropped, not queued.
    if (IsRunning())
        return;
    try {
        // The earliest date may be corrected here, so it is written back to the field before the
        // period is taken from it.
        if (DM())
            EditMinDate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMinDate->Date()));
        const DateTime a = EditMinDate->Date(), b = EditMaxDate->Date();
        // A date of 0 means no bound on that side. The same tests decide below which parameters
        // are set, so statement and parameters must stay in step. Storage 0 stands for all
        // storages.
        const QString sql = GetDocOutInvoicesStatement(a != 0, b != 0, RGFilter->currentIndex() == 0 ? Storage : 0);
        // The grid must not look at the list while it is being filled.
        FSource->SetDataSet(nullptr);
        // The first lambda refers to the local variables, so it may run only before StartListLoad
        // returns; the second runs at the end of the read and therefore captures nothing but this.
        FThread = StartListLoad(
            this, List, QStringLiteral("Идет запрос списка документов"),
            [&](TDBThread &t) {
                t.SQLText = sql;
                if (a != 0)
                    t.SetParam(QStringLiteral("MIN_DATE"), Variant::fromDateTime(a));
                if (b != 0)
                    t.SetParam(QStringLiteral("MAX_DATE"), Variant::fromDateTime(b));
            },
            [this](TDBThread *t) { openTerminate(t); });
    } catch (const Exception &e) {
        // The read did not start, so openTerminate will not come; the empty list is attached here
        // instead.
        List.Close();
        FSource->SetDataSet(&List);
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по документам"));
        return;
    }
    // Events keep being processed during the wait, since openTerminate has to run for IsRunning to
    // turn false.
    if (WaitFor)
        WaitProcessingEvents([this] { return IsRunning(); });
}

void TGetDocForm::openTerminate(TDBThread *Sender)
{
    // Cleared first, so that the form already counts as idle while an error is shown.
    FThread = nullptr;
    if (!Sender->ExceptionMessage().isEmpty()) {
        List.Close();
        CreateHintE(Sender->ExceptionMessage(), QStringLiteral("Ошибка при завершении запроса по документам"));
    } else if (List.Active()) {
        List.First();
    }
    FSource->SetDataSet(&List);
}

qint64 TGetDocForm::CurrentID() const
{
    return !IsRunning() && List.Active() && !List.IsEmpty() ? List.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

qint64 GetDocID(TDocumentType DocType, qint64 Storage)
{
    TGetDocForm f;
    f.DocType = DocType;
    f.Storage = Storage;
    // Does not wait, so the form appears while the list is still being read; accepting it before
    // the read ends gives 0.
    f.Open();
    if (f.exec() != QDialog::Accepted)
        return 0;
    return f.CurrentID();
}
