/*
 * Puts the marking, exchange, export and import commands on an invoice window's tool bar and
 * routes each click to the register rules object or to the exchange functions. The constructor
 * copies the window's callbacks into that object, then adds buttons by profile and by which
 * exchanges report themselves available. The export menu is built in two steps around the creation
 * of the EGAIS action, because that action is listed in it too. Document data is read through the
 * host's functions at click time, so a command works on the invoice as it is then. DocumentOpened
 * has to follow each change of the open document.
 */
#include "InvoiceRegisterMenus.h"

#include "DM.h"
#include "EgaisHooks.h"
#include "ExchangeHooks.h"
#include "FBUserProgram.h"
#include "InvoiceImportMenu.h"
#include "zvControls.h"

#include "Exceptions.h"
#include "MemDataSet.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TInvoiceRegisterMenus::TInvoiceRegisterMenus(QWidget *Form, QToolBar *Bar, const TInvoiceRegisterHost &Host)
    : QObject(Form), FForm(Form), FHost(Host)
{
    setObjectName(QStringLiteral("InvoiceRegisterMenus"));
    // The three datasets are dereferenced at once, so the host must give non-null Rows, Marks and
    // MarksDel before this object is built.
    FActions = std::make_unique<TInvoiceRegisterActions>(Host.DM, Host.Profile, *Host.Rows, *Host.Marks, *Host.MarksDel);
    TInvoiceRegisterActions &a = *FActions;
    a.InvoiceID = Host.InvoiceID;
    a.DocReason = Host.DocReason;
    a.Org = Host.Org;
    // InvoiceRegisterHostOf does not fill Consignee. Calling an empty std::function throws, so a
    // function answering 0 takes its place.
    a.Consignee = Host.Consignee ? Host.Consignee : [] { return qint64(0); };
    a.DocIsChanged = Host.DocIsChanged;
    a.InvoiceChanged = Host.InvoiceChanged;
    a.SendToRR = Host.SendToRR;
    a.SelectedRows = Host.SelectedRows;

    const auto add = [&](const char *name, const QString &text, const QString &hint) {
        QAction *act = Bar->addAction(text);
        act->setObjectName(QLatin1String(name));
        act->setToolTip(hint);
        return act;
    };
    ActionMarks = add("ActionMarks", QStringLiteral("Марки"), QStringLiteral("Работа с марками в выбранной позиции"));
    connect(ActionMarks, &QAction::triggered, this, [this] { ActionMarksExecute(); });
    if (Host.Profile == TInvoiceProfile::Incoming) {
        ActionMarksFromBuf = add("ActionMarksFromBuf", QStringLiteral("Из буфера"), QStringLiteral("Набрать марки из буфера"));
        connect(ActionMarksFromBuf, &QAction::triggered, this, [this] { ActionMarksFromBufExecute(); });
        ActionInInvoicesRowsBlock = add("ActionInInvoicesRowsBlock", QStringLiteral("Заблокировать/снять блок (Карантин)"),
                                        QStringLiteral("Заблокировать/снять блок (Карантин)"));
        connect(ActionInInvoicesRowsBlock, &QAction::triggered, this, [this] { FActions->ToggleBlock(); });
        NCheckSertif = add("NCheckSertif", QStringLiteral("Скопировать данные о сертификате из предыдущих накладных"),
                           QStringLiteral("Скопировать данные о сертификате из предыдущих накладных"));
        // The exception ends here as a hint, because Qt does not support one thrown out of a slot
        // into its event loop.
        connect(NCheckSertif, &QAction::triggered, this, [this] {
            try {
                FActions->CopyCertificates();
            } catch (const Exception &e) {
                CreateHintE(e.message());
            }
        });
    }
    ActionMDLP = add("ActionMDLP", QStringLiteral("МДЛП обмен"), QStringLiteral("Обмен данными с МДЛП"));
    connect(ActionMDLP, &QAction::triggered, this, [this] { ActionMDLPExecute(); });
    // One available export is enough for the button. The menu is only started here, since the
    // EGAIS action it also lists is created further down.
    if (Host.Profile == TInvoiceProfile::Outgoing &&
        (AutoExportOutInvoicesAvailable() || ExportOutInvoiceByScriptAvailable() || ExportInvoiceWithDialogAvailable()))
        buildExports(Bar);
    if (Host.Profile == TInvoiceProfile::Incoming && ImportIntoInInvoiceAvailable())
        Imports = new TInvoiceImportMenu(Form, Bar, Host.DM, Host.Org);
    if (EgaisAvailable() && Host.EgaisDoc) {
        // The invoice is described anew at each click, so its ID, change mark and rows are
        // current. ReasonText is optional and yields an empty text when the window gave none.
        auto doc = [this] { return FHost.EgaisDoc(FHost.ReasonText ? FHost.ReasonText() : QString()); };
        ActionEGAIS = add("ActionEGAIS", QStringLiteral("Отправить данные в ЕГАИС"), QStringLiteral("Отправить данные в ЕГАИС"));
        connect(ActionEGAIS, &QAction::triggered, this, [this, doc] { SendInvoiceToEgais(FHost.DM, FHost.Profile, doc()); });
        if (Host.Profile == TInvoiceProfile::Outgoing) {
            ActionEGAISShowDataFromCheque =
                add("ActionEGAISShowDataFromCheque", QStringLiteral("Чек в ЕГАИС"), QStringLiteral("Показать данные чека в ЕГАИС"));
            connect(ActionEGAISShowDataFromCheque, &QAction::triggered, this, [doc] { ShowInvoiceEgaisParams(doc()); });
        }
    }
    // ExportPopup exists just when buildExports has run. This step stays last because it needs
    // ActionEGAIS.
    if (ExportPopup)
        finishExports();
}

