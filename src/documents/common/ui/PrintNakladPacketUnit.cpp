/*
 * Lets the user put together a packet of print forms for an invoice, each row holding a document
 * kind, a print variant and a number of copies, and then print or preview it. PrintPacketCommand
 * checks the right, opens the editor, preselects a saved packet and hands the final rows to the
 * caller's Print. The editor keeps its rows in the grid and reaches the stored packets through
 * TPrintPackets, so edits are stored only by SaveVariant, while printing takes the grid as it
 * stands. FLoading keeps signal handlers quiet while code fills the widgets.
 */
#include "PrintNakladPacketUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DataModule.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "IniFile.h"
#include "RepoManager.h"
#include "ReportTypes.h"
#include "StringList.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString PacketSection = QStringLiteral("PrintPacket");
// Column numbers of the grid; the header labels in the constructor follow the same order.
enum { colKind = 0, colVariant = 1, colCopies = 2 };
// The item under the kind box carries the row's document type and its database ID. Rows() reads
// them from there and not from the box.
const int RoleDocType = Qt::UserRole, RoleID = Qt::UserRole + 1;

// Throws when there is no data module. The editor's constructor turns that into a hint; the other
// callers let it pass on.
fb::Database *packetDB()
{
    TDM *dm = DM();
    if (!dm)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return dm->GetDB();
}

// Names without their folder.
QString bareName(const QString &s)
{
    // Either separator may come last: "dir\sub/name" gives "name", and a text without a separator
    // is returned whole.
    const int at = std::max(s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char('/')));
    return at >= 0 ? s.mid(at + 1) : s;
}

} // namespace

// ---- the variant picker --------------------------------------------------------------

