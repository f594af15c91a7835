#include "GridTypeAhead.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QKeyEvent>

namespace {

const QString TypeAheadErrorText = QStringLiteral("Невозможно произвести поиск по данному полю такого текста");
const QString TypeAheadErrorHeader = QStringLiteral("Ошибка поиска");

// The characters that extend the buffer besides letters and digits.
const QString TypeAheadMarks = QStringLiteral(" \"+,-=`");

// A released Qt key as the virtual-key code IsTextChar knows: the punctuation keys it counts
// as text have other codes there; letters, digits and the space are the same. A key Qt does
// not know (a letter of another layout) goes by its text.
int virtualKeyOf(int qtKey, const QString &text)
{
    switch (qtKey) {
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Period: return 190;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    case Qt::Key_unknown: return text.isEmpty() ? qtKey : int(text.at(0).toUpper().unicode());
    default: return qtKey;
    }
}

bool isTextField(const Field *f) { return f->DataType() == ftString || f->DataType() == ftWideString; }

} // namespace

TGridTypeAhead::TGridTypeAhead(TzvDBGrid *grid, std::function<DataSet *()> dataSet, QObject *parent, bool watchKeys)
    : QObject(parent ? parent : grid), FGrid(grid), FDataSet(std::move(dataSet))
{
    setObjectName(QStringLiteral("GridTypeAhead"));
    Locate = [this](Field *f, const QString &text) {
        if (DataSet *ds = FDataSet())
            ds->Locate(f->FieldName(), Variant(text), loCaseInsensitive | loPartialKey);
    };
    if (watchKeys)
        FGrid->installEventFilter(this);
}

bool TGridTypeAhead::IsTypeAheadChar(QChar Key) { return Key.isLetterOrNumber() || TypeAheadMarks.contains(Key); }

void TGridTypeAhead::SetThSearchBuffer(const QString &Value)
{
    FBuffer = Value;
    if (OnBufferChanged)
        OnBufferChanged(Value);
}

bool TGridTypeAhead::KeyPress(QChar Key)
{
    if (Key == QLatin1Char('\r') || Key == QLatin1Char('\n'))
        return false;
    DataSet *ds = FDataSet ? FDataSet() : nullptr;
    // A grid that edits its cells takes the typed characters itself.
    if (!ds || !ds->Active() || !FGrid->ReadOnly())
        return false;
    if (!IsTypeAheadChar(Key)) {
        SetThSearchBuffer(QString());
        return false;
    }
    Field *field = FGrid->SelectedField();
    if (TextFieldsOnly && (!field || !isTextField(field))) {
        SetThSearchBuffer(QString());
        return false;
    }
    // The typed character is the grid's no longer: a read-only list has nothing else to do
    // with it.
    if (!field || field->Kind() == fkCalculated)
        return true;
    if (isTextField(field) && field->Size() > 0 && FBuffer.size() >= field->Size())
        return true;
    SetThSearchBuffer(FBuffer + Key);
    if (OnAppended)
        OnAppended();
    const QString current = field->IsNull() ? QString() : field->AsString();
    if (current.toUpper().startsWith(FBuffer.toUpper()))
        return true;
    try {
        TWaitCursor wait;
        Locate(field, FBuffer);
    } catch (const Exception &e) {
        CreateHintW(TypeAheadErrorText + QLatin1Char('\r') + e.message(), TypeAheadErrorHeader, 10);
    }
    return true;
}

void TGridTypeAhead::KeyUp(int QtKey, const QString &Text)
{
    if (!IsTextChar(virtualKeyOf(QtKey, Text)))
        SetThSearchBuffer(QString());
}

bool TGridTypeAhead::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && k->text().size() == 1 && KeyPress(k->text().at(0)))
            return true;
        if (!plain || k->text().size() != 1)
            SetThSearchBuffer(QString());
    }
    if (watched == FGrid && event->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!k->isAutoRepeat())
            KeyUp(k->key(), k->text());
    }
    return QObject::eventFilter(watched, event);
}
