#include "QRDesignForm.h"

#include "DataModule.h"
#include "DataSet.h"
#include "EditBarCodeUnit.h"
#include "EditFormUnit.h"
#include "Exceptions.h"
#include "GetNameUnit.h"
#include "LayoutFormat.h"
#include "MemDataSet.h"
#include "NewVariantUnit.h"
#include "PanelUnit.h"
#include "QRDesignView.h"
#include "QRExprBuilderUnit.h"
#include "RepoEdit.h"
#include "SaveVarConfirmUnit.h"
#include "SeeAllUnit.h"
#include "zvControls.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kDefaultVariant = QStringLiteral("- Вариант по умолчанию -");

// The lists the expression builder of the barcode dialog offers: those of the open designer.
QStringList &activeFields()
{
    static QStringList f;
    return f;
}
QStringList &activeConstants()
{
    static QStringList c;
    return c;
}

// The fields' names, or with labels their display names, in the same order.
void fieldsOf(const DataSet *ds, QStringList &out, bool labels = false)
{
    if (!ds)
        return;
    for (int i = 0; i < ds->FieldCount(); ++i)
        out << (labels ? ds->Fields(i)->DisplayLabel() : ds->Fields(i)->FieldName());
}

// Runs a command; its error is shown and the session goes on.
template <class F>
void guarded(F f)
{
    try {
        f();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        zvMessageError(e.message());
    }
}

} // namespace

TQRDesignForm::TQRDesignForm(TRepoEdit &edit, QWidget *parent)
    : QMainWindow(parent), FEdit(edit), FSession(std::make_unique<TLayoutEditSession>(*edit.ThReport()))
{
    setObjectName(QStringLiteral("QRDesignForm"));
    QString caption = edit.ReportName;
    QStringList sets;
    for (const DataSet *ds : {static_cast<const DataSet *>(edit.DataSet_), static_cast<const DataSet *>(edit.SubDataSet_)})
        if (ds)
            sets << ds->Name;
    if (!sets.isEmpty())
        caption += QStringLiteral(" :Таблица: ") + sets.join(QLatin1Char(','));
    setWindowTitle(caption);

    ThPanel = new TQREditPanelForm(*FSession);
    ThPanel->hide();
    setMenuBar(ThPanel->MainMenuEditor);
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(ThPanel->ControlBarTop11);
    ThPanel->ControlBarTop11->show();
    ScrollBox = new QScrollArea(central);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setBackgroundRole(QPalette::Dark);
    View = new TQRDesignView(*FSession);
    ScrollBox->setWidget(View);
    v->addWidget(ScrollBox, 1);
    setCentralWidget(central);

    // The status bar: 70 and 50 pixels centred, and the rest.
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i < 2) {
            StatusPanel[i]->setFixedWidth(i == 0 ? 70 : 50);
            StatusPanel[i]->setAlignment(Qt::AlignCenter);
        }
        statusBar()->addWidget(StatusPanel[i], i == 2 ? 1 : 0);
    }

    // The object pop-up menu.
    POPUPREPORT_ZV = new QMenu(this);
    POPUPREPORT_ZV->setObjectName(QStringLiteral("POPUPREPORT_ZV"));
    QAction *active = POPUPREPORT_ZV->addAction(QStringLiteral("Активен"));
    active->setObjectName(QStringLiteral("NActive"));
    active->setCheckable(true);
    POPUPREPORT_ZV->addSeparator();
    QAction *del = POPUPREPORT_ZV->addAction(QStringLiteral("Удалить"));
    del->setObjectName(QStringLiteral("NDeleteItem"));
    del->setShortcut(QKeySequence::Delete);
    addAction(del);
    connect(POPUPREPORT_ZV, &QMenu::aboutToShow, this, [this, active, del] {
        active->setChecked(FSession->ActiveChecked());
        del->setEnabled(FSession->CanDelete());
    });
    connect(active, &QAction::triggered, this, [this] { FSession->ToggleActive(); });
    connect(del, &QAction::triggered, this, [this] {
        if (FSession->CanDelete())
            FSession->OnDeleteItemClick();
    });

    FSession->OnRepaint = [this] { View->update(); };
    FSession->OnSetEditorButtons = [this] { ThPanel->SetEditorButtons(); };
    FSession->OnPopup = [this](int x, int y) { POPUPREPORT_ZV->popup(View->mapToGlobal(QPoint(x, y))); };
    connect(View, &TQRDesignView::StatusChanged, this, &TQRDesignForm::updateStatus);

    const bool fromStore = edit.IsDBFile && GetDBFilesInterface();
    ThPanel->Model().LoadFile = [fromStore](const QString &name) { return LoadLayoutFile(name, fromStore); };
    ThPanel->OnSave = [this] { SaveVariant(); };
    ThPanel->OnViewChanged = [this] { refresh(); };
    ThPanel->FieldNames = [this] { return fieldNames(); };
    ThPanel->FieldLabels = [this] { return fieldNames(true); };
    ThPanel->ConstantNames = [this] { return constantNames(); };
    ThPanel->CloseEditedForm = [this] { close(); };
    ThPanel->DeleteSavedReport = [this] { FEdit.DeleteSavedReport(true); };
    connect(ThPanel->NChangeVariantName, &QAction::triggered, this, &TQRDesignForm::RenameVariant);
    connect(ThPanel->Control<QToolButton>(QStringLiteral("BtnParam")), &QToolButton::clicked, this,
            &TQRDesignForm::ShowReportProperties);
    connect(ThPanel->Control<QToolButton>(QStringLiteral("BtnSeeAll")), &QToolButton::clicked, this,
            &TQRDesignForm::ShowObjectList);

    activeFields() = fieldNames();
    activeConstants() = constantNames();
    // A designer's first size, no larger than the screen leaves.
    QSize first(1280, 860);
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        first = first.boundedTo(screen->availableGeometry().size() - QSize(8, 40));
    resize(first);
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    ThPanel->SetEditorButtons();
    updateStatus();
}

