/*
 * Keeps the state of the edit panel's controls in step with the selected report objects, and
 * writes the user's edits back to those objects. SetEditorButtons goes one way: it switches on the
 * controls, lets the fit rules switch off what some selected object does not support, and fills in
 * the lead object's values through showLead. The change and click handlers go the other way,
 * usually to every selected object that has the property, and then call the repaint or coordinate
 * callback. InButtonsSetting links the two directions: while it is above zero, the handlers that
 * test it return at once, so values shown by the panel are not written back as edits.
 */
#include "QREditPanelModel.h"

#include "Codepage.h"
#include "Formatting.h"
#include "LayoutFormat.h"
#include "zvMessageUnit.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// An object whose name starts with this prefix, in exactly this case, is the only kind for which
// the BtnMinus and NMinus controls stay on.
const QString kAddedPrefix = QStringLiteral("New_");

const QString kGroupOtherType = QStringLiteral("Нельзя панели \"Группа\" присвоить другой тип!");
const QString kNotGroupToGroup = QStringLiteral("Нельзя присвоить тип \"Группа\" панели не типа \"Группа\"!");

const QStringList kFontControls = {QStringLiteral("BtnFont"),         QStringLiteral("EditFont"),
                                   QStringLiteral("EditFontSize"),    QStringLiteral("BtnFontBold"),
                                   QStringLiteral("BtnFontItalic"),   QStringLiteral("BtnFontUnderline"),
                                   QStringLiteral("BtnFontStrikeOut"), QStringLiteral("EditFontColor")};
const QStringList kTextAlignControls = {QStringLiteral("BtnAlignLeft"), QStringLiteral("BtnAlignCenter"),
                                        QStringLiteral("BtnAlignRight")};
const QStringList kFrameControls = {QStringLiteral("BtnFrameLeft"),   QStringLiteral("BtnFrameRight"),
                                    QStringLiteral("BtnFrameTop"),    QStringLiteral("BtnFrameBottom"),
                                    QStringLiteral("EditFrameWidth"), QStringLiteral("EditFrameColor"),
                                    QStringLiteral("EditFrameStyle")};
const QStringList kSizeControls = {QStringLiteral("ImageLeft"),  QStringLiteral("EditLeft"),
                                   QStringLiteral("ImageTop"),   QStringLiteral("EditTop"),
                                   QStringLiteral("ImageHeight"), QStringLiteral("EditHeight"),
                                   QStringLiteral("ImageWidth"), QStringLiteral("EditWidth")};
const QStringList kBandControls = {QStringLiteral("EditBandType"), QStringLiteral("BtnForceNewColumn"),
                                   QStringLiteral("BtnForceNewPage"), QStringLiteral("BtnAlignToBottom")};
const QStringList kAlignCommands = {QStringLiteral("BtnAlLeft"),        QStringLiteral("BtnAlRight"),
                                    QStringLiteral("BtnAlTop"),         QStringLiteral("BtnAlBottom"),
                                    QStringLiteral("BtnAlHorSpace"),    QStringLiteral("BtnAlVertSpace"),
                                    QStringLiteral("BtnAlHorCenter"),   QStringLiteral("BtnAlVertCenter"),
                                    QStringLiteral("BtnAlHORWIndCENTER"), QStringLiteral("btnAlVertWindCenter")};

// Kinds of the panel's table (a kind includes its descendants).
bool isReport(const TQRComponent *c) { return dynamic_cast<const TQuickRep *>(c); }
// A group passes this test as well as isGroup, so code that must tell a plain band from a group
// has to ask isGroup too.
bool isAnyBand(const TQRComponent *c) { return dynamic_cast<const TQRBand *>(c); }
bool isGroup(const TQRComponent *c) { return dynamic_cast<const TQRGroup *>(c); }
bool isLabel(const TQRComponent *c) { return dynamic_cast<const TQRCustomLabel *>(c); }
bool isRich(const TQRComponent *c) { return dynamic_cast<const TQRRichText *>(c); }
bool isImage(const TQRComponent *c) { return dynamic_cast<const TQRImage *>(c); }
bool isDBImage(const TQRComponent *c) { return dynamic_cast<const TQRDBImage *>(c); }
bool isShape(const TQRComponent *c) { return dynamic_cast<const TQRShape *>(c); }
bool isBarcode(const TQRComponent *c) { return dynamic_cast<const TREBarcode *>(c); }
bool isDBText(const TQRComponent *c) { return dynamic_cast<const TQRDBText *>(c); }
bool isExpr(const TQRComponent *c) { return dynamic_cast<const TQRExpr *>(c); }
bool isSysData(const TQRComponent *c) { return dynamic_cast<const TQRSysData *>(c); }
bool isMemo(const TQRComponent *c) { return dynamic_cast<const TQRMemo *>(c); }

// Which controls a selected object leaves enabled: one row per group of controls.
struct FitRule
{
    QStringList Controls;
    bool ResetToo; // false: "disabled only", the value stays
    // Asked of every selected object; a single false is enough to switch the row's controls off
    // for the whole selection.
    std::function<bool(const TQRComponent *)> Fits;
};

