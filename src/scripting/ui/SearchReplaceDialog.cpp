/*
 * Builds two dialogs in code: one asks for the text and options of a search or replace, the other
 * asks about a single replacement. For the first, a caller passes the starting values to
 * SetOptions and reads the user's choice back with Options; what the dialog does not show travels
 * through unchanged in FOptions. The second places itself next to the found text and records the
 * pressed button in FAnswer before it closes.
 */
#include "SearchReplaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// An editable box for typing or choosing an earlier text. NoInsert keeps Enter from adding the
// typed text to the list, so the entries come only from the history given to srdFill.
QComboBox *srdHistoryBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(320);
    return box;
}

// The edit text must be set last: adding items to an empty box selects the first one. With the
// history "foo", "bar" and an empty text, the box would otherwise show "foo".
void srdFill(QComboBox *box, const QStringList &history, const QString &text)
{
    box->clear();
    box->addItems(history);
    box->setEditText(text);
}
} // namespace

// One class serves both modes. The replacement text and the confirmation check box are created
// only with Replace, and the other methods test those two pointers before using them.
TSearchReplaceDialog::TSearchReplaceDialog(bool Replace, QWidget *parent) : QDialog(parent), FReplace(Replace)
{
    setObjectName(Replace ? QStringLiteral("TextReplaceDialog") : QStringLiteral("TextSearchDialog"));
    setWindowTitle(Replace ? QStringLiteral("Замена текста") : QStringLiteral("Поиск текста"));
    auto *layout = new QVBoxLayout(this);
    auto *texts = new QFormLayout;
    cbSearchText = srdHistoryBox(this, "cbSearchText");
    texts->addRow(QStringLiteral("&Искать:"), cbSearchText);
    if (Replace) {
        cbReplaceText = srdHistoryBox(this, "cbReplaceText");
        texts->addRow(QStringLiteral("&Заменить на:"), cbReplaceText);
    }
    layout->addLayout(texts);

    auto *row = new QHBoxLayout;
    auto *options = new QGroupBox(QStringLiteral("Параметры"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    // Takes the member pointer by reference and sets it to the new check box. The order of the
    // calls is the order on the screen.
    auto check = [&](QCheckBox *&box, const char *name, const QString &caption) {
        box = new QCheckBox(caption, options);
        box->setObjectName(QLatin1String(name));
        optionsLayout->addWidget(box);
    };
    check(cbSearchCaseSensitive, "cbSearchCaseSensitive", QStringLiteral("С учетом &регистра"));
    check(cbSearchWholeWords, "cbSearchWholeWords", QStringLiteral("Только &слова целиком"));
    check(cbSearchFromCursor, "cbSearchFromCursor", QStringLiteral("От &курсора"));
    check(cbSearchSelectedOnly, "cbSearchSelectedOnly", QStringLiteral("Только в &выделенном"));
    check(cbRegularExpression, "cbRegularExpression", QStringLiteral("Регулярное в&ыражение"));
    if (Replace)
        check(cbPromptOnReplace, "cbPromptOnReplace", QStringLiteral("&Подтверждать замену"));
    row->addWidget(options);
    auto *direction = new QGroupBox(QStringLiteral("Направление"), this);
    auto *directionLayout = new QVBoxLayout(direction);
    // The two radio buttons exclude each other because they share the group box as parent.
    rbForward = new QRadioButton(QStringLiteral("&Вперед"), direction);
    rbForward->setObjectName(QStringLiteral("rbForward"));
    rbBackward = new QRadioButton(QStringLiteral("&Назад"), direction);
    rbBackward->setObjectName(QStringLiteral("rbBackward"));
    directionLayout->addWidget(rbForward);
    directionLayout->addWidget(rbBackward);
    directionLayout->addStretch(1);
    row->addWidget(direction, 0, Qt::AlignTop);
    layout->addLayout(row);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(Replace ? QStringLiteral("Заменить") : QStringLiteral("Найти"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing to search for: OK stays off.
    connect(cbSearchText, &QComboBox::editTextChanged, this,
            [this](const QString &text) { btnOK->setEnabled(!text.isEmpty()); });
    // Must come last, as it touches the edits, the check boxes and btnOK. Here the argument is
    // FOptions itself, so the assignment inside is a harmless self-assignment.
    SetOptions(FOptions);
}

// Copies the options into the widgets and keeps them whole in FOptions for Options() to start
// from.
void TSearchReplaceDialog::SetOptions(const TScriptSearchOptions &Options)
{
    FOptions = Options;
    srdFill(cbSearchText, Options.SearchHistory, Options.SearchText);
    if (cbReplaceText)
        srdFill(cbReplaceText, Options.ReplaceHistory, Options.ReplaceText);
    cbSearchCaseSensitive->setChecked(Options.CaseSensitive);
    cbSearchWholeWords->setChecked(Options.WholeWords);
    cbSearchFromCursor->setChecked(Options.FromCaret);
    cbSearchSelectedOnly->setChecked(Options.SelectionOnly);
    cbRegularExpression->setChecked(Options.RegularExpression);
    if (cbPromptOnReplace)
        cbPromptOnReplace->setChecked(Options.PromptOnReplace);
    (Options.Backwards ? rbBackward : rbForward)->setChecked(true);
    // Set directly as well as by the signal, which is not sent when the text stays the same:
    // putting an empty text into the empty box at construction would leave OK enabled.
    btnOK->setEnabled(!Options.SearchText.isEmpty());
    // With the text selected and focused, typing replaces the old search text at once.
    cbSearchText->lineEdit()->selectAll();
    cbSearchText->setFocus();
}

TScriptSearchOptions TSearchReplaceDialog::Options() const
{
    // Starts from the stored options so that the histories survive and, in search mode, so do
    // ReplaceText and PromptOnReplace, which have no widgets there.
    TScriptSearchOptions o = FOptions;
    o.SearchText = cbSearchText->currentText();
    if (cbReplaceText)
        o.ReplaceText = cbReplaceText->currentText();
    o.CaseSensitive = cbSearchCaseSensitive->isChecked();
    o.WholeWords = cbSearchWholeWords->isChecked();
    o.FromCaret = cbSearchFromCursor->isChecked();
    o.SelectionOnly = cbSearchSelectedOnly->isChecked();
    o.RegularExpression = cbRegularExpression->isChecked();
    if (cbPromptOnReplace)
        o.PromptOnReplace = cbPromptOnReplace->isChecked();
    o.Backwards = rbBackward->isChecked();
    return o;
}

// ---------------------------------------------------------------------------------------------

TConfirmReplaceDialog::TConfirmReplaceDialog(const QString &Found, const QRect &Near, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Подтвердите замену"));
    auto *layout = new QVBoxLayout(this);
    lblConfirmation = new QLabel(QStringLiteral("Заменить это вхождение \"") + Found + QStringLiteral("\"?"), this);
    lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    // Keeps found text such as "<b>" visible as typed; the label could otherwise take it for rich
    // text.
    lblConfirmation->setTextFormat(Qt::PlainText);
    layout->addWidget(lblConfirmation);
    auto *row = new QHBoxLayout;
    // The answer is captured by value because the click comes after this lambda has returned. Yes,
    // No and All all end in accept(), so the dialog's result code only tells Cancel from the rest;
    // FAnswer tells which button it was.
    auto button = [&](QPushButton *&b, const char *name, const QString &caption, Answer answer) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, answer] {
            // Stored before the dialog closes, so it is ready when the caller continues. Esc calls
            // reject() without passing here and leaves FAnswer as it was.
            FAnswer = answer;
            if (answer == Cancel)
                reject();
            else
                accept();
        });
    };
    button(btnReplace, "btnReplace", QStringLiteral("&Да"), Yes);
    button(btnSkip, "btnSkip", QStringLiteral("&Нет"), No);
    button(btnReplaceAll, "btnReplaceAll", QStringLiteral("&Все"), All);
    button(btnCancel, "btnCancel", QStringLiteral("Отмена"), Cancel);
    btnReplace->setDefault(true);
    layout->addLayout(row);
    // Gives the dialog its final size now, since the placement below uses width() and height()
    // before it is shown.
    adjustSize();
    // Near must be in global coordinates, as it is compared with the screen's area and passed to
    // move(). An invalid rectangle leaves the placement to Qt; without a parent the dialog goes
    // below Near with no fitting to the screen.
    if (Near.isValid()) {
        const QScreen *screen = parent ? parent->screen() : nullptr;
        const QRect avail = screen ? screen->availableGeometry() : QRect();
        QPoint at(Near.left(), Near.bottom() + 4);
        // Goes above the text if there is no room below. With the screen's bottom at 1079, Near
        // from 1000 to 1019 and a height of 100, y starts at 1023, would end at 1123, and becomes
        // 1000 - 100 - 4 = 896.
        if (avail.isValid() && at.y() + height() > avail.bottom())
            at.setY(Near.top() - height() - 4);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. A dialog wider than the screen thus starts at its left edge.
        if (avail.isValid())
            at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
        move(at);
    }
}
