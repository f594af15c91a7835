// The summary price list's display: the cell colours of the grid, the labels of the current row,
// the search window (F3), the state register by MNN (F7), the row in the price-list window (N34)
// and the rejected-series tool button "Брак".
#include "MultiPriceUIUnit.h"

#include "AppIniFile.h"
#include "MultiPriceBadSeriesScan.h"
#include "DataSource.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "MultiPriceColours.h"
#include "MultiPriceSearchUnit.h"
#include "PricesUnit.h"
#include "ShortageList.h"
#include "FbDataSet.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Gives one order column name for each branch of the model, in the order of BranchesList, and an
// empty list when there are no branches. The list is built anew at every call, so the cell
// colouring and the bad-series scan follow the branches as they stand at that moment.
QStringList TMultiPriceUIForm::OrderFieldNames() const
{
    QStringList out;
    for (qint64 b : FModel->BranchesList)
        out << TMultiPrice::GetPreqFieldName(b);
    return out;
}

void TMultiPriceUIForm::BuildDisplayParts(QToolBar *bar, QVBoxLayout *dataLayout)
{
    // Runs for each cell the grid draws. The font and background arrive as the grid has chosen
    // them, serve as the starting colours, and are overwritten with the result; the early return
    // leaves them as they came when there is no field or no row to judge by.
    GridMain3->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &background, bool highlight) {
        DataSet &ds = FModel->MainDS;
        if (!f || !ds.Active() || ds.IsEmpty())
            return;
        // The colour settings are read at the first cell drawn and then kept, since reading them
        // again for each cell would slow the drawing. This handler does not notice a later change
        // in the stored settings by itself.
        if (!FColourSettings)
            FColourSettings = std::make_unique<TMultiPriceColourSettings>(ColourSettings());
        // The found price is refreshed for each cell, unlike the rest of the settings, because an
        // automatic order run may start, move on or end between two drawings. Without a run it is
        // 0.
        FColourSettings->FoundPriceID = FAutoPreqRun ? FAutoPreqRun->FFoundPriceID : 0;
        TMultiPriceCellPlace place;
        place.Field = f->FieldName();
        place.Highlight = highlight;
        place.Filtered = ds.Filtered();
        // RecNo counts from 1 and rowAt from 0, so record 5 is compared with row index 4. rowAt(0)
        // asks for the row at the viewport's top edge, so the answer changes as the grid is
        // scrolled.
        place.FirstVisibleRow = ds.RecNo() - 1 == GridMain3->rowAt(0);
        const TMultiPriceCellColours c = MultiPriceCellColours(
            MultiPriceRowLook(ds, OrderFieldNames(), FModel->GoodsGroupsCatIDs()), place, *FColourSettings,
            TMultiPriceCellColours{font.Color, background});
        font.Color = c.Font;
        background = c.Background;
    };

    // The extra panel with the register price and the rejected-series letters.
    PanelAdv = new QWidget(TabData);
    PanelAdv->setObjectName(QStringLiteral("PanelAdv"));
    auto *adv = new QHBoxLayout(PanelAdv);
    adv->setContentsMargins(0, 0, 0, 0);
    LabREgistryPrice = new QLabel(QStringLiteral("  Цена реестра:"), PanelAdv);
    LabREgistryPrice->setObjectName(QStringLiteral("LabREgistryPrice"));
    LabBadSeries = new QLabel(QStringLiteral(" Поиск в браке:"), PanelAdv);
    LabBadSeries->setObjectName(QStringLiteral("LabBadSeries"));
    adv->addWidget(LabREgistryPrice);
    adv->addWidget(LabBadSeries, 1);
    dataLayout->addWidget(PanelAdv);
    ActionAdvPanel = bar->addAction(QStringLiteral("Доп.панель"));
    ActionAdvPanel->setObjectName(QStringLiteral("ActionAdvPanel"));
    ActionAdvPanel->setToolTip(QStringLiteral("Включить/выключить доп.панель"));
    ActionAdvPanel->setCheckable(true);
    ActionAdvPanel->setChecked(true);
    connect(ActionAdvPanel, &QAction::toggled, PanelAdv, &QWidget::setVisible);
    // Everything that shows the current row hangs on this one handler: the labels, the pictures
    // and the cursor of the shortage list are brought up to date whenever the main list's cursor
    // moves.
    FModel->MainDS.AfterScroll = [this](DataSet &ds) { MainDSAfterScroll(ds); };

    ActionAdvSearch = bar->addAction(QStringLiteral("Поиск"), this, [this] { ShowSearch(); });
    ActionAdvSearch->setObjectName(QStringLiteral("ActionAdvSearch"));
    ActionAdvSearch->setShortcut(QKeySequence(Qt::Key_F3));
    ActionAdvSearch->setToolTip(QStringLiteral("Поиск в мультипрайсе по наименованию"));
    ActionF4 = new QAction(this);
    ActionF4->setObjectName(QStringLiteral("ActionF4"));
    ActionF4->setShortcut(QKeySequence(Qt::Key_F4));
    // This action sits in no tool bar or menu, and Qt fires a shortcut only for an action that
    // belongs to some widget. Without this line F4 would do nothing.
    addAction(ActionF4);
    // F4 goes back and forth: from the text box to the grid, and from anywhere else to the text
    // box.
    connect(ActionF4, &QAction::triggered, this, [this] {
        if (EditSubText->hasFocus())
            GridMain3->setFocus();
        else
            EditSubText->setFocus();
    });
    ActionGRLSFindForm = bar->addAction(QStringLiteral("Реестр по МНН"), this, [this] { ActionGRLSFindFormExecute(); });
    ActionGRLSFindForm->setObjectName(QStringLiteral("ActionGRLSFindForm"));
    ActionGRLSFindForm->setShortcut(QKeySequence(Qt::Key_F7));
    ActionGRLSFindForm->setToolTip(QStringLiteral("Открыть реестр лек.средств с фильтрацией по МНН"));
    // Without the state-register window in the program the key is hidden.
    ActionGRLSFindForm->setVisible(!FindKnownForm(QStringLiteral("TGRLSFindForm")).isEmpty());

    N34 = new QAction(QStringLiteral("Перейти на эту строку в форме \"Прайс-листы\""), this);
    N34->setObjectName(QStringLiteral("N34"));
    connect(N34, &QAction::triggered, this, [this] { GoToPricesForm(); });
    auto *pop = new QMenu(GridMain3);
    pop->addAction(ActionAdvSearch);
    pop->addAction(N34);
    GridMain3->SetPopupMenu(pop);

    MenuBadSEries = new QMenu(this);
    MenuBadSEries->setObjectName(QStringLiteral("MenuBadSEries"));
    NBadSEriesScanPreq = MenuBadSEries->addAction(QStringLiteral("Просканировать на брак заказанные позиции"), this,
                                                  [this] { ScanBadSeries(true); });
    NBadSEriesScanPreq->setObjectName(QStringLiteral("NBadSEriesScanPreq"));
    NBadSEriesScanAll = MenuBadSEries->addAction(QStringLiteral("Просканировать на брак все отфильтрованные позиции"), this,
                                                 [this] { ScanBadSeries(false); });
    NBadSEriesScanAll->setObjectName(QStringLiteral("NBadSEriesScanAll"));
    MenuBadSEries->addSeparator();
    NFilterBadSeries = MenuBadSEries->addAction(QStringLiteral("Отфильтровать найденные в браке позиции"));
    NFilterBadSeries->setObjectName(QStringLiteral("NFilterBadSeries"));
    NFilterBadSeries->setCheckable(true);
    // Connected to toggled and not to triggered, so any change of the check mark passes here,
    // whether by a click or from code. The flag is stored even while the dataset is closed; the
    // filter itself is applied at once only to open data.
    connect(NFilterBadSeries, &QAction::toggled, this, [this](bool on) {
        FModel->FFilterBadseries = on;
        if (FModel->MainDS.Active())
            FModel->ApplyClientFilter();
    });
    ToolButtonBadSeries = new QToolButton(bar);
    ToolButtonBadSeries->setObjectName(QStringLiteral("ToolButtonBadSeries"));
    ToolButtonBadSeries->setText(QStringLiteral("Брак"));
    ToolButtonBadSeries->setToolTip(QStringLiteral("Работа с забракованными сериями"));
    ToolButtonBadSeries->setMenu(MenuBadSEries);
    // The button has no action of its own, so a plain click has to open the menu straight away.
    ToolButtonBadSeries->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(ToolButtonBadSeries);
}