// Rows can only switch controls off, so their order does not matter. Controls without a row, such
// as EditEnabled, the size boxes and the brush controls, stay on for any selection. A name used in
// a new row must also be in SelectionControls, because SetEditorButtons switches on just that list
// and the control would otherwise stay off after its first misfit.
const std::vector<FitRule> &fitRules()
{
    static const std::vector<FitRule> rules = {
        {{QStringLiteral("BtnMinus"), QStringLiteral("NMinus")}, true,
         [](const TQRComponent *c) { return c->Name.startsWith(kAddedPrefix); }},
        {kTextAlignControls, true, [](const TQRComponent *c) { return isLabel(c) || isRich(c); }},
        {kFontControls, true,
         [](const TQRComponent *c) { return isLabel(c) || isRich(c) || isAnyBand(c) || isReport(c) || isBarcode(c); }},
        {kFrameControls, true, [](const TQRComponent *c) { return c->IsPrintable() || isAnyBand(c) || isReport(c); }},
        {{QStringLiteral("EditMask")}, false, [](const TQRComponent *c) { return isDBText(c) || isExpr(c); }},
        {{QStringLiteral("BtnTransparent")}, true, [](const TQRComponent *c) { return c->IsPrintable(); }},
        {{QStringLiteral("BtnWordWrap")}, true, isLabel},
        {{QStringLiteral("BtnAutosize")}, true, [](const TQRComponent *c) { return isLabel(c) || isImage(c); }},
        {{QStringLiteral("BtnAutoStretch")}, true,
         [](const TQRComponent *c) { return isLabel(c) || isImage(c) || isDBImage(c) || isRich(c); }},
        {{QStringLiteral("EditColor")}, true,
         [](const TQRComponent *c) { return isLabel(c) || isRich(c) || isAnyBand(c) || isBarcode(c); }},
        {{QStringLiteral("BtnEditCaption")}, false, [](const TQRComponent *c) { return !isShape(c) && !isImage(c); }},
        {{QStringLiteral("BtnDopParams")}, false,
         [](const TQRComponent *c) { return isBarcode(c) || isShape(c) || isImage(c); }},
        {{QStringLiteral("EditCaption")}, false, [](const TQRComponent *c) { return !isShape(c); }},
        {{QStringLiteral("BtnImageCenter")}, true, [](const TQRComponent *c) { return isImage(c) || isDBImage(c); }},
        {kBandControls, true, isAnyBand},
        {{QStringLiteral("EditSysDATA")}, true, isSysData},
        {{QStringLiteral("BtnResetAfterPrint")}, true, isExpr},
        {{QStringLiteral("BtnBringToFront"), QStringLiteral("BtnSendToBack")}, false,
         [](const TQRComponent *c) { return !isReport(c); }},
        {kAlignCommands, false, [](const TQRComponent *c) { return !isAnyBand(c) && !isReport(c); }},
    };
    return rules;
}

// The controls that only text labels, bands and the like carry as "Color".
int *colorOf(TQRComponent *c)
{
    // The result points into the object itself, so writing through it changes the object; null
    // means the type has no such field and the caller must skip it. The types tested here match
    // the EditColor row of fitRules.
    if (auto *l = dynamic_cast<TQRCustomLabel *>(c))
        return &l->Color;
    if (auto *r = dynamic_cast<TQRRichText *>(c))
        return &r->Color;
    if (auto *b = dynamic_cast<TQRBand *>(c))
        return &b->Color;
    if (auto *b = dynamic_cast<TREBarcode *>(c))
        return &b->Color;
    return nullptr;
}

// Covers fewer types than the BtnTransparent rule, which accepts anything printable. A printable
// object of another type therefore leaves the button on but yields null here, and both showLead
// and CheckClick pass over it.
bool *transparentOf(TQRComponent *c)
{
    if (auto *l = dynamic_cast<TQRCustomLabel *>(c))
        return &l->Transparent;
    if (auto *i = dynamic_cast<TQRImage *>(c))
        return &i->Transparent;
    if (auto *b = dynamic_cast<TREBarcode *>(c))
        return &b->Transparent;
    return nullptr;
}

// "AutoStretch" of labels and rich text, "Stretch" of pictures: one field of the model.
bool *stretchOf(TQRComponent *c)
{
    // One pointer type for four classes lets showLead and CheckClick treat BtnAutoStretch without
    // knowing which class they hold. A type added to the BtnAutoStretch rule needs a branch here,
    // or its button would be on but do nothing.
    if (auto *l = dynamic_cast<TQRCustomLabel *>(c))
        return &l->Stretch;
    if (auto *r = dynamic_cast<TQRRichText *>(c))
        return &r->Stretch;
    if (auto *i = dynamic_cast<TQRImage *>(c))
        return &i->Stretch;
    if (auto *i = dynamic_cast<TQRDBImage *>(c))
        return &i->Stretch;
    return nullptr;
}

