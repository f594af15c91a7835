#include "ToolbarOverflow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "OverflowMenu.h"

namespace {

// A bar of the kinds of commands the windows put on their tool bars, after a field that takes
// the room: a button with an action, a button with a drop-down menu and no action, a push
// button with a click handler, a plain action of the bar; a field at the end.
struct TBarOfCommands
{
    QStringList Ran;
    QToolBar *Bar = nullptr;
    QMenu *DropDown = nullptr;

    void Fill(QToolBar *bar, QWidget *owner)
    {
        Bar = bar;
        auto *wide = new QLineEdit(bar);
        wide->setMinimumWidth(260);
        bar->addWidget(wide);
        auto *choose = new QAction(QStringLiteral("Выбрать"), owner);
        QObject::connect(choose, &QAction::triggered, owner, [this] { Ran << QStringLiteral("Выбрать"); });
        auto *b1 = new QToolButton(bar);
        b1->setDefaultAction(choose);
        b1->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b1);
        auto *b2 = new QToolButton(bar);
        b2->setText(QStringLiteral("Автомат."));
        DropDown = new QMenu(b2);
        QObject::connect(DropDown->addAction(QStringLiteral("Параметры экспорта")), &QAction::triggered, owner,
                         [this] { Ran << QStringLiteral("Параметры экспорта"); });
        b2->setMenu(DropDown);
        b2->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(b2);
        bar->addSeparator();
        auto *b3 = new QPushButton(QStringLiteral("Марки"), bar);
        QObject::connect(b3, &QPushButton::clicked, owner, [this] { Ran << QStringLiteral("Марки"); });
        bar->addWidget(b3);
        QObject::connect(bar->addAction(QStringLiteral("Сохранить в файле...")), &QAction::triggered, owner,
                         [this] { Ran << QStringLiteral("Сохранить в файле..."); });
        bar->addWidget(new QLineEdit(bar));
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

// "››" opens a menu of every command the width hides, on a bar in a window of its own and on a
// main window's bar (where Qt would stretch the bar instead), and an item runs its command.
TEST(foundation_ToolbarOverflow, MenuOfHiddenCommandsOpensAndRuns)
{
    InstallToolbarOverflow();
    for (const bool inMainWindow : {false, true}) {
        SCOPED_TRACE(inMainWindow ? "main window's bar" : "window's bar");
        std::unique_ptr<QWidget> window;
        TBarOfCommands c;
        if (inMainWindow) {
            auto *mw = new QMainWindow;
            window.reset(mw);
            auto *bar = new QToolBar(mw);
            bar->setMovable(false);
            mw->addToolBar(bar);
            mw->setCentralWidget(new QWidget(mw));
            c.Fill(bar, mw);
        } else {
            window = std::make_unique<QWidget>();
            c.Fill(new QToolBar(window.get()), window.get());
        }
        window->resize(330, 200);
        c.Bar->setGeometry(0, 0, 330, 40);
        window->show();
        settle();
        QToolButton *ext = ToolbarOverflowButton(c.Bar);
        ASSERT_NE(ext, nullptr);
        ASSERT_TRUE(ext->isVisible()) << "the buttons do not fit";
        EXPECT_TRUE(ext->isEnabled()) << "not a grey button";
        const QStringList texts = vex::test::OpenOverflowMenu(c.Bar);
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Выбрать"), QStringLiteral("Автомат."), QStringLiteral("-"),
                                      QStringLiteral("Марки"), QStringLiteral("Сохранить в файле...")}));
        QList<QAction *> hidden = ToolbarOverflowActions(c.Bar);
        ASSERT_EQ(hidden.size(), 4);
        EXPECT_EQ(hidden[1]->menu(), c.DropDown) << "the drop-down button's menu as a sub-menu";
        for (int i : {0, 2, 3})
            hidden[i]->trigger();
        hidden[1]->menu()->actions().constFirst()->trigger();
        EXPECT_EQ(c.Ran, (QStringList{QStringLiteral("Выбрать"), QStringLiteral("Марки"), QStringLiteral("Сохранить в файле..."),
                                      QStringLiteral("Параметры экспорта")}));

        // Wide enough: no "››", nothing in the menu.
        window->resize(1200, 200);
        c.Bar->setGeometry(0, 0, 1200, 40);
        settle();
        EXPECT_FALSE(ext->isVisible());
        EXPECT_TRUE(ToolbarOverflowActions(c.Bar).isEmpty());
    }
}

// A command hidden by its own window (its action switched off) is not offered; a bar that
// hides only fields keeps the grey button, with nothing to open.
TEST(foundation_ToolbarOverflow, OnlyShownCommandsAreOffered)
{
    InstallToolbarOverflow();
    QWidget window;
    auto *bar = new QToolBar(&window);
    auto *wide = new QLineEdit(bar);
    wide->setMinimumWidth(300);
    bar->addWidget(wide);
    auto *off = new QAction(QStringLiteral("Вернуться"), &window);
    auto *b = new QToolButton(bar);
    b->setDefaultAction(off);
    bar->addWidget(b);
    off->setVisible(false);
    for (int i = 0; i < 3; ++i)
        bar->addWidget(new QLineEdit(bar));
    window.resize(320, 100);
    bar->setGeometry(0, 0, 320, 40);
    window.show();
    settle();
    QToolButton *ext = ToolbarOverflowButton(bar);
    ASSERT_NE(ext, nullptr);
    ASSERT_TRUE(ext->isVisible());
    EXPECT_TRUE(ToolbarOverflowActions(bar).isEmpty());
    EXPECT_FALSE(ext->isEnabled());
    off->setVisible(true);
    settle();
    EXPECT_EQ(ToolbarOverflowActions(bar), QList<QAction *>{off});
    EXPECT_TRUE(ext->isEnabled());
}
