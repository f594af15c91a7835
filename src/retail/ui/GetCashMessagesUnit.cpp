/*
 * Shows receipt notifications as a column of wrapped labels above a two-button panel and returns
 * the answer as the modal result. GetCashMessages sets NeedModalResult before SetMessages, because
 * setButtons reads it to choose the captions and the default button. The font is read from the
 * settings in the constructor and written back in the destructor. A new text or font goes through
 * CheckCoord, which sizes the window to the labels and centres it again.
 */
#include "GetCashMessagesUnit.h"

#include "AppIniFile.h"

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

const char *const AutoContinue = "Продолжить сохранение чека\r\n(ENTER) или (F3)";
const char *const AutoStop = "Остановиться и добрать товары\r\n(ESC)";
const char *const DemandClose = "Пробить чек\r(F3)";
const char *const DemandContinue = "Продолжить\r(ENTER) или (ESC)";

// Design sizes of the form.
const int DesignWidth = 520;
const int LabelLeft = 16, LabelTop = 16;
const int PanelHeight = 64;
const int ButtonWidth = 220, ButtonHeight = 44;

// A caption as a button shows it: each line break (CR LF, or a lone CR) a new line.
QString shown(const char *caption)
{
    QString s = QString::fromUtf8(caption);
    // The pairs go first: with lone CRs replaced before them, "a\r\nb" would turn into "a\n\nb"
    // and show an empty line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

void setCaption(QPushButton *b, const char *caption)
{
    b->setText(shown(caption));
    // The property keeps the caption with its own line breaks, while the button text holds the
    // converted one.
    b->setProperty("caption", QString::fromUtf8(caption));
}

// The lowest byte is red: 255 gives pure red and 16711680 (0xFF0000) pure blue.
QColor fromColorRef(qint64 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Reading runs from the constructor and writing from the destructor, where metaObject() resolves
// to this class even for a derived object, so both use the same section.
QString section(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

} // namespace

TGetCashMessagesForm::TGetCashMessagesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetCashMessagesForm"));
    setWindowTitle(QStringLiteral("Обратите внимание:"));
    // The window never gets narrower than this; CheckCoord only widens it for long lines.
    FMinWidth = DesignWidth;
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->move(LabelLeft, LabelTop);
    QFont f(QStringLiteral("Tahoma"), 12);
    Label1->setFont(f);
    Labels << Label1;

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    ButtonContinue = new QPushButton(PanelBottom);
    ButtonContinue->setObjectName(QStringLiteral("ButtonContinue"));
    ButtonStop = new QPushButton(PanelBottom);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    for (QPushButton *b : {ButtonContinue, ButtonStop})
        b->setGeometry(0, (PanelHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
    ButtonFont = new QToolButton(PanelBottom);
    ButtonFont->setObjectName(QStringLiteral("ButtonFont"));
    ButtonFont->setText(QStringLiteral("A"));
    ButtonFont->setToolTip(QStringLiteral("Шрифт"));
    ButtonFont->setGeometry(4, (PanelHeight - 24) / 2, 24, 24);
    // Without focus of its own, the font button leaves the keyboard focus on the answer buttons
    // when it is clicked.
    ButtonFont->setFocusPolicy(Qt::NoFocus);

    auto *f3 = new QAction(this);
    f3->setObjectName(QStringLiteral("ActionF3"));
    f3->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(f3);
    connect(f3, &QAction::triggered, this, [this] { done(8); });
    // The mode is read at the click, not here, so NeedModalResult may still be set after
    // construction.
    connect(ButtonContinue, &QPushButton::clicked, this, [this] { done(NeedModalResult ? 1 : 8); });
    connect(ButtonStop, &QPushButton::clicked, this, [this] { done(2); });
    connect(ButtonFont, &QToolButton::clicked, this, [this] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, Label1->font(), this, QStringLiteral("Шрифт"));
        if (ok)
            ApplyFont(chosen);
    });
    // Reading the font also lays the form out through ApplyFont, so the label, the panel and the
    // buttons have to exist by now.
    readFont();
    setButtons();
    resize(DesignWidth, 200);
}

TGetCashMessagesForm::~TGetCashMessagesForm() { writeFont(); }

void TGetCashMessagesForm::readFont()
{
    TAppIniFile *ini = GetAppIniFile();
    if (!ini)
        return;
    const QString s = section(this);
    QFont f = Label1->font();
    // A missing name or size keeps the label's present value, while a missing style counts as off.
    f.setFamily(ini->ReadString(s, QStringLiteral("FontName"), f.family()));
    f.setPointSize(ini->ReadInteger(s, QStringLiteral("FontSize"), f.pointSize()));
    f.setBold(ini->ReadBool(s, QStringLiteral("FontStyleBold"), false));
    f.setUnderline(ini->ReadBool(s, QStringLiteral("FontStyleUnderline"), false));
    f.setItalic(ini->ReadBool(s, QStringLiteral("FontStyleItalic"), false));
    f.setStrikeOut(ini->ReadBool(s, QStringLiteral("FontStyleStrikeOut"), false));
    bool ok = false;
    // The colour is kept as decimal text; text that is not a number leaves FontColor as it was.
    const qint64 color = ini->ReadString(s, QStringLiteral("FontColor"), QString::number(FontColor)).toLongLong(&ok);
    if (ok)
        FontColor = color;
    // Comes last because ApplyFont paints with FontColor, which has just been read.
    ApplyFont(f);
}

void TGetCashMessagesForm::writeFont()
{
    TAppIniFile *ini = GetAppIniFile();
    if (!ini)
        return;
    const QString s = section(this);
    const QFont f = Label1->font();
    ini->WriteString(s, QStringLiteral("FontName"), f.family());
    ini->WriteInteger(s, QStringLiteral("FontSize"), f.pointSize());
    ini->WriteString(s, QStringLiteral("FontColor"), QString::number(FontColor));
    ini->WriteBool(s, QStringLiteral("FontStyleBold"), f.bold());
    ini->WriteBool(s, QStringLiteral("FontStyleUnderline"), f.underline());
    ini->WriteBool(s, QStringLiteral("FontStyleItalic"), f.italic());
    ini->WriteBool(s, QStringLiteral("FontStyleStrikeOut"), f.strikeOut());
}

void TGetCashMessagesForm::ApplyFont(const QFont &Font)
{
    for (QLabel *l : Labels) {
        l->setFont(Font);
        // A QFont carries no colour, so the colour travels through each label's palette.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, fromColorRef(FontColor));
        l->setPalette(p);
    }
    CheckCoord();
}

void TGetCashMessagesForm::SetMessages(const QList<TCashMessage> &Entries)
{
    // The first entry reuses Label1 and each later one gets a new label. Labels are added and
    // never removed, so a form takes one list of messages; with an empty list Label1 stays in
    // place without text.
    for (int i = 0; i < Entries.size(); ++i) {
        QLabel *l = i == 0 ? Label1 : nullptr;
        if (!l) {
            l = new QLabel(this);
            l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
            l->setWordWrap(true);
            // Only the colour is copied here; CheckCoord gives the new label the font of Label1.
            l->setPalette(Label1->palette());
            Labels << l;
        }
        l->setText(Entries[i].msg_text);
        l->show();
    }
    setButtons();
    CheckCoord();
}

void TGetCashMessagesForm::setButtons()
{
    // The default button differs by mode: Enter continues saving in automatic mode, but on demand
    // it goes back to the receipt, so closing the receipt takes F3 or a press of its button.
    if (NeedModalResult) {
        setCaption(ButtonContinue, AutoContinue);
        setCaption(ButtonStop, AutoStop);
        ButtonContinue->setDefault(true);
        ButtonStop->setDefault(false);
        ButtonContinue->setFocus();
    } else {
        setCaption(ButtonContinue, DemandClose);
        setCaption(ButtonStop, DemandContinue);
        ButtonContinue->setDefault(false);
        ButtonStop->setDefault(true);
        ButtonStop->setFocus();
    }
    // A push button in a dialog is auto-default at first and would take Enter whenever it has the
    // focus. With that off, Enter goes to the default button chosen above.
    ButtonContinue->setAutoDefault(false);
    ButtonStop->setAutoDefault(false);
}

// Stacks the labels from the top, then derives the window size from them and places the panel and
// the buttons. It has to run again after each change of text or font, since all sizes come from
// the font metrics.
void TGetCashMessagesForm::CheckCoord()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int maxWidth = screen ? screen->availableGeometry().width() - 40 : 1600;
    int clientWidth = FMinWidth;
    int top = LabelTop;
    QLabel *last = Label1;
    for (QLabel *l : Labels) {
        if (l != Label1)
            l->setFont(Label1->font());
        // The label takes the width of its longest line (within the screen) and the height its
        // text needs at that width.
        int textWidth = 0;
        const QFontMetrics fm(l->font());
        for (const QString &line : l->text().split(QLatin1Char('\n')))
            textWidth = std::max(textWidth, fm.horizontalAdvance(line) + 4);
        // A longer line wraps instead of leaving the screen: with 1920 pixels available, maxWidth
        // is 1880 and a label gets at most 1848.
        const int width = std::min(textWidth, maxWidth - 2 * LabelLeft);
        // heightForWidth gives -1 when the label has no height that depends on width; one line of
        // the font is used then.
        const int height = l->heightForWidth(width) > 0 ? l->heightForWidth(width) : fm.height();
        l->setGeometry(LabelLeft, top, width, height);
        // The left margin is counted twice to leave the same space on the right: a label 600 wide
        // at x 16 needs 632, more than the 520 of the design.
        if (l->x() * 2 + l->width() > clientWidth)
            clientWidth = l->x() * 2 + l->width();
        top = l->y() + l->height() + 10;
        last = l;
    }
    // The top margin is repeated below the last label: a single label 20 high gives 64 + 16 + 20 +
    // 16 = 116.
    const int clientHeight = PanelHeight + last->y() + last->height() + Label1->y();
    setFixedSize(clientWidth, clientHeight);
    PanelBottom->setGeometry(0, clientHeight - PanelHeight, clientWidth, PanelHeight);
    // The buttons stand 10 pixels apart around the middle: at width 520 they start at 35 and 265.
    ButtonContinue->move(clientWidth / 2 - ButtonContinue->width() - 5, ButtonContinue->y());
    ButtonStop->move(clientWidth / 2 + 5, ButtonStop->y());
    if (screen)
        move(screen->availableGeometry().center() - QPoint(clientWidth / 2, clientHeight / 2));
}

// Esc and closing the window both come here; the base class would answer 0, which is none of the
// results this form gives.
void TGetCashMessagesForm::reject() { done(2); }

int GetCashMessages(const QList<TCashMessage> &Entries, bool NeedModalResult)
{
    TGetCashMessagesForm form(QApplication::activeWindow());
    form.NeedModalResult = NeedModalResult;
    form.SetMessages(Entries);
    return form.exec();
}
