// The incoming invoice window's rows: the row menu and order, moving between fields, the row
// sources' toolbar, the scanner and the series found in other receipts.
#include "InInvoiceUnit.h"
#include "DocFormTools.h"
#include "FindCodeUnit.h"
#include "InvoiceBadSeriesMenu.h"
#include "InInvoiceCellEdit.h"
#include "InvoiceCellEditor.h"
#include "CompHelpersUi.h"
#include "InvoiceGridCommands.h"
#include "DataSetLoading.h"
#include "QueryDialogs.h"
#include "p2RefElementCountriesUnit.h"
#include "p2RefElementProducersUnit.h"
#include "p2RefElementSertifUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "InInvoicePrintUnit.h"

#include "DocDialogs.h"

#include "AdvInfoToolBar.h"
#include "ComboeditClassHelper.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "DataSource.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "OutJournalGoodsUnit.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"
#include "ScannerReceiver.h"
#include "zvCursorUnit.h"
#include "p2RefGoodsUnit.h"
#include "DocInterfaces.h"
#include "UiPort.h"
#include <QMdiSubWindow>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSet>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The reference books the pickers open: the chosen ID, empty when cancelled.
static QString pickReferenceDialog(QObject *owner, const QString &kind, const std::map<int, QString> &filter)
{
    // The element is held by a unique_ptr, so it is freed on return and does not pile up on the
    // owner window; its ID is read before that happens. A kind other than the three named here
    // opens the certifying bodies' list, which is how "certifiers" gets there.
    std::unique_ptr<TzvRefElement> el;
    if (kind == QLatin1String("producers"))
        el = std::make_unique<tp2RefElementProducers>(owner);
    else if (kind == QLatin1String("countries"))
        el = std::make_unique<Tp2RefElementCountries>(owner);
    else if (kind == QLatin1String("goods"))
        el = std::make_unique<Tp2RefElementGoods>(owner);
    else
        el = std::make_unique<Tp2RefElementSertif>(owner);
    for (const auto &[line, text] : filter)
        el->SetFilterStringLine(line, text);
    return el->SelectDialog() ? el->ID() : QString();
}

// Needs FGrid and FDoc in place: the menu goes onto the grid and its switches write straight into
// the document. The grid commands and the cell editor are built at its end.
void TInInvoiceForm::buildRowMenu()
{
    PopupMenuNaklForm = new QMenu(this);
    PopupMenuNaklForm->setObjectName(QStringLiteral("PopupMenuNaklForm"));
    // The action is returned through the item reference, so check must run before the connect
    // calls that use the member; until then the member is null.
    auto check = [this](QMenu *menu, QAction *&item, const char *name, const char *caption) {
        item = menu->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
    };
    QMenu *fill = PopupMenuNaklForm->addMenu(QStringLiteral("Автоматически заполнять поля"));
    check(fill, NInsProducer, "NInsProducer", "Производитель");
    check(fill, NInsSertif, "NInsSertif", "Сертифицирующий орган");
    check(fill, NInsAnalize, "NInsAnalize", "Анализирующий орган");
    // The signal is toggled rather than triggered, so a setChecked that changes the state reaches
    // the document just as a click does. A setChecked to the state already shown emits nothing.
    connect(NInsProducer, &QAction::toggled, this, [this](bool on) { FDoc->NInsProducer = on; });
    connect(NInsSertif, &QAction::toggled, this, [this](bool on) { FDoc->NInsSertif = on; });
    connect(NInsAnalize, &QAction::toggled, this, [this](bool on) { FDoc->NInsAnalize = on; });

    auto *n11 = PopupMenuNaklForm->addAction(QStringLiteral("Поднять штрихкоды(ы) из справочника"));
    n11->setObjectName(QStringLiteral("N11"));
    connect(n11, &QAction::triggered, this, [this] {
        TWaitCursor wait;
        try {
            FDoc->BarcodesFromProducers();
        } catch (const Exception &e) {
            // A failure is shown as a hint and not passed on; the totals are still refreshed
            // afterwards, since rows may have been changed before the exception.
            CreateHintE(e.message());
        }
        afterRowsChanged();
    });
    check(PopupMenuNaklForm, NDefaultStopPR, "NDefaultStopPR", "Накладная по-умолчанию помечается как не отгруженная");
    connect(NDefaultStopPR, &QAction::toggled, this, [this](bool on) { FDoc->NDefaultStopPR = on; });
    FGrid->SetPopupMenu(PopupMenuNaklForm);

    // A new row starts at the first column.
    FDoc->TaThis.BeforeInsert = [this](DataSet &) { FGrid->SetSelectedIndex(0); };
    // Comes last because the commands are bound to the menu built above. FCommands and FCellEditor
    // are null before this call, so setSortedIndex and NextField must not be used earlier.
    buildGridCommands();
}

