/*
 * Lets the user choose a report variant, a printer and copies, change the variant list, and pick
 * an action that comes back as a modal result. ShowModal copies the caller's TPrintManagerState
 * into FState and the controls, runs the dialog and copies both back. In between, FState is the
 * working copy: fillTree draws its nodes, syncSelection writes the current row into it, and
 * deleting and copying hand it to the manager and redraw. So syncSelection has to run before
 * FState.Selected is used for an action. InstallPrintManagerWindows registers the printer
 * catalogue and the factory that creates the form.
 */
#include "zvRepoManagerForm.h"

#include "RepoManagerFormStyleUnit.h"
#include "SaveDialogForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// RoleIndex holds the node's position in FState.Nodes; syncSelection reads it back from the
// current row.
constexpr int RoleIndex = Qt::UserRole;
constexpr int RoleImage = Qt::UserRole + 1;
constexpr int RoleMark = Qt::UserRole + 2;

// The kind's picture in the variant tree: a small coloured plate with the kind's letters.
QIcon kindIcon(int image)
{
    QString text;
    QColor color;
    switch (image) {
    case 0: text = QStringLiteral("QR"); color = QColor(0x2e, 0x6d, 0xb4); break;
    case 6: text = QStringLiteral("FR"); color = QColor(0xc0, 0x5a, 0x1c); break;
    case 7: text = QStringLiteral("XL"); color = QColor(0x1e, 0x7b, 0x45); break;
    // An unknown kind has no picture; its row then shows the text alone.
    default: return QIcon();
    }
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it is cleared before the plate is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 1, 16, 14), 2, 2);
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    return QIcon(pm);
}

// Used for its size: the number of forms alive sets how far down a new one is placed.
QList<TzvRepoManagerForm *> &openForms()
{
    static QList<TzvRepoManagerForm *> forms;
    return forms;
}
} // namespace

