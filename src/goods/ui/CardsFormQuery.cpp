// The query of "Картотека": its filter from the controls, the background load with its totals and
// the completion step (display formats, the goods-group columns, the totals window).
#include "CardsForm.h"
#include "LotsThreadStart.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "Balances.h"
#include "BadSeriesScan.h"
#include "CennikBufferForm.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DBCardsThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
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
#include "Formatting.h"
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString CardsQuerySection = QStringLiteral("TCardsForm");

// Turns a reference control into a filter value in which a chosen element wins over typed text.
// With ID 15 selected the text stays empty; with ID 0 the trimmed text of the edit is sent
// instead, so the user can search by part of a name without picking an element. A null element
// counts as ID 0, and a null edit then leaves the filter empty.
TCardsRefFilter cardsRef(TzvRefElement *e, TzvComboEdit *edit)
{
    TCardsRefFilter r;
    r.ID = e ? e->IDInt() : 0;
    if (r.ID == 0 && edit)
        r.Text = edit->text().trimmed();
    return r;
}

// Collects the checked IDs of a tree; a tree that was not created gives an empty filter.
TCardsTreeFilter cardsTree(TTreeViewHelper *t)
{
    TCardsTreeFilter r;
    if (!t)
        return r;
    r.Checked = t->GetCheckedIDsArr();
    // AllChecked is found by comparing counts: 5 checked out of 5 IDs sets it, 4 out of 5 does
    // not. The isEmpty test is needed because an empty tree would otherwise compare 0 with 0 and
    // pass as fully checked.
    r.AllChecked = !r.Checked.isEmpty() && r.Checked.size() == t->GetIDsArr(nullptr, false, false).size();
    return r;
}

} // namespace

// Takes a snapshot of the controls as plain values, so the statement is built from this structure
// and not from the widgets. Combo boxes are passed mostly as raw indexes, which ties the order of
// their items to the code that interprets the filter.
TCardsFilter TCardsForm::Filter()
{
    TCardsFilter f;
    f.Order = EditOrder->currentIndex();
    f.MaxDate = EditMaxDate->Date();
    f.Storage = cardsRef(FStorage, EditStorage);
    f.FiltOstat = EditFiltOstat->currentIndex();
    f.MinDataPrih = EditMinDataPrih->Date();
    f.MaxDataPrih = EditMaxDataPrih->Date();
    f.MinDataPrihType = MinDataPrihType->currentIndex();
    f.NomerNakl = EditNomerNakl->text();
    f.Finance = cardsRef(FFinance, EditFinance);
    f.NotPerebros = CheckNotPerebros->isChecked();
    // toLongLong gives 0 both for an empty edit and for text that is not a number, so the two
    // cannot be told apart further on.
    f.IDInvoice = EditIDInvoice->text().toLongLong();
    f.InfoPreq = EditInfoPreq->currentIndex();
    f.CalcMarks = CheckCalcMarks->isChecked();
    f.FloatBarcode = EditFloatBarcode->currentIndex();
    f.IsLiveNeed = EditIsLiveNeed->currentIndex();
    f.FilterDivNum = EditFilterDivNum->currentIndex();
    f.FilterREestr = EditFilterREestr->currentIndex();
    f.CodeGoods = EditCodeGoods->text();
    f.CodeGoodsLike = CheckCodeGoodsLike->isChecked();
    f.NNBoxType = EditNNBox_Type->currentIndex();
    f.NNBoxIndex = EditNNBox->currentIndex();
    f.NNBox = EditNNBox->currentText();
    f.NNBoxLike = CheckNNBoxLike->isChecked();
    f.IsRecepted = CheckIsRecepted->currentIndex();
    f.FiltSertif = EditFiltSertif->currentIndex();
    f.MaxProcentIndex = EditFilterMaxProcent->currentIndex();
    f.MaxProcent = EditFilterMaxProcent->currentText();
    f.BarCode = EditBarCode->text();
    f.BarcodeLike = CheckBarcodeLike->isChecked();
    f.Card = EditCard->text();
    f.CardLike = CheckCardLike->isChecked();
    f.Seria = EditSeria->text();
    f.SeriaLike = CheckSeriaLike->isChecked();
    f.FiltNDS = EditFiltNDS->text();
    f.FiltNDSOut = EditFiltNDSOut->text();
    f.FiltAnalize = EditFiltAnalize->currentIndex();
    f.FiltRegn = EditFiltRegn->currentIndex();
    f.SrokFrom = EditSrokFrom->Date();
    f.SrokTo = EditSrokTo->Date();
    f.NullSrok = CheckNullSrok->isChecked();
    f.SrokSertifFrom = EditSrokSertifFrom->Date();
    f.SrokSertifTo = EditSrokSertifTo->Date();
    f.NullSrokSertif = CheckNullSrokSertif->isChecked();
    f.IsMarking = CheckIsMarking->currentIndex();
    f.IndividualOrder = CheckIndividualOrder->currentIndex();
    f.IsRequired = CheckIsRequired->currentIndex();
    f.NeedRecept = CheckNeedRecept->currentIndex();
    f.Producer = cardsRef(FProducer, EditProducer);
    f.ProducerParent = cardsRef(FProducerParent, EditProducerParent);
    f.Goods = cardsRef(FGoods, EditGoods);
    f.Storages = cardsTree(FStorages);
    f.ParentOrgs = cardsTree(FParentOrgs);
    f.StoragesFirst = cardsTree(FStoragesFirst);
    f.OrgsFirst = cardsTree(FOrgsFirst);
    f.OrgsLast = cardsTree(FOrgsLast);
    f.DocReasonsSup = cardsTree(FDocReasonsSup);
    f.DocReasonsLast = cardsTree(FDocReasonsLast);
    f.AssortGroups = cardsTree(FAssortGroups);
    f.StorageFirst = cardsRef(FStorageFirst, EditStorageFirst);
    f.OrgFirst = cardsRef(FOrgFirst, EditOrgFirst);
    f.OrgLast = cardsRef(FOrgLast, EditOrgLast);
    f.DocReasonFirst = cardsRef(FDocReasonFirst, EditDocReasonFirst);
    f.DocReasonLast = cardsRef(FDocReasonLast, EditDocReasonLast);
    // The condition is generated only when some group is checked; otherwise it keeps its default.
    // The SQL text names goods.id and goods.code, so the statement that receives it must expose
    // the goods table under the name goods.
    if (FGoodsGroups && FGoodsGroups->HasChecked())
        f.GoodsGroupsCondition = FGoodsGroups->GenCheckedSQL(QStringLiteral("goods.id"), QStringLiteral("goods.code"), &f.GoodsGroupsIDs);
    f.GoodsSetRows = GetNNVarsDataset(this);
    f.FilterBadSeries = FilterBadSeries->isChecked();
    f.MinDateBadSeria = EditMinDatabadseria->Date();
    f.MaxDateBadSeria = EditMaxDataBadSEria->Date();
    f.BadSeriaDateType = EditDateType->currentIndex();
    f.IsChecked = CheckIsChecked->currentIndex();
    f.BadSeriesParamExclude = EditFilterBadSeriesParam->text();
    return f;
}

