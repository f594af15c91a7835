#pragma once
// The import items of the incoming invoice window and the exports of the outgoing one that go
// through the exchange's windows (ExchangeHooks.h); each appears while the exchange offers it.
//   - TInvoiceImportMenu: the tool button "Импорт" (SpButtonImportExport) with the popup
//     ImportPopup: "Автоматический импорт накладной …" (NImportAuto), "Импорт приходных накладных
//     <- Общая форма" (NImportOther), "… <- Peloria" (NImportPeloria) and one item per line of the
//     database section "import_invoice_scripts" (the item's hint is the script, its caption the
//     run's variable name). The chosen item becomes the button's default, kept in the local
//     setting "defaultImportPopupIndex1" of the window's section.
//   - AddExportDialogItems: "Экспорт накладных в стандартном пакете Peloria" (NExportPeloria) and
//     "Экспорт накладных - с ручными настройками" (N1C1) of a saved outgoing invoice.
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TDM;

// The button runs the menu's default item when pressed; choosing an item writes its index under
// Key of Section in the local settings, and the index kept there is the default at start.
void BindDefaultMenuButton(QToolButton *Button, QMenu *Menu, const QString &Section, const QString &Key);

class TInvoiceImportMenu : public QObject
{
    Q_OBJECT
public:
    // Form: the incoming invoice window whose document the import fills; Org: its supplier.
    TInvoiceImportMenu(QWidget *Form, QToolBar *Bar, TDM *DM, std::function<qint64()> Org);

    QToolButton *SpButtonImportExport = nullptr;
    QMenu *ImportPopup = nullptr;
    QAction *NImportAuto = nullptr, *NImportOther = nullptr, *NImportPeloria = nullptr;

    // The button by the right "OPER:IN_INVOICES:IMPORT" while a document is open.
    void DocumentOpened(bool Open);

    void NImportAutoClick();
    // "Общая форма" (Peloria false) or the exchange packet of the header's supplier.
    void NImportOtherClick(bool Peloria);

private:
    QWidget *FForm;
    std::function<qint64()> FOrg;
};

// Adds the two export-window items to the outgoing window's export menu; Saved answers whether
// the invoice may be exported (it shows its own refusal), ID gives the invoice.
void AddExportDialogItems(QMenu *ExportPopup, QObject *Owner, std::function<bool()> Saved, std::function<qint64()> ID);
