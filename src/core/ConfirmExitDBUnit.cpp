/*
 * Makes a caller wait until it is alone on the database: the others are counted first, then the
 * window is shown and the count repeated after each of its answers. A true from the window is not
 * taken as proof, since CheckConnections must also find nobody left. The installed window is one
 * function shared by the whole process.
 */
#include "ConfirmExitDBUnit.h"

#include "DataModule.h"
#include "FibHelpers.h"
#include "zvConfirmUnit.h"

const char NeedShutdownEvent[] = "Need shutdown";

namespace {

// The event name is spelled out again here and must stay equal to NeedShutdownEvent, or listeners
// using that constant would miss the post.
const QString kPostNeedShutdown = QStringLiteral("execute block as begin post_event 'Need shutdown'; end");
const QString kConfirmDisconnect = QStringLiteral("Вы уверены, что хотите отключить всех пользователей, подключенных а этой базе данных?");

TConfirmExitDBDialog &installedDialog()
{
    static TConfirmExitDBDialog dialog;
    return dialog;
}

} // namespace

bool TConfirmExitDB::CheckConnections()
{
    if (!FDM)
        return false;
    fb::Database *db = FDM->GetFibDB();
    FCount = fib::OtherAttachmentsCount(db);
    if (FCount <= 0)
        return true;
    fib::FibExecSQLDB(kPostNeedShutdown, {}, db);
    return false;
}

bool TConfirmExitDB::DisconnectAll()
{
    if (!FDM || GetConfirm(kConfirmDisconnect) != 1)
        return false;
    // Only the others: cutting every attachment would cut the caller's own as well.
    fib::DeleteAttachments(FDM->GetFibDB(), false);
    return CheckConnections();
}

void SetConfirmExitDBDialog(TConfirmExitDBDialog Dialog) { installedDialog() = std::move(Dialog); }

bool ConfirmExclusiveAccess(IDMFibInterface &DM, const TConfirmExitDBDialog &Dialog)
{
    if (fib::OtherAttachmentsCount(DM.GetFibDB()) <= 0)
        return true;
    const TConfirmExitDBDialog &show = Dialog ? Dialog : installedDialog();
    if (!show)
        return false;
    TConfirmExitDB model(&DM);
    for (;;) {
        if (!show(model))
            return false;
        if (model.CheckConnections())
            return true;
    }
}
