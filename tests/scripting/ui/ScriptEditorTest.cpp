// The script editor offscreen with the program's script host: a run paused at a breakpoint, the
// evaluator, continuing and stopping, closing during a run, and the caret at a compile error.
// A picture of the paused editor with its trees and the evaluator is saved as
// /tmp/scripting_script_editor_paused.png.
#include "FastScriptEditorUnit.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "ScriptModules.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {
const QString Script = u"var\n"
                       "  i: integer = 1;\n"
                       "  StrVal: string = 'Hello!';\n"
                       "begin\n"
                       "  i := 2;\n"
                       "  StrVal := StrVal + ' again';\n"
                       "  i := 3;\n"
                       "end."_s;

class scripting_ScriptEditor : public ::testing::Test
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previous;
    // Becomes null by itself if the window is deleted, which lets the poll, TearDown and the
    // closing test check it before use.
    QPointer<TFastScriptEditorForm> form;

    void SetUp() override
    {
        RegisterScriptModules();
        previous = SetUiPort(port);
        form = new TFastScriptEditorForm(nullptr);
        form->resize(1200, 700);
        form->show();
        form->Editor->setPlainText(Script);
        // Clears the flag left by filling in the text, so that the check made during the pause
        // measures only what the run did.
        form->SetChanged(false);
        EXPECT_FALSE(form->IsChanged());
    }
    void TearDown() override
    {
        if (form) {
            form->SetChanged(false);
            delete form;
        }
        // The earlier port comes back only after the window is gone, so whatever the window
        // reports while it is destroyed still reaches the recording port.
        SetUiPort(previous);
    }
    // Runs step once the run has paused, from inside the pause.
    void whenPaused(std::function<void()> step)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, step, poll] {
            if (form && form->Model.State == TScriptRunState::Paused)
                step();
            else
                QTimer::singleShot(5, *poll);
        };
        // Goes through the event loop because the caller has yet to trigger the run. The timers
        // fire again inside the pause, as the paused run keeps processing events.
        QTimer::singleShot(0, *poll);
    }
};
} // namespace

TEST_F(scripting_ScriptEditor, BreakpointPausesEvaluatorShowsAndRunContinues)
{
    EXPECT_GT(form->TreeFunctions->topLevelItemCount(), 0);
    EXPECT_GT(form->TreeClasses->topLevelItemCount(), 0);
    form->Model.ToggleBreakpoint(6);
    QString shown, afterContinue;
    int pausedLine = -1;
    // Capturing the locals by reference is sound because the run action triggered below returns
    // after this step has finished.
    whenPaused([&] {
        pausedLine = form->Model.StopLine;
        EXPECT_TRUE(form->ActionRun->isEnabled());
        EXPECT_FALSE(form->IsChanged()) << "highlighting is no edit";
        ASSERT_EQ(form->Editor->extraSelections().size(), 1);
        EXPECT_EQ(form->Editor->extraSelections()[0].format.background().color(), QColor(Qt::blue));
        EXPECT_EQ(form->Editor->textCursor().blockNumber(), 5);
        form->ActionSeeVariables->trigger();
        auto *eval = form->findChild<TEvaluateForm *>();
        ASSERT_NE(eval, nullptr);
        eval->EditExpression->setText(u"StrVal"_s);
        eval->BtnCalc->click();
        shown = eval->EditResult->text();
        QApplication::processEvents();
        // The editor with the evaluator over its result box, as a person sees them.
        QImage picture = form->grab().toImage();
        QPainter painter(&picture);
        const QPixmap evalPicture = eval->grab();
        painter.drawPixmap(picture.width() - evalPicture.width() - 320, picture.height() - evalPicture.height() - 20,
                           evalPicture);
        painter.end();
        picture.save(u"/tmp/scripting_script_editor_paused.png"_s);
        form->ActionRun->trigger(); // F9 continues
    });
    form->ActionRun->trigger();
    EXPECT_EQ(pausedLine, 6);
    EXPECT_EQ(shown, u"'Hello!'"_s);
    EXPECT_EQ(form->Model.State, TScriptRunState::Idle);
    EXPECT_EQ(form->Host(), nullptr);
    EXPECT_TRUE(form->MemoResult->toPlainText().contains(u"...потрачено"_s)) << form->MemoResult->toPlainText().toStdString();
    EXPECT_FALSE(form->MemoResult->toPlainText().contains(u"Остановлено"_s));
}

TEST_F(scripting_ScriptEditor, StopAndClosingDuringARunEndTheRunAndKeepTheWindow)
{
    form->Model.ToggleBreakpoint(5);
    whenPaused([&] { form->ActionStop->trigger(); });
    form->ActionRun->trigger();
    EXPECT_TRUE(form->MemoResult->toPlainText().contains(u"Остановлено пользователем"_s));
    EXPECT_EQ(form->Model.State, TScriptRunState::Idle);

    bool closed = true;
    whenPaused([&] { closed = form->close(); });
    form->ActionRun->trigger();
    EXPECT_FALSE(closed);
    ASSERT_FALSE(form.isNull()) << "the window stays";
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Host(), nullptr);
}

TEST_F(scripting_ScriptEditor, CompileErrorPutsTheCaretAtItsLine)
{
    form->Editor->setPlainText(u"var i: integer;\nbegin\n  i := 1;\n  i := ;\nend."_s);
    form->ActionCompile->trigger();
    // The faulty "i := ;" is the fourth line, which is block 3.
    EXPECT_EQ(form->Editor->textCursor().blockNumber(), 3) << form->MemoResult->toPlainText().toStdString();
    QList<UiRecord> errors;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        if (r.HintType == mtError)
            errors << r;
    EXPECT_EQ(errors.size(), 1);
    form->Editor->setPlainText(Script);
    form->ActionCompile->trigger();
    EXPECT_TRUE(form->MemoResult->toPlainText().startsWith(u"Компиляция прошла успешно. Потрачено "_s));
    // The first letter of the unit is a Cyrillic "м", so a Latin "msec" would not match.
    EXPECT_TRUE(form->MemoResult->toPlainText().endsWith(u" мsec."_s));
}
