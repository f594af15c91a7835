// The receipt window's sale-mode bar and discount panel.
#include "CashUnit.h"

#include "CashFormPrivate.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The object name of the window's action of each sale mode.
QString ModeActionName(TSaleModeKind m)
{
    // The array is indexed by the value of TSaleModeKind, so its order must follow the
    // enumeration. The names are also the keys of FModes: buildModes stores under them, and
    // buildTopPanel and refreshModes look up by them.
    static const char *const names[TCashModeState::Count] = {"ActionNal",     "ActionBeznal",   "ActionKredit", "ActionSert",
                                                             "ActionDiskont", "ActionDiskont1", "ActionPension", "ActionVip",
                                                             "ActionInsurance", "ActionPreq"};
    return QLatin1String(names[m]);
}

} // namespace

using namespace cashform;

// Must run before buildTopPanel, which puts ActionNacenka and ButtonNacDef into a panel that does
// not exist yet; until then the button belongs to the window.
void TCashFormModes::buildDiscountActions()
{
    auto add = [this](const char *name, const char *caption, const QKeySequence &key, auto command) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        // The key works only while the focus is in this window or its children, so several receipt
        // windows can each own F10. It also needs the addAction below.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, command] {
            // The fields' texts go into the model first, because the command works on the model
            // and not on the widgets.
            syncFields();
            run([this, command] { (FDesk->Discounts().*command)(); });
        });
        addAction(a);
        return a;
    };
    ActionNacenka = add("ActionNacenka", "СК. %", QKeySequence(Qt::Key_F10), &TCashDiscounts::ActionNacenkaExecute);
    ActionNacDef = add("ActionNacDef", "-%", QKeySequence(Qt::ALT | Qt::Key_F10), &TCashDiscounts::ActionNacDefExecute);
    ActionNacDef->setToolTip(QStringLiteral("Жесткая скидка"));
    ButtonNacDef = new QToolButton(this);
    ButtonNacDef->setObjectName(QStringLiteral("ButtonNacDef"));
    ButtonNacDef->setDefaultAction(ActionNacDef);
}

void TCashFormModes::buildModes()
{
    FModesBar = new QToolBar(this);
    FModesBar->setObjectName(QStringLiteral("ToolBarBtn"));
    for (const TCashModeState::TSaleMode &m : FDesk->Modes()) {
        auto *a = new QAction(QString::fromUtf8(m.Caption), this);
        const QString name = ModeActionName(m.Kind);
        a->setObjectName(name);
        a->setCheckable(true);
        // A copy for the lambda, which is called long after the loop's reference m has ended.
        const TSaleModeKind kind = m.Kind;
        connect(a, &QAction::triggered, this,
                [this, kind] { run([this, kind] { FDesk->SaleModes().ActionDiskontExecute(kind); }); });
        FModes.insert(name, a);
    }
}

void TCashFormModes::buildTopPanel(QVBoxLayout *layout)
{
    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(5);
    // The payment buttons (bank card before cashless), a separator, the discount modes (-1).
    for (int m : std::initializer_list<int>{smNal, smKredit, smBeznal, smSert, -1, smDiskont, smDiskont1, smPension, smVip,
                                            smInsurance, smPreq}) {
        // The bar's order is that of this list, whatever the order of Modes(); the actions come
        // from FModes, so buildModes must have run.
        if (m < 0)
            FModesBar->addSeparator();
        else
            FModesBar->addAction(FModes.value(ModeActionName(TSaleModeKind(m))));
    }
    top->addWidget(FModesBar);
    PanelDiscount = new QWidget(PanelTop);
    PanelDiscount->setObjectName(QStringLiteral("PanelDiscount"));
    auto *disc = new QHBoxLayout(PanelDiscount);
    disc->setContentsMargins(0, 0, 0, 0);
    disc->setSpacing(0);
    disc->addWidget(BarButton(PanelDiscount, ActionNacenka));
    ButtonNacDef->setParent(PanelDiscount);
    disc->addWidget(ButtonNacDef);
    LabDiscount = new QLabel(PanelDiscount);
    LabDiscount->setObjectName(QStringLiteral("LabDiscount"));
    disc->addSpacing(1);
    disc->addWidget(LabDiscount);
    top->addWidget(PanelDiscount);
    top->addStretch();
    layout->addWidget(PanelTop);
}

// Needs the panel and label of buildTopPanel. Each script is captured by value, since its action
// outlives the loop.
void TCashFormModes::buildPriceScripts()
{
    for (const TCashDiscounts::TPriceScriptButton &b : FDesk->Discounts().PriceScripts()) {
        auto *a = new QAction(b.Caption, this);
        a->setToolTip(b.Hint);
        a->setShortcut(QKeySequence(b.ShortCut));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setWhatsThis(b.FileName);
        a->setProperty("Tag", 135);
        a->setProperty("Category", b.Category);
        connect(a, &QAction::triggered, this, [this, b] {
            syncFields();
            run([this, b] { FDesk->Discounts().PriceScriptActionExecute(b); });
        });
        addAction(a);
        auto *button = new QToolButton(PanelDiscount);
        button->setDefaultAction(a);
        // A click leaves the keyboard focus where it was, for instance in the grid.
        button->setFocusPolicy(Qt::NoFocus);
        // after the "-%" button, before the discount label
        auto *box = static_cast<QBoxLayout *>(PanelDiscount->layout());
        // The label's index is looked up each time because every insertion moves it. It starts at
        // 3, after two buttons and the spacing: the first script takes 3, the second 4, so the
        // scripts keep their order.
        box->insertWidget(box->indexOf(LabDiscount), button);
        FPriceScriptActions << a;
    }
}

