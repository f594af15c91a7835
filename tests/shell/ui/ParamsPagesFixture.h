/*
 * Brings the settings dialog up against a test database and gives the tests short ways to reach
 * its pages and controls. SetUp extends the main window fixture: it inserts the storages,
 * connects, resets the process-wide state and registers the pages, and TearDown undoes this in the
 * opposite direction. A test calls open() first, looks up controls on the page it returns, and
 * ends with saveAndClose(), which deletes the dialog, so page and control pointers are void from
 * then on. The two key lists serve tests that compare what the pages bind.
 */
#pragma once
// The fixture of the settings pages' tests: the shell's pages registered, two storages the
// reference edits may choose, the administrator connected; open(path) shows a page in the
// dialog, saveAndClose() presses "Сохранить" and closes the dialog.
#include "MainWindowFixture.h"

#include "GridLayoutList.h"
#include "ParamsFrameBase.h"
#include "ParamsFramesShell.h"
#include "ParamsRefEditsUnit.h"
#include "p2ParamProgUnit.h"

using namespace Qt::StringLiterals;

// The raw keys and sections the document pages bind besides the key tables.
inline QStringList DocsRawKeys()
{
    // An entry without a slash is a whole section, while one with a slash is a single key written
    // as section/key.
    QStringList keys{u"export_contractsout_scripts"_s, u"import_preq_scripts"_s, u"preqscripts"_s, u"refusalscripts"_s,
                     u"exportinventarscripts"_s, u"importinventarscripts"_s, u"in_invoices_templates"_s,
                     u"import_invoice_scripts"_s, u"pricescripts"_s, u"gnvlspercent"_s, u"minusgroups"_s,
                     u"out_invoices_templates"_s, u"export_invoice_scripts"_s, u"pricesoutcripts"_s,
                     u"export_manual_defect_scripts"_s, u"export_accoper_scripts"_s,
                     u"common/auto_multiprice_open"_s, u"RTL/PreqReady"_s, u"Inventar/CanTypeSurplus"_s};
    for (const char *k : {"InventarIndex", "InventarSpeakerHz", "InventarSpeakerMs", "InventarWindowsN"})
        keys << u"Sounds/"_s + QLatin1String(k);
    for (const char *k : {"FirstCena", "DUBLICATESTR", "ADDNAMESAUTO", "ADDCODESAUTO", "autochecknumdocafterimport",
                          "ImportInvoiceCheckMNN", "ImportInvoiceUseDefaultStorage", "ImportInvoiceAutoGoodsDivide"})
        keys << u"TImportNakladForm/"_s + QLatin1String(k);
    // The group key starts at 1 while the two counters start at 0, so the loop adds 4 * 2 + 3 = 11
    // keys.
    for (int n = 0; n <= 3; ++n) {
        keys << u"common/WayBillsUseCnt%1"_s.arg(n) << u"common/WayBillsUseCntFromAdvField%1"_s.arg(n);
        if (n > 0)
            keys << u"common/WayBillsGr%1"_s.arg(n);
    }
    return keys;
}

// The raw keys and sections of the general pages (grid look, sounds, colours, script lists).
inline QStringList GeneralRawKeys()
{
    QStringList keys{u"GRIDS"_s, u"out_invoices_list/DblClickFunc"_s, u"goods_out_plan_scripts"_s, u"org_scripts"_s,
                     u"export_journaloutput_scripts"_s, u"export_acc_movement_scripts"_s, u"export_prihprod_scripts"_s,
                     u"in_invoices_auto_scripts"_s, u"export_journalinput_scripts"_s, u"export_oborot2_scripts"_s,
                     u"ostatform_scripts"_s, u"out_invoices_auto_scripts"_s, u"httpserver/Address"_s,
                     u"httpserver/AllowPlainPasswords"_s};
    for (const char *k : {"InvoiceMarkInserted", "InvoiceMarkDoubleError", "InvoiceMarkError", "InvoiceMarkConfirm"})
        keys << u"sound/"_s + QLatin1String(k);
    for (int n = 1; n <= 7; ++n)
        keys << u"colors/ColorBadSeriaFactor%1"_s.arg(n) << u"colors/ColorBadSeriaFactor%1BG"_s.arg(n);
    return keys;
}

class shell_ParamsPages : public shell_MainWindow
{
protected:
    QList<qint64> storages; // two storages the reference edits choose
    TParamsQuitHook previousQuit;

    void SetUp() override
    {
        shell_MainWindow::SetUp();
        // The code is the first five letters of the name, "Склад" and "Аптек"; the returned IDs
        // are kept in insertion order.
        for (const QString &name : {u"Склад Центральный"_s, u"Аптека на Тверской"_s})
            storages << uib::UIBExecSQLDB(u"insert into ORGS (CODE, NAME, IS_STORAGE) values (?, ?, 1) returning ID"_s,
                                          {name.left(5), name}, db(), true)
                            .toInt64();
        connectAs(u"admin"_s, u"Zx9-secret"_s);
        // The program-wide grid look lives in memory for the whole process.
        GridLook() = GlobalGridLook();
        // The page registry is shared by the process, so it is emptied before the pages are
        // registered again.
        ClearParamsFrames();
        RegisterShellParamsFrames();
        RegisterParamsRefEdits();
        // An empty hook keeps a save from ending the test process; the former hook is kept for
        // TearDown.
        previousQuit = SetParamsQuitHook([] {});
    }
    void TearDown() override
    {
        // The dialog goes first, while its registrations and the connection still exist; deleting
        // null is harmless when the test closed it already.
        delete ParamProgForm();
        SetParamsQuitHook(previousQuit);
        ClearParamsFrames();
        shell_MainWindow::TearDown();
    }
    TParamsFrameBase *open(const QString &path)
    {
        // An open dialog is reused, so edits on one page stay pending while the test moves to
        // another.
        Tp2ParamProgForm *f = ParamProgForm() ? ParamProgForm() : new Tp2ParamProgForm;
        EXPECT_TRUE(f->SelectPath(path)) << path.toStdString();
        // Gives null when the page is not a TParamsFrameBase.
        return dynamic_cast<TParamsFrameBase *>(f->CurrentPage());
    }
    void saveAndClose()
    {
        // The answer is queued beforehand because DoSave() asks its question while it runs.
        port->PushAnswer(1);
        EXPECT_TRUE(ParamProgForm()->DoSave());
        delete ParamProgForm();
        DM()->Ini()->UpdateFile();
    }
    template <class T = QWidget>
    T *control(TParamsFrameBase *page, const QString &name)
    {
        // A missing control is reported but does not stop the test; the caller gets null.
        T *w = page->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
};

