#include "CashUsersChoice.h"

#include "DM.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "zvShowHintUnit.h"

#include <QComboBox>

namespace {
bool usersHolds(const char *right)
{
    TFBUserProgram *u = UserProgram();
    return u && u->CheckPolicy(QString::fromUtf8(right));
}
} // namespace

void FillCashUsersChoice(QComboBox *Box, const QString &ErrorPrefix, int ErrorSeconds)
{
    Box->clear();
    TFBUserProgram *u = UserProgram();
    const qint64 me = u ? u->ID() : 0;
    Box->addItem(QStringLiteral("Все пользователи"), QVariant(qint64(0)));
    Box->addItem(QStringLiteral("Данный пользователь"), QVariant(me));
    const bool others = usersHolds("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS");
    if (others && DM()) {
        try {
            const Variant rows = DM()->QueryValues2D(QStringLiteral("select ID,Name from db_users order by Name"));
            for (int i = 0; rows.type() == Variant::Array && i < rows.count(2); ++i)
                Box->addItem(QString::number(rows.at(0, i).toInt64()) + QStringLiteral(": ") + rows.at(1, i).toString(),
                             QVariant(rows.at(0, i).toInt64()));
        } catch (const Exception &e) {
            CreateHintE(ErrorPrefix + e.message(), QString(), ErrorSeconds);
        }
    }
    Box->setCurrentIndex(others && usersHolds("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:ALLUSERSDEFAULT") ? 0 : 1);
}

qint64 CashUsersChoiceID(const QComboBox *Box) { return Box->currentData().toLongLong(); }
