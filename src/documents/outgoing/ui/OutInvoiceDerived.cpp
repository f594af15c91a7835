// The outgoing window's commands that make documents from its document: the split, the
// generated incoming invoice of a transfer ("->Приход"), the lot redistribution of a row, and
// the rows passed on from an incoming invoice (IInterfacePerebrosTarget).
#include "AppIniFile.h"
#include "CompHelpersUi.h"
#include "ConfirmCheckPerebrosUnit.h"
#include "DM.h"
#include "RefLookups.h"
#include "DivNaklDialog.h"
#include "Exceptions.h"
#include "GetJOinKartUnit.h"
#include "GetPostAgentUnit.h"
#include "InInvoiceUnit.h"
#include "InvoiceGridCommands.h"
#include "InvoiceSplit.h"
#include "KnownForms.h"
#include "OutInvoiceUnit.h"
#include "TransferGeneration.h"
#include "UibHelpers.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolBar>

// The lot picker's modal run when set (tests), else exec().
std::function<bool(TGetJoinKartForm &)> JoinKartRunner;

namespace outderived {

// The open incoming window showing that document: the forms of the MDI area and the top-level
// windows, then the hidden top-level ones.
TInInvoiceForm *FindInInvoiceForm(qint64 ID)
{
    // Two passes, because the first list does not include hidden top-level windows. The second
    // pass hands the last form found back to the search to get the next one, and ends when that
    // returns null.
    for (QWidget *w : OpenFormsFrontToBack())
        if (auto *f = qobject_cast<TInInvoiceForm *>(w); f && f->GetID() == ID)
            return f;
    for (QWidget *w = FindFormByClassName(QStringLiteral("TInInvoiceForm")); w;
         w = FindFormByClassName(QStringLiteral("TInInvoiceForm"), w))
        if (auto *f = qobject_cast<TInInvoiceForm *>(w); f && f->GetID() == ID)
            return f;
    return nullptr;
}

TInInvoiceForm *formOf(InInvoiceDocument &d)
{
    // Relies on the document being a direct QObject child of its window. With another parent, or
    // none, the result is null, so the callers test it.
    return qobject_cast<TInInvoiceForm *>(d.parent());
}

} // namespace outderived

void TOutInvoiceForm::buildDerivedDocs(QToolBar *bar)
{
    auto *div = bar->addAction(QStringLiteral("Раздробить"));
    div->setObjectName(QStringLiteral("SpButtonDivNakl"));
    div->setToolTip(QStringLiteral("Раздробить накладную на несколько"));
    connect(div, &QAction::triggered, this, [this] { SpButtonDivNaklClick(); });
    auto *peres = bar->addAction(QStringLiteral("->Приход"));
    // AfterSaveGenerate finds the action by this name and generates for a transfer only while it
    // is enabled; renaming it would silently stop that.
    peres->setObjectName(QStringLiteral("SpButtonDoPeres"));
    peres->setToolTip(QStringLiteral("Создать приходную накладную из данного товара"));
    connect(peres, &QAction::triggered, this, [this] { SpButtonDoPeresClick(); });
}

void TOutInvoiceForm::buildDerivedMenu()
{
    if (!PopupMenuNaklForm)
        return;
    auto *item = PopupMenuNaklForm->addAction(QStringLiteral("Перераспределение карточек"));
    item->setObjectName(QStringLiteral("NJoinOther"));
    item->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F12));
    connect(item, &QAction::triggered, this, [this] { NJoinOtherClick(); });
}

// ---- the split

void TOutInvoiceForm::SpButtonDivNaklClick()
{
    // Collects the distinct supply reasons of the rows, so the dialog can offer them as a way to
    // divide the document.
    QSet<qint64> reasons;
    for (const TSplitRow &row : SplitRowsOf(FDoc->TaThis, OutSplitProfile()))
        reasons.insert(row.ReasonSup);
    TDivNaklChoice choice;
    if (!AskDivNakl(this, QStringLiteral("TOutInvoiceForm"), FDoc->IsOpened(), FDoc->DocIsChanged(), FDoc->ActiveID(),
                    int(FDoc->SelectedRows.size()), &reasons, choice))
        return;
    DivNakl(choice.Mode, choice.Reasons, choice.ManyNakl);
}