// Starts the background load and returns; the rows are handled later in openTerminate. The row to
// stand on afterwards is ID2 if it is not 0, otherwise ID1, otherwise the current row: Open(5, 9)
// looks for 9, Open(5, 0) for 5, and Open(0, 0) keeps the present position.
void TCardsForm::Open(qint64 ID1, qint64 ID2)
{
    // One load at a time: FThread stays set until openTerminate or the handler below clears it,
    // and a call made meanwhile is dropped, not queued.
    if (FThread)
        return;
    TDBCardsThread *th = nullptr;
    try {
        Selection->Clear();
        qint64 show = ID2 != 0 ? ID2 : ID1;
        // The current ID has to be read here, because FResult is closed further down.
        if (show == 0 && IsOpened() && !FResult->IsEmpty())
            show = FResult->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        th = new TDBCardsThread(true);
        // The controls' states are remembered while disabling, and releaseLock restores them.
        // FLocked is raised right after, so the restore runs only when there is something to
        // restore.
        EnableChildControlsExcept(this, emRememberDisable,
                                  {&QToolBar::staticMetaObject, &QToolButton::staticMetaObject, &QTabWidget::staticMetaObject,
                                   &QScrollArea::staticMetaObject},
                                  {}, true);
        FLocked = true;
        thSummary->Clear();
        // The wanted ID travels as a thread parameter and is read back in openTerminate, so the
        // form needs no field for it.
        if (show != 0)
            th->SetParam(QStringLiteral("ID"), Variant(show));
        // The data source is detached before FResult is closed and handed to the thread, so the
        // bound controls do not follow the dataset while it is being filled. openTerminate
        // attaches it again.
        DS->SetDataSet(nullptr);
        FResult->Close();
        th->SetReturnData(FResult);
        th->PriceDefaults = TLotPriceDefaults::Read();
        TDM *dm = DM();
        if (!dm)
            throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
        TCardsFilter filter = Filter();
        const TCardsBrowserStatement st = BuildCardsBrowserStatement(dm->GetDB(), filter);
        // The check box is set from the filter as it stands after the statement was built, so the
        // form shows the value held there.
        FilterBadSeries->setChecked(filter.FilterBadSeries);
        th->SetStatement(st);
        // FThread is assigned before the start because the completion step resets it to null;
        // assigned afterwards, it could overwrite that reset and block every later Open.
        FThread = th;
        StartLotsThread(th, this, QStringLiteral("Сбор данных по картотеке"), CardsQuerySection,
                        [this](TDBThread *t) { openTerminate(t); });
    } catch (const Exception &e) {
        // An error may come before or after the controls were locked. Both cases end here:
        // deleting a null thread does nothing, and releaseLock returns at once if FLocked was not
        // yet set.
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по картотеке"));
        FThread = nullptr;
        delete th;
        releaseLock();
    }
}