// Both bars and PopupMenusizesBtn must already exist. The three bars share one menu, and each item
// changes the size for all of them.
void TCashFormModes::buildBarSizesMenu(QWidget *CommandBar)
{
    auto sizesItem = [this](const char *name, const char *caption, std::function<void()> f) {
        QAction *a = PopupMenusizesBtn->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, f);
    };
    sizesItem("NBarInc", "Увеличить", [this] { ApplyToolbarFontSize(FToolbarFontSize + 1); });
    sizesItem("NBarDec", "Уменьшить", [this] { ApplyToolbarFontSize(FToolbarFontSize - 1); });
    sizesItem("NBarDefault", "По-умолчанию", [this] { ApplyToolbarFontSize(StdToolBtnFontSize); });
    for (QWidget *w : QList<QWidget *>{FModesBar, ToolBarBtn1, CommandBar}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the point in the bar's own coordinates, while popup wants screen
        // coordinates.
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &p) { PopupMenusizesBtn->popup(w->mapToGlobal(p)); });
    }
}

void TCashFormModes::refreshModes()
{
    for (const TCashModeState::TSaleMode &m : FDesk->Modes()) {
        QAction *a = FModes.value(ModeActionName(m.Kind));
        // setChecked does not emit triggered, so showing the model's state here does not run the
        // mode's command again.
        a->setChecked(m.Checked);
        a->setEnabled(m.Enabled);
        // A disabled mode disappears from the bar, except smNal, which stays visible but greyed.
        a->setVisible(m.Enabled || m.Kind == smNal);
    }
}

void TCashFormModes::refreshDiscounts(bool Open)
{
    ActionNacenka->setEnabled(Open);
    // The model is told the state and sets its captions before they are read below; read earlier,
    // they could belong to the previous refresh.
    FDesk->Discounts().SetActionNacenkaEnabled(Open);
    FDesk->Discounts().SetNacBtnCap();
    ActionNacDef->setEnabled(FDesk->Discounts().ActionNacDefEnabled());
    ButtonNacDef->setText(FDesk->Discounts().ButtonNacDefCaption());
    LabDiscount->setText(FDesk->DiscountLabel);
}

void TCashFormModes::ApplyToolbarFontSize(int Value)
{
    // Zero or less means "keep the current size", or the bar's own font size when none is set yet.
    // Decreasing from 1 asks for 0 and so stays at 1.
    if (Value <= 0)
        Value = FToolbarFontSize > 0 ? FToolbarFontSize : FModesBar->font().pointSize();
    // Taken before FToolbarFontSize is overwritten. The client field's font and the fields' widths
    // change by this difference: from 9 to 11 points d is 2, and a minimum width of 100 becomes
    // 114. Shrinking stops at 40.
    const int d = Value - FToolbarFontSize;
    FToolbarFontSize = Value;
    // 1. the sale-mode and client bars; the client field's font and the fields' widths follow
    SetPointSize(FModesBar, Value);
    SetPointSize(ToolBarBtn1, Value);
    SetPointSize(EditAgent, EditAgent->font().pointSize() + d);
    for (QLineEdit *e : {static_cast<QLineEdit *>(EditAgent), EditAddInfo, EditEMail, EditInfoPreq})
        e->setMinimumWidth(std::max(40, e->minimumWidth() + 7 * d));
    // 2. the prescription row
    SetPointSize(PanelRecept, Value);
    for (QLineEdit *e : {EditReceptSeria, EditReceptNumber, EditReceptDate})
        e->setMinimumWidth(std::max(40, e->minimumWidth() + 7 * d));
    // 3. the discount panel: buttons as high as the bar's, as wide as their captions + 20
    SetPointSize(PanelDiscount, Value);
    // Measured only after the bar has its new font, since the buttons, the label and the top panel
    // all take their height from it.
    const int h = FModesBar->sizeHint().height();
    // The search covers the price-script buttons too, so those must be built before the call to be
    // sized by it.
    for (QToolButton *b : PanelDiscount->findChildren<QToolButton *>()) {
        SetPointSize(b, Value);
        b->setFixedHeight(h);
        // The width follows the caption in the button's new font: a caption 37 pixels wide gives a
        // button of 57.
        b->setFixedWidth(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 20);
    }
    LabDiscount->setMinimumHeight(h);
    // 4. the top panel's height
    PanelTop->setFixedHeight(h + 2);
}
