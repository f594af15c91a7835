#pragma once
// The expression builder of the layout designer: a prompt, the expression, and lists of the
// data sets' fields, the report constants and the registered report functions to insert (a
// double click inserts at the cursor). "OK" accepts only an expression the report's evaluator
// parses; otherwise the evaluator's message is shown and the dialog stays open.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TQRExprBuilderForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQRExprBuilderForm(QWidget *parent = nullptr);

    void Setup(const QString &prompt, const QString &expression, const QStringList &fields, const QStringList &constants);
    QString Expression() const;

    QLabel *LabelPrompt;
    QPlainTextEdit *EditExpression;
    QListWidget *ListFields, *ListConstants, *ListFunctions;
    QPushButton *BitBtnOk, *BitBtnCancel;

    // Runs the builder modally; true with the new text when the user confirmed.
    static bool Execute(QWidget *parent, const QString &prompt, QString &expression, const QStringList &fields,
                        const QStringList &constants);

private:
    void insert(const QString &text);
    void tryAccept();
};