// The number behind the pointer is 0 for left, 1 for right and 2 for centre, as showLead and
// AlignClick use it.
int *textAlignmentOf(TQRComponent *c)
{
    if (auto *l = dynamic_cast<TQRCustomLabel *>(c))
        return &l->Alignment;
    if (auto *r = dynamic_cast<TQRRichText *>(c))
        return &r->Alignment;
    return nullptr;
}

// Splits file contents into lines whichever of the two line endings they use. A final line break
// does not add an empty line: "a\r\nb\r\n" gives "a" and "b". Only one trailing empty entry goes,
// so "a\n\n" keeps its blank second line, and an empty text gives an empty list.
QStringList linesOf(const QByteArray &bytes)
{
    QString text = Codepage::decodeWithBom(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Gives direct access to the object's own font, so the caller edits it in place and must not keep
// the pointer longer than the object lives. Null means the object has no panel font; the font
// handlers use that to pass over such objects in a mixed selection.
TQRFont *PanelFontOf(TQRComponent *c)
{
    if (auto *l = dynamic_cast<TQRCustomLabel *>(c))
        return &l->Font;
    if (auto *r = dynamic_cast<TQRRichText *>(c))
        return &r->Font;
    if (auto *b = dynamic_cast<TQRBand *>(c))
        return &b->Font;
    if (auto *q = dynamic_cast<TQuickRep *>(c))
        return &q->Font;
    if (auto *b = dynamic_cast<TREBarcode *>(c))
        return &b->Font;
    return nullptr;
}

// The position in the list is the shape number: showLead looks up the name by the object's Shape.
// Reordering the entries would show wrong names, and a number outside the list shows as an empty
// caption.
const QStringList &TQREditPanelModel::ShapeNames()
{
    static const QStringList names = {QStringLiteral("Прямоугольник"), QStringLiteral("Круг"),
                                      QStringLiteral("Верт.Линия"),    QStringLiteral("Гориз.Линия"),
                                      QStringLiteral("Линии Сверху и снизу"), QStringLiteral("Линии Справа и Слева"),
                                      QStringLiteral("Прямоуг. со скругл. концами")};
    return names;
}

const QStringList &TQREditPanelModel::BandTypeNames()
{
    static const QStringList names = {QStringLiteral("Заголовок"),
                                      QStringLiteral("Верхний колонтитул"),
                                      QStringLiteral("Детализация"),
                                      QStringLiteral("Нижний колонтитул"),
                                      QStringLiteral("Конец отчета"),
                                      QStringLiteral("Заголовок группы"),
                                      QStringLiteral("Конец группы"),
                                      QStringLiteral("Доп. детализация"),
                                      QStringLiteral("Заголовок для детализации"),
                                      QStringLiteral("Наложение"),
                                      QStringLiteral("Подчиненная")};
    return names;
}

const QStringList &TQREditPanelModel::SysDataNames()
{
    static const QStringList names = {QStringLiteral("Время"),           QStringLiteral("Дата"),
                                      QStringLiteral("Дата-Время"),      QStringLiteral("Номер страницы"),
                                      QStringLiteral("Заголовок отчета"), QStringLiteral("Количество записей"),
                                      QStringLiteral("Номер записи")};
    return names;
}

const QStringList &TQREditPanelModel::PenStyleNames()
{
    static const QStringList names = {QStringLiteral("Сплошная"),       QStringLiteral("Штрихи"),
                                      QStringLiteral("Точки"),          QStringLiteral("Штрих-точка"),
                                      QStringLiteral("Штрих-точка-точка"), QStringLiteral("Нет"),
                                      QStringLiteral("Внутри рамки")};
    return names;
}

// The full set of controls that depend on the selection. The constructor creates an entry for
// each, and SetEditorButtons switches them all on or off before looking at single objects, so a
// control left out here is not refreshed with the rest. The list is built once, on the first call.
const QStringList &TQREditPanelModel::SelectionControls()
{
    static const QStringList all = [] {
        QStringList out = {QStringLiteral("BtnMinus"), QStringLiteral("NMinus"), QStringLiteral("EditEnabled")};
        out << kSizeControls << QStringLiteral("EditCaption") << QStringLiteral("BtnEditCaption")
            << QStringLiteral("BtnDopParams") << kFontControls << kTextAlignControls << kFrameControls
            << QStringLiteral("EditMask") << QStringLiteral("BtnTransparent") << QStringLiteral("BtnWordWrap")
            << QStringLiteral("BtnAutosize") << QStringLiteral("BtnAutoStretch") << QStringLiteral("BtnImageCenter")
            << QStringLiteral("EditColor") << QStringLiteral("EditBrushColor") << QStringLiteral("EditBrushStyle")
            << kBandControls << QStringLiteral("EditSysDATA") << QStringLiteral("BtnResetAfterPrint")
            << QStringLiteral("BtnSendToBack") << QStringLiteral("BtnBringToFront") << kAlignCommands;
        return out;
    }();
    return all;
}

TQREditPanelModel::TQREditPanelModel(TLayoutEditSession &session) : FSession(session)
{
    // Indexing the map creates a default entry for each name, so Control can find them all before
    // the first selection is shown.
    for (const QString &n : SelectionControls())
        Controls[n];
    Controls[QStringLiteral("EditCaption")].Enabled = false;
    Controls[QStringLiteral("EditMask")].Enabled = false;
}

const TPanelControl &TQREditPanelModel::Control(const QString &name) const
{
    // An unknown name gets this shared default entry. The lookup uses find and not the index
    // operator, so asking for a name never adds one to the map.
    static const TPanelControl none;
    const auto it = Controls.find(name);
    return it == Controls.end() ? none : it->second;
}

void TQREditPanelModel::rectCoord() const
{
    // The callback is optional, so the model can run with no view attached.
    if (OnRectCoord)
        OnRectCoord();
}

void TQREditPanelModel::repaint() const
{
    if (OnRepaint)
        OnRepaint();
}

// Puts the value back to neutral: no text, button up, no list entry, and white for the frame and
// brush colours but black for the others. Enabled, Picture and Hint are left alone, so resetting
// does not by itself switch a control off.
void TQREditPanelModel::reset(const QString &name)
{
    TPanelControl &k = c(name);
    k.Text.clear();
    k.Down = false;
    k.ItemIndex = -1;
    if (name == QLatin1String("EditFrameColor") || name == QLatin1String("EditBrushColor"))
        k.Color = clWhite;
    else
        k.Color = clBlack;
}

// Without resetToo the control keeps its last text or state while it is off, as the rows of
// fitRules marked "disabled only" want.
void TQREditPanelModel::disable(const QString &name, bool resetToo)
{
    c(name).Enabled = false;
    if (resetToo)
        reset(name);
}

void TQREditPanelModel::SetEditorButtons()
{
    // A counter and not a flag, so that a nested call returning does not end the protection of the
    // outer one.
    ++InButtonsSetting;
    struct Lower
    {
        int &depth;
        // The destructor lowers the counter on every way out, an exception included. It runs after
        // OnButtonsSet below, so change events the view raises while copying the new values still
        // find the counter raised.
        ~Lower() { --depth; }
    } lower{InButtonsSetting};

    const TSELECTEDList &sel = FSession.SelectedList;
    if (sel.Count() == 0) {
        for (const QString &n : SelectionControls())
            disable(n);
    } else {
        // Everything is switched on first because the rules only switch off. The result is what
        // all selected objects have in common: with a label and a shape selected, the shape fails
        // the EditCaption rule and the box goes off although the label passes.
        for (const QString &n : SelectionControls())
            c(n).Enabled = true;
        for (TQRComponent *obj : sel.List())
            for (const FitRule &rule : fitRules())
                if (!rule.Fits(obj))
                    for (const QString &n : rule.Controls)
                        disable(n, rule.ResetToo);
        // The meaning of BtnAutoStretch and the picture of BtnDopParams: the last object decides.
        for (TQRComponent *obj : sel.List()) {
            // Enabled is tested after all the rules have run, so a control that some object ruled
            // out keeps its earlier picture and hint. The loop overwrites them for each object,
            // which is how the last one wins.
            TPanelControl &st = c(QStringLiteral("BtnAutoStretch"));
            if (st.Enabled && (isImage(obj) || isDBImage(obj) || isRich(obj))) {
                st.Picture = 65;
                st.Hint = QStringLiteral("Автоматически сжать картинку до определенных размеров");
            } else if (st.Enabled && isLabel(obj)) {
                st.Picture = 29;
                st.Hint = QStringLiteral("Расширять панель при расширении текста, если нужно, и если не авторазмер");
            }
            TPanelControl &dop = c(QStringLiteral("BtnDopParams"));
            if (dop.Enabled)
                dop.Picture = isBarcode(obj) ? 66 : 38;
        }
        // Must come after the rules, since showLead fills most values only into controls that are
        // still on; the ones switched off keep their reset or previous value.
        showLead(sel.First());
    }
    if (OnButtonsSet)
        OnButtonsSet();
}

// Copies the lead object's properties into the controls. With several objects selected the panel
// thus shows the values of the first one, even where the others differ. The lead must not be null,
// which the caller ensures by checking the count.
void TQREditPanelModel::showLead(TQRComponent *lead)
{
    // Returns null for a control that is off, so each block below both tests and fetches the
    // control in one step.
    const auto show = [this](const QString &name) -> TPanelControl * {
        TPanelControl &k = c(name);
        return k.Enabled ? &k : nullptr;
    };
    const auto number = [&](const QString &name, int v) {
        if (TPanelControl *k = show(name))
            k->Text = QString::number(v);
    };
    number(QStringLiteral("EditTop"), lead->Top);
    number(QStringLiteral("EditWidth"), lead->Width);
    number(QStringLiteral("EditLeft"), lead->Left);
    number(QStringLiteral("EditHeight"), lead->Height);
    if (TPanelControl *k = show(QStringLiteral("EditEnabled")))
        k->Down = lead->Enabled;
    // EditFont stands for the whole font group: the rules switch these controls on and off
    // together, so the others need no test of their own.
    if (show(QStringLiteral("EditFont"))) {
        if (TQRFont *f = PanelFontOf(lead)) {
            c(QStringLiteral("EditFont")).Text = f->Name;
            c(QStringLiteral("EditFontSize")).Text = QString::number(f->Size);
            c(QStringLiteral("BtnFontBold")).Down = f->Bold;
            c(QStringLiteral("BtnFontItalic")).Down = f->Italic;
            c(QStringLiteral("BtnFontUnderline")).Down = f->Underline;
            c(QStringLiteral("BtnFontStrikeOut")).Down = f->StrikeOut;
            c(QStringLiteral("EditFontColor")).Color = f->Color;
        }
    }
    // The caption box.
    QString caption;
    // The first matching class wins, so a class that derives from another in this chain has to be
    // tested before its base. The source differs by type: a field name, an expression, plain text,
    // or, for memos, rich text and pictures, a stored extra parameter. EditCaptionChange takes
    // edits back by the same types, so the two chains should change together.
    bool hasCaption = true;
    if (auto *x = dynamic_cast<TQRDBText *>(lead))
        caption = x->Field;
    else if (auto *x = dynamic_cast<TQRDBImage *>(lead))
        caption = x->Field;
    else if (auto *x = dynamic_cast<TQRExpr *>(lead))
        caption = x->Expression;
    else if (auto *x = dynamic_cast<TQRSysData *>(lead))
        caption = x->Text;
    else if (auto *x = dynamic_cast<TQRGroup *>(lead))
        caption = x->Expression;
    else if (isMemo(lead) || isRich(lead))
        caption = GetDopParam(lead, QStringLiteral("Lines"));
    else if (isImage(lead))
        caption = GetDopParam(lead, QStringLiteral("Picture"));
    else if (auto *x = dynamic_cast<TQRShape *>(lead))
        caption = ShapeNames().value(x->Shape);
    else if (auto *x = dynamic_cast<TQRLabel *>(lead))
        caption = x->Caption;
    else if (auto *x = dynamic_cast<TREBarcode *>(lead))
        caption = x->Value;
    else
        hasCaption = false;
    if (hasCaption) {
        // Written without asking whether the box is on: a shape's rule switches EditCaption off,
        // yet its shape name still appears in it.
        TPanelControl &k = c(QStringLiteral("EditCaption"));
        if (k.Text != caption)
            k.Text = caption;
    } else {
        // Reached for the report and for a band that is not a group. It turns the caption controls
        // off for the whole selection, even if objects after the lead do have a caption.
        disable(QStringLiteral("EditCaption"));
        disable(QStringLiteral("BtnEditCaption"));
    }
    if (show(QStringLiteral("BtnFrameLeft"))) {
        const TQRFrame &fr = lead->Frame;
        c(QStringLiteral("BtnFrameLeft")).Down = fr.DrawLeft;
        c(QStringLiteral("BtnFrameRight")).Down = fr.DrawRight;
        c(QStringLiteral("BtnFrameTop")).Down = fr.DrawTop;
        c(QStringLiteral("BtnFrameBottom")).Down = fr.DrawBottom;
        c(QStringLiteral("EditFrameWidth")).Text = QString::number(fr.Width);
        c(QStringLiteral("EditFrameColor")).Color = fr.Color;
        c(QStringLiteral("EditFrameStyle")).ItemIndex = fr.Style;
    }
    if (show(QStringLiteral("BtnAlignLeft")))
        if (int *a = textAlignmentOf(lead)) {
            // The stored numbers do not follow the order of the buttons: 1 is right and 2 is
            // centre. AlignClick writes the same coding.
            c(QStringLiteral("BtnAlignLeft")).Down = *a == 0;
            c(QStringLiteral("BtnAlignRight")).Down = *a == 1;
            c(QStringLiteral("BtnAlignCenter")).Down = *a == 2;
        }
    if (TPanelControl *k = show(QStringLiteral("EditMask"))) {
        if (auto *x = dynamic_cast<TQRDBText *>(lead))
            k->Text = x->Mask;
        else if (auto *x = dynamic_cast<TQRExpr *>(lead))
            k->Text = x->Mask;
    }
    if (TPanelControl *k = show(QStringLiteral("BtnTransparent")))
        if (bool *t = transparentOf(lead))
            k->Down = *t;
    // A picture has only the autosize setting, while a label has word wrap too, so the two are
    // handled apart.
    if (auto *img = dynamic_cast<TQRImage *>(lead)) {
        if (TPanelControl *k = show(QStringLiteral("BtnAutosize")))
            k->Down = img->AutoSize;
    } else if (auto *l = dynamic_cast<TQRCustomLabel *>(lead)) {
        if (TPanelControl *k = show(QStringLiteral("BtnWordWrap")))
            k->Down = l->WordWrap;
        if (TPanelControl *k = show(QStringLiteral("BtnAutosize")))
            k->Down = l->AutoSize;
    }
    if (TPanelControl *k = show(QStringLiteral("BtnAutoStretch")))
        if (bool *s = stretchOf(lead))
            k->Down = *s;
    if (TPanelControl *k = show(QStringLiteral("BtnImageCenter"))) {
        if (auto *x = dynamic_cast<TQRImage *>(lead))
            k->Down = x->Center;
        else if (auto *x = dynamic_cast<TQRDBImage *>(lead))
            k->Down = x->Center;
    }
    if (TPanelControl *k = show(QStringLiteral("EditColor")))
        if (int *col = colorOf(lead))
            k->Color = *col;
    if (TPanelControl *k = show(QStringLiteral("EditBrushColor")))
        k->Color = lead->BrushColor;
    if (TPanelControl *k = show(QStringLiteral("EditBrushStyle")))
        k->ItemIndex = lead->BrushStyle;
    if (auto *b = dynamic_cast<TQRBand *>(lead)) {
        // The band type number is used directly as the list position, and EditBandTypeChange
        // stores the position back unchanged.
        if (TPanelControl *k = show(QStringLiteral("EditBandType")))
            k->ItemIndex = b->BandType;
        if (TPanelControl *k = show(QStringLiteral("BtnForceNewColumn")))
            k->Down = b->ForceNewColumn;
        if (TPanelControl *k = show(QStringLiteral("BtnForceNewPage")))
            k->Down = b->ForceNewPage;
        // AlignToBottom is a number in the object; any value but zero shows the button as pressed.
        if (TPanelControl *k = show(QStringLiteral("BtnAlignToBottom")))
            k->Down = b->AlignToBottom != 0;
    }
    if (auto *x = dynamic_cast<TQRSysData *>(lead))
        if (TPanelControl *k = show(QStringLiteral("EditSysDATA")))
            k->ItemIndex = x->Data;
    if (auto *x = dynamic_cast<TQRExpr *>(lead))
        if (TPanelControl *k = show(QStringLiteral("BtnResetAfterPrint")))
            k->Down = x->ResetAfterPrint;
}

void TQREditPanelModel::EditFontChange(const QString &name)
{
    // Filling the panel can make the font box report a change. Without this return, the lead's
    // font name would be copied onto all the other selected objects just by selecting them.
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List())
        if (TQRFont *f = PanelFontOf(o))
            f->Name = name;
    rectCoord();
}

void TQREditPanelModel::EditFontSizeChange(const QString &text)
{
    if (InButtonsSetting > 0)
        return;
    // Spaces around the number are dropped first, so " 12 " is accepted.
    const int size = StrToInt(text.trimmed()); // raises before any object changes
    for (TQRComponent *o : FSession.SelectedList.List())
        if (TQRFont *f = PanelFontOf(o))
            f->Size = size;
    rectCoord();
}

// Replaces the whole font, name, size, styles and colour together, where the other font handlers
// change one property each. Since that touches several controls at once, the panel is refilled
// afterwards.
void TQREditPanelModel::ApplyFont(const TQRFont &font)
{
    for (TQRComponent *o : FSession.SelectedList.List())
        if (TQRFont *f = PanelFontOf(o))
            *f = font;
    rectCoord();
    SetEditorButtons();
}

// Changes only the style named by the button, so the other styles of each object stay as they are
// even when they differ across the selection. An unknown button name changes no font, though the
// coordinate callback still runs.
void TQREditPanelModel::FontStyleClick(const QString &button, bool down)
{
    for (TQRComponent *o : FSession.SelectedList.List()) {
        TQRFont *f = PanelFontOf(o);
        if (!f)
            continue;
        if (button == QLatin1String("BtnFontBold"))
            f->Bold = down;
        else if (button == QLatin1String("BtnFontItalic"))
            f->Italic = down;
        else if (button == QLatin1String("BtnFontUnderline"))
            f->Underline = down;
        else if (button == QLatin1String("BtnFontStrikeOut"))
            f->StrikeOut = down;
    }
    rectCoord();
}

void TQREditPanelModel::EditFontColorChange(int color)
{
    for (TQRComponent *o : FSession.SelectedList.List())
        if (TQRFont *f = PanelFontOf(o))
            f->Color = color;
    repaint();
}

void TQREditPanelModel::AlignClick(bool leftDown, bool centerDown)
{
    // Only two buttons are passed in: neither being down means right alignment, and if both are
    // down left wins.
    const int value = leftDown ? 0 : centerDown ? 2 : 1;
    for (TQRComponent *o : FSession.SelectedList.List())
        if (int *a = textAlignmentOf(o))
            *a = value;
    repaint();
}

// Gives every selected object the same absolute value; it does not shift them by a difference.
// Setting EditLeft to 40 with objects at 10 and 25 puts both at 40.
void TQREditPanelModel::SizeChange(const QString &edit, int value)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List()) {
        if (edit == QLatin1String("EditLeft"))
            o->Left = value;
        else if (edit == QLatin1String("EditTop"))
            o->Top = value;
        else if (edit == QLatin1String("EditWidth"))
            o->Width = value;
        else if (edit == QLatin1String("EditHeight"))
            o->Height = value;
    }
    rectCoord();
    // After a new width or height the panel is read again from the lead object; moving an object
    // needs no such refresh.
    if (edit == QLatin1String("EditWidth") || edit == QLatin1String("EditHeight"))
        SetEditorButtons();
}

