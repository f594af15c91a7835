#pragma once
// The print-packet editor and chooser of both invoice windows, with its two small dialogs: the
// variant picker of a row ("Выберите отчет") and the save choice ("Сохранение варианта").
// PrintPacketCommand is the packet command of either window (rights, the counterparty's bound
// packet or the last one, the dialog, then the window's PrintPacket).
#include "InvoicesListSQL.h"
#include "PrintPackets.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "Выберите отчет": the variants of a row's kind; Selected() after "Выбрать".
class TGetRepoVarNameForm : public QDialog
{
    Q_OBJECT
public:
    TGetRepoVarNameForm(const QStringList &Variants, const QString &Current, QWidget *parent = nullptr);
    QListWidget *ListVariants = nullptr;
    QString Selected() const;
    // "Выбрать": without an entry the warning "Необходимо выбрать вариант из списка" and the list
    // stays open.
    void Choose();
};

// "Сохранение варианта": over the selected packet or a new one with a name.
class TGetSaveInvPrintVariantsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetSaveInvPrintVariantsForm(bool HasSelected, QWidget *parent = nullptr);
    QRadioButton *RadioHere = nullptr, *RadioNew = nullptr;
    QLineEdit *EditName = nullptr;
};

class TPrintNakladPacketForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintNakladPacketForm(QWidget *parent = nullptr);
    ~TPrintNakladPacketForm() override;

    // Modal results: "Печать" 1, "Отмена" 2, "На экран" 6.
    enum { mrPrint = 1, mrCancel = 2, mrPreview = 6 };

    int InvType() const { return FInvType; }
    void SetInvType(int Value);
    qint64 CurrOrg() const { return FCurrOrg; }
    void SetCurrOrg(qint64 Value);
    qint64 CurrID() const;
    void SetCurrID(qint64 Value);
    qint64 GetDefaultIDForCurrOrg() const;
    // The editor's rows as they stand (unsaved edits included).
    QList<TPacketRow> Rows() const;
    QString PrinterName() const;

    QComboBox *EditType = nullptr, *EditPrinter = nullptr;
    QTableWidget *Grid = nullptr;
    QPushButton *BtnAddRow = nullptr, *BtnDelRow = nullptr, *BtnSave = nullptr, *BtnDelete = nullptr, *BtnFixed = nullptr,
                *BtnPrint = nullptr, *BtnPreview = nullptr, *BtnCancel = nullptr;
    // The right to save, delete and bind.
    void SetCanEdit(bool Value);

    void AddRow(int DocType = 0, const QString &VarName = QString(), int Copies = 1);
    void DeleteRow();
    // Sets a row's kind by a name of the pick list (0 for any other text); a changed kind
    // clears the variant and the copies.
    void SetRowKindName(int Row, const QString &Name);
    void SetRowCopies(int Row, int Copies);
    // The variant button of a row: the picker over the kind's variants.
    void ChooseVariant(int Row);
    // The variant files of a kind for the invoice kind: the database file store's entries, then
    // the layout folder's.
    static QStringList VariantEntries(int DocType, TInvoiceKind Kind);
    void SaveVariant();
    void DeleteVariant();
    void SetFixed(bool Down);

    // Seams of the nested dialogs (tests answer them); default: exec.
    std::function<int(QDialog &)> ExecDialog;

protected:
    void done(int r) override;

private:
    int FInvType = -1;
    qint64 FCurrOrg = 0;
    bool FLoading = false;
    void reloadList(qint64 select);
    void loadRows();
    void showFixed();
    void setRow(int row, qint64 id, int docType, const QString &varName, int copies);
    int runDialog(QDialog &d) { return ExecDialog ? ExecDialog(d) : d.exec(); }
};

// The packet command of an invoice window (both kinds).
struct TPacketCommand
{
    TInvoiceKind Kind = TInvoiceKind::Incoming;
    QWidget *Window = nullptr;
    QString WindowClass;        // the section of "lastpacketid"
    qint64 SecondOrg = 0;       // the consignor / consignee when its field is enabled
    qint64 Org = 0;             // the supplier / customer
    // The window's PrintPacket: packet ID, the editor's rows, printer, preview.
    std::function<void(qint64, const QList<TPacketRow> &, const QString &, bool)> Print;
};
// Shows the dialog (through Exec when given) and prints.
void PrintPacketCommand(const TPacketCommand &C, const std::function<int(TPrintNakladPacketForm &)> &Exec = {});
