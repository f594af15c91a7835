// The incoming invoice window's rows: the row menu and order, moving between fields, the row
// sources' toolbar, the scanner and the series found in other receipts.
#include "InInvoiceUnit.h"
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

void TInInvoiceForm::buildRowMenu()
{
    PopupMenuNaklForm = new QMenu(this);
    PopupMenuNaklForm->setObjectName(QStringLiteral("PopupMenuNaklForm"));
    auto check = [this](QMenu *menu, QAction *&item, const char *name, const char *caption) {
        item = menu->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
    };
    QMenu *fill = PopupMenuNaklForm->addMenu(QStringLiteral("Автоматически заполнять поля"));
    check(fill, NInsProducer, "NInsProducer", "Производитель");
    check(fill, NInsSertif, "NInsSertif", "Сертифицирующий орган");
    check(fill, NInsAnalize, "NInsAnalize", "Анализирующий орган");
    connect(NInsProducer, &QAction::toggled, this, [this](bool on) { FDoc->NInsProducer = on; });
    connect(NInsSertif, &QAction::toggled, this, [this](bool on) { FDoc->NInsSertif = on; });
    connect(NInsAnalize, &QAction::toggled, this, [this](bool on) { FDoc->NInsAnalize = on; });

    QMenu *sort = PopupMenuNaklForm->addMenu(QStringLiteral("Сортировка.."));
    sort->setObjectName(QStringLiteral("NSort"));
    auto *group = new QActionGroup(sort);
    const char *const sortCaptions[] = {"Без сортировки", "По коду", "По карточке", "По наименованию", "По НДС", "№ ящика"};
    for (int i = 0; i < 6; ++i) {
        QAction *a = sort->addAction(QString::fromUtf8(sortCaptions[i]));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setSortedIndex(i); });
        FSortItems.push_back(a);
    }
    FSortItems[0]->setChecked(true);

    auto *n11 = PopupMenuNaklForm->addAction(QStringLiteral("Поднять штрихкоды(ы) из справочника"));
    n11->setObjectName(QStringLiteral("N11"));
    connect(n11, &QAction::triggered, this, [this] {
        TWaitCursor wait;
        try {
            FDoc->BarcodesFromProducers();
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
        afterRowsChanged();
    });
    check(PopupMenuNaklForm, NAutoFields, "NAutoFields", "Автопоиск пропущенных полей");
    NAutoFields->setToolTip(QStringLiteral("будет произведен переход на самое левое поле, которое должно быть заполнено, но пропущено"));
    check(PopupMenuNaklForm, NDefaultStopPR, "NDefaultStopPR", "Накладная по-умолчанию помечается как не отгруженная");
    connect(NDefaultStopPR, &QAction::toggled, this, [this](bool on) { FDoc->NDefaultStopPR = on; });
    FGrid->SetPopupMenu(PopupMenuNaklForm);

    // A new row starts at the first column; with the search for skipped fields on, every row
    // change selects the leftmost one left empty.
    FDoc->TaThis.BeforeInsert = [this](DataSet &) { FGrid->SetSelectedIndex(0); };
    FDoc->TaThis.AfterScroll = [this](DataSet &ds) {
        if (!ds.ControlsDisabled() && isVisible() && NAutoFields->isChecked())
            NextField();
    };
}

void TInInvoiceForm::setSortedIndex(int value)
{
    FDoc->SetSortedIndex(value);
    const int item = value >= 0 && value < int(FSortItems.size()) ? value : 0;
    FSortItems[item]->setChecked(true);
}

