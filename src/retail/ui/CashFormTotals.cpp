// The receipt window's totals panel and status label.
#include "CashUnit.h"

#include "AppIniFile.h"
#include "CashFormPrivate.h"
#include "DM.h"
#include "DesktopAlert.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"

#include <QAction>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

using namespace cashform;

// The status label follows the receipt table's row, rows and insert state.
struct TCashFormTotals::TStatusObserver : DataSetObserver
{
    // Keeps a plain pointer to the window, so it must be taken off the table before the window
    // goes; the destructor of TCashFormTotals does that.
    explicit TStatusObserver(TCashFormTotals *f) : Form(f) {}
    void DataSetEvent(DataSet &, DataEvent e, const Field *) override
    {
        // These events can change what StatusText reads: open or closed, insert state, row number
        // and row count. Other events leave the label alone.
        if (e == DataEvent::StateChange || e == DataEvent::DataSetChange || e == DataEvent::DataSetScroll
            || e == DataEvent::ActiveChange)
            Form->updateStatusLabel();
    }
    TCashFormTotals *Form;
};

TCashFormTotals::TCashFormTotals(QWidget *parent) : TCashFormGrid(parent) {}

// The table holds a plain pointer to the observer, so it is removed here, before the unique_ptr
// frees it; otherwise the next table event would reach freed memory. FDesk must still be alive at
// this point. If bindStatusLabel never ran there is nothing to remove.
TCashFormTotals::~TCashFormTotals()
{
    if (FStatusObserver)
        FDesk->Receipt().Table().RemoveObserver(FStatusObserver.get());
}

// Widgets go into the layout from left to right in the order of the code, and the stretch pushes
// the sums to the right edge. buildSizesMenus and refreshTotals use the labels made here, so this
// has to run first.
void TCashFormTotals::buildTotals()
{
    // The totals panel: received sum, change, total, total plus percent; the status label left.
    PanelSummary = new QWidget(this);
    PanelSummary->setObjectName(QStringLiteral("PanelSummary"));
    auto *totals = new QHBoxLayout(PanelSummary);
    totals->setContentsMargins(2, 0, 2, 0);
    // Creates a bold, named label and stores it in the member passed by reference. Placing it in
    // the layout is left to the caller; LabKassa and LabCards are never placed.
    auto label = [&](QLabel *&l, const char *name) {
        l = new QLabel(PanelSummary);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    };
    label(DBStatusLabel, "DBStatusLabel");
    totals->addWidget(DBStatusLabel);
    // The register's state in words beside the row counter.
    LabKassaState = new QLabel(PanelSummary);
    LabKassaState->setObjectName(QStringLiteral("LabKassaState"));
    totals->addWidget(LabKassaState);
    totals->addStretch();
    totals->addWidget(new QLabel(QStringLiteral("наличные:"), PanelSummary));
    CurrencySum = new QLineEdit(PanelSummary);
    CurrencySum->setObjectName(QStringLiteral("CurrencySum"));
    CurrencySum->setAlignment(Qt::AlignRight);
    totals->addWidget(CurrencySum);
    // Emitted for typing and for changes made by code, so the clear timer's clear() also comes
    // through here.
    connect(CurrencySum, &QLineEdit::textChanged, this, [this](const QString &t) {
        bool ok = false;
        const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        FDesk->Head().ReceivedSum = ok ? Currency::fromDouble(v) : Currency();
        Form().RefreshView();
    });
    totals->addWidget(new QLabel(QStringLiteral("сдача:"), PanelSummary));
    label(LabItogNal, "LabItogNal");
    totals->addWidget(LabItogNal);
    LabSummaCaption = new QLabel(QStringLiteral("сумма:"), PanelSummary);
    totals->addWidget(LabSummaCaption);
    label(LabSumma, "LabSumma");
    totals->addWidget(LabSumma);
    LabSummaAdvCaption = new QLabel(QStringLiteral("сумма 1:"), PanelSummary);
    LabSummaAdvCaption->setObjectName(QStringLiteral("LabSummaAdvCaption"));
    totals->addWidget(LabSummaAdvCaption);
    label(LabSummaAdv, "LabSummaAdv");
    totals->addWidget(LabSummaAdv);
    label(LabSummaNacen, "LabSummaNacen");
    totals->addWidget(LabSummaNacen);
    label(LabCashSummary, "LabCashSummary");
    label(LabKassa, "LabKassa");
    label(LabCards, "LabCards");
    // Hidden, though refreshTotals still keeps their texts up to date.
    for (QLabel *l : {LabKassa, LabCards})
        l->setVisible(false);
    // Alerts stay off the totals and the received sum.
    KeepAlertsClearOf(PanelSummary);
}

