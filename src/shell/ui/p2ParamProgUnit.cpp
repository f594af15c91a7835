/*
 * Builds the settings dialog, a tree of captions beside a stack of pages, and makes each page when
 * its node is first selected. A selection runs from the tree item through FNodes to the node's
 * full path, then to the registry record with that caption, and showParamsFrame finds or makes the
 * page for it. The constructor calls buildTree last, because selecting the first node already
 * needs the stack, the title label and the grid menu. Saving goes over FPages twice, first Check
 * on the pages and then Save, and a restart request ends in a replaceable hook. The free functions
 * reach the one dialog through gForm.
 */
#include "p2ParamProgUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "EmptyFrameUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridLayoutList.h"
#include "RightsGate.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QHeaderView>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Turns null by itself when the dialog is destroyed, so a closed dialog leaves no dangling pointer
// for ShowParamProgForm.
QPointer<Tp2ParamProgForm> gForm;

// The hook lives in a function-local static, built on first use, and is returned by reference so
// that SetParamsQuitHook can replace it in place.
TParamsQuitHook &quitHook()
{
    static TParamsQuitHook h = [] {
        // Queued, so the quit runs only when control is back in the event loop: DoSave still
        // returns to its caller, and "Принять" can close the dialog first.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return h;
}

const QString kSection = QStringLiteral("Tp2ParamProgForm");
constexpr int kPanelLeftWidth = 289;
constexpr int kPanelLeftMin = 200;
constexpr int kPanelLeftMaxFit = 460;

QString errorText(const std::exception &e)
{
    // Exception carries its text as a QString; the text of other exceptions is taken to be in the
    // local 8-bit encoding.
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->message();
    return QString::fromLocal8Bit(e.what());
}
} // namespace

Tp2ParamProgForm *ParamProgForm() { return gForm.data(); }

TParamsQuitHook SetParamsQuitHook(TParamsQuitHook Hook)
{
    // The old hook is copied out before it is overwritten, so the caller can put it back later. An
    // empty hook is allowed: DoSave then shows its message and does not quit.
    TParamsQuitHook old = quitHook();
    quitHook() = std::move(Hook);
    return old;
}

