/*
 * Draws layout shapes and lets the user edit one on a live sample. CheckButtons copies the
 * sample's shape into the controls, changed copies the controls back and asks for a repaint, and
 * paintEvent hands the shape to PaintLayoutShape. The shape inside SeeImage is the state being
 * edited, so the caller reads the result from there. FFilling stops the first direction from
 * setting off the second.
 */
#include "EditShapeUnit.h"

#include "BandEngine.h"
#include "ColorBox.h"
#include "DesignerDialogParts.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "QREditPanelModel.h"
#include "zvMessageUnit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// An entry's position is the number stored in PenMode, so the order must stay; the empty last
// entry is number 16.
const QStringList kShapePenModes = {"Black", "White", "NOP", "NOT", "Copy", "NOTCopy", "MergePenNot", "MaskPenNot",
                               "MergeNotPen", "MaskNomPen", "Merge", "NotMerge", "Mask", "NotMask", "XOR", "NotXOR", ""};

Qt::PenStyle penStyleOf(int style)
{
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    // The limit 7 has to match the table length. Number 5 gives no line, and anything outside 0 to
    // 6, such as -1 from an empty selection, is drawn solid.
    return style >= 0 && style < 7 ? styles[style] : Qt::SolidLine;
}

} // namespace

void PaintLayoutShape(QPainter &p, const TQRShape &s, const QRect &r)
{
    // A stored width of 0 is raised to 1, because Qt draws a zero-width pen one pixel wide
    // whatever the painter's scale.
    QPen pen(LayoutColor(s.PenColor), std::max(1, s.PenWidth), penStyleOf(s.PenStyle));
    p.setPen(pen);
    const QColor fill = LayoutColor(s.BrushColor, Qt::white);
    // Style 1 or an invalid colour leaves the inside open; every other style number fills it
    // solid.
    p.setBrush(s.BrushStyle == 1 || !fill.isValid() ? QBrush(Qt::NoBrush) : QBrush(fill));
    // Qt's one-pixel outline reaches one pixel past the rectangle's width and height. Shrinking a
    // width of 100 to 99 keeps the right edge on column 99, inside r.
    const QRect in = r.adjusted(0, 0, -1, -1);
    switch (s.Shape) {
    case 1: p.drawEllipse(in); break;
    case 2: p.drawLine(in.center().x(), in.top(), in.center().x(), in.bottom()); break;
    case 3: p.drawLine(in.left(), in.center().y(), in.right(), in.center().y()); break;
    case 4:
        p.drawLine(in.topLeft(), in.topRight());
        p.drawLine(in.bottomLeft(), in.bottomRight());
        break;
    case 5:
        p.drawLine(in.topLeft(), in.bottomLeft());
        p.drawLine(in.topRight(), in.bottomRight());
        break;
    case 6: {
        // The factor scales half of the shorter side: for 99 x 49 and a factor of 0.5 the radius
        // is 49 * 0.5 / 2 = 12.25. Negative factors count as 0 and give square corners.
        const double rad = std::min(in.width(), in.height()) * std::max(0.0, s.RoundFactor) / 2;
        p.drawRoundedRect(in, rad, rad);
        break;
    }
    // Takes number 0 and every number without a case of its own.
    default: p.drawRect(in); break;
    }
}

TQRShapeSample::TQRShapeSample(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeeImage"));
    setMinimumSize(120, 90);
}

void TQRShapeSample::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The pen is centred on the outline, so a thick one spills outwards; the margin of 8 gives
    // that half some room.
    PaintLayoutShape(p, Shape, rect().adjusted(8, 8, -8, -8));
}

