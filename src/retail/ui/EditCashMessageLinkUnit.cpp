/*
 * Lets the user choose the type of a condition and then a value that fits that type. The value
 * lives twice: as the raw code in FCodeLink and as readable text in the read-only EditCodeLink,
 * and SetCodeLink is the one place that writes both. PickValue reads the chosen type, asks by a
 * text prompt or by a book's select dialog and hands the answer to SetCodeLink. To load a stored
 * condition, call SetTypeLink before SetCodeLink, because the display text is built from the
 * current type.
 */
#include "EditCashMessageLinkUnit.h"

#include "CashMessages.h"
#include "CashMessagesBook.h"
#include "DiscountBookForms.h"
#include "Exceptions.h"
#include "QueryDialogs.h"
#include "p2RefElementGoodsGroupsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text prompt of types 1..3 and the warning of an empty answer.
struct TextPrompt
{
    // UTF-8 literals; PickValue converts them with fromUtf8 before showing them.
    const char *Ask, *Empty;
};
// Indexed with type - 1, so the order of the rows must follow types 1, 2 and 3.
const TextPrompt TextPrompts[] = {
    {"Введите символьный код товара", "Укажите символьный код товара"},
    {"Введите код кодовой группы", "Укажите код кодовой группы"},
    {"Введите часть наименования:", "Укажите часть наименования"},
};

// The select dialog of a book starting at Current; the chosen ID, 0 when none.
template <class Element>
qint64 selectID(const QString &Current)
{
    Element e;
    bool ok = false;
    // An empty or non-numeric Current leaves ok false, and the dialog then opens without a preset
    // element.
    const qint64 id = Current.toLongLong(&ok);
    if (ok && id != 0)
        e.SetIDInt(id);
    return e.SelectDialog() ? e.IDInt() : 0;
}

} // namespace

TEditCashMessageLinkForm::TEditCashMessageLinkForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditCashMessageLinkForm"));
    setWindowTitle(QStringLiteral("Условие активации уведомления:"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    EditTypeLink = new QComboBox(this);
    EditTypeLink->setObjectName(QStringLiteral("EditTypeLink"));
    EditTypeLink->addItems(CashMessageLinkTypeNames());
    // No type is preselected, so TypeLink() starts at 0 and both PickValue and Check refuse to go
    // on until the user chooses one.
    EditTypeLink->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Тип условия:"), EditTypeLink);
    auto *valueRow = new QHBoxLayout;
    EditCodeLink = new QLineEdit(this);
    EditCodeLink->setObjectName(QStringLiteral("EditCodeLink"));
    EditCodeLink->setReadOnly(true);
    // The field takes no typing; eventFilter turns a double click on it into PickValue, the same
    // action as ButtonPick.
    EditCodeLink->installEventFilter(this);
    ButtonPick = new QToolButton(this);
    ButtonPick->setObjectName(QStringLiteral("ButtonPick"));
    ButtonPick->setText(QStringLiteral("..."));
    valueRow->addWidget(EditCodeLink, 1);
    valueRow->addWidget(ButtonPick);
    form->addRow(QStringLiteral("Условие:"), valueRow);
    std::tie(BtnOk, BtnCancel) = AddBookButtons(this, root);
    // A goods code means nothing as, say, a storage ID, so a change of type by the user drops the
    // old value.
    connect(EditTypeLink, &QComboBox::currentIndexChanged, this, [this] { SetCodeLink(QString()); });
    connect(ButtonPick, &QToolButton::clicked, this, [this] { PickValue(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (Check())
            accept();
    });
    resize(460, 140);
}

bool TEditCashMessageLinkForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == EditCodeLink && e->type() == QEvent::MouseButtonDblClick) {
        PickValue();
        // The double click ends here, so the line edit does not also select a word.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Combo index -1 gives 0 and index 0 gives type 1.
int TEditCashMessageLinkForm::TypeLink() const { return EditTypeLink->currentIndex() + 1; }

void TEditCashMessageLinkForm::SetTypeLink(int Type)
{
    // Without the blocker the index change would run the handler that clears the value. FCodeLink
    // and its display text therefore stay as they were until SetCodeLink is called.
    const QSignalBlocker block(EditTypeLink);
    // A type outside 1..count, such as 0, selects nothing.
    EditTypeLink->setCurrentIndex(Type >= 1 && Type <= EditTypeLink->count() ? Type - 1 : -1);
}

void TEditCashMessageLinkForm::SetCodeLink(const QString &Value)
{
    FCodeLink = Value;
    EditCodeLink->setText(Value.isEmpty() ? QString() : CashMessageLinkText(TypeLink(), Value));
}

void TEditCashMessageLinkForm::PickValue()
{
    const int type = TypeLink();
    if (type < 1) {
        CreateHintW(QStringLiteral("Необходимо выбрать тип активации уведомления"));
        return;
    }
    try {
        if (type <= 3) {
            const TextPrompt &p = TextPrompts[type - 1];
            for (;;) {
                // Each round starts again from the stored value, so a refused blank answer is not
                // carried into the next prompt.
                QString value = FCodeLink;
                if (!QueryString(value, QString::fromUtf8(p.Ask)))
                    return;
                if (!value.trimmed().isEmpty()) {
                    // Trimming serves only the emptiness test; the value is stored as typed, outer
                    // spaces included.
                    SetCodeLink(value);
                    return;
                }
                CreateHintW(QString::fromUtf8(p.Empty));
            }
        }
        qint64 id = 0;
        // Types above 3 hold an ID as decimal text. Whatever is neither a goods group nor a
        // storage goes to the goods book, so a new type needs its own branch here.
        if (type == cmlGoodsGroup)
            id = selectID<Tp2RefElementGoodsGroups>(FCodeLink);
        else if (type == cmlStorage)
            id = selectID<tp2RefElementOrgs>(FCodeLink);
        else
            id = selectID<Tp2RefElementGoods>(FCodeLink);
        if (id != 0)
            SetCodeLink(QString::number(id));
    } catch (const Exception &e) {
        // An Exception raised during the picking ends as an error hint, and the editor stays open.
        CreateHintE(e.message());
    }
}

bool TEditCashMessageLinkForm::Check()
{
    if (TypeLink() < 1) {
        CreateHintW(QStringLiteral("Не указан тип условия активации"));
        return false;
    }
    return true;
}