Tp2ParamProgForm::Tp2ParamProgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("p2ParamProgForm"));
    // Closing destroys the dialog together with its pages, so the next opening builds new ones and
    // input that was not saved is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Установки"));
    // With no screen to ask, an area of 1280x800 is assumed, which makes FirstSize return
    // 1216x720.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    resize(FirstSize(screen ? screen->availableGeometry().size() : QSize(1280, 800)));
    // Set before the tree is built: the first page is made inside this constructor, and
    // ParamProgForm() must already find the dialog by then.
    gForm = this;

    ActionSaveAndClose = new QAction(QStringLiteral("Принять"), this);
    ActionSaveAndClose->setObjectName(QStringLiteral("ActionSaveAndClose"));
    ActionSave = new QAction(QStringLiteral("Сохранить"), this);
    ActionSave->setObjectName(QStringLiteral("ActionSave"));
    ActionClose = new QAction(QStringLiteral("Выход"), this);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    connect(ActionSave, &QAction::triggered, this, [this] { DoSave(); });
    // A declined confirmation or a page refusing its input makes DoSave return false, and the
    // dialog stays open with the input in it.
    connect(ActionSaveAndClose, &QAction::triggered, this, [this] {
        if (DoSave())
            close();
    });
    connect(ActionClose, &QAction::triggered, this, &QDialog::close);

    // One menu shared by the grids that bring none of their own; its items act on FPopupGrid,
    // which eventFilter keeps up to date.
    PopupMenuGrids = new QMenu(this);
    PopupMenuGrids->setObjectName(QStringLiteral("PopupMenuGrids"));
    QAction *add = PopupMenuGrids->addAction(QStringLiteral("Добавить"), this, &Tp2ParamProgForm::GridAddRow);
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    QAction *del = PopupMenuGrids->addAction(QStringLiteral("Удалить"), this, &Tp2ParamProgForm::GridDeleteRow);
    del->setShortcut(QKeySequence(Qt::Key_Delete));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    Splitter->setHandleWidth(6);
    // Dragging the handle stops at the minimum widths instead of hiding the tree or the page.
    Splitter->setChildrenCollapsible(false);
    root->addWidget(Splitter, 1);

    PanelLeft = new QWidget(Splitter);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    PanelLeft->setMinimumWidth(kPanelLeftMin);
    auto *leftLayout = new QVBoxLayout(PanelLeft);
    leftLayout->setContentsMargins(5, 5, 5, 5);
    TreeView = new QTreeWidget(PanelLeft);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(23);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree keeps its width: an entry wider than it is shortened in the middle, so that two
    // entries starting alike still read apart, and shows its whole text as a tool tip.
    TreeView->header()->setStretchLastSection(true);
    TreeView->setTextElideMode(Qt::ElideMiddle);
    TreeView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftLayout->addWidget(TreeView);

    PanelAll = new QWidget(Splitter);
    PanelAll->setObjectName(QStringLiteral("PanelAll"));
    auto *allLayout = new QVBoxLayout(PanelAll);
    allLayout->setContentsMargins(5, 5, 5, 5);
    LabPageName = new QLabel(QStringLiteral("Настройки программы"), PanelAll);
    LabPageName->setObjectName(QStringLiteral("LabPageName"));
    QFont bold = LabPageName->font();
    bold.setBold(true);
    LabPageName->setFont(bold);
    allLayout->addWidget(LabPageName);
    auto *line = new QFrame(PanelAll);
    line->setFrameShape(QFrame::HLine);
    allLayout->addWidget(line);
    FStack = new QStackedWidget(PanelAll);
    allLayout->addWidget(FStack, 1);
    // Only the page side has a stretch factor, so widening the dialog widens the page and leaves
    // the tree as it is.
    Splitter->setStretchFactor(1, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    bottom->setFixedHeight(40);
    auto *b = new QHBoxLayout(bottom);
    auto *labCommon = new QLabel(QStringLiteral("Общие"), bottom);
    labCommon->setObjectName(QStringLiteral("LabCommon"));
    QFont u = labCommon->font();
    u.setUnderline(true);
    labCommon->setFont(u);
    labCommon->setToolTip(QStringLiteral("Таким шрифтом выделяются настройки, являющиеся общими\r\nдля всей базы "
                                         "данных, для каждого рабочего места в ее рамках."));
    auto *labLocal = new QLabel(QStringLiteral("Локальные"), bottom);
    labLocal->setObjectName(QStringLiteral("LabLocal"));
    labLocal->setToolTip(QStringLiteral("Таким шрифтом выделяются настройки, являющиеся\r\nлокальными для каждого "
                                        "рабочего места."));
    b->addWidget(labCommon);
    b->addSpacing(12);
    b->addWidget(labLocal);
    b->addStretch(1);
    // The buttons only trigger their actions, so a button and its action run the same code.
    auto button = [&](QAction *a, const QString &caption, const char *name) {
        auto *p = new QPushButton(caption, bottom);
        p->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default at first and would take Enter when focused;
        // with this off, Enter stays with the explicit default, "Принять".
        p->setAutoDefault(false);
        connect(p, &QPushButton::clicked, a, &QAction::trigger);
        b->addWidget(p);
        return p;
    };
    button(ActionSaveAndClose, QStringLiteral("Принять"), "BtnOk")->setDefault(true);
    button(ActionSave, QStringLiteral("Сохранить"), "BtnSave");
    button(ActionClose, QStringLiteral("Отмена"), "BtnCancel");
    root->addWidget(bottom);

    auto *saver = new TzvFormSaver(this);
    saver->setObjectName(QStringLiteral("zvFormSaver1"));
    saver->CheckMDI = true;
    saver->DefaultSize = true;

    NeedReopen = false;
    // The design width is the base that constrain below subtracts, not the width the panel really
    // opens with.
    FPanelLeftFirstWidth = kPanelLeftWidth;
    // Without a kept width the tree panel opens as wide as its widest entry needs (within
    // reason), never narrower than its design width; a width kept from before stays.
    const int width = GetAppIniFile()->ReadSplitter(kSection, QStringLiteral("splitter"), std::max(kPanelLeftWidth, treeEntriesWidth()),
                                                    kPanelLeftMin, 0);
    Splitter->setSizes({width, this->width() - width});
    PanelLeft->resize(width, PanelLeft->height());

    // The dialog is never narrower than its design width plus what the tree panel gained, nor
    // lower than its design height.
    auto constrain = [this] {
        // The page side thus keeps 934 - 289 = 645 pixels, handle included: a tree panel of 389
        // pixels raises the minimum width of the dialog to 1034.
        setMinimumSize(934 + Splitter->sizes().value(0) - FPanelLeftFirstWidth, 561);
    };
    connect(Splitter, &QSplitter::splitterMoved, this, constrain);
    constrain();

    // Connected before buildTree, whose setCurrentItem relies on it to open the first page. The
    // item is null when the tree loses its current item, for example when it is cleared.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item) {
            item->setExpanded(true);
            treeViewChange(item);
        }
    });
    buildTree();
}

