// The widgets of the column editor: its pages (the table of columns with its painted cells,
// the controls of the grid's options, colours and fonts) and the new-field dialog.
#include "zvColumsEditor.h"
#include "zvColumsEditorTable.h"

#include "AppDataFolderUnit.h"
#include "ColorBox.h"
#include "DataSource.h"
#include "Formatting.h"
#include "GridColors.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "QtColors.h"
#include "zvColorDialogForm.h"
#include "zvDBGridControl.h"
#include "zvFontDialogForm.h"
#include "zvFormSaver.h"
#include "zvIniUnit.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace colums_editor;

namespace {

// The mark drawn in a ticked box of the table.
const QPixmap &checkButton()
{
    // The pixmap is built once, on the first call, and the same object is returned from then on.
    // That first call comes from painting a ticked cell, so the application object that QPixmap
    // needs already exists.
    static const QPixmap pm = [] {
        QPixmap p(8, 8);
        // A new QPixmap has undefined contents, so it is cleared to transparent first; otherwise
        // stray pixels would cover the white box around the tick.
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(Qt::black, 1.6));
        g.drawLine(QPointF(1, 4), QPointF(3, 6.5));
        g.drawLine(QPointF(3, 6.5), QPointF(7, 1));
        return p;
    }();
    return pm;
}

// Draws the cells of the column table. Yes/no columns become tick boxes, the two font columns
// become samples in the row's own fonts and colours, and the remaining columns go to the standard
// delegate. The fonts and colours are not in the table items: they are read from the form's row
// objects at each paint, so changing such an object shows only once the cell is repainted.
class FieldsDelegate : public QStyledItemDelegate
{
public:
    // The form becomes the delegate's QObject parent and deletes it, which is needed because
    // setItemDelegate does not take ownership.
    FieldsDelegate(TColEditForm *form) : QStyledItemDelegate(form), FForm(form) {}