// Applies the text only to selected objects of exactly the lead's class, since the same box means
// a field name for one class and an expression or a file name for another. With a label leading, a
// selected barcode keeps its value. An empty selection ends the call early.
void TQREditPanelModel::EditCaptionChange(const QString &text)
{
    if (InButtonsSetting > 0)
        return;
    TQRComponent *lead = FSession.SelectedList.First();
    if (!lead)
        return;
    const QString cls = lead->ClassName();
    const auto load = [this](const QString &name) -> std::optional<QByteArray> {
        // Nothing is read when no loader is set or the text does not pass the file name check, and
        // the callers treat that the same as a file that gave no contents.
        if (!LoadFile || !IsSafeLayoutFileName(name))
            return std::nullopt;
        return LoadFile(name);
    };
    for (TQRComponent *o : FSession.SelectedList.List()) {
        if (o->ClassName() != cls)
            continue;
        if (auto *x = dynamic_cast<TQRDBText *>(o)) {
            x->Field = text;
        } else if (auto *x = dynamic_cast<TQRExpr *>(o)) {
            x->Expression = text;
        } else if (auto *x = dynamic_cast<TQRDBImage *>(o)) {
            x->Field = text;
        } else if (auto *x = dynamic_cast<TQRSysData *>(o)) {
            x->Text = text;
        } else if (auto *x = dynamic_cast<TQRGroup *>(o)) {
            x->Expression = text;
        } else if (auto *x = dynamic_cast<TQRRichText *>(o)) {
            // The typed name is stored whether or not the file can be read. The lines are replaced
            // only when contents arrive, so a half-typed name does not wipe the text the object
            // already shows.
            SetDopParam(o, QStringLiteral("LINES"), text);
            if (auto bytes = load(text))
                x->Lines = linesOf(*bytes);
        } else if (auto *x = dynamic_cast<TQRMemo *>(o)) {
            SetDopParam(o, QStringLiteral("LINES"), text);
            if (auto bytes = load(text))
                x->Lines = linesOf(*bytes);
        } else if (auto *x = dynamic_cast<TQRImage *>(o)) {
            SetDopParam(o, QStringLiteral("PICTURE"), text);
            if (auto bytes = load(text)) {
                QImage pic;
                // Decoding goes into a temporary image, so bytes that are not a readable picture
                // leave the present one in place.
                if (pic.loadFromData(*bytes))
                    x->Picture = pic;
            }
        } else if (auto *x = dynamic_cast<TQRLabel *>(o)) {
            x->Caption = text;
        } else if (auto *x = dynamic_cast<TREBarcode *>(o)) {
            x->Value = text;
        }
    }
    repaint();
    rectCoord();
    // Reads the panel back from the lead object, because the objects and not the typed text are
    // the source of what the panel shows.
    SetEditorButtons();
}

