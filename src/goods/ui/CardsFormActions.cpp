// The actions of "Картотека" on its result rows: the processed mark, the quarantine block, row
// selection and its filter, price tags, goods movement, the incoming invoice, "Выбрать", the
// scanner, the lot view, the list print and the grid's keys.
#include "CardsForm.h"
#include "Formatting.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "Balances.h"
#include "BadSeriesScan.h"
#include "CennikBufferForm.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DBCardsThread.h"
#include "DM.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "DocDates.h"
#include "DocInterfaces.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "GetQuantityForm.h"
#include "GoodsHooks.h"
#include "InterfaceIDCardsUnit.h"
#include "InterfaceIDInInvoicesRowsUnit.h"
#include "InterfaceIDUnit.h"
#include "InterfaceSeriaUnit.h"
#include "InterfaceUserProgram.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "NNVariantsUnit.h"
#include "PrintSetupKartForm.h"
#include "RepoManager.h"
#include "RightsGate.h"
#include "ScannerReceiver.h"
#include "SeeKartForm.h"
#include "SelectionRowsHelper.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "ToolbarHelperUnit.h"
#include "TreeViewHelperRef.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvMessageUnit.h"
#include "zvConfirmUnit.h"
#include "zvRefElementUnit.h"
#include "DateTime.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Warning shared by the actions that start with resultReady: the processed mark, the block, price
// tags, movement and the incoming invoice. The scan and the list print show their own texts, while
// selection, "Выбрать" and the scanner return silently when nothing is open.
const QString CardsActionsNotOpened = QStringLiteral("Таблица не открыта");

} // namespace

// Guards an action that needs an open result and shows the caller's warning when there is none. It
// does not look at the number of rows, so a caller that reads fields must test IsEmpty itself or
// go through currentID.
bool TCardsForm::resultReady(const QString &warning)
{
    if (!IsOpened()) {
        CreateHintW(warning);
        return false;
    }
    return true;
}

