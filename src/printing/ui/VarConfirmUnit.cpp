/*
 * Asks which report variant to use, on which printer and in how many copies, and returns the
 * chosen action as a modal result. VarConfirmDialog is the adapter the layout editor gets: its
 * ShowModal builds a form, copies the TVarConfirmState in with LoadState, runs it and copies the
 * controls back with SaveState. The enabled menu items and the double click go through the push
 * buttons, so each action has one path to done(). Open forms share a list that places a new dialog
 * below the earlier ones.
 */
#include "VarConfirmUnit.h"

#include "VarFormStyleUnit.h"


#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Forms enter this list in the constructor and leave it in the destructor, so its first entry is
// the oldest one alive. The list does not own them.
QList<TVarConfirmForm *> &openVarForms()
{
    static QList<TVarConfirmForm *> forms;
    return forms;
}

class VarConfirmDialog : public IVarConfirmDialog
{
public:
    int ShowModal(TRepoEdit &edit, TVarConfirmState &state) override
    {
        TVarConfirmForm f(&edit);
        f.LoadState(state);
        const int r = f.exec();
        // Result 2 leaves the caller's state as it was; print, preview and edit bring the chosen
        // variant, printer and copies back.
        if (r != 2)
            f.SaveState(state);
        return r;
    }
};

} // namespace

// The style reads the window type from the option: Qt::Tool asks it for the height of a small
// caption instead of a normal one.
int SmallCaptionHeight(const QWidget *w)
{
    QStyleOptionTitleBar opt;
    opt.titleBarFlags = Qt::Tool;
    return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, w);
}

TVarConfirmForm::TVarConfirmForm(TRepoEdit *edit, QWidget *parent) : QDialog(parent), FEdit(edit)
{
    setObjectName(QStringLiteral("VarConfirmForm"));
    setWindowTitle(QStringLiteral("  Диспетчер печати"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);

    auto *layout = new QHBoxLayout(this);
    EditCurrentVariant = new QTreeWidget(this);
    EditCurrentVariant->setObjectName(QStringLiteral("EditCurrentVariant"));
    EditCurrentVariant->setHeaderHidden(true);
    EditCurrentVariant->setRootIsDecorated(false);
    EditCurrentVariant->setContextMenuPolicy(Qt::CustomContextMenu);
    EditCurrentVariant->setMinimumSize(240, 200);
    layout->addWidget(EditCurrentVariant, 1);

    auto *side = new QVBoxLayout;
    auto *grid = new QGridLayout;
    ListPrinters = new QComboBox(this);
    ListPrinters->setObjectName(QStringLiteral("ListPrinters"));
    grid->addWidget(new QLabel(QStringLiteral("Принтер:"), this), 0, 0);
    grid->addWidget(ListPrinters, 0, 1);
    SpinEditCount = new QSpinBox(this);
    SpinEditCount->setObjectName(QStringLiteral("SpinEditCount"));
    // The spin box clamps what LoadState sets: a count of 0 shows as 1, and 5000 as 1000.
    SpinEditCount->setRange(1, 1000);
    SpinEditCount->setValue(1);
    grid->addWidget(new QLabel(QStringLiteral("Копий :"), this), 1, 0);
    grid->addWidget(SpinEditCount, 1, 1);
    side->addLayout(grid);
    auto *row = new QHBoxLayout;
    CheckInOnePaper = new QCheckBox(QStringLiteral("на 1 листе"), this);
    CheckInOnePaper->setObjectName(QStringLiteral("CheckInOnePaper"));
    CheckInOnePaper->setToolTip(QStringLiteral("Данная опция выдаст распечатку нескольких копий\n"
                                               "одного отчета без разрыва листа, то есть сплошным\n"
                                               "потоком, что даст возможность печати нескольких\n"
                                               "документов на листе, если они размером в 1/2 листа."));
    BtnStyle = new QToolButton(this);
    BtnStyle->setObjectName(QStringLiteral("BtnStyle"));
    BtnStyle->setText(QStringLiteral("..."));
    BtnStyle->setToolTip(QStringLiteral("Настроить внешний вид \nпредварительного просмотра \nи редактора"));
    row->addWidget(CheckInOnePaper);
    row->addWidget(BtnStyle);
    side->addLayout(row);
    auto button = [&](const char *name, const QString &text, int result) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so the focused one would take over Enter.
        // With this off, "Печать" stays the default button.
        b->setAutoDefault(false);
        side->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    BitBtnPrint = button("BitBtnPrint", QStringLiteral("Печать"), 1);
    BitBtnPrint->setDefault(true);
    BitBtnPreview = button("BitBtnPreview", QStringLiteral("На экран"), 6);
    BitBtnEdit = button("BitBtnEdit", QStringLiteral("Редактор"), 4);
    BitBtnNo = button("BitBtnNo", QStringLiteral("Отмена"), 2);
    side->addStretch();
    layout->addLayout(side);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // click() does nothing on a disabled button, so the menu and the double click cannot start an
    // action whose button is switched off.
    N1 = PopupMenu->addAction(QStringLiteral("На экран (предварительный просмотр)"), BitBtnPreview, &QPushButton::click);
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu->setDefaultAction(N1);
    N2 = PopupMenu->addAction(QStringLiteral("Печать"), BitBtnPrint, &QPushButton::click);
    N2->setObjectName(QStringLiteral("N2"));
    NEdit = PopupMenu->addAction(QStringLiteral("Редактировать"), BitBtnEdit, &QPushButton::click);
    NEdit->setObjectName(QStringLiteral("NEdit"));
    // Variants are deleted in the print manager's dialog; here the entry stays disabled.
    NDelete = PopupMenu->addAction(QStringLiteral("Удалить"));
    NDelete->setObjectName(QStringLiteral("NDelete"));
    NDelete->setEnabled(false);
    NCreateQR = PopupMenu->addAction(QStringLiteral("Создать новый отчет QR"));
    NCreateQR->setObjectName(QStringLiteral("NCreateQR"));
    NCreateQR->setEnabled(false);
    connect(EditCurrentVariant, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // A right click on a row selects it first, so the menu acts on that row; on empty space
        // the current row stays.
        if (QTreeWidgetItem *it = EditCurrentVariant->itemAt(p))
            EditCurrentVariant->setCurrentItem(it);
        PopupMenu->popup(EditCurrentVariant->viewport()->mapToGlobal(p));
    });
    connect(EditCurrentVariant, &QTreeWidget::itemDoubleClicked, BitBtnPreview, &QPushButton::click);
    connect(BtnStyle, &QToolButton::clicked, this, [this] { EditVarFormStyle(this); });

    // Starting values; LoadState replaces them with state.EditEnabled.
    BitBtnEdit->setEnabled(LayoutEditingEnabled);
    NEdit->setEnabled(LayoutEditingEnabled);

    // Stacked dialogs of several windows stay visible: one small caption lower per open one.
    const int others = int(openVarForms().size());
    // Added after the count was taken, so others leaves this form out.
    openVarForms().append(this);
    adjustSize();
    if (others > 0) {
        QPoint p = pos();
        if (QWidget *first = openVarForms().first())
            p = first->pos();
        // With two dialogs already open, the first at y = 100, and a caption of 20, the third goes
        // to y = 140.
        p.ry() += others * SmallCaptionHeight(this);
        move(p);
    }
}

