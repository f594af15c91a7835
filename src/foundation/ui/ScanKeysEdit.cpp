/*
 * Catches a group-separator press before the line edit handles it and inserts the character in its
 * place. The filter claims the press at ShortcutOverride, which Qt sends first, and writes the
 * character at the KeyPress that follows.
 */
#include "ScanKeysEdit.h"

#include "ScanKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class TScanKeysFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!IsScanGroupSeparatorKey(key->key(), key->modifiers(), key->text()))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Ctrl+] belongs to the box while it has the focus, never to a window's shortcut.
            event->accept();
            return true;
        }
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // insert works at the cursor and replaces a selection, as typing does. For a read-only box
        // the press is still consumed, but the text stays as it is.
        if (edit && !edit->isReadOnly())
            edit->insert(QString(QChar(ScanGroupSeparator)));
        return true;
    }
};

} // namespace

void InstallScanKeys(QLineEdit *Edit)
{
    const QString name = QStringLiteral("ScanKeysFilter");
    // The filter's object name marks a box that already has one.
    if (!Edit || Edit->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new TScanKeysFilter(Edit);
    filter->setObjectName(name);
    Edit->installEventFilter(filter);
}
