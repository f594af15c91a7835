#include "WidgetPictures.h"

#include "Exceptions.h"
#include "Pictures.h"
#include "zvControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QScreen>
#include <QWidget>

QRect GetMainMonitorWorkArea()
{
    QRect r;
    if (QWidget *main = MainForm(); main && main->screen())
        r = main->screen()->availableGeometry();
    if (r.isEmpty())
        if (QWidget *active = QApplication::activeWindow(); active && active->screen())
            r = active->screen()->availableGeometry();
    if (r.isEmpty() && QGuiApplication::primaryScreen())
        r = QGuiApplication::primaryScreen()->availableGeometry();
    if (r.isEmpty() && QGuiApplication::primaryScreen())
        r = QGuiApplication::primaryScreen()->geometry();
    return r;
}

int GetFileIconIndex(const QString &fileName, QList<QIcon> &imageList, QHash<QString, int> &cache, bool largeIcon)
{
    const QString suffix = QFileInfo(fileName).suffix();
    const QString key = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QIcon icon;
    QFileIconProvider provider;
    if (fileName.isEmpty()) {
        icon = provider.icon(QFileIconProvider::File);
    } else {
        // The file need not exist: the icon comes from the type its extension names.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (icon.isNull())
            icon = provider.icon(QFileIconProvider::File);
    }
    Q_UNUSED(largeIcon); // a QIcon carries every size; the caller picks one when drawing
    imageList.append(icon);
    const int index = int(imageList.size()) - 1;
    cache.insert(key, index);
    return index;
}

TComboBoxDrawHelper::TComboBoxDrawHelper(QObject *AOwner) : QStyledItemDelegate(AOwner)
{
    FCombo = qobject_cast<QComboBox *>(AOwner);
    if (!FCombo)
        throw Exception(QStringLiteral("Только для TCombobox"));
    FCombo->setItemDelegate(this);
}

QColor TComboBoxDrawHelper::RowBackground(int row, bool selected, const QPalette &palette) const
{
    if (selected)
        return palette.color(QPalette::Highlight);
    if (row % 2 == 0)
        return palette.color(QPalette::Button);
    return palette.color(QPalette::Base);
}

void TComboBoxDrawHelper::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, RowBackground(index.row(), selected, option.palette));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    DrawCellText(*painter, option.rect, index.data(Qt::DisplayRole).toString(), taLeftJustify, false, tlCenter);
    painter->restore();
}

QSize TComboBoxDrawHelper::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    const int width = FCombo->view() ? FCombo->view()->viewport()->width() : FCombo->width();
    const QRect need = CalcTextRect(option.font, index.data(Qt::DisplayRole).toString(), qMax(width, 1),
                                    taLeftJustify, false);
    if (need.height() + 1 > s.height())
        s.setHeight(need.height() + 1);
    return s;
}
