// Page "Цвета" of the summary price list: the colour boxes of the grid with their keys in the
// window's section, the grid's named rules made from them, the separator lines drawn over the
// cells and the colours of the price-list and goods-group trees.
#include "MultiPriceUIUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ColorBox.h"
#include "QtColors.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>

namespace {

const QString kColoursSection = QStringLiteral("TMultiPriceUIForm");

// A colour box with its key and default; Bg marks the second box of a pair.
struct ColourKey
{
    // A pointer to the form's member, so that one loop can create, load or save the boxes through
    // this->*k.box.
    ColorBox *TMultiPriceUIForm::*box;
    // The control's object name, by which kColourRows finds it for the layout.
    const char *name;
    // The key in the settings. After a change of this text the colour saved under the old key is
    // no longer read and def applies.
    const char *key;
    TColor def;
};

// An entry here gets its box created, loaded and saved by the loops below, but it appears in a row
// of the page only if kColourRows names it too. The four boxes of the supplier group rules are
// absent because ReadComponents and Writecomponents handle them.
const ColourKey kColourKeys[] = {
    {&TMultiPriceUIForm::EditLineColor, "EditLineColor", "linecolor", clSilver},
    {&TMultiPriceUIForm::EditLineFormColor, "EditLineFormColor", "lineformcolor", clNone},
    {&TMultiPriceUIForm::EditLineProducerColor, "EditLineProducerColor", "lineproducercolor", clSilver},
    {&TMultiPriceUIForm::EditPreqColor, "EditPreqColor", "preqcolor", clNone},
    {&TMultiPriceUIForm::EditPreqMoreThanAmountColor, "EditPreqMoreThanAmountColor", "preqmorethanamountcolor", clNone},
    {&TMultiPriceUIForm::EditPreqMoreThanAmountColorBG, "EditPreqMoreThanAmountColorBG", "preqmorethanamountcolorbg", clNone},
    {&TMultiPriceUIForm::EditPreqLessThanMinColor, "EditPreqLessThanMinColor", "PreqLessThanMinColor", clNone},
    {&TMultiPriceUIForm::EditPreqLessThanMinColorBG, "EditPreqLessThanMinColorBG", "PreqLessThanMinColorBG", clNone},
    {&TMultiPriceUIForm::EditPreqBadPlaceCapColor, "EditPreqBadPlaceCapColor", "PreqBadPlaceCapColor", clNone},
    {&TMultiPriceUIForm::EditPreqBadPlaceCapColorBG, "EditPreqBadPlaceCapColorBG", "PreqBadPlaceCapColorBG", clNone},
    {&TMultiPriceUIForm::EditDiscountPriceColor, "EditDiscountPriceColor", "EditDiscountPriceColor", clNavy},
    {&TMultiPriceUIForm::EditDiscountPriceColorBG, "EditDiscountPriceColorBG", "EditDiscountPriceColorBG", clNone},
    {&TMultiPriceUIForm::EditFoundPriceIDColor, "EditFoundPriceIDColor", "foundpriceidcolor", clNavy},
    {&TMultiPriceUIForm::EditFoundPriceIDColorBG, "EditFoundPriceIDColorBG", "foundpriceidcolorbg", clNone},
    {&TMultiPriceUIForm::EditIsMarkingColor, "EditIsMarkingColor", "IsMarkingColor", clNone},
    {&TMultiPriceUIForm::EditIsMarkingColorBG, "EditIsMarkingColorBG", "IsMarkingColorBG", clYellow},
    {&TMultiPriceUIForm::EditNoAutoPreqDefecturaColor, "EditNoAutoPreqDefecturaColor", "NoAutoPreqDefecturaColor", TColor(16488435)},
};

struct CheckKey
{
    QCheckBox *TMultiPriceUIForm::*box;
    const char *name;
    const char *caption;
    const char *key;
};

// These options are on by default in both places: BuildColoursPage() checks the boxes and
// ReadColourSettings() passes true for a missing key.
const CheckKey kCheckKeys[] = {
    {&TMultiPriceUIForm::CheckLineFormColor, "CheckLineFormColor", "Выделить только форму выпуска", "checklineformcolor"},
    {&TMultiPriceUIForm::CheckLineProducerColor, "CheckLineProducerColor", "Выделить только производителя",
     "checklineproducercolor"},
    {&TMultiPriceUIForm::CheckShowShortLifeDays, "CheckShowShortLifeDays", "Выделять позиции с коротким сроком годности",
     "showdeadlinedays"},
};

// The rows of the page: a caption and the controls after it.
struct ColourRow
{
    const char *caption;
    // Object names in the order of placing. A name that matches no control is skipped silently, so
    // a misspelt one shows up as a control missing from its row.
    std::vector<const char *> controls;
};

const ColourRow kColourRows[] = {
    {"Цвет разделительной линии (наим.):", {"EditLineColor"}},
    {"Цвет раздел. линии (форма выпуска):", {"EditLineFormColor", "CheckLineFormColor"}},
    {"Цвет разд. линии (производитель):", {"EditLineProducerColor", "CheckLineProducerColor"}},
    {"Цвет для ячейки с количеством:", {"EditPreqColor"}},
    {"Выделять позиции, где заказ > остатка:", {"EditPreqMoreThanAmountColor", "EditPreqMoreThanAmountColorBG"}},
    {"Заказ < минимума:", {"EditPreqLessThanMinColor", "EditPreqLessThanMinColorBG"}},
    {"Заказ не соответствует емкости:", {"EditPreqBadPlaceCapColor", "EditPreqBadPlaceCapColorBG"}},
    {"Цвет со скидкой (когда отличается):", {"EditDiscountPriceColor", "EditDiscountPriceColorBG"}},
    {"Найденная автоматически позиция прайса в автозаявке, для которой вызван диалог:",
     {"EditFoundPriceIDColor", "EditFoundPriceIDColorBG"}},
    {"Отсутствие предложений в группе поставщиков:",
     {"EditGroupOrgNoPricesColor", "EditGroupOrgNoPricesColorBG", "EditGroupOrgNoPricesFields"}},
    {"Отсутствие предложений у остальных поставщиков:",
     {"EditGroupOrgNoPricesOtherColor", "EditGroupOrgNoPricesOtherColorBG", "EditGroupOrgNoPricesOtherFields"}},
    {"Товар маркируется:", {"EditIsMarkingColor", "EditIsMarkingColorBG", "EditIsMarkingColorFields"}},
    {"Незаказанный товар в дефектуре", {"EditNoAutoPreqDefecturaColor"}},
    {"", {"CheckShowShortLifeDays"}},
};

// The parent has to be the page's inner widget, because BuildColoursPage() looks for the name
// among that widget's direct children.
ColorBox *colourBox(QWidget *parent, const char *name, TColor def)
{
    auto *box = new ColorBox(parent);
    box->setObjectName(QLatin1String(name));
    box->AddSettingsItems();
    box->SetSelected(def);
    return box;
}

QLineEdit *fieldsEdit(QWidget *parent, const char *name, const char *def)
{
    auto *e = new QLineEdit(QString::fromLatin1(def), parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// The colours of a rule of the grid's rules by its name (a missing rule: none).
TMultiPriceColourRule gridRule(const TzvDBGrid *grid, const QString &name)
{
    // The rule set may be null; the loop then ends at once and the answer is the same as for an
    // unknown name, clNone twice and no fields. If a name occurred twice, the first rule would
    // win.
    const TShowColumnProperties *p = grid->ShowColumnProperties();
    for (int i = 0; p && i < p->Count(); ++i)
        if (p->Names(i) == name)
            return {p->Colors(i), p->ColorBGs(i), p->FieldLists(i)};
    return {clNone, clNone, {}};
}

} // namespace

// GridMain3, CheckHideNames and CheckHideDiscountPriceIfEqual must exist before the call. The
// order inside matters: controls are created, placed by their names, loaded from the settings and
// connected last.
void TMultiPriceUIForm::BuildColoursPage()
{
    // A non-null TabColors is the sign for ColourSettings() and WriteColourSettings() that the
    // page's controls can be read.
    TabColors = new QWidget(PageControl);
    TabColors->setObjectName(QStringLiteral("TabColors"));
    auto *outer = new QVBoxLayout(TabColors);
    auto *scroll = new QScrollArea(TabColors);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *form = new QFormLayout(inner);
    scroll->setWidget(inner);
    outer->addWidget(scroll);

    for (const ColourKey &k : kColourKeys)
        this->*k.box = colourBox(inner, k.name, k.def);
    EditGroupOrgNoPricesColor = colourBox(inner, "EditGroupOrgNoPricesColor", clNone);
    EditGroupOrgNoPricesColorBG = colourBox(inner, "EditGroupOrgNoPricesColorBG", clNone);
    EditGroupOrgNoPricesOtherColor = colourBox(inner, "EditGroupOrgNoPricesOtherColor", clNone);
    EditGroupOrgNoPricesOtherColorBG = colourBox(inner, "EditGroupOrgNoPricesOtherColorBG", clNone);
    EditGroupOrgNoPricesFields = fieldsEdit(inner, "EditGroupOrgNoPricesFields", "min_price_group;percent_price_group");
    EditGroupOrgNoPricesOtherFields =
        fieldsEdit(inner, "EditGroupOrgNoPricesOtherFields", "min_price_group_other;price_div_group");
    // The text given here doubles as the default: ReadColourSettings() passes the edit's own text
    // as the value for a missing key.
    EditIsMarkingColorFields = fieldsEdit(inner, "EditIsMarkingColorFields", "ISMARKING");
    for (const CheckKey &k : kCheckKeys) {
        auto *box = new QCheckBox(QString::fromUtf8(k.caption), inner);
        box->setObjectName(QLatin1String(k.name));
        box->setChecked(true);
        this->*k.box = box;
    }
    for (const ColourRow &r : kColourRows) {
        auto *line = new QHBoxLayout;
        QLineEdit *fields = nullptr;
        for (const char *name : r.controls)
            if (auto *w = inner->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
                // An edit is held back while the colour and check boxes go on the caption's line.
                // The row "Товар маркируется:" thus shows its two colour boxes beside the caption
                // and EditIsMarkingColorFields on the row below.
                if (auto *e = qobject_cast<QLineEdit *>(w))
                    fields = e;
                else
                    line->addWidget(w);
            }
        line->addStretch(1);
        form->addRow(QString::fromUtf8(r.caption), line);
        // The rule's fields on a line of their own under its colours.
        if (fields)
            form->addRow(QStringLiteral("    поля (через \";\"):"), fields);
    }
    // Loading comes before the connections, so filling the controls does not set off a repaint for
    // each of them.
    ReadColourSettings();

    // Every change acts at the next painting.
    const auto repaint = [this] {
        // FColourSettings is a snapshot that SeparatorLine() builds on demand. Without dropping it
        // here the repaint would draw the lines in the old colours.
        FColourSettings.reset();
        GridMain3->viewport()->update();
        // Tested at the time of the change, not of the connection, so this grid may be created
        // after the page or not at all.
        if (GridExtDefect)
            GridExtDefect->viewport()->update();
    };
    for (ColorBox *b : inner->findChildren<ColorBox *>())
        connect(b, &QComboBox::currentIndexChanged, this, repaint);
    for (QCheckBox *b : inner->findChildren<QCheckBox *>())
        connect(b, &QCheckBox::toggled, this, repaint);
    for (QLineEdit *e : inner->findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textChanged, this, repaint);
    // These two boxes are not children of inner, so the searches above miss them, yet
    // ColourSettings() reads them and the snapshot has to be dropped for them too.
    for (QCheckBox *b : {CheckHideNames, CheckHideDiscountPriceIfEqual})
        connect(b, &QCheckBox::toggled, this, repaint);

    // The separator lines over the cells of the merged list.
    GridMain3->OnDrawColumnCell = [this](QPainter &p, const QRect &r, TzvColumn *column) {
        if (!column || column->FieldName().isEmpty())
            return;
        // No value means no line for this cell. The line runs along the cell's top edge, so it
        // parts the row from the one above it.
        if (const std::optional<TColor> line = SeparatorLine(column->FieldName())) {
            p.setPen(ColorToQColor(*line));
            p.drawLine(r.left(), r.top(), r.right(), r.top());
        }
    };
}

// A missing colour key gives the def of the table, not the colour now in the box, so reading again
// also undoes unsaved changes.
void TMultiPriceUIForm::ReadColourSettings()
{
    const auto ini = GetAppIniFile();
    for (const ColourKey &k : kColourKeys)
        (this->*k.box)->SetSelected(TColor(ini->ReadInteger(kColoursSection, QLatin1String(k.key), int(k.def))));
    for (const CheckKey &k : kCheckKeys)
        (this->*k.box)->setChecked(ini->ReadBool(kColoursSection, QLatin1String(k.key), true));
    EditIsMarkingColorFields->setText(
        ini->ReadString(kColoursSection, QStringLiteral("IsMarkingColorFields"), EditIsMarkingColorFields->text()));
    // The list must name the same six controls as the one in WriteColourSettings(), or a control
    // would be saved and not loaded, or the reverse.
    ReadComponents(*ini, {EditGroupOrgNoPricesColor, EditGroupOrgNoPricesColorBG, EditGroupOrgNoPricesFields,
                          EditGroupOrgNoPricesOtherColor, EditGroupOrgNoPricesOtherColorBG, EditGroupOrgNoPricesOtherFields});
}

void TMultiPriceUIForm::WriteColourSettings()
{
    // When the page was not built there are no controls to read, and the colours saved earlier
    // stay as they are.
    if (!TabColors)
        return;
    const auto ini = GetAppIniFile();
    for (const ColourKey &k : kColourKeys)
        ini->WriteInteger(kColoursSection, QLatin1String(k.key), int((this->*k.box)->Selected()));
    for (const CheckKey &k : kCheckKeys)
        ini->WriteBool(kColoursSection, QLatin1String(k.key), (this->*k.box)->isChecked());
    ini->WriteString(kColoursSection, QStringLiteral("IsMarkingColorFields"), EditIsMarkingColorFields->text());
    Writecomponents(*ini, {EditGroupOrgNoPricesColor, EditGroupOrgNoPricesColorBG, EditGroupOrgNoPricesFields,
                           EditGroupOrgNoPricesOtherColor, EditGroupOrgNoPricesOtherColorBG, EditGroupOrgNoPricesOtherFields});
}

// Copies the marking controls into the grid's rule "ISMARKING", from which ColourSettings() takes
// them back through gridRule(). The controls are used unchecked, so BuildColoursPage() must have
// run. The snapshot is dropped because it holds a copy of the old rule.
void TMultiPriceUIForm::DefineIsMarkingRule()
{
    GridMain3->SetShowColumnProperty(QStringLiteral("ISMARKING"), EditIsMarkingColorFields->text(),
                                     EditIsMarkingColor->Selected(), EditIsMarkingColorBG->Selected(), zvNobold);
    FColourSettings.reset();
}

// Does the same for the two supplier group rules. Their names must stay equal to those in
// ColourSettings(): with a different spelling gridRule() would find nothing and return clNone for
// both colours.
void TMultiPriceUIForm::DefineOrgGroupRules()
{
    GridMain3->SetShowColumnProperty(QStringLiteral("ORG_GROUP_NO_PRICES"), EditGroupOrgNoPricesFields->text(),
                                     EditGroupOrgNoPricesColor->Selected(), EditGroupOrgNoPricesColorBG->Selected(), zvNobold);
    GridMain3->SetShowColumnProperty(QStringLiteral("ORG_GROUP_NO_PRICES_OTHER"), EditGroupOrgNoPricesOtherFields->text(),
                                     EditGroupOrgNoPricesOtherColor->Selected(),
                                     EditGroupOrgNoPricesOtherColorBG->Selected(), zvNobold);
    FColourSettings.reset();
}

// Gathers the painting settings into one value from the program settings, the model, the grid's
// rules and the page's controls. Colours and flags are copied, so a later change is seen only in a
// new snapshot; the two tree functions at the end look their colours up when called.
TMultiPriceColourSettings TMultiPriceUIForm::ColourSettings() const
{
    TMultiPriceColourSettings s;
    const TAppIniFile *a = GetAppIniFile();
    s.ColorShelfLife = TColor(a->ColorShelfLife());
    s.ColorShelfLifeBG = TColor(a->ColorShelfLifeBG());
    s.ColorShelfLifeDAys = TColor(a->ColorShelfLifeDAys());
    s.ColorShelfLifeDaysBG = TColor(a->ColorShelfLifeDaysBG());
    s.ColorShelfLifeDaysC = a->ColorShelfLifeDaysC();
    s.ColorNDSDiffer = TColor(a->ColorNDSDiffer());
    s.ColorNDSDifferBG = TColor(a->ColorNDSDifferBG());
    s.HideNames = CheckHideNames->isChecked();
    s.HideDiscountPriceIfEqual = CheckHideDiscountPriceIfEqual->isChecked();
    // An OrgGroup of 0 means that no supplier group is chosen.
    s.OrgGroupChosen = FModel->Settings.OrgGroup != 0;
    s.GoodsGroupCategories = FModel->GoodsGroupsCatIDs();
    s.IsMarking = gridRule(GridMain3, QStringLiteral("ISMARKING"));
    s.GroupOrgNoPrices = gridRule(GridMain3, QStringLiteral("ORG_GROUP_NO_PRICES"));
    s.GroupOrgNoPricesOther = gridRule(GridMain3, QStringLiteral("ORG_GROUP_NO_PRICES_OTHER"));
    // What stands above does not depend on the page. Without it the remaining fields keep the
    // defaults of TMultiPriceColourSettings, and the two tree functions stay unset as well.
    if (!TabColors)
        return s;
    s.FoundPriceIDColor = EditFoundPriceIDColor->Selected();
    s.FoundPriceIDColorBG = EditFoundPriceIDColorBG->Selected();
    s.ShowShortLifeDays = CheckShowShortLifeDays->isChecked();
    s.PreqColor = EditPreqColor->Selected();
    s.PreqMoreThanAmountColor = EditPreqMoreThanAmountColor->Selected();
    s.PreqMoreThanAmountColorBG = EditPreqMoreThanAmountColorBG->Selected();
    s.PreqLessThanMinColor = EditPreqLessThanMinColor->Selected();
    s.PreqLessThanMinColorBG = EditPreqLessThanMinColorBG->Selected();
    s.PreqBadPlaceCapColor = EditPreqBadPlaceCapColor->Selected();
    s.PreqBadPlaceCapColorBG = EditPreqBadPlaceCapColorBG->Selected();
    s.DiscountPriceColor = EditDiscountPriceColor->Selected();
    s.DiscountPriceColorBG = EditDiscountPriceColorBG->Selected();
    s.LineColor = EditLineColor->Selected();
    s.LineFormColor = EditLineFormColor->Selected();
    s.LineFormOnly = CheckLineFormColor->isChecked();
    s.LineProducerColor = EditLineProducerColor->Selected();
    s.LineProducerOnly = CheckLineProducerColor->isChecked();

    // Step 8: the price list's node in TreeOrg, each colour from the parent when it has none.
    if (TreeOrgHelper)
        s.PriceListColours = [helper = TreeOrgHelper](qint64 id) {
            // An id with no node returns this default value. The node is searched for at each
            // call, so a colour changed in the tree counts without a new snapshot.
            TTreeColours c;
            if (const TTreeNode *n = helper->FindNode(id, false)) {
                c = {n->Data.FontColor, n->Data.BGColor};
                // Font and background are filled in separately, and from the direct parent only. A
                // node with font clNone and a yellow background under a parent with navy and
                // silver gives navy on yellow; if the parent has clNone too, clNone remains.
                if (const TTreeNode *p = n->Parent) {
                    if (c.Font == clNone)
                        c.Font = p->Data.FontColor;
                    if (c.Background == clNone)
                        c.Background = p->Data.BGColor;
                }
            }
            return c;
        };
    // Step 9: the goods group's node (by code in the main tree, by ID in a category) up to the
    // category's node.
    if (TreeCodeGroupHelper)
        s.GoodsGroupColours = [helper = TreeCodeGroupHelper](qint64 category, const QString &code) {
            std::vector<TTreeColours> out;
            // Category 0 is the main tree, where code is passed as text. In another category the
            // same argument holds the node's ID in digits and is converted to a number first.
            const TTreeNode *n = category == 0 ? helper->FindNode(0, 0, code) : helper->FindNode(category, code.toLongLong(), QString());
            // Colours are listed from the group's own node upwards. A node without a parent ends
            // the walk and is not added: for a top node A with B below it and C below B, asking
            // for C gives C, then B. A group that is not found gives an empty list.
            for (; n && n->Parent; n = n->Parent)
                out.push_back({n->Data.FontColor, n->Data.BGColor});
            return out;
        };
    return s;
}

// Called from the grid's cell drawing, so it runs once for each cell with a named column. No open
// data set or no rows means no line.
std::optional<TColor> TMultiPriceUIForm::SeparatorLine(const QString &Field) const
{
    DataSet &ds = FModel->MainDS;
    if (!ds.Active() || ds.IsEmpty())
        return std::nullopt;
    // Building the settings reads many controls and rules, so it is done once and reused until a
    // change on the page or one of the Define methods resets the pointer.
    if (!FColourSettings)
        FColourSettings = std::make_unique<TMultiPriceColourSettings>(ColourSettings());
    // The names of the visible columns in grid order. They are collected anew at each call and are
    // not part of the snapshot, so showing, hiding or moving a column needs no reset.
    QStringList columns;
    for (int i = 0; i < GridMain3->Columns().Count(); ++i)
        if (GridMain3->Columns()[i]->Visible())
            columns << GridMain3->Columns()[i]->FieldName();
    // No row number is passed: the look is taken from the data set itself, so MainDS has to stand
    // on the row being drawn. The filter state and the grid's own line settings are also read
    // fresh here and not from the snapshot.
    return MultiPriceSeparatorLine(MultiPriceRowLook(ds, OrderFieldNames(), FModel->GoodsGroupsCatIDs()), Field, columns,
                                   ds.Filtered(), *FColourSettings, GridMain3->GetLinesH(), GridMain3->ColorLine());
}