TQRDesignForm::~TQRDesignForm()
{
    // The panel takes its control bar home, saves the toolbar layout and goes.
    delete ThPanel;
}

QStringList TQRDesignForm::fieldNames(bool labels) const
{
    QStringList out;
    fieldsOf(FEdit.DataSet_, out, labels);
    fieldsOf(FEdit.SubDataSet_, out, labels);
    if (out.isEmpty())
        fieldsOf(FEdit.Frds(), out, labels);
    return out;
}

QStringList TQRDesignForm::constantNames() const
{
    QStringList out = FEdit.Constants().Constants.keys();
    out.sort();
    return out;
}

void TQRDesignForm::refresh()
{
    View->UpdateSize();
    updateStatus();
}

void TQRDesignForm::updateStatus()
{
    const QPoint p = View->mapFromGlobal(QCursor::pos());
    FSession->UpdateStatusBar(p.x(), p.y());
    for (int i = 0; i < 3; ++i)
        StatusPanel[i]->setText(FSession->StatusPanels[i]);
}

void TQRDesignForm::SaveVariant()
{
    guarded([this] {
        TSaveVarConfirmForm confirm(this);
        confirm.BitBtnOk->setEnabled(FEdit.VariantName != kDefaultVariant);
        const int r = confirm.exec();
        if (r == 1) {
            FEdit.SaveReport();
            return;
        }
        if (r != 4)
            return;
        for (;;) {
            TNewVariantForm f(this);
            if (f.exec() != 1)
                return;
            const QString name = f.EditName->text().trimmed();
            if (name.isEmpty())
                CreateHintW(QStringLiteral("Не указано наименование отчета"));
            else if (name == kDefaultVariant)
                CreateHintW(QStringLiteral("Недопустимое имя файла.\n Смените имя файла."));
            else if (FEdit.VariantExists(name))
                CreateHintW(QStringLiteral("Файл с указанным именем уже существует!\nПоменяйте наименование"));
            else {
                FEdit.VariantName = name;
                FEdit.IsDBFile = GetDBFilesInterface() != nullptr;
                FEdit.SaveReport();
                return;
            }
        }
    });
}

void TQRDesignForm::RenameVariant()
{
    guarded([this] {
        TGetNameForm f(this);
        f.EditName->setText(FEdit.VariantName);
        if (f.exec() != 1)
            return;
        const QString name = f.EditName->text().trimmed();
        if (name.isEmpty() || name == FEdit.VariantName)
            return;
        FEdit.RenameVariant(name);
    });
}

void TQRDesignForm::ShowReportProperties()
{
    guarded([this] {
        TEditReportPropertiesForm f(this);
        f.ThRepEdit = FSession.get();
        f.OnSaved = [this] {
            ThPanel->SetEditorButtons();
            refresh();
        };
        f.OnDefault = [this] {
            ThPanel->NClearVariant->trigger();
            return ThPanel->isHidden();
        };
        f.exec();
    });
}

void TQRDesignForm::ShowObjectList()
{
    TSeeAllForm f(this);
    f.ThEditor = FSession.get();
    f.exec();
    if (!f.UserVibor)
        return;
    FSession->SelectedList.Clear();
    FSession->SelectedList.Add(f.UserVibor);
    const QPoint p = View->mapFromGlobal(QCursor::pos());
    FSession->OldX = p.x();
    FSession->OldY = p.y();
    ThPanel->SetEditorButtons();
    View->update();
}

void TQRDesignForm::closeEvent(QCloseEvent *event)
{
    if (!ThPanel->ThOnClose()) {
        event->ignore();
        return;
    }
    FEdit.IsEditing = false;
    event->accept();
    emit Closed();
}

void TQRDesignForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The tool bars laid out for a wider screen wrap onto rows of their own.
    if (ThPanel && ThPanel->ControlBarTop11->parentWidget() != ThPanel)
        FitControlBarToWidth(ThPanel->ControlBarTop11, width());
}

void TQRDesignForm::RunSession(TRepoEdit &edit)
{
    TQRDesignForm w(edit);
    edit.IsEditing = true;
    w.showMaximized();
    QEventLoop loop;
    connect(&w, &TQRDesignForm::Closed, &loop, &QEventLoop::quit);
    if (edit.IsEditing && w.isVisible())
        loop.exec();
    edit.IsEditing = false;
}

void InstallLayoutDesigner()
{
    SetLayoutDesigner(&TQRDesignForm::RunSession);
    SetBarcodeExpressionBuilder([](QWidget *parent, const QString &prompt, QString &expression) {
        return TQRExprBuilderForm::Execute(parent, prompt, expression, activeFields(), activeConstants());
    });
}