// The design size is applied before the screen's limit, so the screen wins. An area of 1280x800
// gives 1216x720; one of 900x600 gives 855x540, raised to 934x561 and cut to 900x561.
QSize Tp2ParamProgForm::FirstSize(const QSize &Area)
{
    return QSize(Area.width() * 95 / 100, Area.height() * 9 / 10).expandedTo(QSize(934, 561)).boundedTo(Area);
}

// Measures the registry captions rather than tree items, because the constructor needs the width
// before buildTree has run. Each part between ": " is one level and costs one indentation more
// than its parent: a text of 150 pixels on the second level needs 2 * 23 + 150 = 196.
int Tp2ParamProgForm::treeEntriesWidth() const
{
    const QFontMetrics fm(TreeView->font());
    int widest = 0;
    for (const TParamsFramesRec &rec : ShownParamsFrames()) {
        const QStringList parts = rec.Caption.split(QStringLiteral(": "));
        for (int depth = 0; depth < parts.size(); ++depth)
            widest = std::max(widest, (depth + 1) * TreeView->indentation() + fm.horizontalAdvance(parts[depth]));
    }
    // The tree's frame and item margins, the vertical scroll bar, the panel's margins.
    const int needed = widest + 2 * TreeView->frameWidth() + 12 + TreeView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10;
    // Entries wider than the cap allows are shortened in the middle by the tree.
    return std::min(needed, kPanelLeftMaxFit);
}

Tp2ParamProgForm::~Tp2ParamProgForm()
{
    // An exception must not leave a destructor, so a failure to store the width is dropped and
    // closing goes on.
    try {
        const QList<int> sizes = Splitter->sizes();
        GetAppIniFile()->WriteInteger(kSection, QStringLiteral("splitter"), sizes.value(0, kPanelLeftWidth));
    } catch (...) {
    }
    // Clears the pointer only if it still means this dialog; one created later stays registered.
    if (gForm == this)
        gForm = nullptr;
}