void TInInvoiceForm::buildGridCommands()
{
    // Replaces whatever PickReference held, so a substitute has to be installed after the window
    // is built. It must be callable, because pickRow and PickCountry call it directly, and it must
    // return an empty string for a cancelled choice.
    PickReference = [this](const QString &kind, const std::map<int, QString> &filter) {
        return pickReferenceDialog(this, kind, filter);
    };
    TInvoiceGridHost h;
    // The common bindings come first, and the handlers assigned below then stand over whatever was
    // bound under the same names. The lambdas capture the window and read FCommands, FCellEditor
    // and BadSeries when they run, so they may refer to members that are created later.
    BindInvoiceDocument(h, TInvoiceProfile::Incoming, this, FGrid, PopupMenuNaklForm, *FDoc);
    h.DelRecord = [this] {
        FDoc->DelRecord();
        FCommands->RowsOpened();
        ShowSummary();
    };
    // Asked for explicitly, so the document's totals are computed whatever AutoShowSumma says;
    // afterRowsChanged is the variant that respects the switch.
    h.ShowSummary = [this] {
        FDoc->ShowSummary();
        ShowSummary();
    };
    h.TotalLabels = [this] {
        std::vector<QLabel *> r;
        // FTotals is read with operator[], which gives null for a label that was not created; such
        // names are left out of the list, so it holds usable pointers.
        for (const char *n : {"LabSumma", "LabSummaOut", "LabSummaTov", "LabSummaTovOut", "LabSummaNDS", "LabSummaKol",
                              "LabSummaUpa", "LabSummaNacen", "LabSummaNacenPerc"})
            if (QLabel *l = FTotals[QLatin1String(n)])
                r.push_back(l);
        return r;
    };
    h.CheckMode = [this] { return ActionCheckQNT && ActionCheckQNT->isChecked(); };
    h.LastBodies = [this](qint64 &p, qint64 &s, qint64 &a) {
        p = FDoc->LastProducer;
        s = FDoc->LastSertif;
        a = FDoc->LastAnalize;
    };
    h.EditField = [this] {
        // A default QChar is the null character: the editor is opened without a typed key to start
        // from.
        QChar key;
        return FCellEditor->EditGridField(key);
    };
    // The edit buttons by column; a double click opens the pickers and dates the same way.
    auto dateCell = [this](const char *field) {
        // The field name is kept as a bare pointer, so dateCell must be given string literals or
        // other text that outlives the window's handlers.
        return [this, field] {
            ::Field *f = FDoc->TaThis.FieldByName(QLatin1String(field));
            // The calendar starts at the cell's date, or at today when the cell is null.
            // Cancelling returns before Edit, so looking at the calendar does not put the row into
            // edit mode.
            DateTime d = f->IsNull() ? dt::Date() : f->AsDateTime();
            if (!ExecuteCalendar(d))
                return;
            if (FDoc->TaThis.State() != dsEdit && FDoc->TaThis.State() != dsInsert)
                FDoc->TaThis.Edit();
            // Zero stands for no date here, so it is stored as null and not as a real day.
            if (d != 0)
                f->SetAsDateTime(d);
            else
                f->Clear();
        };
    };
    h.EditButtons = {
        {QStringLiteral("NAME_PRODUCERS"), [this] { FCellEditor->Guarded([this] { PickRowProducer(QString(), QString()); }); }},
        {QStringLiteral("NAME_CERTIFIERS"), [this] { FCellEditor->Guarded([this] { PickRowCertifier(QString()); }); }},
        {QStringLiteral("NAME_CERTIFIERS_ANALIZE"), [this] { FCellEditor->Guarded([this] { PickRowCertifierAnalize(QString()); }); }},
        {QStringLiteral("NAME"), [this] { OpenRefGoods(FDoc->IDStorage); }},
        {QStringLiteral("ADVPRICESIN"), [this] { EditAdvPricesIn(); }},
        {QStringLiteral("ID_GOODS"),
         [this] {
             MemDataSet &t = FDoc->TaThis;
             if (!t.Active() || t.IsEmpty() || !FindGoodsCode)
                 return;
             const qint64 goods = FindGoodsCode(t.FieldByName(QStringLiteral("NAME"))->AsString(),
                                                t.FieldByName(QStringLiteral("PLACE_CAP"))->AsString(),
                                                t.FieldByName(QStringLiteral("PRICE"))->AsString());
             // A result of 0 means nothing was chosen, and the row keeps its goods.
             if (goods)
                 FDoc->SetRowGoods(goods);
         }},
        // "Поиск в браке по выбранной серии" of the bad-series menu (built after the grid).
        {QStringLiteral("SERIA"), [this] { InvoiceBadSeriesBySeria(BadSeries); }},
    };
    FindGoodsCode = [this](const QString &name, const QString &placeCap, const QString &price) -> qint64 {
        TFindCodeForm find(nullptr, this);
        find.SpeedButtonDelStr->setVisible(false);
        find.SetCurrName(name);
        find.SetPlaceCap(placeCap);
        find.SetPrice(price);
        // 1 is QDialog::Accepted. An ID that is empty or not a number converts to 0, so it is
        // treated by the caller like a cancelled search.
        return find.exec() == 1 ? find.ID().toLongLong() : 0;
    };
    // The barcode editor.
    h.EditButtons[QStringLiteral("BARCODE")] = [this] { docform::EditBarcode(this, FDoc->TaThis, nullptr); };
    for (const char *d : {"SHELF_LIFE", "SHELF_LIFE_CERTIFICATE", "DATE_CERTIFICATE", "DATE_ANALIZE", "DATE_PASSPORT",
                          "date_producer_out"}) {
        // The button keys are upper case while dateCell keeps the spelling given in the list:
        // "date_producer_out" is registered under "DATE_PRODUCER_OUT", but the field is looked up
        // as "date_producer_out". A new date column needs just an entry in this list.
        h.EditButtons[QString::fromLatin1(d).toUpper()] = dateCell(d);
        h.DoubleClickEdits.insert(QString::fromLatin1(d).toUpper());
    }
    for (const char *c : {"NAME_PRODUCERS", "NAME_CERTIFIERS", "NAME_CERTIFIERS_ANALIZE"})
        h.DoubleClickEdits.insert(QLatin1String(c));
    for (const char *c : {"PRICE", "PRICE_OUT", "PRICE_FIRST", "PRICE_REGISTRY"})
        h.DoubleClickNothing.insert(QLatin1String(c));
    // The marks ([D10]) when the window offers them.
    if (QAction *marks = findChild<QAction *>(QStringLiteral("ActionMarks")))
        for (const char *c : {"MARKS_COUNT", "ISMARKING"})
            h.EditButtons[QLatin1String(c)] = [marks] {
                // The action is looked up once, while the commands are being built, so it must
                // exist by then under its object name; without it the two mark columns get no
                // button here. Whether it is enabled is checked at the click.
                if (marks->isEnabled())
                    marks->trigger();
            };
    FCommands = new TInvoiceGridCommands(h, this);
    NAutoFields = FCommands->NAutoFields;

    TInvoiceCellEditorHost e = CellEditorHost(TInvoiceProfile::Incoming, this, FGrid, FDoc->TaThis);
    e.Settings = [this] {
        // Built on request from the database settings and the document's present values, so a
        // storage flag or pricing type that changes after the window is built is picked up at the
        // next call.
        return celledit::TCellEditSettings::FromDatabase(*FDoc->DM()->Ini(), FDoc->FIsWHSStorage, FDoc->fFirstNacenType,
                                                         FDoc->fFirstPercentFormulaGNVLS);
    };
    // Goes through the window's setter and not the document's, so that a refused code is shown to
    // the user as a warning; the ID handler below does the same.
    e.SetCODEGoods = [this](const QString &code) { SetCODEGoods(code); };
    e.SetIDGoods = [this](qint64 id) { SetIDGoods(id); };
    e.LookupRegisteredPrice = [this] { celledit::LookupRegisteredPrice(*FDoc); };
    e.Pick = [this](const QString &column, const QString &search) {
        if (column == QLatin1String("NAME_PRODUCERS")) {
            PickRowProducer(search, QString());
        } else if (column == QLatin1String("NAME_COUNTRIES")) {
            // A country is not written to the row. It is chosen first with the typed text as the
            // search, and its ID then narrows the producer list, which opens with an empty search.
            // Cancelling the country ends the whole choice.
            const QString country = PickCountry(search);
            if (!country.isEmpty())
                PickRowProducer(QString(), country);
        } else if (column == QLatin1String("NAME_CERTIFIERS")) {
            PickRowCertifier(search);
        } else {
            PickRowCertifierAnalize(search);
        }
    };
    e.GoodsButton = [this](QString &text) {
        // The text is both input and output: a chosen goods ID replaces it, and a cancelled choice
        // leaves what was typed.
        const QString id = PickReference ? PickReference(QStringLiteral("goods"), {}) : QString();
        if (!id.isEmpty())
            text = id;
    };
    e.NextField = [this] { NextField(); };
    e.AfterChange = [this] { afterRowsChanged(); };
    e.BarcodeButton = [this](QString &text) { docform::EditBarcode(this, FDoc->TaThis, &text); };
    FCellEditor = new TInvoiceCellEditor(e, this);
}