// Without the removal a later form would read the position of a destroyed one.
TVarConfirmForm::~TVarConfirmForm() { openVarForms().removeAll(this); }

int TVarConfirmForm::GetCount() const { return SpinEditCount->value(); }

void TVarConfirmForm::LoadState(const TVarConfirmState &state)
{
    EditCurrentVariant->clear();
    for (const QString &v : state.Variants)
        new QTreeWidgetItem(EditCurrentVariant, QStringList{v});
    // A negative Selected falls back to the first row; an index past the end gives no item, and
    // then no row is made current here.
    if (QTreeWidgetItem *it = EditCurrentVariant->topLevelItem(std::max(0, state.Selected)))
        EditCurrentVariant->setCurrentItem(it);
    ListPrinters->clear();
    ListPrinters->addItems(state.Printers);
    // findText gives -1 for an unknown printer, which becomes 0, the first in the list.
    ListPrinters->setCurrentIndex(std::max(0, ListPrinters->findText(state.Printer)));
    SpinEditCount->setValue(state.Count);
    CheckInOnePaper->setChecked(state.InOnePaper);
    BitBtnEdit->setEnabled(state.EditEnabled);
    NEdit->setEnabled(state.EditEnabled);
}

// The printer list and EditEnabled are not written back, because the dialog does not change them.
void TVarConfirmForm::SaveState(TVarConfirmState &state) const
{
    state.Variants.clear();
    for (int i = 0; i < EditCurrentVariant->topLevelItemCount(); ++i)
        state.Variants << EditCurrentVariant->topLevelItem(i)->text(0);
    QTreeWidgetItem *cur = EditCurrentVariant->currentItem();
    // Having no current row is stored as 0, not as -1.
    state.Selected = cur ? EditCurrentVariant->indexOfTopLevelItem(cur) : 0;
    state.Printer = ListPrinters->currentText();
    state.Count = SpinEditCount->value();
    state.InOnePaper = CheckInOnePaper->isChecked();
}

void InstallVarConfirmDialog()
{
    // Each call of the factory makes a new adapter; the form itself lives only inside ShowModal.
    SetVarConfirmDialogFactory([] { return std::make_unique<VarConfirmDialog>(); });
}