TGetRepoVarNameForm::TGetRepoVarNameForm(const QStringList &Variants, const QString &Current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetRepoVarNameForm"));
    setWindowTitle(QStringLiteral("Выберите отчет"));
    auto *l = new QVBoxLayout(this);
    ListVariants = new QListWidget(this);
    ListVariants->setObjectName(QStringLiteral("ListVariants"));
    ListVariants->addItems(Variants);
    // The current variant is empty for a new row and may also be absent from the list; then no row
    // is preselected here.
    const int at = int(Variants.indexOf(Current));
    if (at >= 0)
        ListVariants->setCurrentRow(at);
    l->addWidget(ListVariants);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *choose = buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
    choose->setObjectName(QStringLiteral("BtnChoose"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    // The button and the double click both go through Choose, so neither can close the dialog
    // without a choice.
    connect(buttons, &QDialogButtonBox::accepted, this, &TGetRepoVarNameForm::Choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ListVariants, &QListWidget::itemDoubleClicked, this, &TGetRepoVarNameForm::Choose);
    l->addWidget(buttons);
}

QString TGetRepoVarNameForm::Selected() const
{
    const QListWidgetItem *i = ListVariants->currentItem();
    // A list can have a current item that is not selected, so both are tested; otherwise a row
    // that merely has the focus would count as chosen.
    return i && i->isSelected() ? i->text() : QString();
}

void TGetRepoVarNameForm::Choose()
{
    if (Selected().isEmpty()) {
        CreateHintW(QStringLiteral("Необходимо выбрать вариант из списка"));
        return;
    }
    accept();
}

// ---- the save choice -----------------------------------------------------------------

TGetSaveInvPrintVariantsForm::TGetSaveInvPrintVariantsForm(bool HasSelected, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetSaveInvPrintVariantsForm"));
    setWindowTitle(QStringLiteral("Сохранение варианта"));
    auto *l = new QVBoxLayout(this);
    RadioHere = new QRadioButton(QStringLiteral("Сохранить здесь"), this);
    RadioHere->setObjectName(QStringLiteral("RadioHere"));
    // Saving in place needs a selected packet. Without one this choice is disabled and "new" is
    // checked instead.
    RadioHere->setEnabled(HasSelected);
    RadioNew = new QRadioButton(QStringLiteral("Создать новый вариант с именем:"), this);
    RadioNew->setObjectName(QStringLiteral("RadioNew"));
    (HasSelected ? RadioHere : RadioNew)->setChecked(true);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(250);
    // Typing a name switches the choice to "new", since that is where a name is required. Emptying
    // the field does not switch it back.
    connect(EditName, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!t.isEmpty())
            RadioNew->setChecked(true);
    });
    l->addWidget(RadioHere);
    l->addWidget(RadioNew);
    l->addWidget(EditName);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

// ---- the packet editor ---------------------------------------------------------------

TPrintNakladPacketForm::TPrintNakladPacketForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintNakladPacketForm"));
    setWindowTitle(QStringLiteral("Пакетная печать документов"));
    resize(640, 400);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Вариант печати:"), this));
    EditType = new QComboBox(this);
    EditType->setObjectName(QStringLiteral("EditType"));
    EditType->setMinimumWidth(220);
    top->addWidget(EditType, 1);
    BtnFixed = new QPushButton(QStringLiteral("Закреплено за данным контрагентом"), this);
    BtnFixed->setObjectName(QStringLiteral("BtnFixed"));
    BtnFixed->setCheckable(true);
    top->addWidget(BtnFixed);
    l->addLayout(top);

    Grid = new QTableWidget(0, 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Тип документа"), QStringLiteral("Вариант печати"), QStringLiteral("Копий")});
    Grid->horizontalHeader()->setSectionResizeMode(colKind, QHeaderView::Stretch);
    Grid->horizontalHeader()->setSectionResizeMode(colVariant, QHeaderView::Stretch);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    l->addWidget(Grid, 1);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col == colVariant)
            ChooseVariant(row);
    });
    // Brings a typed number of copies into a clean form: "abc" cannot be read as a number and
    // becomes 0. SetRowCopies writes to the same cell, which emits this signal again, so FLoading
    // is what stops the recursion.
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (!FLoading && i->column() == colCopies)
            SetRowCopies(i->row(), i->text().toInt());
    });

    auto *rowsBar = new QHBoxLayout;
    auto button = [&](QPushButton *&b, const char *name, const QString &text, QHBoxLayout *at) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        at->addWidget(b);
    };
    button(BtnAddRow, "BtnAddRow", QStringLiteral("Добавить строку"), rowsBar);
    button(BtnDelRow, "BtnDelRow", QStringLiteral("Удалить строку"), rowsBar);
    rowsBar->addStretch();
    button(BtnSave, "BtnSave", QStringLiteral("Сохранить вариант печати"), rowsBar);
    button(BtnDelete, "BtnDelete", QStringLiteral("Удалить настройку"), rowsBar);
    l->addLayout(rowsBar);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Принтер:"), this));
    EditPrinter = new QComboBox(this);
    EditPrinter->setObjectName(QStringLiteral("EditPrinter"));
    EditPrinter->setMinimumWidth(200);
    bottom->addWidget(EditPrinter, 1);
    button(BtnPrint, "BtnPrint", QStringLiteral("Печать"), bottom);
    button(BtnPreview, "BtnPreview", QStringLiteral("На экран"), bottom);
    button(BtnCancel, "BtnCancel", QStringLiteral("Отмена"), bottom);
    l->addLayout(bottom);

    connect(BtnAddRow, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(BtnDelRow, &QPushButton::clicked, this, [this] { DeleteRow(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveVariant(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { DeleteVariant(); });
    // clicked comes only from a real press, not from setChecked. showFixed can therefore move the
    // button without starting a confirmation.
    connect(BtnFixed, &QPushButton::clicked, this, [this](bool down) { SetFixed(down); });
    // Print and preview close the dialog with codes of their own, so the caller can tell them
    // apart; both pass through the done override below.
    connect(BtnPrint, &QPushButton::clicked, this, [this] { done(mrPrint); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { done(mrPreview); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Choosing another packet replaces the grid rows with the stored ones, including rows that
    // were edited but not saved.
    connect(EditType, &QComboBox::currentIndexChanged, this, [this] { loadRows(); });

    try {
        // Entry 0 is the text for the default printer, and it stays chosen when no printer name
        // has been stored.
        EditPrinter->addItem(DefaultPrinterText());
        EditPrinter->addItems(QPrinterInfo::availablePrinterNames());
        EditPrinter->setCurrentIndex(0);
        IniFile ini(ReportsIniFileName());
        const QString stored = ini.ReadString(PacketSection, QStringLiteral("PrinterName"), QString());
        if (!stored.isEmpty())
            EditPrinter->setCurrentIndex(EditPrinter->findText(stored));
        // Starts with type 0, the incoming invoices. It sits inside the try block so that a
        // missing database connection gives a hint and the window can still open.
        SetInvType(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии настроек пакетной печати"));
    }
}

TPrintNakladPacketForm::~TPrintNakladPacketForm() = default;

// Print and preview remember the chosen printer; the other ways of closing do not. A failed write
// is shown as a hint and does not keep the dialog open.
void TPrintNakladPacketForm::done(int r)
{
    if (r == mrPrint || r == mrPreview) {
        try {
            IniFile ini(ReportsIniFileName());
            ini.WriteString(PacketSection, QStringLiteral("PrinterName"), EditPrinter->currentText());
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при закрытии настроек пакетной печати"));
        }
    }
    QDialog::done(r);
}

// Only saving, deleting and binding are locked. Rows can still be changed for the current
// printing.
void TPrintNakladPacketForm::SetCanEdit(bool Value)
{
    for (QPushButton *b : {BtnSave, BtnDelete, BtnFixed})
        b->setEnabled(Value);
}

QString TPrintNakladPacketForm::PrinterName() const { return EditPrinter->currentText(); }

void TPrintNakladPacketForm::SetInvType(int Value)
{
    TWaitCursor wait;
    FInvType = Value;
    // 0 stands for "no packet", so a change of type drops the previous choice.
    reloadList(0);
}

// Refills the packet box and selects the given ID. FLoading must be up meanwhile, because
// clearing, filling and selecting each may report an index change and load rows. It must be down
// again before loadRows, which returns at once while it is set.
void TPrintNakladPacketForm::reloadList(qint64 select)
{
    FLoading = true;
    EditType->clear();
    for (const auto &[id, name] : TPrintPackets(packetDB()).List(FInvType))
        EditType->addItem(name, QVariant(id));
    // The first item added to an empty box selects itself, so the choice is always set here; an ID
    // that is not in the list gives -1 and clears it.
    EditType->setCurrentIndex(EditType->findData(QVariant(select)));
    FLoading = false;
    loadRows();
}

// 0 means that no packet is chosen; the rest of the editor relies on this.
qint64 TPrintNakladPacketForm::CurrID() const { return EditType->currentIndex() >= 0 ? EditType->currentData().toLongLong() : 0; }

// An ID that is not in the list leaves the choice as it is. Selecting the index that is already
// current emits no signal, so the rows are reloaded directly; otherwise the index change does it.
// Either way unsaved edits in the grid are lost.
void TPrintNakladPacketForm::SetCurrID(qint64 Value)
{
    const int at = EditType->findData(QVariant(Value));
    if (at < 0)
        return;
    if (at == EditType->currentIndex())
        loadRows();
    else
        EditType->setCurrentIndex(at);
}

qint64 TPrintNakladPacketForm::GetDefaultIDForCurrOrg() const { return TPrintPackets(packetDB()).DefaultForOrg(FInvType, FCurrOrg); }

// Selects the packet bound to this contractor. The button is refreshed separately, because the
// contractor has changed even when the packet has not and no rows were loaded.
void TPrintNakladPacketForm::SetCurrOrg(qint64 Value)
{
    FCurrOrg = Value;
    SetCurrID(GetDefaultIDForCurrOrg());
    showFixed();
}

void TPrintNakladPacketForm::showFixed()
{
    const qint64 id = CurrID();
    // Down only when the chosen packet is the one bound to the current contractor. The two cheap
    // tests come first and spare the database query when either side is missing.
    BtnFixed->setChecked(id != 0 && FCurrOrg != 0 && GetDefaultIDForCurrOrg() == id);
}

void TPrintNakladPacketForm::setRow(int row, qint64 id, int docType, const QString &varName, int copies)
{
    // The old value is restored instead of plain false: loadRows calls this with the flag already
    // up, and lowering it after the first row would let signals through for the rest.
    const bool was = FLoading;
    FLoading = true;
    // An existing kind box is reused, so its signal is connected just once.
    auto *kind = qobject_cast<QComboBox *>(Grid->cellWidget(row, colKind));
    if (!kind) {
        kind = new QComboBox(Grid);
        kind->setObjectName(QStringLiteral("EditKind%1").arg(row));
        kind->setEditable(true);
        kind->addItems(PacketDocTypeNames());
        Grid->setCellWidget(row, colKind, kind);
        connect(kind, &QComboBox::currentTextChanged, this, [this, kind](const QString &text) {
            if (FLoading)
                return;
            // The row is looked up by the box at the time of the change, because removing rows
            // shifts the numbers. After row 0 is deleted, the box made for row 2 sits in row 1.
            for (int r = 0; r < Grid->rowCount(); ++r)
                if (Grid->cellWidget(r, colKind) == kind)
                    SetRowKindName(r, text);
        });
    }
    // Document types count from 1 and box entries from 0, so type 3 selects entry 2. A type
    // outside the known names selects nothing, and the edit text is cleared as well.
    kind->setCurrentIndex(docType >= 1 && docType <= PacketDocTypeNames().size() ? docType - 1 : -1);
    if (docType < 1 || docType > PacketDocTypeNames().size())
        kind->setEditText(QString());
    auto *k = new QTableWidgetItem;
    k->setData(RoleDocType, docType);
    k->setData(RoleID, QVariant(id));
    Grid->setItem(row, colKind, k);
    auto *v = new QTableWidgetItem(varName);
    // The variant can't be typed, so a double click on it is free to open the picker.
    v->setFlags(v->flags() & ~Qt::ItemIsEditable);
    Grid->setItem(row, colVariant, v);
    Grid->setItem(row, colCopies, new QTableWidgetItem(QString::number(copies)));
    FLoading = was;
}

// Fills the grid from the stored packet and leaves it empty when none is chosen. The old rows are
// removed first, so their kind boxes go too and new ones are made. The bound button is refreshed
// last, as it depends on the chosen packet.
void TPrintNakladPacketForm::loadRows()
{
    if (FLoading)
        return;
    TWaitCursor wait;
    FLoading = true;
    Grid->setUpdatesEnabled(false);
    Grid->setRowCount(0);
    if (const qint64 id = CurrID()) {
        const QList<TPacketRow> rows = TPrintPackets(packetDB()).Rows(id);
        Grid->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i)
            setRow(i, rows[i].ID, rows[i].DocType, rows[i].VarName, rows[i].Copies);
    }
    Grid->setUpdatesEnabled(true);
    FLoading = false;
    showFixed();
}

// Returns what the grid holds now, unsaved edits included. Rows that were added by hand carry the
// ID 0.
QList<TPacketRow> TPrintNakladPacketForm::Rows() const
{
    QList<TPacketRow> out;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const QTableWidgetItem *k = Grid->item(r, colKind);
        out.append({k->data(RoleID).toLongLong(), k->data(RoleDocType).toInt(), Grid->item(r, colVariant)->text(),
                    Grid->item(r, colCopies)->text().toInt()});
    }
    return out;
}

void TPrintNakladPacketForm::AddRow(int DocType, const QString &VarName, int Copies)
{
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    // The row must already exist, since setRow only fills cells. ID 0 marks it as not stored yet.
    setRow(row, 0, DocType, VarName, Copies);
    Grid->setCurrentCell(row, colKind);
}

void TPrintNakladPacketForm::DeleteRow()
{
    const int row = Grid->currentRow();
    if (row >= 0 && row < Grid->rowCount())
        Grid->removeRow(row);
}

// The kind box is editable, so this may run at each keystroke. While the text resolves to the same
// type, nothing is touched. A new type clears the variant, which belongs to the old kind, and sets
// the copies to 0.
void TPrintNakladPacketForm::SetRowKindName(int Row, const QString &Name)
{
    if (FLoading || Row < 0 || Row >= Grid->rowCount())
        return;
    const int kind = PacketDocTypeByName(Name);
    QTableWidgetItem *k = Grid->item(Row, colKind);
    if (k->data(RoleDocType).toInt() == kind)
        return;
    FLoading = true;
    k->setData(RoleDocType, kind);
    Grid->item(Row, colVariant)->setText(QString());
    Grid->item(Row, colCopies)->setText(QStringLiteral("0"));
    FLoading = false;
}

// Writes the number with FLoading raised, so that the cell's change signal does not come back
// here.
void TPrintNakladPacketForm::SetRowCopies(int Row, int Copies)
{
    if (Row < 0 || Row >= Grid->rowCount())
        return;
    const bool was = FLoading;
    FLoading = true;
    Grid->item(Row, colCopies)->setText(QString::number(Copies));
    FLoading = was;
}

// Collects the variant files for one document kind from two places, the database store and the
// report folder on disk, and lets PacketVariantList turn the names into the entries to offer. The
// store part is skipped when there is no store.
QStringList TPrintNakladPacketForm::VariantEntries(int DocType, TInvoiceKind Kind)
{
    const QStringList masks = PacketVariantMasks(DocType, Kind);
    QStringList files;
    if (auto store = GetDBFilesInterface()) {
        QStringList stored;
        // The store is asked once per mask, while the disk search below takes all masks in one
        // text joined by semicolons.
        for (const QString &m : masks) {
            StringList found;
            store->DBFileList(RepoEditStorePrefix() + m, found);
            for (int i = 0; i < found.Count(); ++i)
                stored << bareName(found[i]);
        }
        // Sorted after all masks are done, so the store names form one ordered block ahead of the
        // disk names.
        stored.sort();
        files << stored;
    }
    StringList disk;
    GetFileList(GetRepoEditDir(), &disk, masks.join(QLatin1Char(';')), false, false);
    for (int i = 0; i < disk.Count(); ++i)
        files << disk[i];
    return PacketVariantList(DocType, Kind, files);
}

void TPrintNakladPacketForm::ChooseVariant(int Row)
{
    if (Row < 0 || Row >= Grid->rowCount())
        return;
    const int kind = Grid->item(Row, colKind)->data(RoleDocType).toInt();
    // The file masks depend on the kind, so a row without a valid one has no variants to offer.
    if (kind < 1 || kind > PacketDocTypeNames().size()) {
        CreateHintI(QStringLiteral("Укажите правильный тип печатной формы документа"));
        return;
    }
    const TInvoiceKind inv = FInvType == 1 ? TInvoiceKind::Outgoing : TInvoiceKind::Incoming;
    TGetRepoVarNameForm d(VariantEntries(kind, inv), Grid->item(Row, colVariant)->text(), this);
    // A cancelled picker leaves the variant as it was.
    if (runDialog(d) == QDialog::Accepted && !d.Selected().isEmpty())
        Grid->item(Row, colVariant)->setText(d.Selected());
}

void TPrintNakladPacketForm::SaveVariant()
{
    const QList<TPacketRow> rows = Rows();
    if (rows.isEmpty()) {
        CreateHintW(QStringLiteral("Таблица печатных форм пуста, сохранять нечего!"));
        return;
    }
    const qint64 selected = CurrID();
    TGetSaveInvPrintVariantsForm d(selected != 0, this);
    TPrintPackets packets(packetDB());
    // The same dialog object is shown again after a warning, so the name typed so far is kept. The
    // loop ends on cancel or after a successful save.
    for (;;) {
        if (runDialog(d) != QDialog::Accepted)
            return;
        const bool here = d.RadioHere->isChecked() && selected != 0;
        if (!here && d.EditName->text().trimmed().isEmpty()) {
            CreateHintW(QStringLiteral("Необходимо указать имя варианта"));
            continue;
        }
        // The packet may have been deleted in the database since the list was filled; the user can
        // then go on and save under a new name.
        if (here && !packets.Exists(selected)) {
            CreateHintW(QStringLiteral("Не найден данный вариант в базе"));
            continue;
        }
        // ID 0 asks for a new packet, whose name is already known to be non-empty. For an existing
        // packet the name field may be empty and is passed as typed.
        const qint64 id = packets.Save(here ? selected : 0, FInvType, here ? d.EditName->text() : d.EditName->text().trimmed(), rows);
        // Reading the packet back gives the grid the stored rows with their database IDs.
        reloadList(id);
        return;
    }
}

void TPrintNakladPacketForm::DeleteVariant()
{
    const qint64 id = CurrID();
    if (id == 0) {
        CreateHintI(QStringLiteral("Не выбран вариант, который нужно удалять"));
        return;
    }
    TPrintPackets packets(packetDB());
    const int links = packets.BindingsCount(id);
    // Asks only when contractors are bound to the packet; a packet without bindings is deleted at
    // once. The answer 1 means yes.
    if (links > 0
        && GetConfirm(QStringLiteral("Данный вариант связан c поставщиками, количество связей: ") + QString::number(links)
                      + QStringLiteral("\rПродолжить?"))
               != 1)
        return;
    packets.Delete(id);
    reloadList(0);
}

void TPrintNakladPacketForm::SetFixed(bool Down)
{
    const qint64 id = CurrID();
    // A checkable button has already changed its state when the click arrives, so each refusal
    // below has to put it back.
    auto back = [this, Down] { BtnFixed->setChecked(!Down); };
    if (id == 0) {
        CreateHintI(QStringLiteral("Не выбран вариант, который нужно прикреплять к данному контрагенту"));
        back();
        return;
    }
    if (FCurrOrg == 0) {
        CreateHintI(QStringLiteral("Не выбран контрагент"));
        back();
        return;
    }
    TPrintPackets packets(packetDB());
    if (Down) {
        if (GetConfirm(QStringLiteral("Прикрепить данный вариант к текущему контрагенту?")) != 1) {
            back();
            return;
        }
        packets.Bind(id, FCurrOrg, FInvType);
    } else {
        if (GetConfirm(QStringLiteral("Открепить данный вариант от текущего контрагента?")) != 1) {
            back();
            return;
        }
        // The binding is removed by contractor and invoice type; the packet ID is not part of it.
        packets.Unbind(FCurrOrg, FInvType);
    }
    BtnFixed->setChecked(Down);
}

// ---- the packet command of a window --------------------------------------------------

void PrintPacketCommand(const TPacketCommand &C, const std::function<int(TPrintNakladPacketForm &)> &Exec)
{
    const bool in = C.Kind == TInvoiceKind::Incoming;
    const QString right = in ? QStringLiteral("OPER:IN_INVOICES:PRINT:PRINTPACKET") : QStringLiteral("OPER:OUT_INVOICES:PRINT:PRINTPACKET");
    if (!UserProgram()->CheckPolicy(right)) {
        CreateHintE(QStringLiteral("Запрещена пакетная печать данному пользователю"));
        return;
    }
    TPrintNakladPacketForm d(C.Window);
    // The right to edit packets has the key of the printing right with ":EDIT" added. Without it
    // the user can still choose and print a packet.
    d.SetCanEdit(UserProgram()->CheckPolicy(right + QStringLiteral(":EDIT")));
    const int type = in ? 0 : 1;
    d.SetInvType(type);
    // The packet is looked for in a fixed order: the second party's, then the main contractor's,
    // then the one last used in this window. Each later step runs only while nothing is chosen.
    // The contractor set last stays current, so the bind button acts on it.
    if (C.SecondOrg != 0)
        d.SetCurrOrg(C.SecondOrg);
    if (d.CurrID() == 0)
        d.SetCurrOrg(C.Org);
    // Gives "lastpacketid0" for incoming and "lastpacketid1" for outgoing invoices, kept per
    // window class, so the two kinds do not overwrite each other.
    const QString key = QStringLiteral("lastpacketid") + QString::number(type);
    TAppIniFile &ini = *GetAppIniFile();
    if (d.CurrID() == 0)
        d.SetCurrID(ini.ReadString(C.WindowClass, key, QStringLiteral("0")).toLongLong());
    // A caller may pass its own way of running the dialog; it has to return the dialog's result
    // code.
    const int result = Exec ? Exec(d) : d.exec();
    if (result != TPrintNakladPacketForm::mrPrint && result != TPrintNakladPacketForm::mrPreview)
        return;
    const QList<TPacketRow> rows = d.Rows();
    if (rows.isEmpty()) {
        CreateHintW(QStringLiteral("Набор печатных форм пуст!"));
        return;
    }
    const qint64 id = d.CurrID();
    // A packet that is bound to the current contractor is not remembered: the binding finds it
    // again next time, and storing it would replace the general choice used for contractors
    // without one.
    if (id != 0 && (d.CurrOrg() == 0 || !d.BtnFixed->isChecked()))
        ini.WriteString(C.WindowClass, key, QString::number(id));
    // The ID may be 0 here, when the rows were entered by hand and no packet was chosen.
    C.Print(id, rows, d.PrinterName(), result == TPrintNakladPacketForm::mrPreview);
}
