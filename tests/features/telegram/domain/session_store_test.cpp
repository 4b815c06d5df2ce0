// SPDX-License-Identifier: GPL-3.0-or-later
#include "features/telegram/domain/session_store.h"

#include "support/session_fixtures.h"

#include <gmock/gmock.h>
#include <optional>
#include <string>
#include <vector>

namespace corvelle::testing {
namespace {

/// What one reader heard: a line per change, "title 5 = Second" for a title change, the change's
/// kind otherwise.
using Heard = std::vector<std::string>;

std::string describe(const SessionChange &change, const SessionState &state)
{
    if (const auto *changed = std::get_if<session_change::ChatChanged>(&change)) {
        const auto chat = state.chats.find(changed->chatId);
        return "chat " + std::to_string(changed->chatId) + " = "
            + (chat == state.chats.end() ? std::string("?") : chat->second.title);
    }
    if (std::holds_alternative<session_change::ChatAdded>(change))
        return "added";
    if (std::holds_alternative<session_change::ChatMoved>(change))
        return "moved";
    return "other";
}

class SessionStoreTest : public ::testing::Test {
protected:
    SessionStoreTest() { store.apply(session_event::NewChat{mainListChat(5, "First")}); }

    void rename(std::string title) { store.apply(session_event::ChatTitle{5, std::move(title)}); }

    SessionStore::Subscription record(Heard &heard)
    {
        return store.subscribe([&heard](const SessionChange &change, const SessionState &state) {
            heard.push_back(describe(change, state));
        });
    }

    SessionStore store;
};

// A screen that closes while an update is being handed out cancels its own subscription, or a
// sibling's, from inside a delivery: neither hears anything after that, and the rest hear all.
TEST_F(SessionStoreTest, AReaderThatLeavesDuringADeliveryHearsNothingMore)
{
    Heard first, second, third;
    SessionStore::Subscription secondSubscription;
    SessionStore::Subscription firstSubscription =
        store.subscribe([&](const SessionChange &change, const SessionState &state) {
            first.push_back(describe(change, state));
            firstSubscription.cancel();  // itself, while it runs
            secondSubscription.cancel(); // the next reader, before it has heard this change
        });
    secondSubscription = record(second);
    const SessionStore::Subscription thirdSubscription = record(third);

    // A new chat in the main list is several changes: the chat, its row, its members.
    store.apply(session_event::NewChat{mainListChat(6, "Other")});
    rename("Second");

    EXPECT_THAT(first, ::testing::ElementsAre("added"));
    EXPECT_THAT(second, ::testing::IsEmpty());
    EXPECT_THAT(third, ::testing::ElementsAre("added", "moved", "chat 6 = Other", "chat 5 = Second"));
    EXPECT_EQ(store.listenerCount(), 1u);
}

// A reader that joins during a delivery has read the state with the change in it already: it hears
// from the next change on, not the one that was being handed out. A subscription that outlives
// the store cancels quietly.
TEST_F(SessionStoreTest, AReaderThatJoinsDuringADeliveryHearsTheNextChange)
{
    Heard late;
    std::optional<SessionStore::Subscription> lateSubscription;
    const SessionStore::Subscription opener = store.subscribe([&](const SessionChange &, const SessionState &) {
        if (!lateSubscription)
            lateSubscription = record(late);
    });

    rename("Second");
    rename("Third");

    EXPECT_THAT(late, ::testing::ElementsAre("chat 5 = Third"));

    auto gone = std::make_unique<SessionStore>();
    SessionStore::Subscription orphan = gone->subscribe([](const SessionChange &, const SessionState &) {});
    gone.reset();
    orphan.cancel();
}

// A reader that applies another event while a change is being handed out: every reader hears the
// changes in the order they happened, each once, with the state as it stood after that change.
TEST_F(SessionStoreTest, AnEventAppliedDuringADeliveryIsHeardByEveryoneInOrder)
{
    Heard first, second;
    const SessionStore::Subscription reacting =
        store.subscribe([&](const SessionChange &change, const SessionState &state) {
            first.push_back(describe(change, state));
            if (first.size() == 1)
                rename("Reaction");
        });
    const SessionStore::Subscription following = record(second);

    rename("Second");

    EXPECT_THAT(first, ::testing::ElementsAre("chat 5 = Second", "chat 5 = Reaction"));
    EXPECT_THAT(second, ::testing::ElementsAre("chat 5 = Second", "chat 5 = Reaction"));
    EXPECT_EQ(store.state().chats.at(5).title, "Reaction");
}

} // namespace
} // namespace corvelle::testing
