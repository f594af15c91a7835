/*
 * Shows the designer's control panel: toolbars, menus and the dialogs that edit the selected
 * components. Input goes from a widget to TQREditPanelModel or straight to the session; the model
 * publishes the state of its controls by name, and applyControls copies it into the widgets. That
 * way back can fire the same change signals as the user does, and the model's InButtonsSetting
 * tells the two apart. Toolbars must be built before menus, which look up their buttons, and both
 * before the model's callbacks are set. afterR tells the owner that the view changed, and
 * ThOnClose decides whether the edited form may close.
 */
#include "PanelUnit.h"

#include "BandEngine.h"
#include "ColorBox.h"
#include "EditBarCodeUnit.h"
#include "EditShapeUnit.h"
#include "Exceptions.h"
#include "GetMemoTextUnit.h"
#include "PanelCommands.h"
#include "QRExprBuilderUnit.h"
#include "reFieldsListUnit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvMessageUnit.h"

#include <QAction>
#include <QBoxLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace {

// Suggestions only: the box is editable, so a size such as 13 can be typed.
const QStringList kFontSizes = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};
// Also suggestions for an editable box; picking the empty first entry removes the mask.
const QStringList kMasks = {"", "#.00", "#.00; ; ;", "#.00;-#.00; ;", "#.#", "#.#;-#.#; ;", "### ### ###.00", "dd.mm.yy",
                            "dd.mm.yyyy"};
// In the order of the brush styles the index stands for.
const QStringList kBrushStyles = {QStringLiteral("Сплошной"),      QStringLiteral("Прозрачный"),
                                  QStringLiteral("Горизонтальные линии"), QStringLiteral("Вертикальные линии"),
                                  QStringLiteral("Диагональ вниз"), QStringLiteral("Диагональ вверх"),
                                  QStringLiteral("Сетка"),         QStringLiteral("Косая сетка")};

// One row of the "add component" menu. Name becomes the action's object name and Class is the text
// given to CreateNewAPPENDOBJ. A null Name marks a separator, the one row where Class may be null
// as well.
struct AddItem
{
    const char *Name;
    QString Caption;
    QString Hint;
    const char *Class;
};

// The rows appear in the menu in this order, with the null row parting the ordinary components
// from the two band classes. The list is built on the first call and kept, so the returned
// reference stays valid.
const std::vector<AddItem> &addMenuItems()
{
    static const std::vector<AddItem> items = {
        {"NExpression", QStringLiteral("Выражение"),
         QStringLiteral("Универсальная компонента для вставки\r1) строки (через \"\"), \r2) поля таблицы (с указанием поля\r"
                        "   -просто именем, или через [], или через ИМЯ_ТАБЛ.ИМЯ_ПОЛЯ)\r3) функции - см.список функций"),
         "TQRExpr"},
        {"NLabel", QStringLiteral("Текст"), QStringLiteral("Вставка текста (кавычки не нужны)"), "TQRLabel"},
        {"NField", QStringLiteral("Поле таблицы"), QStringLiteral("Вставка поля (кавычки не нужны)"), "TQRDBText"},
        {"NSysDATA", QStringLiteral("Системные данные"),
         QStringLiteral("Вставка системных данных (время,дата, тек.запись, тек.страница, кол-во записей и т.д.)"), "TQRSysData"},
        {"Nmemo", QStringLiteral("Обычный текст из файла"),
         QStringLiteral("Вставка обычного текста из файла, содержимое которого\rнаходится во внешнем файле"), "TQRMemo"},
        {"NImage", QStringLiteral("Картинка из файла"), QStringLiteral("Вставка картинки, которая находится во внешнем файле"),
         "TQRImage"},
        {"NDBImage", QStringLiteral("Картинка из таблицы"),
         QStringLiteral("Вставка картинки, находящейся в таблице (для таблиц,\rподдерживающих хранение картинок)"), "TQRDBImage"},
        {"NRichText", QStringLiteral("Форматированный текст"),
         QStringLiteral("Вставка текста в Rich-формате,\rкоторый находится во внешнем файле"), "TQRRichText"},
        {"NShape", QStringLiteral("Фигура"), QStringLiteral("Окружность, прямоугольник, линия и др."), "TQRShape"},
        {"NShapeAH", QStringLiteral("Вертикальная линия"),
         QStringLiteral("Линия от верха до низу панели с целью нарисовать\rвертикальные линии в таблицах"), "TQRShapeAH"},
        {"NBarcode", QStringLiteral("Штрих-код"), QStringLiteral("Штрих-код"), "TREBarcode"},
        {nullptr, QString(), QString(), nullptr},
        {"NPanel", QStringLiteral("Панель"), QStringLiteral("Панели разных типов"), "TQRBand"},
        {"NGroup", QStringLiteral("Панель группы"), QStringLiteral("Панель групповая"), "TQRGroup"},
    };
    return items;
}

// The panel's pictures: small glyphs of our own.
QIcon glyphIcon(const QString &glyph)
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f = p.font();
    // Counts UTF-16 units: "≡←" has two and is drawn 12 pixels high, while a third unit drops the
    // size to 8 to fit the 18 pixel square. An empty glyph gives a transparent icon, which is what
    // the text-only buttons use.
    f.setPixelSize(glyph.size() > 2 ? 8 : 12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(40, 60, 110));
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// A spin edit whose up arrow lowers the value (EditTop, EditHeight).
class ReversedSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;
    // Qt sends the arrows, the cursor keys and the wheel through stepBy, so all of them are
    // reversed: one step up turns 10 into 9. Typed numbers and setValue are not affected.
    void stepBy(int steps) override { QSpinBox::stepBy(-steps); }
};

QSpinBox *sizeEdit(QWidget *parent, const char *name, bool reversed)
{
    QSpinBox *s = reversed ? new ReversedSpinBox(parent) : new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // The default range of QSpinBox ends at 99, so a component 250 wide would show as 99. Negative
    // positions need room too.
    s->setRange(-1000000, 1000000);
    s->setMinimumWidth(64);
    return s;
}

