// The receipt window's sizes and colours kept per cashier, the grid's colour rules, the status
// label, window events and the voice prompts of a new receipt.
#include "CashUnit.h"

#include "AppIniFile.h"
#include "CashRowColours.h"
#include "DM.h"
#include "MoneyText.h"
#include "NNKartQuery.h"
#include "VoicePrompts.h"
#include "WinColors.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Both readWindowState and writeWindowState use this section, so a key has to be spelled the same
// in both or the setting is lost between runs.
const QString kCashSection = QStringLiteral("TCashForm");

TColor cashColour(quint32 v) { return TColor(v); }

// Qt rejects point sizes of zero or less, so the size is held at 1 or above however far a step
// goes down.
void setCashPointSize(QWidget *w, int size)
{
    QFont f = w->font();
    f.setPointSize(std::max(1, size));
    w->setFont(f);
}

QColor cashTextColour(QWidget *w) { return w->palette().color(QPalette::WindowText); }

// Labels draw with WindowText and edit fields with Text, so both roles are set. cashTextColour
// reads back only WindowText, which is enough while the two are set together here.
void setCashTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

} // namespace

// Works in two halves: first each rule is registered in the grid under a name with its columns,
// colours and font style, then a cell callback picks rules by those names. A name returned by
// CashRowColourRules therefore has to match one registered here. Without settings neither half is
// set up.
void TCashForm::defineColourRules()
{
    TAppIniFile *a = GetAppIniFile();
    if (!a)
        return;
    const QString names = QStringLiteral("CODE;ID_COODE;NAME;ID_CARDS");
    FGrid->SetShowColumnProperty(QStringLiteral("BALANCE_NEGATIVE"), QString(), cashColour(a->ColorNegativeBalance()),
                                 cashColour(a->ColorNegativeBalanceBG()), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("QUANTITY_BAD"), QString(), cashColour(0xFF0000), cashColour(0x1FFFFFFF), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("SHELF_LIFE"), QStringLiteral("SHELF_LIFE"), cashColour(a->ColorShelfLife()),
                                 cashColour(a->ColorShelfLifeBG()), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("SHELF_LIFE_DAYS"), QStringLiteral("SHELF_LIFE"), cashColour(a->ColorShelfLifeDAys()),
                                 cashColour(a->ColorShelfLifeDaysBG()), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("RECEPTED"), names, cashColour(a->ColorRecepted()), cashColour(a->ColorReceptedBG()), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("FIXEDDISCOUNTS"), names + QStringLiteral(";ISPARTIALDISCOUNT;DISCOUNTPERCENT;PERCENT"),
                                 cashColour(a->ColorFixedDiscounts()), cashColour(a->ColorFixedDiscountsBG()), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("MAXPERCENT"), QString(), cashColour(a->ColorMaxPercent()), cashColour(0x1FFFFFFF), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("MAXPERCENT_REG"), QString(), cashColour(a->ColorMaxPercentRegistry()), cashColour(0x1FFFFFFF), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("DISABLED_DOC_REASONS_IN"), QString(), cashColour(a->ColorDisabledPrOsnov()),
                                 cashColour(a->ColorDisabledPrOsnovBg()), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("ACTION_LAB"), QString(), cashColour(a->ColorAction_Lab()), cashColour(a->ColorAction_LabBg()),
                                 zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("NEEDMARK"), QString(), cashColour(a->ColorNeedMark()), cashColour(a->ColorNeedMarkBG()), zvUnassigned);

    // Later steps overwrite earlier ones on the same font and background: first the named rules in
    // list order, then the rejected series colours, last the maroon price. Reordering them changes
    // which colour wins.
    FGrid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        DataSet &t = FDesk->TaThis;
        if (!f || !t.Active() || t.IsEmpty())
            return;
        TAppIniFile *app = GetAppIniFile();
        TCashRowColourSettings s;
        // Thirty days stand in when the settings object is gone by the time a cell is drawn.
        s.ShelfLifeDaysC = app ? app->ColorShelfLifeDaysC() : 30;
        s.FixedDiscountsActive = DM() && DM()->FixedDiscountsActivatedNow();
        s.DocReasonIsDisabled = [](const QString &code) { return DM() && DM()->DocReasonIsDisabled(code); };
        const QString column = f->FieldName();
        const TCashCellColours r = CashRowColourRules(t, column, dt::Now(), s);
        for (const QString &rule : r.Rules)
            FGrid->GetShowColumnProperty(rule, f, font, bg);
        // rejected series
        static const QStringList seriesColumns{QStringLiteral("SERIA"), QStringLiteral("CODE"), QStringLiteral("NAME"),
                                               QStringLiteral("ID_PRODUCERS"), QStringLiteral("NAME_PRODUCER"),
                                               QStringLiteral("TYPENAME_BS")};
        // The flags tell whether a colour was supplied, because 0 is itself a valid colour (black)
        // and can't mean "none".
        quint32 fg = 0, back = 0;
        bool hasFg = false, hasBg = false, boldSeria = false;
        // The setting and the column are tested first, so the series lookup is made only for these
        // six columns and not for each cell of the row.
        if (app && app->AutoShowBadSeriesRosn() && seriesColumns.contains(column, Qt::CaseInsensitive)
            && NNKartBadSeriesColours(t, fg, back, hasFg, hasBg, boldSeria)) {
            if (hasFg)
                font.Color = fg;
            if (hasBg)
                bg = back;
            if (boldSeria && column == QLatin1String("SERIA"))
                font.Font.setBold(true);
        }
        if (r.PriceMaroon)
            font.Color = clMaroon;
    };
}

