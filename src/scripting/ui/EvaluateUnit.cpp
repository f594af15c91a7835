/*
 * A small tool window that evaluates a script expression typed by the user and shows the value as
 * text. The constructor builds the fields and wires the buttons and the Return key; Calculate
 * passes the expression to the editor's host, and evaluatedText formats what comes back, or the
 * exception's message takes its place.
 */
#include "EvaluateUnit.h"

#include "Exceptions.h"
#include "FastScriptEditorUnit.h"
#include "MyFastScript.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
// A Boolean as "True"/"False", a string in single quotes, an unassigned value as "Null".
QString evaluatedText(const Variant &v)
{
    if (v.isNullOrEmpty())
        return QStringLiteral("Null");
    if (v.type() == Variant::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // The quotes keep text apart from other types: the string 12 shows as '12', the number as 12.
    if (v.type() == Variant::String)
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return v.toString();
}
} // namespace

TEvaluateForm::TEvaluateForm(TFastScriptEditorForm *Editor) : QDialog(Editor, Qt::Tool | Qt::WindowStaysOnTopHint), FEditor(Editor)
{
    setObjectName(QStringLiteral("EvaluateForm"));
    // Closing destroys the dialog, so a pointer to it must not be used after close; the editor, as
    // Qt parent, also deletes it if still open.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Переменные:"));
    auto *layout = new QFormLayout(this);
    EditExpression = new QLineEdit(this);
    EditExpression->setObjectName(QStringLiteral("EditExpression"));
    EditResult = new QLineEdit(this);
    EditResult->setObjectName(QStringLiteral("EditResult"));
    EditResult->setReadOnly(true);
    layout->addRow(QStringLiteral("Переменная/выражение:"), EditExpression);
    layout->addRow(QStringLiteral("Результат:"), EditResult);
    auto *buttons = new QHBoxLayout;
    BtnCalc = new QPushButton(QStringLiteral("Расчет"), this);
    BtnCalc->setObjectName(QStringLiteral("BtnCalc"));
    BtnCalc->setDefault(true);
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    buttons->addStretch(1);
    buttons->addWidget(BtnCalc);
    buttons->addWidget(BtnClose);
    layout->addRow(buttons);
    connect(BtnCalc, &QPushButton::clicked, this, &TEvaluateForm::Calculate);
    connect(EditExpression, &QLineEdit::returnPressed, this, &TEvaluateForm::Calculate);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TEvaluateForm::Calculate()
{
    // With no expression, editor or host the method returns early and the previous result stays on
    // display.
    if (EditExpression->text().isEmpty() || !FEditor || !FEditor->Host())
        return;
    try {
        EditResult->setText(evaluatedText(FEditor->Host()->Evaluate(EditExpression->text())));
    } catch (const Exception &e) {
        // A failed evaluation is reported in the result field, so the window stays usable for
        // another try.
        EditResult->setText(QStringLiteral("Ошибка: ") + e.message());
    }
}