TEditShapeForm::TEditShapeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditShapeForm"));
    setWindowTitle(QStringLiteral("Редактор фигуры"));
    auto *v = new QHBoxLayout(this);
    SeeImage = new TQRShapeSample(this);
    v->addWidget(SeeImage, 1);
    auto *side = new QVBoxLayout;
    auto *form = new QFormLayout;
    EditShapeType = new QComboBox(this);
    EditShapeType->setObjectName(QStringLiteral("EditShapeType"));
    EditShapeType->addItems(TQREditPanelModel::ShapeNames());
    form->addRow(QStringLiteral("Тип:"), EditShapeType);
    side->addLayout(form);
    auto *pen = new QGroupBox(QStringLiteral("Кисть"), this);
    auto *pf = new QFormLayout(pen);
    EditPenColor = new ColorBox(pen);
    EditPenColor->setObjectName(QStringLiteral("EditPenColor"));
    pf->addRow(QStringLiteral("Цвет:"), EditPenColor);
    EditWidth = new QSpinBox(pen);
    EditWidth->setObjectName(QStringLiteral("EditWidth"));
    EditWidth->setRange(0, 100);
    pf->addRow(QStringLiteral("Толщина:"), EditWidth);
    EditStyle = new QComboBox(pen);
    EditStyle->setObjectName(QStringLiteral("EditStyle"));
    EditStyle->addItems(TQREditPanelModel::PenStyleNames());
    pf->addRow(QStringLiteral("Стиль:"), EditStyle);
    EditMode = new QComboBox(pen);
    EditMode->setObjectName(QStringLiteral("EditMode"));
    EditMode->addItems(kShapePenModes);
    pf->addRow(QStringLiteral("Режим:"), EditMode);
    side->addWidget(pen);
    auto *rf = new QFormLayout;
    EditroundFactor = new QLineEdit(this);
    EditroundFactor->setObjectName(QStringLiteral("EditroundFactor"));
    EditroundFactor->setMaxLength(12);
    rf->addRow(QStringLiteral("Фактор скругления\nуглов (для прямоуг.):"), EditroundFactor);
    side->addLayout(rf);
    auto *row = new QHBoxLayout;
    BitBtnOk = ResultButton(this, "BitBtnOk", QStringLiteral("Принять"), 1);
    BitBtnOk->setDefault(true);
    BitBtnCancel = ResultButton(this, "BitBtnCancel", QStringLiteral("Отмена"), 2);
    row->addWidget(BitBtnOk);
    row->addWidget(BitBtnCancel);
    side->addLayout(row);
    v->addLayout(side);

    // Connected after the lists are filled, since adding the first item to a combo box selects it
    // and emits this signal.
    connect(EditShapeType, &QComboBox::currentIndexChanged, this, &TEditShapeForm::changed);
    connect(EditStyle, &QComboBox::currentIndexChanged, this, &TEditShapeForm::changed);
    connect(EditMode, &QComboBox::currentIndexChanged, this, &TEditShapeForm::changed);
    connect(EditPenColor, &QComboBox::currentIndexChanged, this, &TEditShapeForm::changed);
    connect(EditWidth, &QSpinBox::valueChanged, this, &TEditShapeForm::changed);
    // textEdited comes only from the user's typing, not from setText.
    connect(EditroundFactor, &QLineEdit::textEdited, this, &TEditShapeForm::changed);
}

void TEditShapeForm::CheckButtons()
{
    // s is the sample itself. Without the flag, setting the type would run changed, which would
    // overwrite PenWidth and the rest with old control values before they are read here.
    FFilling = true;
    const TQRShape &s = SeeImage->Shape;
    EditShapeType->setCurrentIndex(s.Shape);
    EditPenColor->SetSelected(s.PenColor);
    EditWidth->setValue(s.PenWidth);
    EditStyle->setCurrentIndex(s.PenStyle);
    EditMode->setCurrentIndex(s.PenMode);
    EditroundFactor->setText(FloatToStr(s.RoundFactor, GetFormatSettings()));
    FFilling = false;
}

void TEditShapeForm::changed()
{
    if (FFilling)
        return;
    // All fields are rewritten whichever control changed. The brush has no control here and keeps
    // the caller's values.
    TQRShape &s = SeeImage->Shape;
    s.Shape = EditShapeType->currentIndex();
    s.PenStyle = EditStyle->currentIndex();
    s.PenMode = EditMode->currentIndex();
    s.PenColor = EditPenColor->Selected();
    s.PenWidth = EditWidth->value();
    const QString rf = EditroundFactor->text().trimmed();
    try {
        // An empty edit means 0. If the conversion throws, RoundFactor keeps its last value while
        // the fields above are already stored.
        s.RoundFactor = rf.isEmpty() ? 0.0 : StrToFloat(rf, GetFormatSettings());
    } catch (const Exception &e) {
        zvMessageError(e.message());
    }
    SeeImage->update();
}
