#pragma once
// The column editor's table of columns: one row per grid column, these cells from the left,
// and the texts of its yes/no cells. Shared by the editor and the pages that build the table.
#include <QString>

namespace colums_editor {

inline const QString Yes = QStringLiteral("Да");
inline const QString No = QStringLiteral("Нет");

enum Col { colID, colField, colTitle, colWidth, colVisible, colAlign, colReadOnly, colTitleAlign, colFont, colTitleFont,
           colCount };

inline QString yesNo(bool v) { return v ? Yes : No; }

} // namespace colums_editor
