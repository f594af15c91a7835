/*
 * Keeps ten dataset bookmarks and builds the submenu whose items set them and go to them. The
 * handlers don't capture a digit: digitOf reads it back from the item's shortcut, so the shortcut
 * decides which slot is used. Both steps run Check first, which reports a grid that can't take
 * bookmarks, and then work on the grid's current dataset.
 */
#include "zvBookMark.h"

#include "zvDBGridControl.h"
#include "zvMessageUnit.h"

TzvBookMark::TzvBookMark(QObject *AOwner) : TzvGridTool(AOwner) {}

bool TzvBookMark::Check()
{
    TzvDBGrid *grid = ThisGrid();
    const QString err = GridToolCheckError(grid);
    if (err.isEmpty())
        return true;
    zvMessageError(err);
    return false;
}

void TzvBookMark::SetBookMark(int digit)
{
    // The range is tested before Check, so the -1 that digitOf gives for a shortcut without a
    // digit ends quietly, with no error message.
    if (digit < 0 || digit > 9 || !Check())
        return;
    FBookMark[digit] = ThisGrid()->DataSource()->DataSet()->GetBookmark();
}

void TzvBookMark::GotoBookMark(int digit)
{
    if (digit < 0 || digit > 9 || !Check())
        return;
    DataSet *ds = ThisGrid()->DataSource()->DataSet();
    // An empty slot, or a bookmark the dataset does not accept as valid, leaves the current row
    // where it is.
    if (FBookMark[digit].isNull() || !ds->BookmarkValid(FBookMark[digit]))
        return;
    ds->GotoBookmark(FBookMark[digit]);
}

int TzvBookMark::digitOf(const QAction *item)
{
    // The portable text does not depend on the interface language. The first digit in it wins:
    // "Alt+3" gives 3.
    const QString text = item->shortcut().toString(QKeySequence::PortableText);
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return c.unicode() - '0';
    return -1;
}

TzvCommonGridPopupMenu *TzvBookMark::CreateOwnMenu(QWidget *parent) { return new TzvBookMarkPopupMenu(parent); }

TzvCommonGridMenuItem *TzvBookMark::CreateSeparator() { return new TzvCommonBookMarkMenuItem(this); }

bool TzvBookMark::GridToolAddsItems(TzvDBGrid *grid) const
{
    return grid->zvBookMark() && grid->zvBookMark()->AutoPopup();
}

void TzvBookMark::AddItems(QMenu *menu)
{
    auto *sub = new QMenu(QStringLiteral("Закладки"), menu);
    sub->setObjectName(QStringLiteral("zvBookMarkMenu"));
    auto *subItem = new TzvCommonBookMarkMenuItem(this);
    subItem->setText(QStringLiteral("Закладки"));
    subItem->setObjectName(QStringLiteral("zvBookMark"));
    subItem->setMenu(sub);
    menu->addAction(subItem);
    RegisterItem(subItem);
    for (int i = 0; i < 10; ++i) {
        auto *a = new TzvBookMarkMenuItem(this);
        a->setText(QString::number(i));
        a->setObjectName(QStringLiteral("zvBookMarkSet%1").arg(i));
        // Qt's key codes for the digits are consecutive, so Key_0 + 3 is Key_3.
        a->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + i)));
        connect(a, &QAction::triggered, this, [this, a] { SetBookMark(digitOf(a)); });
        sub->addAction(a);
        RegisterItem(a);
    }
    for (int i = 0; i < 10; ++i) {
        auto *a = new TzvBookMark1MenuItem(this);
        a->setText(QString::number(i));
        a->setObjectName(QStringLiteral("zvBookMarkGoto%1").arg(i));
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + i)));
        connect(a, &QAction::triggered, this, [this, a] { GotoBookMark(digitOf(a)); });
        sub->addAction(a);
        RegisterItem(a);
    }
}
