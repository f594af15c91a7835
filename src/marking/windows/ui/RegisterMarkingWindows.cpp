#include "RegisterMarkingWindows.h"

#include "CheckCountMarksInUnit.h"
#include "CheckCountMarksOutUnit.h"
#include "CheckMarksInStoragesUnit.h"
#include "CheckMarksOutDestructionUnit.h"
#include "CheckMarksOutExternalUnit.h"
#include "CheckMarksOutInternalUnit.h"
#include "CheckMarksOutRRUnit.h"
#include "CheckMarksOutWithdrawalUnit.h"
#include "CheckMarksOutWithdrawalWOKKTUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "LoadJournalDialogUnit.h"
#include "MDLPExchangeRunDialogs.h"
#include "MDLPDocListForSGTINUnit.h"
#include "MDLPIncomeOriginalUnit.h"
#include "MDLPIncomeUnit.h"
#include "MDLPOutcomeOriginalUnit.h"
#include "MDLPOutcomeUnit.h"
#include "MDLPRRStatusUnit.h"
#include "MDLPOnHoldUnit.h"
#include "MDLPSGTINSAwaitingWithdrawalKKMUnit.h"
#include "MDLPSGTINSAwaitingWithdrawalRRUnit.h"
#include "MDLPSGTINSUnit.h"
#include "MDLPQuery210SGTINUnit.h"
#include "MDLPQuerySGTINPublicUnit.h"
#include "MDLPQuerySSCCPublicUnit.h"
#include "MDLPQuerySSCCUnit.h"
#include "MarkingWindowEntries.h"
#include "MDLPOrgsUnit.h"
#include "MDLPOurOrgsUnit.h"
#include "MDLPOurStoragesUnit.h"
#include "MDLPTestUnit.h"
#include "MDLPTrustedOrgsUnit.h"
#include "MainVexlagerUnit.h"
#include "MarksBuffUnit.h"
#include "RightsGate.h"
#include "ShowIOSTATUSUnit.h"
#include "zvControls.h"

namespace {
template <class TForm>
void knownForm()
{
    if (FindKnownForm(QString::fromLatin1(TForm::staticMetaObject.className())).isEmpty())
        RegisterKnownForm<TForm>();
}
} // namespace

