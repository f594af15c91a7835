/*
 * Builds the error details window: a two-column grid of captions and values above a read-only
 * memo. The constructor only creates and arranges the widgets; the value labels and the memo start
 * empty and are filled through the public pointers.
 */
#include "GlobalExceptionDetailsForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

TGlobalExceptionDetailsForm::TGlobalExceptionDetailsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GlobalExceptionDetailsForm"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Подробно об ошибке:"));
    auto *grid = new QGridLayout(this);
    // Fixed captions are made without an object name; the labels kept in members get one, by which
    // findChild can reach them.
    auto label = [this](const QString &text, const char *name = nullptr) {
        auto *l = new QLabel(text, this);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    LabClass = label(QString(), "LabClass");
    LabTypExcept = label(QString(), "LabTypExcept");
    LabParent = label(QString(), "LabParent");
    LabNameForm = label(QString(), "LabNameForm");
    LabNameForm->setWordWrap(true);
    LabStack = label(QStringLiteral("Стек вызовов"), "LabStack");
    MemoComment = new QPlainTextEdit(this);
    MemoComment->setObjectName(QStringLiteral("MemoComment"));
    MemoComment->setReadOnly(true);
    // Without wrapping each line of the stack stays on one row, and long ones scroll sideways.
    MemoComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    grid->addWidget(label(QStringLiteral("Класс,\nвыдавший ошибку:")), 0, 0);
    grid->addWidget(LabClass, 0, 1);
    grid->addWidget(label(QStringLiteral("Тип ошибки:")), 1, 0);
    grid->addWidget(LabTypExcept, 1, 1);
    grid->addWidget(label(QStringLiteral("Имя формы,\nв которой произошла ошибка:")), 2, 0);
    grid->addWidget(LabParent, 2, 1);
    grid->addWidget(LabNameForm, 3, 1);
    // Row 4, column 0, one row high and two columns wide; the memo below spans the same way.
    grid->addWidget(LabStack, 4, 0, 1, 2);
    grid->addWidget(MemoComment, 5, 0, 1, 2);
    resize(520, 360);
}
