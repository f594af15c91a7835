/*
 * Shows the marks of one invoice row in a window of its own and passes each user action on to the
 * editor object behind it. The constructor creates that object first, then the grid, labels and
 * actions on top of its dataset; Open loads a row and only then connects the grid. Changes come
 * back through OnCounters, which refreshes the counters and the save button. Closing by key,
 * button or window frame goes through closeEvent, where unsaved changes can stop it.
 * ShowMarksForInvoice is the entry point and clears away an editor of another row before it
 * creates a new one.
 */
#include "EditMarksListUnit.h"

#include "AppIniFile.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "ScannerReceiver.h"
#include "SelectionRowsHelper.h"
#include "SelectionType.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The grid's columns: field and caption.
const char *const kMarksColumns[][2] = {{"BARCODE", "Марка"},
                                        {"SGTIN", "SGTIN"},
                                        {"BOXNUMBER", "Коробка (SSCC)"},
                                        {"SENT_TYPE_TEXT", "Тип доставки"},
                                        {"IO_STATUS_TEXT", "Статус"},
                                        {"IO_STATUS_DT", "Дата/время изменения статуса"},
                                        {"OUT_INVOICE_TEXT", "Расходные накладные"}};

QAction *makeAction(QWidget *w, const char *name, const QString &text, const QKeySequence &key = QKeySequence())
{
    auto *a = new QAction(text, w);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    // The key works only while the focus is in the given widget or its children. F3 therefore
    // refreshes marks here, although the same key is bound to saving in the tool bar built by
    // AddNewSaveActions.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    w->addAction(a);
    return a;
}

} // namespace

