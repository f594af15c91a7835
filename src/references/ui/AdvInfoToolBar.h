#pragma once
// The additional fields of a document as toolbars on its header bar: one toolbar per shown
// field ("advToolbar__AdvInfo__" + ID) holding a panel with the field's editor (a plain edit,
// a check box, a numeric edit or a date edit) and, except for yes/no fields, a label with the
// name. Rebuilding keeps the toolbars of fields that stay shown, with what was typed in them.
#include "Variant.h"

#include <QToolBar>

namespace fb { class Database; }

class TAdvInfoToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit TAdvInfoToolBar(QWidget *parent = nullptr) : QToolBar(parent) {}
    qint64 ID = 0;
    int Tag = 0;   // the build generation
};

// Builds or refreshes the toolbars of the enabled fields of the definitions table on the bar,
// offering only the fields whose reason list admits the reason (0: any reason). Errors are
// shown as the alert "Ошибка при загрузке дополнительных полей" and never escape; the sweep of
// fields no longer shown runs only after a build without errors.
void CreateAdvInfoToolBars(QWidget *ControlBar, const QString &TableName, qint64 ReasonID, fb::Database *db = nullptr);
// Puts a value into the field's editor; nothing when the field has no toolbar.
void SetAdvInfoValue(QWidget *ControlBar, qint64 ID, const Variant &Value);
// The editor's value (Null for an empty edit, a zero date or a missing toolbar).
void GetAdvInfoValue(QWidget *ControlBar, qint64 ID, Variant &Value);
// The ID of the first field toolbar whose caption equals Name ignoring case; 0 when none.
qint64 GetAdvInfoIDByName(QWidget *ControlBar, const QString &Name);
// Empties every field editor.
void ClearAdvInfoValues(QWidget *ControlBar);
