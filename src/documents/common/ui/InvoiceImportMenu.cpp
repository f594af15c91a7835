/*
 * Builds the import button of the incoming invoice window and adds two export items to a menu of
 * an outgoing one. Each import command turns the click into a TInvoiceImportRequest that carries
 * the target window and hands it to ImportIntoInInvoice. Supplier and invoice IDs come from
 * callbacks run at the moment of the click, so the menus keep no copy of document state. The popup
 * is filled before BindDefaultMenuButton runs, because the remembered default is a position in
 * that popup. DocumentOpened then switches the button as documents open and close.
 */
#include "InvoiceImportMenu.h"

#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "InvoiceImportChoice.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

void BindDefaultMenuButton(QToolButton *Button, QMenu *Menu, const QString &Section, const QString &Key)
{
    Button->setMenu(Menu);
    Button->setPopupMode(QToolButton::MenuButtonPopup);
    // -1 is passed on when the setting holds no value. The items must already be in Menu at this
    // point, since the stored number is a position among them.
    SetDefaultMenuItemIndex(Menu, GetAppIniFile()->ReadInteger(Section, Key, -1), false);
    // Menu is also the context object, so the connection ends with the menu and the captured
    // pointer cannot outlive it. Without an enabled default the press opens the popup at the
    // cursor.
    QObject::connect(Button, &QToolButton::clicked, Menu, [Menu] {
        if (QAction *a = Menu->defaultAction(); a && a->isEnabled())
            a->trigger();
        else
            Menu->popup(QCursor::pos());
    });
    // Qt emits this signal for an action started by trigger() too, so pressing the button also
    // passes through here and writes the same index again.
    QObject::connect(Menu, &QMenu::triggered, Menu, [Menu, Section, Key](QAction *a) {
        SetDefaultMenuItem(a);
        // Positions count from 0: with the automatic, general and packet items present, choosing
        // the third writes 2.
        GetAppIniFile()->WriteInteger(Section, Key, int(Menu->actions().indexOf(a)));
    });
}

TInvoiceImportMenu::TInvoiceImportMenu(QWidget *Form, QToolBar *Bar, TDM *DM, std::function<qint64()> Org)
    : QObject(Form), FForm(Form), FOrg(std::move(Org))
{
    setObjectName(QStringLiteral("InvoiceImportMenu"));
    ImportPopup = new QMenu(Form);
    ImportPopup->setObjectName(QStringLiteral("ImportPopup"));
    const auto item = [this](const char *name, const QString &caption, const QString &hint) {
        QAction *a = ImportPopup->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    // NImportAuto stays null when no method is available, so test it before use; NImportOther is
    // then the first item.
    if (GetOrgImportInvoicesMethodAvailable()) {
        NImportAuto = item("NImportAuto", QStringLiteral("Автоматический импорт накладной (по индивидуальным настройкам поставщика)"),
                           QString());
        connect(NImportAuto, &QAction::triggered, this, [this] { NImportAutoClick(); });
    }
    NImportOther = item("NImportOther", QStringLiteral("Импорт приходных накладных <- Общая форма"),
                        QStringLiteral("Прием накладных из файлов разных форматов вручную"));
    connect(NImportOther, &QAction::triggered, this, [this] { NImportOtherClick(false); });
    NImportPeloria = item("NImportPeloria", QStringLiteral("Импорт приходных накладных <- Peloria"),
                          QStringLiteral("Прием накладных от поставщиков, которые используют формат PELORIA"));
    connect(NImportPeloria, &QAction::triggered, this, [this] { NImportOtherClick(true); });
    // The import scripts: the item's hint names the script, its caption the run's variable name.
    if (DM)
        AddIniMenuItems(*DM->Ini(), QStringLiteral("import_invoice_scripts"), ImportPopup,
                        [this](QAction *a) {
                            TInvoiceImportRequest r;
                            r.InInvoiceForm = FForm;
                            r.Kind = TInvoiceImportKind::Script;
                            r.Script = a->toolTip();
                            r.VarName = a->text();
                            ImportIntoInInvoice(r);
                        },
                        this);
    SpButtonImportExport = new QToolButton(Bar);
    SpButtonImportExport->setObjectName(QStringLiteral("SpButtonImportExport"));
    SpButtonImportExport->setText(QStringLiteral("Импорт"));
    SpButtonImportExport->setToolTip(QStringLiteral("Импорт приходных накладных"));
    BindDefaultMenuButton(SpButtonImportExport, ImportPopup, QStringLiteral("TInInvoiceForm"),
                          QStringLiteral("defaultImportPopupIndex1"));
    Bar->addWidget(SpButtonImportExport);
}

void TInvoiceImportMenu::DocumentOpened(bool Open)
{
    // Both conditions are needed, and the right is asked again on each call. The constructor
    // leaves the enabled state alone, so the window has to call this to set it.
    SpButtonImportExport->setEnabled(Open && UserProgram()->CheckPolicy(QStringLiteral("OPER:IN_INVOICES:IMPORT")));
}

void TInvoiceImportMenu::NImportOtherClick(bool Peloria)
{
    TInvoiceImportRequest r;
    r.InInvoiceForm = FForm;
    r.Kind = Peloria ? TInvoiceImportKind::Peloria : TInvoiceImportKind::File;
    // Asked at the click, so a supplier changed after the menu was built is the one used.
    r.IDOrg = FOrg();
    ImportIntoInInvoice(r);
}

void TInvoiceImportMenu::NImportAutoClick()
{
    TAutoImportChoice c = ChooseAutoImport(FOrg());
    // A warning means no usable choice: it is shown and the import does not start. Otherwise the
    // request arrives filled in, apart from the window.
    if (!c.Warning.isEmpty()) {
        CreateHintW(c.Warning);
        return;
    }
    c.Request.InInvoiceForm = FForm;
    ImportIntoInInvoice(c.Request);
}

void AddExportDialogItems(QMenu *ExportPopup, QObject *Owner, std::function<bool()> Saved, std::function<qint64()> ID)
{
    if (!ExportInvoiceWithDialogAvailable())
        return;
    const auto add = [&](const char *name, const QString &caption, const QString &hint, TInvoiceExportDialog kind) {
        QAction *a = ExportPopup->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        // Saved and ID are captured by value because the click comes long after this function has
        // returned. Owner as context ends the connection when it is destroyed.
        QObject::connect(a, &QAction::triggered, Owner, [Saved, ID, kind] {
            if (!Saved())
                return;
            try {
                // ID is asked after Saved has agreed, so it sees the state Saved left. A false
                // result ends without a message; an Exception is turned into a hint here and does
                // not leave the slot.
                if (ExportInvoiceWithDialog(kind, false, ID()))
                    CreateHintC(QStringLiteral("Процедура экспорта завершена"));
            } catch (const Exception &e) {
                CreateHintE(e.message(), QStringLiteral("Ошибка при экспорте накладной"));
            }
        });
    };
    add("NExportPeloria", QStringLiteral("Экспорт накладных в стандартном пакете Peloria"),
        QStringLiteral("Передача накладных получателям, которые используют формат PELORIA"), TInvoiceExportDialog::Packet);
    add("N1C1", QStringLiteral("Экспорт накладных - с ручными настройками"), QString(), TInvoiceExportDialog::OneC);
}
