#pragma once
// Pictures around widgets: the work area to place top-level windows in, shell icons of
// files cached by extension, and the owner-drawn combo box with wrapped, shaded rows.
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStyledItemDelegate>

class QComboBox;

// The work area of the main form's monitor; else of the active window's; else the
// primary screen's; else the whole screen.
QRect GetMainMonitorWorkArea();

// The index in imageList of the icon for the file's extension; cache maps the upper-cased
// extension (with its dot, "" for none) to the index. A caller that clears the list clears
// the cache with it.
int GetFileIconIndex(const QString &fileName, QList<QIcon> &imageList, QHash<QString, int> &cache,
                     bool largeIcon = false);

// Turns its owner, a combo box, into an owner-drawn list: word-wrapped rows, even rows
// (not selected) in button face.
class TComboBoxDrawHelper : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TComboBoxDrawHelper(QObject *AOwner);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The background of a row as drawn.
    QColor RowBackground(int row, bool selected, const QPalette &palette) const;

private:
    QComboBox *FCombo;
};