TEditMarksListForm::TEditMarksListForm(QWidget *Owner, const TMarksEditorHost &Host) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("EditMarksListForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Список марок к данной позиции:"));
    // Rows and Marks are dereferenced here, so the host must supply both, and they have to outlive
    // the editor that works on them.
    FEditor = std::make_unique<TMarksListEditor>(Host.DM, Host.Profile, *Host.Rows, *Host.Marks);
    // An empty DocReason or CheckMode from the host does not overwrite what the editor already
    // has. InvoiceChanged is assigned as it comes, even when empty.
    if (Host.DocReason)
        FEditor->DocReason = Host.DocReason;
    if (Host.CheckMode)
        FEditor->CheckMode = Host.CheckMode;
    FEditor->InvoiceChanged = Host.InvoiceChanged;
    // counters() uses BtnSave, LabCNT and LabCNT1, which are created further down, so nothing may
    // trigger this callback before they exist.
    FEditor->OnCounters = [this] { counters(); };

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ActionRefresh = makeAction(this, "ActionRefresh", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F3));
    ActionRefresh->setToolTip(QStringLiteral("Обновить данные по статусам в таблице"));
    ActionInsert = makeAction(this, "ActionInsert", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    ActionInsert->setToolTip(QStringLiteral("Добавить позицию вручную"));
    ActionDelete = makeAction(this, "ActionDelete", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    ActionDelete->setToolTip(QStringLiteral("Удалить марку из списка"));
    for (QAction *a : {ActionRefresh, ActionInsert, ActionDelete}) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        top->addWidget(b);
    }
    BtnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    top->addWidget(BtnSave);
    top->addWidget(new QLabel(QStringLiteral("Единиц:"), this));
    LabCNT = new QLabel(this);
    LabCNT->setObjectName(QStringLiteral("LabCNT"));
    top->addWidget(LabCNT);
    top->addWidget(new QLabel(QStringLiteral("Марок:"), this));
    LabCNT1 = new QLabel(this);
    LabCNT1->setObjectName(QStringLiteral("LabCNT1"));
    top->addWidget(LabCNT1);
    top->addStretch(1);
    LabRecNo = new QLabel(this);
    LabRecNo->setObjectName(QStringLiteral("LabRecNo"));
    top->addWidget(LabRecNo);
    layout->addLayout(top);

    FSource = new DataSource(this, &FEditor->CDS);
    Grid1 = new TzvDBGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    for (const auto &c : kMarksColumns) {
        TzvColumn *col = Grid1->Columns().Add();
        col->SetFieldName(QLatin1String(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
        col->SetReadOnly(true);
        col->SetWidth(QLatin1String(c[0]) == QLatin1String("BARCODE") ? 260 : 160);
    }
    FSelection = new TSelectionRowsHelper(Grid1, 50);
    // This only registers the look of a selected row under the name SELECTED; the cell handler
    // below applies it by that name.
    Grid1->SetShowColumnProperty(QStringLiteral("SELECTED"), QString(), clNone, TColor(GetAppIniFile()->ColorSelected()),
                                 zvUnassigned);
    Grid1->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!f || !FEditor->CDS.Active() || FEditor->CDS.IsEmpty())
            return;
        if (FSelection->IsSelected(FEditor->Key()))
            Grid1->GetShowColumnProperty(QStringLiteral("SELECTED"), f, font, bg);
        // Runs after the selection colours so that the red font wins in a selected row too. Any
        // length other than 27 counts, so an SGTIN of 26 characters is red and so is an empty one.
        if (f->FieldName() == QLatin1String("SGTIN") && f->AsString().length() != 27)
            font.Color = clRed;
    };
    layout->addWidget(Grid1, 1);

    auto *lower = new QGridLayout;
    // Each logical column takes two grid columns, caption first and value next to it: col 1 puts
    // the caption into column 2 and the value into column 3. The label pointer is passed by
    // reference, so the call fills the member itself.
    auto label = [&](QLabel *&l, const char *name, const char *caption, int row, int col) {
        lower->addWidget(new QLabel(QString::fromUtf8(caption), this), row, col * 2);
        l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        lower->addWidget(l, row, col * 2 + 1);
    };
    label(LabNameGoods, "LabNameGoods", "Товар:", 0, 0);
    label(LabDoc, "LabDoc", "Документ:", 0, 1);
    label(LabBarcode, "LabBarcode", "Штрихкод:", 1, 0);
    label(LabIsMarking, "LabIsMarking", "Метка поставщика:", 1, 1);
    label(LabOurGroups, "LabOurGroups", "Наша группа:", 2, 0);
    layout->addLayout(lower);

    ActionF11Close = makeAction(this, "ActionF11Close", QString(), QKeySequence(Qt::Key_F11));
    ActionESCClose = makeAction(this, "ActionESCClose", QString(), QKeySequence(Qt::Key_Escape));
    ActionSelectSameSSCC = makeAction(this, "ActionSelectSameSSCC", QStringLiteral("Выделить все с таким же SSCC"));
    NSelOnepos = makeAction(this, "NSelOnepos", QStringLiteral("Выделить позицию"), QKeySequence(Qt::ALT | Qt::Key_S));
    NSelAllpos = makeAction(this, "NSelAllpos", QStringLiteral("Выделить все"), QKeySequence(Qt::CTRL | Qt::Key_A));
    NSelNonePos = makeAction(this, "NSelNonePos", QStringLiteral("Снять пометки с выделенных"));
    NSelInvertPos = makeAction(this, "NSelInvertPos", QStringLiteral("Инвертировать выделенные"));
    // Adding the actions to the grid as well is what fills its context menu, because the
    // ActionsContextMenu policy shows the widget's own actions.
    for (QAction *a : {ActionSelectSameSSCC, NSelOnepos, NSelAllpos, NSelNonePos, NSelInvertPos})
        Grid1->addAction(a);
    Grid1->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(ActionRefresh, &QAction::triggered, this, [this] {
        FEditor->Refresh();
        Grid1->viewport()->update();
    });
    connect(ActionInsert, &QAction::triggered, this, [this] { FEditor->ManualEntry(); });
    connect(ActionDelete, &QAction::triggered, this, [this] {
        const QStringList keys = SelectedKeys();
        // The selection is dropped only when Delete reports success; after a refusal the same rows
        // stay selected for another try.
        if (FEditor->Delete(QSet<QString>(keys.begin(), keys.end())))
            FSelection->Clear();
    });
    connect(BtnSave, &QPushButton::clicked, this, [this] { saveClick(); });
    connect(ActionF11Close, &QAction::triggered, this, &QWidget::close);
    connect(ActionESCClose, &QAction::triggered, this, &QWidget::close);
    connect(ActionSelectSameSSCC, &QAction::triggered, this, [this] {
        if (!FSelection->Enabled())
            return;
        for (const QString &k : FEditor->SameSSCCKeys())
            FSelection->SetSelected(k, true);
        Grid1->viewport()->update();
    });
    connect(NSelOnepos, &QAction::triggered, this, [this] {
        // Without a key there is no row to toggle, and the check keeps an empty key out of the
        // selection.
        if (!FEditor->Key().isEmpty())
            FSelection->InvertSelection(FEditor->Key());
        Grid1->viewport()->update();
    });
    // The helper is a local that captures just the form pointer. The three connections copy it,
    // since it is gone when the constructor returns.
    const auto all = [this](TSelectionType t) {
        FSelection->SetSelectionAll(t, QStringLiteral("SELKEY"));
        Grid1->viewport()->update();
    };
    connect(NSelAllpos, &QAction::triggered, this, [all] { all(TSelectionType::stAll); });
    connect(NSelNonePos, &QAction::triggered, this, [all] { all(TSelectionType::stNone); });
    connect(NSelInvertPos, &QAction::triggered, this, [all] { all(TSelectionType::stInvert); });
    // Shows the position and the total, for example "3 / 12".
    FEditor->CDS.AfterScroll = [this](DataSet &ds) {
        LabRecNo->setText(QString::number(ds.RecNo()) + QStringLiteral(" / ") + QString::number(ds.RecordCount()));
    };
    FScanner = new ScannerReceiver(this);
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) {
        // A scan is taken only while this window is the active one, so codes scanned for another
        // window do not end up in this row's marks.
        if (isActiveWindow())
            ScannerEvent(code);
    });
    resize(900, 420);
}