void TMultiPriceUIForm::MainDSAfterScroll(DataSet &ds)
{
    // While controls are disabled the cursor is being moved by code. Leaving here keeps a loop
    // over the rows from refreshing labels and loading pictures for each row it passes.
    if (ds.ControlsDisabled())
        return;
    const bool rows = ds.Active() && !ds.IsEmpty();
    LabMNN->setText(rows ? TMultiPrice::MNNLabel(ds) : QString());
    if (!rows)
        return;
    // A missing field and a null value both leave the bare caption. In the format the sections
    // stand for positive, negative and zero, and only the first one prints digits, so a price of 0
    // shows no number either.
    const Field *reg = ds.FindField(QStringLiteral("PRICE_REGISTRY_REF"));
    LabREgistryPrice->setText(QStringLiteral("  Цена реестра:")
                              + (reg && !reg->IsNull() ? FormatFloat(QStringLiteral(",0.00; ; ;"), reg->AsFloat()) : QString()));
    const Field *bad = ds.FindField(QStringLiteral("BADSERIES"));
    LabBadSeries->setText(QStringLiteral(" Поиск в браке:") + (bad ? bad->AsString() : QString()));
    // A width of 0 means the picture column is folded away, and then no pictures are looked up.
    // LoadImages without an argument takes the goods of the row the cursor has just reached.
    if (PanelRight && PanelRight->width() > 0)
        LoadImages();
    // The shortage list follows: by the goods, else by the first word of the name.
    if (FShortage && FShortage->Active() && PanelExtDefectura && PanelExtDefectura->isVisible()) {
        MemDataSet &l = FShortage->CDSExtDefect;
        // Its own scroll handler sends the list back to the shortage row's offer: not while it
        // only follows this list (rows of one goods item would send the cursor back to the first).
        ControlsDisabler off(&l);
        const Field *g = ds.FindField(QStringLiteral("ID_GOODS"));
        // The search by name is used in three cases: the list has no ID_GOODS field, the row's ID
        // is null, or no shortage line carries that ID.
        if (!(g && !g->IsNull() && l.Locate(QStringLiteral("ID_GOODS"), g->AsVariant()))) {
            const QString word = TShortageList::FirstWord(ds.FieldByName(QStringLiteral("NAME"))->AsString());
            // The word is matched as a beginning of the name, regardless of case. An empty word is
            // left out because every name begins with an empty text, and the cursor would jump to
            // a line unrelated to the row.
            if (!word.isEmpty())
                l.Locate(QStringLiteral("NAME"), Variant(word), loCaseInsensitive | loPartialKey);
        }
    }
}

