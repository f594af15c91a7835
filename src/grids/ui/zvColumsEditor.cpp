#include "zvColumsEditor.h"

#include "AppDataFolderUnit.h"
#include "ColorBox.h"
#include "DataSource.h"
#include "Formatting.h"
#include "GridColors.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "QtColors.h"
#include "zvColorDialogForm.h"
#include "zvDBGrid.h"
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

const QString TColEditForm::WidthsSection = QStringLiteral("ColumnsEditor");

namespace {

const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");

enum Col { colID, colField, colTitle, colWidth, colVisible, colAlign, colReadOnly, colTitleAlign, colFont, colTitleFont,
           colCount };

QString yesNo(bool v) { return v ? Yes : No; }

// The mark drawn in a ticked box of the table.
const QPixmap &checkButton()
{
    static const QPixmap pm = [] {
        QPixmap p(8, 8);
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

// Widths typed into the table: a whole number, any blanks around it.
bool widthNumber(const QString &text, int &out) { return TryStrToInt(text.trimmed(), out); }

// One point larger or smaller; sizes never go below 1 point.
void stepFont(QFont &f, int delta)
{
    const int size = f.pointSize();
    if (size <= 0)
        return;
    f.setPointSize(qMax(1, size + delta));
}

class FieldsDelegate : public QStyledItemDelegate
{
public:
    FieldsDelegate(TColEditForm *form) : QStyledItemDelegate(form), FForm(form) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int col = index.column();
        if (col == colVisible || col == colReadOnly) {
            QStyleOptionViewItem o(option);
            initStyleOption(&o, index);
            o.text.clear();
            QStyle *style = o.widget ? o.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
            const QRect cell = option.rect;
            const int side = qMin(12, qMin(cell.width(), cell.height()) / 2 * 2);
            const QRect box(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
            p->save();
            p->fillRect(box, Qt::white);
            p->setPen(QColor(Qt::darkGray));
            p->drawLine(box.topLeft(), box.topRight());
            p->drawLine(box.topLeft(), box.bottomLeft());
            p->setPen(QColor(Qt::lightGray));
            p->drawLine(box.bottomLeft(), box.bottomRight());
            p->drawLine(box.topRight(), box.bottomRight());
            if (index.data().toString() == Yes) {
                const QPixmap &pm = checkButton();
                p->drawPixmap(box.center().x() - pm.width() / 2 + 1, box.center().y() - pm.height() / 2 + 1, pm);
            }
            p->restore();
            return;
        }
        if (col == colFont || col == colTitleFont) {
            TMyOBJ *obj = FForm->RowObject(index.row());
            if (!obj) {
                QStyledItemDelegate::paint(p, option, index);
                return;
            }
            const bool data = col == colFont;
            p->save();
            const QColor bg = ColorToQColor(data ? obj->Color : obj->TitleColor);
            p->fillRect(option.rect, bg.isValid() ? bg : option.palette.base().color());
            p->setFont(data ? obj->Font : obj->TitleFont);
            const QColor fg = ColorToQColor(data ? obj->FontX.Color : obj->TitleFontX.Color);
            p->setPen(fg.isValid() ? fg : option.palette.text().color());
            p->drawText(option.rect, Qt::AlignCenter, index.data().toString());
            if (option.state & QStyle::State_HasFocus) {
                p->setPen(QPen(option.palette.highlight().color(), 1, Qt::DotLine));
                p->drawRect(option.rect.adjusted(0, 0, -1, -1));
            }
            p->restore();
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }

private:
    TColEditForm *FForm;
};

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
    b->addItems({QStringLiteral("По верхнему краю"), QStringLiteral("Середина ячейки"), QStringLiteral("По нижнему краю")});
    return b;
}

QComboBox *linesBox(QWidget *parent, const char *name)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->addItems({QStringLiteral("Обычные"), QStringLiteral("Выпуклые"), QStringLiteral("Вдавленные")});
    return b;
}

} // namespace

QString AlignmentToText(int alignment)
{
    switch (alignment) {
    case 1:
        return QStringLiteral("Правое");
    case 2:
        return QStringLiteral("По центру");
    default:
        return QStringLiteral("Левое");
    }
}

int TextToAlignment(const QString &text)
{
    if (text == QStringLiteral("Левое"))
        return 0;
    if (text == QStringLiteral("По центру"))
        return 2;
    return 1;
}

// ---------------------------------------------------------------------------------------------

TEditorColorBox::TEditorColorBox(TColor defaultColor, QWidget *parent) : QComboBox(parent), FDefault(defaultColor)
{
    addColor(clNone, QStringLiteral("Нет"));
    addColor(clDefault, QStringLiteral("По умолчанию"));
    // the standard colours of the program's colour box, then the system colours of grids
    ColorBox standard;
    for (int i = 0; i < standard.count(); ++i)
        addColor(TColor(standard.itemData(i).toInt()), standard.itemText(i));
    addColor(clWindow, QStringLiteral("Окно"));
    addColor(clWindowText, QStringLiteral("Текст окна"));
    addColor(clBtnFace, QStringLiteral("Кнопка"));
    addColor(clBtnShadow, QStringLiteral("Тень кнопки"));
    addColor(clHighlight, QStringLiteral("Выделение"));
    addColor(clHighlightText, QStringLiteral("Текст выделения"));
    addColor(clInfoBk, QStringLiteral("Фон подсказки"));
}

void TEditorColorBox::addColor(TColor color, const QString &name)
{
    QPixmap swatch(16, 16);
    QColor q = ColorToQColor(color == clDefault ? FDefault : color);
    swatch.fill(q.isValid() ? q : QColor(Qt::transparent));
    addItem(QIcon(swatch), name, int(color));
}

TColor TEditorColorBox::Selected() const { return currentIndex() < 0 ? clNone : TColor(currentData().toInt()); }

void TEditorColorBox::SetSelected(TColor color)
{
    int i = findData(int(color));
    if (i < 0) {
        const QColor q = ColorToQColor(color);
        addColor(color, q.isValid() ? q.name().toUpper() : QString::number(color));
        i = count() - 1;
    }
    setCurrentIndex(i);
}

TColor TEditorColorBox::Chosen(bool noneAsDefault) const
{
    return TColor(GetColorBoxColor(quint32(Selected()), quint32(FDefault), noneAsDefault));
}

// ---------------------------------------------------------------------------------------------

TNewFieldForm::TNewFieldForm(const QStringList &fields, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewFieldForm"));
    setWindowTitle(QStringLiteral("Новая колонка"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(label(QStringLiteral("Укажите поле:"), this, "Label1"));
    ComboBoxFields = new QComboBox(this);
    ComboBoxFields->setObjectName(QStringLiteral("ComboBoxFields"));
    ComboBoxFields->setMaxVisibleItems(16);
    ComboBoxFields->addItems(fields);
    ComboBoxFields->setCurrentIndex(-1);
    lay->addWidget(ComboBoxFields);
    auto *buttons = new QHBoxLayout;
    BitBtnOk = new QPushButton(QStringLiteral("Да"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    lay->addLayout(buttons);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------------

TColEditForm::TColEditForm(TDBGridSaver *saver, QWidget *parent) : QDialog(parent), FSaver(saver), FGrid(saver->ThisGrid())
{
    setObjectName(QStringLiteral("ColEditForm"));
    setWindowTitle(QStringLiteral("Редактор таблицы"));
    setMinimumSize(700, 550);
    buildPages();
    FormCreate();
    new TzvFormSaver(this);
}

TColEditForm::~TColEditForm() { FormDestroy(); }

TMyOBJ *TColEditForm::RowObject(int row) const
{
    return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)].get() : nullptr;
}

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
    SGFields = new QTableWidget(0, colCount, page1);
    SGFields->setObjectName(QStringLiteral("SGFields"));
    SGFields->setHorizontalHeaderLabels({QString(), QStringLiteral("Поле"), QStringLiteral("Заголовок"),
                                         QStringLiteral("Ширина"), QStringLiteral("Видимо"), QStringLiteral("Выравнивание"),
                                         QStringLiteral("Только чтение"), QStringLiteral("Выравн.заг."),
                                         QStringLiteral("Данные"), QStringLiteral("Заголовок")});
    SGFields->verticalHeader()->hide();
    SGFields->setSelectionMode(QAbstractItemView::SingleSelection);
    SGFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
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
    EditHighlightTextColor = new TEditorColorBox(clNone, page2);
    EditHighlightTextColor->setObjectName(QStringLiteral("EditHighlightTextColor"));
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
    FSampleData->GetFieldDefs().Add("NAME", ftString, 20);
    FSampleData->GetFieldDefs().Add("VALUE", ftInteger);
    FSampleData->CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        FSampleData->Append();
        FSampleData->FieldByName("NAME")->SetAsString(QStringLiteral("Образец %1").arg(i));
        FSampleData->FieldByName("VALUE")->SetAsInteger(i * 100);
        FSampleData->Post();
    }
    FSampleData->First();
    FSampleSource = std::make_unique<DataSource>(nullptr, FSampleData.get());
    SampleGrid = new TzvDBGrid(page2);
    SampleGrid->setObjectName(QStringLiteral("SampleGrid"));
    SampleGrid->SetSaverEnabled(false);
    SampleGrid->SetSaverAutoPopup(false);
    SampleGrid->SetReadOnly(true);
    SampleGrid->SetDataSource(FSampleSource.get());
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
    EditFixedCols = spin(page3, "EditFixedCols", 0, 100);
    EditTitleMinHeight = spin(page3, "EditTitleMinHeight", 1, 1000, 5);
    EditCellHeights = spin(page3, "EditCellHeights", 1, 1000, 5);
    EditMaxColumnWidth = spin(page3, "EditMaxColumnWidth", 1, 10000, 5);
    CheckCellHint = check(QStringLiteral("Подсказки ячеек"), page3, "CheckCellHint");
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
    int rc = 0;
    for (QCheckBox *c : {CheckColMoving, CheckRowSizing, CheckColSizing, CheckTabStop, CheckAlwaysShowEditor,
                         CheckEnter2Tab, CheckTitles, CheckTitleHotTrack, CheckIndicator, CheckAutoSizeColumns,
                         CheckCellHint})
        g3->addWidget(c, 1 + rc++, 2);
    g3->setRowStretch(qMax(r, rc + 1), 1);
    PageControl->addTab(page3, QStringLiteral("Опции - разное"));

    // Row selection options
    auto *page4 = new QWidget(PageControl);
    page4->setObjectName(QStringLiteral("TabSheetSelection"));
    auto *g4 = new QGridLayout(page4);
    CheckStrippedRows = check(QStringLiteral("Полосатые строки, интервал:"), page4, "CheckStrippedRows");
    EditStrippedRows = spin(page4, "EditStrippedRows", 1, 1000);
    EditStrippedColor = new TEditorColorBox(0xF4F7F4, page4);
    EditStrippedColor->setObjectName(QStringLiteral("EditStrippedColor"));
    CheckSelectRows = check(QStringLiteral("Выделение всей строки"), page4, "CheckSelectRows");
    CheckAlwaysShowSelection = check(QStringLiteral("Всегда показывать выделение"), page4, "CheckAlwaysShowSelection");
    CheckMultiSelect = check(QStringLiteral("Множественное выделение"), page4, "CheckMultiSelect");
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
    NInsert = new QAction(QStringLiteral("Вставить"), this);
    NInsert->setObjectName(QStringLiteral("NInsert"));
    NDelete = new QAction(QStringLiteral("Удалить"), this);
    NDelete->setObjectName(QStringLiteral("NDelete"));

    connect(BitBtnOk, &QPushButton::clicked, this, &TColEditForm::BitBtnOkClick);
    connect(BBDefault, &QPushButton::clicked, this, &TColEditForm::BBDefaultClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TColEditForm::BitBtnDeleteClick);
    connect(BitBtnInsert, &QPushButton::clicked, this, &TColEditForm::BitBtnInsertClick);
    connect(NInsert, &QAction::triggered, BitBtnInsert, &QPushButton::click);
    connect(NDelete, &QAction::triggered, BitBtnDelete, &QPushButton::click);
    connect(SGFields, &QTableWidget::cellClicked, this, &TColEditForm::SGFieldsClick);
    connect(SGFields, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { SGFieldsSelectCell(row); });
    connect(SGFields, &QTableWidget::cellChanged, this, &TColEditForm::SGFieldsSetEditText);
    connect(EditFont, &QPushButton::clicked, this, &TColEditForm::EditFontClick);
    connect(EditTitleFont, &QPushButton::clicked, this, &TColEditForm::EditTitleFontClick);
    connect(N1, &QAction::triggered, this, &TColEditForm::N1Click);
    connect(N2, &QAction::triggered, this, &TColEditForm::N2Click);
    connect(N3, &QAction::triggered, this, &TColEditForm::N3Click);
    connect(NAlignmentLeftJustify, &QAction::triggered, this, [this] { NAlignmentLeftJustifyClick(0); });
    connect(NAlignmentCenter, &QAction::triggered, this, [this] { NAlignmentLeftJustifyClick(2); });
    connect(NAlignmentRightJustify, &QAction::triggered, this, [this] { NAlignmentLeftJustifyClick(1); });
    connect(SpeedButtonIncFont, &QToolButton::clicked, this, &TColEditForm::SpeedButtonIncFontClick);
    connect(SpeedButtonDecFont, &QToolButton::clicked, this, &TColEditForm::SpeedButtonDecFontClick);
    connect(EditColor, &QComboBox::activated, this, &TColEditForm::EditColorSelect);
    connect(EditFixedColor, &QComboBox::activated, this, &TColEditForm::EditFixedColorSelect);
    for (QComboBox *b : {static_cast<QComboBox *>(EditDrawingStyle), static_cast<QComboBox *>(EditGradientStartColor),
                         static_cast<QComboBox *>(EditGradientEndColor),
                         static_cast<QComboBox *>(EditGradientHighlightStartColor),
                         static_cast<QComboBox *>(EditGradientHighlightEndColor)})
        connect(b, &QComboBox::currentIndexChanged, this, &TColEditForm::EditDrawingStyleChange);
    connect(CheckCellHint, &QCheckBox::toggled, this, [this](bool on) {
        EditHintInterval->setEnabled(on && CheckCellHint->isEnabled());
    });
    connect(CheckStrippedRows, &QCheckBox::toggled, this, [this](bool on) {
        EditStrippedRows->setEnabled(on && CheckStrippedRows->isEnabled());
    });
}

void TColEditForm::appendRow(const QStringList &cells, std::unique_ptr<TMyOBJ> obj)
{
    const bool filling = FFilling;
    FFilling = true;
    const int row = SGFields->rowCount();
    SGFields->insertRow(row);
    FRows.push_back(std::move(obj));
    for (int c = 0; c < colCount; ++c) {
        auto *item = new QTableWidgetItem(cells.value(c));
        if (c != colTitle && c != colWidth)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        SGFields->setItem(row, c, item);
    }
    FFilling = filling;
}

void TColEditForm::fillRows()
{
    TzvDBGrid *g = FGrid;
    for (int i = 0; i < g->Columns().Count(); ++i) {
        TzvColumn *c = g->Columns()[i];
        auto obj = std::make_unique<TMyOBJ>();
        obj->Font = c->Font().value_or(g->font());
        obj->TitleFont = c->Title().Font.value_or(g->TitleFont());
        obj->FontX = FSaver->ColumnFontX(c);
        obj->TitleFontX = FSaver->ColumnTitleFontX(c);
        obj->Color = c->Color() == clNone ? g->Color() : c->Color();
        obj->TitleColor = c->Title().Color == clNone ? g->FixedColor() : c->Title().Color;
        const QString fontName = obj->Font.family();
        const QString titleFontName = obj->TitleFont.family();
        appendRow({QString::number(qMax(0, c->ID())), c->FieldName().trimmed(), c->Title().Caption.trimmed(),
                   QString::number(c->Width()), yesNo(c->Visible()), AlignmentToText(c->Alignment()), yesNo(c->ReadOnly()),
                   AlignmentToText(c->Title().Alignment), fontName, titleFontName},
                  std::move(obj));
    }
}

void TColEditForm::FormCreate()
{
    FFilling = true;
    TzvDBGrid *g = FGrid;
    const GlobalGridLook &gl = GridLook();
    auto val = [this](const char *p) { return FSaver->OptionValue(QString::fromLatin1(p)); };
    // 1. the rows
    if (g)
        fillRows();
    // 2. options
    const int fixed = val("FixedCols");
    EditFixedCols->setValue(fixed < 0 ? 0 : fixed);
    EditFixedCols->setEnabled(fixed >= 0);
    LabelFixedCols->setEnabled(fixed >= 0);
    EditGridLineWidth->setValue(qMax(1, val("GridLineWidth")));
    CheckIndicator->setChecked(val("Indicator") != 0);
    CheckTitleHotTrack->setChecked(val("TitleHotTrack") != 0);
    CheckTitleHotTrack->setEnabled(gl.GlobalTitleHotTrack == 0);
    CheckTabStop->setChecked(val("TabStop") != 0);
    CheckAlwaysShowEditor->setChecked(val("AlwaysShowEditor") != 0);
    CheckAlwaysShowSelection->setChecked(val("AlwaysShowSelection") != 0);
    CheckAlwaysShowSelection->setEnabled(gl.GlobalAlwaysShowSelection == 0);
    CheckTitles->setChecked(val("CheckTitle") != 0);
    CheckSelectRows->setChecked(val("SelectRows") != 0);
    CheckMultiSelect->setChecked(val("MultiSelect") != 0);
    // 3. colour boxes
    EditColor->SetSelected(val("Color"));
    EditFixedColor->SetSelected(val("FixedColor"));
    EditGradientStartColor->SetSelected(val("GradientStartColor"));
    EditGradientEndColor->SetSelected(val("GradientEndColor"));
    EditGradientHighlightStartColor->SetSelected(val("GradientHighlightStartColor"));
    EditGradientHighlightEndColor->SetSelected(val("GradientHighlightEndColor"));
    EditStrippedColor->SetSelected(val("StrippedColor"));
    EditColorLine->SetSelected(val("ColorLine"));
    EditHighlightColor->SetSelected(val("HighlightColor"));
    EditHighlightTextColor->SetSelected(val("HighlightTextColor"));
    EditFullRowSelectionColor->SetSelected(val("FullRowSelectionColor"));
    FOldColor = EditColor->Chosen();
    FOldFixedColor = EditFixedColor->Chosen();
    EditDrawingStyle->setCurrentIndex(qBound(0, val("DrawingStyle"), 2));
    EditDrawingStyle->setEnabled(!gl.IsGlobalDrawingStyle);
    const int stripped = val("StrippedRows");
    CheckStrippedRows->setChecked(stripped > 0);
    EditStrippedRows->setValue(stripped > 0 ? stripped : 3);
    CheckStrippedRows->setEnabled(gl.GlobalStrippedRows == 0);
    EditStrippedRows->setEnabled(gl.GlobalStrippedRows == 0 && stripped > 0);
    EditStrippedColor->setEnabled(!gl.IsGlobalStrippedColor);
    EditFullRowSelectionColor->setEnabled(!gl.IsGlobalFullRowSelectionColor);
    EditHighlightTextColor->setEnabled(gl.GlobalHighlightTextColor == clNone);
    LabelHighlightTextColor->setEnabled(EditHighlightTextColor->isEnabled());
    // 5. fonts
    FGridFont = FSaver->Font();
    FGridFontX = FSaver->FontX();
    FTitleFont = FSaver->TitleFont();
    FTitleFontX = FSaver->TitleFontX();
    // 4. the style rules, the sample
    FFilling = false;
    EditDrawingStyleChange();
    FFilling = true;
    rowFontsChanged();
    const int widths[colCount] = {0, 90, 120, 55, 60, 100, 100, 85, 100, 100};
    for (int c = colField; c < colCount; ++c)
        SGFields->setColumnWidth(c, widths[c]);
    SGFields->setColumnWidth(colID, QFontMetrics(SGFields->font()).horizontalAdvance(QStringLiteral("000")) + 4 + 8);
    // 6. read-only
    CheckReadOnly->setChecked(val("ReadOnly") != 0);
    CheckReadOnly->setEnabled(!FSaver->DefaultReadOnly());
    // 7. the options of the library grid
    const bool library = g != nullptr;
    if (library) {
        EditTitleMinHeight->setValue(val("TitleMinHeight"));
        EditMaxColumnWidth->setValue(val("MaxColumnWidth"));
        EditCellHeights->setValue(val("CELLROWS"));
        CheckEnter2Tab->setChecked(val("Enter2Tab") != 0);
        CheckRowSizing->setChecked(val("RowSizing") != 0);
        CheckColSizing->setChecked(val("ColSizing") != 0);
        CheckColMoving->setChecked(val("ColMoving") != 0);
        CheckAutoSizeColumns->setChecked(val("AutoSizeColumns") != 0);
        EditHintInterval->setValue(val("HintInterval") / 1000);
        CheckCellHint->setChecked(val("CellHint") != 0);
        EditLines3dV->setCurrentIndex(qBound(0, val("Lines3dV"), 2));
        EditLines3dH->setCurrentIndex(qBound(0, val("Lines3dH"), 2));
    }
    for (QWidget *w : std::initializer_list<QWidget *>{
             EditTitleMinHeight, LabelTitleMinHeight, EditMaxColumnWidth, LabelMaxColumnWidth, EditCellHeights,
             LabelCellHeights, CheckEnter2Tab, CheckRowSizing, CheckColSizing, CheckColMoving, CheckAutoSizeColumns,
             LabelHintInterval, CheckCellHint, EditLines3dV, LabelLines3dV, EditLines3dH, LabelLines3dH, EditCellLayout,
             LabelCellLayout, EditTitleLayout, LabelTitleLayout})
        w->setEnabled(library);
    EditHintInterval->setEnabled(library && CheckCellHint->isChecked());
    // 8. first page, the vertical layouts
    PageControl->setCurrentIndex(0);
    EditCellLayout->setCurrentIndex(qBound(0, val("CellLayout"), 2));
    EditTitleLayout->setCurrentIndex(qBound(0, val("TitleLayout"), 2));
    FFilling = false;
    // 9. the Delete button for the first row
    if (SGFields->rowCount() > 0)
        SGFields->setCurrentCell(0, colField);
    UpdateDeleteButton(SGFields->currentRow());
    // 10. the table's own column widths
    readWidths();
}

void TColEditForm::FormDestroy()
{
    FRows.clear();
    writeWidths();
}

namespace {
// The ini of the editor's own table widths: the program's default ini, else "GridSaver.ini" in
// the local data folder.
template <class F>
void withWidthsIni(F &&f)
{
    if (TzvIniFile *ini = DefaultIniFile()) {
        f(*ini, false);
        return;
    }
    IniFile ini(GetAppLocalDataFolder() + QStringLiteral("GridSaver.ini"));
    f(ini, true);
}
} // namespace

void TColEditForm::readWidths()
{
    withWidthsIni([this](CustomIniFile &ini, bool) {
        for (int c = 0; c < colCount; ++c) {
            const int w = ini.ReadInteger(WidthsSection, QStringLiteral("ColWidth%1").arg(c), SGFields->columnWidth(c));
            if (w > 0)
                SGFields->setColumnWidth(c, w);
        }
    });
}

void TColEditForm::writeWidths()
{
    withWidthsIni([this](CustomIniFile &ini, bool own) {
        for (int c = 0; c < colCount; ++c)
            ini.WriteInteger(WidthsSection, QStringLiteral("ColWidth%1").arg(c), SGFields->columnWidth(c));
        if (own)
            ini.UpdateFile();
    });
}

void TColEditForm::showFontButtons()
{
    EditFont->setText(FGridFont.family());
    EditFont->setFont(FGridFont);
    EditTitleFont->setText(FTitleFont.family());
    EditTitleFont->setFont(FTitleFont);
}

// The sample table and the font buttons follow the editor's fonts; the rows' height follows the
// grid font.
void TColEditForm::rowFontsChanged()
{
    showFontButtons();
    applySample();
    const int h = QFontMetrics(FGridFont).height() + 4;
    SGFields->verticalHeader()->setMinimumSectionSize(1);
    SGFields->verticalHeader()->setDefaultSectionSize(h);
    for (int r = 0; r < SGFields->rowCount(); ++r)
        SGFields->setRowHeight(r, h);
    SGFields->viewport()->update();
}

void TColEditForm::applySample()
{
    SampleGrid->SetColor(EditColor->Chosen());
    SampleGrid->SetFixedColor(EditFixedColor->Chosen());
    SampleGrid->SetDrawingStyle(TGridDrawingStyle(qBound(0, EditDrawingStyle->currentIndex(), 2)));
    SampleGrid->SetGradientStartColor(EditGradientStartColor->Chosen());
    SampleGrid->SetGradientEndColor(EditGradientEndColor->Chosen());
    SampleGrid->setFont(FGridFont);
    SampleGrid->SetTitleFont(FTitleFont);
}

void TColEditForm::EditDrawingStyleChange()
{
    if (FFilling)
        return;
    const GlobalGridLook &gl = GridLook();
    const bool gradient = EditDrawingStyle->currentIndex() == int(gdsGradient);
    const bool classic = EditDrawingStyle->currentIndex() == int(gdsClassic);
    for (QLabel *l : {LabelGradientFixed, LabelGradientStart, LabelGradientEnd, LabelGradientHighlight,
                      LabelGradientHighlightStart, LabelGradientHighlightEnd})
        l->setEnabled(gradient);
    EditGradientStartColor->setEnabled(gradient && gl.GlobalGradientStartColor == clNone);
    EditGradientEndColor->setEnabled(gradient && gl.GlobalGradientEndColor == clNone);
    EditGradientHighlightStartColor->setEnabled(gradient && gl.GlobalGradientHighlightStartColor == clNone);
    EditGradientHighlightEndColor->setEnabled(gradient && gl.GlobalGradientHighlightEndColor == clNone);
    LabelClassic->setEnabled(classic);
    EditFixedColor->setEnabled(classic);
    LabelFixedColor->setEnabled(classic);
    EditColorLine->setEnabled(classic && gl.GlobalLineColor == clNone);
    LabelColorLine->setEnabled(EditColorLine->isEnabled());
    EditHighlightColor->setEnabled(classic && gl.GlobalHighlightColor == clNone);
    LabelHighlightColor->setEnabled(EditHighlightColor->isEnabled());
    applySample();
}

void TColEditForm::UpdateDeleteButton(int row)
{
    bool deletable = false;
    if (row >= 0 && row < SGFields->rowCount()) {
        const QString id = SGFields->item(row, colID)->text();
        deletable = id == QLatin1String("-1") || FSaver->IsInserted(StrToIntDef(id, 0));
    }
    BitBtnDelete->setEnabled(deletable);
}

void TColEditForm::SGFieldsSelectCell(int row) { UpdateDeleteButton(row); }

void TColEditForm::SGFieldsClick(int row, int col)
{
    if (row < 0 || row >= SGFields->rowCount())
        return;
    QTableWidgetItem *item = SGFields->item(row, col);
    if (col == colVisible || col == colReadOnly) {
        item->setText(item->text() == Yes ? No : Yes);
        return;
    }
    FMenuRow = row;
    FMenuCol = col;
    if (col == colAlign || col == colTitleAlign)
        PopupAlignment->popup(QCursor::pos());
    else if (col == colFont || col == colTitleFont)
        PopupParams->popup(QCursor::pos());
}

void TColEditForm::SGFieldsSetEditText(int row, int col)
{
    if (FFilling || col != colWidth || row < 0)
        return;
    int w = 0;
    if (!widthNumber(SGFields->item(row, col)->text(), w))
        CreateHintE(QStringLiteral("Что это за число?"));
}

void TColEditForm::NAlignmentLeftJustifyClick(int alignment)
{
    if (FMenuRow < 0 || FMenuRow >= SGFields->rowCount() || (FMenuCol != colAlign && FMenuCol != colTitleAlign))
        return;
    SGFields->item(FMenuRow, FMenuCol)->setText(AlignmentToText(alignment));
}

bool TColEditForm::editFont(QFont &font, FontExtras &x)
{
    TzvFontDialogForm dlg(this);
    TColor color = x.Color;
    dlg.SetSelectedFont(&font, &color);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.GetSelectedFont(&font, &color);
    x.Color = color;
    return true;
}

void TColEditForm::N1Click()
{
    TMyOBJ *obj = RowObject(FMenuRow);
    if (!obj)
        return;
    const bool data = FMenuCol == colFont;
    QFont &f = data ? obj->Font : obj->TitleFont;
    if (editFont(f, data ? obj->FontX : obj->TitleFontX))
        SGFields->item(FMenuRow, data ? colFont : colTitleFont)->setText(f.family());
    SGFields->viewport()->update();
}

void TColEditForm::N2Click()
{
    TMyOBJ *obj = RowObject(FMenuRow);
    if (!obj)
        return;
    TColor &c = FMenuCol == colFont ? obj->Color : obj->TitleColor;
    TColor chosen = c;
    if (ExecuteColorDialog(chosen))
        c = chosen;
    SGFields->viewport()->update();
}

void TColEditForm::N3Click()
{
    TMyOBJ *obj = RowObject(FMenuRow);
    if (!obj)
        return;
    if (FMenuCol == colFont) {
        obj->Color = EditColor->Chosen();
        obj->Font = FGridFont;
        obj->FontX = FGridFontX;
        SGFields->item(FMenuRow, colFont)->setText(obj->Font.family());
    } else {
        obj->TitleColor = EditFixedColor->Chosen();
        obj->TitleFont = FTitleFont;
        obj->TitleFontX = FTitleFontX;
        SGFields->item(FMenuRow, colTitleFont)->setText(obj->TitleFont.family());
    }
    SGFields->viewport()->update();
}

void TColEditForm::EditFontClick()
{
    if (editFont(FGridFont, FGridFontX))
        rowFontsChanged();
}

void TColEditForm::EditTitleFontClick()
{
    if (editFont(FTitleFont, FTitleFontX))
        rowFontsChanged();
}

void TColEditForm::SpeedButtonIncFontClick()
{
    stepFont(FGridFont, 1);
    stepFont(FTitleFont, 1);
    for (auto &o : FRows) {
        stepFont(o->Font, 1);
        stepFont(o->TitleFont, 1);
    }
    rowFontsChanged();
}

void TColEditForm::SpeedButtonDecFontClick()
{
    if (FGridFont.pointSize() > 1)
        stepFont(FGridFont, -1);
    if (FTitleFont.pointSize() > 1)
        stepFont(FTitleFont, -1);
    // the rows' fonts stop at 1 point as well
    for (auto &o : FRows) {
        stepFont(o->Font, -1);
        stepFont(o->TitleFont, -1);
    }
    rowFontsChanged();
}

void TColEditForm::EditColorSelect()
{
    const TColor now = EditColor->Chosen();
    for (auto &o : FRows)
        if (o->Color == FOldColor)
            o->Color = now;
    FOldColor = now;
    applySample();
    SGFields->viewport()->update();
}

void TColEditForm::EditFixedColorSelect()
{
    const TColor now = EditFixedColor->Chosen();
    for (auto &o : FRows)
        if (o->TitleColor == FOldFixedColor)
            o->TitleColor = now;
    FOldFixedColor = now;
    applySample();
    SGFields->viewport()->update();
}

void TColEditForm::BitBtnDeleteClick()
{
    const int row = SGFields->currentRow();
    if (!BitBtnDelete->isEnabled() || row < 0 || row >= SGFields->rowCount())
        return;
    FRows.erase(FRows.begin() + row);
    SGFields->removeRow(row);
    UpdateDeleteButton(SGFields->currentRow());
}

void TColEditForm::BitBtnInsertClick()
{
    if (!BitBtnInsert->isEnabled())
        return;
    QStringList fields;
    if (DataSet *ds = FGrid ? FGrid->DataSetOf() : nullptr)
        for (int i = 0; i < ds->FieldCount(); ++i)
            fields << ds->Fields(i)->FieldName();
    TNewFieldForm dlg(fields, this);
    if (dlg.exec() != QDialog::Accepted || dlg.ComboBoxFields->currentIndex() < 0)
        return;
    const QString field = dlg.ComboBoxFields->currentText();
    auto obj = std::make_unique<TMyOBJ>();
    obj->Font = FGridFont;
    obj->FontX = FGridFontX;
    obj->TitleFont = FTitleFont;
    obj->TitleFontX = FTitleFontX;
    obj->Color = EditColor->Chosen();
    obj->TitleColor = EditFixedColor->Chosen();
    const QString fontName = obj->Font.family(), titleFontName = obj->TitleFont.family();
    appendRow({QStringLiteral("-1"), field, field, QStringLiteral("50"), Yes, AlignmentToText(0), No, AlignmentToText(0),
               fontName, titleFontName},
              std::move(obj));
    SGFields->setRowHeight(SGFields->rowCount() - 1, QFontMetrics(FGridFont).height() + 4);
    SGFields->setCurrentCell(SGFields->rowCount() - 1, colField);
    UpdateDeleteButton(SGFields->currentRow());
}

void TColEditForm::BitBtnOkClick()
{
    // Every width is checked before anything is applied: a width that is not a number changes
    // nothing and keeps the dialog open.
    std::vector<int> widths;
    for (int r = 0; r < SGFields->rowCount(); ++r) {
        int w = 0;
        if (!widthNumber(SGFields->item(r, colWidth)->text(), w)) {
            SGFields->setCurrentCell(r, colWidth);
            CreateHintE(QStringLiteral("Что это за число?"));
            return;
        }
        widths.push_back(qMax(0, w));
    }
    TDBGridSaver *s = FSaver;
    auto set = [s](const char *p, int v) { s->SetOptionValue(QString::fromLatin1(p), v); };
    // 1.
    if (EditFixedCols->isEnabled())
        set("FixedCols", EditFixedCols->value());
    set("GridLineWidth", EditGridLineWidth->value());
    set("Indicator", CheckIndicator->isChecked());
    if (CheckTitleHotTrack->isEnabled())
        set("TitleHotTrack", CheckTitleHotTrack->isChecked());
    set("TabStop", CheckTabStop->isChecked());
    set("AlwaysShowEditor", CheckAlwaysShowEditor->isChecked());
    if (CheckAlwaysShowSelection->isEnabled())
        set("AlwaysShowSelection", CheckAlwaysShowSelection->isChecked());
    set("MultiSelect", CheckMultiSelect->isChecked());
    set("CheckTitle", CheckTitles->isChecked());
    set("SelectRows", CheckSelectRows->isChecked());
    // 2.
    if (EditFixedColor->isEnabled())
        set("FixedColor", EditFixedColor->Chosen());
    set("Color", EditColor->Chosen());
    s->SetFont(FGridFont, FGridFontX);
    s->SetTitleFont(FTitleFont, FTitleFontX);
    if (CheckStrippedRows->isEnabled())
        set("StrippedRows", CheckStrippedRows->isChecked() ? EditStrippedRows->value() : 0);
    if (EditDrawingStyle->isEnabled())
        set("DrawingStyle", EditDrawingStyle->currentIndex());
    const std::pair<TEditorColorBox *, const char *> colours[] = {
        {EditGradientStartColor, "GradientStartColor"},
        {EditGradientHighlightStartColor, "GradientHighlightStartColor"},
        {EditGradientEndColor, "GradientEndColor"},
        {EditGradientHighlightEndColor, "GradientHighlightEndColor"},
        {EditStrippedColor, "StrippedColor"},
        {EditFullRowSelectionColor, "FullRowSelectionColor"},
        {EditColorLine, "ColorLine"},
        {EditHighlightColor, "HighlightColor"},
    };
    for (const auto &[box, prop] : colours)
        if (box->isEnabled())
            set(prop, box->Chosen(box != EditStrippedColor && box != EditFullRowSelectionColor));
    set("HighlightTextColor", EditHighlightTextColor->Chosen());
    // 3. options of the library grid
    if (FGrid) {
        set("TitleMinHeight", EditTitleMinHeight->value());
        set("MaxColumnWidth", EditMaxColumnWidth->value());
        set("CELLROWS", EditCellHeights->value());
        set("Enter2Tab", CheckEnter2Tab->isChecked());
        if (EditCellLayout->isEnabled())
            set("CellLayout", EditCellLayout->currentIndex());
        if (EditTitleLayout->isEnabled())
            set("TitleLayout", EditTitleLayout->currentIndex());
        if (CheckCellHint->isEnabled())
            set("CellHint", CheckCellHint->isChecked());
        set("Lines3dV", EditLines3dV->currentIndex());
        set("Lines3dH", EditLines3dH->currentIndex());
        set("RowSizing", CheckRowSizing->isChecked());
        set("ColSizing", CheckColSizing->isChecked());
        set("ColMoving", CheckColMoving->isChecked());
        set("AutoSizeColumns", CheckAutoSizeColumns->isChecked());
        if (EditHintInterval->isEnabled())
            set("HintInterval", EditHintInterval->value() * 1000);
    }
    // 4.
    if (CheckReadOnly->isEnabled())
        set("ReadOnly", CheckReadOnly->isChecked());
    // 5. the columns
    const TColor parentColor = EditColor->Chosen();
    const TColor parentTitleColor = EditFixedColor->Chosen();
    for (int r = 0; r < SGFields->rowCount(); ++r) {
        auto text = [this, r](int c) { return SGFields->item(r, c)->text(); };
        const QString idText = text(colID);
        const int id = qMax(0, StrToIntDef(idText, 0));
        const bool inserted = idText == QLatin1String("-1") || s->IsInserted(StrToIntDef(idText, 0));
        const TMyOBJ *o = FRows[size_t(r)].get();
        s->SetValues(id, r, text(colField), text(colTitle), widths[size_t(r)], text(colVisible) != No,
                     TextToAlignment(text(colAlign)), text(colReadOnly) == Yes, TextToAlignment(text(colTitleAlign)),
                     o->Color, parentColor, o->Font, o->FontX, o->TitleColor, parentTitleColor, o->TitleFont,
                     o->TitleFontX, inserted);
    }
    // 6.
    s->EndValues(SGFields->rowCount());
    // 7. the columns the saver made are rebuilt from the stored layout; the layout is applied
    // also when the saver's own restoring is switched off, so that accepted columns never
    // silently stay as they were
    if (TzvDBGrid *g = FGrid) {
        for (int i = g->Columns().Count() - 1; i >= 0; --i)
            if (s->IsInserted(g->Columns()[i]->ID()))
                g->Columns().Delete(i);
        s->ClearInserted();
        s->LoadLayoutValues();
        s->ApplyLayoutValues();
    }
    accept();
}

void TColEditForm::BBDefaultClick()
{
    FSaver->SetDefault();
    zvMessage(QStringLiteral("Данные изменения придут в действие только после перезагрузки формы"), QStringLiteral("!"));
    reject();
}
