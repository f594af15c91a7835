#pragma once
// Acting on modal dialogs from window tests: the action runs once the dialog (of the given
// object name, or any) is the active modal widget.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

inline void OnModal(std::function<void(QDialog *)> act, const QString &objectName = QString())
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, objectName] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && (objectName.isEmpty() || d->objectName() == objectName)) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

inline void Click(QWidget *parent, const char *name)
{
    auto *b = parent->findChild<QPushButton *>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}