void TCashFormTotals::buildClearTimer()
{
    TimerClearSumma = new QTimer(this);
    TimerClearSumma->setObjectName(QStringLiteral("TimerClearSumma"));
    TimerClearSumma->setSingleShot(true);
    TAppIniFile *app = GetAppIniFile();
    // The delay is in seconds: without an ini file 20 is used, giving an interval of 20000 ms. A
    // delay of 0 means no clearing, since refreshTotals starts the timer only for an interval
    // above zero.
    const int delay = app ? app->RosnSummaDelay() : 20;
    TimerClearSumma->setInterval(delay * 1000);
    connect(TimerClearSumma, &QTimer::timeout, this, [this] {
        // The model is reset before the field. clear() emits textChanged only if there was text,
        // so the view is refreshed explicitly for a field that is already empty.
        FDesk->ResetReceivedSum();
        CurrencySum->clear();
        Form().RefreshView();
    });
}

// Call once, with the receipt table in place: a second call would free the first observer while
// the table still points to it.
void TCashFormTotals::bindStatusLabel()
{
    FStatusObserver = std::make_unique<TStatusObserver>(this);
    FDesk->Receipt().Table().AddObserver(FStatusObserver.get());
}

// Recalculates the sums where allowed, then copies the model's texts into the labels. The
// recalculation needs an open receipt, no row in insert state, and either CanRefreshSumma or at
// least one row; otherwise the labels repeat what the model already holds. buildClearTimer must
// have run, as the timer is read without a check.
void TCashFormTotals::refreshTotals()
{
    // A finished receipt's totals stay until the received sum is cleared.
    // A new row being typed stays new: the totals (which post the row being edited) wait for it.
    if (FDesk->Receipt().ReceiptOpen() && FDesk->Receipt().Table().State() != dsInsert && (FDesk->Head().CanRefreshSumma || !FDesk->Receipt().Table().IsEmpty())) {
        // Filled by ShowSummaWithNalog through its reference parameter and then handed back to the
        // model, from which the texts below are taken.
        Currency nacen;
        FDesk->Receipt().ShowSummaWithNalog(false, QString(), nacen);
        FDesk->Receipt().SetNacenSumma(nacen);
    }
    LabSumma->setText(FDesk->SummaText());
    TMyDBIniFile *ini = ::DM() ? ::DM()->Ini() : nullptr;
    // Zero, also used when there is no data module or ini, hides the second sum and its caption. A
    // percent of 5 gives "+5%:" in the caption; a negative one gets no plus.
    const double advPerc = ini ? ini->RosnAdvSumPerc() : 0;
    LabSummaAdv->setVisible(advPerc != 0);
    LabSummaAdvCaption->setVisible(advPerc != 0);
    // "cумма +5%:" (the first letter Latin, as the designed label has it)
    LabSummaAdvCaption->setText(QStringLiteral("cумма ") + (advPerc > 0 ? QStringLiteral("+") : QString())
                                + zvFloatToStr(advPerc) + QStringLiteral("%:"));
    LabSummaAdv->setText(FDesk->SummaAdvText());
    LabSummaNacen->setText(FDesk->NacenText());
    LabItogNal->setText(FDesk->ChangeText());
    // A finished receipt's received sum and change stay until the clear timer.
    if (!FDesk->Head().CanRefreshSumma && TimerClearSumma->interval() > 0 && !TimerClearSumma->isActive())
        TimerClearSumma->start();
    LabKassa->setText(FDesk->KassaHint);
    LabKassaState->setText(FDesk->RegisterStatusText());
    LabCards->setText(FDesk->CardsHint);
}