    // Chooses the drawing by column number. Both custom branches return early, so the standard
    // painting at the end never draws over them.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int col = index.column();
        if (col == colVisible || col == colReadOnly) {
            QStyleOptionViewItem o(option);
            initStyleOption(&o, index);
            // initStyleOption has just copied the item's text into the option, so the text is
            // cleared after it. The style then draws the background, selection and focus, but not
            // the word that stands for the tick.
            o.text.clear();
            // An option without a widget has no style of its own, so the application's style is
            // used.
            QStyle *style = o.widget ? o.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
            const QRect cell = option.rect;
            // The side is at most 12 pixels and always even, because the integer division drops
            // the odd pixel. A cell of 80 x 17 gives 17 / 2 * 2 = 16, limited to 12; a cell of 80
            // x 9 gives 8.
            const int side = qMin(12, qMin(cell.width(), cell.height()) / 2 * 2);
            // Centres the box using QRect::center, which rounds down. For a cell 80 wide starting
            // at x = 0 the centre is 39, so a 12 pixel box covers x = 33 to 44.
            const QRect box(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
            p->save();
            p->fillRect(box, Qt::white);
            p->setPen(QColor(Qt::darkGray));
            // Dark lines at the top and left with light ones at the bottom and right make the box
            // look sunken. The light pair is drawn second and so wins the two corners where the
            // pairs meet.
            p->drawLine(box.topLeft(), box.topRight());
            p->drawLine(box.topLeft(), box.bottomLeft());
            p->setPen(QColor(Qt::lightGray));
            p->drawLine(box.bottomLeft(), box.bottomRight());
            p->drawLine(box.topRight(), box.bottomRight());
            // Only the exact text Yes gives a tick; any other text, an empty one included, leaves
            // the box blank.
            if (index.data().toString() == Yes) {
                const QPixmap &pm = checkButton();
                // The + 1 makes up for the rounded-down centre of an even box. With the box at x =
                // 33 to 44 the centre is 38, so the 8 pixel mark starts at 38 - 4 + 1 = 35 and
                // ends at 42, two pixels from either side. The mark is not scaled: in an 8 pixel
                // box it covers the whole box.
                p->drawPixmap(box.center().x() - pm.width() / 2 + 1, box.center().y() - pm.height() / 2 + 1, pm);
            }
            p->restore();
            return;
        }
        if (col == colFont || col == colTitleFont) {
            TMyOBJ *obj = FForm->RowObject(index.row());
            // A row may have no object, in which case there is no font or colour to show and the
            // cell is painted in the ordinary way.
            if (!obj) {
                QStyledItemDelegate::paint(p, option, index);
                return;
            }
            // One branch serves both samples: true takes the data font and colours of the row,
            // false those of its title.
            const bool data = col == colFont;
            // The view uses one painter for many cells, so the font and pen set here must be
            // undone by the matching restore, or they would carry over into the cells painted
            // next.
            p->save();
            // A colour that converts to an invalid QColor means there is nothing specific to
            // paint, so the table's palette supplies the background here and the text colour
            // below. The selection highlight is deliberately not drawn in this branch, so the
            // sample keeps its real colours on the selected row.
            const QColor bg = ColorToQColor(data ? obj->Color : obj->TitleColor);
            p->fillRect(option.rect, bg.isValid() ? bg : option.palette.base().color());
            p->setFont(data ? obj->Font : obj->TitleFont);
            const QColor fg = ColorToQColor(data ? obj->FontX.Color : obj->TitleFontX.Color);
            p->setPen(fg.isValid() ? fg : option.palette.text().color());
            p->drawText(option.rect, Qt::AlignCenter, index.data().toString());
            // The standard painting is bypassed here, so the focus mark has to be drawn by hand;
            // without it the current cell could not be seen in these columns.
            if (option.state & QStyle::State_HasFocus) {
                p->setPen(QPen(option.palette.highlight().color(), 1, Qt::DotLine));
                // drawRect with a one pixel pen reaches one pixel past the width and height it is
                // given, so the rectangle is shrunk to keep the dotted frame inside the cell.
                p->drawRect(option.rect.adjusted(0, 0, -1, -1));
            }
            p->restore();
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }

private:
    // A plain pointer, not owned. It stays valid because the form, as the parent, deletes the
    // delegate.
    TColEditForm *FForm;
};

// Creates a label with an object name, by which findChild or a style sheet can reach it. This
// matters most for labels that are put straight into a layout and kept in no member.
QLabel *label(const QString &text, QWidget *parent, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QCheckBox *check(const QString &text, QWidget *parent, const char *name)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Creates a number box limited to lo..hi. QSpinBox clamps a value set from code as well, so a
// stored 0 put into a 1..100 box turns into 1. The step affects only the arrows and the wheel;
// values between steps can still be typed.
QSpinBox *spin(QWidget *parent, const char *name, int lo, int hi, int step = 1)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}

QComboBox *layoutBox(QWidget *parent, const char *name)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    // The entries carry no data, so their position is what identifies them: 0 top, 1 middle, 2
    // bottom. Reordering them changes what an index means.
    b->addItems({QStringLiteral("По верхнему краю"), QStringLiteral("Середина ячейки"), QStringLiteral("По нижнему краю")});
    return b;
}

QComboBox *linesBox(QWidget *parent, const char *name)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    // Identified by position as well: 0 plain, 1 raised, 2 sunken.
    b->addItems({QStringLiteral("Обычные"), QStringLiteral("Выпуклые"), QStringLiteral("Вдавленные")});
    return b;
}

} // namespace