QComboBox *panelList(QWidget *parent, const char *name, const QStringList &items, const QString &hint, bool editable = false)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // Filled before the caller connects its handler, so the automatic choice of the first item is
    // not taken for a user's change.
    c->addItems(items);
    c->setEditable(editable);
    c->setToolTip(hint);
    return c;
}

ColorBox *panelColorBox(QWidget *parent, const char *name, const QString &hint)
{
    auto *c = new ColorBox(parent);
    c->setObjectName(QLatin1String(name));
    c->AddSettingsItems();
    c->setToolTip(hint);
    return c;
}

// Turns the font dialog's answer into the model's font. The colour comes separately because QFont
// holds none.
TQRFont fontOf(const QFont &f, int color)
{
    TQRFont out;
    out.Name = f.family();
    // pointSize is -1 for a font whose size was set in pixels; such a font becomes size 1.
    out.Size = std::max(1, f.pointSize());
    out.Bold = f.bold();
    out.Italic = f.italic();
    out.Underline = f.underline();
    out.StrikeOut = f.strikeOut();
    out.Color = color;
    return out;
}

} // namespace

TQREditPanelForm::TQREditPanelForm(TLayoutEditSession &session, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FSession(session),
      FModel(std::make_unique<TQREditPanelModel>(session))
{
    setObjectName(QStringLiteral("QREditPanelForm"));
    setWindowTitle(QStringLiteral("Панель управления"));
    ControlBarTop11 = new QWidget(this);
    ControlBarTop11->setObjectName(QStringLiteral("ControlBarTop11"));
    buildToolbars();
    buildMenus();
    // The toolbar layout of the last session, then one item per toolbar under "Панели".
    RestoreControlBar(ControlBarTop11, true);
    for (QToolBar *bar : ToolBars) {
        QAction *item = NPanelsList->addAction(bar->windowTitle());
        item->setCheckable(true);
        // The panel is not shown yet, so isVisible would be false for every bar; isHidden looks at
        // the bar's own state as the restored layout left it. The handler is connected after this,
        // so setting the first mark does not touch the bar.
        item->setChecked(!bar->isHidden());
        connect(item, &QAction::toggled, bar, &QWidget::setVisible);
    }
    // From here on a refresh of the model reaches the widgets. SetEditorButtons comes last so that
    // the first fill already finds these callbacks in place.
    FModel->OnButtonsSet = [this] { applyControls(); };
    FModel->OnRectCoord = [this] { afterR(); };
    FModel->OnRepaint = [this] { afterR(); };
    SetEditorButtons();
}

TQREditPanelForm::~TQREditPanelForm()
{
    // The bar comes home for good: it is freed with the panel.
    if (ControlBarTop11->parentWidget() != this)
        ControlBarTop11->setParent(this);
    // Set by defaultToolbars. Saving now would write back the layout that was just cleared.
    if (FModel->NotSaveToolBars)
        return;
    // Destructors are noexcept by default, so an Exception leaving this one would end the program.
    try {
        SaveControlBar(ControlBarTop11);
    } catch (const Exception &) {
        // the layout is a convenience
    }
}

// Runs fn while the control bar sits on the panel, then puts the bar back into its host at the
// same place and with the same visibility. When the bar is already at home, fn simply runs.
void TQREditPanelForm::atHome(const std::function<void()> &fn)
{
    // The control-bar layout is kept under the panel's class, the window the bar sits on.
    QWidget *host = ControlBarTop11->parentWidget();
    if (host == this) {
        fn();
        return;
    }
    // A host without a box layout leaves box null; the bar then returns by setParent alone.
    auto *box = host ? qobject_cast<QBoxLayout *>(host->layout()) : nullptr;
    const int index = box ? box->indexOf(ControlBarTop11) : -1;
    // setParent hides a widget, so the state is noted first and set again after the move back.
    const bool shown = !ControlBarTop11->isHidden();
    ControlBarTop11->setParent(this);
    // The way back is repeated in the handler: if fn throws, the bar must still return to its host
    // before the exception goes on to the caller.
    try {
        fn();
    } catch (...) {
        box ? box->insertWidget(index, ControlBarTop11) : ControlBarTop11->setParent(host);
        ControlBarTop11->setVisible(shown);
        throw;
    }
    // insertWidget also makes the host the bar's parent. Using the old index keeps the order of
    // its neighbours; an index of -1 would append it.
    box ? box->insertWidget(index, ControlBarTop11) : ControlBarTop11->setParent(host);
    ControlBarTop11->setVisible(shown);
}

QToolBar *TQREditPanelForm::addBar(const char *name, const QString &caption)
{
    auto *bar = new QToolBar(caption, ControlBarTop11);
    bar->setObjectName(QLatin1String(name));
    bar->setIconSize(QSize(18, 18));
    bar->setMovable(false);
    // The order of the addBar calls decides both the flow of the bars at the end of buildToolbars
    // and the order of the items under NPanelsList.
    ToolBars.append(bar);
    return bar;
}

QToolButton *TQREditPanelForm::button(QToolBar *bar, const char *name, const QString &glyph, const QString &hint,
                                      bool checkable)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setIcon(glyphIcon(glyph));
    b->setToolTip(hint);
    b->setCheckable(checkable);
    bar->addWidget(b);
    // registerControl receives only the widget, so the object name has to be set before it. The
    // model publishes states under such names, and a name it does not use leaves the button
    // without updates from applyControls.
    registerControl(b);
    return b;
}