// May be called repeatedly: FLocked lets the restore run once per lock, so a second call cannot
// apply remembered states again.
void TCardsForm::releaseLock()
{
    if (!FLocked)
        return;
    FLocked = false;
    EnableChildControls(this, emRestore, true);
}

// Completion step passed to StartLotsThread by Open. It unlocks the form, then either leaves the
// result closed or prepares the dataset and attaches it to the grid.
void TCardsForm::openTerminate(TDBThread *Sender)
{
    try {
        // Unlocking comes first so that the controls return on the failure path as well.
        releaseLock();
        auto *t = static_cast<TDBCardsThread *>(Sender);
        FThread = nullptr;
        // Cancellation, an error message and a result that was never opened are treated alike: the
        // dataset is closed and the counter is blanked.
        if (Sender->Terminated() || !Sender->ExceptionMessage().isEmpty() || !FResult->Active()) {
            FResult->Close();
            updateCount();
            return;
        }
        // The thread has already computed the totals, which is why ShowSummary is called below
        // without recalculation.
        t->FSummary->AssignTo(*thSummary);
        if (TDM *dm = DM()) {
            FDisabledReasons.clear();
            MemDataSet c;
            // The walk uses a cloned cursor, so the position of FResult does not move.
            c.CloneCursor(*FResult);
            for (c.First(); !c.Eof(); c.Next()) {
                const QString code = c.FieldByName(QStringLiteral("CODE_DOC_REASONS"))->AsString();
                // The contains test comes before the lookup, so a disabled code is looked up once
                // however many rows carry it. Enabled codes are not stored and are looked up again
                // on each of their rows.
                if (!code.isEmpty() && !FDisabledReasons.contains(code) && dm->RefLookups().Reasons.DocReasonIsDisabled(code))
                    FDisabledReasons << code;
            }
        }
        // The filter handler and the display formats are set while the data source is still
        // detached, so the grid first sees the dataset fully prepared.
        FResult->OnFilterRecord = [this](const DataSet &ds, const DataRow &row) { return recordFilter(ds, row); };
        setDisplayFormats();
        DS->SetDataSet(FResult);
        addGoodsGroupColumns();
        const Variant id = Sender->GetParam(QStringLiteral("ID"));
        // The requested row may be absent from the new result, for instance when the filter
        // excludes it; the first row is taken then.
        if (id.isNullOrEmpty() || !FResult->Locate(QStringLiteral("ID"), id))
            FResult->First();
        ShowSummary(false, true);
        PageControl->setCurrentWidget(TabData);
        updateCount();
        if (FSeeKart)
            FSeeKart->Refresh();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по картотеке"));
    }
}