// Creates the four pages, the bottom buttons and the menus, and connects the signals last. That
// order matters: adding entries to an empty combo box already changes its current index, and a
// handler connected earlier would run while later controls are still null. It is meant to run once
// per form, since a widget accepts only one top-level layout. No option of the grid is loaded here
// apart from its default cell colour.
void TColEditForm::buildPages()
{
    auto *main = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    main->addWidget(PageControl);

    // Columns and content
    auto *page1 = new QWidget(PageControl);
    page1->setObjectName(QStringLiteral("TabSheetColumns"));
    auto *l1 = new QVBoxLayout(page1);
    // The table starts without rows; only its column count is fixed here.
    SGFields = new QTableWidget(0, colCount, page1);
    SGFields->setObjectName(QStringLiteral("SGFields"));
    // Labels are matched to columns by position, so their order must follow the column numbers
    // used by the delegate and the handlers. The caption "Заголовок" occurs twice, at 2 and 9, so
    // a column cannot be identified by its caption.
    SGFields->setHorizontalHeaderLabels({QString(), QStringLiteral("Поле"), QStringLiteral("Заголовок"),
                                         QStringLiteral("Ширина"), QStringLiteral("Видимо"), QStringLiteral("Выравнивание"),
                                         QStringLiteral("Только чтение"), QStringLiteral("Выравн.заг."),
                                         QStringLiteral("Данные"), QStringLiteral("Заголовок")});
    SGFields->verticalHeader()->hide();
    SGFields->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click is left out of the edit triggers, so it reaches SGFieldsClick without opening
    // a text editor in the cell. Editing starts with a double click, the edit key or typing.
    SGFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
    // The delegate applies to the whole table and picks out its own columns while painting.
    SGFields->setItemDelegate(new FieldsDelegate(this));
    l1->addWidget(SGFields);
    auto *b1 = new QHBoxLayout;
    BitBtnDelete = new QPushButton(QStringLiteral("Удалить"), page1);
    BitBtnDelete->setObjectName(QStringLiteral("BitBtnDelete"));
    BitBtnInsert = new QPushButton(QStringLiteral("Вставить"), page1);
    BitBtnInsert->setObjectName(QStringLiteral("BitBtnInsert"));
    SpeedButtonIncFont = new QToolButton(page1);
    SpeedButtonIncFont->setObjectName(QStringLiteral("SpeedButtonIncFont"));
    SpeedButtonIncFont->setText(QStringLiteral("A+"));
    SpeedButtonIncFont->setToolTip(QStringLiteral("Увеличить шрифт"));
    SpeedButtonDecFont = new QToolButton(page1);
    SpeedButtonDecFont->setObjectName(QStringLiteral("SpeedButtonDecFont"));
    SpeedButtonDecFont->setText(QStringLiteral("A-"));
    SpeedButtonDecFont->setToolTip(QStringLiteral("Уменьшить шрифт"));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(BitBtnDelete), static_cast<QAbstractButton *>(BitBtnInsert)})
        b1->addWidget(b);
    b1->addStretch();
    b1->addWidget(SpeedButtonIncFont);
    b1->addWidget(SpeedButtonDecFont);
    l1->addLayout(b1);
    PageControl->addTab(page1, QStringLiteral("Колонки и содержимое"));

    // Style options
    auto *page2 = new QWidget(PageControl);
    page2->setObjectName(QStringLiteral("TabSheetStyle"));
    auto *g2 = new QGridLayout(page2);
    EditDrawingStyle = new QComboBox(page2);
    EditDrawingStyle->setObjectName(QStringLiteral("EditDrawingStyle"));
    EditDrawingStyle->addItems({QStringLiteral("Классический"), QStringLiteral("Текущая тема"), QStringLiteral("Градиент")});
    // The colour given to the constructor is what the default entry of that box resolves to, so
    // each box gets the default of its own option.
    EditGradientStartColor = new TEditorColorBox(clWhite, page2);
    EditGradientStartColor->setObjectName(QStringLiteral("EditGradientStartColor"));
    EditGradientEndColor = new TEditorColorBox(DefaultGradientEndColor(), page2);
    EditGradientEndColor->setObjectName(QStringLiteral("EditGradientEndColor"));
    EditGradientHighlightStartColor = new TEditorColorBox(DefaultGradientHighlightStartColor(), page2);
    EditGradientHighlightStartColor->setObjectName(QStringLiteral("EditGradientHighlightStartColor"));
    EditGradientHighlightEndColor = new TEditorColorBox(DefaultGradientHighlightEndColor(), page2);
    EditGradientHighlightEndColor->setObjectName(QStringLiteral("EditGradientHighlightEndColor"));
    EditColorLine = new TEditorColorBox(clBtnFace, page2);
    EditColorLine->setObjectName(QStringLiteral("EditColorLine"));
    EditFixedColor = new TEditorColorBox(clBtnFace, page2);
    EditFixedColor->setObjectName(QStringLiteral("EditFixedColor"));
    EditHighlightColor = new TEditorColorBox(clBtnFace, page2);
    EditHighlightColor->setObjectName(QStringLiteral("EditHighlightColor"));
    // With clNone as the default colour, the none entry and the default entry both resolve to
    // clNone in Chosen().
    EditHighlightTextColor = new TEditorColorBox(clNone, page2);
    EditHighlightTextColor->setObjectName(QStringLiteral("EditHighlightTextColor"));
    // Next free grid row. A caption is placed at r and its control at r++, so the two share a row;
    // the increment must stay on the last widget of the row. Group headings span both columns and
    // take a row of their own.
    int r = 0;
    g2->addWidget(label(QStringLiteral("Стиль отрисовки:"), page2, "LabelDrawingStyle"), r, 0);
    g2->addWidget(EditDrawingStyle, r++, 1);
    LabelGradientFixed = label(QStringLiteral("Градиент фиксированных ячеек и заголовков:"), page2, "LabelGradientFixed");
    g2->addWidget(LabelGradientFixed, r++, 0, 1, 2);
    LabelGradientStart = label(QStringLiteral("Начальный цвет:"), page2, "LabelGradientStart");
    g2->addWidget(LabelGradientStart, r, 0);
    g2->addWidget(EditGradientStartColor, r++, 1);
    LabelGradientEnd = label(QStringLiteral("Конечный цвет:"), page2, "LabelGradientEnd");
    g2->addWidget(LabelGradientEnd, r, 0);
    g2->addWidget(EditGradientEndColor, r++, 1);
    LabelGradientHighlight = label(QStringLiteral("Градиент выделенной ячейки:"), page2, "LabelGradientHighlight");
    g2->addWidget(LabelGradientHighlight, r++, 0, 1, 2);
    LabelGradientHighlightStart = label(QStringLiteral("Начальный цвет:"), page2, "LabelGradientHighlightStart");
    g2->addWidget(LabelGradientHighlightStart, r, 0);
    g2->addWidget(EditGradientHighlightStartColor, r++, 1);
    LabelGradientHighlightEnd = label(QStringLiteral("Конечный цвет:"), page2, "LabelGradientHighlightEnd");
    g2->addWidget(LabelGradientHighlightEnd, r, 0);
    g2->addWidget(EditGradientHighlightEndColor, r++, 1);
    LabelClassic = label(QStringLiteral("Классический стиль:"), page2, "LabelClassic");
    g2->addWidget(LabelClassic, r++, 0, 1, 2);
    LabelColorLine = label(QStringLiteral("Цвет разделительных линий:"), page2, "LabelColorLine");
    g2->addWidget(LabelColorLine, r, 0);
    g2->addWidget(EditColorLine, r++, 1);
    LabelFixedColor = label(QStringLiteral("Цвет колонок и фиксированных ячеек:"), page2, "LabelFixedColor");
    g2->addWidget(LabelFixedColor, r, 0);
    g2->addWidget(EditFixedColor, r++, 1);
    LabelHighlightColor = label(QStringLiteral("Цвет выделенной ячейки:"), page2, "LabelHighlightColor");
    g2->addWidget(LabelHighlightColor, r, 0);
    g2->addWidget(EditHighlightColor, r++, 1);
    LabelHighlightTextColor = label(QStringLiteral("Цвет шрифта выделенной ячейки:"), page2, "LabelHighlightTextColor");
    g2->addWidget(LabelHighlightTextColor, r, 0);
    g2->addWidget(EditHighlightTextColor, r++, 1);
    // the sample table: a grid of its own over two rows, never stored
    FSampleData = std::make_unique<MemDataSet>();
    // The fields have to be defined before CreateDataSet, and the rows can be appended only after
    // it.
    FSampleData->GetFieldDefs().Add("NAME", ftString, 20);
    FSampleData->GetFieldDefs().Add("VALUE", ftInteger);
    FSampleData->CreateDataSet();
    // Adds three rows, "Образец 1" with 100 up to "Образец 3" with 300. Post completes a row
    // before the next Append begins.
    for (int i = 1; i <= 3; ++i) {
        FSampleData->Append();
        FSampleData->FieldByName("NAME")->SetAsString(QStringLiteral("Образец %1").arg(i));
        FSampleData->FieldByName("VALUE")->SetAsInteger(i * 100);
        FSampleData->Post();
    }
    // After the last Post the cursor is on the third row; this moves it back so the sample opens
    // at the first.
    FSampleData->First();
    // The form keeps ownership of both objects and passes the dataset on as a plain pointer.
    // FSampleSource is declared after FSampleData, so normal member destruction removes the source
    // before its dataset.
    FSampleSource = std::make_unique<DataSource>(nullptr, FSampleData.get());
    SampleGrid = new TzvDBGrid(page2);
    SampleGrid->setObjectName(QStringLiteral("SampleGrid"));
    // The sample's own layout saver and its popup are switched off before the data source is
    // attached, so the sample takes no part in saved layouts.
    SampleGrid->SetSaverEnabled(false);
    SampleGrid->SetSaverAutoPopup(false);
    SampleGrid->SetReadOnly(true);
    SampleGrid->SetDataSource(FSampleSource.get());
    // By now r is 12, so the sample fills column 2 beside rows 0 to 11. Row 12 is empty and gets
    // the stretch below, which keeps the controls together at the top.
    g2->addWidget(SampleGrid, 0, 2, r, 1);
    g2->setRowStretch(r, 1);
    PageControl->addTab(page2, QStringLiteral("Опции стиля таблицы"));

    // Miscellaneous options
    auto *page3 = new QWidget(PageControl);
    page3->setObjectName(QStringLiteral("TabSheetMisc"));
    auto *g3 = new QGridLayout(page3);
    CheckReadOnly = check(QStringLiteral("Запрещено редактирование данных в таблице"), page3, "CheckReadOnly");
    EditTitleFont = new QPushButton(page3);
    EditTitleFont->setObjectName(QStringLiteral("EditTitleFont"));
    EditFont = new QPushButton(page3);
    EditFont->setObjectName(QStringLiteral("EditFont"));
    // The default entry follows the edited grid's own default colour, so FGrid has to be set
    // before the pages are built. FGrid is a QPointer and reads as null once the grid is gone; the
    // window colour is used then.
    EditColor = new TEditorColorBox(FGrid ? FGrid->ThisDefaultColor() : clWindow, page3);
    EditColor->setObjectName(QStringLiteral("EditColor"));
    EditCellLayout = layoutBox(page3, "EditCellLayout");
    EditTitleLayout = layoutBox(page3, "EditTitleLayout");
    CheckColMoving = check(QStringLiteral("Перемещение колонок"), page3, "CheckColMoving");
    CheckRowSizing = check(QStringLiteral("Изменение высоты строк"), page3, "CheckRowSizing");
    CheckColSizing = check(QStringLiteral("Изменение ширины колонок"), page3, "CheckColSizing");
    CheckTabStop = check(QStringLiteral("Переход по клавише Tab"), page3, "CheckTabStop");
    CheckAlwaysShowEditor = check(QStringLiteral("Всегда показывать редактор"), page3, "CheckAlwaysShowEditor");
    CheckEnter2Tab = check(QStringLiteral("ENTER как TAB"), page3, "CheckEnter2Tab");
    EditLines3dH = linesBox(page3, "EditLines3dH");
    EditLines3dV = linesBox(page3, "EditLines3dV");
    EditGridLineWidth = spin(page3, "EditGridLineWidth", 1, 100);
    CheckTitles = check(QStringLiteral("Заголовки"), page3, "CheckTitles");
    CheckTitleHotTrack = check(QStringLiteral("Подсветка заголовков"), page3, "CheckTitleHotTrack");
    CheckIndicator = check(QStringLiteral("Индикатор"), page3, "CheckIndicator");
    CheckAutoSizeColumns = check(QStringLiteral("Автоматическая ширина колонок"), page3, "CheckAutoSizeColumns");
    // Zero is allowed here and means no fixed columns, unlike the sizes below, which start at 1.
    EditFixedCols = spin(page3, "EditFixedCols", 0, 100);
    // A percentage, as its label says. The arrows move by 5, from 100 to 105, while 103 can still
    // be typed.
    EditTitleMinHeight = spin(page3, "EditTitleMinHeight", 1, 1000, 5);
    EditCellHeights = spin(page3, "EditCellHeights", 1, 1000, 5);
    EditMaxColumnWidth = spin(page3, "EditMaxColumnWidth", 1, 10000, 5);
    CheckCellHint = check(QStringLiteral("Подсказки ячеек"), page3, "CheckCellHint");
    // The value is in seconds, so the upper limit of 3600 is one hour.
    EditHintInterval = spin(page3, "EditHintInterval", 0, 3600);
    LabelFixedCols = label(QStringLiteral("Фиксированных колонок:"), page3, "LabelFixedCols");
    LabelTitleMinHeight = label(QStringLiteral("Мин. высота заголовка, %:"), page3, "LabelTitleMinHeight");
    LabelCellHeights = label(QStringLiteral("Высота ячеек, %:"), page3, "LabelCellHeights");
    LabelMaxColumnWidth = label(QStringLiteral("Макс. ширина ячейки:"), page3, "LabelMaxColumnWidth");
    LabelHintInterval = label(QStringLiteral("Время показа подсказки, сек.:"), page3, "LabelHintInterval");
    LabelCellLayout = label(QStringLiteral("Расположение в ячейках:"), page3, "LabelCellLayout");
    LabelTitleLayout = label(QStringLiteral("Расположение в заголовках:"), page3, "LabelTitleLayout");
    LabelLines3dH = label(QStringLiteral("Горизонтальные линии:"), page3, "LabelLines3dH");
    LabelLines3dV = label(QStringLiteral("Вертикальные линии:"), page3, "LabelLines3dV");
    // The row counter starts again for this page, with the same rule: r for the caption, r++ for
    // its control.
    r = 0;
    g3->addWidget(CheckReadOnly, r++, 0, 1, 2);
    g3->addWidget(label(QStringLiteral("Шрифт заголовков:"), page3, "LabelTitleFont"), r, 0);
    g3->addWidget(EditTitleFont, r++, 1);
    g3->addWidget(label(QStringLiteral("Шрифт данных:"), page3, "LabelFont"), r, 0);
    g3->addWidget(EditFont, r++, 1);
    g3->addWidget(label(QStringLiteral("Цвет ячеек:"), page3, "LabelColor"), r, 0);
    g3->addWidget(EditColor, r++, 1);
    g3->addWidget(LabelTitleLayout, r, 0);
    g3->addWidget(EditTitleLayout, r++, 1);
    g3->addWidget(LabelCellLayout, r, 0);
    g3->addWidget(EditCellLayout, r++, 1);
    g3->addWidget(LabelLines3dH, r, 0);
    g3->addWidget(EditLines3dH, r++, 1);
    g3->addWidget(LabelLines3dV, r, 0);
    g3->addWidget(EditLines3dV, r++, 1);
    g3->addWidget(label(QStringLiteral("Толщина линий:"), page3, "LabelGridLineWidth"), r, 0);
    g3->addWidget(EditGridLineWidth, r++, 1);
    g3->addWidget(LabelFixedCols, r, 0);
    g3->addWidget(EditFixedCols, r++, 1);
    g3->addWidget(LabelTitleMinHeight, r, 0);
    g3->addWidget(EditTitleMinHeight, r++, 1);
    g3->addWidget(LabelCellHeights, r, 0);
    g3->addWidget(EditCellHeights, r++, 1);
    g3->addWidget(LabelMaxColumnWidth, r, 0);
    g3->addWidget(EditMaxColumnWidth, r++, 1);
    g3->addWidget(LabelHintInterval, r, 0);
    g3->addWidget(EditHintInterval, r++, 1);
    // The check boxes fill a third column with a counter of their own. They start at row 1, level
    // with the first captioned control, as row 0 belongs to CheckReadOnly.
    int rc = 0;
    for (QCheckBox *c : {CheckColMoving, CheckRowSizing, CheckColSizing, CheckTabStop, CheckAlwaysShowEditor,
                         CheckEnter2Tab, CheckTitles, CheckTitleHotTrack, CheckIndicator, CheckAutoSizeColumns,
                         CheckCellHint})
        g3->addWidget(c, 1 + rc++, 2);
    // The stretch goes to the first row that is free in both halves. The captioned controls end
    // with r = 14 and the 11 check boxes with rc + 1 = 12, so row 14 is taken. The maximum keeps
    // this right when either half grows.
    g3->setRowStretch(qMax(r, rc + 1), 1);
    PageControl->addTab(page3, QStringLiteral("Опции - разное"));

    // Row selection options
    auto *page4 = new QWidget(PageControl);
    page4->setObjectName(QStringLiteral("TabSheetSelection"));
    auto *g4 = new QGridLayout(page4);
    CheckStrippedRows = check(QStringLiteral("Полосатые строки, интервал:"), page4, "CheckStrippedRows");
    // The interval starts at 1, so a zero interval cannot be entered; striping is turned off with
    // the check box instead.
    EditStrippedRows = spin(page4, "EditStrippedRows", 1, 1000);
    EditStrippedColor = new TEditorColorBox(0xF4F7F4, page4);
    EditStrippedColor->setObjectName(QStringLiteral("EditStrippedColor"));
    CheckSelectRows = check(QStringLiteral("Выделение всей строки"), page4, "CheckSelectRows");
    CheckAlwaysShowSelection = check(QStringLiteral("Всегда показывать выделение"), page4, "CheckAlwaysShowSelection");
    CheckMultiSelect = check(QStringLiteral("Множественное выделение"), page4, "CheckMultiSelect");
    // No default colour here either: unless a real colour is picked, Chosen() returns clNone,
    // meaning no alternative colour.
    EditFullRowSelectionColor = new TEditorColorBox(clNone, page4);
    EditFullRowSelectionColor->setObjectName(QStringLiteral("EditFullRowSelectionColor"));
    r = 0;
    g4->addWidget(CheckStrippedRows, r, 0);
    g4->addWidget(EditStrippedRows, r++, 1);
    g4->addWidget(label(QStringLiteral("Цвет полос:"), page4, "LabelStrippedColor"), r, 0);
    g4->addWidget(EditStrippedColor, r++, 1);
    g4->addWidget(CheckSelectRows, r++, 0, 1, 2);
    g4->addWidget(CheckAlwaysShowSelection, r++, 0, 1, 2);
    g4->addWidget(CheckMultiSelect, r++, 0, 1, 2);
    g4->addWidget(label(QStringLiteral("Альтернативный цвет выделенной строки:"), page4, "LabelFullRowSelectionColor"), r, 0);
    g4->addWidget(EditFullRowSelectionColor, r++, 1);
    g4->setRowStretch(r, 1);
    PageControl->addTab(page4, QStringLiteral("Опции выделения строк"));

    // Bottom buttons
    auto *bottom = new QHBoxLayout;
    BitBtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BBDefault = new QPushButton(QStringLiteral("По умолчанию"), this);
    BBDefault->setObjectName(QStringLiteral("BBDefault"));
    BitBtnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them. For these five it is turned off, so that Enter typed while editing a cell does
    // not accept the form or delete a column.
    for (QPushButton *b : {BitBtnOk, BBDefault, BitBtnCancel, BitBtnDelete, BitBtnInsert})
        b->setAutoDefault(false);
    bottom->addWidget(BBDefault);
    bottom->addStretch();
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(BitBtnCancel);
    main->addLayout(bottom);

    // Menus of the column table
    PopupAlignment = new QMenu(this);
    PopupAlignment->setObjectName(QStringLiteral("PopupAlignment"));
    NAlignmentLeftJustify = PopupAlignment->addAction(QStringLiteral("По левому краю"));
    NAlignmentLeftJustify->setObjectName(QStringLiteral("NAlignmentLeftJustify"));
    NAlignmentCenter = PopupAlignment->addAction(QStringLiteral("По центру"));
    NAlignmentCenter->setObjectName(QStringLiteral("NAlignmentCenter"));
    NAlignmentRightJustify = PopupAlignment->addAction(QStringLiteral("По правому краю"));
    NAlignmentRightJustify->setObjectName(QStringLiteral("NAlignmentRightJustify"));
    PopupParams = new QMenu(this);
    PopupParams->setObjectName(QStringLiteral("PopupParams"));
    N1 = PopupParams->addAction(QStringLiteral("Шрифт"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupParams->addAction(QStringLiteral("Цвет фона"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupParams->addAction(QStringLiteral("По-умолчанию"));
    N3->setObjectName(QStringLiteral("N3"));
    // This action and NDelete are in neither popup menu; they work only by being triggered and
    // passing that on to their buttons.
    NInsert = new QAction(QStringLiteral("Вставить"), this);
    NInsert->setObjectName(QStringLiteral("NInsert"));
    NDelete = new QAction(QStringLiteral("Удалить"), this);
    NDelete->setObjectName(QStringLiteral("NDelete"));

    connect(BitBtnOk, &QPushButton::clicked, this, &TColEditForm::BitBtnOkClick);
    connect(BBDefault, &QPushButton::clicked, this, &TColEditForm::BBDefaultClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TColEditForm::BitBtnDeleteClick);
    connect(BitBtnInsert, &QPushButton::clicked, this, &TColEditForm::BitBtnInsertClick);
    // Going through click() instead of calling the handler makes the action obey the button: a
    // disabled button ignores click(), so NDelete does nothing while deletion is disabled.
    connect(NInsert, &QAction::triggered, BitBtnInsert, &QPushButton::click);
    connect(NDelete, &QAction::triggered, BitBtnDelete, &QPushButton::click);
    connect(SGFields, &QTableWidget::cellClicked, this, &TColEditForm::SGFieldsClick);
    // The signal carries the new and the previous cell, of which only the new row is passed on.
    // The row is -1 when the table has no current cell, for instance after its last row is
    // removed, so the handler has to cope with that.
    connect(SGFields, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SGFieldsSelectCell(row); });
    // cellChanged is also emitted when code sets or changes an item, not just after typing, so
    // filling the table reaches this handler too.
    connect(SGFields, &QTableWidget::cellChanged, this, &TColEditForm::SGFieldsSetEditText);
    connect(EditFont, &QPushButton::clicked, this, &TColEditForm::EditFontClick);
    connect(EditTitleFont, &QPushButton::clicked, this, &TColEditForm::EditTitleFontClick);
    connect(N1, &QAction::triggered, this, &TColEditForm::N1Click);
    connect(N2, &QAction::triggered, this, &TColEditForm::N2Click);
    connect(N3, &QAction::triggered, this, &TColEditForm::N3Click);
    // The numbers are the alignment codes of AlignmentToText and not menu positions: left is 0,
    // right is 1, centre is 2. The menu lists centre second, so the middle action sends 2 and the
    // last one sends 1.
    connect(NAlignmentLeftJustify, &QAction::triggered, this, [this] { NAlignmentLeftJustifyClick(0); });
    connect(NAlignmentCenter, &QAction::triggered, this, [this] { NAlignmentLeftJustifyClick(2); });
    connect(NAlignmentRightJustify, &QAction::triggered, this, [this] { NAlignmentLeftJustifyClick(1); });
    connect(SpeedButtonIncFont, &QToolButton::clicked, this, &TColEditForm::SpeedButtonIncFontClick);
    connect(SpeedButtonDecFont, &QToolButton::clicked, this, &TColEditForm::SpeedButtonDecFontClick);
    // activated is emitted only when the user picks an entry. Selecting a colour from code
    // therefore does not run these two handlers.
    connect(EditColor, &QComboBox::activated, this, &TColEditForm::EditColorSelect);
    connect(EditFixedColor, &QComboBox::activated, this, &TColEditForm::EditFixedColorSelect);
    // currentIndexChanged, in contrast, also fires when code changes the selection, so loading
    // stored options runs EditDrawingStyleChange as well. The casts give the list one element
    // type, because the colour boxes are a subclass of QComboBox.
    for (QComboBox *b : {static_cast<QComboBox *>(EditDrawingStyle), static_cast<QComboBox *>(EditGradientStartColor),
                         static_cast<QComboBox *>(EditGradientEndColor),
                         static_cast<QComboBox *>(EditGradientHighlightStartColor),
                         static_cast<QComboBox *>(EditGradientHighlightEndColor)})
        connect(b, &QComboBox::currentIndexChanged, this, &TColEditForm::EditDrawingStyleChange);
    // The interval can be edited only while hints are ticked and the check box itself is enabled.
    // This runs when the tick changes; enabling or disabling the check box, or setting the state
    // it already has, does not trigger it.
    connect(CheckCellHint, &QCheckBox::toggled, this, [this](bool on) {
        EditHintInterval->setEnabled(on && CheckCellHint->isEnabled());
    });
    // Same rule for the stripe interval: it needs both a ticked and an enabled check box.
    connect(CheckStrippedRows, &QCheckBox::toggled, this, [this](bool on) {
        EditStrippedRows->setEnabled(on && CheckStrippedRows->isEnabled());
    });
}

// ---------------------------------------------------------------------------------------------

TNewFieldForm::TNewFieldForm(const QStringList &fields, QWidget *parent, const QStringList &captions) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewFieldForm"));
    setWindowTitle(QStringLiteral("Новая колонка"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(label(QStringLiteral("Укажите поле:"), this, "Label1"));
    ComboBoxFields = new QComboBox(this);
    ComboBoxFields->setObjectName(QStringLiteral("ComboBoxFields"));
    ComboBoxFields->setMaxVisibleItems(16);
    for (int i = 0; i < fields.size(); ++i) {
        // value() returns an empty string past the end of the list, so captions may be shorter
        // than fields or left out altogether; such fields appear by name alone.
        const QString caption = captions.value(i);
        ComboBoxFields->addItem(caption.isEmpty() || caption == fields[i] ? fields[i]
                                                                          : caption + QStringLiteral(" (") + fields[i] + QLatin1Char(')'),
                                fields[i]);
    }
    // Adding the first item to an empty combo box selects it, so the selection is cleared
    // afterwards and the user has to choose a field.
    ComboBoxFields->setCurrentIndex(-1);
    lay->addWidget(ComboBoxFields);
    auto *buttons = new QHBoxLayout;
    BitBtnOk = new QPushButton(QStringLiteral("Да"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    // Enter confirms the dialog, unlike in the column editor, where no cell editing has to be
    // protected from it here.
    BitBtnOk->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    lay->addLayout(buttons);
    // OK accepts without checking the selection. If nothing was chosen, the current index is still
    // -1 and the current data is invalid, so the caller has to test for that.
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