// Run after buildTotals and after the memos exist, because the loops below use those widgets
// without a null check.
void TCashFormTotals::buildSizesMenus()
{
    auto sizesItem = [this](QMenu *m, const char *name, const char *caption, std::function<void()> f) {
        QAction *a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, f);
    };
    // Sizes and colour of the totals panel.
    PopupMenuSizes = new QMenu(this);
    PopupMenuSizes->setObjectName(QStringLiteral("PopupMenuSizes"));
    sizesItem(PopupMenuSizes, "NSumIncFont", "Увеличить шрифт", [this] { SetIncPanelSummarySizes(FIncPanelSummarySizes + 2); });
    sizesItem(PopupMenuSizes, "NSumDecFont", "Уменьшить шрифт", [this] { SetIncPanelSummarySizes(FIncPanelSummarySizes - 2); });
    sizesItem(PopupMenuSizes, "NSumFontColor", "Цвет шрифта", [this] { chooseFontColour(); });
    for (QWidget *w : QList<QWidget *>{PanelSummary, CurrencySum, LabItogNal, LabSumma, LabSummaAdv}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &p) {
            // popup() returns at once and the command runs later, so the widget is remembered
            // first. FSizesMenuTarget is shared by the three menus and, being a QPointer, turns
            // null if the widget is deleted meanwhile.
            FSizesMenuTarget = w;
            PopupMenuSizes->popup(w->mapToGlobal(p));
        });
    }
    // Sizes of the status label and the memos.
    PopupMenuStatus = new QMenu(this);
    PopupMenuStatus->setObjectName(QStringLiteral("PopupMenuStatus"));
    PopupMenuMemo = new QMenu(this);
    PopupMenuMemo->setObjectName(QStringLiteral("PopupMenuMemo"));
    for (QMenu *m : {PopupMenuStatus, PopupMenuMemo}) {
        sizesItem(m, "", "Увеличить шрифт", [this] { fontStep(FSizesMenuTarget, 2); });
        sizesItem(m, "", "Уменьшить шрифт", [this] { fontStep(FSizesMenuTarget, -2); });
    }
    for (QWidget *w : QList<QWidget *>{DBStatusLabel, MemoInfo, MemoGoodsJoinCodes}) {
        // The two menus offer the same steps; the handler captures the one that belongs to its
        // widget.
        QMenu *m = w == DBStatusLabel ? PopupMenuStatus : PopupMenuMemo;
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w, m](const QPoint &p) {
            FSizesMenuTarget = w;
            m->popup(w->mapToGlobal(p));
        });
    }
}

// Never goes below 8 points: 9 with a step of -2 gives 7 and is raised to 8. A font set in pixels
// reports -1 as its point size and so also ends at 8 or above. A null target is ignored.
void TCashFormTotals::fontStep(QWidget *w, int delta)
{
    if (!w)
        return;
    SetPointSize(w, std::max(8, w->font().pointSize() + delta));
}

void TCashFormTotals::chooseFontColour()
{
    // Without a remembered widget, or with the panel's own background clicked, the total's label
    // is taken. A cancelled dialog returns an invalid colour and changes nothing.
    QWidget *w = FSizesMenuTarget ? FSizesMenuTarget.data() : LabSumma;
    if (w == PanelSummary)
        w = LabSumma;
    const QColor c = QColorDialog::getColor(TextColour(w), this, QStringLiteral("Цвет шрифта"));
    if (c.isValid())
        SetTextColour(w, c);
}

// Works with the difference to the current value, so setting the same value twice changes nothing.
// From the initial 2 to 4, d is 2: fonts grow by 2 points, the panel's minimum height by 2 and the
// labels' minimum width by 14.
void TCashFormTotals::SetIncPanelSummarySizes(int Value)
{
    const int d = Value - FIncPanelSummarySizes;
    FIncPanelSummarySizes = Value;
    if (d == 0)
        return;
    // the panels grow by the step, the received sum follows the change panel's height
    PanelSummary->setMinimumHeight(std::max(0, PanelSummary->minimumHeight() + d));
    // The floor matters at the start: from a minimum width of 0 a step of 2 gives max(60, 8) = 60,
    // the next one 68.
    CurrencySum->setMinimumWidth(std::max(60, CurrencySum->minimumWidth() + 4 * d));
    for (QLabel *l : {LabItogNal, LabSumma, LabSummaAdv}) {
        SetPointSize(l, l->font().pointSize() + d);
        l->setMinimumWidth(std::max(0, l->minimumWidth() + 7 * d));
    }
    // Has to follow the loop: the field copies the change label's new font size, and its height
    // comes from that label's new size hint.
    SetPointSize(CurrencySum, LabItogNal->font().pointSize());
    CurrencySum->setMinimumHeight(LabItogNal->sizeHint().height());
}

// Row 3 of 12 gives "3:12", a row being inserted "*:12", a closed or empty table "0:0". Insert is
// tested before empty, so the first row being typed shows the star.
QString TCashFormTotals::StatusText() const
{
    const DataSet &t = FDesk->Receipt().Table();
    if (!t.Active())
        return QStringLiteral("0:0");
    if (t.State() == dsInsert)
        return QStringLiteral("*:") + QString::number(t.RecordCount());
    if (t.IsEmpty())
        return QStringLiteral("0:0");
    return QString::number(t.RecNo()) + QLatin1Char(':') + QString::number(t.RecordCount());
}

void TCashFormTotals::updateStatusLabel()
{
    // Table events and other callers may come before buildTotals has made the label.
    if (DBStatusLabel)
        DBStatusLabel->setText(StatusText());
}