// Each control is created, put on its bar, registered and, for most of them, connected to a model
// call. Change handlers can also fire while applyControls fills the widgets; ignoring those calls
// is left to the model, except for the font colour and band type handlers, which test
// InButtonsSetting here.
void TQREditPanelForm::buildToolbars()
{
    TQREditPanelModel &m = *FModel;
    // "Выход"
    QToolBar *bar = addBar("ToolBar3", QStringLiteral("Выход"));
    QToolButton *cancel = button(bar, "BtnCancel", QStringLiteral("✕"), QStringLiteral("Отвалиться"));
    connect(cancel, &QToolButton::clicked, this, [this] {
        // The owner may leave this hook unset, and calling an empty std::function throws.
        if (CloseEditedForm)
            CloseEditedForm();
    });
    // "Шрифт"
    bar = addBar("ToolBar4", QStringLiteral("Шрифт"));
    connect(button(bar, "BtnFont", QStringLiteral("F"), QStringLiteral("Шрифт")), &QToolButton::clicked, this,
            &TQREditPanelForm::fontDialog);
    QStringList families = QFontDatabase::families();
    families.sort();
    auto *font = panelList(bar, "EditFont", families, QStringLiteral("Наименование шрифта"), true);
    font->setMaximumWidth(160);
    // A long family name shows in part rather than asking for more than the box has.
    font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    font->setMinimumContentsLength(12);
    bar->addWidget(font);
    registerControl(font);
    // The box is editable, so the signal comes for each typed character as well as for a pick: on
    // the way to "Arial" the model is also given "Ari".
    connect(font, &QComboBox::currentTextChanged, this, [&m](const QString &t) { m.EditFontChange(t); });
    auto *size = panelList(bar, "EditFontSize", kFontSizes, QStringLiteral("Размер шрифта"), true);
    size->setMaximumWidth(56);
    bar->addWidget(size);
    registerControl(size);
    connect(size, &QComboBox::currentTextChanged, this, [this, &m](const QString &t) {
        // Half-typed or wrong text reaches the model through the same signal. Its Exception is
        // shown here, because Qt does not support exceptions passing out of a slot.
        try {
            m.EditFontSizeChange(t);
        } catch (const Exception &e) {
            zvMessageError(e.message());
        }
    });
    for (auto [name, glyph, hint] : {std::tuple{"BtnFontBold", "B", "Жирный шрифт"}, std::tuple{"BtnFontItalic", "I", "Наклонный шрифт"},
                                     std::tuple{"BtnFontUnderline", "U", "Подчеркивание"},
                                     std::tuple{"BtnFontStrikeOut", "S", "Зачеркнутый"}}) {
        QToolButton *b = button(bar, name, QString::fromUtf8(glyph), QString::fromUtf8(hint), true);
        // clicked is not emitted by setChecked, so applyControls can press or release these
        // buttons without calling the model again. The object name tells the model which style is
        // meant.
        connect(b, &QToolButton::clicked, this, [&m, b](bool down) { m.FontStyleClick(b->objectName(), down); });
    }
    QToolButton *al = button(bar, "BtnAlignLeft", QStringLiteral("≡←"), QStringLiteral("Выравнивание текста слева"), true);
    QToolButton *ac = button(bar, "BtnAlignCenter", QStringLiteral("≡"), QStringLiteral("Выравнивание текста по середине"), true);
    QToolButton *ar = button(bar, "BtnAlignRight", QStringLiteral("≡→"), QStringLiteral("Выравнивание текста справа"), true);
    // The three buttons work as one choice. Clicking the pressed one releases it first, and o == b
    // presses it again, so a click leaves exactly one down.
    for (QToolButton *b : {al, ac, ar})
        connect(b, &QToolButton::clicked, this, [&m, al, ac, ar, b] {
            for (QToolButton *o : {al, ac, ar})
                o->setChecked(o == b);
            // Only left and centre are passed on; right arrives as two false values.
            m.AlignClick(al->isChecked(), ac->isChecked());
        });
    ColorBox *fontColor = panelColorBox(bar, "EditFontColor", QStringLiteral("Цвет шрифта"));
    bar->addWidget(fontColor);
    registerControl(fontColor);
    connect(fontColor, &QComboBox::currentIndexChanged, this, [this, &m, fontColor] {
        if (m.InButtonsSetting == 0)
            m.EditFontColorChange(fontColor->Selected());
    });
    // "Размеры"
    bar = addBar("ToolBar5", QStringLiteral("Размеры"));
    // The last two values of a row are the direction of the spin box and the amount that a click
    // on the picture button adds.
    for (auto [img, edit, glyph, hint, reversed, step] :
         {std::tuple{"ImageLeft", "EditLeft", "←", "Отступ слева", false, -1}, std::tuple{"ImageTop", "EditTop", "↑", "Отступ сверху", true, -1},
          std::tuple{"ImageHeight", "EditHeight", "↕", "Высота", true, 1}, std::tuple{"ImageWidth", "EditWidth", "↔", "Ширина", false, 1}}) {
        QToolButton *pic = button(bar, img, QString::fromUtf8(glyph), QString::fromUtf8(hint));
        QSpinBox *spin = sizeEdit(bar, edit, reversed);
        spin->setToolTip(QString::fromUtf8(hint));
        bar->addWidget(spin);
        registerControl(spin);
        connect(spin, &QSpinBox::valueChanged, this, [&m, spin](int v) { m.SizeChange(spin->objectName(), v); });
        // setValue goes past stepBy, so the reversal has no part here: ImageHeight turns 50 into
        // 51, while the up arrow of its box gives 49. The new value still reaches the model
        // through valueChanged.
        connect(pic, &QToolButton::clicked, this, [spin, step] { spin->setValue(spin->value() + step); });
    }
    // "Содержимое"
    bar = addBar("ToolBar677", QStringLiteral("Содержимое"));
    auto *caption = new QLineEdit(bar);
    caption->setObjectName(QStringLiteral("EditCaption"));
    caption->setToolTip(QStringLiteral("Текст"));
    caption->setMinimumWidth(220);
    bar->addWidget(caption);
    registerControl(caption);
    // textChanged, unlike textEdited, also fires for setText. editCaption and editDopParams rely
    // on this: they only put their result into the box, and this handler carries it to the model.
    connect(caption, &QLineEdit::textChanged, this, [&m](const QString &t) { m.EditCaptionChange(t); });
    connect(button(bar, "BtnEditCaption", QStringLiteral("…"), QStringLiteral("Редактор заголовка")), &QToolButton::clicked,
            this, &TQREditPanelForm::editCaption);
    connect(button(bar, "BtnDopParams", QStringLiteral("+…"), QStringLiteral("Редактор дополнительных свойств")),
            &QToolButton::clicked, this, &TQREditPanelForm::editDopParams);
    // "Обрамление объекта, панели."
    bar = addBar("ToolBar7", QStringLiteral("Обрамление объекта, панели."));
    for (auto [name, glyph, hint] : {std::tuple{"BtnFrameLeft", "▏", "Обрамление слева"}, std::tuple{"BtnFrameRight", "▕", "Обрамление справа"},
                                     std::tuple{"BtnFrameTop", "▔", "Обрамление сверху"}, std::tuple{"BtnFrameBottom", "▁", "Обрамление снизу"}}) {
        QToolButton *b = button(bar, name, QString::fromUtf8(glyph), QString::fromUtf8(hint), true);
        connect(b, &QToolButton::clicked, this, [&m, b](bool down) { m.CheckClick(b->objectName(), down); });
    }
    auto *frameWidth = new QSpinBox(bar);
    frameWidth->setObjectName(QStringLiteral("EditFrameWidth"));
    frameWidth->setRange(1, 100);
    frameWidth->setValue(1);
    frameWidth->setToolTip(QStringLiteral("Ширина рамки"));
    bar->addWidget(frameWidth);
    registerControl(frameWidth);
    connect(frameWidth, &QSpinBox::valueChanged, this, [&m](int v) { m.EditFrameWidthChange(v); });
    ColorBox *frameColor = panelColorBox(bar, "EditFrameColor", QStringLiteral("Цвет рамки"));
    bar->addWidget(frameColor);
    registerControl(frameColor);
    // Three colour boxes share ColorChange and are told apart by object name, so renaming one here
    // would cut it off from its property.
    connect(frameColor, &QComboBox::currentIndexChanged, this, [&m, frameColor] { m.ColorChange(frameColor->objectName(), frameColor->Selected()); });
    auto *frameStyle = panelList(bar, "EditFrameStyle", TQREditPanelModel::PenStyleNames(), QStringLiteral("Стиль рамки"));
    bar->addWidget(frameStyle);
    registerControl(frameStyle);
    connect(frameStyle, &QComboBox::currentIndexChanged, this, [&m](int i) { m.EditFrameStyleChange(i); });
    // "Активность компонента"
    bar = addBar("ToolBar8", QStringLiteral("Активность компонента"));
    auto *enabled = new QCheckBox(QStringLiteral("Активен"), bar);
    enabled->setObjectName(QStringLiteral("EditEnabled"));
    enabled->setToolTip(QStringLiteral("Активность компонента (неактивные не печатаются)"));
    bar->addWidget(enabled);
    registerControl(enabled);
    connect(enabled, &QCheckBox::clicked, this, [&m](bool on) { m.EditEnabledClick(on); });
    // "Компоненты"
    bar = addBar("ToolBar2", QStringLiteral("Компоненты"));
    QToolButton *param = button(bar, "BtnParam", QString(), QStringLiteral("Параметры принтера, страницы,\r\nОбщие параметры отчета."));
    param->setText(QStringLiteral("Общие"));
    param->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QToolButton *seeAll = button(bar, "BtnSeeAll", QString(), QStringLiteral("Список всех доступных в отчете компонент"));
    seeAll->setText(QStringLiteral("Компоненты.."));
    seeAll->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QToolButton *plus = button(bar, "SpButtonPlus", QStringLiteral("+"), QStringLiteral("Добавить компонент"));
    plus->setPopupMode(QToolButton::InstantPopup);
    connect(button(bar, "BtnMinus", QStringLiteral("−"), QStringLiteral("Удалить компонент")), &QToolButton::clicked, this,
            [this] { FSession.OnDeleteItemClick(); });
    QToolButton *hide = button(bar, "EditHideDisabled", QStringLiteral("◐"), QStringLiteral("Показать / скрыть отключенные объекты"), true);
    // toggled answers both a click and the setChecked call made by the NShowEnabled menu item.
    // Setting the menu mark here starts no loop, because that item listens to triggered, which
    // setChecked does not emit.
    connect(hide, &QToolButton::toggled, this, [this](bool down) {
        ShowDisabledObjects(FSession, down);
        NShowEnabled->setChecked(down);
        afterR();
    });
    // "Увеличение"
    bar = addBar("ToolBar13", QStringLiteral("Увеличение"));
    QToolButton *zoomIn = button(bar, "BtnZoomIn", QString(), QString());
    zoomIn->setText(QStringLiteral("Увеличить масштаб"));
    zoomIn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(zoomIn, &QToolButton::clicked, this, [&m] { m.Zoom(10); });
    connect(button(bar, "btnZoomOut", QStringLiteral("−%"), QStringLiteral("Уменьшить масштаб")), &QToolButton::clicked, this,
            [&m] { m.Zoom(-10); });
    // "Размещение"
    bar = addBar("ToolBarFront", QStringLiteral("Размещение"));
    QToolButton *front = button(bar, "BtnBringToFront", QString(), QString());
    front->setText(QStringLiteral("Перенести на передний план"));
    front->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(front, &QToolButton::clicked, this, [&m] { m.BringToFront(); });
    connect(button(bar, "BtnSendToBack", QStringLiteral("▼"), QStringLiteral("Перенести на задний план")), &QToolButton::clicked,
            this, [&m] { m.SendToBack(); });
    // "Видимость, перенос и т.д."
    bar = addBar("ToolBarVisProp", QStringLiteral("Видимость, перенос и т.д."));
    for (auto [name, glyph, hint] :
         {std::tuple{"BtnTransparent", "▢", "Прозрачность"}, std::tuple{"BtnWordWrap", "↵", "Перенос слова"},
          std::tuple{"BtnAutosize", "A", "Авторазмер"}, std::tuple{"BtnAutoStretch", "⇕", "Расширять панель, если нужно"},
          std::tuple{"BtnImageCenter", "◎", "Центрирование картинки"}}) {
        QToolButton *b = button(bar, name, QString::fromUtf8(glyph), QString::fromUtf8(hint), true);
        connect(b, &QToolButton::clicked, this, [&m, b](bool down) { m.CheckClick(b->objectName(), down); });
    }
    // "Маска"
    bar = addBar("ToolBarMask155", QStringLiteral("Маска"));
    auto *mask = panelList(bar, "EditMask", kMasks, QStringLiteral("Маска текста"), true);
    mask->setMinimumWidth(110);
    bar->addWidget(mask);
    registerControl(mask);
    connect(mask, &QComboBox::currentTextChanged, this, [&m](const QString &t) { m.EditMaskChange(t); });
    QToolButton *reset = button(bar, "BtnResetAfterPrint", QStringLiteral("R"), QStringLiteral("Очищать после печати (для выражений)."), true);
    connect(reset, &QToolButton::clicked, this, [&m, reset](bool down) { m.CheckClick(reset->objectName(), down); });
    // "Цвет" (three bars of that caption)
    bar = addBar("ToolBarColor", QStringLiteral("Цвет"));
    ColorBox *color = panelColorBox(bar, "EditColor", QStringLiteral("Цвет"));
    bar->addWidget(color);
    registerControl(color);
    connect(color, &QComboBox::currentIndexChanged, this, [&m, color] { m.ColorChange(color->objectName(), color->Selected()); });
    bar = addBar("ToolBarBrushAndImage", QStringLiteral("Цвет"));
    ColorBox *brush = panelColorBox(bar, "EditBrushColor", QStringLiteral("Цвет фона"));
    bar->addWidget(brush);
    registerControl(brush);
    connect(brush, &QComboBox::currentIndexChanged, this, [&m, brush] { m.ColorChange(brush->objectName(), brush->Selected()); });
    auto *brushStyle = panelList(bar, "EditBrushStyle", kBrushStyles, QStringLiteral("Стиль фона"));
    bar->addWidget(brushStyle);
    registerControl(brushStyle);
    connect(brushStyle, &QComboBox::currentIndexChanged, this, [&m](int i) { m.EditBrushStyleChange(i); });
    bar = addBar("ToolBarEditPanel", QStringLiteral("Цвет"));
    auto *bandType = panelList(bar, "EditBandType", TQREditPanelModel::BandTypeNames(), QStringLiteral("Тип панели"));
    bar->addWidget(bandType);
    registerControl(bandType);
    // The band type is followed by a full refresh of the controls. Without the test, the refresh
    // would set this list, come back here and start another refresh.
    connect(bandType, &QComboBox::currentIndexChanged, this, [this, &m](int i) {
        m.EditBandTypeChange(i);
        if (m.InButtonsSetting == 0)
            SetEditorButtons();
    });
    for (auto [name, glyph, hint] :
         {std::tuple{"BtnForceNewColumn", "▥", "Направление печати в несколько колонок\r\nЕсли включено, то горизонтально, иначе - вертикальное."},
          std::tuple{"BtnForceNewPage", "⎘", "Для каждой записи - новую страницу"},
          std::tuple{"BtnAlignToBottom", "⤓", "Записи выравнивать книзу страницы"}}) {
        QToolButton *b = button(bar, name, QString::fromUtf8(glyph), QString::fromUtf8(hint), true);
        connect(b, &QToolButton::clicked, this, [&m, b](bool down) { m.CheckClick(b->objectName(), down); });
    }
    bar = addBar("ToolBarExpr", QStringLiteral("Цвет"));
    auto *sys = panelList(bar, "EditSysDATA", TQREditPanelModel::SysDataNames(), QStringLiteral("Тип системных данных"));
    bar->addWidget(sys);
    registerControl(sys);
    connect(sys, &QComboBox::currentIndexChanged, this, [&m](int i) { m.EditSysDATAChange(i); });
    // "Выравнивание"
    bar = addBar("ToolBaralign", QStringLiteral("Выравнивание"));
    for (auto [name, glyph, hint] :
         {std::tuple{"BtnAlLeft", "⊢", "Выравнивание по левому краю первого компонента"},
          std::tuple{"BtnAlRight", "⊣", "Выравнивание по правому краю первого компонента"},
          std::tuple{"BtnAlTop", "⊤", "Выравнивание по верхнему краю первого компонента"},
          std::tuple{"BtnAlBottom", "⊥", "выравнивание по нижнему краю"},
          std::tuple{"BtnAlHorSpace", "⇹", "Распределить компоненты равномерно по горизонтали"},
          std::tuple{"BtnAlVertSpace", "⇳", "Разместить компоненты равномерно по вертикали"},
          std::tuple{"BtnAlHorCenter", "╫", "Выравнивание компонентов по центру (горизонталь) первого"},
          std::tuple{"BtnAlVertCenter", "╪", "Выравнивание компонентов по центру (вертикаль) первого"},
          std::tuple{"BtnAlHORWIndCENTER", "◫", "Выравнивание компонентов по центру окна (горизонталь)"},
          std::tuple{"btnAlVertWindCenter", "⊟", "Выравнивание компонентов по центру окна (вертикль)"}}) {
        QToolButton *b = button(bar, name, QString::fromUtf8(glyph), QString::fromUtf8(hint));
        // b is captured by value, so each button passes its own name to runAlign, which finds the
        // command from it.
        connect(b, &QToolButton::clicked, this, [this, b] { runAlign(b->objectName()); });
    }
    // The bars flow in rows on the control bar; a saved layout moves them afterwards.
    int x = 0, y = 0, rowHeight = 0;
    const int width = 1560;
    for (QToolBar *b : ToolBars) {
        const QSize s = b->sizeHint();
        // A bar that would cross 1560 starts a new row: at x = 1500 a bar 100 wide moves to x = 0,
        // below the tallest bar of the row it left. The test x > 0 keeps an over-wide first bar
        // from leaving an empty row above it.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        b->setGeometry(x, y, s.width(), s.height());
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
    // The bars are placed by hand without a layout, so nothing else would reserve height for them;
    // y + rowHeight is the bottom of the last row.
    ControlBarTop11->setMinimumHeight(y + rowHeight);
}

// Builds the main menu and the popup for adding components. Items with a twin on the toolbars
// click that button instead of repeating its work, so a change to the button's handler covers
// both.
void TQREditPanelForm::buildMenus()
{
    MainMenuEditor = new QMenuBar(this);
    MainMenuEditor->setObjectName(QStringLiteral("MainMenuEditor"));
    const auto item = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // click does nothing on a disabled button, so a menu item obeys the enabled state that
    // applyControls gave its button. An unknown name is ignored.
    const auto click = [this](const QString &name) {
        if (auto *b = Control<QToolButton>(name))
            b->click();
    };
    PopupMenuAddButton = new QMenu(this);
    PopupMenuAddButton->setObjectName(QStringLiteral("PopupMenuAddButton"));
    // QMenu does not show the tool tips of its actions unless told to.
    PopupMenuAddButton->setToolTipsVisible(true);
    for (const AddItem &it : addMenuItems()) {
        if (!it.Name) {
            PopupMenuAddButton->addSeparator();
            continue;
        }
        QAction *a = item(PopupMenuAddButton, it.Name, it.Caption);
        a->setToolTip(it.Hint);
        a->setStatusTip(it.Hint);
        const QString cls = QLatin1String(it.Class);
        // cls is captured by value because it is local to the loop, while the action lives as long
        // as the menu.
        connect(a, &QAction::triggered, this, [this, cls] {
            FSession.CreateNewAPPENDOBJ(cls);
            afterR();
        });
    }
    // Needs buildToolbars to have run, as the button is looked up by name and used at once.
    Control<QToolButton>(QStringLiteral("SpButtonPlus"))->setMenu(PopupMenuAddButton);

    QMenu *report = MainMenuEditor->addMenu(QStringLiteral("Отчет"));
    connect(item(report, "NProperties", QStringLiteral("Свойства")), &QAction::triggered, this,
            [click] { click(QStringLiteral("BtnParam")); });
    // Kept in a member because ThOnClose saves by triggering this same action.
    NSave = item(report, "NSave", QStringLiteral("Сохранить вариант отчета"));
    connect(NSave, &QAction::triggered, this, [this] {
        if (OnSave)
            OnSave();
    });
    NChangeVariantName = item(report, "NChangeVariantName", QStringLiteral("Изменить имя варианта"));
    NClearVariant = item(report, "NClearVariant", QStringLiteral("Очистить все настройки для данного варианта, не удаляя его."));
    connect(NClearVariant, &QAction::triggered, this, [this] { deleteOrClearVariant(true); });
    NDeleteVariant = item(report, "NDeleteVariant", QStringLiteral("Удалить данный вариант отчета"));
    connect(NDeleteVariant, &QAction::triggered, this, [this] { deleteOrClearVariant(false); });
    QAction *exit = item(report, "NExit", QStringLiteral("Выход"));
    // Alt+F4 thus takes the same road as BtnCancel and ends in CloseEditedForm.
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(exit, &QAction::triggered, this, [click] { click(QStringLiteral("BtnCancel")); });

    QMenu *edit = MainMenuEditor->addMenu(QStringLiteral("Редактирование"));
    connect(item(edit, "N10", QStringLiteral("Добавить")), &QAction::triggered, this,
            [this] { PopupMenuAddButton->popup(QCursor::pos()); });
    NMinus = item(edit, "NMinus", QStringLiteral("Удалить"));
    connect(NMinus, &QAction::triggered, this, [click] { click(QStringLiteral("BtnMinus")); });
    NSelectAll = item(edit, "NSelectAll", QStringLiteral("Выделить все"));
    connect(NSelectAll, &QAction::triggered, this, [this] {
        SelectAll(FSession);
        SetEditorButtons();
        afterR();
    });
    connect(item(edit, "NSeeAll", QStringLiteral("Список компонентов")), &QAction::triggered, this,
            [click] { click(QStringLiteral("BtnSeeAll")); });
    connect(item(edit, "NZoomIn", QStringLiteral("Увеличить масштаб")), &QAction::triggered, this,
            [click] { click(QStringLiteral("BtnZoomIn")); });
    connect(item(edit, "NZoomOut", QStringLiteral("Уменьшить масштаб")), &QAction::triggered, this,
            [click] { click(QStringLiteral("btnZoomOut")); });
    NShowEnabled = item(edit, "NShowEnabled", QStringLiteral("Показать отлюченные компоненты"));
    NShowEnabled->setCheckable(true);
    connect(NShowEnabled, &QAction::triggered, this, [this] {
        auto *b = Control<QToolButton>(QStringLiteral("EditHideDisabled"));
        // Triggering has already flipped the menu mark. The button's toggled handler then sets the
        // mark from the button, so the button's state decides and the two cannot stay apart.
        b->setChecked(!b->isChecked());
    });

    QMenu *bars = MainMenuEditor->addMenu(QStringLiteral("Панели кнопок"));
    connect(item(bars, "NRestoreBars", QStringLiteral("Восстановить")), &QAction::triggered, this,
            [this] { atHome([this] { RestoreControlBar(ControlBarTop11, true); }); });
    connect(item(bars, "NDefaultBars", QStringLiteral("По-умолчанию")), &QAction::triggered, this,
            &TQREditPanelForm::defaultToolbars);
    NHideButtons = item(bars, "NHideButtons", QStringLiteral("Скрыть"));
    NHideButtons->setCheckable(true);
    connect(NHideButtons, &QAction::toggled, this, [this](bool on) { ControlBarTop11->setVisible(!on); });
    // Left empty here; the constructor adds the items once the saved layout is restored.
    NPanelsList = bars->addMenu(QStringLiteral("Панели"));
    NPanelsList->setObjectName(QStringLiteral("NPanelsList"));
}

// Has the model work out the controls for the current selection. The widgets change when it calls
// OnButtonsSet, which runs applyControls.
void TQREditPanelForm::SetEditorButtons()
{
    FModel->SetEditorButtons();
}

// Copies the published states into the widgets. The widget's type decides which field counts: Down
// for checkable buttons and check boxes, Text for edits, spin boxes and editable lists, Color for
// colour boxes, ItemIndex for fixed lists. Names without a widget are skipped.
void TQREditPanelForm::applyControls()
{
    // Runs inside the model's refresh: the widgets' change handlers return at once.
    const TQREditPanelModel &m = *FModel;
    for (const auto &[name, st] : m.Controls) {
        // NMinus is a menu action and not a widget, so it cannot be found in FControls and has
        // only its enabled state set.
        if (name == QLatin1String("NMinus")) {
            NMinus->setEnabled(st.Enabled);
            continue;
        }
        QWidget *w = FControls.value(name);
        if (!w)
            continue;
        w->setEnabled(st.Enabled);
        if (auto *b = qobject_cast<QToolButton *>(w)) {
            if (b->isCheckable())
                b->setChecked(st.Down);
            // An empty hint keeps the tool tip given when the button was made.
            if (!st.Hint.isEmpty())
                b->setToolTip(st.Hint);
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            c->setChecked(st.Down);
        } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
            bool ok = false;
            const int v = st.Text.toInt(&ok);
            // toInt returns 0 on failure, so ok is needed to show an empty box instead of a false
            // 0 when the text is not a whole number.
            if (ok)
                s->setValue(v);
            else
                s->clear();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // setText moves the cursor to the end. Leaving equal text alone keeps the cursor in
            // place when a refresh comes while the user is typing.
            if (e->text() != st.Text)
                e->setText(st.Text);
        } else if (auto *cb = qobject_cast<ColorBox *>(w)) {
            // ColorBox is itself a QComboBox, so its test has to stand before the general one
            // below.
            cb->SetSelected(st.Color);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // An editable list can show text that is not among its items, such as size 13; a fixed
            // one takes an index, where -1 shows nothing chosen.
            if (combo->isEditable())
                combo->setCurrentText(st.Text);
            else
                combo->setCurrentIndex(st.ItemIndex);
        }
    }
}