void TQREditPanelModel::EditMaskChange(const QString &text)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List()) {
        // Only these two classes carry a mask, and the EditMask rule keeps the box on just when
        // the whole selection consists of them.
        if (auto *x = dynamic_cast<TQRDBText *>(o))
            x->Mask = text;
        else if (auto *x = dynamic_cast<TQRExpr *>(o))
            x->Mask = text;
    }
    SetEditorButtons();
}

void TQREditPanelModel::CheckClick(const QString &button, bool down)
{
    // r asks for the coordinate callback and s for a refill of the panel. Both are set inside the
    // loop, so an empty selection leads to a repaint only.
    bool r = false, s = false;
    for (TQRComponent *o : FSession.SelectedList.List()) {
        if (button == QLatin1String("BtnTransparent")) {
            if (bool *t = transparentOf(o))
                *t = down;
        } else if (button == QLatin1String("BtnWordWrap")) {
            if (auto *l = dynamic_cast<TQRCustomLabel *>(o))
                l->WordWrap = down;
        } else if (button == QLatin1String("BtnAutosize")) {
            if (auto *l = dynamic_cast<TQRCustomLabel *>(o))
                l->AutoSize = down;
            else if (auto *i = dynamic_cast<TQRImage *>(o))
                i->AutoSize = down;
            // Autosize can alter an object's dimensions, so both the coordinates and the size
            // boxes have to be brought up to date.
            r = s = true;
        } else if (button == QLatin1String("BtnAutoStretch")) {
            if (bool *st = stretchOf(o))
                *st = down;
        } else if (button == QLatin1String("BtnImageCenter")) {
            if (auto *i = dynamic_cast<TQRImage *>(o))
                i->Center = down;
            else if (auto *i = dynamic_cast<TQRDBImage *>(o))
                i->Center = down;
        } else if (button.startsWith(QLatin1String("BtnFrame"))) {
            if (button == QLatin1String("BtnFrameLeft"))
                o->Frame.DrawLeft = down;
            else if (button == QLatin1String("BtnFrameRight"))
                o->Frame.DrawRight = down;
            else if (button == QLatin1String("BtnFrameTop"))
                o->Frame.DrawTop = down;
            else if (button == QLatin1String("BtnFrameBottom"))
                o->Frame.DrawBottom = down;
            r = true;
        } else if (auto *b = dynamic_cast<TQRBand *>(o)) {
            if (button == QLatin1String("BtnForceNewColumn"))
                b->ForceNewColumn = down;
            else if (button == QLatin1String("BtnForceNewPage"))
                b->ForceNewPage = down;
            else if (button == QLatin1String("BtnAlignToBottom"))
                b->AlignToBottom = down ? 1 : 0;
        } else if (auto *x = dynamic_cast<TQRExpr *>(o)) {
            if (button == QLatin1String("BtnResetAfterPrint"))
                x->ResetAfterPrint = down;
        }
    }
    repaint();
    if (r)
        rectCoord();
    if (s)
        SetEditorButtons();
}

