// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/message_dialog.h"

#include "core/ui/material_color.h"
#include "core/ui/text_button.h"
#include "core/ui/theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace corvelle {
namespace {

/// A destructive question as the program asks it: "Keep" is the safe default, "Delete" the
/// other choice.
struct Question {
    std::unique_ptr<MessageDialog> dialog = std::make_unique<MessageDialog>(
        MessageDialog::Kind::Question, QStringLiteral("Delete"), QStringLiteral("Delete everything?"));
    QAbstractButton *keep = dialog->addButton(QStringLiteral("Keep"), MessageDialog::Role::Reject);
    QAbstractButton *remove = dialog->addButton(QStringLiteral("Delete"), MessageDialog::Role::Accept);

    bool open()
    {
        dialog->setDefaultButton(keep);
        dialog->open();
        QApplication::setActiveWindow(dialog.get());
        return QTest::qWaitForWindowActive(dialog.get());
    }
};

TEST(MessageDialog, TheKeyboardWorksItAndEscOrEnterNeverTakeTheDestructiveChoice)
{
    struct Case {
        const char *keys;
        std::vector<Qt::Key> presses;
        bool accepted;
        const char *clicked; // the label of the button counted as pressed, or "" for none
    };
    const Case cases[] = {
        {"Esc", {Qt::Key_Escape}, false, ""},
        {"Enter", {Qt::Key_Return}, false, "Keep"},
        {"keypad Enter", {Qt::Key_Enter}, false, "Keep"},
        {"Tab, Enter", {Qt::Key_Tab, Qt::Key_Return}, true, "Delete"},
        {"Tab, Space", {Qt::Key_Tab, Qt::Key_Space}, true, "Delete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Question question;
        ASSERT_TRUE(question.open());
        EXPECT_EQ(QApplication::focusWidget(), question.keep) << "the safe choice has the focus";
        QSignalSpy finished(question.dialog.get(), &QDialog::finished);
        for (const Qt::Key key : c.presses)
            QTest::keyClick(QApplication::focusWidget(), key,
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(question.dialog->result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        const QAbstractButton *clicked = question.dialog->clickedButton();
        EXPECT_EQ(clicked ? clicked->text() : QString(), QString::fromLatin1(c.clicked));
    }
}

TEST(MessageDialog, ReadersHearTheTitleAndTheTextAndTheButtonsByName)
{
    Question question;
    ASSERT_TRUE(question.open());
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(question.dialog.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Delete"));
    EXPECT_EQ(dialog->text(QAccessible::Description), QStringLiteral("Delete everything?"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(question.keep)->text(QAccessible::Name), QStringLiteral("Keep"));
    EXPECT_EQ(question.dialog->text(), QStringLiteral("Delete everything?"));
}

TEST(MessageDialog, IsPaintedInTheSchemesColoursWithItsOwnButtons)
{
    Question question;
    ASSERT_TRUE(question.open());
    EXPECT_NE(qobject_cast<TextButton *>(question.keep), nullptr);
    const QImage image = question.dialog->grab().toImage();
    const ColorScheme &s = ColorScheme::appScheme();
    EXPECT_EQ(QColor(image.pixel(2, 2)), toQColor(s.surfaceContainerHigh)) << "the dialog's surface";
    // The text is painted: some pixels of its line are darker than the surface.
    int textPixels = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = image.height() / 3; y < image.height() / 2; ++y)
            textPixels += QColor(image.pixel(x, y)).lightness() < toQColor(s.surfaceContainerHigh).lightness() - 60;
    EXPECT_GT(textPixels, 20);
}

// Also run at a scale of 2 (readable_layout_scale_2).
TEST(MessageDialogReadableLayout, OpensInsideTheScreensAvailableAreaAtAnyScale)
{
    Question question;
    ASSERT_TRUE(question.open());
    const QRect available = question.dialog->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(question.dialog->frameGeometry()))
        << question.dialog->frameGeometry().width() << "x" << question.dialog->frameGeometry().height();
}

} // namespace
} // namespace corvelle