// Restores what writeWindowState stored. The toolbar size is first taken from the bar's real font,
// because ApplyToolbarFontSize works from the difference to FToolbarFontSize: with a real size of
// 9 and a stored 11 the step is 2. Without settings the call still runs with a step of 0, which
// lines up the panel heights.
void TCashForm::readWindowState()
{
    TAppIniFile *a = GetAppIniFile();
    FToolbarFontSize = FModesBar->font().pointSize();
    StdToolBtnFontSize = FToolbarFontSize;
    if (!a) {
        ApplyToolbarFontSize(StdToolBtnFontSize);
        return;
    }
    const QPair<QWidget *, const char *> colours[] = {{CurrencySum, "CurrencySumColor"}, {LabItogNal, "LabItogNalColor"},
                                                      {LabSumma, "LabSummaColor"}, {LabSummaAdv, "LabSummaAdvColor"}};
    for (const auto &[w, key] : colours) {
        // The default of -1 marks a colour that was never stored; 0 is black and is applied.
        const int c = a->ReadInteger(kCashSection, QLatin1String(key), -1);
        if (c >= 0)
            setCashTextColour(w, QColor::fromRgb(QRgb(c)));
    }
    CheckSpeak->setChecked(a->ReadBool(kCashSection, QStringLiteral("CheckSpeak"), false));
    // The step counter starts at zero so that the whole stored value is added to the widgets'
    // initial sizes. With the default of 2 the sum labels gain 2 points and 14 pixels of minimum
    // width.
    FIncPanelSummarySizes = 0;
    SetIncPanelSummarySizes(a->ReadInteger(kCashSection, QStringLiteral("incpanelsummarysizes1"), 2));
    ApplyToolbarFontSize(a->ReadInteger(kCashSection, QStringLiteral("toolbarbtnsize"), StdToolBtnFontSize));
    const int bottom = a->ReadInteger(kCashSection, QStringLiteral("thsplitter2"), 0);
    // A size of 0 means nothing stored or a collapsed pane, and the default split stays. QSplitter
    // treats the two numbers as relative weights when they don't add up to its real size.
    if (bottom > 0)
        SplitterBottom->setSizes({400, bottom});
    const int memo = a->ReadInteger(kCashSection, QStringLiteral("splitter_gjc"), 0);
    if (memo > 0)
        SplitterMemo->setSizes({memo, 300});
    const QPair<QWidget *, const char *> fonts[] = {{DBStatusLabel, "DBStatusLabelSize"}, {MemoInfo, "MemoInfoFontSize"},
                                                    {MemoGoodsJoinCodes, "MemoGoodsJoinCodesFontSize"}};
    for (const auto &[w, key] : fonts) {
        // The test also drops -1, which Qt reports as the point size of a font set in pixels and
        // which writeWindowState would then store.
        const int size = a->ReadInteger(kCashSection, QLatin1String(key), 0);
        if (size > 0)
            setCashPointSize(w, size);
    }
}

