// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/accessibility.h"

#include "core/ui/app_bar.h"
#include "core/ui/circular_progress.h"
#include "core/ui/filled_button.h"
#include "core/ui/message_panel.h"
#include "core/ui/screen.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace corvelle {
namespace {

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

/// The names of the children a reader sees, with their roles.
std::vector<std::pair<QAccessible::Role, QString>> childrenOf(QAccessibleInterface *node)
{
    std::vector<std::pair<QAccessible::Role, QString>> children;
    for (int i = 0; i < node->childCount(); ++i)
        children.emplace_back(node->child(i)->role(), node->child(i)->text(QAccessible::Name));
    return children;
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override { installAccessibility(); }
};

/// A window as the program builds one: plain containers, a screen, an application bar, content.
struct NestedWindow {
    NestedWindow()
        : window(std::make_unique<QWidget>())
    {
        window->setWindowTitle(QStringLiteral("Corvelle"));
        auto *outer = new QVBoxLayout(window.get());
        auto *holder = new QWidget; // plain and nameless: only arranges
        outer->addWidget(holder);
        auto *inner = new QVBoxLayout(holder);
        bar = new AppBar(QStringLiteral("Chats"));
        inner->addWidget(bar);
        auto *body = new QWidget;
        inner->addWidget(body);
        auto *bodyLayout = new QVBoxLayout(body);
        label = new QLabel(QStringLiteral("Hello"));
        bodyLayout->addWidget(label);
        button = new FilledButton(QStringLiteral("Continue"));
        bodyLayout->addWidget(button);
        named = new QWidget;
        named->setAccessibleName(QStringLiteral("Named group"));
        bodyLayout->addWidget(named);
        window->resize(300, 400);
        window->show();
    }

    std::unique_ptr<QWidget> window;
    AppBar *bar;
    QLabel *label;
    FilledButton *button;
    QWidget *named;
};

TEST_F(Accessibility, TheWindowIsANamedFrameWhoseChildrenAreTheContent)
{
    NestedWindow shown;
    QAccessibleInterface *window = accessibleOf(shown.window.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Corvelle"));
    // The title of the screen on show describes the window.
    EXPECT_EQ(window->text(QAccessible::Description), QStringLiteral("Chats"));

    // The holder, the bar and the body are passed through; a named container is not.
    using Role = QAccessible::Role;
    const std::vector<std::pair<Role, QString>> expected{
        {QAccessible::StaticText, QStringLiteral("Chats")},
        {QAccessible::StaticText, QStringLiteral("Hello")},
        {QAccessible::Button, QStringLiteral("Continue")},
        {QAccessible::Client, QStringLiteral("Named group")},
    };
    EXPECT_EQ(childrenOf(window), expected);
    for (int i = 0; i < window->childCount(); ++i)
        EXPECT_EQ(window->indexOfChild(window->child(i)), i);

    // Up from the content, the first widget that a reader sees is the window.
    QAccessibleInterface *holderOfLabel = accessibleOf(shown.label)->parent();
    ASSERT_NE(holderOfLabel, nullptr);
    EXPECT_EQ(holderOfLabel->parent(), window);
    EXPECT_EQ(accessibleOf(shown.bar)->parent(), window);
}

TEST_F(Accessibility, AWidgetMadeWithoutAParentBecomesAContainerOnceInTheWindow)
{
    NestedWindow shown;
    // Qt may ask about a widget before it is put in place: then it is a window of its own.
    auto *late = new QWidget;
    QAccessibleInterface *asked = accessibleOf(late);
    EXPECT_EQ(asked->role(), QAccessible::Window);
    auto *inside = new QLabel(QStringLiteral("Inside"), late);
    (void)inside;
    shown.window->layout()->addWidget(late);
    late->show();
    EXPECT_EQ(asked->role(), QAccessible::Client);
    const auto children = childrenOf(accessibleOf(shown.window.get()));
    EXPECT_EQ(children.back(), std::make_pair(QAccessible::StaticText, QStringLiteral("Inside")));
}

TEST_F(Accessibility, MessagePanelsAreAlertsAndTheProgressIndicatorIsABusyBar)
{
    MessagePanel panel(QStringLiteral("No chats yet."));
    EXPECT_EQ(accessibleOf(&panel)->role(), QAccessible::AlertMessage);
    EXPECT_EQ(accessibleOf(&panel)->text(QAccessible::Name), QStringLiteral("No chats yet."));

    ProgressPlaceholder waiting(QStringLiteral("Loading chats"));
    QAccessibleInterface *bar = accessibleOf(waiting.indicator());
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Loading chats"));
    EXPECT_TRUE(bar->state().busy);
    QAccessibleValueInterface *value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    // Both bounds 0: a reader says "busy" rather than a percentage.
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 0);
    // The placeholder itself is passed through.
    waiting.show();
    const auto children = childrenOf(accessibleOf(&waiting));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children.front().first, QAccessible::ProgressBar);
}

TEST_F(Accessibility, AMarkGivenAfterQtMadeTheInterfaceStillCounts)
{
    // With a reader listening, a label's text makes its interface at once, before any mark;
    // here the test asks first.
    QLabel label(QStringLiteral("That code is not right."));
    EXPECT_EQ(accessibleOf(&label)->role(), QAccessible::StaticText);
    setAlert(&label);
    EXPECT_EQ(accessibleOf(&label)->role(), QAccessible::AlertMessage);
}

} // namespace
} // namespace corvelle
