#include "GoodsPlanTransfer.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "SelectionRowsHelper.h"
#include "ServiceRegistry.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QDialog>
#include <QVariant>
#include <memory>

namespace {

QString question(TGoodsPlanKind k)
{
    return k == TGoodsPlanKind::Out ? QStringLiteral("Разместить данные в новом плане выручек поштучном?")
                                    : QStringLiteral("Разместить данные в новом плане приходов поштучном?");
}

QString savedText(TGoodsPlanKind k)
{
    return k == TGoodsPlanKind::Out ? QStringLiteral("Данные сохранены.\r\nЕсли открыты планы выручек, то обновите там данные.")
                                    : QStringLiteral("Данные сохранены.");
}

} // namespace

int CopyStatementToNewPlan(TGoodsPlanKind Kind, MemDataSet *Result, TSelectionRowsHelper *Selection, qint64 OrgID)
{
    if (!Result || !Result->Active()) {
        CreateHintW(QStringLiteral("Не открыты данные"));
        return 0;
    }
    if (Result->IsEmpty()) {
        CreateHintW(QStringLiteral("Данные пусты"));
        return 0;
    }
    const bool selected = Selection && Selection->SelectionCount() > 0;
    QString text = question(Kind);
    if (selected)
        text += QStringLiteral("\r\nБудут отобраны только выделенные позиции");
    if (GetConfirm(text) != 1)
        return 0;

    std::unique_ptr<QWidget> editor(CreateKnownForm(GoodsPlanEditorClass(Kind), nullptr, true));
    auto *dialog = qobject_cast<QDialog *>(editor.get());
    if (!dialog)
        return 0;
    if (OrgID != 0)
        dialog->setProperty("OrgID", QVariant::fromValue(OrgID));
    QCoreApplication::processEvents();
    if (dialog->exec() != QDialog::Accepted)
        return 0;
    const qint64 header = dialog->property("ID").toLongLong();

    QSet<qint64> keys;
    if (selected)
        for (const QString &k : Selection->GetSelectionIDArray())
            keys.insert(k.toLongLong());
    const auto dm = GetService<IDMInterface>();
    const Bookmark where = Result->GetBookmark();
    int inserted = 0;
    try {
        TMyWait wait(QStringLiteral("Идет заполнение данных"));
        wait.SetProgressBarMax(Result->RecordCount());
        wait.ShowProgress();
        ControlsDisabler off(Result);
        inserted = CopyRowsToGoodsPlan(dm ? dm->GetDB() : nullptr, Kind, header, Result, keys, &wait);
        Result->GotoBookmark(where);
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return 0;
    }
    CreateHintI(savedText(Kind));
    return inserted;
}