// FNodes holds plain pointers to nodes owned by FTree, so the two are emptied and refilled
// together. Changing FTree elsewhere without rebuilding FNodes would leave dangling pointers.
void Tp2ParamProgForm::buildTree()
{
    TreeView->setUpdatesEnabled(false);
    TreeView->clear();
    FNodes.clear();
    FTree.Clear();
    for (const TParamsFramesRec &rec : ShownParamsFrames())
        FTree.AddParamsTreePath(rec.Caption);
    // A std::function because the lambda calls itself for the children and needs a name to do so.
    // Capturing by reference is fine, as it is used only within this method.
    std::function<void(QTreeWidgetItem *, const std::vector<std::unique_ptr<TParamsTreeNode>> &)> add =
        [&](QTreeWidgetItem *parent, const std::vector<std::unique_ptr<TParamsTreeNode>> &nodes) {
            for (const auto &n : nodes) {
                auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
                item->setText(0, n->Text);
                item->setToolTip(0, n->Text);
                FNodes.insert(item, n.get());
                add(item, n->Children);
            }
        };
    add(nullptr, FTree.Roots());
    TreeView->setUpdatesEnabled(true);
    // Making the first item current fires currentItemChanged, which creates and shows the first
    // page.
    if (TreeView->topLevelItemCount() > 0)
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

QString Tp2ParamProgForm::TreeListing() const { return FTree.Listing(); }

// Compares the path with each node until one matches. Making the item current takes the same way
// as a click; if it is current already, no signal comes and the page shown stays.
bool Tp2ParamProgForm::SelectPath(const QString &Path)
{
    for (auto it = FNodes.constBegin(); it != FNodes.constEnd(); ++it)
        if (it.value()->FullPath() == Path) {
            TreeView->setCurrentItem(it.key());
            return true;
        }
    return false;
}

// Pages are stacked inside scroll areas, so the scroll area is unwrapped to give the page itself;
// null while the stack is empty.
QWidget *Tp2ParamProgForm::CurrentPage() const
{
    QWidget *w = FStack->currentWidget();
    auto *scroll = qobject_cast<QScrollArea *>(w);
    return scroll ? scroll->widget() : w;
}

// Climbs from the page through its parents, since QScrollArea::setWidget puts the page under its
// viewport. Only a scroll area that is a member of the stack counts.
void Tp2ParamProgForm::showPage(QWidget *Page)
{
    // Each page sits in a scroll area of its own: a page larger than the dialog scrolls, its
    // captions are never squeezed below their texts.
    for (QWidget *w = Page; w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w); scroll && FStack->indexOf(scroll) >= 0) {
            FStack->setCurrentWidget(scroll);
            return;
        }
}

// A node that only groups others has no record of its own. A record "A: B" gives the nodes "A" and
// "A: B"; selecting "A" matches no caption and shows the empty page.
void Tp2ParamProgForm::treeViewChange(QTreeWidgetItem *Item)
{
    TParamsTreeNode *node = FNodes.value(Item);
    if (!node)
        return;
    const QString path = node->FullPath();
    LabPageName->setText(path);
    for (const TParamsFramesRec &rec : ParamsFrames())
        if (rec.Caption == path) {
            showParamsFrame(&rec);
            return;
        }
    showParamsFrame(nullptr);
}

// Pages are cached by the record's Row, with 0 kept for the empty page, so a record with Row 0
// would share its entry. A page already made is shown again with the input it holds.
void Tp2ParamProgForm::showParamsFrame(const TParamsFramesRec *Rec)
{
    const int row = Rec ? Rec->Row : 0;
    if (QWidget *page = FPageOfRow.value(row)) {
        showPage(page);
        return;
    }
    // If making the page throws, nothing has entered the cache or FPages yet, so selecting the
    // node again makes a new attempt.
    try {
        QWidget *page = Rec ? Rec->FrameClass(this) : new TEmptyFrame(this);
        for (TzvDBGrid *grid : page->findChildren<TzvDBGrid *>()) {
            // A grid that has its own menu with items keeps it; an empty menu counts as none.
            if (!grid->PopupMenu() || grid->PopupMenu()->isEmpty())
                grid->SetPopupMenu(PopupMenuGrids);
            // Lets eventFilter notice which grid the user works in, whatever menu that grid has.
            grid->installEventFilter(this);
        }
        narrowPage(page);
        FPageOfRow.insert(row, page);
        // The order of this list is the order in which DoSave checks and saves the pages.
        FPages << page;
        auto *scroll = new QScrollArea(FStack);
        scroll->setFrameShape(QFrame::NoFrame);
        // The page grows with the view when there is room; only when its minimum size exceeds the
        // view do scroll bars appear.
        scroll->setWidgetResizable(true);
        scroll->setWidget(page);
        FStack->addWidget(scroll);
        showPage(page);
    } catch (const std::exception &e) {
        CreateHintE(errorText(e), QStringLiteral("Ошибка при открытии параметров"));
    }
}

