// The incoming window's commands that make documents from its document: the split, the row
// reshaping tools and "->Расход" into an outgoing invoice or a retail receipt.
#include "CompHelpersUi.h"
#include "DivNaklDialog.h"
#include "DocDialogs.h"
#include "Exceptions.h"
#include "InInvoiceUnit.h"
#include "InterfaceDateDocUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceIDUnit.h"
#include "InterfaceOpenUnit.h"
#include "InterfacePerebrosTargetUnit.h"
#include "InvoiceGridCommands.h"
#include "InvoiceSplit.h"
#include "KnownForms.h"
#include "PerebrosRows.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>

// Adds three actions to the bar, in the order they are listed here. The constructor calls this
// after buildRowSources, so that order of calls also fixes where the buttons stand. Each click
// goes through a lambda to a method of this window.
void TInInvoiceForm::buildDerivedDocs(QToolBar *bar)
{
    auto *div = bar->addAction(QStringLiteral("Раздробить"));
    div->setObjectName(QStringLiteral("SpButtonDivNakl"));
    div->setToolTip(QStringLiteral("Раздробить накладную на несколько"));
    connect(div, &QAction::triggered, this, [this] { SpButtonDivNaklClick(); });
    auto *peres = bar->addAction(QStringLiteral("->Расход"));
    peres->setObjectName(QStringLiteral("SpButtonDoPeres"));
    peres->setToolTip(QStringLiteral("Создать расходную накладную из данного товара"));
    connect(peres, &QAction::triggered, this, [this] { SpButtonDoPeresClick(); });
    auto *divider = bar->addAction(QStringLiteral("Делитель тов."));
    divider->setObjectName(QStringLiteral("BtnGoodsDivide"));
    divider->setToolTip(QStringLiteral("Автоматическое деление всех товаров в накладной по таблице \"Деление товаров в "
                                       "приходных накладных\""));
    connect(divider, &QAction::triggered, this, [this] { BtnGoodsDivideClick(); });
}

void TInInvoiceForm::buildDerivedMenu()
{
    // With no rows' menu the item is left out without a message; the constructor calls this after
    // buildRowMenu.
    if (!PopupMenuNaklForm)
        return;
    auto *item = PopupMenuNaklForm->addAction(QStringLiteral("Делитель товара в накладной"));
    item->setObjectName(QStringLiteral("NDivideAmount"));
    connect(item, &QAction::triggered, this, [this] { NDivideAmountClick(); });
}

void TInInvoiceForm::SpButtonDivNaklClick()
{
    TDivNaklChoice choice;
    if (!AskDivNakl(this, QStringLiteral("TInInvoiceForm"), FDoc->IsOpened(), FDoc->DocIsChanged(), FDoc->ActiveID(),
                    int(FDoc->SelectedRows.size()), nullptr, choice))
        return;
    DivNakl(choice.Mode, choice.ManyNakl);
}

// Packs the document's id, selection and rows into one request, so the split works from what the
// window holds at this moment. The id in the request is used again below to reopen the source
// document.
void TInInvoiceForm::DivNakl(int Mode, bool ManyNakl)
{
    TSplitRequest r;
    r.DocID = FDoc->ActiveID();
    r.Mode = Mode;
    r.ManyNakl = ManyNakl;
    r.Selected = FDoc->SelectedRows;
    r.Rows = SplitRowsOf(FDoc->TaThis, InSplitProfile());
    bool split = false;
    const auto made = DivNaklOfDocument(FDoc->DM(), FDoc->DB(), InSplitProfile(), FDoc->IsOpened(), FDoc->DocIsChanged(), r, split);
    // Unless the call reports a split, the selection, the rows and the totals switch stay as they
    // were.
    if (!split)
        return;
    FDoc->SetAutoShowSumma(true);
    // The selection names rows of the document as it was before the split, so it is emptied before
    // the reload brings in other rows.
    FDoc->SelectedRows.clear();
    openDocument(r.DocID, 0);
    OpenSplitDocuments(this, QStringLiteral("TInInvoiceForm"), made);
}