// Packs the choice, the selected rows and a snapshot of the document's rows into one request. The
// flag split stays false unless DivNaklOfDocument sets it, and then the window is left as it is.
// After a split the selection is cleared, the source document is opened again by the id kept in
// the request, and the new documents are shown last.
void TOutInvoiceForm::DivNakl(int Mode, const QList<qint64> &Reasons, bool ManyNakl)
{
    TSplitRequest r;
    r.DocID = FDoc->ActiveID();
    r.Mode = Mode;
    r.Reasons = Reasons;
    r.ManyNakl = ManyNakl;
    r.Selected = FDoc->SelectedRows;
    r.Rows = SplitRowsOf(FDoc->TaThis, OutSplitProfile());
    bool split = false;
    const auto made = DivNaklOfDocument(FDoc->DM(), FDoc->DB(), OutSplitProfile(), FDoc->IsOpened(), FDoc->DocIsChanged(), r, split);
    if (!split)
        return;
    FDoc->SetAutoShowSumma(true);
    ClearSelection();
    openDocument(r.DocID, 0);
    OpenSplitDocuments(this, QStringLiteral("TOutInvoiceForm"), made);
}

// ---- the generated incoming invoice

void TOutInvoiceForm::SpButtonDoPeresClick()
{
    // Unsaved changes are refused before generation. The false below means that a run started by
    // hand skips the confirming question.
    if (FDoc->DocIsChanged()) {
        CreateHintW(QStringLiteral("Перед выполнением данной операции накладная должна быть сохранена"));
        return;
    }
    CheckPerebros(false);
}

// Connects TTransferGeneration, which works on documents, to the windows that show them. Each
// callback translates between a document and its form: finding an open one, creating, saving,
// closing and showing it. The user's questions go out through Confirm and PostAgent.
// AfterSaveGenerate and the toolbar command both end up here and differ in pConfirmQuery.
void TOutInvoiceForm::CheckPerebros(bool pConfirmQuery)
{
    TTransferGeneration gen(*FDoc);
    gen.Confirm = [](bool isNew, bool &save, bool &close) { return ConfirmCheckPerebros(isNew, save, close); };
    // The three fixed flags mean that a reason is required, a transfer reason is refused and the
    // consignee field is disabled.
    gen.PostAgent = [](qint64 &kto, qint64 &komu, qint64 &osn) { return GetPostAgent(kto, komu, osn, false, true, true); };
    gen.FindTarget = [](qint64 id) -> InInvoiceDocument * {
        TInInvoiceForm *f = outderived::FindInInvoiceForm(id);
        return f ? &f->Document() : nullptr;
    };
    gen.CreateTarget = [this]() -> InInvoiceDocument * {
        auto *f = qobject_cast<TInInvoiceForm *>(CreateKnownForm(QStringLiteral("TInInvoiceForm")));
        if (!f)
            return nullptr;
        TInvoiceGridCommands::IncPos(f, x(), y());
        return &f->Document();
    };
    // The save action returns nothing here, so success is read from the changed flag: a document
    // still marked as changed counts as not saved. The reason and caption are brought up to date
    // in the window first.
    gen.SaveTarget = [](InInvoiceDocument &d) {
        if (TInInvoiceForm *f = outderived::formOf(d)) {
            f->SetIDDocReason(d.IDDocReason);
            f->SetCaption();
            f->RunSaveAction();
        }
        return !d.DocIsChanged();
    };
    gen.CloseTarget = [](InInvoiceDocument &d) {
        if (TInInvoiceForm *f = outderived::formOf(d))
            f->close();
    };
    gen.ShowTarget = [](InInvoiceDocument &d) {
        if (TInInvoiceForm *f = outderived::formOf(d)) {
            f->SetIDDocReason(d.IDDocReason);   // the header's controls follow the document
            f->SetCaption();
            f->ShowSummary();
            f->show();
        }
    };
    // The window stays disabled during the run so that no second command starts on the same
    // document. An Exception becomes a hint and is not passed on, so control reaches the line that
    // enables the window again.
    setEnabled(false);
    try {
        gen.Run(pConfirmQuery);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Генерация прихода"));
    }
    setEnabled(true);
}