void TInInvoiceForm::NextField()
{
    if (FDoc->TaThis.ControlsDisabled() || !FDoc->TaThis.Active())
        return;
    static const QSet<QString> kRequired = {
        QStringLiteral("ID_GOODS"), QStringLiteral("CODE_GOODS"), QStringLiteral("ID_CARDS"), QStringLiteral("PRICE"),
        QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"), QStringLiteral("PRICE_OUT"), QStringLiteral("PRICE_FIRST"),
        QStringLiteral("PRICE_REGISTRY"), QStringLiteral("SHELF_LIFE"), QStringLiteral("SERIA"),
        QStringLiteral("CUSTOMS_DECLARATION"), QStringLiteral("BARCODE"), QStringLiteral("GTIN"), QStringLiteral("CERTIFICATE"),
        QStringLiteral("ANALIZE"), QStringLiteral("PASSPORT"), QStringLiteral("GOST"), QStringLiteral("GRADE"),
        QStringLiteral("ARTICLE_CARD"), QStringLiteral("REG_NUMBER")};
    TzvDBGridColumns &cols = FGrid->Columns();
    for (int i = 0; i < cols.Count(); ++i) {
        ::Field *f = cols[i]->Field();
        if (f && f->AsString().isEmpty() && kRequired.contains(f->FieldName().toUpper())) {
            FGrid->SetSelectedIndex(i);
            return;
        }
    }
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
        connect(a, &QAction::triggered, this, i.run);
    }
    BtnCloneCards->setMenu(FSeriesMenu);
    bar->addWidget(BtnCloneCards)->setVisible(UserProgram()->CheckPolicy(QStringLiteral("OPER:IN_INVOICES:CLONECARDS")));

    FScanner = new ScannerReceiver(this);
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) { ScannerEvent(code); });
    FDoc->OnSupplierScanned = [this](qint64) {
        consignorFilter();
        FDoc->SetRecordF(true);
        headerToControls();
    };
    FDoc->ChooseRow = [this] { return SelectInvoiceRow(FDoc.get(), this); };
    FDoc->AddProducerBarcode = [this](const QString &barcode, qint64 &goods, qint64 &producer) {
        return InsertProducerBarcode(barcode, goods, producer, this);
    };
    FDoc->SelectColumn = [this](const QString &name) {
        for (int i = 0; i < FGrid->Columns().Count(); ++i)
            if (FGrid->Columns()[i]->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
                FGrid->SetSelectedIndex(i);
                return;
            }
    };
}

void TInInvoiceForm::afterRowsChanged()
{
    if (FDoc->AutoShowSumma())
        FDoc->ShowSummary();
    ShowSummary();
}

void TInInvoiceForm::SetBarcode(const QString &Value)
{
    FGrid->setFocus();
    try {
        FDoc->SetBarcode(Value);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    afterRowsChanged();
}

void TInInvoiceForm::ScannerEvent(QString &Code)
{
    if (!FDoc->IsOpened())
        return;
    FGrid->setFocus();
    try {
        FDoc->ScannerEvent(Code);
    } catch (const Exception &e) {
        Code.clear();
        CreateHintE(e.message());
    }
    afterRowsChanged();
}

void TInInvoiceForm::ShowForm()
{
    show();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->showNormal();
    raise();
    activateWindow();
}

qint64 TInInvoiceForm::AddFromRefGoods(qint64 ID)
{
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
    if (QWidget *w = CreateKnownForm(QStringLiteral("TOutJournalGoodsForm"), nullptr, true)) {
        AdjustFormStyleToInterface(w);
        w->show();
    }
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
        FDoc->StopRequested = [&wait] {
            wait.IncProgress();
            return wait.Stopped();
        };
        try {
            count = FDoc->FindSeriaInOtherReceipts(WithProducer);
        } catch (const Exception &e) {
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
    FDoc->StopRequested = nullptr;
    afterRowsChanged();
}

void TInInvoiceForm::openFoundSeries()
{
    qint64 id = 0, row = 0;
    if (!FDoc->FoundSeria(id, row))
        return;
    QWidget *w = CreateKnownForm(QStringLiteral("TInInvoiceForm"));
    if (!w)
        return;
    AdjustFormStyleToInterface(w);
    w->show();
    if (IInterfaceOpen *o = GetIInterfaceOpen(w))
        o->Open(id, row);
}