// Sets formats on the fields of the freshly loaded result. Flag fields are looked up by name, and
// those missing from the result are skipped.
void TCardsForm::setDisplayFormats()
{
    const struct
    {
        const char *field, *format;
    } flags[] = {{"ISNARCOTIC_GOODS", "НАРКОТИЧ; ; ;"}, {"ISLIVENEED_GOODS", "ЖНВЛС; ; ;"}, {"ISRECEPTED_GOODS", "РЕЦЕПТ; ; ;"},
                 {"ISFLOATBARCODE_GOODS", "ВЕС; ; ;"}, {"BLOCKISENABLED", "V; ; ;"}, {"ISMARKING_CARDS", "+; ; ;"},
                 {"INDIVIDUAL_ORDER_CARDS", "+; ; ;"}};
    for (const auto &fl : flags)
        if (Field *f = FResult->FindField(QString::fromLatin1(fl.field))) {
            // The word is the part before the first semicolon, so "ЖНВЛС; ; ;" gives "ЖНВЛС". The
            // handler captures it by value because it outlives this loop. Null and 0 show as empty
            // text, any other number as the word.
            const QString word = QString::fromUtf8(fl.format).section(QLatin1Char(';'), 0, 0);
            f->DisplayFormat = QString::fromUtf8(fl.format);
            f->OnGetText = [word](const Field &x, bool) { return !x.IsNull() && x.AsInteger() != 0 ? word : QString(); };
        }
    for (Field *f : FResult->FieldList()) {
        const QString n = f->FieldName().toUpper();
        // Money fields are recognised by name and must also be numeric. They show two to four
        // decimals, so 12.5 reads as 12.50, and the blank third section hides zeros.
        if (f->IsNumericField() && (n.contains(QLatin1String("SUMMA")) || n.contains(QLatin1String("PRICE"))))
            f->DisplayFormat = QStringLiteral(",0.00##;; ;");
        else if (n.contains(QLatin1String("TIME")) && f->DataType() == ftDateTime)
            f->DisplayFormat = QStringLiteral("hh:nn:ss");
    }
    // The marks list is shown as its text, a mark a line; the letter's description on one line.
    if (Field *f = FResult->FindField(QStringLiteral("MARKS_LIST")))
        f->OnGetText = [](const Field &x, bool) { return x.AsString(); };
    // The CR LF pair is replaced first, giving one space per line break; replacing the single LF
    // first would leave a stray CR in the text.
    if (Field *f = FResult->FindField(QStringLiteral("DESCR_BSL")))
        f->OnGetText = [](const Field &x, bool) { return x.AsString().replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
}

// Adds a grid column for each result field named GOODS_GROUPS_ plus a numeric category ID, placing
// them right after the GOODS_GROUPS_CODE column. Without that anchor column nothing is added.
void TCardsForm::addGoodsGroupColumns()
{
    int at = -1;
    for (int i = 0; i < Grid->Columns().Count(); ++i)
        if (Grid->Columns()[i]->FieldName().compare(QStringLiteral("GOODS_GROUPS_CODE"), Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0)
        return;
    const int width = Grid->Columns()[at]->Width();
    for (Field *f : FResult->FieldList()) {
        const QString n = f->FieldName().toUpper();
        if (!n.startsWith(QLatin1String("GOODS_GROUPS_")) || n == QLatin1String("GOODS_GROUPS_CODE"))
            continue;
        // Columns added by an earlier load stay in the grid, so existing ones are skipped;
        // otherwise each reload would duplicate them.
        bool known = false;
        for (int i = 0; i < Grid->Columns().Count(); ++i)
            known = known || Grid->Columns()[i]->FieldName().compare(n, Qt::CaseInsensitive) == 0;
        if (known)
            continue;
        bool ok = false;
        // The prefix GOODS_GROUPS_ is 13 characters long, so GOODS_GROUPS_42 gives category 42. A
        // suffix that is not a number fails the conversion and the field is skipped.
        const qint64 cat = n.mid(13).toLongLong(&ok);
        if (!ok)
            continue;
        const QString name = DM() ? DM()->QueryValue(QStringLiteral("select name from goods_groups_cat where id = :id"), {cat}).toString()
                                  : QString();
        TzvColumn *col = Grid->Columns().Add();
        // A new column is appended at the end and then moved. Advancing the position first keeps
        // the field order: with the anchor at 4, the new columns land at 5, 6 and so on.
        Grid->Columns().Move(Grid->Columns().Count() - 1, ++at);
        col->SetFieldName(n);
        col->SetTitleCaption(QStringLiteral("Группы|") + name);
        if (width > 0)
            col->SetWidth(width);
    }
}

// Recalculate rebuilds the totals from the rows; Show writes them to the labels. The two are
// independent, so totals just delivered by the thread can be shown without another pass.
// Recalculating with no open result leaves them cleared.
void TCardsForm::ShowSummary(bool Recalculate, bool Show)
{
    if (Recalculate) {
        thSummary->Clear();
        if (IsOpened()) {
            MemDataSet c;
            c.CloneCursor(*FResult);
            // The clone gets the same filter handler and filter state as FResult, so the totals
            // cover the rows the user sees, not the whole load.
            c.OnFilterRecord = FResult->OnFilterRecord;
            c.SetFiltered(FResult->Filtered());
            for (c.First(); !c.Eof(); c.Next())
                AddCardsRowToSummary(*thSummary, c);
        }
    }
    if (!Show)
        return;
    auto money = [](Currency v) { return FormatCurr(QStringLiteral(",0.00"), v); };
    LabelSummOut->setText(money(thSummary->GetSummaryOut()));
    LabelSummSup->setText(money(thSummary->GetSummarySup()));
    LabelSummIn->setText(money(thSummary->GetSummaryIn()));
    LabelNacen->setText(QStringLiteral("(") + FormatCurr(QStringLiteral(",0.00"), thSummary->GetSummaryPercent()) +
                        QStringLiteral("%) ") + money(thSummary->GetSummaryMargin()));
    // The totals window is refreshed only if it is already visible. The leading :: is required to
    // reach the free function, because inside the class the plain name finds this method.
    if (TTaxSummaryForm *f = SummaryForm(thSummary); f && f->isVisible())
        ::ShowSummary(thSummary, true);
}

// Shows the current row number and the row count, for example "3 : 120", or nothing while no
// result is open.
void TCardsForm::updateCount()
{
    LabelCount->setText(IsOpened() ? QString::number(FResult->RecNo()) + QStringLiteral(" : ") + QString::number(FResult->RecordCount())
                                   : QString());
}
