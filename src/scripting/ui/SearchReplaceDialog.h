#pragma once
// The script editor's search and replace dialogs: the search text (and the replace text) with
// their histories, the options and the direction; and the question "Подтвердите замену" asked
// next to each found text.
#include "ScriptTextSearch.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TSearchReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    TSearchReplaceDialog(bool Replace, QWidget *parent = nullptr);
    bool IsReplace() const { return FReplace; }
    // Fills the fields from the options (the histories into the drop-downs).
    void SetOptions(const TScriptSearchOptions &Options);
    // The options as the dialog shows them, the histories carried over from SetOptions.
    TScriptSearchOptions Options() const;

    QComboBox *cbSearchText = nullptr, *cbReplaceText = nullptr;
    QCheckBox *cbSearchCaseSensitive = nullptr, *cbSearchWholeWords = nullptr, *cbSearchFromCursor = nullptr,
              *cbSearchSelectedOnly = nullptr, *cbRegularExpression = nullptr, *cbPromptOnReplace = nullptr;
    QRadioButton *rbForward = nullptr, *rbBackward = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
    bool FReplace;
    TScriptSearchOptions FOptions;
};

class TConfirmReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    enum Answer { Yes, No, All, Cancel };
    // Found: the text found; Near: the found text's rectangle on the screen, the dialog stands
    // under it (over it when the screen ends below).
    TConfirmReplaceDialog(const QString &Found, const QRect &Near, QWidget *parent = nullptr);
    Answer Result() const { return FAnswer; }
    QLabel *lblConfirmation = nullptr;
    QPushButton *btnReplace = nullptr, *btnSkip = nullptr, *btnReplaceAll = nullptr, *btnCancel = nullptr;

private:
    Answer FAnswer = Cancel;
};