void TInvoiceRegisterMenus::DocumentOpened(bool Open)
{
    if (Imports)
        Imports->DocumentOpened(Open);
    // The export right is asked for only while a document is open. The button is null when no
    // export was offered or the window is the incoming one.
    if (SpButtonExport)
        SpButtonExport->setEnabled(Open && UserProgram()->CheckPolicy(QStringLiteral("OPER:OUT_INVOICES:EXPORT")));
}

void TInvoiceRegisterMenus::ActionMarksExecute()
{
    MemDataSet &rows = *FHost.Rows;
    if (!rows.Active() || rows.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста!\r\nРедактирование марок невозможно."));
        return;
    }
    // A row still being edited is posted first, so the values read below and the dataset handed to
    // the editor are out of the edit state.
    if (rows.State() != dsBrowse)
        rows.Post();
    TMarksEditorRow row;
    row.IsMarking = rows.FieldByName(QStringLiteral("ISMARKING"))->AsInteger() != 0;
    const int d = rows.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger();
    // The second part of the quantity is kept at 1 or more: 3 with 10 gives {3, 10}, while 3 with
    // an empty or zero QUANTITY_DNMR gives {3, 1}.
    row.Quantity = {rows.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), d > 0 ? d : 1};
    row.IDPrimary = rows.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt();
    row.ID_GOODS = rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    row.Barcode = rows.FieldByName(QStringLiteral("BARCODE"))->AsString();
    row.GTIN = rows.FieldByName(QStringLiteral("GTIN"))->AsString();
    TMarksEditorHost host;
    host.Profile = FHost.Profile;
    host.DM = FHost.DM;
    host.Rows = FHost.Rows;
    host.Marks = FHost.Marks;
    host.DocReason = FHost.DocReason;
    host.CheckMode = FHost.CheckMode;
    host.InvoiceChanged = FHost.InvoiceChanged;
    try {
        ShowMarksForInvoice(FForm, host, row);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TInvoiceRegisterMenus::ActionMarksFromBufExecute()
{
    try {
        FActions->MarksFromBuffer();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TInvoiceRegisterMenus::ActionMDLPExecute() { FActions->MDLPExchange(); }

bool TInvoiceRegisterMenus::CheckQNTToggled(bool On)
{
    return On ? FActions->EnterCheckMode() : FActions->LeaveCheckMode();
}

bool TInvoiceRegisterMenus::exportSaved() const
{
    // The exports are handed the invoice's ID and not the window's rows, so a new invoice (ID 0)
    // or one with unsaved changes is refused with a warning.
    if (FHost.InvoiceID() == 0 || FHost.DocIsChanged()) {
        CreateHintW(QStringLiteral("Накладная должна быть предварительно сохранена\rСохраните накладную и повторите операцию."));
        return false;
    }
    return true;
}

void TInvoiceRegisterMenus::buildExports(QToolBar *Bar)
{
    ExportPopup = new QMenu(FForm);
    ExportPopup->setObjectName(QStringLiteral("ExportPopup"));
    SpButtonExport = new QToolButton(Bar);
    SpButtonExport->setObjectName(QStringLiteral("SpButtonExport"));
    SpButtonExport->setText(QStringLiteral("Экспорт"));
    SpButtonExport->setToolTip(QStringLiteral("Экспорт расходных накладных"));
    Bar->addWidget(SpButtonExport);
    if (AutoExportOutInvoicesAvailable()) {
        NExportAuto = ExportPopup->addAction(QStringLiteral("Автоэкспорт накладной"));
        NExportAuto->setObjectName(QStringLiteral("NExportAuto"));
        connect(NExportAuto, &QAction::triggered, this, [this] {
            // The item is made the default before the check, so it becomes so even when the export
            // is then refused.
            SetDefaultMenuItem(NExportAuto);
            if (!exportSaved())
                return;
            // An empty text from the exchange means success; anything else is the message to show.
            const QString error = AutoExportOutInvoices({FHost.InvoiceID()});
            if (!error.isEmpty())
                CreateHintW(error);
            else
                CreateHintI(QStringLiteral("Накладная сохранена"));
        });
    }
    // The check and the ID go in as functions, because values taken now would be those of the
    // moment the menu was built.
    AddExportDialogItems(ExportPopup, this, [this] { return exportSaved(); }, FHost.InvoiceID);
}

void TInvoiceRegisterMenus::finishExports()
{
    // The same action sits on the tool bar and in the menu, so both places share one handler and
    // one enabled state.
    if (ActionEGAIS)
        ExportPopup->addAction(ActionEGAIS);
    // The export scripts of the database settings: the item's hint names the script, its caption
    // the variant; they need no saved invoice.
    if (ExportOutInvoiceByScriptAvailable() && FHost.DM)
        AddIniMenuItems(*FHost.DM->Ini(), QStringLiteral("export_invoice_scripts"), ExportPopup,
                        [this](QAction *a) {
                            const QString error = ExportOutInvoiceByScript(a->toolTip(), a->text(), FHost.Rows, FHost.InvoiceID());
                            if (!error.isEmpty())
                                CreateHintE(error, QStringLiteral("Ошибка при выполнении скрипта"));
                        },
                        FForm);
    // Binding comes after the last item is added, so it meets the complete menu.
    BindDefaultMenuButton(SpButtonExport, ExportPopup, QStringLiteral("TOutInvoiceForm"), QStringLiteral("defaultExportPopupIndex"));
}
