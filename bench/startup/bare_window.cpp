// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the start-up figure: a bare Qt Widgets program that shows a window of the
// program's size with what a welcome screen has (a title, a paragraph and a button), built in
// the same build with the same flags, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Corvelle")), 0, Qt::AlignHCenter);
    auto *text = new QLabel(QStringLiteral("Telegram that helps turn communication into organized work."));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addWidget(new QPushButton(QStringLiteral("Continue with Telegram")), 0, Qt::AlignHCenter);
    layout->addStretch();
    window.setWindowTitle(QStringLiteral("Corvelle"));
    window.resize(480, 800);
    window.show();
    return QApplication::exec();
}