// Decides after a save whether to generate the incoming invoice. A transfer follows the P2PType
// setting and never falls through to the second half; another reason needs its own setting and a
// receiver that is itself one of our storages.
void TOutInvoiceForm::AfterSaveGenerate()
{
    if (FDoc->DisableP2p || !FDoc->IsOpened())
        return;
    TDM *dm = FDoc->DM();
    TMyDBIniFile *ini = dm->Ini();
    const int p2p = ini->P2PType();
    QAction *peres = findChild<QAction *>(QStringLiteral("SpButtonDoPeres"));
    if (dm->RefLookups().Reasons.IsTransfer(FDoc->IDDocReason)) {
        // With p2pConfirm the user is asked first; another type except p2pNone generates without
        // the question. The button's enabled state serves as a further condition.
        if (p2p != p2pNone && peres && peres->isEnabled())
            CheckPerebros(p2p == p2pConfirm);
        return;
    }
    if (!ini->GenerateInInvoicesForExternalDocReasons() || !FDoc->IDOrg)
        return;
    // The query gives an empty value when the organisation is not found or its is_storage is null;
    // both count as not a storage, and so does a value other than 1.
    const Variant storage =
        uib::UIBQueryValueDB(QStringLiteral("select is_storage from orgs where id = :id"), {FDoc->IDOrg}, FDoc->DB());
    if (!storage.isNullOrEmpty() && storage.toInt64() == 1)
        CheckPerebros(true);
}

// ---- the lot redistribution of a row

void TOutInvoiceForm::NJoinOtherClick()
{
    MemDataSet &t = FDoc->TaThis;
    if (!t.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (t.IsEmpty())
        return;
    // Looks the field up on each call, so it reads and writes whichever row is current at that
    // moment. The split below depends on this once the duplicate has become current.
    auto F = [&t](const char *n) { return t.FieldByName(QLatin1String(n)); };
    TGetJoinKartForm picker(this);
    // Storage and price go in before the goods, since setting the goods is what loads the lots.
    picker.SetThIDStorage(FDoc->IDStorage);
    picker.SetthPRICE(F("PRICE")->AsCurrency());
    picker.SetThID_GOODS(F("ID_GOODS")->AsLargeInt());
    const bool ok = JoinKartRunner ? JoinKartRunner(picker) : picker.exec() == QDialog::Accepted;
    // An accepted picker can still have an empty list, and then there is no current lot to read.
    if (!ok || picker.List().TaThis.IsEmpty())
        return;
    const qint64 lot = picker.List().TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const qint64 rowId = F("ID")->AsLargeInt();
    // A lot received from this very outgoing row, and the lot the row already has.
    if (rowId) {
        // The join table links an incoming row to the outgoing row it came from. A count above
        // zero for this pair means the row would become the source of its own goods.
        const Variant back = uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_rows_join where "
                                                                 "id_in_invoices_rows = :lot and id_out_invoices_rows = :row"),
                                                  {lot, rowId}, FDoc->DB());
        if (!back.isNullOrEmpty() && back.toInt64() > 0) {
            CreateHintW(QStringLiteral("Нельзя привязать к карточке, поступившей с этого же расхода"));
            return;
        }
    }
    if (lot == F("ID_IN_INVOICES_ROWS")->AsLargeInt()) {
        CreateHintW(QStringLiteral("Уже связано с данной карточкой"));
        return;
    }
    // Quantities are fractions kept in two fields. A denominator of 0 is raised to 1, so 5 with 0
    // reads as 5/1 and no division by zero arises. A negative quantity is taken as zero.
    TRational q = MakeRational(F("QUANTITY")->AsLargeInt(), std::max(1, F("QUANTITY_DNMR")->AsInteger()));
    if (q < RationalInit(0))
        q = RationalInit(0);
    // The balance comes from the invoice row, not from the picker. With a quantity of 10, a
    // balance of 4 and "Весь остаток" chosen, q becomes 4; with a balance of 12 it stays 10.
    const TRational balance = MakeRational(F("BALANCE")->AsLargeInt(), std::max(1, F("BALANCE_DNMR")->AsInteger()));
    if (picker.EditFilterChoiceOstat
        && picker.EditFilterChoiceOstat->currentText() == QStringLiteral("Весь остаток") && balance < q)
        q = balance;
    // Writes the lot and the quantity into the current row. The quantity is set after SetRecord
    // and before SetRecordSummary, so that the summary step sees the final fraction.
    auto bind = [&](TRational quantity) {
        t.Edit();
        F("ID_IN_INVOICES_ROWS")->SetAsLargeInt(lot);
        FDoc->SetRecord();
        F("QUANTITY_DNMR")->SetAsInteger(quantity.Denominator);
        F("QUANTITY")->SetAsLargeInt(quantity.Numerator);
        FDoc->SetRecordSummary();
        t.Post();
    };
    // Read before the row is edited, because the split overwrites the quantity. For example, whole
    // 10 and q 4 leave 6 on the row and put 4 on the duplicate; when q equals whole, the row
    // itself is bound without a duplicate.
    const TRational whole = MakeRational(F("QUANTITY")->AsLargeInt(), std::max(1, F("QUANTITY_DNMR")->AsInteger()));
    try {
        if (q < whole && q.Numerator > 0) {
            // The row keeps the rest; its duplicate goes to the chosen lot with the quantity.
            const TRational rest = whole - q;
            t.Edit();
            F("QUANTITY_DNMR")->SetAsInteger(rest.Denominator);
            F("QUANTITY")->SetAsLargeInt(rest.Numerator);
            FDoc->SetRecordSummary();
            t.Post();
            // The bind that follows acts on the current row, so it relies on the duplicate being
            // current after this call.
            if (GridCommands())
                GridCommands()->DuplicateRow();
            bind(q);
        } else {
            bind(whole);
        }
    } catch (const Exception &e) {
        // A failure between Edit and Post leaves the dataset in an editing state; Cancel drops the
        // unposted values. Rows posted earlier in the block stay.
        if (t.State() != dsBrowse)
            t.Cancel();
        CreateHintE(e.message());
    }
    // Also reached after an exception, since the reduced quantity may have been posted by then.
    FDoc->SetDocIsChanged(true);
    ShowSummary();
}

