#include "MdlpPlacePicker.h"

#include "DM.h"
#include "RefLookups.h"
#include "OrgLookups.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QLineEdit>

QString PickMdlpPlaceID(TDM *DM, const std::function<qint64()> &Pick)
{
    for (;;) {
        const qint64 id = Pick();
        if (id == 0)
            return QString();
        const fb::VarArr row =
            DM->QueryValues(QStringLiteral("select id, mdlp_storage_id from orgs where id = :id"), {Variant(id)}, nullptr);
        if (row.empty() || row[0].isNullOrEmpty()) {
            CreateHintW(QStringLiteral("Не найден контрагент: ") + QString::number(id));
            continue;
        }
        const QString place = row.size() > 1 && !row[1].isNullOrEmpty() ? row[1].toString().trimmed() : QString();
        if (place.isEmpty()) {
            CreateHintW(QStringLiteral("ID адреса не указан в выбранной организации"));
            continue;
        }
        return place;
    }
}

void AddMdlpPlacePicker(QLineEdit *Edit)
{
    QAction *pick = Edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    pick->setObjectName(Edit->objectName() + QStringLiteral("Pick"));
    QObject::connect(pick, &QAction::triggered, Edit, [Edit] {
        TDM *dm = DM();
        if (!dm)
            return;
        const QString place = PickMdlpPlaceID(dm, [dm] { return dm->RefLookups().Orgs.SelectOrg(atAllAgents, QString(), 0, QString(), QString()); });
        if (!place.isEmpty())
            Edit->setText(place);
    });
}
