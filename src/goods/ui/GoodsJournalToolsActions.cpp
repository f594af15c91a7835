// The row tools of the goods journals: the rejected-series menu, the scan, the copy into the
// report of detected rejected series, the selection and its filter, the period dialog, the
// type-ahead search on NAME_GOODS and the export scripts.
#include "GoodsJournalTools.h"

#include "BadSeriesScan.h"
#include "DM.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "GoodsHooks.h"
#include "GoodsJournalRowTools.h"
#include "MemDataSet.h"
#include "QueryDialogs.h"
#include "SelectionRowsHelper.h"
#include "TreeViewHelper.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvMessageUnit.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

// Passes just the current row's goods ID, with no series. Without an opened result, or with one
// that has no rows, there is no current row to read from, so the click does nothing and shows no
// message.
void TGoodsJournalForm::N5Click()
{
    if (IsOpened() && !FResult->IsEmpty())
        SearchInBadSeries(true, true, QString(), 0, FResult->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
}

// Same search as N5Click, narrowed by the current row's SERIA_CARDS.
void TGoodsJournalForm::NGetBadSeriesClick()
{
    if (IsOpened() && !FResult->IsEmpty())
        SearchInBadSeries(true, true, FResult->FieldByName(QStringLiteral("SERIA_CARDS"))->AsString(), 0,
                          FResult->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
}

void TGoodsJournalForm::NCheckBadSEriesClick()
{
    if (!IsOpened()) {
        CreateHintW(QStringLiteral("Необходимо сначала открыть данные, по которым будет проходить запрос"));
        return;
    }
    TDM *dm = DM();
    if (!dm)
        return;
    // The grid is detached from the result while the scan runs over it. Each way out of the try
    // block, normal or by Exception, has to call EnableControls again.
    FResult->DisableControls();
    TMyWait wait(QStringLiteral("Идет сканирование базы на забракованные серии"), this, this, true);
    wait.SetProgressBarMax(FResult->RecordCount());
    wait.ShowProgress();
    try {
        TBadSeriesScan scan(dm->GetDB());
        // The scan runs on the main thread, so pending events are processed here; otherwise a
        // click on the wait window's stop button would not be delivered before the scan ends.
        scan.Stopped = [&wait] {
            QApplication::processEvents();
            return wait.Stopped();
        };
        scan.Progress = [&wait](int row, const TBadSeriesScanResult &r) {
            wait.SetProgressBarPos(row);
            // The counts line appears once something has changed: Added 0, Changed 1, Deleted 0
            // gives 1 and shows it, while three zeros leave the text as it was.
            if (r.Added + r.Changed + r.Deleted > 0)
                wait.SetAdvancedText(r.CountsLine());
        };
        const TBadSeriesScanResult r = scan.Run(*FResult);
        // Controls come back and the wait window is hidden before the report, because the message
        // would otherwise open over a frozen grid. A stopped scan shows no report.
        FResult->EnableControls();
        wait.SetVisible(false);
        if (!r.Stopped)
            zvMessageWarning(r.Report([](int type) {
                // TypeName is an optional hook; without it the report shows the type's number.
                return BadSeriesPort().TypeName ? BadSeriesPort().TypeName(type) : QString::number(type);
            }));
    } catch (const Exception &e) {
        FResult->EnableControls();
        CreateHintE(e.message(), QStringLiteral("Ошибка при сканировании забракованных серий"));
    }
}

// Item 0 of the menu is the master switch: while it is unchecked the list is empty, whatever types
// are ticked. With item 0, 2 and 4 checked the result is {2, 4}. Unset port hooks also give an
// empty list, which recordFilter takes as no type restriction.
QList<int> TGoodsJournalForm::checkedTypes() const
{
    QList<int> types;
    const TBadSeriesPort &port = BadSeriesPort();
    if (port.IsItemChecked && port.TypeCount && port.IsItemChecked(MenuBadSEries, 0))
        for (int t = 1; t <= port.TypeCount(); ++t)
            if (port.IsItemChecked(MenuBadSEries, t))
                types << t;
    return types;
}

void TGoodsJournalForm::ApplyRowFilters()
{
    // The sales journal keeps its previous filter types and text until a result is open. The other
    // journal records them at once and stops at the Active check below.
    if (FKind.Sales && !IsOpened())
        return;
    // Must be set before RefreshFilter, since recordFilter tests rows against FFilterTypes and not
    // against the menu.
    FFilterTypes = checkedTypes();
    FFilterText = BadSeriesTypeFilterText(FFilterTypes);
    if (!FResult->Active())
        return;
    // Either condition is enough to switch filtering on; with no types ticked and the
    // selected-only action off, it is switched off altogether.
    FResult->SetFiltered(!FFilterText.isEmpty() || NFilterSelected->isChecked());
    FResult->RefreshFilter();
    updateCount();
}

// A row has to pass both tests: its type is among the ticked ones, and it is selected if the
// selected-only action is on. A null or empty TYPE_BS is tested as type 0.
bool TGoodsJournalForm::recordFilter(const DataSet &ds, const DataRow &row) const
{
    if (!FFilterTypes.isEmpty()) {
        const Variant type = ds.RowValue(row, QStringLiteral("TYPE_BS"));
        if (!BadSeriesTypePasses(FFilterTypes, type.isNullOrEmpty() ? 0 : type.toInt()))
            return false;
    }
    return !NFilterSelected->isChecked() || Selection->IsSelected(ds.RowValue(row, QStringLiteral("ID")).toString());
}

void TGoodsJournalForm::NFilterAllClick()
{
    // The menu's master item is brought in line with the action first, because ApplyRowFilters
    // reads the menu through checkedTypes.
    if (BadSeriesPort().SetItemChecked)
        BadSeriesPort().SetItemChecked(MenuBadSEries, 0, NFilterAll->isChecked());
    ApplyRowFilters();
}

void TGoodsJournalForm::N9Click()
{
    const TBadSeriesPort &port = BadSeriesPort();
    if (!IsOpened()) {
        CreateHintW(FKind.ReportNotOpened);
        return;
    }
    if (!port.AskReportParams || !port.AddToReport)
        return;
    // The dialog starts from the values accepted last time in this window; a scope of 0 means none
    // was accepted yet and becomes 1. A cancelled dialog leaves the kept values alone.
    TBadSeriesReportParams p{FReportDate, FReportComment, FReportScope == 0 ? 1 : FReportScope};
    if (!port.AskReportParams(p))
        return;
    FReportDate = p.Date;
    FReportComment = p.Comment;
    FReportScope = p.Scope;
    // A field absent from this journal's result reads as null instead of raising an error, so the
    // same row builder serves both journals.
    auto value = [this](const QString &name) {
        Field *f = FResult->FindField(name);
        return f && !f->IsNull() ? f->Value() : Variant::null();
    };
    auto id = [&value](const char *name) {
        const Variant v = value(QLatin1String(name));
        return v.isNullOrEmpty() ? qint64(0) : v.toInt64();
    };
    auto add = [&] {
        TBadSeriesReportRow r;
        const Variant reg = value(QStringLiteral("DATE_REG_BSL"));
        r.LetterText = value(QStringLiteral("NAME_BSL")).toString() + QStringLiteral(" от ") +
                       (reg.isNullOrEmpty() ? QString() : DateToStr(reg.toDouble()));
        r.Comment = p.Comment;
        r.Seria = value(QStringLiteral("SERIA_CARDS")).toString();
        const Variant letter = value(QStringLiteral("DATE_DOC_BSL"));
        r.DateDoc = letter.isNullOrEmpty() ? 0 : letter.toDouble();
        // The in and out quantities both get the row's QUANTITY, and both denominators its
        // QUANTITY_DNMR.
        r.QuantityNum = r.QuantityOutNum = id("QUANTITY");
        r.QuantityDnmr = r.QuantityOutDnmr = int(id("QUANTITY_DNMR"));
        r.IDProducer = id("ID_PRODUCERS_CARDS");
        const Variant sup = value(FKind.SupplierField);
        r.IDSupplier = sup.isNullOrEmpty() ? 0 : sup.toInt64();
        r.IDStorage = id("ID_STORAGE_II");
        r.IDGoods = id("ID_GOODS");
        port.AddToReport(r);
    };
    FResult->DisableControls();
    try {
        TMyWait wait(QStringLiteral("Идет сохранение данных"), this, this, false);
        // Scope 1 copies the current row only, scope 3 every row the loop visits, and any other
        // value just the visited rows whose ID is selected.
        if (p.Scope == 1) {
            add();
        } else {
            for (FResult->First(); !FResult->Eof(); FResult->Next())
                if (p.Scope == 3 || Selection->IsSelected(FResult->FieldByName(QStringLiteral("ID"))->AsString()))
                    add();
        }
    } catch (const Exception &e) {
        FResult->EnableControls();
        CreateHintE(e.message());
        return;
    }
    FResult->EnableControls();
    CreateHintI(QStringLiteral("Операция завершена"));
}

void TGoodsJournalForm::NSelectOneClick()
{
    if (IsOpened() && !FResult->IsEmpty())
        Selection->InvertSelection(FResult->FieldByName(QStringLiteral("ID"))->AsString());
}

void TGoodsJournalForm::NSelAllPosClick(int Type)
{
    if (!IsOpened())
        return;
    // The selected-only filter is lifted first, so that rows it hides are in the list again. With
    // 10 rows, 3 of them selected and no type filter, 3 are visible before this step and 10 when
    // the selection changes. The type filter stays in force.
    const bool filtered = NFilterSelected->isChecked();
    if (filtered) {
        NFilterSelected->setChecked(false);
        ApplyRowFilters();
    }
    // Taken after the filter is lifted and put back before it returns, so the number refers to the
    // same row list both times.
    const int recNo = FResult->RecNo();
    FResult->DisableControls();
    {
        TMyWait wait(QStringLiteral("Идет обработка списка"), this, this, true);
        Selection->SetSelectionAll(Type == 0 ? TSelectionType::stAll : Type == 1 ? TSelectionType::stNone : TSelectionType::stInvert,
                                   QStringLiteral("ID"));
    }
    if (recNo > 0)
        FResult->SetRecNo(recNo);
    // Filtering again only now makes recordFilter test each row against the new selection.
    if (filtered) {
        NFilterSelected->setChecked(true);
        ApplyRowFilters();
    }
    FResult->EnableControls();
}

void TGoodsJournalForm::NFilterSelectedClick()
{
    ApplyRowFilters();
    // The set of visible rows has just changed, so the cursor goes to the first of them.
    if (IsOpened())
        FResult->First();
}

void TGoodsJournalForm::N3Click()
{
    DateTime minDate = EditMinDate->Date(), maxDate = EditMaxDate->Date();
    if (!QueryDateInterval(minDate, maxDate, QStringLiteral("?"), QStringLiteral("?")))
        return;
    // Open builds its statement from the controls, so the accepted dates have to be in them before
    // it is called.
    EditMinDate->SetDate(minDate);
    EditMaxDate->SetDate(maxDate);
    Open();
}

// ---- type-ahead search ----------------------------------------------------------------------

QString TGoodsJournalForm::ThSearchBuffer() const { return FSearch; }

// Works only with the cursor in NAME_GOODS on the data page. Each accepted character extends the
// buffer, and the whole buffer is matched as a prefix, ignoring case.
bool TGoodsJournalForm::SearchKey(const QString &Text)
{
    Field *selected = Grid->SelectedField();
    if (!IsOpened() || !selected || selected->FieldName().compare(QStringLiteral("NAME_GOODS"), Qt::CaseInsensitive) != 0 ||
        PageControl->currentWidget() != TabData)
        return false;
    static const QString extra = QStringLiteral(" \"+,-=`");
    const bool textKey = Text.size() == 1 && (Text[0].isLetterOrNumber() || Text[0].isPunct() || extra.contains(Text[0]));
    // Empty text, as from an arrow key, and control characters end the search: the buffer is
    // cleared and false lets the grid handle the key.
    if (!textKey || Text == QStringLiteral("\r")) {
        FSearch.clear();
        BufferText->clear();
        return false;
    }
    FSearch += Text;
    BufferText->setText(FSearch);
    // The cursor stays put if the current name still fits: with "as" in the buffer and "p" typed,
    // a row "Aspirin" already starts with "ASP", so no Locate is made.
    if (!FResult->FieldByName(QStringLiteral("NAME_GOODS"))->AsString().toUpper().startsWith(FSearch.toUpper()))
        FResult->Locate(QStringLiteral("NAME_GOODS"), Variant(FSearch), loCaseInsensitive | loPartialKey);
    return true;
}

bool TGoodsJournalForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter skips SearchKey, so the typed buffer survives it.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            return QWidget::eventFilter(watched, event);
        // Shift is allowed for capitals and shifted signs. Other modifiers mark a command, not
        // typing, so they drop the buffer and the key goes on to the grid.
        if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::ShiftModifier) {
            if (SearchKey(k->text()))
                return true;
        } else {
            FSearch.clear();
            BufferText->clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- export scripts -------------------------------------------------------------------------

void TGoodsJournalForm::PMExportNClick(QAction *Item)
{
    if (!Item)
        return;
    TGoodsJournalScriptRun run;
    run.Hint = Item->statusTip().isEmpty() ? Item->toolTip() : Item->statusTip();
    run.Caption = Item->text();
    // Without an open result the script still runs, but with a null dataset and no variables.
    run.Dataset = IsOpened() ? FResult : nullptr;
    if (run.Dataset) {
        auto add = [&run](const char *name, const char *type, const Variant &v) {
            run.Variables.append({QString::fromLatin1(name), QString::fromLatin1(type), v});
        };
        add("VarOrder", "string", Variant(EditOrder->currentText()));
        add("VarMinDate", "TDateTime", Variant::fromDateTime(EditMinDate->Date()));
        add("VarMaxDate", "TDateTime", Variant::fromDateTime(EditMaxDate->Date()));
        add("VarUser", "int64", Variant(FUser ? FUser->IDInt() : qint64(0)));
        add("VarUserNAME", "string", Variant(EditUser->text()));
        add("VarCard", "string", Variant(EditKart->text()));
        add("VarStatus", "string", Variant(StatusCheck->currentText()));
        // One organisation ID goes out under two names, VarAgent and VarOrg; the text of EditOrg
        // is doubled likewise. A missing reference element gives 0.
        const qint64 org = FOrg ? FOrg->IDInt() : 0;
        add("VarAgent", "int64", Variant(org));
        add("VarOrg", "int64", Variant(org));
        add("VarAgentName", "string", Variant(EditOrg->text()));
        add("VarOrgtName", "string", Variant(EditOrg->text()));
        addScriptVariables(run.Variables);
        add("VARStorageList", "string", Variant(FStorages ? FStorages->GetCheckedIDsAsString() : QString()));
        add("VARStorageNameList", "string", Variant(FStorages ? FStorages->GetCheckedNamesAsString() : QString()));
        add("VARDocReasonList", "string", Variant(FDocReasons ? FDocReasons->GetCheckedIDsAsString() : QString()));
        add("VARDocReasonNameList", "string", Variant(FDocReasons ? FDocReasons->GetCheckedNamesAsString() : QString()));
        add("VARPRODUCERID", "int64", Variant(FProducer ? FProducer->IDInt() : qint64(0)));
        add("VARPRODUCERNAME", "string", Variant(EditProducer->text()));
        add("VARPARENTPRODUCERID", "int64", Variant(FProducerParent ? FProducerParent->IDInt() : qint64(0)));
        add("VARPARENTPRODUCERNAME", "string", Variant(EditProducerParent->text()));
    }
    // Lives to the end of the method, so the wait window covers the whole script run.
    TMyWait wait(QStringLiteral("Исполняется скрипт"), this, this, true);
    RunGoodsJournalScript(run);
}