// Shows the search window without blocking the list, brings it to the front if it is already open
// behind others, and puts the cursor in its text box so that typing can begin at once.
void TMultiPriceUIForm::ShowSearch()
{
    TMultiPriceSearchForm *f = TMultiPriceSearchForm::Get(this);
    f->show();
    f->raise();
    f->EditText->setFocus();
}

// Hands the current row's MNN to the register window. It returns false with a hint when there is
// no MNN, false without a hint when the window cannot be created, and true once the window is
// shown. The window is reached through class and object names alone, so renaming EditMNN or
// ActionOpen there would silently drop that step here.
bool TMultiPriceUIForm::ActionGRLSFindFormExecute()
{
    // The text comes from the label that MainDSAfterScroll fills, so it belongs to the current
    // row. Only the part before the first bar is used: "'Ibuprofen' | x" becomes "IBUPROFEN". The
    // trim has to follow the replacement, as an apostrophe at either end turns into a space.
    QString mnn = LabMNN->text().section(QLatin1Char('|'), 0, 0).toUpper();
    mnn.replace(QLatin1Char('\''), QLatin1Char(' '));
    mnn = mnn.trimmed();
    if (mnn.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан МНН для поиска"));
        return false;
    }
    QWidget *w = nullptr;
    // A window that already exists is used again, even a hidden one, since the list of top-level
    // widgets includes those; a new one is created only when none is found.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (QString::fromLatin1(t->metaObject()->className()) == QLatin1String("TGRLSFindForm")) {
            w = t;
            break;
        }
    if (!w)
        w = CreateKnownForm(QStringLiteral("TGRLSFindForm"));
    if (!w)
        return false;
    // The text goes in before ActionOpen is triggered below, so that the opening can already read
    // the new filter.
    if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("EditMNN")))
        edit->setText(mnn);
    w->show();
    if (auto *open = w->findChild<QAction *>(QStringLiteral("ActionOpen")))
        open->trigger();
    return true;
}

