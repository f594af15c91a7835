#pragma once
// The entry through an invoice window's cell prompts, for the incoming and the outgoing window
// tests: "25" typed into each column of a table, each prompt real (the cell editor's own
// dialogs), and the row's fields read back.
#include "DataSet.h"
#include "Field.h"
#include "GridTyping.h"
#include "InvoiceCellEditor.h"

#include <initializer_list>

namespace gridtyping {

struct TPromptCase
{
    const char *Column;
    bool Kept;                // false: the prompt is cancelled after typing (it would look goods up)
    const char *ReadBack;     // kept: the field that shows the entry again or what it gave
    double Number;            // its value; -1 when the field reads back the text "25"
};

// Each case on the first row: the prompt holds "25" when Enter is pressed; a kept entry is read
// back in its field, and a cancelled one leaves every field of the row as it was.
inline void TypeIntoEachPrompt(TInvoiceCellEditor *e, TzvDBGrid *g, DataSet &rows, std::initializer_list<TPromptCase> cases)
{
    bool keep = true;
    const auto real = e->Prompt;
    e->Prompt = [&](const celledit::TCellPlan &plan, TCellPromptResult &r) { return real(plan, r) && keep; };
    auto row = [&rows] {
        QStringList values;
        for (int i = 0; i < rows.FieldCount(); ++i)
            values << rows.Fields(i)->FieldName() + QLatin1Char('=') + rows.Fields(i)->AsString();
        return values;
    };
    for (const TPromptCase &c : cases) {
        SCOPED_TRACE(c.Column);
        rows.First();
        keep = c.Kept;
        const QStringList before = row();
        EXPECT_EQ(TypeIntoPrompt(g, QLatin1String(c.Column), QStringLiteral("25")), QStringLiteral("25"));
        rows.CheckBrowseMode();
        if (!c.Kept) {
            EXPECT_EQ(row(), before) << "a cancelled entry changed the row";
            continue;
        }
        if (!c.ReadBack) {
            ADD_FAILURE() << "a kept entry without a field to read it back";
            continue;
        }
        ::Field *back = rows.FieldByName(QLatin1String(c.ReadBack));
        if (c.Number < 0)
            EXPECT_EQ(back->AsString(), QStringLiteral("25"));
        else
            EXPECT_NEAR(back->AsFloat(), c.Number, 0.01);
    }
    e->Prompt = real;
}

} // namespace gridtyping