// Returns the ID of the current row, or 0 when the result is inactive or empty.
// ActionChooseExecute relies on that 0 to stop before it reads the row's fields.
qint64 TCardsForm::currentID() const
{
    return FResult->Active() && !FResult->IsEmpty() ? FResult->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// Asks for the date, comment and scope, then turns each chosen row into one register record
// through the port. Without both port functions, or without rows, it does nothing. It works on
// FResult itself, so the grid is detached during the walk.
void TCardsForm::ActionBadSeriesReportExecute()
{
    const TBadSeriesPort &port = BadSeriesPort();
    if (!port.AskReportParams || !port.AddToReport || !IsOpened() || FResult->IsEmpty())
        return;
    TBadSeriesReportParams p{FReportDate, FReportComment, FReportScope};
    if (!port.AskReportParams(p))
        return;
    // Stored only after the dialog is accepted, so a cancelled call leaves the previous answers to
    // be offered next time.
    FReportDate = p.Date;
    FReportComment = p.Comment;
    FReportScope = p.Scope;
    // A column absent from the result and a NULL both come back as a null variant, so the record
    // can be filled without testing each field.
    auto value = [this](const char *name) {
        Field *f = FResult->FindField(QLatin1String(name));
        return f && !f->IsNull() ? f->Value() : Variant::null();
    };
    // Numeric form of value(): an absent, null or empty field becomes 0.
    auto id = [&value](const char *name) {
        const Variant v = value(name);
        return v.isNullOrEmpty() ? qint64(0) : v.toInt64();
    };
    // Builds the record from whichever row is current in FResult, so the loop below only has to
    // move the cursor before calling it.
    auto add = [&] {
        TBadSeriesReportRow r;
        const Variant letterDate = value("DATE_DOC_BSL");
        // The letter reads as name, " от ", date, for example "Письмо от 10.03.2024". With no
        // letter date the part after " от " is empty.
        r.LetterText = value("NAME_BSL").toString() + QStringLiteral(" от ")
                       + (letterDate.isNullOrEmpty() ? QString() : DateToStr(letterDate.toDouble()));
        r.Comment = p.Comment;
        r.Seria = value("SERIA_CARDS").toString();
        // A date of 0 means none was given, and today's date is used instead.
        r.DateDoc = p.Date != 0 ? p.Date : dt::Date();
        r.QuantityNum = id("QUANTITY");
        r.QuantityDnmr = int(id("QUANTITY_DNMR"));
        r.IDProducer = id("ID_PRODUCERS_CARDS");
        r.IDSupplier = id("ID_ORGS_II");
        r.IDStorage = id("ID_STORAGE_II");
        r.IDGoods = id("ID_GOODS");
        port.AddToReport(r);
    };
    FResult->DisableControls();
    // The loop moves the cursor of the shown result, so the row number is kept to return to it
    // afterwards.
    const int recNo = FResult->RecNo();
    try {
        // Scope 1 takes the current row, 3 takes every row the loop visits, and any other value
        // takes only the rows marked in Selection.
        if (p.Scope == 1) {
            add();
        } else {
            for (FResult->First(); !FResult->Eof(); FResult->Next())
                if (p.Scope == 3 || Selection->IsSelected(FResult->FieldByName(QStringLiteral("ID"))->AsString()))
                    add();
            FResult->SetRecNo(recNo);
        }
    } catch (const Exception &e) {
        // Each DisableControls needs its EnableControls on this path too, otherwise the grid would
        // stay detached from the data after an error.
        FResult->EnableControls();
        CreateHintE(e.message());
        return;
    }
    FResult->EnableControls();
    CreateHintI(QStringLiteral("Операция завершена"));
}

// Runs TBadSeriesScan over the loaded rows with a progress window that can be stopped, then shows
// the report. The controls are disabled for the run and enabled again on both the normal and the
// error path.
void TCardsForm::ActionScanBadSeries()
{
    if (!IsOpened()) {
        zvMessageWarning(QStringLiteral("Необходимо сначала открыть данные, по которым будет проходить запрос"));
        return;
    }
    TDM *dm = DM();
    if (!dm)
        return;
    FResult->DisableControls();
    TMyWait wait(QStringLiteral("Идет сканирование базы на забракованные серии"), this, this, true);
    wait.SetProgressBarMax(FResult->RecordCount());
    wait.ShowProgress();
    try {
        TBadSeriesScan scan(dm->GetDB());
        // The scan runs in the interface thread, so events are processed here. Without that a
        // click on the stop button would not reach the wait window before the answer is read.
        scan.Stopped = [&wait] {
            QApplication::processEvents();
            return wait.Stopped();
        };
        scan.Progress = [&wait](int row, const TBadSeriesScanResult &r) {
            wait.SetProgressBarPos(row);
            // The counts line is refreshed only once something has been added, changed or deleted;
            // until then only the bar moves.
            if (r.Added + r.Changed + r.Deleted > 0)
                wait.SetAdvancedText(r.CountsLine());
        };
        const TBadSeriesScanResult r = scan.Run(*FResult);
        FResult->EnableControls();
        wait.SetVisible(false);
        // A stopped scan ends without the report. The controls are already enabled and the wait
        // window hidden by this point.
        if (r.Stopped)
            return;
        // The type names come from the bad-series port; when it has no TypeName function, the
        // report shows the bare number.
        zvMessageWarning(r.Report([](int type) {
            return BadSeriesPort().TypeName ? BadSeriesPort().TypeName(type) : QString::number(type);
        }));
    } catch (const Exception &e) {
        FResult->EnableControls();
        CreateHintE(e.message(), QStringLiteral("Ошибка при сканировании забракованных серий"));
    }
}

// Toggles the processed mark of the current row's card. A null ID_CARDS_CHECKED means there is no
// mark, so a record is inserted into cards_checked; otherwise the record with the card's ID is
// deleted.
void TCardsForm::ActionCheckedExecute()
{
    if (!resultReady(CardsActionsNotOpened) || FResult->IsEmpty())
        return;
    TDM *dm = DM();
    if (!dm)
        return;
    try {
        const qint64 card = FResult->FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt();
        Field *checked = FResult->FieldByName(QStringLiteral("ID_CARDS_CHECKED"));
        Field *dt = FResult->FieldByName(QStringLiteral("DT_CARDS_CHECKED"));
        const bool set = checked->IsNull();
        {
            // The inner block ends the unit of work before the row is edited. If the statement or
            // Commit throws, control goes to the catch and the shown row keeps its old state.
            fb::WorkScope scope(dm->GetDB(), true);
            uib::UIBExecSQLTr(set ? QStringLiteral("insert into cards_checked (id) values (:ID)")
                                  : QStringLiteral("delete from  cards_checked where id =:ID"),
                              {card}, scope.transaction());
            scope.Commit();
        }
        FResult->Edit();
        if (set) {
            checked->SetAsLargeInt(card);
            // The local pointer dt does not get in the way of dt::Now(), because a name before ::
            // is looked up only among namespaces and types.
            dt->SetValue(Variant::fromDateTime(dt::Now()));
        } else {
            checked->Clear();
            dt->Clear();
        }
        FResult->Post();
        CreateHintI(set ? QStringLiteral("Отметка об обработке установлена") : QStringLiteral("Отметка об обработке снята"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Toggles the block of the current row after a confirmation. The state is read once into blocked,
// which chooses both the question and the value written to the row after the commit: 1 becomes 0,
// anything else becomes 1.
void TCardsForm::ActionBlockExecute()
{
    if (!resultReady(CardsActionsNotOpened))
        return;
    if (FResult->IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    TDM *dm = DM();
    if (!dm)
        return;
    const bool blocked = FResult->FieldByName(QStringLiteral("BLOCKISENABLED"))->AsInteger() == 1;
    // Only the answer 1 goes on; any other result leaves the database and the row as they were.
    if (GetConfirm(blocked ? QStringLiteral("Снять с блокировки?") : QStringLiteral("Установить блокировку для указанного товара?")) != 1)
        return;
    try {
        {
            fb::WorkScope scope(dm->GetDB(), true);
            ChangeInInvoicesRowsBlock(scope.transaction(), currentID(), -1);
            scope.Commit();
        }
        FResult->Edit();
        FResult->FieldByName(QStringLiteral("BLOCKISENABLED"))->SetAsInteger(blocked ? 0 : 1);
        FResult->Post();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TCardsForm::SelectRow()
{
    if (IsOpened() && !FResult->IsEmpty())
        Selection->InvertSelection(FResult->FieldByName(QStringLiteral("ID"))->AsString());
}

// Applies one selection mode to the rows. The "selected only" filter is lifted first, because
// otherwise inversion or "select all" would meet only rows that are already selected. The type
// filter in FTypeFilter stays in force meanwhile.
void TCardsForm::SelectAllRows(int Type)
{
    if (!IsOpened())
        return;
    const bool filtered = ActionFilterSelected->isChecked();
    const Bookmark bm = FResult->GetBookmark();
    if (filtered) {
        // recordFilter reads this action's state directly, so it must be unticked before
        // RefreshFilter for the hidden rows to come back.
        ActionFilterSelected->setChecked(false);
        FResult->RefreshFilter();
    }
    Selection->SetSelectionAll(Type == 0 ? TSelectionType::stAll : Type == 1 ? TSelectionType::stNone : TSelectionType::stInvert,
                               QStringLiteral("ID"));
    if (filtered) {
        ActionFilterSelected->setChecked(true);
        // The filter is rebuilt after the selection has changed, which also recalculates the
        // totals and the count for the rows that now pass.
        ApplyRecordFilter();
    }
    // The former row may have dropped out, for instance after an inversion under the filter, so
    // the bookmark is checked before the jump.
    if (FResult->BookmarkValid(bm))
        FResult->GotoBookmark(bm);
}

// The action's own tick is the state; ApplyRecordFilter reads it. The cursor then goes to the
// first row that passes.
void TCardsForm::ToggleFilterSelected()
{
    ApplyRecordFilter();
    if (IsOpened())
        FResult->First();
}

// Decides whether a row is shown. Both conditions must hold: the row is selected, if that filter
// is ticked, and its TYPE_BS is among the ticked types, if there are any.
bool TCardsForm::recordFilter(const DataSet &ds, const DataRow &row) const
{
    if (ActionFilterSelected->isChecked() && !Selection->IsSelected(ds.RowValue(row, QStringLiteral("ID")).toString()))
        return false;
    if (!FTypeFilter.isEmpty()) {
        const int type = ds.RowValue(row, QStringLiteral("TYPE_BS")).toInt();
        // FTypeFilter is searched as text, not executed. With types 1 and 3 it is "( type_bs=1 or
        // type_bs=3)": type 1 is found by its trailing space and type 3 by the closing bracket.
        // These end marks keep type 1 from matching " type_bs=12". Any change to the format in
        // ApplyRecordFilter must be repeated here.
        return FTypeFilter.contains(QStringLiteral(" type_bs=") + QString::number(type) + QLatin1Char(' ')) ||
               FTypeFilter.endsWith(QStringLiteral(" type_bs=") + QString::number(type) + QLatin1Char(')'));
    }
    return true;
}

// Rebuilds FTypeFilter from the ticked menu items and refilters the result. The text is built even
// when no result is open, so it matches the menu before the next one arrives. Types are numbered
// from 1 to TypeCount.
void TCardsForm::ApplyRecordFilter()
{
    FTypeFilter.clear();
    QStringList types;
    if (BadSeriesPort().IsItemChecked && BadSeriesPort().TypeCount) {
        const int n = BadSeriesPort().TypeCount();
        for (int t = 1; t <= n; ++t)
            if (BadSeriesPort().IsItemChecked(MenuBadSeries, t))
                types << QStringLiteral(" type_bs=") + QString::number(t);
    }
    if (!types.isEmpty())
        FTypeFilter = QLatin1Char('(') + types.join(QStringLiteral(" or")) + QLatin1Char(')');
    if (!IsOpened())
        return;
    // Filtering is switched off when neither condition is in use, so recordFilter is needed only
    // while there is something to test.
    FResult->SetFiltered(!FTypeFilter.isEmpty() || ActionFilterSelected->isChecked());
    FResult->RefreshFilter();
    // Totals and count follow the rows that pass the filter, so both are refreshed after it.
    ShowSummary(true, true);
    updateCount();
}

// Puts lots into the price-tag buffer. If no buffer exists, the options are asked first: 1 takes
// all rows, 2 those with a positive balance, 3 the selected ones, and 0 leaves without creating
// it. With an existing buffer nothing is asked and choice 3 is used.
void TCardsForm::ActionCennikExecute()
{
    if (!resultReady(CardsActionsNotOpened))
        return;
    const bool created = CennikBufferExists();
    if (!created) {
        const TPrintKartOptions o = AskPrintKartOptions(true, false, 3);
        FPrintChoice = o.Choice;
        FPrintOnlyNotRecepted = o.OnlyNotRecepted;
        if (FPrintChoice == 0)
            return;
        GetCennikBufferForm();
        UpdateAllForms();
    } else if (FPrintChoice == 0) {
        FPrintChoice = 3;
    }
    TCennikBufferForm *buffer = GetCennikBufferForm();
    try {
        // Choice 3 with nothing selected means the current row alone, so no loop or wait window is
        // needed.
        if (FPrintChoice == 3 && Selection->SelectionCount() == 0) {
            buffer->AddID(currentID(), true);
        } else {
            TMyWait wait(QStringLiteral("Идет вставка"), this, this, true);
            wait.SetProgressBarMax(FResult->RecordCount());
            wait.ShowProgress();
            MemDataSet c;
            // The walk uses a cloned cursor, so the row shown in the grid does not move while
            // events are processed.
            c.CloneCursor(*FResult);
            int n = 0;
            for (c.First(); !c.Eof(); c.Next()) {
                wait.SetProgressBarPos(++n);
                QApplication::processEvents();
                // Stopping ends the loop but does not undo it: lots already added stay in the
                // buffer.
                if (wait.Stopped())
                    break;
                const bool take = FPrintChoice == 1 || (FPrintChoice == 2 && c.FieldByName(QStringLiteral("BALANCE"))->AsFloat() > 0) ||
                                  (FPrintChoice == 3 && Selection->IsSelected(c.FieldByName(QStringLiteral("ID"))->AsString()));
                if (!take)
                    continue;
                if (FPrintOnlyNotRecepted && c.FieldByName(QStringLiteral("ISRECEPTED_GOODS"))->AsInteger() != 0)
                    continue;
                buffer->AddID(c.FieldByName(QStringLiteral("ID"))->AsLargeInt(), true);
            }
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    if (!buffer->isVisible())
        buffer->show();
    // The reset makes the next call with an existing buffer fall back to choice 3.
    // FPrintOnlyNotRecepted is not reset and keeps the answer given when the buffer was created.
    FPrintChoice = 0;
}

// Opens the movement report and passes it the row's goods and card, plus the storage and series
// from the filter fields when they are filled. Each value goes through its own interface, so a
// form without one is simply not given it. All are set before Open, which runs only if
// AutoOpenDvig is on.
void TCardsForm::ActionDvigExecute()
{
    if (!resultReady(CardsActionsNotOpened))
        return;
    QWidget *f = CreateKnownForm(QStringLiteral("TDvigNNForm"));
    if (!f)
        return;
    if (IInterfaceIDGoods *g = GetIInterfaceIDGoods(f))
        g->SetIDGoods(FResult->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    if (IInterfaceIDCards *c = GetInterfaceIDCards(f))
        c->SetIDCards(FResult->FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt());
    if (FStorage->IDInt() != 0)
        if (IInterfaceIDStorage *s = GetIInterfaceIDStorage(f))
            s->SetIDStorage(FStorage->IDInt());
    if (!EditSeria->text().isEmpty())
        if (IInterfaceSeria *s = GetInterfaceSeria(f))
            s->SetSeria(EditSeria->text());
    if (GetAppIniFile() && GetAppIniFile()->AutoOpenDvig()) {
        if (IInterfaceOpen *o = GetIInterfaceOpen(f))
            o->Open(0, 0);
    } else {
        CreateHintI(QStringLiteral("Уточните параметры и нажмите кнопку \"открыть/обновить\""));
    }
}

// Opens the incoming invoice the current lot came from. The invoice ID is set before Open; a
// window that reports itself opened is not opened again. The lot's ID goes as the second argument,
// which in this class's own Open names the row to show.
void TCardsForm::ActionInInvoiceExecute()
{
    if (!resultReady(CardsActionsNotOpened) || FResult->IsEmpty())
        return;
    QWidget *f = CreateKnownForm(QStringLiteral("TInInvoiceForm"));
    if (!f)
        return;
    if (IInterfaceID *i = GetInterfaceID(f))
        i->SetID(FResult->FieldByName(QStringLiteral("ID_IN_INVOICES"))->AsLargeInt());
    if (IInterfaceOpen *o = GetIInterfaceOpen(f); o && !o->IsOpened())
        o->Open(0, currentID());
}

namespace {

// "Расходная накладная № 12 от 10.03.2024, Покупатель 1": what the window says of its invoice
// (a number not yet given, a date or buyer not yet chosen are left out).
QString outInvoiceTitle(QWidget *w)
{
    // Each part depends on its own interface, so a window that lacks one, or has no value yet,
    // still gets a usable title, at the least "Расходная накладная".
    QString title = QStringLiteral("Расходная накладная");
    if (IInterfaceNumberDoc *n = GetInterfaceNumberDoc(w); n && n->GetNumberDoc() != 0)
        title += QStringLiteral(" № ") + QString::number(n->GetNumberDoc());
    if (IInterfaceDateDoc *d = GetInterfaceDateDoc(w)) {
        const QString date = DocDateText(d->GetDateDoc());
        if (!date.isEmpty())
            title += QStringLiteral(" от ") + date;
    }
    if (IInterfaceIDOrg *o = GetInterfaceIDOrg(w); o && o->GetIDORG() != 0) {
        // The window gives only the buyer's ID, so the name is read from orgs. An empty name is
        // skipped so that the title does not end in a bare comma.
        const QString buyer = DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {Variant(o->GetIDORG())})
                                  .toString()
                                  .trimmed();
        if (!buyer.isEmpty())
            title += QStringLiteral(", ") + buyer;
    }
    return title;
}

} // namespace

// Offers the current lot to every visible, opened outgoing invoice in turn, with a quantity dialog
// for each. Cancel skips that invoice only, and the loop goes on to the next.
void TCardsForm::ActionChooseExecute()
{
    if (!ActionViborNakl->isEnabled() || !IsOpened() || currentID() == 0)
        return;
    try {
        // Quantity, price and ID are read once, before any dialog, so all invoices are offered the
        // same lot. The quantity is parsed from its text as a rational number and serves as both
        // the upper limit and the initial value.
        const TRational max = ParseStringToRational(FResult->FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString());
        const Currency price = FResult->FieldByName(QStringLiteral("PRICE"))->AsCurrency();
        const qint64 id = currentID();
        for (QWidget *w : QApplication::allWidgets()) {
            if (QString::fromLatin1(w->metaObject()->className()) != QLatin1String("TOutInvoiceForm") || !w->isVisible())
                continue;
            IInterfaceOpen *o = GetIInterfaceOpen(w);
            IInterfaceIDInInvoicesRows *rows = GetInterfaceIDInInvoicesRows(w);
            if (!o || !rows || !o->IsOpened())
                continue;
            TRational value = max;
            bool ok = false;
            // Several invoices may be open: the dialog names the one it asks for.
            const QString title = QStringLiteral("Выбор количества — ") + outInvoiceTitle(w);
            // When AskQuantity is set it replaces the modal dialog completely, including the
            // choice of value.
            if (AskQuantity) {
                ok = AskQuantity(max, value, title);
            } else {
                TGetQuantityForm q(this);
                q.setWindowTitle(title);
                q.SetMaxValue(max);
                q.SetValue(max);
                ok = q.exec() == QDialog::Accepted;
                value = q.Value();
            }
            if (ok)
                rows->AddIDInInvoicesRows(id, value, price);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при вставке строки в расходную накладную"));
    }
}

// Moves to the first match. The GTIN column is tried only if the barcode column has no match, and
// the warning appears only when both fail.
void TCardsForm::BarcodeScanned(const QString &Code)
{
    if (!IsOpened())
        return;
    if (FResult->Locate(QStringLiteral("BARCODE_CARDS"), Variant(Code)) || FResult->Locate(QStringLiteral("GTIN_CARDS"), Variant(Code)))
        return;
    CreateHintW(QStringLiteral("Штрихкод ") + Code + QStringLiteral(" не найден"));
}

// Shows or destroys the lot view. FSeeKart is a QPointer, so it becomes null when the window is
// deleted and the next call with true creates a new one; while it exists, it is reused.
void TCardsForm::ShowSeeKart(bool Show)
{
    if (Show) {
        if (!FSeeKart) {
            FSeeKart = new TSeeKartForm(this, DS);
            connect(FSeeKart, &TSeeKartForm::closed, this, [this] {
                // Signals are blocked so that unticking the action after the window closes does
                // not emit toggled again.
                const QSignalBlocker b(ActionSeeKart);
                ActionSeeKart->setChecked(false);
            });
        }
        FSeeKart->show();
        FSeeKart->activateWindow();
    } else {
        delete FSeeKart.data();
    }
}

// Hands the report manager the result, the filter values as named variables and a copy of the
// totals, then runs it. Everything must be set before Execute.
void TCardsForm::PrintList()
{
    if (!IsOpened()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    TRepoManager repo(this);
    repo.GroupName = QStringLiteral("Картотека");
    repo.SetDataSet(FResult);
    // Passes the ticked nodes of a tree twice, as IDs and as names; without a helper both are
    // empty strings.
    auto tree = [](TTreeViewHelper *t, const QString &ids, const QString &names, TRepoManager &r) {
        r.SetVariable(ids, Variant(t ? t->GetCheckedIDsAsString() : QString()));
        r.SetVariable(names, Variant(t ? t->GetCheckedNamesAsString() : QString()));
    };
    // Variables are passed by text name, so the compiler will not notice a renamed one, and the
    // spellings must stay as they are. Where a name depends on its ID, an ID of 0 gives an empty
    // name.
    repo.SetVariable(QStringLiteral("VARSTORAGE"), Variant(FStorage->IDInt()));
    repo.SetVariable(QStringLiteral("VarStorageName"), Variant(FStorage->IDInt() ? EditStorage->text() : QString()));
    repo.SetVariable(QStringLiteral("VARStorageFirst"), Variant(FStorageFirst->IDInt()));
    repo.SetVariable(QStringLiteral("VarStorageFirstName"), Variant(FStorageFirst->IDInt() ? EditStorageFirst->text() : QString()));
    tree(FStorages, QStringLiteral("VARStorageList"), QStringLiteral("VARStorageNameList"), repo);
    tree(FStoragesFirst, QStringLiteral("VARStorageFirstList"), QStringLiteral("VARStorageNameFirstList"), repo);
    tree(FParentOrgs, QStringLiteral("VARParentOrgList"), QStringLiteral("VARParentORgNameList"), repo);
    repo.SetVariable(QStringLiteral("VArFilterBalances"), Variant(EditFiltOstat->currentText()));
    repo.SetVariable(QStringLiteral("VARSort"), Variant(EditOrder->currentText()));
    repo.SetVariable(QStringLiteral("VAROrgFirst"), Variant(FOrgFirst->IDInt()));
    repo.SetVariable(QStringLiteral("VAROrgFirstName"), Variant(FOrgFirst->IDInt() ? EditOrgFirst->text() : QString()));
    repo.SetVariable(QStringLiteral("VarOrgsFirstNameList"), Variant(FOrgsFirst->GetCheckedNamesAsString()));
    repo.SetVariable(QStringLiteral("VAROrgLast"), Variant(FOrgLast->IDInt()));
    repo.SetVariable(QStringLiteral("VAROrgLastName"), Variant(FOrgLast->IDInt() ? EditOrgLast->text() : QString()));
    repo.SetVariable(QStringLiteral("VarOrgsLastNameList"), Variant(FOrgsLast->GetCheckedNamesAsString()));
    repo.SetVariable(QStringLiteral("VARFinance"), Variant(FFinance->IDInt()));
    repo.SetVariable(QStringLiteral("VARFinanceName"), Variant(FFinance->IDInt() ? EditFinance->text() : QString()));
    repo.SetVariable(QStringLiteral("VARInfoPreq"), Variant(EditInfoPreq->currentText()));
    repo.SetVariable(QStringLiteral("VARFilterCard"), Variant(EditCard->text()));
    repo.SetVariable(QStringLiteral("VARFilterSeria"), Variant(EditSeria->text()));
    repo.SetVariable(QStringLiteral("VARFilterShelfLifeFrom"), Variant(EditSrokFrom->text()));
    repo.SetVariable(QStringLiteral("VARFilterShelfLifeTo"), Variant(EditSrokTo->text()));
    repo.SetVariable(QStringLiteral("VARFilterShelfLifeNull"), Variant(CheckNullSrok->isChecked()));
    repo.SetVariable(QStringLiteral("VARFilterShelfLifeSertificateFrom"), Variant(EditSrokSertifFrom->text()));
    repo.SetVariable(QStringLiteral("VARFilterShelfLifeSertificateTo"), Variant(EditSrokSertifTo->text()));
    repo.SetVariable(QStringLiteral("VARFilterShelfLifeSertificateNull"), Variant(CheckNullSrokSertif->isChecked()));
    repo.SetVariable(QStringLiteral("VARPRODUCERID"), Variant(FProducer->IDInt()));
    repo.SetVariable(QStringLiteral("VARPRODUCERNAME"), Variant(EditProducer->text()));
    repo.SetVariable(QStringLiteral("VARPARENTPRODUCERID"), Variant(FProducerParent->IDInt()));
    repo.SetVariable(QStringLiteral("VARPEARENTPRODUCERNAME"), Variant(EditProducerParent->text()));
    repo.SetVariable(QStringLiteral("VARGOODSID"), Variant(FGoods->IDInt()));
    repo.SetVariable(QStringLiteral("VARGOODSNAME"), Variant(EditGoods->text()));
    // The layouts read the totals from a copy the report manager owns.
    auto *summary = new TSummary(&repo);
    thSummary->AssignTo(*summary);
    // The address travels as a 64-bit integer inside a variant. It is valid only while repo lives,
    // that is, until this method returns.
    repo.SetVariable(QStringLiteral("VARSummary"), Variant(qint64(reinterpret_cast<quintptr>(summary))));
    repo.Execute(0);
}

// ---- keys: Enter runs "Выбрать", incremental search ----------------------------------------

void TCardsForm::keyPressEvent(QKeyEvent *event) { QWidget::keyPressEvent(event); }

// Handles the grid's keys before the grid does. Enter runs "Выбрать" if that action is enabled,
// and text keys build an incremental search in the selected string column. Returning true keeps
// the key from the grid.
bool TCardsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress && IsOpened()) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && ActionViborNakl->isEnabled()) {
            ActionChooseExecute();
            return true;
        }
        Field *f = Grid->SelectedField();
        const QString text = k->text();
        static const QString extra = QStringLiteral(" \"+,-=`");
        const bool textKey = text.size() == 1 && (text[0].isLetterOrNumber() || extra.contains(text[0]));
        // The buffer may not outgrow the column: with Size 3 and "abc" typed, 3 < 3 fails, so a
        // fourth character clears the search. A key pressed with a modifier does not extend it
        // either.
        if (f && f->DataType() == ftString && textKey && k->modifiers() == Qt::NoModifier &&
            ThSearchBuffer.size() < f->Size()) {
            ThSearchBuffer += text;
            LabelSearch->setText(ThSearchBuffer);
            // The cursor moves only if the current value no longer starts with the buffer,
            // ignoring case. On "Аспирин", typing "а" and then "с" stays on the row, while "а" and
            // then "н" looks for a value beginning with "ан".
            if (!f->AsString().toUpper().startsWith(ThSearchBuffer.toUpper()))
                FResult->Locate(f->FieldName(), Variant(ThSearchBuffer), loCaseInsensitive | loPartialKey);
            return true;
        }
        // Any other key, such as an arrow, ends the search and is then passed on for its usual
        // handling.
        ThSearchBuffer.clear();
        LabelSearch->clear();
    }
    return QWidget::eventFilter(watched, event);
}