TEditMarksListForm::~TEditMarksListForm()
{
    // FEditor and its dataset are destroyed right after this body, but the grid is a child widget
    // and lives until the QWidget base is destroyed. Detaching it here keeps it from reaching a
    // dataset that is already gone.
    Grid1->SetDataSource(nullptr);
}

// Loads the row with the grid detached, so the grid does not follow the dataset while it is being
// filled. An exception from the editor leaves the grid detached and goes to the caller;
// ShowMarksForInvoice then deletes the form. The unit count is written only here, while counters()
// later renews the mark count and the colour of both.
void TEditMarksListForm::Open(const TMarksEditorRow &Row)
{
    Grid1->SetDataSource(nullptr);
    FEditor->Open(Row);
    LabCNT->setText(QString::number(FEditor->Units()));
    const TMarksEditorLabels l = FEditor->CheckLab();
    LabDoc->setText(l.LabDoc);
    LabBarcode->setText(l.LabBarcode);
    LabIsMarking->setText(l.LabIsMarking);
    LabOurGroups->setText(l.LabOurGroups);
    LabNameGoods->setText(l.LabNameGoods);
    Grid1->SetDataSource(FSource);
    counters();
}

void TEditMarksListForm::ScannerEvent(QString &ScanCode)
{
    FEditor->ScannerEvent(ScanCode);
}

QStringList TEditMarksListForm::SelectedKeys() const { return FSelection->GetSelectionIDArray(); }

void TEditMarksListForm::SetSelected(const QString &Key, bool Value) { FSelection->SetSelected(Key, Value); }

void TEditMarksListForm::counters()
{
    BtnSave->setEnabled(FEditor->IsDataChanged());
    LabCNT1->setText(QString::number(FEditor->MarksCount()));
    // An empty sheet takes the red off again once the two numbers agree.
    const QString style = FEditor->CountersDiffer() ? QStringLiteral("color: red;") : QString();
    LabCNT->setStyleSheet(style);
    LabCNT1->setStyleSheet(style);
}

void TEditMarksListForm::saveClick()
{
    // A failed save leaves the window open with its changes. After a successful one, close() still
    // passes through closeEvent and its check.
    if (FEditor->Save())
        close();
}

bool TEditMarksListForm::CheckSaveAndClose() { return FEditor->CheckSaveAndClose(); }

void TEditMarksListForm::closeEvent(QCloseEvent *event)
{
    // A refused check keeps the window open. Once a close has been accepted, FClosing stops a
    // repeated close event from asking again; the accepted close also deletes the form because of
    // WA_DeleteOnClose.
    if (!FClosing && !CheckSaveAndClose()) {
        event->ignore();
        return;
    }
    FClosing = true;
    event->accept();
}

TEditMarksListForm *ShowMarksForInvoice(QWidget *pOwnerForm, const TMarksEditorHost &Host, const TMarksEditorRow &Row)
{
    // The class name is compared exactly, so a subclass with its own Q_OBJECT name is refused. A
    // null owner gives an empty name and is refused as well, which protects the findChildren call
    // below. The exception is thrown outside the try block and reaches the caller.
    const QLatin1String cls(pOwnerForm ? pOwnerForm->metaObject()->className() : "");
    if (cls != QLatin1String("TInInvoiceForm") && cls != QLatin1String("TOutInvoiceForm"))
        throw Exception(QStringLiteral("pOwnerForm должен быть накладной (процедура ShowMarksForInvoice)"));
    // findChildren returns a separate list, so the loop can detach editors from the owner while it
    // runs.
    for (TEditMarksListForm *old : pOwnerForm->findChildren<TEditMarksListForm *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old->IDPrimary() == Row.IDPrimary) {
            old->show();
            old->raise();
            old->activateWindow();
            return old;
        }
        if (old->Editor().IsDataChanged() && !old->CheckSaveAndClose())
            return nullptr;
        // The flag is cleared before close() because closeEvent runs CheckSaveAndClose once more,
        // and the decision has already been made here.
        old->Editor().SetIsDataChanged(false);
        old->close();
        // The deletion is deferred, so the old editor is taken from its owner at once; otherwise
        // the next call could still find it among the children.
        old->setParent(nullptr);
        old->deleteLater();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *form = new TEditMarksListForm(pOwnerForm, Host);
    try {
        form->Open(Row);
    } catch (const Exception &e) {
        // Override cursors are stacked, so the one set above has to be removed on this path as
        // well as on the successful one. The form has not been shown yet and is simply deleted
        // before the message appears.
        QApplication::restoreOverrideCursor();
        delete form;
        CreateHintE(e.message());
        return nullptr;
    }
    QApplication::restoreOverrideCursor();
    form->show();
    return form;
}