void TInInvoiceForm::setSortedIndex(int value)
{
    // The document is sorted first, because ShowSortedIndex then displays the order that is in
    // force.
    FDoc->SetSortedIndex(value);
    FCommands->ShowSortedIndex();
}

void TInInvoiceForm::NextField() { FCommands->NextField(); }

// ---------------------------------------------------------------------------------------------
// Pickers

void TInInvoiceForm::pickRow(const QString &kind, const QString &search, const QString &country,
                             const std::function<void(qint64)> &apply)
{
    // Without a current row there is nothing to write the choice into, so the list is not even
    // opened.
    if (!FDoc->TaThis.Active() || FDoc->TaThis.IsEmpty())
        return;
    QString text = search;
    // Line ends and tabs are dropped, not turned into spaces: "12\r\n" is searched as "12", and
    // "a\tb" as "ab".
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\t'));
    std::map<int, QString> filter{{1, text}};
    if (!country.isEmpty())
        filter[4] = country;
    const QString id = PickReference(kind, filter);
    if (id.isEmpty())
        return;
    // The row enters edit mode after a choice has been made, so a cancelled dialog leaves the
    // dataset's state alone. A row already being edited or inserted carries on in that state.
    if (FDoc->TaThis.State() != dsEdit && FDoc->TaThis.State() != dsInsert)
        FDoc->TaThis.Edit();
    apply(celledit::GoodsIdFromText(id));
}