// One handler for three colour boxes, told apart by name. Brush and frame colours exist on every
// object, while EditColor goes through colorOf and skips objects without that field. The font
// colour has its own handler, EditFontColorChange.
void TQREditPanelModel::ColorChange(const QString &box, int color)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List()) {
        if (box == QLatin1String("EditColor")) {
            if (int *col = colorOf(o))
                *col = color;
        } else if (box == QLatin1String("EditBrushColor")) {
            o->BrushColor = color;
        } else if (box == QLatin1String("EditFrameColor")) {
            o->Frame.Color = color;
        }
    }
    repaint();
}

void TQREditPanelModel::EditBrushStyleChange(int index)
{
    if (InButtonsSetting > 0)
        return;
    // The list position is stored as the style number, the reverse of how showLead sets ItemIndex.
    for (TQRComponent *o : FSession.SelectedList.List())
        o->BrushStyle = index;
    repaint();
}

void TQREditPanelModel::EditFrameWidthChange(int width)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List())
        o->Frame.Width = width;
    // The frame handlers for width and style end in the coordinate callback, while a change of
    // frame colour in ColorChange only repaints.
    rectCoord();
}

void TQREditPanelModel::EditFrameStyleChange(int index)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List())
        o->Frame.Style = index;
    rectCoord();
}

