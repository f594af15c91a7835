#pragma once
// The text of a box type code of goods: "Открытая" for 1, "Закрытая" for 2, else empty.
#include <QString>

QString BoxTypeName(int BoxType);