void TInInvoiceForm::PickRowProducer(const QString &SearchText, const QString &CountryID)
{
    pickRow(QStringLiteral("producers"), SearchText, CountryID, [this](qint64 id) {
        celledit::ApplyProducerChoice(*FDoc, id);
    });
    // pickRow does not report whether something was chosen, so the totals are refreshed after a
    // cancelled dialog too.
    afterRowsChanged();
}

void TInInvoiceForm::PickRowCertifier(const QString &SearchText)
{
    pickRow(QStringLiteral("certifiers"), SearchText, QString(), [this](qint64 id) {
        // The ID is set through the document while pickRow has the row in edit mode; the record is
        // refreshed afterwards so that the grid shows the new choice. Totals are not touched,
        // unlike after a producer choice.
        FDoc->SetRecordIDCertif(id);
        RefreshCurrentRecord(&FDoc->TaThis);
    });
}

void TInInvoiceForm::PickRowCertifierAnalize(const QString &SearchText)
{
    pickRow(QStringLiteral("certifiers"), SearchText, QString(), [this](qint64 id) {
        FDoc->SetRecordIDAnalize(id);
        RefreshCurrentRecord(&FDoc->TaThis);
    });
}

QString TInInvoiceForm::PickCountry(const QString &SearchText)
{
    QString text = SearchText;
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\t'));
    // Returns the ID text and leaves the row alone, so it also works without a current row; the
    // caller must check for an empty result.
    return PickReference(QStringLiteral("countries"), {{1, text}});
}

// ---------------------------------------------------------------------------------------------
// Row sources