// ---- goods passed on from an incoming invoice

bool TOutInvoiceForm::PerebrosStart(bool NewDocument, const TPerebrosHeader &Header)
{
    if (NewDocument) {
        // Storage and reason are in place when NewOpen runs; the remaining header fields are
        // filled once it has succeeded. A source number of 0 gives an empty external number, while
        // 15 gives "15".
        FDoc->IDStorage = Header.IDStorage;
        FDoc->IDDocReason = Header.IDDocReason;
        if (!FDoc->NewOpen())
            return false;
        FDoc->DateDoc = Header.DateDoc;
        FDoc->InfoPreq = Header.InfoPreq;
        FDoc->InfoReason = Header.DocReasonAdv;
        FDoc->NumberDocExt = Header.NumberDoc ? QString::number(Header.NumberDoc) : QString();
        refreshAdvInfo();
        SetCaption();
    }
    if (!FDoc->IsOpened())
        return false;
    // Automatic totals are off while rows arrive and are turned on again by PerebrosFinish, so a
    // caller that gets true must finish the sequence.
    FDoc->SetAutoShowSumma(false);
    return true;
}

void TOutInvoiceForm::PerebrosAppendRow(const TPerebrosRow &Row)
{
    MemDataSet &t = FDoc->TaThis;
    auto F = [&t](const char *n) { return t.FieldByName(QLatin1String(n)); };
    // The Edit below works on the current row, so it counts on AddRow leaving the new row current.
    FDoc->AddRow(Row.ID, Row.Quantity, Row.Price, false);
    t.Edit();
    F("PLACE_CAP")->SetValue(Row.PlaceCap);
    F("PLACE_CAP1")->SetValue(Row.PlaceCap1);
    if (!FDoc->DM()->Ini()->NotNDSProdRS())
        F("NDS")->SetAsInteger(Row.NDS);
    FDoc->SetRecordSummary();
    t.Post();
    if (!Row.Marked || !FDoc->CDSMarks.Active())
        return;
    // IDPRIMARY is the key that ties the marks to their row, so each mark record gets the same
    // value.
    const qint64 primary = F("IDPRIMARY")->AsLargeInt();
    MemDataSet &m = FDoc->CDSMarks;
    int attached = 0;
    for (const TPerebrosMark &mark : Row.Marks) {
        m.Append();
        m.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(primary);
        m.FieldByName(QStringLiteral("BARCODE"))->SetAsString(mark.BARCODE);
        m.FieldByName(QStringLiteral("BOXNUMBER"))->SetAsString(mark.BOXNUMBER);
        m.FieldByName(QStringLiteral("SGTIN"))->SetAsString(mark.SGTIN);
        m.Post();
        ++attached;
    }
    // The row was already posted, so the count needs a second edit. It is the number of marks
    // actually appended: three marks give 3, an empty list gives 0.
    t.Edit();
    F("MARKS_COUNT")->SetAsInteger(attached);
    t.Post();
}

void TOutInvoiceForm::PerebrosFinish()
{
    FDoc->SetAutoShowSumma(true);
    FDoc->SetDocIsChanged(true);
    ShowSummary();
    SetCaption();
    show();
}