void TInInvoiceForm::NDivideAmountClick()
{
    if (!FDoc->IsOpened()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return;
    }
    if (FDoc->TaThis.IsEmpty()) {
        CreateHintW(QStringLiteral("Накладная пуста"));
        return;
    }
    // The dialog starts from the goods of the current row, which is why an empty table is turned
    // away above.
    TDivAmountForm dialog(FDoc->TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), this);
    // A runner that has been set answers in place of the modal dialog; its true counts like
    // Accepted.
    const bool ok = DivAmountRunner ? DivAmountRunner(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    try {
        FDoc->DivideAmount(dialog.Divide(), dialog.Multiple(), dialog.Goods());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Reached after an exception as well, so the labels show whatever totals the document holds by
    // then.
    ShowSummary();
}

void TInInvoiceForm::BtnGoodsDivideClick()
{
    try {
        FDoc->GoodsDivide();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    ShowSummary();
}

void TInInvoiceForm::SpButtonDoPeresClick()
{
    if (!FDoc->IsOpened())
        return;
    if (FDoc->DocIsChanged()) {
        CreateHintW(QStringLiteral("Перед выполнением данной операции накладная должна быть сохранена"));
        return;
    }
    CheckPerebros();
}

void TInInvoiceForm::CheckPerebros()
{
    // 1. The open outgoing invoice of this storage dated on or after this one.
    QWidget *open = nullptr;
    // Once a window is found the remaining ones are skipped, so the frontmost match wins. The
    // class name is compared exactly.
    for (QWidget *w : OpenFormsFrontToBack()) {
        if (open || QLatin1String(w->metaObject()->className()) != QLatin1String("TOutInvoiceForm"))
            continue;
        auto *date = dynamic_cast<IInterfaceDateDoc *>(w);
        auto *storage = dynamic_cast<IInterfaceIDStorage *>(w);
        auto *opened = dynamic_cast<IInterfaceOpen *>(w);
        // With this invoice dated the 10th, an open invoice of the same storage dated the 10th or
        // 12th fits and one of the 9th does not.
        if (date && storage && opened && date->GetDateDoc() >= FDoc->DateDoc && storage->GetIDStorage() == FDoc->IDStorage
            && opened->IsOpened())
            open = w;
    }
    // 2. The choice.
    int filter = 2, destination = 0;
    qint64 reason = 0;
    {
        TConfirmOstatForm dialog(this);
        // With no window to add to, a preset tick on the existing invoice is moved to the new one,
        // so the disabled choice cannot stay selected.
        if (!open) {
            dialog.CheckExistNakl->setEnabled(false);
            if (dialog.CheckExistNakl->isChecked())
                dialog.CheckNewNakl->setChecked(true);
        }
        const bool ok = ConfirmOstatRunner ? ConfirmOstatRunner(dialog) : dialog.exec() == QDialog::Accepted;
        if (!ok)
            return;
        filter = dialog.Filter();
        destination = dialog.Destination();
        reason = dialog.Reason();
    }
    // 3-5. The rows and their free marks.
    std::vector<TPerebrosRow> rows;
    try {
        rows = PerebrosRows(*FDoc, filter, DefaultMarkReady(*FDoc));
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    // The target window.
    QWidget *target = destination == 1 ? open : nullptr;
    if (!target) {
        target = CreateKnownForm(destination == 2 ? QStringLiteral("TCashForm") : QStringLiteral("TOutInvoiceForm"));
        if (!target)
            return;
        TInvoiceGridCommands::IncPos(target, x(), y());
    }
    auto *sink = dynamic_cast<IInterfacePerebrosTarget *>(target);
    if (!sink)
        return;
    // The window takes no input while its rows are being handed over; a caught error still reaches
    // the line that enables it again.
    setEnabled(false);
    try {
        // The second argument is true for a window just created and false when the rows join an
        // invoice that was already open.
        PerebrosFill(*sink, target != open, PerebrosHeader(*FDoc, reason), rows);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    setEnabled(true);
    // Filter 1 with at least one row leaves this invoice marked as changed, so it has to be saved
    // before "->Расход" will run again.
    if (filter == 1 && !rows.empty())
        FDoc->SetDocIsChanged(true);
    SetCaption();
}