void TInInvoiceForm::buildRowSources(QToolBar *bar)
{
    ActionSpTovar = bar->addAction(QStringLiteral("Справочник товаров"));
    ActionSpTovar->setObjectName(QStringLiteral("ActionSpTovar"));
    ActionSpTovar->setShortcut(QKeySequence(Qt::Key_F6));
    connect(ActionSpTovar, &QAction::triggered, this, [this] { OpenRefGoods(FDoc->IDStorage); });

    SpButtonRSJournal = new QToolButton(bar);
    SpButtonRSJournal->setObjectName(QStringLiteral("SpButtonRSJournal"));
    SpButtonRSJournal->setText(QStringLiteral("Журнал продаж"));
    connect(SpButtonRSJournal, &QToolButton::clicked, this, [this] { SpButtonRSJournalClick(); });
    // The sales journal may not be part of the program.
    bar->addWidget(SpButtonRSJournal)->setVisible(!FindKnownForm(QStringLiteral("TOutJournalGoodsForm")).isEmpty());

    BtnCloneCards = new QToolButton(bar);
    BtnCloneCards->setObjectName(QStringLiteral("BtnCloneCards"));
    BtnCloneCards->setText(QStringLiteral("Повторы серий"));
    BtnCloneCards->setPopupMode(QToolButton::InstantPopup);
    FSeriesMenu = new QMenu(BtnCloneCards);
    FSeriesMenu->setObjectName(QStringLiteral("PopupMenuCloneCards"));
    const struct
    {
        const char *name, *caption;
        std::function<void()> run;
    } items[] = {
        {"NFindSeriaWithProducer", "Искать серию в других приходах (с учетом производителя)", [this] { findSeries(true); }},
        {"NFindSeriaWithoutProducer", "Искать серию в других приходах (без производителя)", [this] { findSeries(false); }},
        {"NOpenFoundSeria", "Открыть накладную с найденной серией", [this] { openFoundSeries(); }},
        {"NCopySeriaAttributes", "Скопировать параметры серии из найденных карточек", [this] { copySeries(); }},
    };
    for (const auto &i : items) {
        QAction *a = FSeriesMenu->addAction(QString::fromUtf8(i.caption));
        a->setObjectName(QLatin1String(i.name));
        // The connection keeps its own copy of the function, so the local items array may go away
        // when this method returns.
        connect(a, &QAction::triggered, this, i.run);
    }
    BtnCloneCards->setMenu(FSeriesMenu);
    // A toolbar controls its widgets through the action that addWidget returns, so visibility is
    // set on that action; hiding the button itself would not hold. Without the policy the series
    // menu still exists but cannot be reached from the toolbar.
    bar->addWidget(BtnCloneCards)->setVisible(UserProgram()->CheckPolicy(QStringLiteral("OPER:IN_INVOICES:CLONECARDS")));

    // Rows from the contract's goods list are not offered yet.
    auto *spec = new QToolButton(bar);
    spec->setObjectName(QStringLiteral("SpButtonDoRSFromSpec"));
    spec->setText(QStringLiteral("По специф."));
    connect(spec, &QToolButton::clicked, this,
            [] { CreateHintW(QStringLiteral("Функция пока не работает. Обратитесь в техподдержку")); });
    bar->addWidget(spec);

    FScanner = new ScannerReceiver(this);
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) { ScannerEvent(code); });
    FDoc->OnSupplierScanned = [this](qint64) {
        // The supplier was changed in the document and not typed in the header, so the header
        // controls have to be refilled. That is done last, after the consignor filter and the
        // record flag have been set.
        consignorFilter();
        FDoc->SetRecordF(true);
        headerToControls();
    };
    FDoc->ChooseRow = [this] { return SelectInvoiceRow(FDoc.get(), this); };
    FDoc->AddProducerBarcode = [this](const QString &barcode, qint64 &goods, qint64 &producer) {
        return InsertProducerBarcode(barcode, goods, producer, this);
    };
    FDoc->SelectColumn = [this](const QString &name) {
        // A quantity is shown and typed as its text column.
        for (const QString &field : {name, name + QStringLiteral("_STRING")})
            for (int i = 0; i < FGrid->Columns().Count(); ++i)
                if (FGrid->Columns()[i]->FieldName().compare(field, Qt::CaseInsensitive) == 0) {
                    FGrid->SetSelectedIndex(i);
                    return;
                }
    };
}

void TInInvoiceForm::afterRowsChanged()
{
    // The document's totals are computed here when automatic totals are on; the window's own
    // ShowSummary runs in both cases.
    if (FDoc->AutoShowSumma())
        FDoc->ShowSummary();
    ShowSummary();
}