void TQREditPanelModel::EditEnabledClick(bool checked)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List())
        o->Enabled = checked;
    repaint();
}

// Keeps groups and the group header type together: a group accepts no other type, and no other
// band accepts that one. Each refused object brings up its own message and is skipped, while the
// rest of the selection still changes. With a group and a detail band selected, choosing a footer
// type changes the band and reports the group.
void TQREditPanelModel::EditBandTypeChange(int index)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List()) {
        auto *b = dynamic_cast<TQRBand *>(o);
        if (!b)
            continue;
        if (isGroup(b) && index != rbGroupHeader) {
            zvMessageError(kGroupOtherType);
            continue;
        }
        if (!isGroup(b) && index == rbGroupHeader) {
            zvMessageError(kNotGroupToGroup);
            continue;
        }
        b->BandType = index;
    }
    // Called once after the loop, when every band has its final type.
    FSession.SetEvents();
    rectCoord();
}

void TQREditPanelModel::EditSysDATAChange(int index)
{
    if (InButtonsSetting > 0)
        return;
    for (TQRComponent *o : FSession.SelectedList.List())
        if (auto *x = dynamic_cast<TQRSysData *>(o))
            x->Data = index;
    rectCoord();
}

void TQREditPanelModel::BringToFront()
{
    for (TQRComponent *o : FSession.SelectedList.List())
        if (!isReport(o))
            FSession.ThReport()->BringToFront(o);
    repaint();
}

void TQREditPanelModel::SendToBack()
{
    for (TQRComponent *o : FSession.SelectedList.List())
        if (!isReport(o))
            FSession.ThReport()->SendToBack(o);
    repaint();
}

void TQREditPanelModel::Zoom(int delta)
{
    TQuickRep &r = *FSession.ThReport();
    // Zoom does not go below 10: from 15 with a delta of -10 the result is 10, not 5. At 10, a
    // further step down changes nothing and returns before any callback.
    const int to = std::max(10, r.Zoom + delta);
    if (to == r.Zoom)
        return;
    // The factor needs the old zoom, so r.Zoom is set only after the loop. Going from 100 to 80
    // gives 0.8, which takes 55 to 44 and 33 to 26, as 26.4 is rounded to the nearest whole
    // number.
    const double k = double(to) / r.Zoom;
    const auto scale = [k](int &v) { v = int(std::lround(v * k)); };
    for (const auto &cp : r.Components()) {
        scale(cp->Left);
        scale(cp->Top);
        scale(cp->Width);
        scale(cp->Height);
    }
    r.Zoom = to;
    rectCoord();
}
