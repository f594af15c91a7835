#pragma once
// Answers to a supplier from the import register journal, on the journal's current row or its
// selected rows: the EGAIS answer act (then the row is refreshed from the register), the EDO
// confirmation through the user script named by the database setting [edo] ConfirmScript, and
// the clearing of the EDO link ("Удал.ID").
//
// The EDO script gets its values as script variables (VARID, VAREDO_ID, VARANSWERTYPE,
// VARANSWERTEXT and, for one entry, the four INN/KPP values); an error raised in the script is
// the failure and its message the failure text. A failed run leaves the entry unanswered with
// "!!!Ошибка: " + the text in ANSWER_COMMENT, in the register and in the journal's row.
// The dialogs are seams the window fills; without them nothing is asked and the answer is
// "cancel". Every failure is an alert; nothing raises to the caller.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TImportInvoicesJournal;
class Variant;

// The choices of the EGAIS answer dialog, in its order: whole confirmation, with a differences
// act, full refusal, repeal; mapped to the act's answer types 1, 3, 2, 4.
int EgaisAnswerTypeOfChoice(int choice);

// What the EDO answer dialog shows and returns.
struct TEDOAnswerValues
{
    int AnswerType = 1; // 1 confirm, 2 refuse
    QString Comment;
    QString InnOrg, KppOrg, InnConsignee, KppConsignee;
};

// A picked organisation's INN with an empty KPP and an INN "inn/kpp": split at the first "/",
// both parts trimmed.
void SplitInnKpp(QString &Inn, QString &Kpp);

class TSupplierAnswers
{
public:
    explicit TSupplierAnswers(TImportInvoicesJournal &journal);

    // The EGAIS dialog: choice (0..3) and the prefilled comment; false is "Отмена".
    std::function<bool(int &choice, QString &comment)> AskEgaisAnswer;
    // The EDO dialog over the row's values; false is "Отмена".
    std::function<bool(TEDOAnswerValues &values)> AskEDOAnswer;
    // The sending of the act (the EGAIS module of the local settings unless replaced).
    std::function<bool(qint64 ID, int AnswerType, const QString &Comment, QString &Result)> SendEgaisAct;

    // "Ответ в ЕГАИС".
    void AnswerEgais();
    // "ЭДО-подтв.": the current entry interactively, or every selected one.
    void ConfirmEDO();
    // "Удал.ID".
    void ClearEDOID();

private:
    TImportInvoicesJournal &J;
    QString confirmScript() const;
    // Runs the script; empty on success, the failure text otherwise.
    QString runScript(const QString &script, const QStringList &names, const std::vector<Variant> &values);
    void storeAnswer(qint64 ID, double moment, int type, const QString &comment, const QString &failure);
    void confirmSingle(const QString &script);
    void confirmSelected(const QString &script);
};