namespace {
// The widest line a check box's caption keeps on a page: a page of the dialog at 1280×800 has
// about 700 pixels beside its tree.
constexpr int kButtonCaptionWidth = 560;

// The caption broken between words into lines no wider than the width (a longer word keeps a
// line of its own); its own line breaks stay.
QString wrappedCaption(const QString &caption, const QFontMetrics &fm, int width)
{
    // Fills each line with words greedily. If the width holds ten equal letters, "one two three"
    // becomes "one two" and "three": seven characters fit, thirteen do not.
    QStringList lines;
    // Works on a copy, as remove changes the string. Dropping the carriage returns first makes
    // "\r\n" a single break.
    for (const QString &line : QString(caption).remove(QLatin1Char('\r')).split(QLatin1Char('\n'))) {
        // A line that fits is kept unchanged, repeated blanks included; in a line that is broken
        // up, runs of blanks shrink to one.
        if (fm.horizontalAdvance(line) <= width) {
            lines << line;
            continue;
        }
        QString current;
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // Without the test for an empty current line, a first word wider than the limit would
            // put a blank line before itself.
            if (!current.isEmpty() && fm.horizontalAdvance(joined) > width) {
                lines << current;
                current = word;
            } else {
                current = joined;
            }
        }
        // The last words are still waiting in current when the loop ends.
        lines << current;
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// Runs once, when showParamsFrame has just made the page, so texts a page sets later are not
// wrapped here.
void Tp2ParamProgForm::narrowPage(QWidget *Page)
{
    // Check boxes and radio buttons take no word wrap of their own: a long caption is broken
    // into lines.
    for (QAbstractButton *b : Page->findChildren<QAbstractButton *>())
        if ((qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
            && b->fontMetrics().horizontalAdvance(b->text()) > kButtonCaptionWidth)
            b->setText(wrappedCaption(b->text(), b->fontMetrics(), kButtonCaptionWidth));
    // A page fits the dialog's width rather than scrolling sideways: long captions wrap onto
    // more lines and drop-down lists show a shorter part of their text (whole when opened).
    for (QLabel *l : Page->findChildren<QLabel *>())
        if (!l->wordWrap() && l->pixmap().isNull() && l->text().size() > 40)
            l->setWordWrap(true);
    // A box that already has this policy is skipped and keeps the contents length its page chose.
    for (QComboBox *c : Page->findChildren<QComboBox *>())
        if (c->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon) {
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            c->setMinimumContentsLength(20);
        }
}

// Only remembers the grid and then passes the event on, so the grid still handles it. The popup
// and mouse events are watched besides the focus, because a menu can be opened on a grid that does
// not have the focus.
bool Tp2ParamProgForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::ContextMenu ||
        Event->type() == QEvent::MouseButtonPress)
        if (auto *grid = qobject_cast<TzvDBGrid *>(Watched))
            FPopupGrid = grid;
    return QDialog::eventFilter(Watched, Event);
}

void Tp2ParamProgForm::GridAddRow()
{
    // FPopupGrid is a QPointer: it is null before any grid was used and after the remembered one
    // is destroyed.
    if (!FPopupGrid)
        return;
    if (DataSet *ds = FPopupGrid->ActiveDataSet()) {
        try {
            ds->Append();
        } catch (const std::exception &e) {
            CreateHintE(errorText(e));
        }
    }
}

// A row still being inserted is discarded with Cancel, as there is no stored row to delete yet.
// Otherwise the current row is deleted, and an empty data set is left alone.
void Tp2ParamProgForm::GridDeleteRow()
{
    if (!FPopupGrid)
        return;
    if (DataSet *ds = FPopupGrid->ActiveDataSet()) {
        try {
            if (ds->State() == dsInsert)
                ds->Cancel();
            else if (!ds->IsEmpty())
                ds->Delete();
        } catch (const std::exception &e) {
            CreateHintE(errorText(e));
        }
    }
}

// Works only on pages made so far; a page never opened holds no input and is neither checked nor
// saved. Pages without the IInterfaceParamsSave interface are passed over.
bool Tp2ParamProgForm::DoSave()
{
    if (GetConfirm(QStringLiteral(" Сохранить изменения?")) != 1)
        return false;
    // Every page checks its input first: a refusal writes nothing of any page.
    for (QWidget *page : std::as_const(FPages))
        if (auto *p = dynamic_cast<IInterfaceParamsSave *>(page)) {
            try {
                // EAbort ends the save without a message, while any other exception brings its
                // page to the front and shows the text.
                p->Check();
            } catch (const EAbort &) {
                return false;
            } catch (const std::exception &e) {
                showPage(page);
                CreateHintE(errorText(e), QStringLiteral("Ошибка при сохранении параметров"));
                return false;
            }
        }
    // A restart asked by an earlier save has been answered by then; each save asks anew.
    NeedReopen = false;
    TAppIniFile *ini = GetAppIniFile();
    ini->UpdateFile();
    // Without a data module these two refreshes are skipped and the save goes on.
    if (TDM *dm = DM()) {
        dm->CheckTimerProperties();
        dm->Stock().UpdateGNVLS();
    }
    try {
        for (QWidget *page : std::as_const(FPages)) {
            if (auto *p = dynamic_cast<IInterfaceParamsSave *>(page))
                p->Save();
            // Asked after the page's own Save, so the answer can depend on what was just stored.
            // One page asking is enough, and later pages cannot take the request back.
            if (auto *r = dynamic_cast<IInterfaceParamsSaveNeedReopen *>(page); r && r->NeedReopen())
                NeedReopen = true;
        }
    } catch (const std::exception &e) {
        CreateHintE(errorText(e), QStringLiteral("Ошибка при сохранении параметров"));
    }
    SaveGlobalGridSettings(*ini);
    // Runs after the pages and the grid settings have written, so that their values are covered as
    // well.
    ini->UpdateFile();
    if (NeedReopen) {
        CreateHintI(QStringLiteral("После смены некоторых параметров необходимо перезагрузить программу!"),
                    QStringLiteral("Внимание!"));
        // Calling an empty std::function would throw, hence the test.
        if (quitHook())
            quitHook()();
    }
    return true;
}

Tp2ParamProgForm *ShowParamProgForm()
{
    // The returned form is not needed, because the constructor has already put itself into gForm.
    // An existing dialog is only brought to the front, with its page and input unchanged.
    if (!gForm)
        CreateFormWithWaitCursor([](QWidget *) { return new Tp2ParamProgForm(nullptr); }, nullptr, false);
    gForm->show();
    gForm->raise();
    gForm->activateWindow();
    return gForm;
}

void RegisterParamProgForm()
{
    RegisterPolicy(QStringLiteral("УСТАНОВКИ:PARAMSPROG"), QStringLiteral("Параметры работы программы"),
                   QStringLiteral("Доступ к диалогу с настройками параметров работы программы"), true, false, -1000);
    // The dialog is made when the action fires, not at registration.
    RegisterActionHandler(QStringLiteral("ActionAdmin"), [] { ShowParamProgForm(); });
}
