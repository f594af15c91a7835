// The summary price list's picture column (the current goods' pictures stacked as squares),
// the placement of the total and type-ahead panels and the type-ahead search of its two grids.
#include "MultiPriceUIUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "DBIniFile.h"
#include "Exceptions.h"
#include "GridTypeAhead.h"
#include "MultiPriceImages.h"
#include "ShortageList.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kPicturesSection = QStringLiteral("TMultiPriceUIForm");
const QString kNoPhoto = QStringLiteral("Нет фото");

// Shows a picture scaled into the panel, keeping its proportions.
void showPicture(QLabel *panel, const QImage &image)
{
    // The full image is kept on the label so that RealignImages can scale from it again. Scaling
    // the shrunken pixmap instead would lose quality at each resize. A valid value here also marks
    // the panel as holding a picture.
    panel->setProperty("picture", QVariant::fromValue(image));
    panel->setText(QString());
    panel->setToolTip(QString());
    // A panel that has no size yet counts as 1 by 1, because scaling to an empty size would give a
    // null image.
    const QSize room = panel->size().isEmpty() ? QSize(1, 1) : panel->size();
    panel->setPixmap(QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void showText(QLabel *panel, const QString &text)
{
    // An invalid value removes the stored picture; otherwise the next RealignImages would draw the
    // old picture over this text.
    panel->setProperty("picture", QVariant());
    panel->clear();
    panel->setText(text);
    // The tooltip repeats the text because a long error message may not fit into a narrow square.
    panel->setToolTip(text);
}

// The frame, alignment and word wrap of PanelImage.
void shapePanel(QLabel *panel)
{
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setWordWrap(true);
}

} // namespace

void TMultiPriceUIForm::BuildPicturesPanel(QSplitter *split)
{
    PanelRight = new QWidget(split);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    PanelImage = new QLabel(PanelRight);
    PanelImage->setObjectName(QStringLiteral("PanelImage"));
    shapePanel(PanelImage);
    // Tags count from 1, so the panel with tag n stands at index n - 1 of FImagePanels.
    PanelImage->setProperty("tag", 1);
    FImagePanels = {PanelImage};
    split->addWidget(PanelRight);
    // The form watches this widget's resizing in eventFilter, since a move of the splitter changes
    // its width without resizing the form.
    PanelRight->installEventFilter(this);
    // Moving the splitter also loads pictures, not just resizes them: while the column had no
    // width LoadImages did nothing, so a column that has just been opened would otherwise stay
    // blank until the next row.
    connect(split, &QSplitter::splitterMoved, this, [this] {
        RealignPanels();
        LoadImages();
    });
}

QList<QLabel *> TMultiPriceUIForm::ImagePanels() const { return FImagePanels; }

// Shows the pictures of one goods item, where 0 stands for the goods of the current row. Panels
// are reused from row to row: missing ones are added, surplus ones deleted. A failure of a single
// picture is written into its own panel, while a failure of the whole reading ends in a hint.
void TMultiPriceUIForm::LoadImages(qint64 IdGoods)
{
    if (!PanelRight || PanelRight->width() <= 0)
        return;
    try {
        if (IdGoods == 0) {
            DataSet &ds = FModel->MainDS;
            const Field *g = ds.Active() && !ds.IsEmpty() ? ds.FindField(QStringLiteral("ID_GOODS")) : nullptr;
            IdGoods = g && !g->IsNull() ? g->AsLargeInt() : 0;
        }
        // The ID is still 0 when there is no row or the row has no goods. The database is then not
        // asked, and the empty result leads to the "no photo" text.
        const std::vector<TGoodsImage> rows = IdGoods == 0 ? std::vector<TGoodsImage>() : ReadGoodsImages(FModel->Database(), IdGoods);
        const bool viaFile = DM() && DMIni() && DMIni()->LoadPictureType() == 0;
        // The panels get their size first because showPicture scales to the size the panel has at
        // that moment.
        RealignImages();
        for (size_t n = 0; n < rows.size(); ++n) {
            const int tag = int(n) + 1;
            // Tags rise by one, so at most one panel is missing on each pass. With one panel and
            // three pictures, the first pass uses PanelImage and the next two add the panels 2 and
            // 3.
            if (tag > FImagePanels.size()) {
                auto *panel = new QLabel(PanelRight);
                panel->setObjectName(QStringLiteral("PanelImage") + QString::number(tag));
                shapePanel(panel);
                panel->setContextMenuPolicy(PanelImage->contextMenuPolicy());
                panel->setProperty("tag", tag);
                FImagePanels << panel;
                // The new panel has no proper place or size until this call, and the picture below
                // is scaled to that size.
                RealignImages();
            }
            QLabel *panel = FImagePanels[tag - 1];
            if (rows[n].ImageNull) {
                showText(panel, kNoPhoto);
                continue;
            }
            // Caught for each picture separately, so a damaged one does not keep the rest from
            // being shown.
            try {
                showPicture(panel, GoodsImagePicture(rows[n], viaFile));
            } catch (const Exception &e) {
                showText(panel, QStringLiteral("Фото не загружено! Ошибка: ") + e.message());
            }
        }
        // PanelImage takes the text because it is kept even without pictures: the loop below stops
        // at one panel, and other methods use PanelImage without checking it.
        if (rows.empty())
            showText(PanelImage, kNoPhoto);
        // Panels beyond the count of pictures are freed.
        while (FImagePanels.size() > std::max<int>(1, int(rows.size())))
            delete FImagePanels.takeLast();
        RealignImages();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при загрузке картинок в сводном прайс-листе"));
    }
}

// Places the squares below each other, each as wide as the column, and scales the stored pictures
// anew. Called on resizing and around each loading; a column without width is left alone.
void TMultiPriceUIForm::RealignImages()
{
    if (!PanelRight || PanelRight->width() <= 0)
        return;
    // At a width of 102 the side is 100, and the panels start at heights 2, 104 and 206, with 2
    // pixels between them. The lower limit keeps the side positive in a column only 1 or 2 pixels
    // wide.
    const int side = std::max(1, PanelRight->contentsRect().width() - 2);
    PanelImage->setGeometry(2, 2, side, side);
    for (int n = 2; n <= FImagePanels.size(); ++n) {
        QLabel *p = FImagePanels[n - 1];
        p->setGeometry(PanelImage->x(), PanelImage->y() + (n - 1) * (side + 2), side, side);
        // A widget added to a parent that is already on screen starts hidden, so the added panels
        // have to be shown explicitly.
        p->setVisible(true);
    }
    // A picture follows its panel's new size.
    for (QLabel *p : FImagePanels) {
        const QVariant picture = p->property("picture");
        if (picture.isValid())
            showPicture(p, picture.value<QImage>());
    }
}

void TMultiPriceUIForm::RealignPanels()
{
    // A resize may arrive before BuildTypeAhead has made the label.
    if (lbl_BufferText) {
        lbl_BufferText->adjustSize();
        const int right = PanelSum ? PanelSum->x() : width();
        // The label ends 10 pixels left of the total: with the total at 500 and a label 80 wide it
        // starts at 410. That is why adjustSize has to come first. Without the total panel the
        // form's right edge is used and the height stays as it is.
        lbl_BufferText->move(right - lbl_BufferText->width() - 10, PanelSum ? PanelSum->y() : lbl_BufferText->y());
        lbl_BufferText->raise();
    }
    RealignImages();
}

void TMultiPriceUIForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    RealignPanels();
}