TzvRepoManagerForm::TzvRepoManagerForm(TRepoManager *manager, QWidget *parent) : QDialog(parent), FManager(manager)
{
    setObjectName(QStringLiteral("zvRepoManagerForm"));
    setWindowTitle(QStringLiteral("  Диспетчер печати"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *layout = new QHBoxLayout(this);
    EditCurrentVariant = new QTreeWidget(this);
    EditCurrentVariant->setObjectName(QStringLiteral("EditCurrentVariant"));
    EditCurrentVariant->setHeaderHidden(true);
    EditCurrentVariant->setRootIsDecorated(false);
    EditCurrentVariant->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EditCurrentVariant->setContextMenuPolicy(Qt::CustomContextMenu);
    EditCurrentVariant->setMinimumSize(260, 220);
    layout->addWidget(EditCurrentVariant, 1);

    auto *side = new QVBoxLayout;
    auto *grid = new QGridLayout;
    auto *printerLabel = new QLabel(QStringLiteral("Принтер:"), this);
    ListPrinters = new QComboBox(this);
    ListPrinters->setObjectName(QStringLiteral("ListPrinters"));
    ListPrinters->setEditable(false);
    printerLabel->setBuddy(ListPrinters);
    grid->addWidget(printerLabel, 0, 0);
    grid->addWidget(ListPrinters, 0, 1);
    auto *countLabel = new QLabel(QStringLiteral("Копий :"), this);
    SpinEditCount = new QSpinBox(this);
    SpinEditCount->setObjectName(QStringLiteral("SpinEditCount"));
    SpinEditCount->setRange(1, 1000);
    SpinEditCount->setValue(1);
    QFont bold = SpinEditCount->font();
    bold.setBold(true);
    SpinEditCount->setFont(bold);
    countLabel->setBuddy(SpinEditCount);
    grid->addWidget(countLabel, 1, 0);
    grid->addWidget(SpinEditCount, 1, 1);
    side->addLayout(grid);
    CheckInOnePaper = new QCheckBox(QStringLiteral("на 1 листе"), this);
    CheckInOnePaper->setObjectName(QStringLiteral("CheckInOnePaper"));
    CheckInOnePaper->setToolTip(QStringLiteral("Данная опция выдаст распечатку нескольких копий\n"
                                               "одного отчета без разрыва листа, то есть сплошным\n"
                                               "потоком, что даст возможность печати нескольких\n"
                                               "документов на листе, если они размером в 1/2 листа."));
    side->addWidget(CheckInOnePaper);
    BtnStyle = new QToolButton(this);
    BtnStyle->setObjectName(QStringLiteral("BtnStyle"));
    BtnStyle->setText(QStringLiteral("..."));
    BtnStyle->setToolTip(QStringLiteral("Настроить внешний вид \nпредварительного просмотра \nи редактора"));
    side->addWidget(BtnStyle);
    connect(BtnStyle, &QToolButton::clicked, this, [this] {
        TRepoManagerFormStyleForm f(this);
        // Any style other than fsNormal shows as inside, and OK then stores fsMDIChild. The choice
        // goes straight to the manager, so cancelling the print dialog later does not undo it.
        const bool inside = FManager && FManager->PreviewFormStyle != fsNormal;
        f.RadioInside->setChecked(inside);
        f.RadioNormal->setChecked(!inside);
        if (f.exec() == 1 && FManager)
            FManager->PreviewFormStyle = f.RadioNormal->isChecked() ? fsNormal : fsMDIChild;
    });

    auto button = [&](const char *name, const QString &text, int result) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Keeps "Печать" the default for Enter whichever button has the focus.
        b->setAutoDefault(false);
        side->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] {
            // Runs first, so that FState.Selected names the current row when the dialog ends.
            syncSelection();
            done(result);
        });
        return b;
    };
    BitBtnPrint = button("BitBtnPrint", QStringLiteral("Печать"), rmPrint);
    BitBtnPrint->setDefault(true);
    BitBtnPreview = button("BitBtnPreview", QStringLiteral("На экран"), rmPreview);
    BitBtnExport = button("BitBtnExport", QStringLiteral("Экспорт"), rmExport);
    // An export started here always asks for its target file.
    connect(BitBtnExport, &QPushButton::pressed, this, [this] {
        // Qt emits pressed before clicked, so the name is gone before the dialog ends with
        // rmExport.
        if (FManager)
            FManager->ExportFileName.clear();
    });
    BitBtnEdit = button("BitBtnEdit", QStringLiteral("Редактор"), rmEditor);
    side->addStretch();
    BitBtnNo = button("BitBtnNo", QStringLiteral("Отмена"), rmCancel);
    layout->addLayout(side);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [&](const char *name, const QString &text) {
        QAction *a = PopupMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    N1 = item("N1", QStringLiteral("На экран (предварительный просмотр)"));
    // Bold marks the item that a double click on a row runs.
    QFont defaultItem = N1->font();
    defaultItem.setBold(true);
    N1->setFont(defaultItem);
    N2 = item("N2", QStringLiteral("Печать"));
    PopupMenu->addSeparator();
    NEdit = item("NEdit", QStringLiteral("Редактировать"));
    NDelete = item("NDelete", QStringLiteral("Удалить"));
    PopupMenu->addSeparator();
    NCloneReport = item("NCloneReport", QStringLiteral("Создать копию выбранного отчета"));
    NCloneReport->setToolTip(NCloneReport->text());
    NConverterQR2FR = item("NConverterQR2FR", QStringLiteral("Конвертировать QuickReport в FastReport"));
    PopupMenu->addSeparator();
    NCreateFR = item("NCreateFR", QStringLiteral("Создать новый отчет FastReport"));
    NCreateXLS = item("NCreateXLS", QStringLiteral("Создать новый отчет Excel"));
    NCreateQR = item("NCreateQR", QStringLiteral("Создать новый отчет"));
    // FastReport is not built: its conversion and creation are not offered.
    NConverterQR2FR->setVisible(false);
    NCreateFR->setVisible(false);

    // These three go through the buttons, which record the selection and ignore click() while
    // disabled.
    connect(N1, &QAction::triggered, BitBtnPreview, &QPushButton::click);
    connect(N2, &QAction::triggered, BitBtnPrint, &QPushButton::click);
    connect(NEdit, &QAction::triggered, BitBtnEdit, &QPushButton::click);
    connect(NDelete, &QAction::triggered, this, &TzvRepoManagerForm::DeleteSelected);
    connect(NCloneReport, &QAction::triggered, this, &TzvRepoManagerForm::CloneSelected);
    // No button stands behind these four items, so they record the selection and close the dialog
    // themselves.
    connect(NConverterQR2FR, &QAction::triggered, this, [this] { syncSelection(); done(rmConvertQR2FR); });
    connect(NCreateFR, &QAction::triggered, this, [this] { syncSelection(); done(rmCreateFR); });
    connect(NCreateXLS, &QAction::triggered, this, [this] { syncSelection(); done(rmCreateXLS); });
    connect(NCreateQR, &QAction::triggered, this, [this] { syncSelection(); done(rmCreateQR); });
    connect(EditCurrentVariant, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The row under the pointer becomes current before UpdatePopup runs, since the item states
        // depend on the current row.
        if (QTreeWidgetItem *it = EditCurrentVariant->itemAt(pos))
            EditCurrentVariant->setCurrentItem(it);
        UpdatePopup();
        PopupMenu->popup(EditCurrentVariant->viewport()->mapToGlobal(pos));
    });
    // The path is N1, then BitBtnPreview, then done(rmPreview).
    connect(EditCurrentVariant, &QTreeWidget::itemDoubleClicked, this, [this] { N1->trigger(); });

    // Rights: editing actions only with the right to edit printed forms; the editor and the
    // create actions also need a layout editor.
    const bool editing = ReportEditingEnabled();
    const bool editor = editing && LayoutEditorAvailable();
    // Set once here; of these controls, UpdatePopup later changes only NCloneReport.
    BitBtnEdit->setEnabled(editor);
    NEdit->setEnabled(editor);
    NCreateQR->setEnabled(editor);
    NCreateXLS->setEnabled(false);
    NCreateFR->setEnabled(false);
    NDelete->setEnabled(editing);
    NCloneReport->setEnabled(editing);

    // Printers: the default one, then the system's.
    ListPrinters->addItem(DefaultPrinterText());
    // Without a registered catalogue the default entry stands alone. LoadState replaces this list
    // when the state brings its own printers.
    if (auto printers = GetPrinterCatalogue())
        ListPrinters->addItems(printers->PrinterNames());
    ListPrinters->setCurrentIndex(0);

    // Placement: centred, and lower by a caption height for every other open dialog of this class.
    adjustSize();
    // Counted before this form joins the list, so it does not count itself.
    const int others = int(openForms().size());
    openForms().append(this);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        QPoint p(r.center().x() - width() / 2, r.center().y() - height() / 2);
        // For a free area of 1920 x 1040 at 0, 0 and a dialog of 500 x 300, p starts at (709,
        // 369). With two others open and a caption of 24 it moves to y = 417.
        p.ry() += others * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        move(p);
    }
}

