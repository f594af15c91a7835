#pragma once
// Search as you type over a read-only grid and its data set, for every list that offers it.
//
// While the grid has the focus, a plain key that is a letter, a digit or one of the characters
// blank, '"', '+', ',', '-', '=', '`' is appended to the search buffer (`ThSearchBuffer`) and
// consumed, as long as the buffer stays within the selected field's size; when the current
// row's value does not begin with the buffer (compared without case), the data set moves to the
// first row whose value begins with it. Any other key pressed, and any key released that is not
// a text character (`IsTextChar`), clears the buffer; Enter is left to the grid. A grid that
// edits its cells, a closed data set and (with TextFieldsOnly) a selected field that is not
// text leave the keys to the grid. A failed locate is shown as a warning alert.
#include <QObject>
#include <QString>
#include <functional>

class DataSet;
class Field;
class TzvDBGrid;

class TGridTypeAhead : public QObject
{
    Q_OBJECT
public:
    // Watches grid's keys (unless the window hands them over itself through KeyPress and KeyUp);
    // the data set is asked for at every key (a window may swap it).
    TGridTypeAhead(TzvDBGrid *grid, std::function<DataSet *()> dataSet, QObject *parent = nullptr, bool watchKeys = true);

    QString ThSearchBuffer() const { return FBuffer; }
    void SetThSearchBuffer(const QString &Value);

    // Only text fields are searched (else any field: numbers and dates by their text).
    bool TextFieldsOnly = false;
    // Shows the buffer (a label under the grid); called on every change.
    std::function<void(const QString &)> OnBufferChanged;
    // Called after a character was added (a window restarts its clearing timer).
    std::function<void()> OnAppended;
    // Moves to the first row whose field begins with the text; the default is the data set's
    // case-insensitive partial Locate.
    std::function<void(Field *, const QString &)> Locate;

    // The two key handlers, for windows that filter the grid's keys themselves. KeyPress says
    // whether the key was consumed.
    bool KeyPress(QChar Key);
    void KeyUp(int QtKey, const QString &Text);

    // A letter, a digit or one of the marks that extend the buffer.
    static bool IsTypeAheadChar(QChar Key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TzvDBGrid *FGrid;
    std::function<DataSet *()> FDataSet;
    QString FBuffer;
};