// ---- type-ahead

QString TMultiPriceUIForm::GridInPlaceSearchText() const { return FTypeAheadText; }

// Keeps one search text for both grids, their buffers and the label. Setting a buffer may report
// back through OnBufferChanged and lead here again; the comparison with each buffer ends that
// circle, as a buffer that already holds the text is not set twice. An empty text clears
// everything and hides the label.
void TMultiPriceUIForm::SetGridInPlaceSearchText(const QString &Value)
{
    for (TGridTypeAhead *t : {FTypeAheadMain, FTypeAheadDefect})
        if (t && t->ThSearchBuffer() != Value)
            t->SetThSearchBuffer(Value);
    FTypeAheadText = Value;
    lbl_BufferText->setText(Value);
    lbl_BufferText->setVisible(!Value.isEmpty());
    // Starting a running timer begins its interval again, so the 5 seconds count from the last
    // change and not from the first letter.
    if (Value.isEmpty())
        TimerHideLblBuffer->stop();
    else
        TimerHideLblBuffer->start();
    RealignPanels();
}

// Needs LabSumma and both grids to exist, because it moves the first into the total panel and
// attaches the search to the others.
void TMultiPriceUIForm::BuildTypeAhead(QHBoxLayout *barRow)
{
    // The total at the right end of the tool bar's row: the bar folds its last buttons into its
    // menu before it would run under the total.
    PanelSum = new QWidget(this);
    PanelSum->setObjectName(QStringLiteral("PanelSum"));
    auto *sum = new QHBoxLayout(PanelSum);
    sum->setContentsMargins(4, 2, 4, 2);
    sum->addWidget(LabSumma);
    barRow->addWidget(PanelSum);
    lbl_BufferText = new QLabel(this);
    lbl_BufferText->setObjectName(QStringLiteral("lbl_BufferText"));
    lbl_BufferText->setStyleSheet(QStringLiteral("QLabel { background: #FFFFE1; border: 1px solid gray; padding: 2px; }"));
    lbl_BufferText->hide();
    TimerHideLblBuffer = new QTimer(this);
    TimerHideLblBuffer->setObjectName(QStringLiteral("TimerHideLblBuffer"));
    TimerHideLblBuffer->setSingleShot(true);
    TimerHideLblBuffer->setInterval(5000);
    // The timeout empties the search as well as hiding the label, so the next letter begins a new
    // word.
    connect(TimerHideLblBuffer, &QTimer::timeout, this, [this] { SetGridInPlaceSearchText(QString()); });

    const auto shown = [this](const QString &text) {
        if (text != FTypeAheadText)
            SetGridInPlaceSearchText(text);
    };
    // The merged list: filtered, the first row whose name begins with the text; else the first
    // row of the matching name group. Nothing moves while the current name begins with it.
    FTypeAheadMain = new TGridTypeAhead(GridMain3, [this]() -> DataSet * { return &FModel->MainDS; }, this, false);
    FTypeAheadMain->OnBufferChanged = shown;
    FTypeAheadMain->Locate = [this](Field *, const QString &text) {
        DataSet &ds = FModel->MainDS;
        const Field *name = ds.FindField(QStringLiteral("NAME"));
        // Both sides are compared in capitals. On "Aspirin" the text "AS" keeps the cursor where
        // it is, while "ASC" starts a search.
        if (!name || name->AsString().toUpper().startsWith(text.toUpper()))
            return;
        // A filter may hide the row with tag 0 that heads a name group, so the name alone is the
        // key then, as it is when the list has no tag field. Otherwise the tag joins the key.
        if (ds.Filtered() || !ds.FindField(QStringLiteral("GOODSCOLORTAG")))
            ds.Locate(QStringLiteral("NAME"), Variant(text), loCaseInsensitive | loPartialKey);
        else
            ds.Locate(QStringLiteral("NAME;GOODSCOLORTAG"), Variant::arrayOf({Variant(text), Variant(0)}),
                      loCaseInsensitive | loPartialKey);
    };
    // The shortage list: the first line whose name begins with the text.
    FTypeAheadDefect = new TGridTypeAhead(GridExtDefect, [this]() -> DataSet * {
        // Asked for anew whenever the helper needs the data, because the shortage list can be
        // closed and opened while the window lives.
        return FShortage && FShortage->Active() ? &FShortage->CDSExtDefect : nullptr;
    }, this, false);
    FTypeAheadDefect->OnBufferChanged = shown;
    FTypeAheadDefect->Locate = [this](Field *, const QString &text) {
        MemDataSet &l = FShortage->CDSExtDefect;
        const Field *name = l.FindField(QStringLiteral("NAME"));
        if (!name || name->AsString().toUpper().startsWith(text.toUpper()))
            return;
        l.Locate(QStringLiteral("NAME"), Variant(text), loCaseInsensitive | loPartialKey);
    };
    GridMain3->installEventFilter(this);
    GridExtDefect->installEventFilter(this);
}