void TInInvoiceForm::SetBarcode(const QString &Value)
{
    FGrid->setFocus();
    // A refused code becomes a hint, so callers of the interface do not see the exception; the
    // totals are refreshed after a refusal as well.
    try {
        FDoc->SetBarcode(Value);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    afterRowsChanged();
}

void TInInvoiceForm::ScannerEvent(QString &Code)
{
    // With no open document the code is left unchanged for the sender and the focus does not move.
    if (!FDoc->IsOpened())
        return;
    FGrid->setFocus();
    try {
        FDoc->ScannerEvent(Code);
    } catch (const Exception &e) {
        // Code is the sender's own string, passed by reference. Clearing it after a failure keeps
        // a refused code from being used further along.
        Code.clear();
        CreateHintE(e.message());
    }
    afterRowsChanged();
}

void TInInvoiceForm::ShowForm()
{
    ShowFormInFront(this);
}

qint64 TInInvoiceForm::AddFromRefGoods(qint64 ID)
{
    // Calls the document directly and catches nothing, so the goods list receives the refusal and
    // the totals are not refreshed in that case. The returned value is the goods ID that was
    // passed in, not the ID of a row.
    FDoc->SetIDGoods(ID);
    afterRowsChanged();
    return ID;
}

void TInInvoiceForm::SetRowFromOutJournalGoods(TRational Quantity, qint64 ID)
{
    FDoc->SetRowFromOutJournalGoods(Quantity, ID);
    afterRowsChanged();
}

void TInInvoiceForm::SpButtonRSJournalClick()
{
    TWaitCursor wait;
    QWidget *w = CreateKnownForm(QStringLiteral("TOutJournalGoodsForm"), nullptr, true);
    auto *journal = dynamic_cast<TOutJournalGoodsForm *>(w);
    // The cast gives null both when no window was created and when it is of another type, so the
    // code below can rely on a real journal.
    if (!journal)
        return;
    AdjustFormStyleToInterface(w);
    w->show();
    // The sales of this supplier from this storage since the first day of the invoice's month.
    const QDate doc = dt::ToQDate(FDoc->DateDoc != 0 ? FDoc->DateDoc : dt::Date());
    // The period ends today, not with the invoice's month: for an invoice of 17 March looked at on
    // 5 May it runs from 1 March to 5 May. An invoice without a date counts from the first of the
    // current month. The period and filters are set before Open so that the journal opens already
    // narrowed.
    journal->SetDatePeriod(dt::FromQDate(QDate(doc.year(), doc.month(), 1)), dt::Date());
    journal->SetOrgFilter(FDoc->IDOrg);
    journal->SetStorageFilter(FDoc->IDStorage);
    journal->Open();
}

void TInInvoiceForm::findSeries(bool WithProducer)
{
    if (!FDoc->IsOpened()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    int count = 0;
    {
        TMyWait wait(QStringLiteral("Идет поиск серий в предыдущих приходах"), this, this, true, true);
        wait.SetProgressBounds(0, FDoc->TaThis.RecordCount());
        wait.ShowProgress();
        // The callback does two jobs: it moves the progress bar one step and tells the search
        // whether the user asked to stop. The bar runs up to the row count, so it fits one call
        // per row.
        FDoc->StopRequested = [&wait] {
            wait.IncProgress();
            return wait.Stopped();
        };
        try {
            count = FDoc->FindSeriaInOtherReceipts(WithProducer);
        } catch (const Exception &e) {
            // The callback refers to the local wait window, so it must be removed before this
            // block ends, on the failure path as well as on the normal one. The block also closes
            // the wait window before the result message appears.
            FDoc->StopRequested = nullptr;
            CreateHintE(e.message());
            return;
        }
        FDoc->StopRequested = nullptr;
    }
    UiPort().Message(TMessageKind::Information, (WithProducer ? QStringLiteral("Найдено повторов: ") : QStringLiteral("Найдено повторов (без учета производителя): "))
                    + QString::number(count),
                QStringLiteral("!"));
}

void TInInvoiceForm::copySeries()
{
    if (!FDoc->IsOpened()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return;
    }
    TMyWait wait(QStringLiteral("Идет копирование атрибутов серий из предыдущих приходов"), this, this, true, true);
    wait.SetProgressBounds(0, FDoc->TaThis.RecordCount());
    wait.ShowProgress();
    FDoc->StopRequested = [&wait] {
        wait.IncProgress();
        return wait.Stopped();
    };
    try {
        FDoc->CopySeriaAttributes();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Reached after success and after a caught failure alike, while the wait window still exists,
    // so the document is not left with a callback to a destroyed object. The refresh that follows
    // covers rows copied before a stop or an error.
    FDoc->StopRequested = nullptr;
    afterRowsChanged();
}

void TInInvoiceForm::openFoundSeries()
{
    qint64 id = 0, row = 0;
    // False means the current row has no found series to go to, and nothing is opened. Otherwise
    // the invoice and row IDs are handed to a window created by its registered class name, which
    // must match this string.
    if (!FDoc->FoundSeria(id, row))
        return;
    OpenKnownDocumentForm(QStringLiteral("TInInvoiceForm"), id, row);
}