// The model's OnRectCoord and OnRepaint and the panel's own commands meet here, so the owner has a
// single hook for redrawing. It may be unset.
void TQREditPanelForm::afterR()
{
    if (OnViewChanged)
        OnViewChanged();
}

void TQREditPanelForm::runAlign(const QString &buttonName)
{
    TAlignCommand cmd;
    // cmd is valid only when AlignCommandOf returns true, so the order of the two calls matters.
    // The refresh is left out when either of them returns false.
    if (AlignCommandOf(buttonName, cmd) && AlignSelected(FSession, cmd)) {
        SetEditorButtons();
        afterR();
    }
}

// The first selected component supplies the font the dialog starts from; the chosen one goes to
// the model through ApplyFont. Without a selection, or when PanelFontOf returns null, no dialog
// opens.
void TQREditPanelForm::fontDialog()
{
    TQRComponent *lead = FSession.SelectedList.First();
    TQRFont *f = lead ? PanelFontOf(lead) : nullptr;
    if (f) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, LayoutFont(*f), this, QString());
        // The font dialog returns no colour, so the component's present colour is passed along.
        if (ok)
            FModel->ApplyFont(fontOf(chosen, f->Color));
    }
    afterR();
    SetEditorButtons();
}

// Picks an editor by the class of the first selected component. Each branch starts from the text
// in EditCaption and writes only to that box, whose textChanged handler passes the result to the
// model; a cancelled editor leaves the box as it was.
void TQREditPanelForm::editCaption()
{
    TQRComponent *lead = FSession.SelectedList.First();
    auto *box = Control<QLineEdit>(QStringLiteral("EditCaption"));
    if (!lead || !box)
        return;
    const QString current = box->text();
    // The order of the tests counts: TQRCustomLabel comes last, so that a class named in an
    // earlier branch gets its own editor even if it is also a custom label.
    if (dynamic_cast<TQRDBText *>(lead)) {
        TreFieldsListForm f(this);
        // FieldNames and FieldLabels are optional hooks; without the first the list is simply
        // empty.
        const QStringList names = FieldNames ? FieldNames() : QStringList();
        const QStringList labels = FieldLabels ? FieldLabels() : QStringList();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString &n = names[i];
            // value returns an empty string past the end of the list. With three names and two
            // labels, the third row shows its field name.
            const QString label = labels.value(i).trimmed();
            auto *item = new QListWidgetItem(label.isEmpty() ? n : label, f.List);
            // The row may show a label, so the field name is kept as data; that name, not the
            // label, goes into the caption.
            item->setData(Qt::UserRole, n);
            item->setToolTip(n);
            if (n == current)
                f.List->setCurrentItem(item);
        }
        // Accepting with no current row writes an empty caption.
        if (f.exec() == 1)
            box->setText(f.List->currentItem() ? f.List->currentItem()->data(Qt::UserRole).toString() : QString());
    } else if (dynamic_cast<TQRRichText *>(lead) || dynamic_cast<TQRMemo *>(lead)) {
        QFileDialog d(this, QStringLiteral("Текст должен лежать в файле:"), current,
                      QStringLiteral("Все (*.*);;Текстовые файлы (*.txt);;Rich Файлы (*.rtf)"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            box->setText(d.selectedFiles().first());
    } else if (dynamic_cast<TQRExpr *>(lead) || dynamic_cast<TREBarcode *>(lead) || dynamic_cast<TQRGroup *>(lead)) {
        const QString prompt = dynamic_cast<TQRGroup *>(lead) ? QStringLiteral("Введите выражение смены группы")
                                                              : QStringLiteral("Введите выражение");
        // Execute works on this copy, and the box changes only when it returns true.
        QString text = current;
        if (TQRExprBuilderForm::Execute(this, prompt, text, FieldNames ? FieldNames() : QStringList(),
                                        ConstantNames ? ConstantNames() : QStringList()))
            box->setText(text);
    } else if (dynamic_cast<TQRCustomLabel *>(lead)) {
        TGetMemoTextForm f(this);
        f.Memo->setPlainText(current);
        if (f.exec() == 1)
            box->setText(f.Memo->toPlainText());
    }
}

// Opens the editor for further properties: a file choice for an image, a sample dialog for a shape
// or a barcode. The dialogs work on a copy, so cancelling changes nothing in the component. For
// other classes it does nothing.
void TQREditPanelForm::editDopParams()
{
    TQRComponent *lead = FSession.SelectedList.First();
    if (!lead)
        return;
    if (dynamic_cast<TQRImage *>(lead)) {
        auto *box = Control<QLineEdit>(QStringLiteral("EditCaption"));
        QFileDialog d(this, QStringLiteral("Выбирайте файл с картинкой"), box->text(),
                      QStringLiteral("Images (*.bmp *.ico *.emf *.wmf *.jpg);;Bitmaps (*.bmp);;Icons (*.ico);;"
                                     "Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;Jpeg Files (*.jpg);;All Files (*)"));
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix(QStringLiteral("BMP"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            box->setText(d.selectedFiles().first());
        // The new path has already reached the model through the textChanged handler of
        // EditCaption, so the refresh below is left to the other branches.
        return;
    }
    if (auto *shape = dynamic_cast<TQRShape *>(lead)) {
        TEditShapeForm f(this);
        // s refers to the sample inside the dialog. The fields are copied one by one because the
        // shape is also a component, with members this dialog does not edit. A new drawing field
        // must be added both here and in the copy back.
        TQRShape &s = f.SeeImage->Shape;
        s.Shape = shape->Shape;
        s.BrushColor = shape->BrushColor;
        s.BrushStyle = shape->BrushStyle;
        s.PenColor = shape->PenColor;
        s.PenMode = shape->PenMode;
        s.PenStyle = shape->PenStyle;
        s.PenWidth = shape->PenWidth;
        s.RoundFactor = shape->RoundFactor;
        // Must follow the copying, since it fills the controls from the sample.
        f.CheckButtons();
        if (f.exec() == 1) {
            shape->Shape = s.Shape;
            shape->BrushColor = s.BrushColor;
            shape->BrushStyle = s.BrushStyle;
            shape->PenColor = s.PenColor;
            shape->PenMode = s.PenMode;
            shape->PenStyle = s.PenStyle;
            shape->PenWidth = s.PenWidth;
            shape->RoundFactor = s.RoundFactor;
        }
    } else if (auto *bc = dynamic_cast<TREBarcode *>(lead)) {
        TEditBarCodeForm f(this);
        TREBarcode &s = f.EditBarcode->Barcode;
        // One function serves both directions, so a field added here is loaded and stored alike.
        const auto copy = [](const TREBarcode &from, TREBarcode &to) {
            to.Value = from.Value;
            to.SupplementalValue = from.SupplementalValue;
            to.BarcodeType = from.BarcodeType;
            to.Code128Subset = from.Code128Subset;
            to.Color = from.Color;
            to.BarColor = from.BarColor;
            to.Font = from.Font;
            to.BarToSpaceRatio = from.BarToSpaceRatio;
            to.BarWidth = from.BarWidth;
            to.AddCheckChar = from.AddCheckChar;
            to.NullsBefore = from.NullsBefore;
            to.ShowCode = from.ShowCode;
            to.ShowGuardChars = from.ShowGuardChars;
            to.TallGuardBars = from.TallGuardBars;
            to.BearerBars = from.BearerBars;
            to.CheckFormat = from.CheckFormat;
        };
        copy(*bc, s);
        f.CheckButtons();
        if (f.exec() == QDialog::Accepted)
            copy(s, *bc);
    } else {
        return;
    }
    // Reached after a cancelled dialog too; the view and the controls are then refreshed with
    // unchanged values.
    afterR();
    SetEditorButtons();
}

// Both menu commands come here and call the same DeleteSavedReport hook; the flag chooses the
// wording of the question and of the message. Any answer but 1 stops before anything is touched.
void TQREditPanelForm::deleteOrClearVariant(bool clear)
{
    const QString question = clear ? QStringLiteral("Вы хотите очистить данный вариант, не удаляя его?")
                                   : QStringLiteral("Вы хотите удалить данный вариант?");
    if (GetConfirm(question) != 1)
        return;
    if (DeleteSavedReport)
        DeleteSavedReport();
    zvMessage(clear ? QStringLiteral("Все индивидуальные настройки данного варианта устранены!")
                    : QStringLiteral("Данный вариант удален"),
              QStringLiteral("!"));
    // Has to be set before the form is closed. Otherwise ThOnClose would offer to save, and a yes
    // would write back the variant that was just removed.
    FModel->CannotSave = true;
    if (CloseEditedForm)
        CloseEditedForm();
}

void TQREditPanelForm::defaultToolbars()
{
    // Goes through atHome so that the layout is cleared under the same window class it was saved
    // under, even while the bar sits in another window.
    atHome([this] { ClearControlBarLayout(ControlBarTop11); });
    FModel->NotSaveToolBars = true;
    zvMessage(QStringLiteral("Перезагрузите форму, чтобы восстановить настройки панелей по-умолчанию"), QStringLiteral("!"));
}

// Returns true when the edited form may close and false when the user wants to stay.
bool TQREditPanelForm::ThOnClose()
{
    if (FModel->CannotSave) {
        // The flag holds for one closing only; the next one asks again.
        FModel->CannotSave = false;
        return true;
    }
    const int answer = GetConfirm(QStringLiteral("Сохранить изменения ?"), QStringLiteral("Отменить"));
    // Answer 5 keeps the form open. Of the others, only 1 saves first; the rest close and drop the
    // changes.
    if (answer == 5)
        return false;
    // Triggering the menu action runs OnSave just as a click on the item would.
    if (answer == 1)
        NSave->trigger();
    return true;
}