void TCashForm::writeWindowState()
{
    TAppIniFile *a = GetAppIniFile();
    if (!a)
        return;
    a->WriteBool(kCashSection, QStringLiteral("CheckSpeak"), CheckSpeak->isChecked());
    a->WriteInteger(kCashSection, QStringLiteral("incpanelsummarysizes1"), FIncPanelSummarySizes);
    a->WriteInteger(kCashSection, QStringLiteral("toolbarbtnsize"), FToolbarFontSize);
    // The mask strips the alpha byte. An opaque colour has 0xFF there and would become a negative
    // int, which readWindowState takes as "not stored".
    a->WriteInteger(kCashSection, QStringLiteral("CurrencySumColor"), int(cashTextColour(CurrencySum).rgb() & 0xFFFFFF));
    a->WriteInteger(kCashSection, QStringLiteral("LabItogNalColor"), int(cashTextColour(LabItogNal).rgb() & 0xFFFFFF));
    a->WriteInteger(kCashSection, QStringLiteral("LabSummaColor"), int(cashTextColour(LabSumma).rgb() & 0xFFFFFF));
    a->WriteInteger(kCashSection, QStringLiteral("LabSummaAdvColor"), int(cashTextColour(LabSummaAdv).rgb() & 0xFFFFFF));
    // value() gives 0 when the splitter has no such pane, and the reader ignores 0.
    a->WriteInteger(kCashSection, QStringLiteral("thsplitter2"), SplitterBottom->sizes().value(1));
    a->WriteInteger(kCashSection, QStringLiteral("splitter_gjc"), SplitterMemo->sizes().value(0));
    a->WriteInteger(kCashSection, QStringLiteral("DBStatusLabelSize"), DBStatusLabel->font().pointSize());
    a->WriteInteger(kCashSection, QStringLiteral("MemoInfoFontSize"), MemoInfo->font().pointSize());
    a->WriteInteger(kCashSection, QStringLiteral("MemoGoodsJoinCodesFontSize"), MemoGoodsJoinCodes->font().pointSize());
}

// Steps stop at 8 points to keep the text readable: 9 with a delta of -2 gives 8, not 7.
void TCashForm::fontStep(QWidget *w, int delta)
{
    if (!w)
        return;
    setCashPointSize(w, std::max(8, w->font().pointSize() + delta));
}

void TCashForm::chooseFontColour()
{
    // With no menu target the colour goes to LabSumma. The summary panel is also mapped to that
    // label, so choosing over the panel recolours one label and not the panel's palette.
    QWidget *w = FSizesMenuTarget ? FSizesMenuTarget.data() : LabSumma;
    if (w == PanelSummary)
        w = LabSumma;
    const QColor c = QColorDialog::getColor(cashTextColour(w), this, QStringLiteral("Цвет шрифта"));
    // Cancelling the dialog returns an invalid colour, and the old one stays.
    if (c.isValid())
        setCashTextColour(w, c);
}

// Zero or a negative Value means "apply the current size again". Fonts set from Value can be
// repeated freely, while widths and the client field's font move by the difference, so a repeat
// leaves them alone.
void TCashForm::ApplyToolbarFontSize(int Value)
{
    if (Value <= 0)
        Value = FToolbarFontSize > 0 ? FToolbarFontSize : FModesBar->font().pointSize();
    // Has to be taken before the field is overwritten. Going from 9 to 11 gives 2, so a field with
    // a minimum width of 100 grows to 114.
    const int d = Value - FToolbarFontSize;
    FToolbarFontSize = Value;
    // 1. the sale-mode and client bars; the client field's font and the fields' widths follow
    setCashPointSize(FModesBar, Value);
    setCashPointSize(ToolBarBtn1, Value);
    setCashPointSize(EditAgent, EditAgent->font().pointSize() + d);
    for (QLineEdit *e : {static_cast<QLineEdit *>(EditAgent), EditAddInfo, EditEMail, EditInfoPreq})
        e->setMinimumWidth(std::max(40, e->minimumWidth() + 7 * d));
    // 2. the prescription row
    setCashPointSize(PanelRecept, Value);
    for (QLineEdit *e : {EditReceptSeria, EditReceptNumber, EditReceptDate})
        e->setMinimumWidth(std::max(40, e->minimumWidth() + 7 * d));
    // 3. the discount panel: buttons as high as the bar's, as wide as their captions + 20
    setCashPointSize(PanelDiscount, Value);
    // Read after the bar's font is set, since the height hint depends on it; the discount buttons
    // and the top panel both follow this value.
    const int h = FModesBar->sizeHint().height();
    for (QToolButton *b : PanelDiscount->findChildren<QToolButton *>()) {
        setCashPointSize(b, Value);
        b->setFixedHeight(h);
        b->setFixedWidth(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 20);
    }
    LabDiscount->setMinimumHeight(h);
    // 4. the top panel's height
    PanelTop->setFixedHeight(h + 2);
}