void RegisterMarkingWindows()
{
    knownForm<TCheckMarksInStoragesForm>();
    knownForm<TCheckMarksOutExternalForm>();
    knownForm<TCheckMarksOutInternalForm>();
    knownForm<TCheckMarksOutDestructionForm>();
    knownForm<TCheckMarksOutWithdrawalForm>();
    knownForm<TCheckMarksOutWithdrawalWOKKTForm>();
    knownForm<TCheckMarksOutRRForm>();
    knownForm<TMDLPOurOrgsForm>();
    knownForm<TMarksBuffForm>();
    knownForm<TCheckCountMarksInForm>();
    knownForm<TCheckCountMarksOutForm>();
    knownForm<TMDLPTestForm>();
    knownForm<TMDLPOrgsForm>();
    knownForm<TMDLPTrustedOrgsForm>();
    knownForm<TMDLPOurStoragesForm>();
    knownForm<TMDLPIncomeForm>();
    knownForm<TMDLPOutcomeForm>();
    knownForm<TMDLPIncomeOriginalForm>();
    knownForm<TMDLPOutcomeOriginalForm>();
    knownForm<TMDLPDOCListForSGTINForm>();
    knownForm<TShowIOStatusForm>();
    // The registers read live from the service.
    knownForm<TMDLPSGTINSForm>();
    knownForm<TMDLPOnHoldForm>();
    knownForm<TMDLPSGTINSAwaitingWithdrawalKKMForm>();
    knownForm<TMDLPSGTINSAwaitingWithdrawalRRForm>();
    knownForm<TMDLPQuerySGTINPublicForm>();
    knownForm<TMDLPQuerySSCCPublicForm>();
    knownForm<TMDLPQuerySSCCForm>();
    knownForm<TMDLPQuery210SGTINForm>();

    // The journals' commands of the main window.
    RegisterActionHandler(QStringLiteral("ActionMDLPLoadIncomeJournal"), [] { MDLPLoadIncomeJournal(); });
    RegisterActionHandler(QStringLiteral("ActionMDLPLoadOutcomeJournal"), [] { MDLPLoadOutcomeJournal(odtAllExceptCash); });
    RegisterActionHandler(QStringLiteral("ActionMDLPLoadOutcomeJournal10511"), [] { MDLPLoadOutcomeJournal(odtCash); });
    RegisterActionHandler(QStringLiteral("ActionRRShowStatus"), [] { ShowMDLPRRStatusForm(); });
    RegisterActionHandler(QStringLiteral("ActionMDLPReloadIncomeJournal"), [] { CheckIncomeJournalDialog(); });
    RegisterActionHandler(QStringLiteral("ActionMDLPReloadOutcomeJournalExceptTZ"),
                          [] { CheckOutcomeJournalDialog(odtAllExceptCash); });
    RegisterActionHandler(QStringLiteral("ActionMDLPReloadOutcomeJournalTZ"), [] { CheckOutcomeJournalDialog(odtCash); });
    // The exchange run, the processing and sending commands, the journals' "Обработать".
    RegisterMDLPExchangeRunActions();
    MarkingWindowEntries &e = MarkingEntries();
    e.ShowIOStatusForm = [](qint64 IdMark, bool Incoming) { ShowIOStatusForm(!Incoming, false, IdMark); };
    e.IOStatusShown = [] { return FindFormByClass(&TShowIOStatusForm::staticMetaObject, nullptr, true) != nullptr; };
    e.ShowMDLPIncomeForm = [](qint64, const QString &DocumentID) { ShowMDLPIncomeForm(0, false, DocumentID); };
    e.ShowMDLPOutcomeForm = [](qint64, const QString &DocumentID) { ShowMDLPOutcomeForm(0, false, DocumentID); };
    e.ShowMDLPIncomeOriginalForm = [](qint64 IdOrg, const QString &DocumentID) {
        ShowMDLPIncomeOriginalForm(IdOrg, false, DocumentID);
    };
    e.ShowMDLPOutcomeOriginalForm = [](qint64 IdOrg, const QString &DocumentID) {
        ShowMDLPOutcomeOriginalForm(IdOrg, false, DocumentID);
    };

    e.ShowOurMarksRegister = [](qint64 IdOrg, const QString &SGTIN) { ShowOurMarksRegister(IdOrg, SGTIN); };
    e.ShowMDLPQuerySGTINPublicForm = [](qint64 IdOrg, const QString &Code) { ShowMDLPQuerySGTINPublicForm(Code, IdOrg); };
    e.ShowMDLPQuerySSCCForm = [](qint64 IdOrg, const QString &Code) { ShowMDLPQuerySSCCForm(Code, IdOrg); };
    e.ShowMDLPQuerySSCCPublicForm = [](qint64 IdOrg, const QString &Code) { ShowMDLPQuerySSCCPublicForm(Code, IdOrg); };

    RegisterPolicy(QStringLiteral("MDLP:ORGS"), QStringLiteral("Организации в МДЛП"), QStringLiteral("Доступ к списку наших организаций в МДЛП"),
                   true, true, 0);
    RegisterPolicy(QStringLiteral("MDLP:ORGS:JOIN"), QStringLiteral("Слияние организаций"), QStringLiteral("Слияние организаций МДЛП"), true,
                   true, 0);

    RegisterPolicy(QStringLiteral("JOURNAL:MARKSBUFF"), QStringLiteral("Буфер набора марок со сканеров"),
                   QStringLiteral("Доступ к буферу марок и других штрихкодов, набранных со сканеров"), true, true, 0);
    // The buffer opens with its list loaded.
    RegisterActionHandler(QStringLiteral("ActionMarksBuff"), [] {
        if (auto *w = qobject_cast<TMarksBuffForm *>(OpenKnownFormInMainWindow(QStringLiteral("TMarksBuffForm"))))
            w->ActionOpenExecute();
    });
}