// Serves three watched widgets: the picture column for its resizing and the two grids for typing.
// Returning false lets the widget handle the event too; a key is swallowed only when the
// type-ahead's KeyPress returns true.
bool TMultiPriceUIForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanelRight && event->type() == QEvent::Resize) {
        RealignImages();
        return false;
    }
    TGridTypeAhead *t = watched == GridMain3 ? FTypeAheadMain : watched == GridExtDefect ? FTypeAheadDefect : nullptr;
    if (!t)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Combinations with Ctrl, Alt or Meta are left to shortcuts. Shift is not tested, so
        // capital letters still count as typing. Keys that give no text, such as the arrows and
        // function keys, drop out at the next check.
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!plain || k->text().size() != 1)
            return false;
        const QChar c = k->text().at(0);
        // A digit on an order column opens the quantity box in the digit style.
        if (watched == GridMain3 && c.isDigit() && StyleChoicePreq == 1 && GridMain3->SelectedField()
            && IsPreqField(GridMain3->SelectedField()->FieldName()))
            return false;
        // The text may have been begun in the other grid or cleared by the timer, so this grid's
        // buffer is matched to the common text before the new letter is added.
        if (t->ThSearchBuffer() != FTypeAheadText)
            t->SetThSearchBuffer(FTypeAheadText);
        return t->KeyPress(c.toUpper());
    }
    // The search ends when one of these keys is released, after the grid has already acted on the
    // press. Releasing a letter leaves the text as it is.
    if (event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            SetGridInPlaceSearchText(QString());
            break;
        default: break;
        }
    }
    return false;
}