// Value is an absolute step, but the widgets are changed by its difference to the last one. From 2
// to 3 the panel's minimum height grows by 1, CurrencySum's minimum width by 4, and each label by
// 1 point and 7 pixels of width.
void TCashForm::SetIncPanelSummarySizes(int Value)
{
    const int d = Value - FIncPanelSummarySizes;
    FIncPanelSummarySizes = Value;
    if (d == 0)
        return;
    // the panels grow by the step, the received sum follows the change panel's height
    PanelSummary->setMinimumHeight(std::max(0, PanelSummary->minimumHeight() + d));
    CurrencySum->setMinimumWidth(std::max(60, CurrencySum->minimumWidth() + 4 * d));
    for (QLabel *l : {LabItogNal, LabSumma, LabSummaAdv}) {
        setCashPointSize(l, l->font().pointSize() + d);
        l->setMinimumWidth(std::max(0, l->minimumWidth() + 7 * d));
    }
    // Comes after the loop because it copies the label's new font size and height.
    setCashPointSize(CurrencySum, LabItogNal->font().pointSize());
    CurrencySum->setMinimumHeight(LabItogNal->sizeHint().height());
}

// Gives "record:count", such as "3:12". Insert state is tested before emptiness, so a row being
// added to an empty receipt shows the star and not "0:0".
QString TCashForm::StatusText() const
{
    const DataSet &t = FDesk->TaThis;
    if (!t.Active())
        return QStringLiteral("0:0");
    if (t.State() == dsInsert)
        return QStringLiteral("*:") + QString::number(t.RecordCount());
    if (t.IsEmpty())
        return QStringLiteral("0:0");
    return QString::number(t.RecNo()) + QLatin1Char(':') + QString::number(t.RecordCount());
}

void TCashForm::updateStatusLabel()
{
    if (DBStatusLabel)
        DBStatusLabel->setText(StatusText());
}

void TCashForm::speak(const char *Type)
{
    TAppIniFile *a = GetAppIniFile();
    PlaySpeak(QLatin1String(Type), a && a->CheckShowPlayer());
}

void TCashForm::firstKeyUp()
{
    // The first key released in a new receipt plays its phrase once.
    TAppIniFile *a = GetAppIniFile();
    // The flag is cleared only when the phrase really plays, so a key released while speech is off
    // or no receipt is open doesn't use up the prompt.
    if (IsFirstKeyUp && CheckSpeak->isChecked() && a && a->CheckNewSpeak() && FDesk->ReceiptOpen()) {
        IsFirstKeyUp = false;
        speak(SpeakPageNew);
    }
}

void TCashForm::keyReleaseEvent(QKeyEvent *event)
{
    firstKeyUp();
    QWidget::keyReleaseEvent(event);
}

// A press that a child widget accepts doesn't get here, so the received sum is reset only by
// presses that reach the form itself.
void TCashForm::mousePressEvent(QMouseEvent *event)
{
    FDesk->ResetReceivedSum();
    QWidget::mousePressEvent(event);
}

void TCashForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Zero re-applies the current size, so heights are measured again on a shown window and widths
    // don't creep up with each show.
    ApplyToolbarFontSize(0);
}

void TCashForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends ActivationChange on losing activation too, hence the isActiveWindow test. The grid
    // takes focus only if it can accept it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FGrid && FGrid->isEnabled() && FGrid->isVisible())
        FGrid->setFocus();
}
