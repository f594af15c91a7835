/*
 * Maps a box type code to its display text; unknown codes give empty.
 */
#include "BoxTypeName.h"

QString BoxTypeName(int BoxType)
{
    switch (BoxType) {
    case 1:
        return QStringLiteral("Открытая");
    case 2:
        return QStringLiteral("Закрытая");
    default:
        return QString();
    }
}