// A form left in the list after its end would push later dialogs down too far.
TzvRepoManagerForm::~TzvRepoManagerForm() { openForms().removeAll(this); }

int TzvRepoManagerForm::GetCount() const { return SpinEditCount->value(); }

// Rebuilds the tree from FState. It must follow a change to the nodes, because each row carries an
// index into them. If Selected matches no node, no row is made current here.
void TzvRepoManagerForm::fillTree()
{
    EditCurrentVariant->clear();
    QTreeWidgetItem *selected = nullptr;
    for (size_t i = 0; i < FState.Nodes.size(); ++i) {
        const TRepoVariantNode &n = FState.Nodes[i];
        auto *it = new QTreeWidgetItem(EditCurrentVariant, QStringList{n.Text});
        it->setData(0, RoleIndex, int(i));
        it->setData(0, RoleImage, n.ImageIndex);
        it->setData(0, RoleMark, n.Mark);
        it->setIcon(0, kindIcon(n.ImageIndex));
        if (n.Mark == 1) {
            QFont f = EditCurrentVariant->font();
            f.setUnderline(true);
            it->setFont(0, f);
        }
        if (int(i) == FState.Selected)
            selected = it;
    }
    if (selected) {
        EditCurrentVariant->setCurrentItem(selected);
        EditCurrentVariant->scrollToItem(selected);
    }
}

// Carries the tree's current row over to FState; -1 stands for no row. Selected does not follow
// the user through the tree by itself, so the methods that use it call this first.
void TzvRepoManagerForm::syncSelection()
{
    QTreeWidgetItem *it = EditCurrentVariant->currentItem();
    FState.Selected = it ? it->data(0, RoleIndex).toInt() : -1;
}

