#include "MDLPOurOrgsEditHelper.h"

#include "DM.h"
#include "MarkService.h"
#include "Exceptions.h"
#include "MdlpOurOrgs.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QComboBox>

namespace {
QComboBox *comboOf(QObject *o)
{
    auto *c = qobject_cast<QComboBox *>(o);
    if (!c) {
        const QString text = QStringLiteral("Неверное создание TMDLPOurOrgsEditHelper: Owher должен быть класса TCombobox");
        CreateHintE(text);
        throw Exception(text);
    }
    return c;
}
} // namespace

TMDLPOurOrgsEditHelper::TMDLPOurOrgsEditHelper(QObject *AOwner, bool pWithNulls) : QObject(comboOf(AOwner)), FCombo(comboOf(AOwner))
{
    FCombo->setEditable(false);
    FCombo->clear();
    if (pWithNulls)
        FCombo->addItem(QString(), QVariant::fromValue<qint64>(0));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<qint64> ids;
    try {
        ids = DM()->Marks().MDLPGetMainOrgs();
        for (qint64 id : ids) {
            const VarArr row = DM()->QueryValues(QStringLiteral("select id, name from orgs where id = :id"), {Variant(id)});
            if (row.empty() || row[0].isNull())
                continue;
            FCombo->addItem(row[1].isNull() ? QString() : row[1].toString(), QVariant::fromValue<qint64>(id));
        }
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    FCombo->setCurrentIndex(ids.empty() ? -1 : 0);
}

qint64 TMDLPOurOrgsEditHelper::ID() const
{
    const int i = FCombo->currentIndex();
    return i < 0 ? 0 : FCombo->itemData(i).toLongLong();
}

void TMDLPOurOrgsEditHelper::SetID(qint64 Value)
{
    for (int i = 0; i < FCombo->count(); ++i)
        if (FCombo->itemData(i).toLongLong() == Value) {
            FCombo->setCurrentIndex(i);
            return;
        }
    FCombo->setCurrentIndex(-1);
}

TMDLPOurOrgsEditHelper *TMDLPOurOrgsEditHelper::GetHelper(QObject *Combo, bool Required)
{
    TMDLPOurOrgsEditHelper *h = Combo ? Combo->findChild<TMDLPOurOrgsEditHelper *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!h && Required)
        throw Exception(QStringLiteral("GetHelper: искомый объект типа TMDLPOurOrgsEditHelper не найден"));
    return h;
}