// Moves the price-list window to the record with the same ID as the current row. Each obstacle (no
// such window, closed data, row not found) has its own hint and returns false before the window is
// raised.
bool TMultiPriceUIForm::GoToPricesForm()
{
    TPricesForm *prices = nullptr;
    // The cast's result is assigned on every pass, so a widget of another class sets the pointer
    // back to null. After the loop it holds the first price-list window met, or null when there is
    // none.
    for (QWidget *t : QApplication::topLevelWidgets())
        if ((prices = qobject_cast<TPricesForm *>(t)))
            break;
    if (!prices) {
        CreateHintW(QStringLiteral("Не найдено ни одного открытого окна \"Прайс-листы\"\rОткройте данную форму."));
        return false;
    }
    if (!prices->QueryPRices || !prices->QueryPRices->Active()) {
        CreateHintW(QStringLiteral("Данные в окне \"Прайс-листы\" не открыты\rОткройте данные в указанном окне"));
        return false;
    }
    const Field *id = FModel->MainDS.Active() ? FModel->MainDS.FindField(QStringLiteral("ID")) : nullptr;
    // Locate sees only the rows the other window has loaded, which is why the hint asks the user
    // to change the filters there.
    if (!id || !prices->QueryPRices->Locate(QStringLiteral("ID"), id->AsVariant())) {
        CreateHintW(QStringLiteral("Не найдена данная строка в наборе данных окна \"Прайс-листы\"\rИзмените фильтры в указанном окне"));
        return false;
    }
    prices->show();
    prices->raise();
    return true;
}

// Returns the number of findings, or 0 when the list is closed. The order column names are handed
// over only for a scan of the ordered rows; for a scan of all rows the list of names stays empty.
int TMultiPriceUIForm::ScanBadSeries(bool orderedOnly)
{
    if (!FModel->MainDS.Active())
        return 0;
    // The scanner is created at the first scan and kept for the next ones.
    if (!FBadSeriesScan)
        FBadSeriesScan = std::make_unique<TMultiPriceBadSeriesScan>(FModel->Database());
    const bool filter = FBadSeriesScan->ScanAndReport(FModel->MainDS, orderedOnly ? OrderFieldNames() : QStringList());
    // Cell colours are worked out while drawing, so the visible rows need a repaint to show what
    // the scan has found.
    GridMain3->viewport()->update();
    if (filter)
        NFilterBadSeries->trigger();
    return FBadSeriesScan->Findings();
}