void TzvRepoManagerForm::LoadState(const TPrintManagerState &state)
{
    // FState comes first because fillTree reads its nodes and selection.
    FState = state;
    setWindowTitle(state.Caption);
    fillTree();
    // An empty list keeps the printers the constructor put in.
    if (!state.Printers.isEmpty()) {
        ListPrinters->clear();
        ListPrinters->addItems(state.Printers);
    }
    // With 3 printers an index of 7 becomes 2, and -1 becomes 0. The inner max keeps the upper
    // limit at 0 for an empty box, since std::clamp needs a low bound not above the high one.
    ListPrinters->setCurrentIndex(std::clamp(state.PrinterIndex, 0, std::max(0, ListPrinters->count() - 1)));
    SpinEditCount->setValue(state.Count);
    CheckInOnePaper->setChecked(state.InOnePaper);
}

void TzvRepoManagerForm::SaveState(TPrintManagerState &state) const
{
    // The cast lets this const method refresh FState.Selected. It must come before the copy below,
    // or the caller would get an old selection.
    const_cast<TzvRepoManagerForm *>(this)->syncSelection();
    state = FState;
    // From here on, the values that live in the controls replace those copied from FState.
    state.Printers.clear();
    for (int i = 0; i < ListPrinters->count(); ++i)
        state.Printers << ListPrinters->itemText(i);
    state.PrinterIndex = ListPrinters->currentIndex();
    state.Count = SpinEditCount->value();
    state.InOnePaper = CheckInOnePaper->isChecked();
}

// The state is read back on cancel too, so changes made to FState while the dialog was open reach
// the caller. Esc or the window's close button gives Rejected, which is turned into rmCancel, the
// result of "Отмена".
int TzvRepoManagerForm::ShowModal(TPrintManagerState &state)
{
    LoadState(state);
    const int r = exec();
    SaveState(state);
    return r == QDialog::Rejected ? rmCancel : r;
}

// Copying needs the edit right and a variant that is not built in. With no node selected builtIn
// is false, so the copy item follows the right alone; CloneSelected still asks the manager.
void TzvRepoManagerForm::UpdatePopup()
{
    syncSelection();
    const TRepoVariantNode *node = FState.SelectedNode();
    const bool builtIn = node && node->IsBuiltIn();
    NCloneReport->setEnabled(ReportEditingEnabled() && !builtIn);
    NConverterQR2FR->setEnabled(builtIn);
}

// The manager does the deleting on FState; the tree is redrawn only when it reports success.
void TzvRepoManagerForm::DeleteSelected()
{
    if (!FManager)
        return;
    syncSelection();
    if (FManager->DeleteVariant(FState))
        fillTree();
}

void TzvRepoManagerForm::CloneSelected()
{
    if (!FManager)
        return;
    syncSelection();
    // Asked before the dialog opens, so no name is requested for a variant that the manager will
    // not copy.
    if (!FManager->CanCopyVariant(FState))
        return;
    TSaveDialogForm dlg(this);
    // The compression box can be changed only for a node of kind rtFR.
    dlg.CheckUseCompression->setEnabled(FState.SelectedNode()->Kind() == rtFR);
    // A refused copy opens the same dialog object again for another try; a result other than 1
    // leaves without copying.
    for (;;) {
        if (dlg.exec() != 1)
            return;
        if (FManager->CopyVariant(FState, dlg.EditName->text()))
            break;
    }
    fillTree();
}

QStringList TSystemPrinterCatalogue::PrinterNames() { return QPrinterInfo::availablePrinterNames(); }

// Qt gives an empty name when the system has no default printer.
QString TSystemPrinterCatalogue::DefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

void InstallPrintManagerWindows()
{
    RegisterPrinterCatalogue(std::make_shared<TSystemPrinterCatalogue>());
    SetPrintManagerDialogFactory([](TRepoManager &owner) -> std::unique_ptr<IPrintManagerDialog> {
        // A parent that is not a widget gives null, and the form then has no parent. The returned
        // pointer owns the form, so it must be released before such a parent is destroyed.
        QWidget *parent = qobject_cast<QWidget *>(owner.parent());
        return std::make_unique<TzvRepoManagerForm>(&owner, parent);
    });
}
